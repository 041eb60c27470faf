// The status line on the screen's last row, and refusing a key.
#pragma once

#include <string>

#include "host/host.h"
#include "host/keys.h"
#include "input/event_loop.h"

namespace morva {

// The status line: the screen's last row (25 in the fixed 80 x 25 layout).
inline int status_row() {
  return screen_rows;
}

void reset_keyboard();
// The error buzz for a refused key, which ends a pending repetition.
void refuse_key();

// One centred message on the status line; an empty one blanks the row.
void status_line(const char* message);
// Draws the status line's last message again (after a new layout).
void redraw_status_line();
// Whether a message stands on the status line: it stays over whatever is
// drawn on the last row until a key clears it.
bool status_message_shown();
// The message standing there (empty for none).
const std::string& status_message();
// A refusal or an error: the message, the error buzz, and a pending key
// repetition ended.
void error_message(const char* message);
void notice_message(const char* message);

}  // namespace morva
