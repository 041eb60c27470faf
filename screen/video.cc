#include "screen/video.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "host/file_layer.h"
#include "host/host.h"
#include "screen/timing.h"

namespace morva {

uint8_t attr_normal, attr_bright, attr_highlight, attr_black, attr_blue, attr_green, attr_cyan,
    attr_red, attr_magenta, attr_brown, attr_grey, attr_white, window_attr, snow_check;
uint16_t video_segment;
const char* colour_file_name = "";

namespace {

uint8_t* const scheme_fields[colour_file_size] = {
    &attr_normal, &attr_bright, &attr_highlight, &attr_black,   &attr_blue,
    &attr_green,  &attr_cyan,   &attr_red,       &attr_magenta, &attr_brown,
    &attr_grey,   &attr_white,  &window_attr,    &snow_check};

constexpr uint8_t colour_backgrounds[9] = {0x00, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0xF0};
constexpr int mono_mode = 7;

void set_backgrounds(const uint8_t (&values)[9]) {
  for (int i = 0; i < 9; ++i) *scheme_fields[3 + i] = values[i];
}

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
  for (uint8_t* f : scheme_fields) *f = 0;
  video_segment = 0;
  colour_file_name = "";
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

void video_init(const char* colour_file) {
  const int mode = host().video_mode();
  if (mode == mono_mode) {
    video_segment = mono_segment;
    snow_check = 0;
    attr_normal = 0x07;
    attr_bright = 0x0F;
    attr_highlight = 0x70;
    const uint8_t mono[9] = {0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07};
    set_backgrounds(mono);
    window_attr = 0x07;
  } else if ((mode >= 0 && mode <= 6) || (mode >= 8 && mode <= 10) || (mode >= 13 && mode <= 15)) {
    const bool cga = mode <= 6;
    video_segment = colour_segment;
    snow_check = cga ? 1 : 0;
    attr_normal = 0x17;
    attr_bright = 0x1F;
    attr_highlight = cga ? 0x57 : 0x41;
    set_backgrounds(colour_backgrounds);
    window_attr = attr_blue;
  } else {
    return;  // modes the PC cannot show as 80 x 25 text: nothing is set
  }

  if (video_segment != colour_segment || colour_file == nullptr || colour_file[0] == '\0') return;
  const int handle = file_open(colour_file, file_mode::read_only);
  if (handle >= 0) {
    uint8_t record[colour_file_size];
    const int64_t got = file_read(handle, record, colour_file_size);
    // A short file changes only the fields it holds.
    for (int64_t i = 0; i < got && i < colour_file_size; ++i) *scheme_fields[i] = record[i];
    file_close(handle);
  } else {
    put_text(1, 25, attr_bright, "Could not find ");
    put_text(16, 25, attr_bright, colour_file);
    delay_ms(1000);
  }
}

void scheme_setup() {
  video_init(colour_file_name);
  attr_normal = 0x07;
  attr_bright = 0x0F;
  attr_highlight = 0x70;
  attr_black = attr_red = attr_green = attr_blue = window_attr = 0x00;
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
  const std::string blanks(static_cast<size_t>(width), ' ');
  for (int r = row; r < row + height; ++r) put_text(col, r, attr, blanks.c_str());
  window_attr = attr;
}

void clear_screen() {
  fill_area(0x07, 1, 1, screen_cols, screen_rows);
  goto_xy(1, 1);
}

uint8_t attr_on_window(uint8_t attr) {
  return static_cast<uint8_t>((attr & 0x8F) | window_attr);
}

// The host's screen memory needs no retrace wait, so snow_check costs
// nothing here.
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

uint16_t hide_cursor() {
  const uint16_t shape = host().cursor_shape();
  host().set_cursor_shape(cursor_hidden_bit);
  return shape;
}

void set_cursor_shape(uint16_t shape) {
  host().set_cursor_shape(shape);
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

int edit_hook(char* /*text*/, int16_t* /*flag_word*/, int /*offset*/) {
  return 1;
}

}  // namespace morva
