// Where the user works on an open file: VIEW and EDIT modes, moves, width
// changes, and the save prompt before edits would be lost.
#pragma once

#include <vector>

#include "editor/editor_state.h"
#include "editor/intent.h"
#include "host/host.h"

namespace morva {

// One row of the command table: see command_loop.cc.
struct command_row {
  key_code key;
  const char* name;
  uint8_t modes;
  const char* help;
  // What the key wants done; the editor mode works it out.
  intent (*run)(editor_state_t&);
  // The help line in the hex view, where it differs.
  const char* hex_help = nullptr;
  // For input that carries more than its key (a paste, a mouse report):
  // what it wants done, in place of `run`.
  intent (*run_input)(editor_state_t&, const input_event&) = nullptr;
};

// A command's key, its name as the documentation gives it, and its help
// line (nullptr when the help window does not list it).
struct command_name {
  key_code key;
  const char* name;
  const char* help;
};
std::vector<command_name> command_names();

// Runs until Esc in VIEW mode; the window is offered for saving and the
// file closed.
void command_loop(editor_state_t& s);

}  // namespace morva
