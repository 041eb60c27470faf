#pragma once

#include <vector>

namespace morva {

// F1: the lines of the command keys, until any key other than PgDn and
// PgUp (which turn its pages). A line's key, before its " - ", stands out.
void help_window(const std::vector<const char*>& lines);

}  // namespace morva
