// Time and sound: delays, the speaker's two signals, and the idle hook that
// the keyboard calls while it waits.
#pragma once

#include <cstdint>

namespace morva {

// Turns of the counting loop taken as one millisecond; 0 until measured.
extern uint32_t loops_per_ms;

constexpr unsigned error_buzz_hz = 100;
constexpr unsigned click_hz = 2000;
constexpr int signal_ms = 50;

void reset_timing();

void calibrate_delay();
void delay_ms(int ms);
void tone_on(unsigned hz);
void tone_off();
void error_buzz();
void click();
void idle_hook();

}  // namespace morva
