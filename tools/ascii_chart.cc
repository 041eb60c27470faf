#include "tools/ascii_chart.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "editor/editor_state.h"
#include "input/keyboard.h"
#include "screen/shown_screens.h"
#include "screen/video.h"
#include "screen/window.h"

namespace morva {

namespace {

constexpr int left_half = 21;
constexpr int right_half = 35;
constexpr int first_row = 6;
constexpr int last_row = 21;
constexpr int codes_per_page = 32;
constexpr int last_page = 224;

editor_state_t& s = editor_state;

// " %3i  %2X  c  ": an entry's 13 characters. Code 0 shows as a blank.
void entry_text(int code, char* out) {
  const uint8_t c = static_cast<uint8_t>(code);
  char text[32];
  std::snprintf(text, sizeof text, " %3u  %2X  %c  ", unsigned{c}, unsigned{c},
                c == 0 ? ' ' : static_cast<char>(c));
  std::memcpy(out, text, 14);
}

int code_at(int col, int row) {
  return s.settings.chart_top_code + (row - first_row) + (col == right_half ? 16 : 0);
}

void put_entry(int col, int row, uint8_t attr) {
  char text[14];
  entry_text(code_at(col, row), text);
  put_text(col + popup_dx(), row + popup_dy(), attr, text);
}

void draw_page() {
  for (int i = 0; i < 16; ++i) {
    char left[14], right[14], line[28];
    entry_text(s.settings.chart_top_code + i, left);
    entry_text(s.settings.chart_top_code + 16 + i, right);
    std::memcpy(line, left, 13);
    line[13] = static_cast<char>(0xB3);
    std::memcpy(line + 14, right, 13);
    line[27] = '\0';
    put_text(21 + popup_dx(), first_row + i + popup_dy(), attr_normal, line);
  }
}

}  // namespace

std::optional<uint8_t> ascii_chart() {
  int previous_col = s.settings.chart_col;
  int previous_row = s.settings.chart_row;
  hide_cursor();
  // The highlight's place is kept as in the 80 x 25 layout; the box moves
  // with a larger one.
  popup_screen chart([] {
    const int dx = popup_dx(), dy = popup_dy();
    draw_window(20 + dx, 3 + dy, 29, 20, 2, "NR", " ASCII Chart ", attr_normal);
    put_text(21 + dx, 4 + dy, attr_normal, " Dec Hex Chr \xb3 Dec Hex Chr ");
    char rule[30];
    rule[0] = static_cast<char>(204);
    std::memset(rule + 1, 205, 13);
    rule[14] = static_cast<char>(216);
    std::memset(rule + 15, 205, 13);
    rule[28] = static_cast<char>(185);
    rule[29] = '\0';
    put_text(20 + dx, 5 + dy, attr_normal, rule);
    draw_page();
    put_entry(s.settings.chart_col, s.settings.chart_row, attr_highlight);
  });

  key_code key = 0;
  while (key != key_esc && key != key_enter) {
    draw_page();
    bool page_changed = false;
    while (!page_changed && key != key_esc && key != key_enter) {
      put_entry(previous_col, previous_row, attr_normal);
      put_entry(s.settings.chart_col, s.settings.chart_row, attr_highlight);
      previous_col = s.settings.chart_col;
      previous_row = s.settings.chart_row;
      switch (key = get_key()) {
        case key_pgdn:
          if (s.settings.chart_top_code < last_page) {
            s.settings.chart_top_code += codes_per_page;
            page_changed = true;
          }
          break;
        case key_pgup:
          if (s.settings.chart_top_code > 0) {
            s.settings.chart_top_code -= codes_per_page;
            page_changed = true;
          }
          break;
        case key_down:
          if (s.settings.chart_row < last_row) ++s.settings.chart_row;
          break;
        case key_up:
          if (s.settings.chart_row > first_row) --s.settings.chart_row;
          break;
        case key_right:
          if (s.settings.chart_col == left_half) s.settings.chart_col = right_half;
          break;
        case key_left:
          if (s.settings.chart_col == right_half) s.settings.chart_col = left_half;
          break;
        default:
          break;
      }
    }
  }

  chart.close();
  set_cursor_shape(s.settings.edit_cursor_shape);
  if (key != key_enter) return std::nullopt;
  return static_cast<uint8_t>(code_at(s.settings.chart_col, s.settings.chart_row));
}

}  // namespace morva
