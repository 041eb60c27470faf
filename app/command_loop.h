// Where the user works on an open file: the editor's mode, which works out
// what each key wants done and asks the save question before typed bytes
// would be lost.
#pragma once

#include "editor/editor_state.h"

namespace morva {

// Runs until Esc in VIEW mode; the window is offered for saving and the
// file closed.
void command_loop(editor_state_t& s);

}  // namespace morva
