// Searching the open file for a string of up to 45 bytes, forward from the
// cursor, window by window.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/editor_state.h"
#include "core/intent.h"
#include "core/search_pattern.h"
#include "screen/video.h"

namespace morva {

// Consecutive windows overlap by 100 bytes, more than the longest string:
// 9400 bytes apart on an 80 x 25 screen.
constexpr int search_overlap = 100;

// Alt-S: the dialog; the search, once typed bytes are settled.
intent search_command(editor_state_t& s);
// Alt-H: bytes typed as pairs of hex digits; the search, the bytes
// matching exactly, once typed bytes are settled.
intent hex_search_command(editor_state_t& s);
// The last search's matches counted in the file, or in the range marked,
// into the settings' count, with the progress on the status line.
struct count_outcome {
  bool in_range;
  bool stopped;  // by Esc: the count is of what was read
};
// The count is work the editor shows; what `counted` wants of its outcome
// is worked out then.
intent count_matches(editor_state_t& s,
                     std::function<intent(editor_state_t&, count_outcome)> counted);
// Alt-N: the last search's matches counted in the file, or in the range
// marked, and marked in the window while the search stands.
intent count_command(editor_state_t& s);
// Alt-Q: the last search's matches replaced from the cursor on by bytes
// typed as hex pairs (?? keeps a byte), each asked about: Y as typed
// bytes, N skips, A writes all the rest to the file after one question,
// Esc stops.
intent replace_command(editor_state_t& s);
// Every match of the last search in the file replaced, as A does, with no
// question: the writing is work the editor shows, which says how many.
intent replace_everywhere(editor_state_t& s, const std::vector<uint8_t>& bytes,
                          const std::vector<uint8_t>& masks);
// Alt-A: searches from the cursor, as work the editor shows; when found,
// the view moves to the match, otherwise a message waits for a key.
// Typed bytes are settled before: the search reloads the window.
// `waiting`: the cursor while a message waits for a key; `under` draws
// what stays up beneath the search (a dialog's box).
intent search_file(editor_state_t& s, cursor_style waiting = cursor_style::block,
                   std::function<void()> under = {});
// Alt-B: the last search again, backwards: the nearest match that starts
// before the cursor's offset less the string's length.
intent search_file_backward(editor_state_t& s, cursor_style waiting = cursor_style::block);

}  // namespace morva
