#include "tools/help_window.h"

#include <iterator>
#include <vector>

#include "input/keyboard.h"
#include "screen/video.h"
#include "screen/window.h"

namespace morva {

namespace {

const char* const help_lines[] = {
    " F1 - Pulls up this help menu.",
    " F2 - Pop-Up ASCII Chart.",
    " F3 - Switch between Edit/View.",
    " F4 - Clear editing changes.",
    " F5 - Contract Display Width by 1.",
    " F6 - Expand Display Width by 1.",
    " <Shft> F5 - Contract Display Width by 10.",
    " <Shft> F6 - Expand Display Width by 10.",
    " <Alt> A - Repeat search for characters.",
    " <Alt> R - Set number of Key Repetitions.",
    " <Alt> S - Search for ASCII characters.",
    " <Alt> T - Set number of tab spaces.",
    " <Alt> Z - Place an ASCII zero in file.",
};
// Go-to, the searches and undo, below the first block of keys.
const char* const more_help_lines[] = {
    " <Alt> B - Repeat search backwards.",
    " <Alt> G - Go to an offset.",
    " <Alt> H - Search for hex bytes.",
    " <Alt> U - Undo the last typed byte.",
};

}  // namespace

void help_window() {
  const uint16_t kept_shape = hide_cursor();
  std::vector<uint8_t> saved(static_cast<size_t>(screen_bytes()));
  save_screen(saved.data());
  const int dx = popup_dx(), dy = popup_dy();
  const int extra = static_cast<int>(std::size(more_help_lines));
  draw_window(20 + dx, 5 + dy, 45, 15 + extra, 2, "NR", " VIEW - Help ", attr_normal);
  int row = 6 + dy;
  for (const char* line : help_lines) put_text(21 + dx, row++, attr_normal, line);
  for (const char* line : more_help_lines) put_text(21 + dx, row++, attr_normal, line);
  put_text(32 + dx, 19 + extra + dy, attr_highlight, " Press any key to exit ");
  // The key names stand out; their characters stay.
  paint_attr(attr_bright, 21 + dx, 6 + dy, 4, 6);
  paint_attr(attr_bright, 21 + dx, 12 + dy, 11, 2);
  paint_attr(attr_bright, 21 + dx, 14 + dy, 9, 5 + extra);
  get_key();
  restore_screen(saved.data());
  set_cursor_shape(kept_shape);
  last_key = key_enter;
}

}  // namespace morva
