#pragma once

namespace morva {

// F1: the list of command keys, until any key. Leaves last_key at Enter.
void help_window();

}  // namespace morva
