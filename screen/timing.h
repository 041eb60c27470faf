// Time and sound: delays, the speaker's two signals, and the idle hook that
// the keyboard calls while it waits.
#pragma once

namespace morva {

constexpr int signal_ms = 50;

// Shows the screen, then sleeps: the host's clock, never a counted loop.
void delay_ms(int ms);
void error_buzz();
void click();
void idle_hook();

}  // namespace morva
