#include "tools/difference_scan.h"

#include <algorithm>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "host/file_layer.h"

namespace morva {

namespace {

constexpr int64_t compare_block = int64_t{1} << 20;

}  // namespace

int64_t first_difference(const uint8_t* a, const uint8_t* b, int64_t n) {
  int64_t i = 0;
#ifdef __SSE2__
  const auto same = [a, b](int64_t at) {
    return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + at)),
                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + at)));
  };
  for (; i + 64 <= n; i += 64) {
    const __m128i eq = _mm_and_si128(_mm_and_si128(same(i), same(i + 16)),
                                     _mm_and_si128(same(i + 32), same(i + 48)));
    if (_mm_movemask_epi8(eq) != 0xFFFF) break;
  }
#endif
  for (; i < n; ++i) {
    if (a[i] != b[i]) return i;
  }
  return n;
}

difference_scan::difference_scan(int handle_a, int64_t size_a, int handle_b, int64_t size_b,
                                 int64_t from)
    : handle_a_(handle_a),
      handle_b_(handle_b),
      size_a_(size_a),
      size_b_(size_b),
      pos_(std::max<int64_t>(from, 0)) {}

bool difference_scan::step() {
  const int64_t common = std::min(size_a_, size_b_);
  if (pos_ >= common) {
    // Past the shorter file's end every byte differs, up to the longer's.
    if (pos_ < std::max(size_a_, size_b_)) found_ = pos_;
    return true;
  }
  const int64_t n = std::min(compare_block, common - pos_);
  block_a_.resize(static_cast<size_t>(n));
  block_b_.resize(static_cast<size_t>(n));
  const int64_t ignored = ignored_device_errors();
  if (file_read_at(handle_a_, pos_, block_a_.data(), n) != n ||
      file_read_at(handle_b_, pos_, block_b_.data(), n) != n ||
      ignored_device_errors() != ignored) {
    failed_ = true;
    return true;
  }
  const int64_t i = first_difference(block_a_.data(), block_b_.data(), n);
  if (i < n) {
    found_ = pos_ + i;
    return true;
  }
  pos_ += n;
  return false;
}

}  // namespace morva
