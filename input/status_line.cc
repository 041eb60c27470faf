/*
 * Keeps the last message in one shared string and paints the last row from it, so a new layout can
 * repaint it. Errors and notices go through status_line, which stores the text before drawing.
 */
#include "input/status_line.h"

#include <string>
#include <vector>

#include "screen/text_util.h"
#include "screen/timing.h"
#include "screen/video.h"

namespace morva {

namespace {

// The status line's message, drawn again when the screen is laid out again.
std::string status_text;

}  // namespace

void reset_keyboard() {
  end_repetition();
}

void refuse_key() {
  error_buzz();
  end_repetition();
}

void status_line(const char* message) {
  status_text = message;
  redraw_status_line();
}

void redraw_status_line() {
  // Sized anew at each call, since a resize can change screen_cols; the extra byte is for the
  // terminating zero.
  std::vector<char> line(static_cast<size_t>(screen_cols) + 1);
  if (!status_text.empty()) {
    put_text(1, status_row(), colours.highlight,
             centre_text(status_text.c_str(), line.data(), screen_cols));
  } else {
    put_text(1, status_row(), colours.normal, repeat_text(" ", line.data(), screen_cols));
  }
}

bool status_message_shown() {
  return !status_text.empty();
}

const std::string& status_message() {
  return status_text;
}

void error_message(const char* message) {
  status_line(message);
  refuse_key();
}

// Unlike error_message, does not call end_repetition.
void notice_message(const char* message) {
  status_line(message);
  click();
}

}  // namespace morva
