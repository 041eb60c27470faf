// The window of file bytes and the main screen around it.
#pragma once

#include <cstdint>

namespace morva {

constexpr int byte_area_top = 5;
constexpr int byte_area_bottom = 23;
constexpr int byte_area_left = 2;
constexpr int byte_area_right = 79;
constexpr int visible_width = 78;

// Fills window_bytes and window_cells from the file at window_offset.
void load_window();
// Shows display_width and copies the 19 display lines onto the byte area.
void paint_window();
void draw_header(const char* name);
void draw_main_frame();
void show_binary(int value);
// The key bar's mode-dependent part and the mode badge.
void show_mode();

}  // namespace morva
