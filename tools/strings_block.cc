#include "tools/strings_block.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define MORVA_WIDE_COMPARE 1
#endif

#include "host/cores.h"

namespace morva {

namespace {

// Bytes looked at together, a bit each.
constexpr int64_t chunk = 64;

// A bit for each of the 64 bytes: printable, and zero.
void chunk_masks(const uint8_t* p, uint64_t* printables, uint64_t* zeros) {
#if defined(__SSE2__)
  uint64_t pr = 0, z = 0;
  for (int k = 0; k < 4; ++k) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    // 0x20..0x7E moved to the lowest signed values, below -33.
    const __m128i shifted = _mm_add_epi8(v, _mm_set1_epi8(0x60));
    const __m128i is_printable = _mm_or_si128(_mm_cmplt_epi8(shifted, _mm_set1_epi8(-33)),
                                              _mm_cmpeq_epi8(v, _mm_set1_epi8('\t')));
    const __m128i is_zero = _mm_cmpeq_epi8(v, _mm_setzero_si128());
    pr |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(is_printable))) << (16 * k);
    z |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(is_zero))) << (16 * k);
  }
  *printables = pr;
  *zeros = z;
#else
  uint64_t pr = 0, z = 0;
  for (int i = 0; i < 64; ++i) {
    pr |= static_cast<uint64_t>(printable(p[i])) << i;
    z |= static_cast<uint64_t>(p[i] == 0) << i;
  }
  *printables = pr;
  *zeros = z;
#endif
}

// The masks of `count` chunks from p, a chunk's 64 bytes in two 32-byte
// compares where the processor has them.
void masks_of(const uint8_t* p, int64_t count, uint64_t* printables, uint64_t* zeros) {
  for (int64_t i = 0; i < count; ++i) chunk_masks(p + i * chunk, &printables[i], &zeros[i]);
}

#if defined(MORVA_WIDE_COMPARE)
__attribute__((target("avx2"))) void wide_masks_of(const uint8_t* p, int64_t count,
                                                   uint64_t* printables, uint64_t* zeros) {
  const __m256i move = _mm256_set1_epi8(0x60), edge = _mm256_set1_epi8(-33);
  const __m256i tab = _mm256_set1_epi8('\t'), zero = _mm256_setzero_si256();
  for (int64_t i = 0; i < count; ++i) {
    uint64_t pr = 0, z = 0;
    for (int half = 0; half < 2; ++half) {
      const __m256i v =
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i * chunk + 32 * half));
      // 0x20..0x7E moved to the lowest signed values, below -33.
      const __m256i is_printable = _mm256_or_si256(
          _mm256_cmpgt_epi8(edge, _mm256_add_epi8(v, move)), _mm256_cmpeq_epi8(v, tab));
      pr |= static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(is_printable)))
            << (32 * half);
      z |= static_cast<uint64_t>(
               static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, zero))))
           << (32 * half);
    }
    printables[i] = pr;
    zeros[i] = z;
  }
}
#endif

// The runs of set bits that can matter: those of `width` bits or more (at
// most 32), the one at the top (it may go on in the next chunk) and, with a
// run open, the one at the bottom (it goes on from the chunk before). A
// shorter run is too short to be a string of the length asked for. The
// shifts are worked out once for the width, since this runs three times a
// chunk.
class long_runs {
 public:
  explicit long_runs(int width) : width_(width) {
    while (2 * k_ <= width) k_ *= 2;
    rest_ = width - k_;  // less than k_
  }
  // `top_goes_on`: the next chunk's first bit may be set.
  __attribute__((always_inline)) uint64_t operator()(uint64_t bits, bool open,
                                                     bool top_goes_on = true) const {
    if (bits == 0 || width_ <= 1 || ~bits == 0) return bits;
    uint64_t t = bits;  // bit i: the k bits from i on are all set
    for (int k = 1; k < k_ && t != 0; k *= 2) t &= t >> k;
    if (rest_ > 0) t &= t >> rest_;
    if (t != 0) {
      for (int spread = 1; spread < k_; spread *= 2) t |= t << spread;
      if (rest_ > 0) t |= t << rest_;
    }
    if (top_goes_on && (bits >> 63)) t |= ~uint64_t{0} << (64 - __builtin_clzll(~bits));
    if (open && (bits & 1)) t |= (uint64_t{1} << __builtin_ctzll(~bits)) - 1;
    return t & bits;
  }

 private:
  int width_, k_ = 1, rest_ = 0;
};

}  // namespace

namespace {

// The runs of one block, found without the blocks around it: each kind's
// first run is the block's head, told apart since it may go on from
// before; the character whose low byte is the block's last byte is left to
// the block after, which knows its high byte.
class block_scanner {
 public:
  block_scanner(strings_scan::work& w, int shortest) : w_(w), at_(w.at), shortest_(shortest) {
    for (int k = 0; k < 3; ++k) {
      w_.heads[k] = {};
      w_.tails[k] = {};
    }
    w_.strings.clear();
    // Taken over by the fold, mostly: room for as many as the block before.
    w_.strings.reserve(w_.expected);
    // The first character of each kind: ASCII at the first byte, UTF-16LE
    // of that parity there, of the other parity at the second byte.
    runs_[0] = {at_, 0, true};
    runs_[1 + (at_ & 1)] = {at_, 0, true};
    runs_[1 + ((at_ + 1) & 1)] = {at_ + 1, 0, true};
  }

  void scan() {
    const uint8_t* bytes = w_.bytes;
    const int64_t n = w_.n;
    // The first byte is looked at alone (the chunks look at the byte before
    // each), and so are the bytes after the last whole chunk.
    const int64_t head = std::min<int64_t>(n, 1);
    look_at_bytes(bytes, 0, head);
    const int64_t chunks = (n - head) / chunk;
    look_at_chunks(bytes, head, chunks);
    look_at_bytes(bytes, head + chunks * chunk, n);
    for (int k = 0; k < 3; ++k) {
      run& r = runs_[k];
      if (r.start < 0) continue;
      if (r.head) {
        w_.heads[k] = {r.chars, false};
      } else {
        w_.tails[k] = {r.start, r.chars};
      }
    }
    w_.expected = w_.strings.size() + w_.strings.size() / 8;
    if (!std::is_sorted(w_.strings.begin(), w_.strings.end(), earlier)) {
      std::stable_sort(w_.strings.begin(), w_.strings.end(), earlier);
    }
  }

 private:
  struct run {
    int64_t start = -1;
    int64_t chars = 0;
    bool head = false;
  };

  run& wide(int64_t first_byte) { return runs_[1 + (first_byte & 1)]; }

  void take(run& r, int64_t at) {
    if (r.start < 0) r = {at, 0, false};
    ++r.chars;
  }

  void end_run(run& r, string_form form) {
    if (r.start < 0) return;
    if (r.head) {
      w_.heads[&r - runs_] = {r.chars, true};
    } else if (r.chars >= shortest_) {
      w_.strings.push_back({r.start, form == string_form::utf16le ? 2 * r.chars : r.chars, form});
    }
    r.start = -1;
  }

  void look_at_bytes(const uint8_t* bytes, int64_t from, int64_t to) {
    for (int64_t i = from; i < to; ++i) {
      const int64_t at = at_ + i;
      const uint8_t c = bytes[i];
      if (printable(c)) {
        take(runs_[0], at);
      } else {
        end_run(runs_[0], string_form::ascii);
      }
      // The UTF-16LE character that this byte ends.
      if (i > 0) {
        run& r = wide(at - 1);
        if (c == 0 && printable(bytes[i - 1])) {
          take(r, at - 1);
        } else {
          end_run(r, string_form::utf16le);
        }
      }
    }
  }

  // The runs of set bits of one chunk, starting at block index `base`: each
  // character of the run is one bit (ASCII) or two (UTF-16LE), whose low
  // byte is `low_byte_shift` from its first bit.
  void runs_in(uint64_t bits, int64_t base, run& r, string_form form, int low_byte_shift) {
    const int per_char = form == string_form::utf16le ? 2 : 1;
    int b = 0;
    while (b < 64) {
      uint64_t rest = bits >> b;
      if (r.start < 0) {
        if (rest == 0) return;
        b += __builtin_ctzll(rest);
        rest = bits >> b;
        r = {at_ + base + b + low_byte_shift, 0, false};
      }
      const uint64_t gaps = ~rest;
      const int ones = gaps == 0 ? 64 - b : __builtin_ctzll(gaps);
      r.chars += ones / per_char;
      b += ones;
      if (b < 64) end_run(r, form);
    }
  }

  void look_at_chunks(const uint8_t* bytes, int64_t from, int64_t chunks) {
    if (chunks <= 0) return;
    // Even bits of a chunk end the characters of one parity, odd bits the
    // other's: each character is widened to the pair of bits it ends or
    // starts, so that a run of them is a run of bits.
    constexpr uint64_t even_bits = 0x5555555555555555ULL;
    uint64_t before = printable(bytes[from - 1]) ? 1 : 0;  // the byte before the chunk
    const long_runs ascii_runs(std::min(shortest_, 32)), wide_runs(std::min(2 * shortest_, 32));
    run& ascii = runs_[0];
    // The masks a few chunks at a time, then the runs in them.
    constexpr int64_t at_once = 64;
    uint64_t printable_masks[at_once], zero_masks[at_once];
#if defined(MORVA_WIDE_COMPARE)
    const bool wide_compare = scan_width() >= 32;
#endif
    for (int64_t k = 0; k < chunks; ++k) {
      const int64_t base = from + k * chunk;
      if (k % at_once == 0) {
        const int64_t count = std::min(at_once, chunks - k);
#if defined(MORVA_WIDE_COMPARE)
        if (wide_compare) {
          wide_masks_of(bytes + base, count, printable_masks, zero_masks);
        } else {
          masks_of(bytes + base, count, printable_masks, zero_masks);
        }
#else
        masks_of(bytes + base, count, printable_masks, zero_masks);
#endif
      }
      const uint64_t printables = printable_masks[k % at_once], zeros = zero_masks[k % at_once];
      // A run at the top that the next chunk (when its masks are at hand)
      // does not go on with is as short as it looks.
      const bool next_known = k + 1 < chunks && (k + 1) % at_once != 0;
      const bool top_goes_on = !next_known || (printable_masks[(k + 1) % at_once] & 1) != 0;
      const uint64_t a = ascii_runs(printables, ascii.start >= 0, top_goes_on);
      if (a != 0 || ascii.start >= 0) runs_in(a, base, ascii, string_form::ascii, 0);
      const uint64_t ends = zeros & (printables << 1 | before);
      before = printables >> 63;
      if (ends == 0 && runs_[1].start < 0 && runs_[2].start < 0) continue;
      const uint64_t even_ends = ends & even_bits, odd_ends = ends & ~even_bits;
      // An even bit's character starts a byte before the chunk's bit.
      run& even = wide(at_ + base - 1);
      runs_in(wide_runs(even_ends | even_ends << 1, even.start >= 0), base, even,
              string_form::utf16le, -1);
      run& odd = wide(at_ + base);
      runs_in(wide_runs(odd_ends | odd_ends >> 1, odd.start >= 0), base, odd, string_form::utf16le,
              0);
    }
  }

  strings_scan::work& w_;
  int64_t at_;
  int shortest_;
  run runs_[3];
};

}  // namespace

void strings_scan::work::scan(int shortest) {
  block_scanner(*this, shortest).scan();
}

}  // namespace morva
