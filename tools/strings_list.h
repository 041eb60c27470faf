// Shift-F10: the runs of printable text from the cursor on, listed in a
// pop-up that reads the file only as far as it scrolls, filtered by what is
// typed; Enter goes to one and marks it as the range.
#pragma once

#include "core/editor_state.h"
#include "core/intent.h"

namespace morva {

// The rows of strings the pop-up shows at once.
constexpr int strings_rows = 17;

// Asks the least number of characters (1 to 255, 6 at first), then shows
// the list; typed bytes are settled first, since the list reads the file as
// the device has it.
intent strings_command(editor_state_t& s);

}  // namespace morva
