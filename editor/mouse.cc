#include "editor/mouse.h"

#include <algorithm>
#include <optional>

#include "core/file_window.h"
#include "core/hex_view.h"

namespace morva {

namespace {

// The byte a cell of the byte area shows, and whether the cell is in the
// hex view's hex pane; none for any other cell.
struct byte_cell {
  int64_t offset;
  bool hex_pane;
};
std::optional<byte_cell> byte_at_cell(editor_state_t& s, int col, int row) {
  const int line = row - area_top(s);
  if (line < 0 || line >= s.view.display_lines || col < byte_area_left ||
      col > byte_area_left + s.view.visible_width - 1) {
    return std::nullopt;
  }
  const int x = col - byte_area_left;
  const int w = line_bytes(s);
  int column = -1;
  bool in_hex = false;
  if (s.view.hex) {
    const int digits = hex_offset_digits(s.file.size);
    for (int j = 0; j < w && column < 0; ++j) {
      const int h = hex_digit_col(digits, j);
      if (x == h || x == h + 1) {
        column = j;
        in_hex = true;
      } else if (x == glyph_col(digits, w, j)) {
        column = j;
      }
    }
  } else if (x + s.view.scroll_col < w) {
    column = x + s.view.scroll_col;
  }
  if (column < 0) return std::nullopt;
  return byte_cell{s.window.offset + static_cast<int64_t>(line) * w + column, in_hex};
}

// The wheel scrolls the view, the cursor on its byte while the screen
// shows it. It never moves a range: with one marked it scrolls no further
// than the cursor stays on the screen. Down it stops with the file's last
// line on top.
intent wheel(editor_state_t& s, bool up) {
  const int64_t w = line_bytes(s);
  const int64_t line = (s.view.cursor - s.window.offset) / w;
  int64_t times = wheel_lines;
  if (!up) times = std::min(times, std::max<int64_t>((s.file.size - 1 - s.window.offset) / w, 0));
  if (s.view.mark >= 0) times = std::min(times, up ? s.view.display_lines - 1 - line : line);
  if (times <= 0) return {};
  return intent::moving(up ? view_move::scroll_up : view_move::scroll_down,
                        static_cast<int>(times));
}

}  // namespace

intent mouse_command(editor_state_t& s, const mouse_event& m) {
  if (m.button == 64 || m.button == 65) return wheel(s, m.button == 64);
  // The left button only, with Shift or moving; its release does nothing.
  if (m.release || (m.button & ~(shift_bit | drag_bit)) != 0) return {};
  const bool drag = (m.button & drag_bit) != 0;
  const bool shift = (m.button & shift_bit) != 0;
  const int64_t w = line_bytes(s);
  // The screen's own cell: the host's report counts the terminal's.
  const auto cell = byte_at_cell(s, m.col, m.row);
  if (!cell) {
    // A drag past the byte area's top or bottom edge scrolls it a line, the
    // range following: from the edge line, in the cursor's column.
    const bool above = m.row < area_top(s);
    if (!drag || (!above && m.row < area_top(s) + s.view.display_lines)) return {};
    if (s.view.mark < 0) s.view.mark = cursor_offset(s);
    const int64_t column = (s.view.cursor - s.window.offset) % w;
    place_cursor(s, (above ? 0 : s.view.display_lines - 1) * w + column);
    return intent::moving(above ? view_move::up : view_move::down);
  }
  if (drag || shift) {
    // The range from where the cursor stood (marked if nothing was) to the
    // byte.
    if (s.view.mark < 0) s.view.mark = cursor_offset(s);
    s.view.last_click = -1;
  } else {
    s.view.mark = -1;
    const uint64_t now = host().clock_ms();
    if (s.view.last_click == cell->offset && now - s.view.last_click_ms <= double_click_ms) {
      // A double-click marks the byte's line, to its last byte the file
      // holds.
      s.view.last_click = -1;
      const int64_t start = cell->offset - (cell->offset - s.window.offset) % w;
      const int64_t last = std::max(std::min(start + w - 1, s.file.size - 1), start);
      s.view.mark = start;
      place_cursor(s, last - s.window.offset);
      return {};
    }
    s.view.last_click = cell->offset;
    s.view.last_click_ms = now;
  }
  if (s.view.hex && cell->hex_pane == s.view.glyph_pane) s.view.glyph_pane = !cell->hex_pane;
  place_cursor(s, cell->offset - s.window.offset);
  return {};
}

}  // namespace morva
