// Alt-I: the bytes at the cursor read as numbers of every common size, both
// byte orders, and as IEEE floats.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/editor_state.h"
#include "core/intent.h"

namespace morva {

// One row of the inspector: its label and the value read little-endian and
// big-endian (the same for one byte). A value that needs bytes past the
// file's end is absent: shown as absent_value, never computed from zeros.
struct inspector_row {
  std::string label;
  std::string little;
  std::string big;
};
extern const char absent_value[];

// The rows for the bytes at an offset, `count` of them (0 to 8) in the file.
std::vector<inspector_row> inspect(const uint8_t* bytes, int count);

// Alt-I: the pop-up over the editor for the cursor's byte, a mode the
// editor shows; any key closes it.
intent inspector_dialog(editor_state_t& s);

}  // namespace morva
