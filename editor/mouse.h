// The mouse over the byte area: a click, a drag, the wheel.
#pragma once

#include "core/editor_state.h"
#include "core/intent.h"
#include "host/host.h"

namespace morva {

// The wheel: three lines at a time, the window moving (after the save
// question) as the arrow keys move it.
constexpr int wheel_lines = 3;
// Two clicks on a byte this close together are a double-click.
constexpr uint64_t double_click_ms = 400;
// The report's button bits for Shift held and for a move with the button
// down.
constexpr int shift_bit = 4;
constexpr int drag_bit = 32;

// A click on a byte puts the cursor there (in the pane clicked), a drag
// selects from where the button went down (past the byte area's edge it
// scrolls), Shift-click extends the range to the byte, a double-click
// marks the byte's line, the wheel scrolls the view; elsewhere (the frame,
// the header, the key bar) a click does nothing.
intent mouse_command(editor_state_t& s, const mouse_event& m);

}  // namespace morva
