// The matcher's scan alone, on a megabyte of base64 text already in the
// cache, with the string absent: what a search adds to reading the file.
// Exact, case folded, hex with a byte and a nibble wildcard, UTF-16LE; and
// memchr over the same megabyte as the reference.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "editor/matcher.h"
#include "editor/search_pattern.h"

namespace morva {
namespace {

const std::vector<uint8_t>& text_block() {
  static const std::vector<uint8_t> block = [] {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::mt19937 random(7);
    std::vector<uint8_t> b(size_t{1} << 20);
    for (size_t i = 0; i < b.size(); ++i) b[i] = (i % 77 == 76) ? '\n' : alphabet[random() % 62];
    return b;
  }();
  return block;
}

constexpr char needle[] = "MORVA-NEEDLE-4f9c2b7e";

void scan(benchmark::State& state, const matcher& m) {
  const auto& b = text_block();
  for (auto _ : state) {
    benchmark::DoNotOptimize(m.find_forward(b.data(), static_cast<int64_t>(b.size())));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * b.size()));
}

void BM_Memchr(benchmark::State& state) {
  const auto& b = text_block();
  for (auto _ : state) benchmark::DoNotOptimize(std::memchr(b.data(), '#', b.size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * b.size()));
}
BENCHMARK(BM_Memchr);

void BM_Exact(benchmark::State& state) {
  scan(state, matcher(reinterpret_cast<const uint8_t*>(needle), 21, false));
}
BENCHMARK(BM_Exact);

void BM_Folded(benchmark::State& state) {
  scan(state, matcher(reinterpret_cast<const uint8_t*>(needle), 21, true));
}
BENCHMARK(BM_Folded);

void BM_HexWildcards(benchmark::State& state) {
  // MORVA-NE??4?LE
  std::vector<pattern_byte> p;
  for (const char c : std::string("MORVA-NE")) p.push_back({static_cast<uint8_t>(c), 0});
  p.push_back({0xFF, 0xFF});
  p.push_back({0x4F, 0x0F});
  p.push_back({'L', 0});
  p.push_back({'E', 0});
  scan(state, matcher(p.data(), static_cast<int>(p.size())));
}
BENCHMARK(BM_HexWildcards);

void BM_Utf16(benchmark::State& state) {
  const auto p = text_pattern(reinterpret_cast<const uint8_t*>(needle), 21,
                              editor_settings::text_form::utf16le, false);
  scan(state, matcher(p.data(), static_cast<int>(p.size())));
}
BENCHMARK(BM_Utf16);

}  // namespace
}  // namespace morva

BENCHMARK_MAIN();
