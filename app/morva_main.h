// The program from start-up to the final clear screen.
#pragma once

#include "app/command_line.h"
#include "core/editor_state.h"

namespace morva {

constexpr int exit_normal = 0;

// Runs the program for the command line, on the host set before. Returns
// the exit status.
int morva_main(editor_state_t& s, const command_line& options);

}  // namespace morva
