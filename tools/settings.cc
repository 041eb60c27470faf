#include "tools/settings.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "editor/editor_state.h"
#include "input/form.h"
#include "input/keyboard.h"
#include "screen/timing.h"
#include "screen/video.h"
#include "screen/window.h"

namespace morva {

namespace {

editor_state_t& s = editor_state;

// Runs the one number field of a dialog; returns the number in it, whatever
// key ended it (a blank entry gives 0).
int ask_number(int col, const char* label, const char* spec, int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%3i", value);
  set_cursor_shape(s.saved_cursor_shape);
  current_field = 1;
  form_field(1, col + popup_dx(), 13 + popup_dy(), label, spec, text);
  return std::atoi(text);
}

}  // namespace

void set_repetitions() {
  std::vector<uint8_t> saved(static_cast<size_t>(screen_bytes()));
  save_screen(saved.data());
  draw_window(26 + popup_dx(), 12 + popup_dy(), 32, 3, 2, "NR", " Set Key Repetitions ",
              attr_normal);
  s.repeat_setting = ask_number(28, "Number of repetitions : ", "4I,1 9999", s.repeat_setting);
  if (last_key != key_esc) {
    put_text(29 + popup_dx(), 14 + popup_dy(), attr_highlight, " Press key to be repeated ");
    get_key();
    if (last_key == key_alt_r) {
      // Repeating this dialog would reopen it for ever, deaf to the keyboard.
      error_buzz();
    } else {
      repeat_count = static_cast<int16_t>(s.repeat_setting);
      repeat_key = last_key;
    }
  }
  set_cursor_shape(s.edit_cursor_shape);
  restore_screen(saved.data());
  last_key = key_enter;
}

void set_tab_spaces() {
  std::vector<uint8_t> saved(static_cast<size_t>(screen_bytes()));
  save_screen(saved.data());
  draw_window(28 + popup_dx(), 12 + popup_dy(), 26, 3, 2, "NR", " Set Tab Spaces ", attr_normal);
  s.tab_spaces = ask_number(30, "Number of spaces : ", "3I,1 500", s.tab_spaces);
  set_cursor_shape(s.edit_cursor_shape);
  restore_screen(saved.data());
  last_key = key_enter;
}

}  // namespace morva
