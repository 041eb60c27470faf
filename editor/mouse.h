// The mouse over the byte area: a click, a drag, the wheel.
#pragma once

#include "editor/editor_state.h"
#include "editor/intent.h"
#include "host/host.h"

namespace morva {

// The wheel: three lines at a time, the window moving (after the save
// question) as the arrow keys move it.
constexpr int wheel_lines = 3;

// A click on a byte puts the cursor there (in the pane clicked), a drag
// selects from where the button went down, the wheel scrolls; elsewhere
// (the frame, the header, the key bar) a click does nothing.
intent mouse_command(editor_state_t& s, const mouse_event& m);

}  // namespace morva
