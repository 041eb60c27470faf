// Data piped into Morva: kept in a file of its own as it arrives, then
// shown read-only as "(standard input)".
#pragma once

#include "core/editor_state.h"

namespace morva {

constexpr char standard_input_name[] = "(standard input)";

// Reads the source to its end (or until Esc) into a new unnamed file, with
// the count so far on the status line, and opens that file read-only in
// the record. False, with the reason on the status line, when no such file
// could be made; a read or write that fails on the way stops the reading,
// says why, and opens what came. The source is closed either way.
bool open_standard_input(editor_state_t& s, int source);

}  // namespace morva
