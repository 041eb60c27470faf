#include "criterr/critical.h"

#include <cstdint>
#include <string>

#include "input/keyboard.h"
#include "screen/shown_screens.h"
#include "screen/timing.h"
#include "screen/video.h"

namespace morva {

const char* const critical_messages[critical_codes] = {
    "Diskette is write-protected:",
    "Unknown unit:",
    "Drive not ready:",
    "Unknown command:",
    "Data Error (CRC):",
    "Bad request structure length:",
    "Seek error:",
    "Unknown media type:",
    "Sector not found:",
    "Printer off-line:",
    "Write fault:",
    "Read fault:",
    "General failure:",
};

const char* const critical_choices[3] = {"Try again", "Exit to DOS", "Ignore error"};

namespace {

constexpr int alarm_pairs = 6;
constexpr int first_choice_col = 39;
constexpr int choice_step = 15;
constexpr char stop_print[] = "Stop Print";

enum choice { try_again = 0, leave = 1, ignore_error = 2 };

critical_answer handler_adapter(int code) {
  return critical_error_handler(code);
}

}  // namespace

void install_critical_handler() {
  set_critical_handler(handler_adapter);
}

critical_answer critical_error_handler(int code) {
  // A code the table does not know is a general failure.
  if (code < 0 || code >= critical_codes) code = dos_general_failure;
  const uint16_t kept_shape = hide_cursor();
  const key_code kept_key = last_key;

  const char* labels[3] = {critical_choices[0],
                           code == printer_off_line ? stop_print : critical_choices[1],
                           critical_choices[2]};
  auto show = [&labels](int k, uint8_t attr) {
    put_text(first_choice_col + choice_step * k, status_row(), attr, labels[k]);
  };
  int selected = try_again;
  // On the status line, over whatever is up; a resize draws it again there.
  popup_screen prompt([&] {
    put_text(1, status_row(), attr_normal, std::string(static_cast<size_t>(screen_cols), ' ').c_str());
    put_text(1, status_row(), attr_bright, critical_messages[code]);
    for (int k = 0; k < 3; ++k) show(k, k == selected ? attr_highlight : attr_bright);
  });

  // The alarm sounds before any key is read, also one typed ahead.
  for (int i = 0; i < alarm_pairs; ++i) {
    error_buzz();
    click();
  }

  for (;;) {
    show(selected, attr_highlight);
    // The keyboard itself, not the repetition queue: a repeated key must not
    // answer a device error. Asked before the size, which a peek learns of.
    const bool waiting = host().peek_key().has_value();
    if (host().resize_pending() && screens_shown()) {
      lay_out_shown_screens();
      continue;
    }
    if (!waiting) {
      idle_hook();
      continue;
    }
    const key_code k = read_bios_key();
    last_key = k;
    show(selected, attr_bright);
    if (k == key_right && selected < ignore_error) ++selected;
    if (k == key_left && selected > try_again) --selected;
    if (k == 'T' || k == 't') selected = try_again;
    if (k == 'E' || k == 'e' || k == 'S' || k == 's') selected = leave;
    if (k == 'I' || k == 'i') selected = ignore_error;
    if (k == key_enter) break;
  }

  set_cursor_shape(kept_shape);
  last_key = kept_key;
  prompt.close();

  if (selected == try_again) return critical_answer::retry;
  if (code == printer_off_line) return critical_answer::fail;
  return selected == leave ? critical_answer::abort : critical_answer::ignore;
}

}  // namespace morva
