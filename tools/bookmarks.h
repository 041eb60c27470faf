// Bookmarks: Shift-F7 names the cursor's offset, Shift-F8 lists the names
// to go to, rename or delete; kept across runs for each file in the state
// folder (tools/bookmark_store).
#pragma once

#include <cstdint>
#include <vector>

#include "core/editor_state.h"
#include "core/intent.h"

namespace morva {

// Bytes of each bookmark the list shows, as their glyphs.
constexpr int bookmark_bytes_shown = 16;

// Takes the open file's bookmarks from the state folder as it is opened,
// and says what is amiss with them: damaged ones, stale ones. Data piped
// in, or a file that cannot be told apart, has them for the run only.
void open_bookmarks(open_file& f);

// Shift-F7: a name asked for the cursor's offset, then the bookmark set
// (one at an offset: a second renames it) and kept.
intent set_bookmark_command(editor_state_t& s);
// Shift-F8: the list, sorted by offset; Enter goes to one, R renames, D or
// Del deletes after a question, Esc closes.
intent bookmarks_command(editor_state_t& s);

// The offsets of the open file's bookmarks, in order.
std::vector<int64_t> bookmark_offsets(const editor_state_t& s);

// Whether the bookmark was set when the file had another size.
inline bool stale(const bookmark& b, int64_t size) {
  return b.size_then != size;
}

}  // namespace morva
