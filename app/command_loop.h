// Where the user works on an open file: VIEW and EDIT modes, moves, width
// changes, and the save prompt before edits would be lost.
#pragma once

namespace morva {

// Runs until Esc in VIEW mode; the window is offered for saving, the file
// closed, and last_key left at Enter.
void command_loop();
// Writes the key in last_key at the cursor (EDIT mode) and advances.
void edit_byte();

}  // namespace morva
