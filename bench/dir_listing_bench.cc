// Listing a large directory in the browser, against the neighbour-exchange
// sort as a reference, in the same process.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "dirbrowse/browser.h"
#include "input/status_line.h"
#include "screen/video.h"
#include "tests/test_host.h"

namespace morva {
namespace {

// The seed is fixed, so both sorts are timed on the same names for the same n. Names have 1 to 20
// printable characters without blanks; they may repeat or hold a slash, which is harmless as they
// are never made into files.
std::vector<std::string> random_names(int n) {
  std::mt19937 rng(42);
  std::uniform_int_distribution<int> len(1, 20);
  std::uniform_int_distribution<int> ch('!', '~');
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) {
    std::string s(static_cast<size_t>(len(rng)), ' ');
    for (char& c : s) c = static_cast<char>(ch(rng));
    out.push_back(s);
  }
  return out;
}

// The reference sort: exchange neighbours, stepping back after each exchange.
void exchange_sort(std::vector<std::string>& v) {
  const int n = static_cast<int>(v.size());
  // Everything up to and including i is in order. From c b a: exchange to b c a, step to 1,
  // exchange to b a c and back to 0, exchange to a b c, then walk to the end. Equal neighbours are
  // passed over, or the loop would exchange them for ever.
  int i = 0;
  while (i < n - 1) {
    if (v[static_cast<size_t>(i)] > v[static_cast<size_t>(i) + 1]) {
      std::swap(v[static_cast<size_t>(i)], v[static_cast<size_t>(i) + 1]);
      if (i != 0) --i;
    } else {
      ++i;
    }
  }
}

void BM_ExchangeSort(benchmark::State& state) {
  const auto names = random_names(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // A fresh unsorted copy for each round; its cost is part of the time, here and in BM_Sort
    // alike.
    auto v = names;
    exchange_sort(v);
    benchmark::DoNotOptimize(v.data());
  }
}
BENCHMARK(BM_ExchangeSort)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_Sort(benchmark::State& state) {
  const auto names = random_names(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto v = names;
    std::sort(v.begin(), v.end());
    benchmark::DoNotOptimize(v.data());
  }
}
// The 100,000 names are sorted only here: the exchange sort's steps grow with the square of the
// count.
BENCHMARK(BM_Sort)->Arg(1000)->Arg(4000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The whole browser on a real directory of 100,000 files: read, stat,
// sort, draw, and Esc.
void BM_BrowseRealDirectory(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::string root = "/tmp/morva_bench_dir_" + std::to_string(n);
  // The done file is made last, so a directory left half filled is filled again, while a complete
  // one is reused by later runs.
  if (::access((root + "/done").c_str(), F_OK) != 0) {
    ::mkdir(root.c_str(), 0755);
    // Creates the names out of numeric order: file0, file7919, file15838 and so on. 7919 shares no
    // factor with 100,000, so each number comes up exactly once; a count that is a multiple of
    // 7919 would repeat names.
    for (int i = 0; i < n; ++i) {
      const int fd =
          ::open((root + "/file" + std::to_string(i * 7919 % n)).c_str(), O_CREAT | O_WRONLY, 0644);
      ::close(fd);
    }
    ::close(::open((root + "/done").c_str(), O_CREAT | O_WRONLY, 0644));
  }
  TestHost host;
  host.real_directories = true;
  scheme_setup();
  const std::string pattern = root + "/*";
  for (auto _ : state) {
    char name[4096];
    std::snprintf(name, sizeof name, "%s", pattern.c_str());
    // Queued before the call, so that the browser finds its Esc once the list is drawn and
    // returns.
    host.keys({key_esc});
    benchmark::DoNotOptimize(browse_directory(name, sizeof name));
  }
}
// Timed by the wall clock, so that waiting for the file system counts as well as processor time.
BENCHMARK(BM_BrowseRealDirectory)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace morva

BENCHMARK_MAIN();
