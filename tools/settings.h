#pragma once

namespace morva {

// Alt-R: a number of repetitions, then the key to repeat that many times.
void set_repetitions();
// Alt-T: the step of Tab and Shift-Tab.
void set_tab_spaces();

}  // namespace morva
