/*
 * Shows the character codes 0 to 255 in a popup, 32 at a time, and hands the one picked with Enter
 * to the caller's callback. The page, column and row live in the session, not in the mode, so the
 * highlight and the pick both work out the code through code_at from the same three values. A key
 * changes those values and then repaints only the entries or the page it affects. The mode itself
 * leaves just a flag for the intent's closing function.
 */
#include "tools/ascii_chart.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/editor_state.h"
#include "input/event_loop.h"
#include "input/status_line.h"
#include "screen/video.h"
#include "screen/window.h"

namespace morva {

namespace {

constexpr int left_half = 21;
// The left entries fill the 13 cells from 21 to 33 and the divider takes 34, so the right ones
// begin at 35.
constexpr int right_half = 35;
constexpr int first_row = 6;
constexpr int last_row = 21;
constexpr int codes_per_page = 32;
// 256 less the 32 of a page: paging stops here, so the last entry is 224 + 15 + 16 = 255.
constexpr int last_page = 224;

// " %3i  %2X  c  ": an entry's 13 characters. Code 0 shows as a blank.
void entry_text(int code, char* out) {
  const uint8_t c = static_cast<uint8_t>(code);
  char text[32];
  std::snprintf(text, sizeof text, " %3u  %2X  %c  ", unsigned{c}, unsigned{c},
                c == 0 ? ' ' : static_cast<char>(c));
  // The 13 characters and their end, so a caller's buffer must hold 14.
  std::memcpy(out, text, 14);
}

// With the page at 64, row 8 of the right half gives 64 + 2 + 16 = 82.
int code_at(editor_state_t& s, int col, int row) {
  return s.session.chart_top_code + (row - first_row) + (col == right_half ? 16 : 0);
}

void put_entry(editor_state_t& s, int col, int row, uint8_t attr) {
  char text[14];
  entry_text(code_at(s, col, row), text);
  put_text(col + popup_dx(), row + popup_dy(), attr, text);
}

void draw_page(editor_state_t& s) {
  for (int i = 0; i < 16; ++i) {
    char left[14], right[14], line[28];
    entry_text(s.session.chart_top_code + i, left);
    entry_text(s.session.chart_top_code + 16 + i, right);
    std::memcpy(line, left, 13);
    line[13] = static_cast<char>(0xB3);
    std::memcpy(line + 14, right, 13);
    line[27] = '\0';
    put_text(21 + popup_dx(), first_row + i + popup_dy(), colours.normal, line);
  }
}

// The chart over the editor: a page of 32 codes in two halves, the entry
// picked highlighted. Its place is kept with the settings, for the next
// time, as in the 80 x 25 layout; the box moves with a larger one.
class chart_mode : public mode {
 public:
  explicit chart_mode(editor_state_t& state) : s(state) {}
  void draw() override {
    const int dx = popup_dx(), dy = popup_dy();
    draw_window(20 + dx, 3 + dy, 29, 20, 2, "NR", " ASCII Chart ", colours.normal);
    put_text(21 + dx, 4 + dy, colours.normal, " Dec Hex Chr \xb3 Dec Hex Chr ");
    char rule[30];
    rule[0] = static_cast<char>(204);
    std::memset(rule + 1, 205, 13);
    rule[14] = static_cast<char>(216);
    std::memset(rule + 15, 205, 13);
    rule[28] = static_cast<char>(185);
    rule[29] = '\0';
    put_text(20 + dx, 5 + dy, colours.normal, rule);
    draw_page(s);
    put_entry(s, s.session.chart_col, s.session.chart_row, colours.highlight);
  }

  void take_key(key_code key) override {
    session_record& c = s.session;
    const int col = c.chart_col, row = c.chart_row;
    switch (key) {
      case key_esc:
      case key_enter:
        // Set before finish, since the intent's closing function reads it to tell Enter from Esc.
        picked = key == key_enter;
        finish();
        return;
      case key_pgdn:
        if (c.chart_top_code < last_page) c.chart_top_code += codes_per_page;
        break;
      case key_pgup:
        if (c.chart_top_code > 0) c.chart_top_code -= codes_per_page;
        break;
      case key_down:
        if (c.chart_row < last_row) ++c.chart_row;
        break;
      case key_up:
        if (c.chart_row > first_row) --c.chart_row;
        break;
      case key_right:
        if (c.chart_col == left_half) c.chart_col = right_half;
        break;
      case key_left:
        if (c.chart_col == right_half) c.chart_col = left_half;
        break;
      default:
        break;
    }
    if (key == key_pgdn || key == key_pgup) draw_page(s);
    // The old entry goes back to normal before the new one lights up. When the key moved nothing
    // they are the same entry, and the other order would leave it unlit.
    put_entry(s, col, row, colours.normal);
    put_entry(s, c.chart_col, c.chart_row, colours.highlight);
  }

  bool picked = false;

 private:
  editor_state_t& s;
};

}  // namespace

intent ascii_chart(editor_state_t& s, std::function<intent(editor_state_t&, uint8_t)> picked) {
  return intent::showing<chart_mode>(
      [&s] { return std::make_unique<chart_mode>(s); },
      [picked = std::move(picked)](editor_state_t& t, chart_mode& chart) -> intent {
        if (!chart.picked) return {};
        return picked(t,
                      static_cast<uint8_t>(code_at(t, t.session.chart_col, t.session.chart_row)));
      },
      mode_screen::popup);
}

}  // namespace morva
