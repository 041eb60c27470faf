/*
 * Finds matches block by block and holds what the search dialogs share. A dialog's typed bytes go
 * through keep_as_search into the session, from which last_search fills a field again and
 * current_matcher builds the matcher. A search_run takes its bounds once, when built, so
 * take_scope has to come before it. The box is drawn before the characters shown in it.
 */
#include "tools/search_parts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/file_window.h"
#include "core/search_pattern.h"
#include "input/status_line.h"
#include "screen/video.h"
#include "screen/window.h"

namespace morva {

namespace {

// Writes the raw cell, because a zero byte passed to put_text would end its string.
void put_cell(int col, int row, uint8_t byte) {
  const uint8_t cell[2] = {byte, colours.bright};
  copy_to_screen(col, row, 1, 1, cell);
}

}  // namespace

void take_scope(editor_state_t& s) {
  int64_t first = 0, last = 0;
  if (selected_range(s, &first, &last)) {
    // The selection includes its last byte and the scope's end does not: bytes 10 to 19 give an
    // end of 20.
    s.marks.scope = {true, first, std::min(last + 1, s.file.size), true};
    s.view.mark = -1;
  }
}

search_bounds bounds_of_search(const editor_state_t& s) {
  const auto& scope = s.marks.scope;
  if (!scope.on) return {0, s.file.size};
  // Cut to the present file size at each use; a scope wholly past the end becomes empty and
  // matches nothing.
  return {std::min(scope.first, s.file.size), std::min(scope.end, s.file.size)};
}

typed_bytes last_search(const editor_state_t& s) {
  typed_bytes t;
  std::memcpy(t.bytes, s.session.search_bytes, sizeof t.bytes);
  std::memcpy(t.masks, s.session.search_masks, sizeof t.masks);
  t.length = s.session.search_length;
  return t;
}

void keep_as_search(editor_state_t& s, const typed_bytes& t) {
  s.marks.count = {};
  std::memcpy(s.session.search_bytes, t.bytes, sizeof t.bytes);
  std::memcpy(s.session.search_masks, t.masks, sizeof t.masks);
  s.session.search_length = t.length;
}

matcher current_matcher(editor_state_t& s) {
  const std::vector<pattern_byte> pattern = search_pattern(s.session);
  return matcher(pattern.data(), static_cast<int>(pattern.size()));
}

const uint8_t* read_span(editor_state_t& s, int64_t start, int64_t count, read_buffer* block) {
  uint8_t* bytes = block->room(start, static_cast<size_t>(count));
  // Zero or negative when start is at or past the file's end: nothing is read and the whole block
  // is zeros.
  const int64_t held = s.file.size - start < count ? s.file.size - start : count;
  const int64_t got = held > 0 ? file_read_at(s.file.handle, start, bytes, held) : 0;
  // Only what the file did not fill is cleared: a pass over a megabyte
  // saved for every block read.
  std::fill(bytes + got, bytes + count, 0);
  return bytes;
}

// Keeps references to s and m, so both must outlive the run.
search_run::search_run(editor_state_t& s, const matcher& m, bool backward, int64_t from,
                       cursor_style cursor, std::function<void()> under)
    : s_(s),
      m_(m),
      backward_(backward),
      next_(from),
      scoped_(s.marks.scope.on),
      cursor_(cursor),
      under_(std::move(under)) {
  // Inside the scope, where one stands.
  const search_bounds b = bounds_of_search(s);
  low_ = b.low;
  high_ = b.high;
  next_ = backward ? std::min(next_, high_) : std::max(next_, low_);
}

void search_run::show_progress() {
  status_line(scoped_ ? searching_scope : searching);
}

bool search_run::step() {
  // Done: the keyboard was looked at once more before this, so that a key
  // that came as the match was found is thrown away too.
  if (done_) return true;
  if (backward_) {
    step_backward();
  } else {
    step_forward();
  }
  return false;
}

void search_run::step_forward() {
  const int64_t end = high_;
  const int64_t start = next_;
  if (m_.length() == 0 || start + m_.length() > end) return ends(search_result::none);
  const int64_t count = end - start < size_ ? end - start : size_;
  const uint8_t* bytes = read_span(s_, start, count, &block_);
  const int64_t p = m_.find_forward(bytes, count);
  if (p >= 0) return ends(search_result::found, start + p);
  if (start + count >= end) return ends(search_result::none);
  // The next block overlaps this one by a string's length less one, so
  // that a match across the edge lies whole in it.
  next_ = start + count - (m_.length() - 1);
  // Four doublings take the reads from 64 KB to 1 MB.
  if (size_ < largest_read) size_ *= 2;
}

void search_run::step_backward() {
  // An exclusive end: a match may end at stop but not beyond it.
  const int64_t stop = next_;
  if (m_.length() == 0 || stop - low_ < m_.length()) return ends(search_result::none);
  const int64_t start = stop - size_ > low_ ? stop - size_ : low_;
  const uint8_t* bytes = read_span(s_, start, stop - start, &block_);
  const int64_t p = m_.find_backward(bytes, stop - start);
  if (p >= 0) return ends(search_result::found, start + p);
  if (start == low_) return ends(search_result::none);
  // With 4 bytes sought and a block starting at 1000, the next stops at 1003: a match at 999 lies
  // whole in it, and one at 1000 is not looked at again.
  next_ = start + m_.length() - 1;
  if (size_ < largest_read) size_ *= 2;
}

void show_character(const typed_bytes& typed, int n) {
  const uint8_t byte = typed.bytes[n - 1];
  const uint8_t mask = typed.masks[n - 1];
  const int dx = popup_dx(), dy = popup_dy();
  put_cell(16 + n + dx, 9 + dy, mask != 0 ? '?' : byte);
  char hex[4];
  // Byte 5 shows as a blank and a 5. With a wildcard both places are rewritten, so the same byte
  // under mask F0 shows as ?5.
  std::snprintf(hex, sizeof hex, "%2X ", byte);
  if (mask != 0) {
    static const char digits[] = "0123456789ABCDEF";
    hex[0] = (mask & 0xF0) != 0 ? '?' : digits[byte >> 4];
    hex[1] = (mask & 0x0F) != 0 ? '?' : digits[byte & 0x0F];
  }
  // Fifteen bytes to a row, three columns each: character 17 goes to column 20 of row 13, before
  // the popup's shift.
  put_text(17 + 3 * ((n - 1) % 15) + dx, 12 + (n - 1) / 15 + dy, colours.bright, hex);
}

void erase_character(int n) {
  const int dx = popup_dx(), dy = popup_dy();
  put_text(17 + 3 * ((n - 1) % 15) + dx, 12 + (n - 1) / 15 + dy, colours.normal, "   ");
  put_text(16 + n + dx, 9 + dy, colours.normal, " ");
}

// keys_col is a column of the unshifted screen, like the 17 used here, not an offset into the box.
void draw_search_box(const char* title, const char* prompt, int keys_col, const char* keys) {
  const int dx = popup_dx(), dy = popup_dy();
  draw_window(15 + dx, 7 + dy, 49, 12, 2, "NR", title, colours.normal);
  put_text(17 + dx, 8 + dy, colours.normal, prompt);
  put_text(17 + dx, 11 + dy, colours.normal, "Hex Representation:");
  put_text(keys_col + dx, 18 + dy, colours.highlight, keys);
}

}  // namespace morva
