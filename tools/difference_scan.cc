#include "tools/difference_scan.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define MORVA_WIDE_COMPARE 1
#endif

#include <cerrno>

#include "core/matcher.h"
#include "host/file_layer.h"
#include "host/files.h"
#include "tools/pair_blocks.h"

namespace morva {

namespace {

#ifdef __SSE2__
// Of 64 bytes from `at`: one bit a byte, set where a and b agree.
inline uint64_t agreeing_bits(const uint8_t* a, const uint8_t* b, int64_t at) {
  uint64_t bits = 0;
  for (int k = 0; k < 4; ++k) {
    const __m128i eq =
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + at + 16 * k)),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + at + 16 * k)));
    bits |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(eq))) << (16 * k);
  }
  return bits;
}
#endif

// The data extents of a sparse file that start at or before `upto`, in
// order; false when the file system cannot tell or there are too many.
bool learn_extents(int handle, int64_t size, int64_t upto,
                   std::vector<std::pair<int64_t, int64_t>>* out) {
  constexpr size_t most_extents = 4096;
  for (int64_t at = 0; at <= upto;) {
    const int64_t data = files().seek_data(handle, at, false);
    if (data == -ENXIO) break;
    if (data < 0 || out->size() == most_extents) return false;
    const int64_t hole = files().seek_data(handle, data, true);
    const int64_t end = hole < 0 ? size : hole;
    if (end <= data) return false;
    out->emplace_back(data, end);
    at = end;
  }
  return true;
}

// Where the hole that holds q starts; -1 when q is in data.
int64_t hole_start(const std::vector<std::pair<int64_t, int64_t>>& extents, int64_t q) {
  int64_t start = 0;
  for (const auto& [first, end] : extents) {
    if (first > q) break;
    if (q < end) return -1;
    start = end;
  }
  return start;
}

// Of 64 bytes from `at`: one bit a byte, set where a and b differ.
inline uint64_t differing_bits(const uint8_t* a, const uint8_t* b, int64_t at) {
#ifdef __SSE2__
  return ~agreeing_bits(a, b, at);
#else
  uint64_t bits = 0;
  for (int k = 0; k < 64; ++k) bits |= static_cast<uint64_t>(a[at + k] != b[at + k]) << k;
  return bits;
#endif
}

#if defined(MORVA_WIDE_COMPARE)
// The 64 bytes of a step in two 32-byte compares, where the processor has
// them: the compares of a and b, and their bits where they agree.
struct wide_step {
  __m256i low, high;
  __attribute__((target("avx2"), always_inline))
  wide_step(const uint8_t* a, const uint8_t* b, int64_t at)
      : low(_mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + at)),
                              _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + at)))),
        high(_mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + at + 32)),
                               _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + at + 32)))) {
  }
  // Whether every byte agrees (differs): one test before the bits are
  // gathered.
  __attribute__((target("avx2"), always_inline)) bool all_agree() const {
    return _mm256_movemask_epi8(_mm256_and_si256(low, high)) == -1;
  }
  __attribute__((target("avx2"), always_inline)) bool none_agree() const {
    return _mm256_movemask_epi8(_mm256_or_si256(low, high)) == 0;
  }
  __attribute__((target("avx2"), always_inline)) uint64_t agreeing() const {
    return static_cast<uint32_t>(_mm256_movemask_epi8(low)) |
           static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(high))) << 32;
  }
};

// The first (last) byte in the whole steps of n where a and b differ (or
// agree), as the byte loops below find it; `*stop` where the steps ended
// without one.
__attribute__((target("avx2"))) int64_t wide_first(const uint8_t* a, const uint8_t* b, int64_t n,
                                                   bool different, int64_t* stop) {
  int64_t i = 0;
  for (; i + 64 <= n; i += 64) {
    const wide_step s(a, b, i);
    if (different ? s.all_agree() : s.none_agree()) continue;
    const uint64_t agree = s.agreeing();
    return i + __builtin_ctzll(different ? ~agree : agree);
  }
  *stop = i;
  return -1;
}

__attribute__((target("avx2"))) int64_t wide_last(const uint8_t* a, const uint8_t* b, int64_t n,
                                                  bool different, int64_t* stop) {
  int64_t end = n;
  for (; end >= 64; end -= 64) {
    const wide_step s(a, b, end - 64);
    if (different ? s.all_agree() : s.none_agree()) continue;
    const uint64_t agree = s.agreeing();
    return end - 64 + 63 - __builtin_clzll(different ? ~agree : agree);
  }
  *stop = end;
  return -1;
}

__attribute__((target("avx2"))) int64_t wide_next_differing(const uint8_t* a, const uint8_t* b,
                                                            int64_t k, int64_t steps,
                                                            uint64_t* mask) {
  for (; k < steps; ++k) {
    const wide_step s(a, b, 64 * k);
    if (s.all_agree()) continue;
    *mask = ~s.agreeing();
    break;
  }
  return k;
}
#endif

}  // namespace

// Where, from p on (below `end`), the holes both files have there end: p
// when either has data at p. Zeros agree, so a scan need not read them.
// `holes` is cleared when a file system cannot tell. `*data_until`: up to
// where a file is known to have data from an earlier call, so that a file
// without holes is asked once, not at every block.
int64_t past_common_holes(int handle_a, int64_t size_a, int handle_b, int64_t size_b, int64_t shift,
                          int64_t p, int64_t end, bool* holes, int64_t* data_until) {
  if (!*holes || p < *data_until) return p;
  const int64_t da = files().seek_data(handle_a, p, false);
  const int64_t db = files().seek_data(handle_b, p + shift, false);
  if ((da < 0 && da != -ENXIO) || (db < 0 && db != -ENXIO)) {
    *holes = false;
    return p;
  }
  const int64_t data_a = da == -ENXIO ? size_a : da;
  const int64_t data_b = (db == -ENXIO ? size_b : db) - shift;
  const int64_t next = std::max(p, std::min({data_a, data_b, end}));
  if (next == p) {
    // The data of a file that has it here lasts to its next hole.
    int64_t until = p;
    if (data_a == p) {
      const int64_t h = files().seek_data(handle_a, p, true);
      until = std::max(until, h < 0 ? size_a : h);
    }
    if (data_b == p) {
      const int64_t h = files().seek_data(handle_b, p + shift, true);
      until = std::max(until, (h < 0 ? size_b : h) - shift);
    }
    *data_until = until;
  }
  return next;
}

// The first whole 64-byte step of a and b from step k on where a byte
// differs, and its differing bytes, a bit each; `steps` when none does.
int64_t next_differing_step(const uint8_t* a, const uint8_t* b, int64_t k, int64_t steps,
                            uint64_t* mask) {
#if defined(MORVA_WIDE_COMPARE)
  if (scan_width() >= 32) return wide_next_differing(a, b, k, steps, mask);
#endif
  for (; k < steps; ++k) {
    *mask = differing_bits(a, b, 64 * k);
    if (*mask != 0) break;
  }
  return k;
}

int64_t first_where(const uint8_t* a, const uint8_t* b, int64_t n, bool different) {
  int64_t i = 0;
#if defined(MORVA_WIDE_COMPARE)
  if (scan_width() >= 32) {
    const int64_t found = wide_first(a, b, n, different, &i);
    if (found >= 0) return found;
  }
#endif
#ifdef __SSE2__
  for (; i + 64 <= n; i += 64) {
    const uint64_t agree = agreeing_bits(a, b, i);
    const uint64_t wanted = different ? ~agree : agree;
    if (wanted != 0) return i + __builtin_ctzll(wanted);
  }
#endif
  for (; i < n; ++i) {
    if ((a[i] != b[i]) == different) return i;
  }
  return n;
}

int64_t last_where(const uint8_t* a, const uint8_t* b, int64_t n, bool different) {
  int64_t end = n;
#if defined(MORVA_WIDE_COMPARE)
  if (scan_width() >= 32) {
    const int64_t found = wide_last(a, b, n, different, &end);
    if (found >= 0) return found;
  }
#endif
#ifdef __SSE2__
  for (; end >= 64; end -= 64) {
    const uint64_t agree = agreeing_bits(a, b, end - 64);
    const uint64_t wanted = different ? ~agree : agree;
    if (wanted != 0) return end - 64 + 63 - __builtin_clzll(wanted);
  }
#endif
  for (int64_t i = end - 1; i >= 0; --i) {
    if ((a[i] != b[i]) == different) return i;
  }
  return -1;
}

int64_t first_difference(const uint8_t* a, const uint8_t* b, int64_t n) {
  return first_where(a, b, n, true);
}

// A piece of the scan: a pair of blocks to compare, a stretch passed
// unread (holes, or where neither file has bytes), or a place found
// without reading (where one file has bytes and the other none).
struct difference_scan::block : pair_read {
  enum class kind { compare, pass, found } what = kind::pass;
  bool forward = true, different = true;
  int64_t to = 0;     // the scan's position once the piece is taken back
  int64_t found = 0;  // kind::found: the place; compare: the index, n or -1 when none
  void compare() {
    found = forward ? first_where(a, b, n, different) : last_where(a, b, n, different);
  }
  void work() {
    if (what == kind::compare && read_here()) compare();
  }
};

difference_scan::difference_scan(int handle_a, int64_t size_a, int handle_b, int64_t size_b,
                                 int64_t from, way how, int threads)
    : handle_a_(handle_a),
      handle_b_(handle_b),
      size_a_(size_a),
      size_b_(size_b),
      how_(how),
      pos_(std::max<int64_t>(from, -1) + (how.backward ? 1 : 0)),
      blocks_(std::make_unique<block_pool<block>>(threads)) {
  if (!how.backward) pos_ = std::max<int64_t>(pos_, 0);
  pos_ = std::min(pos_, end());
  plan_pos_ = pos_;
}

difference_scan::~difference_scan() = default;

void difference_scan::stop() {
  blocks_->stop();
  over_ = true;
}

int difference_scan::threads() const {
  return blocks_->threads();
}

// Past the last offset either file has a byte at.
int64_t difference_scan::end() const {
  return std::max(size_a_, size_b_ - how_.shift);
}

// The offsets around p where each file has a byte or has none as at p:
// [first, last) holds p.
void difference_scan::segment(int64_t p, int64_t* first, int64_t* last) const {
  const int64_t bounds[] = {size_a_, -how_.shift, size_b_ - how_.shift};
  *first = 0;
  *last = end();
  for (const int64_t b : bounds) {
    if (b <= p) *first = std::max(*first, b);
    if (b > p) *last = std::min(*last, b);
  }
}

bool difference_scan::plan(block& w) {
  const bool forward = !how_.backward;
  int64_t& q = plan_pos_;
  if (planned_all_ || (forward ? q >= end() : q <= 0)) return false;
  const int64_t p = forward ? q : q - 1;
  int64_t first = 0, last = 0;
  segment(p, &first, &last);
  w.what = block::kind::pass;
  if (!has_a(p) || !has_b(p)) {
    // One file or neither has bytes here: they differ where one has.
    const bool different = has_a(p) != has_b(p);
    if (different != how_.agreeing) {
      w.what = block::kind::found;
      w.found = p;
      planned_all_ = true;
      return true;
    }
    w.to = q = forward ? last : first;
    return true;
  }
  if (forward && !how_.agreeing) {
    const int64_t past = past_common_holes(handle_a_, size_a_, handle_b_, size_b_, how_.shift, p,
                                           last, &holes_, &data_until_);
    if (past > p) {
      w.to = q = past;
      return true;
    }
  }
  if (!forward && !how_.agreeing && holes_) {
    if (!extents_known_) {
      extents_known_ = true;
      holes_ = learn_extents(handle_a_, size_a_, p, &extents_a_) &&
               learn_extents(handle_b_, size_b_, p + how_.shift, &extents_b_);
    }
    const int64_t ha = hole_start(extents_a_, p);
    const int64_t hb = hole_start(extents_b_, p + how_.shift);
    if (holes_ && ha >= 0 && hb >= 0) {
      // Both in holes down to the later of their starts: zeros agree.
      w.to = q = std::max({ha, hb - how_.shift, first});
      return true;
    }
  }
  w.what = block::kind::compare;
  w.n = std::min(compare_block, forward ? last - p : p + 1 - first);
  w.at = forward ? p : p + 1 - w.n;
  w.handle_a = handle_a_;
  w.handle_b = handle_b_;
  w.shift = how_.shift;
  w.forward = forward;
  w.different = !how_.agreeing;
  w.to = q = forward ? w.at + w.n : w.at;
  return true;
}

bool difference_scan::fold(block& w) {
  switch (w.what) {
    case block::kind::found:
      found_ = w.found;
      return true;
    case block::kind::pass:
      pos_ = w.to;
      return false;
    case block::kind::compare:
      break;
  }
  if (w.read_failed) {
    if (!w.read_again()) {
      failed_ = true;
      return true;
    }
    w.compare();
  }
  if (w.forward ? w.found < w.n : w.found >= 0) {
    found_ = w.at + w.found;
    return true;
  }
  pos_ = w.to;
  return false;
}

// The pieces planned ahead as far as the pool takes them; the oldest taken
// back: the first difference in the files' order ends the scan, whatever
// the threads found after it.
bool difference_scan::step() {
  if (over_) return true;
  for (block* w = blocks_->free_block(); w != nullptr && plan(*w); w = blocks_->free_block()) {
    blocks_->hand_out();
  }
  block* w = blocks_->oldest();
  const bool over = w == nullptr || fold(*w);
  if (w != nullptr) blocks_->take_back();
  if (over) stop();
  return over;
}

int64_t nearest_agreement(const uint8_t* needle, int64_t n, int handle_b, int64_t size_b,
                          int64_t centre, int64_t reach) {
  const int64_t lo = std::max<int64_t>(centre - reach, 0);
  const int64_t hi = std::min(centre + reach + n, size_b);
  if (n <= 0 || hi - lo < n) return -1;
  std::vector<uint8_t> hay(static_cast<size_t>(hi - lo));
  if (file_read_at(handle_b, lo, hay.data(), hi - lo) != hi - lo) return -1;
  int64_t best = -1;
  const uint8_t* end = hay.data() + hay.size();
  for (const uint8_t* p = hay.data(); p + n <= end; ++p) {
    p = static_cast<const uint8_t*>(
        memmem(p, static_cast<size_t>(end - p), needle, static_cast<size_t>(n)));
    if (p == nullptr) break;
    const int64_t at = lo + (p - hay.data());
    if (best < 0 || std::llabs(at - centre) < std::llabs(best - centre)) best = at;
    if (at >= centre) break;  // later ones lie further away
  }
  return best;
}

}  // namespace morva
