/*
 * Keeps one 9500-byte stretch of the open file in memory, edits and saves it there, and draws it
 * with the frame, header and key bar around it. The functions share editor_state: loading fills
 * the raw bytes and a parallel image of screen cells, typing changes both and flags the byte as
 * pending, saving writes the flagged bytes, and painting copies the image alone. Loading throws
 * pending bytes away without a question, so save_changes has to run before window_offset moves and
 * the window is loaded again.
 */
#include "editor/file_window.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "editor/editor_state.h"
#include "host/file_layer.h"
#include "input/form.h"
#include "input/keyboard.h"
#include "screen/text_util.h"
#include "screen/timing.h"
#include "screen/video.h"
#include "screen/window.h"

namespace morva {

namespace {

constexpr char save_prompt[] = "Save changes made to the file? Y/N : ";
constexpr char frame_title[] = " Morva : The Binary File Utility ";
constexpr uint8_t rule_left = 199;
constexpr uint8_t rule_line = 196;
constexpr uint8_t rule_right = 182;
constexpr uint8_t frame_line = 205;
constexpr int shown_name_length = 12;

void put_number(int col, int row, const char* format, int64_t value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  put_text(col, row, attr_bright, text);
}

// A key name in bright and its label in the normal colour.
struct key_label {
  int col;
  const char* text;
  bool bright;
};

}  // namespace

void load_window() {
  editor_state_t& s = editor_state;
  std::memset(s.window_cells, 0, sizeof s.window_cells);
  // Zeroed before the read, so that cells past the end of a short file show 0 and not the previous
  // window's bytes.
  std::memset(s.window_bytes, 0, sizeof s.window_bytes);
  std::memset(s.window_pending, 0, sizeof s.window_pending);
  s.edit_history.clear();
  s.modified = 0;
  if (s.window_offset < 0) s.window_offset = 0;
  file_seek(s.data_file, s.window_offset);
  file_read(s.data_file, s.window_bytes, window_size);
  // A cell is two bytes, the character and then its attribute: byte 100 of the window is at 200
  // and 201 of the image.
  for (int i = 0; i < window_size; ++i) {
    s.window_cells[i * 2] = s.window_bytes[i];
    s.window_cells[i * 2 + 1] = attr_normal;
  }
}

void write_window_byte(int index, uint8_t byte) {
  editor_state_t& s = editor_state;
  // Recorded before the overwrite, with the old pending flag: where a byte was typed over twice,
  // taking back the second still leaves the first waiting to be saved. The index must lie in 0 to
  // 9499.
  s.edit_history.push_back({index, s.window_bytes[index], s.window_pending[index]});
  s.window_bytes[index] = byte;
  s.window_cells[index * 2] = byte;
  s.window_cells[index * 2 + 1] = attr_bright;
  s.window_pending[index] = 1;
  s.modified = 1;
}

void save_changes() {
  editor_state_t& s = editor_state;
  // Only bytes the file held when it was opened are written: it never grows.
  int64_t count = window_size;
  // With a file of 10000 bytes and the window at 9500, count is 500; a window wholly past the end
  // gives 0.
  if (s.window_offset + window_size > s.file_size) {
    count = s.file_size - s.window_offset;
    if (count < 0) count = 0;
  }
  error_buzz();
  hide_cursor();
  char answer[2] = "";
  prompt_answer(1, 25, attr_highlight, save_prompt, "A.,", answer);
  status_line("");
  set_cursor_shape(s.edit_cursor_shape);
  if ((answer[0] == 'Y' || answer[0] == 'y') && count > 0) {
    // A file cut short by another program since it was opened must not
    // grow back: write only what it holds now.
    const int64_t now_held = file_length(s.data_file) - s.window_offset;
    if (now_held < count) count = now_held > 0 ? now_held : 0;
    // Each run of typed bytes at its own offset: bytes only read are never
    // written back, so a window that failed to load, or bytes another
    // program changed meanwhile, stay as the file has them.
    bool wrote = false;
    // Pending flags at 3, 4, 5 and 9 make two writes, three bytes at window_offset + 3 and one at
    // window_offset + 9.
    for (int64_t i = 0; i < count;) {
      if (!s.window_pending[i]) {
        ++i;
        continue;
      }
      int64_t end = i;
      while (end < count && s.window_pending[end]) ++end;
      file_seek(s.data_file, s.window_offset + i);
      file_write(s.data_file, s.window_bytes + i, end - i);
      wrote = true;
      i = end;
    }
    if (wrote) file_sync(s.data_file);
  }
  // Answered either way: what was typed is either in the file or given up.
  std::memset(s.window_pending, 0, sizeof s.window_pending);
  // The window's bytes and bright cells stay as typed, so after a refusal they differ from the
  // file until load_window reads it again.
  s.edit_history.clear();
  s.modified = 0;
}

void paint_window() {
  const editor_state_t& s = editor_state;
  const int shown = s.display_width < visible_width ? s.display_width : visible_width;
  put_number(66, 2, "%3" PRId64, s.display_width);
  for (int row = byte_area_top; row <= byte_area_bottom; ++row) {
    const int first = (row - byte_area_top) * s.display_width + s.scroll_col;
    // The image ends at cell 9499; the view never asks for more.
    const int cells = first + shown <= window_size ? shown : window_size - first;
    // Lines follow each other in the image without a gap. At width 500 and scroll_col 450 the last
    // row starts at cell 9450, so 50 cells are copied instead of 78.
    if (cells > 0) copy_to_screen(byte_area_left, row, cells, 1, s.window_cells + first * 2);
  }
  if (shown < visible_width) {
    // Blanks what a wider display left behind: at width 16 this clears 62 columns from column 18
    // on.
    fill_area(attr_normal, shown + byte_area_left, byte_area_top, visible_width - shown,
              byte_area_bottom - byte_area_top + 1);
  }
}

void draw_header(const char* name) {
  fill_area(attr_normal, 2, 2, 78, 2);
  put_text(3, 2, attr_normal, "File Name:                 Size:                Display Width:    ");
  put_text(3, 3, attr_normal, "Column:      Line:          OffSet:");
  put_text(49, 3, attr_normal, "Dec:     Hex:     Bin:");
  const size_t len = std::strlen(name);
  // A long name keeps its end, where the extension is: one of 20 characters is shown from its
  // ninth on.
  put_text(14, 2, attr_bright, len > shown_name_length ? name + len - shown_name_length : name);
  put_number(36, 2, "%8" PRId64, editor_state.file_size);
  put_number(66, 2, "%3" PRId64, editor_state.display_width);
}

void show_mode() {
  const bool edit = editor_state.edit_mode != 0;
  put_text(69, 1, attr_highlight, edit ? " EDIT " : " VIEW ");
  // The key bar names the mode that F3 switches to, the badge the one in force.
  put_text(26, 24, attr_normal, edit ? "-View " : "-Edit ");
  if (edit) {
    char line[13];
    // Twelve frame characters cover both the key and its label, columns 68 to 79.
    std::memset(line, frame_line, 12);
    line[12] = '\0';
    put_text(68, 24, attr_normal, line);
  } else {
    put_text(68, 24, attr_bright, " <Esc>");
    put_text(74, 24, attr_normal, "-Exit ");
  }
}

void draw_main_frame() {
  draw_window(1, 1, 80, 24, 2, "NR", frame_title, attr_normal);
  char rule[81];
  rule[0] = static_cast<char>(rule_left);
  std::memset(rule + 1, rule_line, 78);
  rule[79] = static_cast<char>(rule_right);
  rule[80] = '\0';
  // Drawn after the window, since its two end pieces replace the side borders on row 4.
  put_text(1, 4, attr_normal, rule);
  // The badge and the bar below are drawn for VIEW whatever edit_mode holds; show_mode puts them
  // right for EDIT.
  put_text(69, 1, attr_highlight, " VIEW ");
  char col_left[16], col_right[16];
  std::snprintf(col_left, sizeof col_left, "%s %c ", "-Col", 27);
  std::snprintf(col_right, sizeof col_right, "%s %c ", "-Col", 26);
  const key_label bar[] = {
      {2, " F1", true},     {5, "-Help ", false},  {12, " F2", true}, {15, "-ASCII ", false},
      {23, " F3", true},    {26, "-Edit ", false}, {33, " F4", true}, {36, "-Clear ", false},
      {44, " F5", true},    {47, col_left, false}, {55, " F6", true}, {58, col_right, false},
      {68, " <Esc>", true}, {74, "-Exit ", false},
  };
  for (const auto& k : bar) put_text(k.col, 24, k.bright ? attr_bright : attr_normal, k.text);
}

void show_binary(int value) {
  char digits[9] = "00000000";
  // Highest bit first, the low eight bits only: 5 sets digits 5 and 7, giving 00000101.
  for (int i = 0; i < 8; ++i) {
    if (value & (128 >> i)) digits[i] = '1';
  }
  put_text(71, 3, attr_bright, digits);
}

}  // namespace morva
