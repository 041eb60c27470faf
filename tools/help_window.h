#pragma once

#include <vector>

#include "core/intent.h"

namespace morva {

// F1: the lines of the command keys, until any key other than PgDn and
// PgUp (which turn its pages). A line's key, before its " - ", stands out.
// The pop-up is a mode the editor shows.
intent help_window(std::vector<const char*> lines);

}  // namespace morva
