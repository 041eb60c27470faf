#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/editor_state.h"

namespace morva {

// The open file in the editor until the user leaves it, compared with
// `compare` when given (or with the file Alt-O opens); then it is closed.
void edit_file(editor_state_t& s, std::optional<open_file> compare = {});

// One file cycle after another until the user leaves with Esc. The first
// file, when named on the command line, opens with the cursor on the byte
// at start_offset (none when negative).
// With a data source, the data piped in is the first file, read-only.
// With a second name, the first file is compared with it.
void run_file_loop(editor_state_t& s, const std::string& first_name, int64_t start_offset = -1,
                   int data_source = -1, const std::string& second_name = "");

}  // namespace morva
