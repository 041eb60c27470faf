// The bottom of the screen library: the colour scheme and every write into
// screen memory, and the cursor. Columns and rows count from 1.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/host.h"

namespace morva {

// The attributes everything draws in, for a colour or a monochrome screen.
struct colour_scheme {
  uint8_t normal;     // labels, frames, fills
  uint8_t bright;     // values and key names
  uint8_t highlight;  // mode badge, prompts, messages, selections
  uint8_t black;      // window fills: black text on a background
  uint8_t blue;
  uint8_t green;
  uint8_t cyan;
  uint8_t red;
  uint8_t magenta;
  uint8_t brown;
  uint8_t grey;
  uint8_t white;
  // A colour screen: frames take the background of what they enclose.
  bool colour;
};
colour_scheme scheme_for(bool colour);
// The scheme in force: set at start for the host's screen (scheme_setup),
// read by every drawing call.
extern colour_scheme colours;
extern uint8_t window_attr;  // the attribute of the last fill_area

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

// What the cursor shows (host.h): the event loop shows the style of the
// mode on top before it reads a key.
void show_cursor_style(cursor_style style);
cursor_style shown_cursor_style();
void goto_xy(int col, int row);
int get_cursor_col();
int get_cursor_row();

}  // namespace morva
