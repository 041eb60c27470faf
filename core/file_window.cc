#include "core/file_window.h"

#include <algorithm>

#include "core/editor_state.h"
#include "core/hex_view.h"
#include "core/journaled.h"
#include "core/view.h"
#include "host/file_layer.h"
#include "screen/video.h"

namespace morva {

namespace {

// Reads the window's bytes from index first to its end, and their image.
void read_window_from(editor_state_t& s, int first) {
  const int size = window_size(s);
  std::fill(s.window.bytes.begin() + first, s.window.bytes.end(), 0);
  file_seek(s.file.handle, s.window.offset + first);
  file_read(s.file.handle, s.window.bytes.data() + first, size - first);
}

}  // namespace

void fit_hex_width(editor_state_t& s) {
  view_state& v = s.view;
  // The first width fits the screen the hex view is first shown on.
  if (!v.hex) return;
  const int digits = hex_offset_digits(s.file.size);
  const int room = visible_width_for_screen();
  const int widest = widest_hex_width(digits, room);
  v.hex_width =
      v.hex_width == 0 ? start_hex_width(digits, room) : std::clamp(v.hex_width, 1, widest);
  v.scroll_col = 0;
}

void fit_window_to_screen(editor_state_t& s, bool keep) {
  const int old_size = window_size(s);
  s.view.display_lines = lines_for_screen(s);
  s.view.visible_width = visible_width_for_screen();
  const int size = window_size(s);
  s.window.bytes.resize(static_cast<size_t>(size), 0);
  s.window.pending.resize(static_cast<size_t>(size), 0);
  s.window.typed.resize(static_cast<size_t>(size), 0);
  if (!keep) return;
  auto& h = s.window.history;
  h.erase(
      std::remove_if(h.begin(), h.end(), [size](const window_edit& e) { return e.index >= size; }),
      h.end());
  if (size > old_size && s.file.handle >= 0) read_window_from(s, old_size);
}

void load_window(editor_state_t& s) {
  // A byte half typed is typed no further once the window is read again.
  s.view.half_typed = -1;
  std::fill(s.window.pending.begin(), s.window.pending.end(), 0);
  std::fill(s.window.typed.begin(), s.window.typed.end(), 0);
  s.window.history.clear();
  s.window.modified = 0;
  if (s.window.offset < 0) s.window.offset = 0;
  read_window_from(s, 0);
}

int cursor_index(const editor_state_t& s) {
  return static_cast<int>(s.view.cursor - s.window.offset);
}

int64_t cursor_offset(const editor_state_t& s) {
  return s.view.cursor;
}

screen_cell cell_of_index(const editor_state_t& s, int i) {
  const view_state& v = s.view;
  const int w = line_bytes(s);
  if (v.hex) {
    const int digits = hex_offset_digits(s.file.size);
    const int j = i % w;
    const int half = s.view.half_typed == s.window.offset + i ? 1 : 0;
    return {
        byte_area_left + (v.glyph_pane ? glyph_col(digits, w, j) : hex_digit_col(digits, j) + half),
        area_top(s) + i / w};
  }
  return {byte_area_left + i % w - v.scroll_col, area_top(s) + i / w};
}

screen_cell cursor_cell(const editor_state_t& s) {
  return cell_of_index(s, cursor_index(s));
}

view_shape shape_shown(const editor_state_t& s) {
  return {line_bytes(s), s.view.display_lines, visible_bytes(s)};
}

bool place_cursor(editor_state_t& s, int64_t i) {
  const int column = static_cast<int>(i % line_bytes(s));
  const int old_scroll = s.view.scroll_col;
  s.view.scroll_col = scroll_to_show(column, s.view.scroll_col, shape_shown(s));
  // The window's offset first: near the largest offset there is, a sum
  // taken in another order would pass it on the way.
  s.view.cursor = s.window.offset + i;
  return s.view.scroll_col != old_scroll;
}

undo_result undo_edit(editor_state_t& s) {
  if (s.window.history.empty()) return undo_result::nothing;
  const window_edit e = s.window.history.back();
  // A narrower display can put the byte on a line the screen does not show:
  // it is not taken back unseen, nor the cursor put off the byte area.
  if (e.index / line_bytes(s) >= s.view.display_lines) return undo_result::off_screen;
  s.window.history.pop_back();
  s.window.bytes[e.index] = e.old_byte;
  s.window.pending[e.index] = e.was_pending;
  s.window.typed[e.index] = e.was_pending;
  s.window.modified = pending_from(s, 0) ? 1 : 0;
  place_cursor(s, e.index);
  return undo_result::taken_back;
}

bool lay_typed_over(const editor_state_t& s, int64_t first, uint8_t* bytes, int64_t count) {
  const int64_t from = std::max(first, s.window.offset);
  const int64_t to = std::min(first + count, s.window.offset + window_size(s));
  bool any = false;
  for (int64_t at = from; at < to; ++at) {
    const auto i = static_cast<size_t>(at - s.window.offset);
    if (s.window.pending[i]) {
      bytes[at - first] = s.window.bytes[i];
      any = true;
    }
  }
  return any;
}

bool window_holds(const editor_state_t& s, int64_t offset) {
  const int64_t shown = static_cast<int64_t>(s.view.display_lines) * line_bytes(s);
  return offset >= s.window.offset && offset - s.window.offset < shown;
}

void move_to_offset(editor_state_t& s, int64_t offset) {
  if (!window_holds(s, offset)) {
    s.window.offset = window_start_for(offset, shape_shown(s));
    s.view.scroll_col = 0;
    load_window(s);
  }
  place_cursor(s, offset - s.window.offset);
}

void place_after_match(editor_state_t& s, int64_t match_end) {
  const view_place p = place_at(match_end + 1, shape_shown(s));
  s.window.offset = p.window_offset;
  s.view.scroll_col = p.scroll_col;
  s.view.cursor = p.cursor;
  load_window(s);
}

bool pending_from(const editor_state_t& s, int index) {
  const auto& p = s.window.pending;
  // Past the window (a window about to grow): nothing is pending there.
  if (index >= static_cast<int>(p.size())) return false;
  return std::find(p.begin() + index, p.end(), 1) != p.end();
}

void write_window_byte(editor_state_t& s, int index, uint8_t byte) {
  s.window.history.push_back({index, s.window.bytes[index], s.window.pending[index]});
  s.window.bytes[index] = byte;
  s.window.pending[index] = 1;
  s.window.typed[index] = 1;
  s.window.modified = 1;
}

void retype_window_byte(editor_state_t& s, int index, uint8_t byte) {
  s.window.bytes[index] = byte;
}

bool write_typed_bytes(editor_state_t& s) {
  return write_typed_bytes_before(s, window_size(s));
}

namespace {

// The typed bytes before the index are settled: none of them pending, and
// no undo left for them.
void settled_before(editor_state_t& s, int limit) {
  std::fill(s.window.pending.begin(), s.window.pending.begin() + limit, 0);
  auto& h = s.window.history;
  h.erase(
      std::remove_if(h.begin(), h.end(), [limit](const window_edit& e) { return e.index < limit; }),
      h.end());
  s.window.modified = pending_from(s, 0) ? 1 : 0;
}

}  // namespace

void give_up_typed_bytes_before(editor_state_t& s, int count) {
  const int limit = std::min(count, window_size(s));
  std::vector<uint8_t> held(static_cast<size_t>(limit), 0);
  file_seek(s.file.handle, s.window.offset);
  file_read(s.file.handle, held.data(), limit);
  for (int i = 0; i < limit; ++i) {
    if (!s.window.pending[i]) continue;
    s.window.bytes[i] = held[static_cast<size_t>(i)];
    s.window.typed[i] = 0;
  }
  settled_before(s, limit);
}

void scroll_window_down(editor_state_t& s, int lines) {
  const int size = window_size(s);
  const int n = lines * line_bytes(s);
  if (n <= 0 || n >= size) return;
  for (auto* v : {&s.window.bytes, &s.window.pending, &s.window.typed}) {
    std::rotate(v->begin(), v->begin() + n, v->end());
    std::fill(v->end() - n, v->end(), 0);
  }
  auto& h = s.window.history;
  h.erase(std::remove_if(h.begin(), h.end(), [n](const window_edit& e) { return e.index < n; }),
          h.end());
  for (window_edit& e : h) e.index -= n;
  s.window.offset += n;
  read_window_from(s, size - n);
}

bool write_typed_bytes_before(editor_state_t& s, int limit) {
  limit = std::min(limit, window_size(s));
  // Only bytes the file held when it was opened are written: it never grows.
  int64_t count = limit;
  if (s.window.offset + count > s.file.size) {
    count = s.file.size - s.window.offset;
    if (count < 0) count = 0;
  }
  std::vector<journal_region> regions;
  if (count > 0) {
    // A file cut short by another program since it was opened must not
    // grow back: write only what it holds now.
    const int64_t now_held = file_length(s.file.handle) - s.window.offset;
    if (now_held < count) count = now_held > 0 ? now_held : 0;
    // Each run of typed bytes at its own offset: bytes only read are never
    // written back, so a window that failed to load, or bytes another
    // program changed meanwhile, stay as the file has them.
    for (int64_t i = 0; i < count;) {
      if (!s.window.pending[i]) {
        ++i;
        continue;
      }
      int64_t end = i;
      while (end < count && s.window.pending[end]) ++end;
      regions.push_back(bytes_region(s.window.offset + i, s.window.bytes.data() + i, end - i));
      i = end;
    }
  }
  if (!regions.empty()) {
    host().present_now();  // the flushes may take a while on a slow device
    bool reached = false;
    if (!journaled_write(s, "save", regions, &reached) && !reached) return false;
    // The file changes: a count of matches no longer holds.
    file_changing(s);
  }
  if (limit >= window_size(s)) {
    forget_typed_bytes(s);
  } else {
    settled_before(s, limit);
  }
  return true;
}

bool write_in_place(editor_state_t& s, int64_t offset, const std::vector<uint8_t>& data,
                    int64_t count) {
  const int64_t held = file_length(s.file.handle) - offset;
  count = std::min({count, held, static_cast<int64_t>(data.size())});
  bool written = true;
  if (count > 0) {
    host().present_now();  // the flushes may take a while on a slow device
    bool reached = false;
    written = journaled_write(s, "paste", {bytes_region(offset, data.data(), count)}, &reached);
    if (written || reached) file_changing(s);
  }
  load_window(s);
  return written;
}

int64_t fill_in_place(editor_state_t& s, int64_t offset, int64_t count,
                      const std::vector<uint8_t>& pattern) {
  const int64_t held = file_length(s.file.handle) - offset;
  count = std::min(count, held);
  int64_t done = 0;
  if (count > 0 && !pattern.empty()) {
    host().present_now();  // the flushes may take a while on a slow device
    bool reached = false;
    if (journaled_write(s, "fill", {fill_region(offset, count, pattern)}, &reached)) done = count;
    if (done > 0 || reached) file_changing(s);
  }
  load_window(s);
  return done;
}

void forget_typed_bytes(editor_state_t& s) {
  std::fill(s.window.pending.begin(), s.window.pending.end(), 0);
  s.window.history.clear();
  s.window.modified = 0;
}

bool selected_range(const editor_state_t& s, int64_t* first, int64_t* last) {
  const view_state& v = s.view;
  if (v.mark < 0) return false;
  *first = std::min(v.mark, v.cursor);
  *last = std::max(v.mark, v.cursor);
  return true;
}

}  // namespace morva
