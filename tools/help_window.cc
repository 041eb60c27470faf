#include "tools/help_window.h"

#include <cstring>
#include <vector>

#include "input/keyboard.h"
#include "screen/shown_screens.h"
#include "screen/video.h"
#include "screen/window.h"

namespace morva {

void help_window(const std::vector<const char*>& lines) {
  const uint16_t kept_shape = hide_cursor();
  popup_screen help([&lines] {
    const int dx = popup_dx(), dy = popup_dy();
    const int count = static_cast<int>(lines.size());
    draw_window(20 + dx, 5 + dy, 45, count + 2, 2, "NR", " VIEW - Help ", attr_normal);
    int row = 6 + dy;
    for (const char* line : lines) {
      put_text(21 + dx, row, attr_normal, line);
      // The key names stand out; their characters stay.
      const char* dash = std::strstr(line, " - ");
      if (dash != nullptr)
        paint_attr(attr_bright, 21 + dx, row, static_cast<int>(dash - line) + 1, 1);
      ++row;
    }
    put_text(32 + dx, 6 + count + dy, attr_highlight, " Press any key to exit ");
  });
  while (get_key() == key_resize) {
  }
  help.close();
  set_cursor_shape(kept_shape);
}

}  // namespace morva
