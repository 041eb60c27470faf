// The matcher's scan as a search runs it: a megabyte copied into the block
// from 64 MiB of base64 text (more than the processor's caches hold, as a
// read from the page cache is), then scanned for a string that is absent.
// The copy alone is the reference, as cat is for the whole search; memchr
// over the same bytes is the least a scan costs. Exact, case folded, hex
// with a byte and a nibble wildcard, UTF-16LE.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/matcher.h"
#include "core/search_pattern.h"

namespace morva {
namespace {

constexpr size_t block_size = size_t{1} << 20;

const std::vector<uint8_t>& source() {
  static const std::vector<uint8_t> text = [] {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::mt19937 random(7);
    std::vector<uint8_t> t(size_t{64} << 20);
    for (size_t i = 0; i < t.size(); ++i) t[i] = (i % 77 == 76) ? '\n' : alphabet[random() % 62];
    return t;
  }();
  return text;
}

// Each iteration copies the next megabyte of the source into the block and
// hands it to `scan`.
template <typename Scan>
void copy_and_scan(benchmark::State& state, Scan scan) {
  const auto& text = source();
  std::vector<uint8_t> block(block_size);
  size_t at = 0;
  for (auto _ : state) {
    std::memcpy(block.data(), text.data() + at, block_size);
    at = (at + block_size) % text.size();
    scan(block);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * block_size));
}

constexpr char needle[] = "MORVA-NEEDLE-4f9c2b7e";

void with_matcher(benchmark::State& state, const matcher& m) {
  copy_and_scan(state, [&m](const std::vector<uint8_t>& b) {
    benchmark::DoNotOptimize(m.find_forward(b.data(), static_cast<int64_t>(b.size())));
  });
}

void BM_CopyOnly(benchmark::State& state) {
  copy_and_scan(state, [](const std::vector<uint8_t>&) {});
}
BENCHMARK(BM_CopyOnly);

void BM_Memchr(benchmark::State& state) {
  copy_and_scan(state, [](const std::vector<uint8_t>& b) {
    benchmark::DoNotOptimize(std::memchr(b.data(), '#', b.size()));
  });
}
BENCHMARK(BM_Memchr);

void BM_Exact(benchmark::State& state) {
  with_matcher(state, matcher(reinterpret_cast<const uint8_t*>(needle), 21, false));
}
BENCHMARK(BM_Exact);

void BM_Folded(benchmark::State& state) {
  with_matcher(state, matcher(reinterpret_cast<const uint8_t*>(needle), 21, true));
}
BENCHMARK(BM_Folded);

void BM_HexWildcards(benchmark::State& state) {
  // MORVA-NE ?? 4? L E
  std::vector<pattern_byte> p;
  for (const char c : std::string("MORVA-NE")) p.push_back({static_cast<uint8_t>(c), 0});
  p.push_back({0xFF, 0xFF});
  p.push_back({0x4F, 0x0F});
  p.push_back({'L', 0});
  p.push_back({'E', 0});
  with_matcher(state, matcher(p.data(), static_cast<int>(p.size())));
}
BENCHMARK(BM_HexWildcards);

void BM_Utf16(benchmark::State& state) {
  const auto p = text_pattern(reinterpret_cast<const uint8_t*>(needle), 21,
                              session_record::text_form::utf16le, false);
  with_matcher(state, matcher(p.data(), static_cast<int>(p.size())));
}
BENCHMARK(BM_Utf16);

}  // namespace
}  // namespace morva

BENCHMARK_MAIN();
