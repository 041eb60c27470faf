#include "tools/search.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "editor/editor_state.h"
#include "editor/file_window.h"
#include "host/file_layer.h"
#include "input/form.h"
#include "input/keyboard.h"
#include "screen/video.h"
#include "screen/window.h"

namespace morva {

uint8_t search_string[max_search_length];

namespace {

constexpr char searching[] = "Searching the file, please wait...,   Press any key to abort.";
constexpr char no_match[] = "No Match found, press any key to continue.";
// The search reads the file in blocks of many windows, so that a window
// costs no system call of its own.
constexpr int64_t read_block = int64_t{1} << 20;

editor_state_t& s = editor_state;

uint8_t fold(uint8_t b) {
  return (b >= 'a' && b <= 'z') ? static_cast<uint8_t>(b - 32) : b;
}

// The first p >= start at which the string lies whole in the bytes
// [0, size) and matches; -1 when there is none.
int64_t find_in(const uint8_t* bytes, int64_t size, int64_t start) {
  const int n = s.search_length;
  if (n == 0 || start + n > size) return -1;
  if (!s.search_ignore_case) {
    const void* hit = memmem(bytes + start, static_cast<size_t>(size - start), search_string,
                             static_cast<size_t>(n));
    return hit == nullptr ? -1 : static_cast<const uint8_t*>(hit) - bytes;
  }
  uint8_t pattern[max_search_length];
  for (int i = 0; i < n; ++i) pattern[i] = fold(search_string[i]);
  const uint8_t first = pattern[0];
  const uint8_t first_lower =
      (first >= 'A' && first <= 'Z') ? static_cast<uint8_t>(first + 32) : first;
  for (int64_t p = start; p + n <= size; ++p) {
    const uint8_t b = bytes[p];
    if (b != first && b != first_lower) continue;
    int i = 1;
    while (i < n && fold(bytes[p + i]) == pattern[i]) ++i;
    if (i == n) return p;
  }
  return -1;
}

// The windows a search passes through come from one large read at a time;
// the bytes after the end of the file are zeros, as in a loaded window.
struct block_reader {
  std::vector<uint8_t> block;
  int64_t block_start = -1;

  const uint8_t* window_at(int64_t offset) {
    if (block_start < 0 || offset < block_start ||
        offset + window_size() > block_start + static_cast<int64_t>(block.size())) {
      block.assign(static_cast<size_t>(read_block + window_size()), 0);
      block_start = offset;
      file_seek(s.data_file, offset);
      int64_t got = 0;
      // Short reads end at the end of the file; the rest stays zero.
      while (got < static_cast<int64_t>(block.size())) {
        const int64_t n =
            file_read(s.data_file, block.data() + got, static_cast<int64_t>(block.size()) - got);
        if (n <= 0) break;
        got += n;
      }
    }
    return block.data() + (offset - block_start);
  }
};

void put_cell(int col, int row, uint8_t byte) {
  const uint8_t cell[2] = {byte, attr_bright};
  copy_to_screen(col, row, 1, 1, cell);
}

// The echo and the hex text of character n (1-based).
void show_character(int n) {
  const uint8_t byte = search_string[n - 1];
  const int dx = popup_dx(), dy = popup_dy();
  put_cell(16 + n + dx, 9 + dy, byte);
  char hex[4];
  std::snprintf(hex, sizeof hex, "%2X ", byte);
  put_text(17 + 3 * ((n - 1) % 15) + dx, 12 + (n - 1) / 15 + dy, attr_bright, hex);
}

void erase_character(int n) {
  const int dx = popup_dx(), dy = popup_dy();
  put_text(17 + 3 * ((n - 1) % 15) + dx, 12 + (n - 1) / 15 + dy, attr_normal, "   ");
  put_text(16 + n + dx, 9 + dy, attr_normal, " ");
}

void position_at_match(int64_t match_end) {
  const int64_t w = s.display_width;
  const int64_t h = match_end + 1;
  const int64_t page = s.display_lines * w;
  s.window_offset = h / page * page;
  s.cursor_row = 5 + static_cast<int>((h / w) % s.display_lines);
  s.scroll_col = 0;
  s.cursor_col = static_cast<int>(h % w) + 2;
  if (s.cursor_col > byte_area_right()) {
    s.scroll_col = s.cursor_col - byte_area_right();
    s.cursor_col = byte_area_right();
  }
}

}  // namespace

void reset_search() {
  std::memset(search_string, 0, sizeof search_string);
}

bool scan_window(int start, int* last) {
  const int64_t p = find_in(s.window_bytes.data(), window_size(), start);
  if (p < 0) return false;
  *last = static_cast<int>(p) + s.search_length - 1;
  return true;
}

void search_dialog() {
  const int dx = popup_dx(), dy = popup_dy();
  draw_window(15 + dx, 7 + dy, 49, 12, 2, "NR", " Search for ASCII Data ", attr_normal);
  put_text(17 + dx, 8 + dy, attr_normal, "Enter search string (ASCII Format):");
  put_text(17 + dx, 11 + dy, attr_normal, "Hex Representation:");
  put_text(18 + dx, 18 + dy, attr_highlight, " F1 - Exit  F2 - Search  Alt B - Backspace ");

  // The previous string comes back through the key queue, as if typed.
  repeat_count = static_cast<int16_t>(s.search_length);
  repeat_key = 0;
  s.search_length = 0;
  for (;;) {
    if (repeat_count != 0) {
      const uint8_t next = search_string[s.search_length];
      repeat_key = next == 0 ? key_alt_z : static_cast<key_code>(next);
    }
    get_key();
    if (last_key == key_f1) {
      last_key = key_esc;
      return;
    }
    if (last_key == key_f2) break;
    if (last_key == key_alt_b) {
      if (s.search_length > 0) erase_character(s.search_length--);
      continue;
    }
    if (s.search_length == max_search_length || (last_key < 0 && last_key != key_alt_z)) continue;
    const uint8_t byte = last_key == key_alt_z ? 0 : static_cast<uint8_t>(last_key & 0xFF);
    search_string[s.search_length++] = byte;
    show_character(s.search_length);
  }

  current_field = 1;
  char answer[2] = {s.search_ignore_case ? 'Y' : 'N', '\0'};
  form_field(1, 17 + dx, 16 + dy, "Ignore case sensitivity? Y/N : ", "YN", answer);
  s.search_ignore_case = std::strcmp(answer, "Y") == 0 ? 1 : 0;
}

int search_file() {
  // The search reloads the window: typed bytes are offered for saving first.
  if (s.modified) save_changes();
  const int64_t start_offset = s.window_offset;
  int64_t start = (s.cursor_row - 5) * s.display_width + (s.cursor_col - 2) + s.scroll_col;
  status_line(searching);

  block_reader reader;
  int64_t offset = start_offset;
  int64_t found = -1;
  // An empty string finds nothing, without reading the file.
  bool more = s.search_length > 0;
  // Any key, the null key too, stops the search.
  while (more && !host().peek_key()) {
    const int64_t p = find_in(reader.window_at(offset), window_size(), start);
    if (p >= 0) {
      found = offset + p + s.search_length - 1;
      break;
    }
    offset += window_size() - search_overlap;
    if (offset > s.file_size) break;
    start = 0;
  }
  if (host().peek_key()) {
    get_key();  // the key that aborts is thrown away
    found = -1;
  }

  int result = 0;
  if (found < 0) {
    error_message(no_match);
    get_key();
    status_line("");
    s.window_offset = start_offset;
    load_window();
    // Bytes typed and not saved before the search are gone from the window;
    // the screen must not go on showing them.
    paint_window();
  } else {
    position_at_match(found);
    load_window();
    paint_window();
    status_line("");
    result = 1;
  }
  last_key = key_enter;
  return result;
}

void search_command() {
  std::vector<uint8_t> saved(static_cast<size_t>(screen_bytes()));
  save_screen(saved.data());
  const uint16_t kept_shape = hide_cursor();
  search_dialog();
  const int found = last_key != key_esc ? search_file() : 0;
  set_cursor_shape(kept_shape);
  if (found == 0) {
    restore_screen(saved.data());
    paint_window();
  }
  last_key = key_enter;
}

}  // namespace morva
