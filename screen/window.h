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
void save_screen(uint8_t* buffer);
void restore_screen(const uint8_t* buffer);

}  // namespace morva
