// How many processor cores this process may run on (its affinity, as
// taskset sets it): threads beyond them would only take turns.
#pragma once

namespace morva {

int usable_cores();

}  // namespace morva
