#include "input/keyboard.h"

#include <string>
#include <vector>

#include "screen/shown_screens.h"
#include "screen/text_util.h"
#include "screen/timing.h"
#include "screen/video.h"

namespace morva {

key_code last_key = 0;

namespace {

// The status line's message, drawn again when the screen is laid out again.
std::string status_text;

}  // namespace

void reset_keyboard() {
  last_key = 0;
  end_repetition();
}

void refuse_key() {
  error_buzz();
  end_repetition();
}

key_code get_key() {
  for (;;) {
    // The null key is a key too, so ask whether one waits, not what it is.
    // Asked before the size: looking for a key is when a host learns of a
    // new one.
    const bool key = host().peek_key().has_value();
    if (host().resize_pending() && screens_shown()) {
      // Whatever is up is drawn again at the new size before any key is
      // taken; the caller hears of it to place what it draws itself.
      lay_out_shown_screens();
      last_key = key_resize;
      return last_key;
    }
    if (key) {
      last_key = read_bios_key();
      // A paste or a mouse report is no dialog's input: dropped whole.
      if (last_key == key_paste || last_key == key_mouse) continue;
      return last_key;
    }
    idle_hook();
  }
}

key_code key_waiting() {
  return host().peek_key().value_or(0);
}

key_code read_bios_key() {
  return host().read_key();
}

void status_line(const char* message) {
  status_text = message;
  redraw_status_line();
}

void redraw_status_line() {
  std::vector<char> line(static_cast<size_t>(screen_cols) + 1);
  if (!status_text.empty()) {
    put_text(1, status_row(), attr_highlight,
             centre_text(status_text.c_str(), line.data(), screen_cols));
  } else {
    put_text(1, status_row(), attr_normal, repeat_text(" ", line.data(), screen_cols));
  }
}

void error_message(const char* message) {
  status_line(message);
  refuse_key();
}

void notice_message(const char* message) {
  status_line(message);
  click();
}

}  // namespace morva
