#include "editor/mouse.h"

#include <optional>

#include "editor/file_window.h"
#include "editor/hex_view.h"

namespace morva {

namespace {

// The byte a cell of the byte area shows, and whether the cell is in the
// hex view's hex pane; none for any other cell.
struct byte_cell {
  int64_t offset;
  bool hex_pane;
};
std::optional<byte_cell> byte_at_cell(editor_state_t& s, int col, int row) {
  const int line = row - byte_area_top;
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

}  // namespace

intent mouse_command(editor_state_t& s, const mouse_event& m) {
  if (m.button == 64 || m.button == 65) {
    return intent::moving(m.button == 64 ? view_move::up : view_move::down, wheel_lines);
  }
  if (m.release || (m.button & ~32) != 0) return {};  // the left button only
  // The screen's own cell: the host's report counts the terminal's.
  const auto cell = byte_at_cell(s, m.col, m.row);
  if (!cell) return {};
  const bool drag = (m.button & 32) != 0;
  if (drag) {
    if (s.view.mark < 0) s.view.mark = cursor_offset(s);
  } else if (s.view.mark >= 0) {
    s.view.mark = -1;
  }
  if (s.view.hex && cell->hex_pane == s.view.glyph_pane) s.view.glyph_pane = !cell->hex_pane;
  place_cursor(s, cell->offset - s.window.offset);
  return {};
}

}  // namespace morva
