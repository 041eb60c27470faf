// The window of file bytes and the main screen around it.
#pragma once

#include <cstdint>

namespace morva {

constexpr int byte_area_top = 5;
constexpr int byte_area_bottom = 23;
constexpr int byte_area_left = 2;
constexpr int byte_area_right = 79;
constexpr int visible_width = 78;

// Fills window_bytes and window_cells from the file at window_offset; the
// window then holds no pending edit.
void load_window();
// Writes a typed byte over the window at the index, remembering what it
// replaced; the window is then modified.
void write_window_byte(int index, uint8_t byte);
// Asks whether to save; on Y writes the typed bytes that lie in the file,
// each run at its own offset, and flushes them to the device.
void save_changes();
// Shows display_width and copies the 19 display lines onto the byte area.
void paint_window();
void draw_header(const char* name);
void draw_main_frame();
void show_binary(int value);
// The key bar's mode-dependent part and the mode badge.
void show_mode();

}  // namespace morva
