// Runs the scan for the next difference of two files, for timing against
// cat and cmp in compare_vs_cat.sh:
//   compare_once A B [FROM]
// prints where they first differ at or after FROM (-1: nowhere).
#include <cstdio>
#include <cstdlib>

#include "host/file_layer.h"
#include "tests/test_host.h"
#include "tools/difference_scan.h"

int main(int argc, char** argv) {
  using namespace morva;
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: compare_once A B [FROM]\n");
    return 2;
  }
  TestHost host;
  host.record_reads = false;
  const int a = file_open(argv[1], file_mode::read_only);
  const int b = file_open(argv[2], file_mode::read_only);
  if (a < 0 || b < 0) return 2;
  difference_scan scan(a, file_length(a), b, file_length(b),
                       argc == 4 ? std::strtoll(argv[3], nullptr, 10) : 0);
  while (!scan.step()) {
  }
  std::printf("%lld\n", static_cast<long long>(scan.found()));
  return scan.failed() ? 1 : 0;
}
