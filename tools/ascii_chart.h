#pragma once

#include <cstdint>
#include <optional>

#include "editor/editor_state.h"

namespace morva {

// F2: the chart of all 256 codes, 32 to a page. Enter picks the highlighted
// code; Esc picks none.
std::optional<uint8_t> ascii_chart(editor_state_t& s);

}  // namespace morva
