// The matcher against a plain reference: random and adversarial blocks and
// strings, both directions, with and without folding.
#include "tools/matcher.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace morva {
namespace {

// Folds to upper case by range, where the matcher sets a bit, so the reference does not lean on
// the same trick; 'a' (97) becomes 65 and '{' stays itself.
uint8_t fold(uint8_t b) {
  return (b >= 'a' && b <= 'z') ? static_cast<uint8_t>(b - 32) : b;
}

bool same(uint8_t a, uint8_t b, bool folded) {
  return folded ? fold(a) == fold(b) : a == b;
}

// Compares byte by byte at each start, up to n * m steps, with no filter or table to get wrong. An
// empty needle gives -1, as in find_forward.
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
  // Signed sizes let n - m go negative for a needle longer than the block, so the loop is skipped
  // and -1 returned; unsigned sizes would wrap.
  const int64_t n = static_cast<int64_t>(hay.size()), m = static_cast<int64_t>(needle.size());
  if (m == 0) return -1;
  for (int64_t p = n - m; p >= 0; --p) {
    int64_t i = 0;
    while (i < m && same(uint8_t(hay[p + i]), uint8_t(needle[i]), folded)) ++i;
    if (i == m) return p;
  }
  return -1;
}

// The needle must be at most 45 bytes: the matcher cuts a longer one and the reference does not. A
// failed ASSERT_EQ leaves only this helper, so the caller's loop goes on, and `what` tells which
// case failed.
void expect_as_reference(const std::string& hay, const std::string& needle, const char* what) {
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
    // A start inside the block must hide earlier matches: for "abc" before 100 'x's, n is 103 and
    // from is 34, so the match at 0 no longer counts.
    const int64_t from = n / 3;
    ASSERT_EQ(m.find_forward(h, n, from), reference_forward(hay, needle, folded, from))
        << what << " forward from " << from << ", fold " << folded;
  }
}

// Repeats the unit up to or past n and cuts the end, so "abc" and 5 give "abcab"; with n above 0
// an empty unit would loop forever.
std::string periodic(const std::string& unit, size_t n) {
  std::string s;
  while (s.size() < n) s += unit;
  s.resize(n);
  return s;
}

TEST(Matcher, AdversarialCases) {
  const std::string a45(45, 'a');
  const std::string a43b = std::string(43, 'a') + "b";
  // No positions stand here, as the reference works them out; "aaaa" with "aa" gives 0 forward, 2
  // backward and 1 from position 1.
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
  // Three rounds make 768 bytes, so the pair 255, 0 occurs too, at 255 and 511, where one round
  // meets the next.
  for (int r = 0; r < 3; ++r) {
    for (int b = 0; b < 256; ++b) hay += static_cast<char>(b);
  }
  for (int b = 0; b < 256; ++b) {
    const std::string needle = {static_cast<char>(b), static_cast<char>((b + 1) % 256)};
    expect_as_reference(hay, needle, ("byte " + std::to_string(b)).c_str());
  }
}

TEST(Matcher, RandomBlocksAndStrings) {
  // The fixed seed gives the same blocks and strings each time, so a failing run number can be
  // reproduced.
  std::mt19937 rng(11);
  // '@' and '`', like '[' and '{', differ only in bit 0x20, as the two cases of a letter do, but
  // must not match. The last alphabet needs its length given because it starts with a NUL.
  const std::string alphabets[] = {"ab", "abc", "aAbB", "xyzXYZ@[`{", std::string("\0\x01\xff", 3)};
  for (int run = 0; run < 3000; ++run) {
    const std::string& alpha = alphabets[run % std::size(alphabets)];
    std::string hay(rng() % 300, ' ');
    for (char& c : hay) c = alpha[rng() % alpha.size()];
    std::string needle(1 + rng() % 45, ' ');
    for (char& c : needle) c = alpha[rng() % alpha.size()];
    // Often a copy of a piece of the block, so that matches are found too.
    if (run % 2 == 0 && hay.size() >= needle.size()) {
      // The + 1 admits the last possible start and avoids a remainder by zero when both sizes are
      // equal.
      needle = hay.substr(rng() % (hay.size() - needle.size() + 1), needle.size());
    }
    expect_as_reference(hay, needle, ("run " + std::to_string(run)).c_str());
  }
}

}  // namespace
}  // namespace morva
