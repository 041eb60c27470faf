/*
 * Computes each new view from its arguments alone, with no state kept between calls. A cursor's
 * line and column are the quotient and remainder of its distance from the window's start by the
 * line width, so widths and line counts must be above zero and the cursor must not lie before the
 * window. The file's length is not known here, so a result may lie past its end.
 */
#include "core/view.h"

#include <algorithm>

namespace morva {

int64_t window_start_for(int64_t offset, const view_shape& shape) {
  const int64_t page = static_cast<int64_t>(shape.line_bytes) * shape.lines;
  return offset / page * page;
}

int scroll_to_show(int column, int scroll, const view_shape& shape) {
  if (column < scroll) return column;
  // The column becomes the last one shown: 83 with 78 visible gives 6.
  if (column >= scroll + shape.visible) return column - shape.visible + 1;
  return scroll;
}

view_place place_at(int64_t offset, const view_shape& shape) {
  // The window starts at a multiple of the line width here, so this remainder is also the column
  // within the window.
  const int column = static_cast<int>(offset % shape.line_bytes);
  return {window_start_for(offset, shape), scroll_to_show(column, 0, shape), offset};
}

view_place with_width(const view_place& at, int old_width, const view_shape& shape) {
  const int64_t index = at.cursor - at.window_offset;
  const int64_t line = index / old_width;
  const int cell = static_cast<int>(index % old_width) - at.scroll_col;
  const int w = shape.line_bytes;
  view_place to = at;
  to.scroll_col = std::clamp(at.scroll_col, 0, std::max(w - shape.visible, 0));
  const int column = std::min(cell + to.scroll_col, w - 1);
  to.cursor = at.window_offset + line * w + column;
  return to;
}

view_place aligned_to_lines(const view_place& at, const view_shape& shape) {
  const int64_t w = shape.line_bytes;
  view_place to = at;
  to.window_offset = at.window_offset - at.window_offset % w;
  // Moving the start back can push the cursor off the bottom. With 19 lines of 16, a start of 325
  // becomes 320, and a cursor at 624 is then 304 bytes in, one past the last byte shown.
  if (at.cursor - to.window_offset >= w * shape.lines) return place_at(at.cursor, shape);
  const int scroll = std::min(at.scroll_col, std::max(shape.line_bytes - shape.visible, 0));
  to.scroll_col =
      scroll_to_show(static_cast<int>((at.cursor - to.window_offset) % w), scroll, shape);
  return to;
}

view_place after_resize(const view_place& at, const view_shape& shape) {
  const int64_t w = shape.line_bytes;
  const int64_t index = at.cursor - at.window_offset;
  const int64_t line = index / w;
  const int64_t down = line >= shape.lines ? line - shape.lines + 1 : 0;
  view_place to = at;
  to.window_offset = at.window_offset + down * w;
  to.scroll_col = std::min(at.scroll_col, std::max(shape.line_bytes - shape.visible, 0));
  // A narrower screen may now end before the cursor: column 70 with 50 visible scrolls to 21.
  to.scroll_col = scroll_to_show(static_cast<int>(index % w), to.scroll_col, shape);
  return to;
}

view_place after_move(const view_place& at, view_move move, const view_shape& shape, int tab) {
  const int64_t w = shape.line_bytes;
  const int64_t page = w * shape.lines;
  const int64_t index = at.cursor - at.window_offset;
  const int line = static_cast<int>(index / w);
  const int column = static_cast<int>(index % w);
  view_place to = at;
  // The window moved by `by`, never to before the file's start; the cursor
  // keeps its place in it.
  const auto window_by = [&](int64_t by) {
    to.window_offset = std::max<int64_t>(at.window_offset + by, 0);
    // Built from the clamped start, so the cursor may move less than `by`: from window 5 and
    // cursor 55, a step of -100 gives 0 and 50.
    to.cursor = to.window_offset + index;
  };
  switch (move) {
    case view_move::up:
      if (line > 0) {
        to.cursor -= w;
      } else if (at.window_offset > 0) {
        window_by(-w);
      }
      break;
    case view_move::down:
      if (line < shape.lines - 1) {
        to.cursor += w;
      } else {
        window_by(w);
      }
      break;
    case view_move::left:
      if (column == 0) break;
      if (column == at.scroll_col) --to.scroll_col;
      --to.cursor;
      break;
    case view_move::right:
      if (column == w - 1) break;
      if (column - at.scroll_col == shape.visible - 1) ++to.scroll_col;
      ++to.cursor;
      break;
    case view_move::line_start:
      to.cursor -= column;
      to.scroll_col = 0;
      break;
    case view_move::line_end:
      to.cursor += w - 1 - column;
      if (w > shape.visible) to.scroll_col = static_cast<int>(w) - shape.visible;
      break;
    case view_move::page_up:
      // With no earlier page to show, the cursor goes to the top line in its own column.
      if (at.window_offset == 0) {
        to.cursor -= static_cast<int64_t>(line) * w;
      } else {
        window_by(-page);
      }
      break;
    case view_move::page_down:
      window_by(page);
      break;
    case view_move::tab_right:
      // Not onto the line's last byte, nor past it.
      if (column + tab + 2 > w) break;
      if (column + tab - at.scroll_col > shape.visible - 1) {
        // The cap keeps the scroll from passing the line's end. It is positive here, since the
        // target column lies beyond the visible width and still within the line.
        to.scroll_col = std::min(at.scroll_col + tab, static_cast<int>(w) - shape.visible);
      }
      to.cursor += tab;
      break;
    case view_move::tab_left:
      if (column < tab) break;
      // The target would fall left of the shown part: column 15 at scroll 10 with step 8 goes to
      // column 7, scroll 2.
      if (column - at.scroll_col < tab) to.scroll_col = std::max(at.scroll_col - tab, 0);
      to.cursor -= tab;
      break;
    case view_move::next_byte:
      if (column < w - 1) return after_move(at, view_move::right, shape, tab);
      if (line < shape.lines - 1) {
        // One byte past the line's last is column 0 of the next, which a scrolled view would hide.
        to.scroll_col = 0;
        ++to.cursor;
      }
      break;
    case view_move::scroll_up:
    case view_move::scroll_down: {
      if (move == view_move::scroll_up && at.window_offset == 0) break;
      to.window_offset =
          std::max<int64_t>(at.window_offset + (move == view_move::scroll_up ? -w : w), 0);
      const int64_t first = to.window_offset, past = first + page;
      if (at.cursor < first) {
        to.cursor = first + column;
      } else if (at.cursor >= past) {
        // Subtracting one line from the end gives the bottom line's start: a window at 900 with 19
        // lines of 100 ends at 2800, so a cursor at 2850 moves to 2750.
        to.cursor = past - w + column;
      }
      break;
    }
  }
  return to;
}

}  // namespace morva
