#pragma once

namespace morva {

// One file cycle after another until the user leaves with Esc.
void run_file_loop(char* file_name);

}  // namespace morva
