// The editor's record that the tests' runs of the program use: a test hands
// it to the program and reads what the run left in it.
#pragma once

#include "core/editor_state.h"

namespace morva {

inline editor_state_t run_state;

}  // namespace morva
