// Runs the scan past a run over a file, for timing against cat in
// skip_vs_cat.sh:
//   skip_once [-b] [-t THREADS] FILE [FROM]
// from the byte at FROM (the first; -b: the last) to the next that differs
// from it (-b: the previous); prints where it stopped (-1: no other byte)
// and how long the scan itself took. THREADS read the blocks (-1, the
// default: as the cores allow; 0: none).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "host/file_layer.h"
#include "host/os_files.h"
#include "tests/test_host.h"
#include "tools/run_skip.h"

int main(int argc, char** argv) {
  using namespace morva;
  bool backward = false;
  int threads = a_thread_each;
  for (int c; (c = ::getopt(argc, argv, "bt:")) != -1;) {
    if (c == 'b') backward = true;
    if (c == 't') threads = std::atoi(optarg);
    if (c == '?') return 2;
  }
  if (argc - optind != 1 && argc - optind != 2) {
    std::fprintf(stderr, "usage: skip_once [-b] [-t THREADS] FILE [FROM]\n");
    return 2;
  }
  TestHost host;
  host.record_reads = false;
  // The files as the program reads them, threads and all; the test host
  // keeps the rest of the seam.
  OsFiles os;
  set_files(&os);
  const int handle = file_open(argv[optind], file_mode::read_only);
  if (handle < 0) {
    std::fprintf(stderr, "cannot open %s\n", argv[optind]);
    return 2;
  }
  const int64_t size = file_length(handle);
  if (size <= 0) return 2;
  const int64_t from =
      argc - optind == 2 ? std::strtoll(argv[optind + 1], nullptr, 10) : backward ? size - 1 : 0;
  uint8_t first = 0;
  file_seek(handle, from);
  if (file_read(handle, &first, 1) != 1) return 2;
  const auto start = std::chrono::steady_clock::now();
  run_scan scan(handle, size, first, backward ? from - 1 : from + 1, !backward, threads);
  while (!scan.step()) {
  }
  const auto took = std::chrono::steady_clock::now() - start;
  // Where it stopped, and the scan's own time (the process's start left out).
  std::printf("%lld %lld us\n", static_cast<long long>(scan.found()),
              static_cast<long long>(
                  std::chrono::duration_cast<std::chrono::microseconds>(took).count()));
  return 0;
}
