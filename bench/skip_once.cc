// Runs the scan past a run over a file, for timing against cat in
// skip_vs_cat.sh:
//   skip_once [-b] FILE
// from the file's first byte to the next that differs from it (-b: from
// its last byte back); prints where it stopped (-1: no other byte).
#include <unistd.h>

#include <cstdio>

#include "host/file_layer.h"
#include "tests/test_host.h"
#include "tools/run_skip.h"

int main(int argc, char** argv) {
  using namespace morva;
  bool backward = false;
  for (int c; (c = ::getopt(argc, argv, "b")) != -1;) {
    if (c == 'b') backward = true;
    if (c == '?') return 2;
  }
  if (argc - optind != 1) {
    std::fprintf(stderr, "usage: skip_once [-b] FILE\n");
    return 2;
  }
  TestHost host;
  host.record_reads = false;
  const int handle = file_open(argv[optind], file_mode::read_only);
  if (handle < 0) {
    std::fprintf(stderr, "cannot open %s\n", argv[optind]);
    return 2;
  }
  const int64_t size = file_length(handle);
  if (size <= 0) return 2;
  uint8_t first = 0;
  file_seek(handle, backward ? size - 1 : 0);
  if (file_read(handle, &first, 1) != 1) return 2;
  run_scan scan(handle, size, first, backward ? size - 2 : 1, !backward);
  while (!scan.step()) {
  }
  std::printf("%lld\n", static_cast<long long>(scan.found()));
  return 0;
}
