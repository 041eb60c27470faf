#pragma once

#include "host/keys.h"

namespace morva {

constexpr int logo_rows = 5;
constexpr int logo_cols = 67;
constexpr int logo_left = 7;
constexpr int logo_top = 4;
constexpr int logo_step_ms = 15;
constexpr int title_notice_row = 19;

// The logo's cells: '#' a lower-half block, anything else a blank.
extern const char* const logo[logo_rows];
extern const char title_notice[];

// Draws the title screen, wipes the logo in and waits for one key, which it
// returns: Esc ends the program.
key_code title_screen();

}  // namespace morva
