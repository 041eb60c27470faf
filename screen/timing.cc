#include "screen/timing.h"

#include "host/host.h"

namespace morva {

uint32_t loops_per_ms = 0;

namespace {
// The measurement runs from one tick edge until the count passes edge + 20.
constexpr uint32_t calibration_ticks = 20;
}  // namespace

void reset_timing() {
  loops_per_ms = 0;
}

void calibrate_delay() {
  loops_per_ms = 0;
  // A host whose delays sleep has nothing to count, and measuring would hold
  // up start-up for 21 ticks, over a second.
  if (host().delays_sleep()) return;
  const uint32_t t0 = host().tick_count();
  uint32_t edge = t0;
  while (edge == t0) edge = host().tick_count();
  const uint32_t target = host().tick_count() + calibration_ticks;
  for (;;) {
    const uint32_t t = host().tick_count();
    // A count that goes back (the PC's wraps at midnight) ends the
    // measurement instead of waiting for a target it will never pass.
    if (t > target || t < edge) break;
    ++loops_per_ms;
  }
  loops_per_ms /= 1000;
}

void delay_ms(int ms) {
  if (ms <= 0) return;
  if (host().delays_sleep()) {
    host().sleep_ms(static_cast<unsigned>(ms));
    return;
  }
  for (; ms > 0; --ms) {
    // volatile keeps the compiler from dropping the empty loop.
    volatile uint32_t turn = 1;
    while (turn <= loops_per_ms) turn = static_cast<uint32_t>(turn + 1);
  }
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
