#pragma once

namespace morva {

constexpr int exit_normal = 0;

// The program from start-up to the final clear screen, on the host set
// before. Returns the exit status.
int morva_main(int argc, char** argv);

}  // namespace morva
