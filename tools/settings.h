// The small one-field dialogs: key repetitions, the tab step, and going to
// an offset.
#pragma once

#include <cstdint>

namespace morva {

// Alt-R: a number of repetitions, then the key to repeat that many times.
void set_repetitions();
// Alt-T: the step of Tab and Shift-Tab.
void set_tab_spaces();
// Alt-G: an offset, then the cursor on that byte.
void go_to_offset_command();

// A number as an offset is written: decimal digits, or 0x and hexadecimal
// digits; offset_not_a_number when the text is no such number, and
// offset_too_large when it is one but past any offset there can be.
constexpr int64_t offset_not_a_number = -1;
constexpr int64_t offset_too_large = -2;
int64_t parse_offset(const char* text);

}  // namespace morva
