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

// A number as an offset is written: decimal, or hexadecimal after 0x; -1
// when the text is no such number.
int64_t parse_offset(const char* text);

}  // namespace morva
