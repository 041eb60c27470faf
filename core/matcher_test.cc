// The matcher against a plain reference: random and adversarial blocks and
// strings, both directions, with and without folding.
#include "core/matcher.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace morva {
namespace {

uint8_t fold(uint8_t b) {
  return (b >= 'a' && b <= 'z') ? static_cast<uint8_t>(b - 32) : b;
}

bool same(uint8_t a, uint8_t b, bool folded) {
  return folded ? fold(a) == fold(b) : a == b;
}

int64_t reference_forward(const std::string& hay, const std::string& needle, bool folded,
                          int64_t from) {
  const int64_t n = static_cast<int64_t>(hay.size()), m = static_cast<int64_t>(needle.size());
  if (m == 0) return -1;
  for (int64_t p = from; p + m <= n; ++p) {
    int64_t i = 0;
    while (i < m && same(uint8_t(hay[p + i]), uint8_t(needle[i]), folded)) ++i;
    if (i == m) return p;
  }
  return -1;
}

int64_t reference_backward(const std::string& hay, const std::string& needle, bool folded) {
  const int64_t n = static_cast<int64_t>(hay.size()), m = static_cast<int64_t>(needle.size());
  if (m == 0) return -1;
  for (int64_t p = n - m; p >= 0; --p) {
    int64_t i = 0;
    while (i < m && same(uint8_t(hay[p + i]), uint8_t(needle[i]), folded)) ++i;
    if (i == m) return p;
  }
  return -1;
}

void expect_as_reference_once(const std::string& hay, const std::string& needle, const char* what) {
  // A block of exactly its size on the heap, as a search's is: a read past
  // its end is an error under AddressSanitizer (a string has its NUL there).
  const std::vector<uint8_t> block(hay.begin(), hay.end());
  const uint8_t* h = block.data();
  const int64_t n = static_cast<int64_t>(hay.size());
  for (bool folded : {false, true}) {
    const matcher m(reinterpret_cast<const uint8_t*>(needle.data()),
                    static_cast<int>(needle.size()), folded);
    ASSERT_EQ(m.find_forward(h, n), reference_forward(hay, needle, folded, 0))
        << what << " forward, fold " << folded;
    ASSERT_EQ(m.find_backward(h, n), reference_backward(hay, needle, folded))
        << what << " backward, fold " << folded;
    const int64_t from = n / 3;
    ASSERT_EQ(m.find_forward(h, n, from), reference_forward(hay, needle, folded, from))
        << what << " forward from " << from << ", fold " << folded;
  }
}

// At every width of compare the processor has.
void expect_as_reference(const std::string& hay, const std::string& needle, const char* what) {
  for (int width = widest_scan(); width >= 16; width /= 2) {
    limit_scan_width(width);
    expect_as_reference_once(hay, needle,
                             (std::string(what) + ", width " + std::to_string(width)).c_str());
  }
  limit_scan_width(64);
}

std::string periodic(const std::string& unit, size_t n) {
  std::string s;
  while (s.size() < n) s += unit;
  s.resize(n);
  return s;
}

TEST(Matcher, AdversarialCases) {
  const std::string a45(45, 'a');
  const std::string a43b = std::string(43, 'a') + "b";
  const struct {
    const char* what;
    std::string hay;
    std::string needle;
  } cases[] = {
      {"repeated prefix, no match", std::string(5000, 'a'), "aaaaaaaab"},
      {"repeated prefix, match at the end", std::string(5000, 'a') + "b", "aaaaaaaab"},
      {"match at the start", "abc" + std::string(100, 'x'), "abc"},
      {"match exactly the block", "hello", "hello"},
      {"string longer than the block", "abc", "abcd"},
      {"one byte", std::string(100, 'x') + "y" + std::string(50, 'x'), "y"},
      {"period two", periodic("ab", 7000), periodic("ab", 44) + "c"},
      {"period two, matching", periodic("ab", 7000) + "c", periodic("ab", 44) + "c"},
      {"period three, 45 bytes", periodic("abc", 9000), periodic("abc", 45)},
      {"overlapping occurrences", "aaaa", "aa"},
      {"a a b in a a a b", "aaab", "aab"},
      {"45 of one byte", std::string(3000, 'a') + a45, a45},
      {"letters fold, others do not", "xx@[`{AbC", "`{abc"},
      {"case only", "xxABCxx", "abc"},
      {"bytes past 127 only themselves", "\xe9\xc9\xe9", "\xc9"},
      {"NUL bytes", std::string("ab\0\0cd", 6), std::string("\0c", 2)},
      {"at a 16-byte edge", std::string(15, '.') + "needle" + std::string(40, '.'), "needle"},
      {"straddling the last block", std::string(31, '.') + "xyz", "xyz"},
      // A candidate at every other byte that fails at its second: the vector
      // scan gives way to the linear fallback, in both directions.
      {"a MiB of candidates, no match", periodic("ab", 1 << 20), a43b},
      {"a MiB of candidates, match at the end", periodic("ab", 1 << 20) + a43b, a43b},
      {"a match before a MiB of candidates", "x" + a43b + periodic("ab", 1 << 20), a43b},
      {"a match amid the candidates", periodic("ab", 1 << 19) + a43b + periodic("ab", 1 << 19),
       a43b},
  };
  for (const auto& c : cases) expect_as_reference(c.hay, c.needle, c.what);
}

// Every byte value, in the string and in the block.
TEST(Matcher, EveryByteValue) {
  std::string hay;
  for (int r = 0; r < 3; ++r) {
    for (int b = 0; b < 256; ++b) hay += static_cast<char>(b);
  }
  for (int b = 0; b < 256; ++b) {
    const std::string needle = {static_cast<char>(b), static_cast<char>((b + 1) % 256)};
    expect_as_reference(hay, needle, ("byte " + std::to_string(b)).c_str());
  }
}

TEST(Matcher, RandomBlocksAndStrings) {
  std::mt19937 rng(11);
  const std::string alphabets[] = {"ab", "abc", "aAbB", "xyzXYZ@[`{", std::string("\0\x01\xff", 3)};
  for (int run = 0; run < 3000; ++run) {
    const std::string& alpha = alphabets[run % std::size(alphabets)];
    std::string hay(rng() % 300, ' ');
    for (char& c : hay) c = alpha[rng() % alpha.size()];
    std::string needle(1 + rng() % 45, ' ');
    for (char& c : needle) c = alpha[rng() % alpha.size()];
    // Often a copy of a piece of the block, so that matches are found too.
    if (run % 2 == 0 && hay.size() >= needle.size()) {
      needle = hay.substr(rng() % (hay.size() - needle.size() + 1), needle.size());
    }
    expect_as_reference(hay, needle, ("run " + std::to_string(run)).c_str());
  }
}

// The widest scan loads the rarer byte from 64-byte boundaries, four steps
// of 64 positions a test: the block starting at every place within a
// boundary's 64 bytes, long enough for the four steps, each string at
// every place in it, with its two rare bytes (the # and Z) next to each
// other, 44 bytes apart, or one byte; both ways.
TEST(Matcher, EveryAlignmentOfTheBlockAndPlaceOfTheMatch) {
  const std::string needles[] = {"#", "ab#Zcd", "#" + std::string(43, 'x') + "Z",
                                 "q#" + std::string(20, 'y') + "Z"};
  constexpr size_t n = 700;
  for (int width = widest_scan(); width >= 16; width /= 2) {
    limit_scan_width(width);
    for (const std::string& needle : needles) {
      for (size_t shift = 0; shift < 64; ++shift) {
        for (size_t at = 0; at + needle.size() <= n; at += 3) {
          // A near miss (its last byte wrong) before the match.
          std::string hay(n, '.');
          if (at >= needle.size()) {
            hay.replace(at - needle.size(), needle.size(), needle);
            hay[at - 1] = '!';
          }
          hay.replace(at, needle.size(), needle);
          std::vector<uint8_t> storage(shift + n);
          std::copy(hay.begin(), hay.end(), storage.begin() + static_cast<int64_t>(shift));
          const uint8_t* block = storage.data() + shift;
          const matcher m(reinterpret_cast<const uint8_t*>(needle.data()),
                          static_cast<int>(needle.size()), false);
          for (const int64_t from :
               {int64_t{0}, static_cast<int64_t>(at), static_cast<int64_t>(at) + 1}) {
            ASSERT_EQ(m.find_forward(block, n, from), reference_forward(hay, needle, false, from))
                << "width " << width << ", " << needle << " at " << at << " from " << from
                << ", block at +" << shift;
          }
          // Backward, from the block's end, and from the match's end and a
          // byte short of it.
          for (const size_t end : {n, at + needle.size(), at + needle.size() - 1}) {
            ASSERT_EQ(m.find_backward(block, static_cast<int64_t>(end)),
                      reference_backward(hay.substr(0, end), needle, false))
                << "width " << width << ", " << needle << " at " << at << " back from " << end
                << ", block at +" << shift;
          }
        }
      }
    }
  }
  limit_scan_width(64);
}

// Patterns with wildcards: each byte a value and the mask of the bits that
// do not count, against a plain reference.
struct masked {
  std::string values;
  std::string masks;
};

bool masked_at(const std::string& hay, int64_t p, const masked& pat) {
  for (size_t i = 0; i < pat.values.size(); ++i) {
    const uint8_t mask = static_cast<uint8_t>(pat.masks[i]);
    if ((static_cast<uint8_t>(hay[p + i]) | mask) != (static_cast<uint8_t>(pat.values[i]) | mask)) {
      return false;
    }
  }
  return true;
}

void expect_masked_once(const std::string& hay, const masked& pat, const std::string& what) {
  const std::vector<uint8_t> block(hay.begin(), hay.end());
  const int64_t n = static_cast<int64_t>(hay.size()), m = static_cast<int64_t>(pat.values.size());
  std::vector<pattern_byte> bytes;
  for (size_t i = 0; i < pat.values.size(); ++i) {
    bytes.push_back({static_cast<uint8_t>(pat.values[i]), static_cast<uint8_t>(pat.masks[i])});
  }
  const matcher mt(bytes.data(), static_cast<int>(m));
  int64_t first = -1, last = -1, from_third = -1;
  for (int64_t p = 0; p + m <= n; ++p) {
    if (!masked_at(hay, p, pat)) continue;
    if (first < 0) first = p;
    if (from_third < 0 && p >= n / 3) from_third = p;
    last = p;
  }
  ASSERT_EQ(mt.find_forward(block.data(), n), first) << what << " forward";
  ASSERT_EQ(mt.find_backward(block.data(), n), last) << what << " backward";
  ASSERT_EQ(mt.find_forward(block.data(), n, n / 3), from_third) << what << " from a third";
}

void expect_masked_as_reference(const std::string& hay, const masked& pat,
                                const std::string& what) {
  for (int width = widest_scan(); width >= 16; width /= 2) {
    limit_scan_width(width);
    expect_masked_once(hay, pat, what + ", width " + std::to_string(width));
  }
  limit_scan_width(64);
}

TEST(Matcher, Wildcards) {
  const std::string any(1, '\xff'), high(1, '\xf0'), low(1, '\x0f'), none(1, '\0');
  const struct {
    const char* what;
    std::string hay;
    masked pattern;
  } cases[] = {
      {"?? in the middle", "xxAzBxxAyB", {"A?B", none + any + none}},
      {"?? at the start", "..ab..cb", {"?b", any + none}},
      {"?? at the end", "..ab..ac", {"a?", none + any}},
      {"?? at both ends", "abcd", {"?bc?", any + none + none + any}},
      {"4? takes 40 to 4F only", "\x3f\x50\x4a\x4f", {"\x40", low}},
      {"?F takes x0F only", "\x0e\x1f\xff", {"\x0f", high}},
      {"4? ?F", "\x41\x1e\x4e\x2f", {"\x40\x0f", low + high}},
      {"overlapping matches", "\x01\x01\x01\x02", {"\x01?", none + any}},
      {"a nibble at the 16-byte edge",
       std::string(15, '.') + "\x4c" + "z" + std::string(30, '.'),
       {"\x40z", low + none}},
      // Candidates everywhere: the vector scan gives way to Shift-And.
      {"?? a a ... b in a MiB of a",
       std::string(1 << 20, 'a') + "ab",
       {"?aaaaaaaab", any + std::string(9, '\0')}},
      {"a?a?a?b in a periodic block",
       periodic("ab", 1 << 20),
       {"aaaaaab", none + any + none + any + none + any + none}},
      {"the same, matching at its end",
       periodic("ab", 1 << 20) + "ab" + "b",
       {"aaab", none + any + none + none}},
      // A candidate at every other byte that fails at its second byte.
      {"a?a..ab in a MiB of ab",
       periodic("ab", 1 << 20),
       {std::string(43, 'a') + "b", none + none + any + std::string(40, '\0') + none}},
      {"a?a..ab in a MiB of ab, matching at the end",
       periodic("ab", 1 << 20) + std::string(43, 'a') + "b",
       {std::string(43, 'a') + "b", none + none + any + std::string(40, '\0') + none}},
      {"a?a..ab before a MiB of ab",
       std::string(43, 'a') + "b" + periodic("ab", 1 << 20),
       {std::string(43, 'a') + "b", none + none + any + std::string(40, '\0') + none}},
  };
  for (const auto& c : cases) expect_masked_as_reference(c.hay, c.pattern, c.what);
}

// A block where every position is a candidate that fails (the pattern's
// two bytes looked for accept 'a', a byte between them does not), so the
// compares give way to the fallback within the first steps back: the
// fallback must take up every position not yet tried, wherever the steps
// fall against the 64-byte boundaries, and find the one match in them.
TEST(Matcher, TheFallbackTakesEveryPositionNotYetTried) {
  std::vector<pattern_byte> pattern(45, pattern_byte{'a', 0});
  pattern[44] = {'a', 0x20};   // a folded 'a': the second byte looked for
  pattern[22] = {0x7F, 0x0F};  // 7?: the byte that fails
  const matcher m(pattern.data(), 45);
  for (int width = widest_scan(); width >= 16; width /= 2) {
    limit_scan_width(width);
    for (size_t shift = 0; shift < 64; ++shift) {
      for (const size_t n : {size_t{300}, size_t{333}, size_t{700}}) {
        for (size_t at = 0; at + 45 <= n; ++at) {
          std::vector<uint8_t> storage(shift + n, 'a');
          const uint8_t* block = storage.data() + shift;
          storage[shift + at + 22] = 'p';
          const int64_t size = static_cast<int64_t>(n), match = static_cast<int64_t>(at);
          ASSERT_EQ(m.find_backward(block, size), match)
              << "width " << width << ", at " << at << " of " << n << ", block +" << shift;
          ASSERT_EQ(m.find_forward(block, size), match)
              << "width " << width << ", at " << at << " of " << n << ", block +" << shift;
        }
      }
    }
  }
  limit_scan_width(64);
}

TEST(Matcher, RandomWildcards) {
  std::mt19937 rng(7);
  const uint8_t masks[] = {0, 0, 0, 0x0F, 0xF0, 0xFF};
  for (int run = 0; run < 3000; ++run) {
    std::string hay(rng() % 300, ' ');
    for (char& c : hay) c = static_cast<char>(0x40 + rng() % 4 + (rng() % 2) * 0x10);
    masked pat;
    const size_t m = 1 + rng() % 45;
    for (size_t i = 0; i < m; ++i) {
      pat.values += static_cast<char>(0x40 + rng() % 4 + (rng() % 2) * 0x10);
      pat.masks += static_cast<char>(masks[rng() % std::size(masks)]);
    }
    if (run % 2 == 0 && hay.size() >= m) pat.values = hay.substr(rng() % (hay.size() - m + 1), m);
    expect_masked_as_reference(hay, pat, "run " + std::to_string(run));
  }
}

}  // namespace
}  // namespace morva
