/*
 * Prepares a string once as value, mask and failure tables, then searches blocks with them; the
 * searches are const and change none of it. Both finds test two bytes first, confirm each
 * candidate with matches_at and tally what the failed comparisons cost. When the tally outgrows
 * the distance covered, the Knuth-Morris-Pratt routine of the same direction takes over the
 * positions left. Without SSE2 only the byte-by-byte loops run.
 */
#include "tools/matcher.h"

#if defined(__SSE2__)
#include <emmintrin.h>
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
constexpr int64_t work_allowance = 4096;

}  // namespace

matcher::matcher(const uint8_t* needle, int length, bool fold)
    : length_(length < 0 ? 0 : (length > longest ? longest : length)), fold_(fold) {
  for (int i = 0; i < length_; ++i) {
    const uint8_t c = needle[i];
    const bool folded = fold_ && is_letter(c);
    // Only letters get the mask: 'A' (0x41) and 'a' (0x61) both become 0x61, while '[' (0x5B) with
    // 0x20 set would equal '{' (0x7B).
    mask_[i] = folded ? 0x20 : 0;
    value_[i] = folded ? static_cast<uint8_t>(c | 0x20) : c;
  }
  auto same = [this](int a, int b) { return value_[a] == value_[b] && mask_[a] == mask_[b]; };
  // Stays the last index when all bytes are equal; for "abca" the loop settles on 2, the 'c'.
  probe_ = length_ > 0 ? length_ - 1 : 0;
  for (int j = length_ - 1; j > 0; --j) {
    if (!same(j, 0)) {
      probe_ = j;
      break;
    }
  }
  // Failure functions: the longest proper border of each prefix, of the
  // string and of the string reversed.
  auto border = [this, &same](int* table, bool reversed) {
    auto at = [this, reversed](int i) { return reversed ? length_ - 1 - i : i; };
    table[0] = -1;
    int k = -1;
    // For "aab" the forward table becomes -1, 0, 1, 0: at the 'b' k falls from 1 to 0 to -1, then
    // steps up to 0.
    for (int i = 0; i < length_; ++i) {
      while (k >= 0 && !same(at(k), at(i))) k = table[k];
      ++k;
      table[i + 1] = k;
    }
  };
  border(next_, false);
  border(back_next_, true);
}

bool matcher::matches_at(const uint8_t* at) const {
  for (int i = 0; i < length_; ++i) {
    if ((at[i] | mask_[i]) != value_[i]) return false;
  }
  return true;
}

int64_t matcher::kmp_forward(const uint8_t* bytes, int64_t size, int64_t from) const {
  int k = 0;
  for (int64_t i = from; i < size; ++i) {
    const uint8_t b = bytes[i];
    while (k >= 0 && (b | mask_[k]) != value_[k]) k = next_[k];
    if (++k == length_) return i - length_ + 1;
  }
  return -1;
}

int64_t matcher::kmp_backward(const uint8_t* bytes, int64_t size) const {
  int k = 0;
  for (int64_t i = size - 1; i >= 0; --i) {
    const uint8_t b = bytes[i];
    while (k >= 0 && (b | mask_[length_ - 1 - k]) != value_[length_ - 1 - k]) k = back_next_[k];
    // Read from the end, the last byte to match is the string's first, so i itself is the start.
    if (++k == length_) return i;
  }
  return -1;
}

int64_t matcher::find_forward(const uint8_t* bytes, int64_t size, int64_t from) const {
  const int m = length_;
  if (m == 0 || from < 0 || from + m > size) return -1;
  const int64_t last = size - m;  // the last position a match may start at
  int64_t p = from;
  int64_t work = 0;
#if defined(__SSE2__)
  const __m128i v0 = _mm_set1_epi8(static_cast<char>(value_[0]));
  const __m128i m0 = _mm_set1_epi8(static_cast<char>(mask_[0]));
  const __m128i vp = _mm_set1_epi8(static_cast<char>(value_[probe_]));
  const __m128i mp = _mm_set1_epi8(static_cast<char>(mask_[probe_]));
  // The bound keeps both loads inside the block: the second ends at p + probe_ + 15, at most size
  // - 1.
  for (; p + 15 <= last; p += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + p + probe_));
    unsigned hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(
        _mm_cmpeq_epi8(_mm_or_si128(a, m0), v0), _mm_cmpeq_epi8(_mm_or_si128(b, mp), vp))));
    while (hits != 0) {
      const int64_t q = p + __builtin_ctz(hits);
      if (matches_at(bytes + q)) return q;
      work += m;
      hits &= hits - 1;
    }
    // With 43 'a's and a 'b' (44 bytes) over "abab...", eight candidates fail a step, costing 352.
    // From position 0 this first exceeds the limit at p = 224, 5280 against 4992; starts up to 239
    // are ruled out by then.
    if (work > (p - from) * work_per_byte + work_allowance) return kmp_forward(bytes, size, p + 16);
  }
#endif
  for (; p <= last; ++p) {
    if ((bytes[p] | mask_[0]) == value_[0] &&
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
  const __m128i v0 = _mm_set1_epi8(static_cast<char>(value_[0]));
  const __m128i m0 = _mm_set1_epi8(static_cast<char>(mask_[0]));
  const __m128i vp = _mm_set1_epi8(static_cast<char>(value_[probe_]));
  const __m128i mp = _mm_set1_epi8(static_cast<char>(mask_[probe_]));
  const int64_t top = p;
  for (; p >= 15; p -= 16) {
    const int64_t base = p - 15;
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + base));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + base + probe_));
    unsigned hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(
        _mm_cmpeq_epi8(_mm_or_si128(a, m0), v0), _mm_cmpeq_epi8(_mm_or_si128(b, mp), vp))));
    while (hits != 0) {
      // The highest bit is the rightmost position, which must be tried first to find the last
      // match.
      const int bit = 31 - __builtin_clz(hits);
      if (matches_at(bytes + base + bit)) return base + bit;
      work += m;
      hits &= ~(1u << bit);
    }
    // The starts left lie below base; the latest, base - 1, has its last byte at base + m - 2, so
    // the shortened size drops none.
    if (work > (top - p) * work_per_byte + work_allowance) return kmp_backward(bytes, base + m - 1);
  }
#endif
  for (; p >= 0; --p) {
    if ((bytes[p] | mask_[0]) == value_[0] &&
        (bytes[p + probe_] | mask_[probe_]) == value_[probe_] && matches_at(bytes + p)) {
      return p;
    }
  }
  return -1;
}

}  // namespace morva
