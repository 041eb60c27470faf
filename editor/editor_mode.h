// Where the user works on an open file: the editor's mode, which works out
// what each key wants done and asks the save question before typed bytes
// would be lost.
#pragma once

#include <memory>

#include "editor/editor_state.h"
#include "input/event_loop.h"

namespace morva {

// The editor's mode for the file open in the record, to run on the whole
// terminal: it finishes at Esc in VIEW mode, once typed bytes were offered
// for saving.
std::unique_ptr<mode> editor_mode_for(editor_state_t& s);

}  // namespace morva
