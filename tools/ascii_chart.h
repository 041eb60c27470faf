#pragma once

namespace morva {

// F2: the chart of all 256 codes, 32 to a page. Enter hands the highlighted
// character to the command loop as its next key. Leaves last_key at Enter.
void ascii_chart();

}  // namespace morva
