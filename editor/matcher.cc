/*
 * Builds a value and mask form of the pattern once, then searches blocks with it without changing
 * the matcher. Both constructors end in prepare(), which picks the two filter bytes and fills the
 * tables for the Shift-And fallback. A forward search passes through the 32-byte scan, the 16-byte
 * scan and a byte loop, each taking over at the position where the one before stopped; a backward
 * search does the same from the end without the 32-byte stage. Along the way the cost of failed
 * whole compares is added up, and when it outgrows the distance covered, the fallback finishes the
 * block.
 */
#include "editor/matcher.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define MORVA_WIDE_SCAN 1
#endif

namespace morva {

namespace {

bool is_letter(uint8_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Comparisons of the whole string cost this many bytes each before the
// two-byte filter is given up for Knuth-Morris-Pratt: beyond this the
// filter lets through too much to pay.
constexpr int64_t work_per_byte = 4;
// A fixed credit, so that a few early candidates do not end the filter. With a 44-byte pattern and
// 32 false candidates in every 64 positions, a step costs 1408; the fourth brings 5632 against 192
// * 4 + 4096 = 4864, and the fallback starts.
constexpr int64_t work_allowance = 4096;

#if defined(__SSE2__)
// The 16-byte compare of the two bytes looked for: a bit for each of the
// sixteen positions from q at which both are in place.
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
  // Reads 16 bytes from q + anchor and from q + probe, so q + 15 must not exceed the last possible
  // start; both offsets are below the pattern's length, which keeps the reads inside the block.
  uint64_t operator()(int64_t q) const {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a_ + q));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p_ + q));
    return static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(
        _mm_cmpeq_epi8(_mm_or_si128(a, ma_), va_), _mm_cmpeq_epi8(_mm_or_si128(b, mp_), vp_)))));
  }

 private:
  const uint8_t* a_;
  const uint8_t* p_;
  __m128i va_, ma_, vp_, mp_;
};
#endif

}  // namespace

// A negative length becomes an empty pattern, which finds nothing, and one above 45 is cut to its
// first 45 bytes, so the arrays hold it and one 64-bit word has a bit for each byte.
matcher::matcher(const uint8_t* needle, int length, bool fold)
    : length_(length < 0 ? 0 : (length > longest ? longest : length)) {
  for (int i = 0; i < length_; ++i) {
    const uint8_t c = needle[i];
    const bool folded = fold && is_letter(c);
    mask_[i] = folded ? 0x20 : 0;
    // The value must carry the mask's bits, since a block byte is compared after the mask is ORed
    // in: K is stored as 6B, and both 4B and 6B give 6B.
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
  auto same = [this](int a, int b) { return value_[a] == value_[b] && mask_[a] == mask_[b]; };
  // The bytes looked for first are the most telling: exact ones where
  // the pattern has them (a nibble wildcard lets 16 values through).
  const auto pick = [this, &same](bool exact_only) {
    anchor_ = -1;
    for (int i = 0; i < length_; ++i) {
      if (mask_[i] != 0xFF && (!exact_only || mask_[i] == 0)) {
        anchor_ = i;
        break;
      }
    }
    if (anchor_ < 0) return false;
    // The probe stays on the anchor when no other eligible byte differs from it: "aab" gets 0 and
    // 2, "aaa" gets 0 and 0, and the filter then tests a single byte.
    probe_ = anchor_;
    for (int j = length_ - 1; j > anchor_; --j) {
      if (mask_[j] != 0xFF && (!exact_only || mask_[j] == 0) && !same(j, anchor_)) {
        probe_ = j;
        break;
      }
    }
    return true;
  };
  if (!pick(true) && !pick(false)) anchor_ = probe_ = 0;  // only ??: refused before
  for (int b = 0; b < 256; ++b) {
    uint64_t forward = 0, backward = 0;
    for (int i = 0; i < length_; ++i) {
      // For "ab", the forward table has bit 0 for a and bit 1 for b; the backward table has them
      // swapped, as the pattern is read from its end there.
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

// Starts with an empty state, so a match beginning before `from` is not seen; callers pass a
// position below which every start has been rejected. Searching "aab" in "aaab", the state goes
// 001, 011, 011, 100, and the top bit at i = 3 gives position 1.
int64_t matcher::shift_and_forward(const uint8_t* bytes, int64_t size, int64_t from) const {
  const uint64_t whole = uint64_t{1} << (length_ - 1);
  uint64_t state = 0;  // bit i: the last i + 1 bytes match the pattern's first i + 1
  for (int64_t i = from; i < size; ++i) {
    state = ((state << 1) | 1) & accepts_[bytes[i]];
    if (state & whole) return i - length_ + 1;
  }
  return -1;
}

// Reads the block from its end with the mirrored table, so the byte that completes a match is its
// first and i is the answer. Only bytes below `size` count, which lets a caller cut off the starts
// already tried.
int64_t matcher::shift_and_backward(const uint8_t* bytes, int64_t size) const {
  const uint64_t whole = uint64_t{1} << (length_ - 1);
  uint64_t state = 0;
  for (int64_t i = size - 1; i >= 0; --i) {
    state = ((state << 1) | 1) & back_accepts_[bytes[i]];
    if (state & whole) return i;
  }
  return -1;
}

#if defined(MORVA_WIDE_SCAN)
// Compiled for AVX2 whatever the rest of the build targets, so it may be called only after
// wide_scan() has said yes. The position and the work are handed back only with go_on; the other
// results are final.
__attribute__((target("avx2"))) int64_t matcher::forward_wide(const uint8_t* bytes, int64_t size,
                                                              int64_t from, int64_t* p_io,
                                                              int64_t* work_io) const {
  const int m = length_;
  const int64_t last = size - m;
  int64_t p = *p_io, work = *work_io;
  const __m256i v0 = _mm256_set1_epi8(static_cast<char>(value_[anchor_]));
  const __m256i m0 = _mm256_set1_epi8(static_cast<char>(mask_[anchor_]));
  const __m256i vp = _mm256_set1_epi8(static_cast<char>(value_[probe_]));
  const __m256i mp = _mm256_set1_epi8(static_cast<char>(mask_[probe_]));
  // (No lambda: it would not take the function's target.)
#define MORVA_WIDE_HITS(q)                                                                      \
  static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_and_si256(            \
      _mm256_cmpeq_epi8(                                                                        \
          _mm256_or_si256(                                                                      \
              _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + (q) + anchor_)), m0), \
          v0),                                                                                  \
      _mm256_cmpeq_epi8(                                                                        \
          _mm256_or_si256(                                                                      \
              _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + (q) + probe_)), mp),  \
          vp)))))
  for (; p + 63 <= last; p += 64) {
    // The second mask covers positions p + 32 to p + 63 and belongs in the upper half. The macro's
    // cast to uint32_t matters: a mask with its top bit set is a negative int, and widening that
    // directly would fill the upper half with false hits.
    uint64_t hits = MORVA_WIDE_HITS(p) | MORVA_WIDE_HITS(p + 32) << 32;
    if (hits == 0) continue;
    while (hits != 0) {
      const int64_t q = p + __builtin_ctzll(hits);
      if (matches_at(bytes + q)) return q;
      work += m;
      // Clears the lowest set bit, so candidates are tried in rising order and the first that
      // matches is the leftmost.
      hits &= hits - 1;
    }
    if (work > (p - from) * work_per_byte + work_allowance) {
      return shift_and_forward(bytes, size, p + 64);
    }
  }
#undef MORVA_WIDE_HITS
  *p_io = p;
  *work_io = work;
  return go_on;
}

#endif

namespace {
bool wide_allowed = true;
}  // namespace

void allow_wide_scan(bool allowed) {
  wide_allowed = allowed;
}

#if defined(MORVA_WIDE_SCAN)
bool wide_scan() {
  // The processor is asked once, but the switch is read on each call, so allow_wide_scan() takes
  // effect from the next search on.
  static const bool wide = __builtin_cpu_supports("avx2");
  return wide && wide_allowed;
}
#endif

int64_t matcher::find_forward(const uint8_t* bytes, int64_t size, int64_t from) const {
  const int m = length_;
  if (m == 0 || from < 0 || from + m > size) return -1;
  const int64_t last = size - m;  // the last position a match may start at
  int64_t p = from;
  int64_t work = 0;
#if defined(MORVA_WIDE_SCAN)
  if (wide_scan()) {
    // After go_on fewer than 64 starts are left, so the 64-position loop below is passed over and
    // the 16-byte one goes on from p.
    if (const int64_t q = forward_wide(bytes, size, from, &p, &work); q != go_on) return q;
  }
#endif
#if defined(__SSE2__)
  // Sixteen positions a compare, four compares a step: one test of the
  // hits for 64 positions.
  const narrow_hits hits_at(bytes, value_[anchor_], mask_[anchor_], anchor_, value_[probe_],
                            mask_[probe_], probe_);
  const auto verify = [&](uint64_t hits, int64_t base) -> int64_t {
    while (hits != 0) {
      const int64_t q = base + __builtin_ctzll(hits);
      if (matches_at(bytes + q)) return q;
      work += m;
      hits &= hits - 1;
    }
    return -1;
  };
  for (; p + 63 <= last; p += 64) {
    const uint64_t hits =
        hits_at(p) | hits_at(p + 16) << 16 | hits_at(p + 32) << 32 | hits_at(p + 48) << 48;
    if (hits == 0) continue;
    if (const int64_t q = verify(hits, p); q >= 0) return q;
    if (work > (p - from) * work_per_byte + work_allowance) {
      return shift_and_forward(bytes, size, p + 64);
    }
  }
  // No work check is needed here: at most 63 starts are left, which bounds the whole compares.
  for (; p + 15 <= last; p += 16) {
    if (const int64_t q = verify(hits_at(p), p); q >= 0) return q;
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
  int64_t work = 0;
#if defined(__SSE2__)
  const int64_t top = p;
  const narrow_hits hits_at(bytes, value_[anchor_], mask_[anchor_], anchor_, value_[probe_],
                            mask_[probe_], probe_);
  // The last hit first.
  const auto verify = [&](uint64_t hits, int64_t base) -> int64_t {
    while (hits != 0) {
      // The highest set bit is the last position: hits of 10010 in binary give bit 4 before bit 1.
      const int bit = 63 - __builtin_clzll(hits);
      if (matches_at(bytes + base + bit)) return base + bit;
      work += m;
      hits &= ~(uint64_t{1} << bit);
    }
    return -1;
  };
  for (; p >= 63; p -= 64) {
    const int64_t base = p - 63;
    const uint64_t hits = hits_at(base) | hits_at(base + 16) << 16 | hits_at(base + 32) << 32 |
                          hits_at(base + 48) << 48;
    if (hits == 0) continue;
    if (const int64_t q = verify(hits, base); q >= 0) return q;
    if (work > (top - p) * work_per_byte + work_allowance) {
      // Every start from base up has been rejected. A match starting at base - 1 ends at base + m
      // - 2, so a block of base + m - 1 bytes holds exactly the starts still open.
      return shift_and_backward(bytes, base + m - 1);
    }
  }
  for (; p >= 15; p -= 16) {
    if (const int64_t q = verify(hits_at(p - 15), p - 15); q >= 0) return q;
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
