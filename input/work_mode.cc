/*
 * Runs work in steps between keys; Esc sets the stopped flag before the undo hook, so stopping()
 * already sees stopped() true.
 */
#include "input/work_mode.h"

#include "input/status_line.h"

namespace morva {

void work_mode::take_key(key_code k) {
  if (k != key_esc) {
    refuse_key();
    return;
  }
  stopped_ = true;
  stopping();
  finish();
}

void work_mode::work() {
  if (step()) {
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

}  // namespace morva
