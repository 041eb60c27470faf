// The bottom of the screen library: the colour scheme and every write into
// screen memory, and the cursor. Columns and rows count from 1.
#pragma once

#include <cstddef>
#include <cstdint>

namespace morva {

// The colour scheme, in the order in which a colour file stores it.
extern uint8_t attr_normal;     // labels, frames, fills
extern uint8_t attr_bright;     // values and key names
extern uint8_t attr_highlight;  // mode badge, prompts, messages, selections
extern uint8_t attr_black;      // window fills: black text on a background
extern uint8_t attr_blue;
extern uint8_t attr_green;
extern uint8_t attr_cyan;
extern uint8_t attr_red;
extern uint8_t attr_magenta;
extern uint8_t attr_brown;
extern uint8_t attr_grey;
extern uint8_t attr_white;
extern uint8_t window_attr;  // the attribute of the last fill_area
extern uint8_t snow_check;   // 1: screen writes wait for the retrace

constexpr int colour_file_size = 14;
constexpr uint16_t mono_segment = 0xB000;
constexpr uint16_t colour_segment = 0xB800;
extern uint16_t video_segment;

// The colour file the application reads at start-up; empty means none.
extern const char* colour_file_name;

// Puts the library's globals back to their start values; the screen is
// 80 x 25 again.
void reset_video();

// Lays the screen out for the terminal's size: the editor's screen fills the
// terminal (at least 80 x 24); the title screen and the form keep their
// fixed 80 x 25 layout (80 x 24 on a terminal of 24 rows), shown centred. Either
// clears the screen and answers the pending resize.
void use_terminal_screen();
void use_fixed_layout();

void video_init(const char* colour_file);
void scheme_setup();

// Writes text into consecutive cells: past column 80 it goes on at column 1
// of the next row. Nothing is written outside the screen.
void put_text(int col, int row, uint8_t attr, const char* text);
// put_text, then the cursor just after the text (wrapping once past 80).
void put_text_cursor(int col, int row, uint8_t attr, const char* text);
void fill_area(uint8_t attr, int col, int row, int width, int height);
void clear_screen();
uint8_t attr_on_window(uint8_t attr);

// Copies count bytes, either side possibly the screen; overlap-safe.
void video_move(const void* src, void* dst, size_t count);
// Rectangles of cells (character, attribute) between the screen and a buffer
// of width * height * 2 bytes.
void copy_to_screen(int col, int row, int width, int height, const uint8_t* buffer);
void copy_from_screen(int col, int row, int width, int height, uint8_t* buffer);

uint16_t hide_cursor();
void set_cursor_shape(uint16_t shape);
void goto_xy(int col, int row);
int get_cursor_col();
int get_cursor_row();

// Called by the text field editor on every pass; lets every key through.
int edit_hook(char* text, int16_t* flag_word, int offset);

}  // namespace morva
