#include "core/matcher.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define MORVA_WIDE_SCAN 1
#endif

#include "host/cores.h"

namespace morva {

namespace {

bool is_letter(uint8_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// How common a byte is in the files people look at, roughly, from 0 (rare)
// to 255: zeros and blanks most, then lower-case letters, digits, line
// ends, upper case, the all-ones byte, punctuation, the upper half, and
// control bytes least.
int commonness(uint8_t c) {
  if (c == 0) return 255;
  if (c == ' ') return 250;
  if (c == 'e' || c == 't' || c == 'a' || c == 'o' || c == 'i' || c == 'n' || c == 's' ||
      c == 'r') {
    return 240;
  }
  if (c >= 'a' && c <= 'z') return 220;
  if (c >= '0' && c <= '9') return 200;
  if (c == '\n' || c == '\r' || c == '\t') return 190;
  if (c >= 'A' && c <= 'Z') return 180;
  if (c == 0xFF) return 170;
  if (c == '.' || c == ',' || c == '_' || c == '/' || c == '"' || c == '=') return 160;
  if (c > ' ' && c < 0x7F) return 130;
  if (c >= 0x80) return 110;
  return 90;
}

// Comparisons of the whole string cost this many bytes each before the
// two-byte filter is given up for Shift-And: beyond this the
// filter lets through too much to pay.
constexpr int64_t work_per_byte = 4;
constexpr int64_t work_allowance = 4096;

#if defined(__SSE2__)
// The 16-byte compares of the two bytes looked for: a bit for each of the
// positions from q at which both are in place, sixteen of them, or 64 (the
// rarer byte's four compares tested first, the other's made only where it
// is in place).
class narrow_hits {
 public:
  narrow_hits(const uint8_t* bytes, uint8_t value_a, uint8_t mask_a, int anchor, uint8_t value_p,
              uint8_t mask_p, int probe)
      : a_(bytes + anchor),
        p_(bytes + probe),
        va_(_mm_set1_epi8(static_cast<char>(value_a))),
        ma_(_mm_set1_epi8(static_cast<char>(mask_a))),
        vp_(_mm_set1_epi8(static_cast<char>(value_p))),
        mp_(_mm_set1_epi8(static_cast<char>(mask_p))) {}
  uint64_t operator()(int64_t q) const {
    return bits(_mm_and_si128(in_place(a_ + q, va_, ma_), in_place(p_ + q, vp_, mp_)));
  }
  uint64_t step(int64_t q) const {
    const __m128i a0 = in_place(a_ + q, va_, ma_), a1 = in_place(a_ + q + 16, va_, ma_),
                  a2 = in_place(a_ + q + 32, va_, ma_), a3 = in_place(a_ + q + 48, va_, ma_);
    if (bits(_mm_or_si128(_mm_or_si128(a0, a1), _mm_or_si128(a2, a3))) == 0) return 0;
    return bits(_mm_and_si128(a0, in_place(p_ + q, vp_, mp_))) |
           bits(_mm_and_si128(a1, in_place(p_ + q + 16, vp_, mp_))) << 16 |
           bits(_mm_and_si128(a2, in_place(p_ + q + 32, vp_, mp_))) << 32 |
           bits(_mm_and_si128(a3, in_place(p_ + q + 48, vp_, mp_))) << 48;
  }

 private:
  static __m128i in_place(const uint8_t* at, __m128i value, __m128i mask) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    return _mm_cmpeq_epi8(_mm_or_si128(b, mask), value);
  }
  static uint64_t bits(__m128i lanes) {
    return static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(lanes)));
  }
  const uint8_t* a_;
  const uint8_t* p_;
  __m128i va_, ma_, vp_, mp_;
};
#endif

}  // namespace

matcher::matcher(const uint8_t* needle, int length, bool fold)
    : length_(length < 0 ? 0 : (length > longest ? longest : length)) {
  for (int i = 0; i < length_; ++i) {
    const uint8_t c = needle[i];
    const bool folded = fold && is_letter(c);
    mask_[i] = folded ? 0x20 : 0;
    value_[i] = folded ? static_cast<uint8_t>(c | 0x20) : c;
  }
  prepare();
}

matcher::matcher(const pattern_byte* pattern, int length)
    : length_(length < 0 ? 0 : (length > longest ? longest : length)) {
  for (int i = 0; i < length_; ++i) {
    mask_[i] = pattern[i].mask;
    value_[i] = static_cast<uint8_t>(pattern[i].value | pattern[i].mask);
  }
  prepare();
}

void matcher::prepare() {
  // The two bytes looked for first are the pattern's rarest, so that the
  // whole pattern is compared as seldom as may be: a byte that lets more
  // values through (a letter of either case, a nibble wildcard) is as
  // common as the commonest of them, and more.
  int score[longest];
  for (int i = 0; i < length_; ++i) {
    int most = 0;
    for (int b = 0; b < 256; ++b) {
      if ((b | mask_[i]) == value_[i]) most = std::max(most, commonness(static_cast<uint8_t>(b)));
    }
    score[i] = mask_[i] == 0xFF ? INT_MAX : most + 16 * std::popcount(mask_[i]);
  }
  const auto same = [this](int a, int b) { return value_[a] == value_[b] && mask_[a] == mask_[b]; };
  anchor_ = 0;  // a pattern of only ?? was refused before
  for (int i = 1; i < length_; ++i) {
    if (score[i] < score[anchor_]) anchor_ = i;
  }
  // The second differs from the first where the pattern lets it: two
  // bytes alike say less in a run of that byte.
  probe_ = anchor_;
  for (int i = 0; i < length_; ++i) {
    if (i == anchor_ || score[i] == INT_MAX) continue;
    const bool better = probe_ == anchor_ || (same(probe_, anchor_) && !same(i, anchor_)) ||
                        (same(probe_, anchor_) == same(i, anchor_) && score[i] < score[probe_]);
    if (better) probe_ = i;
  }
  for (int b = 0; b < 256; ++b) {
    uint64_t forward = 0, backward = 0;
    for (int i = 0; i < length_; ++i) {
      if ((b | mask_[i]) == value_[i]) {
        forward |= uint64_t{1} << i;
        backward |= uint64_t{1} << (length_ - 1 - i);
      }
    }
    accepts_[b] = forward;
    back_accepts_[b] = backward;
  }
}

bool matcher::matches_at(const uint8_t* at) const {
  for (int i = 0; i < length_; ++i) {
    if ((at[i] | mask_[i]) != value_[i]) return false;
  }
  return true;
}

int64_t matcher::shift_and_forward(const uint8_t* bytes, int64_t size, int64_t from) const {
  const uint64_t whole = uint64_t{1} << (length_ - 1);
  uint64_t state = 0;  // bit i: the last i + 1 bytes match the pattern's first i + 1
  for (int64_t i = from; i < size; ++i) {
    state = ((state << 1) | 1) & accepts_[bytes[i]];
    if (state & whole) return i - length_ + 1;
  }
  return -1;
}

int64_t matcher::shift_and_backward(const uint8_t* bytes, int64_t size) const {
  const uint64_t whole = uint64_t{1} << (length_ - 1);
  uint64_t state = 0;
  for (int64_t i = size - 1; i >= 0; --i) {
    state = ((state << 1) | 1) & back_accepts_[bytes[i]];
    if (state & whole) return i;
  }
  return -1;
}

// The hits of a step of positions from p, each compared whole: a match,
// go_on when none is, or what the fallback finds in the rest of the block
// when the compares stopped paying.
int64_t matcher::verify_forward(const uint8_t* bytes, int64_t size, int64_t from, int64_t p,
                                uint64_t hits, int step, int64_t* work) const {
  while (hits != 0) {
    const int64_t q = p + __builtin_ctzll(hits);
    if (matches_at(bytes + q)) return q;
    *work += length_;
    hits &= hits - 1;
  }
  if (*work > (p - from) * work_per_byte + work_allowance) {
    return shift_and_forward(bytes, size, p + step);
  }
  return go_on;
}

// The same for a step of positions from base back: the last hit first.
// `top` is where the search began, for what the compares have cost.
int64_t matcher::verify_backward(const uint8_t* bytes, int64_t top, int64_t base, uint64_t hits,
                                 int64_t* work) const {
  while (hits != 0) {
    const int bit = 63 - __builtin_clzll(hits);
    if (matches_at(bytes + base + bit)) return base + bit;
    *work += length_;
    hits &= ~(uint64_t{1} << bit);
  }
  if (*work > (top - base) * work_per_byte + work_allowance) {
    return shift_and_backward(bytes, base + length_ - 1);
  }
  return go_on;
}

#if defined(MORVA_WIDE_SCAN)
// (No lambdas in these: they would not take the function's target.)
//
// The wide scans test the rarer of the two bytes alone first, and load
// the other only where the first is in place: in most files most steps
// then cost one compare of each byte of the block.

namespace {

// 32 compares a load: two loads of each byte looked for make a step of 64
// positions, the second byte's only where the first's found any.
class wide_hits {
 public:
  __attribute__((target("avx2"), always_inline))
  wide_hits(const uint8_t* bytes, uint8_t value_a, uint8_t mask_a, int anchor, uint8_t value_p,
            uint8_t mask_p, int probe)
      : a_(bytes + anchor),
        p_(bytes + probe),
        va_(_mm256_set1_epi8(static_cast<char>(value_a))),
        ma_(_mm256_set1_epi8(static_cast<char>(mask_a))),
        vp_(_mm256_set1_epi8(static_cast<char>(value_p))),
        mp_(_mm256_set1_epi8(static_cast<char>(mask_p))) {}
  // A bit for each of the 64 positions from q at which both are in place.
  __attribute__((target("avx2"), always_inline)) uint64_t operator()(int64_t q) const {
    const __m256i low = in_place(a_ + q, va_, ma_);
    const __m256i high = in_place(a_ + q + 32, va_, ma_);
    const __m256i any = _mm256_or_si256(low, high);
    if (_mm256_testz_si256(any, any)) return 0;
    const __m256i both_low = _mm256_and_si256(low, in_place(p_ + q, vp_, mp_));
    const __m256i both_high = _mm256_and_si256(high, in_place(p_ + q + 32, vp_, mp_));
    return static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(both_low))) |
           static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(both_high))) << 32;
  }

 private:
  // A byte of all ones for each of the 32 bytes from `at` that the byte
  // looked for takes.
  __attribute__((target("avx2"), always_inline)) static __m256i in_place(const uint8_t* at,
                                                                         __m256i value,
                                                                         __m256i mask) {
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    return _mm256_cmpeq_epi8(_mm256_or_si256(b, mask), value);
  }
  const uint8_t* a_;
  const uint8_t* p_;
  __m256i va_, ma_, vp_, mp_;
};

// 64 compares a load, into mask registers, a bit a position. The rarer
// byte's loads start on 64-byte boundaries where the scan lets them (a
// load of 64 bytes elsewhere spans two cache lines, which costs the scan a
// third more on bytes just read); the other's, seldom made, fall where
// they fall.
class widest_hits {
 public:
  __attribute__((target("avx512f,avx512bw"), always_inline))
  widest_hits(const uint8_t* bytes, uint8_t value_a, uint8_t mask_a, int anchor, uint8_t value_p,
              uint8_t mask_p, int probe)
      : a_(bytes + anchor),
        p_(bytes + probe),
        va_(_mm512_set1_epi8(static_cast<char>(value_a))),
        ma_(_mm512_set1_epi8(static_cast<char>(mask_a))),
        vp_(_mm512_set1_epi8(static_cast<char>(value_p))),
        mp_(_mm512_set1_epi8(static_cast<char>(mask_p))) {}
  // Whether the rarer byte is in place at each of the 64 positions from q;
  // aligned: its load starts on a boundary.
  __attribute__((target("avx512f,avx512bw"), always_inline)) uint64_t first(int64_t q) const {
    return _mm512_cmpeq_epi8_mask(_mm512_or_si512(_mm512_loadu_si512(a_ + q), ma_), va_);
  }
  __attribute__((target("avx512f,avx512bw"), always_inline)) uint64_t first_aligned(
      int64_t q) const {
    return _mm512_cmpeq_epi8_mask(_mm512_or_si512(_mm512_load_si512(a_ + q), ma_), va_);
  }
  // Of the positions in `first`, those where the other byte is in place too.
  __attribute__((target("avx512f,avx512bw"), always_inline)) uint64_t both(int64_t q,
                                                                           uint64_t first) const {
    return _mm512_mask_cmpeq_epi8_mask(first, _mm512_or_si512(_mm512_loadu_si512(p_ + q), mp_),
                                       vp_);
  }
  // How far q lies past the last position whose rarer byte is on a boundary.
  uint64_t past_boundary(int64_t q) const { return reinterpret_cast<uintptr_t>(a_ + q) % 64; }

 private:
  const uint8_t* a_;
  const uint8_t* p_;
  __m512i va_, ma_, vp_, mp_;
};

}  // namespace

__attribute__((target("avx2"))) int64_t matcher::forward_wide(const uint8_t* bytes, int64_t size,
                                                              int64_t from, int64_t* p_io,
                                                              int64_t* work_io) const {
  const int64_t last = size - length_;
  int64_t p = *p_io;
  const wide_hits hits_at(bytes, value_[anchor_], mask_[anchor_], anchor_, value_[probe_],
                          mask_[probe_], probe_);
  for (; p + 63 <= last; p += 64) {
    const uint64_t hits = hits_at(p);
    if (hits == 0) continue;
    if (const int64_t q = verify_forward(bytes, size, from, p, hits, 64, work_io); q != go_on) {
      return q;
    }
  }
  *p_io = p;
  return go_on;
}

// Four steps of 64 positions a test where nothing is in place.
__attribute__((target("avx512f,avx512bw"))) int64_t matcher::forward_widest(
    const uint8_t* bytes, int64_t size, int64_t from, int64_t* p_io, int64_t* work_io) const {
  const int64_t last = size - length_;
  int64_t p = *p_io;
  const widest_hits at(bytes, value_[anchor_], mask_[anchor_], anchor_, value_[probe_],
                       mask_[probe_], probe_);
  if (p + 63 > last) return go_on;
  // The positions before the first whose rarer byte is on a boundary.
  const int64_t lead = static_cast<int64_t>((64 - at.past_boundary(p)) % 64);
  if (lead > 0) {
    const uint64_t hits = at.both(p, at.first(p)) & ((uint64_t{1} << lead) - 1);
    if (hits != 0) {
      if (const int64_t q =
              verify_forward(bytes, size, from, p, hits, static_cast<int>(lead), work_io);
          q != go_on) {
        return q;
      }
    }
    p += lead;
  }
  for (; p + 255 <= last; p += 256) {
    const uint64_t firsts[4] = {at.first_aligned(p), at.first_aligned(p + 64),
                                at.first_aligned(p + 128), at.first_aligned(p + 192)};
    if ((firsts[0] | firsts[1] | firsts[2] | firsts[3]) == 0) continue;
    for (int i = 0; i < 4; ++i) {
      if (firsts[i] == 0) continue;
      const int64_t step = p + 64 * i;
      const uint64_t hits = at.both(step, firsts[i]);
      if (hits == 0) continue;
      if (const int64_t q = verify_forward(bytes, size, from, step, hits, 64, work_io);
          q != go_on) {
        return q;
      }
    }
  }
  for (; p + 63 <= last; p += 64) {
    const uint64_t first = at.first_aligned(p);
    if (first == 0) continue;
    const uint64_t hits = at.both(p, first);
    if (hits == 0) continue;
    if (const int64_t q = verify_forward(bytes, size, from, p, hits, 64, work_io); q != go_on) {
      return q;
    }
  }
  *p_io = p;
  return go_on;
}

// Backward, as forward_wide: from *p_io down, 64 positions a step.
__attribute__((target("avx2"))) int64_t matcher::backward_wide(const uint8_t* bytes, int64_t top,
                                                               int64_t* p_io,
                                                               int64_t* work_io) const {
  int64_t p = *p_io;
  const wide_hits hits_at(bytes, value_[anchor_], mask_[anchor_], anchor_, value_[probe_],
                          mask_[probe_], probe_);
  for (; p >= 63; p -= 64) {
    const uint64_t hits = hits_at(p - 63);
    if (hits == 0) continue;
    if (const int64_t q = verify_backward(bytes, top, p - 63, hits, work_io); q != go_on) return q;
  }
  *p_io = p;
  return go_on;
}

// Backward, as forward_widest: the positions above the highest step whose
// rarer byte is on a boundary first, then the aligned steps down, the
// highest first.
__attribute__((target("avx512f,avx512bw"))) int64_t matcher::backward_widest(
    const uint8_t* bytes, int64_t top, int64_t* p_io, int64_t* work_io) const {
  int64_t p = *p_io;
  const widest_hits at(bytes, value_[anchor_], mask_[anchor_], anchor_, value_[probe_],
                       mask_[probe_], probe_);
  if (p < 63) return go_on;
  const int64_t base = p - 63 - static_cast<int64_t>(at.past_boundary(p - 63));
  if (base < 0) return go_on;
  if (p > base + 63) {
    // Only the positions above the aligned step are this one's: the
    // fallback, if it comes, takes every one below them.
    const int64_t cut = base + 64 - (p - 63);
    const uint64_t hits = at.both(p - 63, at.first(p - 63)) >> cut;
    if (hits != 0) {
      if (const int64_t q = verify_backward(bytes, top, base + 64, hits, work_io); q != go_on) {
        return q;
      }
    }
    p = base + 63;
  }
  for (; p >= 255; p -= 256) {
    const uint64_t firsts[4] = {at.first_aligned(p - 255), at.first_aligned(p - 191),
                                at.first_aligned(p - 127), at.first_aligned(p - 63)};
    if ((firsts[0] | firsts[1] | firsts[2] | firsts[3]) == 0) continue;
    for (int i = 3; i >= 0; --i) {
      if (firsts[i] == 0) continue;
      const int64_t step = p - 255 + 64 * i;
      const uint64_t hits = at.both(step, firsts[i]);
      if (hits == 0) continue;
      if (const int64_t q = verify_backward(bytes, top, step, hits, work_io); q != go_on) return q;
    }
  }
  for (; p >= 63; p -= 64) {
    const uint64_t first = at.first_aligned(p - 63);
    if (first == 0) continue;
    const uint64_t hits = at.both(p - 63, first);
    if (hits == 0) continue;
    if (const int64_t q = verify_backward(bytes, top, p - 63, hits, work_io); q != go_on) return q;
  }
  *p_io = p;
  return go_on;
}
#endif

int64_t matcher::find_forward(const uint8_t* bytes, int64_t size, int64_t from) const {
  const int m = length_;
  if (m == 0 || from < 0 || from + m > size) return -1;
  const int64_t last = size - m;  // the last position a match may start at
  int64_t p = from;
  int64_t work = 0;
#if defined(MORVA_WIDE_SCAN)
  const int width = scan_width();
  if (width == 64) {
    if (const int64_t q = forward_widest(bytes, size, from, &p, &work); q != go_on) return q;
  } else if (width == 32) {
    if (const int64_t q = forward_wide(bytes, size, from, &p, &work); q != go_on) return q;
  }
#endif
#if defined(__SSE2__)
  // Sixteen positions a compare, four compares a step: one test of the
  // hits for 64 positions.
  const narrow_hits hits_at(bytes, value_[anchor_], mask_[anchor_], anchor_, value_[probe_],
                            mask_[probe_], probe_);
  for (; p + 63 <= last; p += 64) {
    const uint64_t hits = hits_at.step(p);
    if (hits == 0) continue;
    if (const int64_t q = verify_forward(bytes, size, from, p, hits, 64, &work); q != go_on) {
      return q;
    }
  }
  for (; p + 15 <= last; p += 16) {
    const uint64_t hits = hits_at(p);
    if (hits == 0) continue;
    if (const int64_t q = verify_forward(bytes, size, from, p, hits, 16, &work); q != go_on) {
      return q;
    }
  }
#endif
  for (; p <= last; ++p) {
    if ((bytes[p + anchor_] | mask_[anchor_]) == value_[anchor_] &&
        (bytes[p + probe_] | mask_[probe_]) == value_[probe_] && matches_at(bytes + p)) {
      return p;
    }
  }
  return -1;
}

int64_t matcher::find_backward(const uint8_t* bytes, int64_t size) const {
  const int m = length_;
  if (m == 0 || m > size) return -1;
  int64_t p = size - m;  // the last position not yet tried
  const int64_t top = p;
  int64_t work = 0;
#if defined(MORVA_WIDE_SCAN)
  const int width = scan_width();
  if (width == 64) {
    if (const int64_t q = backward_widest(bytes, top, &p, &work); q != go_on) return q;
  } else if (width == 32) {
    if (const int64_t q = backward_wide(bytes, top, &p, &work); q != go_on) return q;
  }
#endif
#if defined(__SSE2__)
  const narrow_hits hits_at(bytes, value_[anchor_], mask_[anchor_], anchor_, value_[probe_],
                            mask_[probe_], probe_);
  for (; p >= 63; p -= 64) {
    const int64_t base = p - 63;
    const uint64_t hits = hits_at.step(base);
    if (hits == 0) continue;
    if (const int64_t q = verify_backward(bytes, top, base, hits, &work); q != go_on) return q;
  }
  for (; p >= 15; p -= 16) {
    const uint64_t hits = hits_at(p - 15);
    if (hits == 0) continue;
    if (const int64_t q = verify_backward(bytes, top, p - 15, hits, &work); q != go_on) return q;
  }
#endif
  for (; p >= 0; --p) {
    if ((bytes[p + anchor_] | mask_[anchor_]) == value_[anchor_] &&
        (bytes[p + probe_] | mask_[probe_]) == value_[probe_] && matches_at(bytes + p)) {
      return p;
    }
  }
  return -1;
}

}  // namespace morva
