#include "screen/video.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/host.h"

namespace morva {

colour_scheme colours{};
uint8_t window_attr = 0;

namespace {

int cell_offset(int col, int row) {
  return ((row - 1) * screen_cols + (col - 1)) * 2;
}

// Writes cells from a screen offset, stopping at the end of the screen.
void write_cells(int offset, uint8_t attr, const char* text, size_t n) {
  for (size_t i = 0; i < n; ++i, offset += 2) {
    if (offset < 0) continue;
    if (offset >= screen_bytes()) return;
    video_memory[offset] = static_cast<uint8_t>(text[i]);
    video_memory[offset + 1] = attr;
  }
}

}  // namespace

void reset_video() {
  colours = {};
  window_attr = 0;
  set_screen_size(fixed_cols, fixed_rows);
}

void use_terminal_screen() {
  int cols = 0, rows = 0;
  host().terminal_size(&cols, &rows);
  host().set_resize_pending(false);
  set_screen_size(cols < min_cols ? min_cols : cols, rows < min_rows ? min_rows : rows);
}

void use_fixed_layout() {
  int cols = 0, rows = 0;
  host().terminal_size(&cols, &rows);
  host().set_resize_pending(false);
  set_screen_size(fixed_cols, rows < fixed_rows ? min_rows : fixed_rows);
}

colour_scheme scheme_for(bool colour) {
  colour_scheme s{};
  s.colour = colour;
  s.normal = 0x07;
  s.bright = 0x0F;
  s.highlight = 0x70;
  // Black, red, green and blue are 0. The other backgrounds, for the windows
  // that fill with them: on a monochrome screen every one is the normal
  // attribute.
  s.cyan = colour ? 0x30 : 0x07;
  s.magenta = colour ? 0x50 : 0x07;
  s.brown = colour ? 0x60 : 0x07;
  s.grey = colour ? 0x70 : 0x07;
  s.white = colour ? 0xF0 : 0x07;
  return s;
}

void scheme_setup() {
  colours = scheme_for(host().shows_colour());
  window_attr = 0;
}

void put_text(int col, int row, uint8_t attr, const char* text) {
  write_cells(cell_offset(col, row), attr, text, std::strlen(text));
}

void put_text_cursor(int col, int row, uint8_t attr, const char* text) {
  put_text(col, row, attr, text);
  int c = col + static_cast<int>(std::strlen(text));
  if (c > screen_cols) {
    ++row;
    c -= screen_cols;
  }
  goto_xy(c, row);
}

void fill_area(uint8_t attr, int col, int row, int width, int height) {
  if (width < 0) width = 0;
  if (width > screen_cells()) width = screen_cells();
  if (col >= 1 && col + width - 1 <= screen_cols) {
    // Within the row: one row of blank cells copied to each row, as the
    // editor's frame is drawn before every key.
    std::vector<uint8_t> cells(static_cast<size_t>(width) * 2);
    for (size_t i = 0; i < cells.size(); i += 2) {
      cells[i] = ' ';
      cells[i + 1] = attr;
    }
    for (int r = row; r < row + height; ++r) copy_to_screen(col, r, width, 1, cells.data());
  } else {
    // Past the row's end the blanks run on as text does.
    const std::string blanks(static_cast<size_t>(width), ' ');
    for (int r = row; r < row + height; ++r) put_text(col, r, attr, blanks.c_str());
  }
  window_attr = attr;
}

void clear_screen() {
  fill_area(0x07, 1, 1, screen_cols, screen_rows);
  goto_xy(1, 1);
}

uint8_t attr_on_window(uint8_t attr) {
  return static_cast<uint8_t>((attr & 0x8F) | window_attr);
}

void video_move(const void* src, void* dst, size_t count) {
  if (count > 0) std::memmove(dst, src, count);
}

namespace {

// The part of a row of cells that lies on the screen: byte offset and
// length in bytes, or a length of 0.
void clip_row(int col, int row, int width, int* offset, int* skip, int* bytes) {
  *offset = cell_offset(col, row);
  *skip = 0;
  *bytes = width * 2;
  if (*offset < 0) {
    *skip = -*offset;
    *bytes -= *skip;
    *offset = 0;
  }
  if (*offset + *bytes > screen_bytes()) *bytes = screen_bytes() - *offset;
  if (*bytes < 0) {
    // Wholly past the screen: not even a pointer to it may be formed.
    *bytes = 0;
    *offset = screen_bytes();
  }
}

}  // namespace

void copy_to_screen(int col, int row, int width, int height, const uint8_t* buffer) {
  for (int r = 0; r < height; ++r) {
    int offset, skip, bytes;
    clip_row(col, row + r, width, &offset, &skip, &bytes);
    video_move(buffer + r * width * 2 + skip, video_memory + offset, static_cast<size_t>(bytes));
  }
}

void copy_from_screen(int col, int row, int width, int height, uint8_t* buffer) {
  for (int r = 0; r < height; ++r) {
    int offset, skip, bytes;
    clip_row(col, row + r, width, &offset, &skip, &bytes);
    video_move(video_memory + offset, buffer + r * width * 2 + skip, static_cast<size_t>(bytes));
  }
}

void show_cursor_style(cursor_style style) {
  host().show_cursor(style);
}

cursor_style shown_cursor_style() {
  return host().cursor();
}

void goto_xy(int col, int row) {
  host().set_cursor_position(col, row);
}
int get_cursor_col() {
  return host().cursor_col();
}
int get_cursor_row() {
  return host().cursor_row();
}

}  // namespace morva
