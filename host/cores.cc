/*
 * Tells the scans how many cores they may use and how many bytes to compare at once: the
 * processor's width, held under a limit shared by the whole process.
 */
#include "host/cores.h"

#include <sched.h>

#include <algorithm>
#include <thread>

#if defined(__x86_64__) && defined(__GNUC__)
#define MORVA_WIDE_SCAN 1
#endif

namespace morva {

namespace {

// The limit the tests and the benchmarks set; the processor's own width
// otherwise.
int width_limit = 64;

#if defined(MORVA_WIDE_SCAN)
int processor_width() {
  // Asked once and kept; the widest is tried first.
  static const int width = __builtin_cpu_supports("avx512bw") ? 64
                           : __builtin_cpu_supports("avx2")   ? 32
                                                              : 16;
  return width;
}
#else
int processor_width() {
  return 16;
}
#endif

}  // namespace

int usable_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
  // Without an affinity, the library's count serves; it may be 0 when unknown, which becomes 1.
  const unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? static_cast<int>(n) : 1;
}

int widest_scan() {
  return processor_width();
}

void limit_scan_width(int bytes) {
  width_limit = bytes;
}

int scan_width() {
  return std::min(width_limit, processor_width());
}

}  // namespace morva
