#pragma once

#include <vector>

namespace morva {

// F1: the lines of the command keys, until any key. A line's key, before
// its " - ", stands out. Leaves last_key at Enter.
void help_window(const std::vector<const char*>& lines);

}  // namespace morva
