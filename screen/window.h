// Framed windows, recolouring, and whole-screen save and restore.
#pragma once

#include <cstdint>

#include "host/host.h"

namespace morva {

// Six styles of seven bytes: top-left, bottom-left, vertical, horizontal,
// top-right, bottom-right, NUL.
extern const uint8_t border_styles[6][7];
constexpr uint8_t shadow_attr = 0x08;

// Draws a window (sizes include the border). A negative style adds a shadow
// to the left and below. letters: border colour, title colour (H, N, R),
// optional title place (L, R, else centred).
void draw_window(int left, int top, int width, int height, int style, const char* letters,
                 const char* title, uint8_t fill);
// Sets the attribute of every cell of the rectangle; characters stay.
void paint_attr(uint8_t attr, int col, int row, int width, int height);
// Where a pop-up box laid out for 80 x 25 sits on a larger screen:
// moved by half the extra width and height, so it stays where the eye
// expects it.
inline int popup_dx() {
  return (screen_cols - fixed_cols) / 2;
}
inline int popup_dy() {
  return (screen_rows - fixed_rows) / 2;
}

// The whole screen into a buffer of screen_bytes() and back.
void save_screen(uint8_t* buffer);
void restore_screen(const uint8_t* buffer);

}  // namespace morva
