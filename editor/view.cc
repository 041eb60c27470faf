/*
 * Finds where to show an offset: windows start at whole pages, so with 10 bytes a line and 19
 * lines offset 200 shows from 190, and a line scrolls only until the column is seen.
 */
#include "editor/view.h"

namespace morva {

int64_t window_start_for(int64_t offset, const view_shape& shape) {
  const int64_t page = static_cast<int64_t>(shape.line_bytes) * shape.lines;
  return offset / page * page;
}

int scroll_to_show(int column, int scroll, const view_shape& shape) {
  if (column < scroll) return column;
  if (column >= scroll + shape.visible) return column - shape.visible + 1;
  return scroll;
}

view_place place_at(int64_t offset, const view_shape& shape) {
  const int column = static_cast<int>(offset % shape.line_bytes);
  return {window_start_for(offset, shape), scroll_to_show(column, 0, shape), offset};
}

}  // namespace morva
