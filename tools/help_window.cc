#include "tools/help_window.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "input/keyboard.h"
#include "screen/shown_screens.h"
#include "screen/video.h"
#include "screen/window.h"

namespace morva {

void help_window(const std::vector<const char*>& lines) {
  const uint16_t kept_shape = hide_cursor();
  const int count = static_cast<int>(lines.size());
  int first = 0;
  // As many lines as the screen has room for between the header and the key
  // bar (17 on 80 x 25, and on 80 x 24 too, over the key bar); the rest on
  // further pages.
  const auto page_lines = [count] {
    return std::min(count, std::max(fixed_rows - 8, screen_rows - 8 - popup_dy()));
  };
  popup_screen help([&] {
    const int dx = popup_dx(), dy = popup_dy();
    const int shown = std::min(page_lines(), count - first);
    draw_window(20 + dx, 5 + dy, 45, shown + 2, 2, "NR", " VIEW - Help ", attr_normal);
    int row = 6 + dy;
    for (int i = first; i < first + shown; ++i) {
      const char* line = lines[static_cast<size_t>(i)];
      put_text(21 + dx, row, attr_normal, line);
      // The key names stand out; their characters stay.
      const char* dash = std::strstr(line, " - ");
      if (dash != nullptr)
        paint_attr(attr_bright, 21 + dx, row, static_cast<int>(dash - line) + 1, 1);
      ++row;
    }
    if (page_lines() >= count) {
      put_text(32 + dx, 6 + shown + dy, attr_highlight, " Press any key to exit ");
    } else if (first + shown < count) {
      put_text(23 + dx, 6 + shown + dy, attr_highlight, " PgDn - more keys, any other - exit ");
    } else {
      put_text(23 + dx, 6 + shown + dy, attr_highlight, " PgUp - back, any other key - exit ");
    }
  });
  for (;;) {
    const key_code key = get_key();
    if (key == key_resize) {
      first = first / page_lines() * page_lines();
      help.redraw();
      continue;
    }
    if (key == key_pgdn && first + page_lines() < count) {
      first += page_lines();
    } else if (key == key_pgup && first > 0) {
      first = std::max(first - page_lines(), 0);
    } else {
      break;
    }
    help.redraw();
  }
  help.close();
  set_cursor_shape(kept_shape);
}

}  // namespace morva
