// What the processor gives the scans: how many cores this process may run
// on, and how wide a compare.
#pragma once

namespace morva {

// Its affinity, as taskset sets it: threads beyond them would only take
// turns.
int usable_cores();

// The widest compare, in bytes, the processor lets the scans use (64, 32
// or 16), and a limit below it (none by default): the tests cover every
// width the processor has.
int widest_scan();
void limit_scan_width(int bytes);
// The width the scans use now: the widest, under the limit. Every scan of
// bytes (the matcher, two files compared, a run skipped) takes it.
int scan_width();

}  // namespace morva
