#include "input/work_mode.h"

#include "input/status_line.h"

namespace morva {

void work_mode::draw() {
  draw_under();
  show_progress();
  progress_ = status_message();
}

void work_mode::take_key(key_code k) {
  if (k != key_esc && !any_key_stops()) {
    refuse_key();
    return;
  }
  stopped_ = true;
  stopping();
  clear_progress();
  finish();
}

void work_mode::work() {
  if (step()) {
    clear_progress();
    finish();
    return;
  }
  const uint64_t now = host().clock_ms();
  if (now - shown_ms_ >= 100) {
    shown_ms_ = now;
    draw();
    host().present_now();
  }
}

// What comes after the work (a question, a message of its own) starts on a
// clean status line; a message the work's end put there stays.
void work_mode::clear_progress() {
  if (!progress_.empty() && status_message() == progress_) status_line("");
}

}  // namespace morva
