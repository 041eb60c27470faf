// Reading keys through the repetition queue, and the status line on the
// screen's last row.
#pragma once

#include "host/host.h"
#include "host/keys.h"
#include "input/event_loop.h"

namespace morva {

// The key most recently returned by get_key.
extern key_code last_key;

// The status line: the screen's last row (25 in the fixed 80 x 25 layout).
inline int status_row() {
  return screen_rows;
}

void reset_keyboard();
// The error buzz for a refused key, which ends a pending repetition.
void refuse_key();

// The next key from the keyboard. Also left in last_key.
// While a screen is up, a change of the terminal's size lays the screens out
// again and ends the wait as key_resize, which is no one's input: the caller
// places again what it draws itself, and reads on.
key_code get_key();
// The key waiting on the keyboard, left there; 0 when none is.
key_code key_waiting();
// Removes one key from the keyboard, waiting for it.
key_code read_bios_key();

// One centred message on the status line; an empty one blanks the row.
void status_line(const char* message);
// Draws the status line's last message again (after a new layout).
void redraw_status_line();
// A refusal or an error: the message, the error buzz, and a pending key
// repetition ended.
void error_message(const char* message);
void notice_message(const char* message);

}  // namespace morva
