// The bottom of the screen library: the colour scheme and every write into
// screen memory, and the cursor. Columns and rows count from 1.
#pragma once

#include <cstddef>
#include <cstdint>

namespace morva {

// The colour scheme: set once at start for a colour or a monochrome
// terminal, read by everything that draws.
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
// A colour screen: frames take the background of what they enclose.
extern bool colour_screen;

// Puts the library's globals back to their start values; the screen is
// 80 x 25 again.
void reset_video();

// Lays the screen out for the terminal's size: the editor's screen fills the
// terminal (at least 80 x 24); the title screen and the form keep their
// fixed 80 x 25 layout (80 x 24 on a terminal of 24 rows), shown centred. Either
// clears the screen and answers the pending resize.
void use_terminal_screen();
void use_fixed_layout();

// The colour scheme for the host's screen, colour or monochrome.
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

}  // namespace morva
