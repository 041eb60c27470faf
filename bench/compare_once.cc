// Runs the comparison's scans of two files, for timing against cat and cmp
// in compare_vs_cat.sh:
//   compare_once A B [FROM]    where they first differ at or after FROM
//                              (-1: nowhere), as Ctrl-Down finds it
//   compare_once -c A B        every difference counted, as F9 counts them
//   compare_once -l AT A B     Alt-L's search for A's 32 bytes from AT in B,
//                              within 64 KiB of AT + 1 MiB (where the copy of
//                              A that B is has none of them: the whole reach
//                              is searched), 100 times: what it found (-1:
//                              nowhere) and the time of one
// -t N: the scan and the count with N threads (-1, the default: as the
// cores allow; 0: none).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "host/file_layer.h"
#include "host/os_files.h"
#include "tests/test_host.h"
#include "tools/difference_scan.h"

int main(int argc, char** argv) {
  using namespace morva;
  bool count = false;
  long long line_up_at = -1;
  int threads = a_thread_each;
  for (int c; (c = ::getopt(argc, argv, "cl:t:")) != -1;) {
    if (c == 'c') count = true;
    if (c == 'l') line_up_at = std::strtoll(optarg, nullptr, 10);
    if (c == 't') threads = std::atoi(optarg);
    if (c == '?') return 2;
  }
  if (argc - optind != 2 && argc - optind != 3) {
    std::fprintf(stderr, "usage: compare_once [-t THREADS] [-c | -l AT] A B [FROM]\n");
    return 2;
  }
  TestHost host;
  host.record_reads = false;
  // The files as the program reads them, threads and all; the test host
  // keeps the rest of the seam.
  OsFiles os;
  set_files(&os);
  const int a = file_open(argv[optind], file_mode::read_only);
  const int b = file_open(argv[optind + 1], file_mode::read_only);
  if (a < 0 || b < 0) return 2;
  if (line_up_at >= 0) {
    std::vector<uint8_t> needle(32);
    if (file_read_at(a, line_up_at, needle.data(), 32) != 32) return 2;
    int64_t found = -1;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 100; ++i) {
      found =
          nearest_agreement(needle.data(), 32, b, file_length(b), line_up_at + (1 << 20), 65536);
    }
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    std::printf("%lld %.3f ms\n", static_cast<long long>(found), took.count() / 100);
    return 0;
  }
  if (count) {
    difference_count c(a, file_length(a), b, file_length(b), 0, threads);
    while (!c.step()) {
    }
    std::printf("%lld bytes in %lld runs\n", static_cast<long long>(c.bytes()),
                static_cast<long long>(c.runs()));
    return c.failed() ? 1 : 0;
  }
  difference_scan scan(a, file_length(a), b, file_length(b),
                       argc - optind == 3 ? std::strtoll(argv[optind + 2], nullptr, 10) : 0, {},
                       threads);
  while (!scan.step()) {
  }
  std::printf("%lld\n", static_cast<long long>(scan.found()));
  return scan.failed() ? 1 : 0;
}
