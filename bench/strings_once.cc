// The strings of a file from its start to its end, as the strings list's
// End reads them, for timing against cat and GNU strings in
// strings_vs_cat.sh:
//   strings_once FILE [SHORTEST [THREADS]]
// (THREADS 0: one block a step on this thread; by default, read ahead on
// one thread a core but this one, eight at most). Prints how many strings
// of each form it found and how long the scan itself took.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "host/file_layer.h"
#include "host/os_files.h"
#include "tests/test_host.h"
#include "tools/strings_scan.h"

int main(int argc, char** argv) {
  using namespace morva;
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "usage: strings_once FILE [SHORTEST [THREADS]]\n");
    return 2;
  }
  TestHost host;
  host.record_reads = false;
  // The system's files, as the program reads them: the test host's reads
  // take a lock.
  OsFiles os;
  set_files(&os);
  const int handle = file_open(argv[1], file_mode::read_only);
  if (handle < 0) {
    std::fprintf(stderr, "cannot open %s\n", argv[1]);
    return 2;
  }
  const int shortest = argc >= 3 ? std::atoi(argv[2]) : strings_scan::default_shortest;
  const int threads = argc >= 4 ? std::atoi(argv[3]) : strings_scan::a_thread_each;
  const auto start = std::chrono::steady_clock::now();
  strings_scan scan(handle, file_length(handle), 0, shortest);
  if (threads != 0) scan.read_ahead(true, threads);
  while (!scan.step()) {
  }
  const auto took = std::chrono::steady_clock::now() - start;
  long long ascii = 0, wide = 0;
  for (const auto& piece : scan.found().pieces()) {
    for (const found_string& s : piece) ++(s.form == string_form::ascii ? ascii : wide);
  }
  std::printf("%lld ASCII, %lld UTF-16LE; %lld us\n", ascii, wide,
              static_cast<long long>(
                  std::chrono::duration_cast<std::chrono::microseconds>(took).count()));
  return scan.failed() ? 1 : 0;
}
