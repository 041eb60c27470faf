#include "input/keyboard.h"

#include <vector>

#include "screen/text_util.h"
#include "screen/timing.h"
#include "screen/video.h"

namespace morva {

key_code last_key = 0;
key_code repeat_key = 0;
int16_t repeat_count = 0;

void reset_keyboard() {
  last_key = 0;
  repeat_key = 0;
  repeat_count = 0;
}

void end_repetition() {
  repeat_key = 0;
  repeat_count = 0;
}

void refuse_key() {
  error_buzz();
  end_repetition();
}

key_code get_key() {
  for (;;) {
    key_code k = take_queued_key();
    if (k != 0) {
      last_key = k;
      return k;
    }
    // The null key is a key too, so ask whether one waits, not what it is.
    if (host().peek_key()) {
      last_key = read_bios_key();
      return last_key;
    }
    idle_hook();
  }
}

key_code get_command_key() {
  for (;;) {
    key_code k = take_queued_key();
    if (k != 0) {
      last_key = k;
      return k;
    }
    // Asked after the peek too: looking for a key is when a host learns of
    // a new size.
    const bool key = host().peek_key().has_value();
    if (host().resize_pending()) {
      last_key = key_resize;
      return last_key;
    }
    if (key) {
      last_key = read_bios_key();
      return last_key;
    }
    idle_hook();
  }
}

key_code take_queued_key() {
  const key_code k = repeat_key;
  if (repeat_count != 0) {
    --repeat_count;
    if (repeat_count != 0) return k;
  }
  repeat_key = 0;
  return k;
}

key_code key_waiting() {
  return host().peek_key().value_or(0);
}

key_code read_bios_key() {
  return host().read_key();
}

void status_line(const char* message) {
  std::vector<char> line(static_cast<size_t>(screen_cols) + 1);
  if (message[0] != '\0') {
    put_text(1, status_row(), attr_highlight, centre_text(message, line.data(), screen_cols));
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
