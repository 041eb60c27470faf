/*
 * Passes delays and sounds to the host; a signal holds its caller for signal_ms between sound_on
 * and sound_off.
 */
#include "screen/timing.h"

#include "host/host.h"

namespace morva {

void delay_ms(int ms) {
  if (ms > 0) host().sleep_ms(static_cast<unsigned>(ms));
}

void error_buzz() {
  host().sound_on(sound_kind::error_buzz);
  delay_ms(signal_ms);
  host().sound_off();
}

void click() {
  host().sound_on(sound_kind::click);
  delay_ms(signal_ms);
  host().sound_off();
}

void idle_hook() {
  host().idle();
}

}  // namespace morva
