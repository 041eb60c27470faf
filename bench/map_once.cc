// Runs one of the scans behind the file map and the strings list over a
// file, for timing against cat in map_vs_cat.sh:
//   map_once exact|sample|strings FILE [CELLS|COUNT] [THREADS]
//   map_once count
// (count: the byte counting alone, four tables against one, over 256 MiB
// in memory of random bytes and of one value.)
// exact: the whole map of CELLS slices (1520 by default, the byte area of
// 80 x 25); sample: its first picture; strings: the first COUNT strings (25
// by default) of 6 characters or more from the start. Prints what it found
// and how long the scan itself took.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "host/file_layer.h"
#include "host/os_files.h"
#include "tests/test_host.h"
#include "tools/file_map.h"
#include "tools/strings_scan.h"

namespace {

// The plain count the four tables are measured against.
void count_one_table(const uint8_t* bytes, int64_t n, morva::byte_counts& counts) {
  for (int64_t i = 0; i < n; ++i) ++counts[bytes[i]];
}

int time_counting() {
  std::vector<uint8_t> random(1 << 20), same(1 << 20, 'A');
  std::mt19937 rng(1);
  for (auto& b : random) b = static_cast<uint8_t>(rng());
  for (const auto* bytes : {&random, &same}) {
    for (const bool tables : {false, true}) {
      morva::byte_counts counts = {};
      const auto start = std::chrono::steady_clock::now();
      for (int k = 0; k < 256; ++k) {
        if (tables) {
          morva::count_bytes(bytes->data(), 1 << 20, counts);
        } else {
          count_one_table(bytes->data(), 1 << 20, counts);
        }
      }
      const auto took = std::chrono::steady_clock::now() - start;
      std::printf("%s, %s: %.1f ms for 256 MiB (%llu)\n",
                  bytes == &random ? "random bytes" : "one value",
                  tables ? "four tables" : "one table",
                  std::chrono::duration<double, std::milli>(took).count(),
                  static_cast<unsigned long long>(counts[static_cast<unsigned char>('A')]));
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace morva;
  if (argc == 2 && std::strcmp(argv[1], "count") == 0) return time_counting();
  if (argc < 3 || argc > 5) {
    std::fprintf(stderr, "usage: map_once exact|sample|strings FILE [CELLS|COUNT] [THREADS]\n");
    return 2;
  }
  const std::string what = argv[1];
  TestHost host;
  host.record_reads = false;
  // The files as the program reads them, threads and all; the test host
  // keeps the rest of the seam.
  OsFiles os;
  set_files(&os);
  const int handle = file_open(argv[2], file_mode::read_only);
  if (handle < 0) {
    std::fprintf(stderr, "cannot open %s\n", argv[2]);
    return 2;
  }
  const int64_t size = file_length(handle);
  const int64_t n = argc >= 4 ? std::strtoll(argv[3], nullptr, 10) : what == "strings" ? 25 : 1520;
  const int threads = argc >= 5 ? std::atoi(argv[4]) : map_scan::a_thread_each;
  const auto start = std::chrono::steady_clock::now();
  std::string said;
  if (what == "strings") {
    strings_scan scan(handle, size, 0);
    scan.find_at_least(static_cast<size_t>(n));
    said =
        std::to_string(scan.found().size()) + " strings, read to " + std::to_string(scan.reached());
  } else if (what == "sample" || what == "exact") {
    file_map map(0, size, n);
    int64_t classes[5] = {};
    if (what == "sample") {
      map_sample sample(handle, map);
      while (!sample.step()) {
      }
      said = std::to_string(sample.bytes_read()) + " bytes sampled";
    } else {
      map_scan scan(handle, map, threads);
      while (!scan.step()) {
      }
      said = std::to_string(scan.threads()) + " threads";
    }
    for (int64_t i = 0; i < map.count(); ++i) ++classes[static_cast<int>(map.at(i).kind)];
    said.append(", zeros ").append(std::to_string(classes[0]));
    said.append(" text ").append(std::to_string(classes[1]));
    said.append(" structured ").append(std::to_string(classes[2]));
    said.append(" compressed ").append(std::to_string(classes[3]));
    said.append(" mixed ").append(std::to_string(classes[4]));
  } else {
    return 2;
  }
  const auto took = std::chrono::steady_clock::now() - start;
  std::printf(
      "%s; %lld us\n", said.c_str(),
      static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(took).count()));
  return 0;
}
