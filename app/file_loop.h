#pragma once

#include <cstdint>
#include <string>

#include "core/editor_state.h"

namespace morva {

// One file cycle after another until the user leaves with Esc. The first
// file, when named on the command line, opens with the cursor on the byte
// at start_offset (none when negative).
// The open file in the editor until the user leaves it, compared with the
// second file the record holds (or the editor opens) if any; then it is
// closed.
void command_loop(editor_state_t& s);

// With a data source, the data piped in is the first file, read-only.
// With a second name, the first file is compared with it.
void run_file_loop(editor_state_t& s, const std::string& first_name, int64_t start_offset = -1,
                   int data_source = -1, const std::string& second_name = "");

}  // namespace morva
