// The editor's global record: the open file, the window of bytes, the view,
// the mode and the settings that live across files.
#pragma once

#include <climits>
#include <cstdint>
#include <vector>

namespace morva {

constexpr int window_lines = 19;
constexpr int max_display_width = 500;
constexpr int window_size = window_lines * max_display_width;  // 9500 bytes
constexpr int default_display_width = 78;
// The longest path the system allows, and its NUL.
constexpr int file_name_size = PATH_MAX + 1;

// A byte typed over the window, and what it replaced, so that it can be
// taken back.
struct window_edit {
  int index;
  uint8_t old_byte;
  uint8_t was_pending;
};

struct editor_state_t {
  int64_t window_offset;
  int64_t file_size;
  int display_width;
  int cursor_col;
  int cursor_row;
  int scroll_col;
  int modified;
  int edit_mode;
  int tab_spaces;
  uint16_t edit_cursor_shape;
  uint16_t saved_cursor_shape;
  uint8_t window_bytes[window_size];
  uint8_t window_cells[window_size * 2];
  // 1 where a typed byte waits to be saved: only these are ever written.
  uint8_t window_pending[window_size];
  // Every byte typed since the window was loaded, oldest first.
  std::vector<window_edit> edit_history;
  int data_file;  // a host file handle, -1 when none is open
  char file_name[file_name_size];
  int chart_col;
  int chart_row;
  int chart_top_code;
  int repeat_setting;
  int search_length;
  int search_ignore_case;
};

extern editor_state_t editor_state;

// The start values of the record (the file name is set by main).
void set_defaults();
// What each file cycle starts from: the window at 0, VIEW mode, nothing
// modified, the cursor on the first byte.
void start_file_cycle();

}  // namespace morva
