// What the search's parts share: the bytes a dialog holds while they are
// typed, the bounds a search looks in, the reads of the file as a search
// sees it, the search at work, and the box the dialogs draw.
#pragma once

#include <cstdint>
#include <functional>

#include "core/editor_state.h"
#include "core/matcher.h"
#include "host/file_layer.h"
#include "input/event_loop.h"
#include "input/work_mode.h"
#include "screen/video.h"

namespace morva {

inline constexpr char searching[] = "Searching the file, please wait...,   Press any key to abort.";
inline constexpr char no_match[] = "No Match found, press any key to continue.";
inline constexpr char searching_scope[] =
    "Searching the range, please wait...,   Press any key to abort.";
inline constexpr char no_match_in_scope[] =
    "No Match found in the range, press any key to continue.";

inline constexpr char hex_in_pairs[] = "Error, hex digits must come in pairs.";
inline constexpr char hex_digits_only[] =
    "Error, only hex digits 0-9 and A-F, and blanks, are allowed.";
inline constexpr char utf16_too_long[] = "Error, UTF-16 takes 22 characters at most.";
inline constexpr char only_wildcards[] =
    "Error, ?? alone matches anything: give one hex digit at least.";
// The most match offsets a replace of all keeps between its count and its
// writes; past them it looks for the matches again as it writes.
inline constexpr size_t most_kept_matches = size_t{1} << 20;
// A ? typed in the hex search's pairs: a nibble that matches any.
inline constexpr int wildcard_digit = 16;
// Reads grow with need: a match near the cursor costs a small read, a long
// search reads a megabyte at a time.
inline constexpr int64_t first_read = int64_t{64} << 10;
inline constexpr int64_t largest_read = int64_t{1} << 20;

// A search started with a range marked looks in it from then on (the
// range is unmarked, the frame shows it); one started without ends that.
void take_scope(editor_state_t& s);

// The bytes the last search looks in, [low, high): its range, or the whole
// file. Every command that uses the search (Alt-A, Alt-B, Alt-N, Alt-Q one
// by one and all) finds, counts and writes matches lying wholly inside.
struct search_bounds {
  int64_t low, high;
};
search_bounds bounds_of_search(const editor_state_t& s);

// What a dialog's field of up to 45 bytes holds while it is typed: the
// dialog's own, handed to the session only when the dialog says so.
struct typed_bytes {
  uint8_t bytes[max_search_length] = {};
  uint8_t masks[max_search_length] = {};  // the wildcards' bits
  int length = 0;
};

typed_bytes last_search(const editor_state_t& s);
// The typed bytes become the search: the count of the last one no longer
// stands.
void keep_as_search(editor_state_t& s, const typed_bytes& t);

matcher current_matcher(editor_state_t& s);
// The bytes [start, start + count) as a search sees them: the file's, and
// zeros past its end, as in a loaded window.
const uint8_t* read_span(editor_state_t& s, int64_t start, int64_t count, read_buffer* block);

enum class search_result { found, none, aborted };

// The search at work, a block at a time, forward or back: reads grow with
// need, so a match near the cursor costs a small read and a long search
// reads a megabyte at a time. Between blocks the loop looks at the
// keyboard: any key, the null key too, stops the search and is thrown
// away, even one that came as the match was found; a paste or a mouse
// report is no key and is dropped; a change of size lays the screen out
// and the search goes on.
class search_run : public work_mode {
 public:
  // Forward, the first match at or after `from`; backward, the last one
  // that ends at or before it. `under`, when given, draws what stays up
  // beneath it (a dialog's box).
  search_run(editor_state_t& s, const matcher& m, bool backward, int64_t from, cursor_style cursor,
             std::function<void()> under = {});
  cursor_style cursor() const override { return cursor_; }
  void show_progress() override;

  search_result result = search_result::none;
  int64_t at = -1;  // the match's start

 private:
  bool step() override;
  bool any_key_stops() const override { return true; }
  void stopping() override { result = search_result::aborted; }
  void draw_under() override {
    if (under_) under_();
  }
  void ends(search_result r, int64_t match = -1) {
    result = r;
    at = match;
    done_ = true;
  }
  void step_forward();
  void step_backward();

  editor_state_t& s_;
  const matcher& m_;
  bool backward_;
  int64_t next_;        // forward, where the next block starts; backward, where it stops
  int64_t low_, high_;  // the scope: matches lie wholly inside it
  int64_t size_ = first_read;
  read_buffer block_;
  bool done_ = false;
  bool scoped_;
  cursor_style cursor_;
  std::function<void()> under_;
};

// The echo and the hex text of character n (1-based) in the search box; a
// wildcard's nibble is a ?, and a byte with one echoes as ?.
void show_character(const typed_bytes& typed, int n);
void erase_character(int n);
// The box the search dialogs share: a title, a prompt, the hex lines and
// a key line on the bottom border.
void draw_search_box(const char* title, const char* prompt, int keys_col, const char* keys);

}  // namespace morva
