#include "screen/timing.h"

#include "host/host.h"

namespace morva {

void delay_ms(int ms) {
  if (ms > 0) host().sleep_ms(static_cast<unsigned>(ms));
}

void tone_on(unsigned hz) {
  host().tone_on(hz);
}
void tone_off() {
  host().tone_off();
}

void error_buzz() {
  tone_on(error_buzz_hz);
  delay_ms(signal_ms);
  tone_off();
}

void click() {
  tone_on(click_hz);
  delay_ms(signal_ms);
  tone_off();
}

void idle_hook() {
  host().idle();
}

}  // namespace morva
