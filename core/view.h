// Where the view goes: the window's start, the sideways scroll and the
// cursor for an offset to be shown, worked out from numbers alone (the
// bytes a line holds, the lines and bytes the screen shows), apart from the
// file and the screen.
#pragma once

#include <cstdint>

namespace morva {

// The lines of the view and the bytes of a line it shows at once.
struct view_shape {
  int line_bytes;
  int lines;
  int visible;
};

struct view_place {
  int64_t window_offset;
  int scroll_col;
  int64_t cursor;
};

// The one rule for where the window starts to show an offset: at the start
// of the screen's worth of lines (a page) that holds it, so that a window
// reached by a jump is one that paging from the file's start reaches too.
int64_t window_start_for(int64_t offset, const view_shape& shape);

// The sideways scroll that shows a line's column, moving from `scroll` no
// further than it must.
int scroll_to_show(int column, int scroll, const view_shape& shape);

// The view that shows an offset: the window at its page, the line scrolled
// from its start only as far as the column needs, the cursor on it.
view_place place_at(int64_t offset, const view_shape& shape);

// A new size of the screen (the shape's lines and visible bytes): the
// window moves down only as far as the cursor's line needs to stay on the
// screen, and the sideways scroll goes back as far as a wider screen allows
// and on only as far as the cursor needs. The cursor keeps its byte.
view_place after_resize(const view_place& at, const view_shape& shape);

// The moves of the byte area's keys.
enum class view_move {
  up,
  down,
  left,
  right,
  line_start,
  line_end,
  page_up,
  page_down,
  tab_right,
  tab_left,
  // After a typed byte: along the line, or to the next line's start; none
  // past the last line.
  next_byte,
  // The wheel: the window a line up or down (none before the file's
  // start), the cursor on its byte while the screen shows it, else riding
  // on the edge line in its column.
  scroll_up,
  scroll_down,
};

// Where a move takes the view. Up and Down move the window a line when the
// cursor is on the top or bottom line, PgUp and PgDn a page, the cursor
// keeping its line and column (no stop at the file's end; none before its
// start: a window that would start before it starts at 0); the sideways
// scroll follows the cursor along the line. A move that cannot be made
// leaves the view as it was. `tab` is the tab step.
view_place after_move(const view_place& at, view_move move, const view_shape& shape, int tab);

// A new width of the lines (shape.line_bytes; the old one `old_width`):
// the window stays, the cursor keeps its line and its cell on the screen,
// on the line's last byte when the line no longer reaches that cell, and
// the view scrolls sideways no further than the new lines need.
view_place with_width(const view_place& at, int old_width, const view_shape& shape);

// Lines that start at multiples of their width (the hex view's, as its
// offset column says): a window that starts elsewhere starts at the line
// that holds its start; the cursor keeps its byte, and when that byte falls
// past the moved window, the window is the page that holds it.
view_place aligned_to_lines(const view_place& at, const view_shape& shape);

}  // namespace morva
