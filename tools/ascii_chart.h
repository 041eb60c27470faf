#pragma once

#include <cstdint>
#include <functional>

#include "core/editor_state.h"
#include "core/intent.h"

namespace morva {

// F2: the chart of all 256 codes, 32 to a page, a mode the editor shows.
// Enter picks the highlighted code, and what `picked` wants of it is worked
// out then; Esc picks none.
intent ascii_chart(editor_state_t& s, std::function<intent(editor_state_t&, uint8_t)> picked);

}  // namespace morva
