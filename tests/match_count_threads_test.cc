// The count of a search's matches with its blocks read and looked at by
// threads: whatever the count of threads, the matches, their offsets and
// the count's steps are those of a loop that takes each match where the one
// before it ends, across the blocks' edges, where a match of one block
// reaches into the next, in blocks too full of matches to list, within a
// range, and after a failed read (asked once, on the main thread).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/editor_state.h"
#include "tests/scan_files.h"
#include "tools/match_count.h"

namespace morva {
namespace {

using MatchCountThreadsTest = ScanFilesTest;

constexpr int64_t mib = 1 << 20;
constexpr int thread_counts[] = {0, 1, 2, 7};

std::string random_bytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>('a' + rng() % 26);
  return s;
}

// Each match from `first` on, the next taken where the one before ends.
std::vector<int64_t> loop_matches(const std::string& bytes, const std::vector<pattern_byte>& p,
                                  int64_t first, int64_t end) {
  std::vector<int64_t> out;
  const auto length = static_cast<int64_t>(p.size());
  for (int64_t at = first; at + length <= end;) {
    bool ok = true;
    for (int64_t i = 0; i < length && ok; ++i)
      ok = (static_cast<uint8_t>(bytes[static_cast<size_t>(at + i)]) | p[i].mask) ==
           (p[i].value | p[i].mask);
    if (ok) {
      out.push_back(at);
      at += length;
    } else {
      ++at;
    }
  }
  return out;
}

std::vector<pattern_byte> literal(const std::string& s) {
  std::vector<pattern_byte> p;
  for (char c : s) p.push_back({static_cast<uint8_t>(c), 0});
  return p;
}

struct counted {
  int64_t matches = 0;
  std::vector<int64_t> starts;
  std::vector<std::pair<int64_t, int64_t>> steps;
  bool stopped = false;
};

counted count_of(int handle, int64_t size, const std::vector<pattern_byte>& p, int64_t first,
                 int64_t end, int threads) {
  editor_state_t s{};
  s.file.handle = handle;
  s.file.size = size;
  const matcher m(p.data(), static_cast<int>(p.size()));
  counted c;
  match_counting counting(s, m, first, end, &c.starts, threads);
  while (counting.busy()) counting.work();
  c.matches = counting.matches;
  c.steps = counting.steps;
  return c;
}

// The count's matches and offsets are the loop's, and every step is a
// place no match straddles, with the count of the loop's matches before it.
void expect_as_the_loop(const std::string& bytes, int handle, const std::vector<pattern_byte>& p,
                        int64_t first, int64_t end) {
  const std::vector<int64_t> want = loop_matches(bytes, p, first, end);
  const auto length = static_cast<int64_t>(p.size());
  std::vector<std::pair<int64_t, int64_t>> first_steps;
  for (const int threads : thread_counts) {
    SCOPED_TRACE(std::to_string(threads) + " threads, from " + std::to_string(first) + " to " +
                 std::to_string(end));
    const counted c = count_of(handle, static_cast<int64_t>(bytes.size()), p, first, end, threads);
    EXPECT_EQ(c.matches, static_cast<int64_t>(want.size()));
    // Their offsets as far as they are kept.
    EXPECT_EQ(c.starts, std::vector<int64_t>(want.begin(),
                                             want.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                                want.size(), most_kept_matches))));
    // A step a block, the same whatever the threads.
    EXPECT_GE(static_cast<int64_t>(c.steps.size()), (end - first) / mib);
    if (threads == thread_counts[0]) first_steps = c.steps;
    EXPECT_EQ(c.steps, first_steps);
    for (const auto& [at, before] : c.steps) {
      const auto n = std::lower_bound(want.begin(), want.end(), at) - want.begin();
      EXPECT_EQ(before, n) << "step at " << at;
      if (n > 0) {
        EXPECT_LE(want[static_cast<size_t>(n) - 1] + length, at) << "a match across step " << at;
      }
    }
  }
}

TEST_F(MatchCountThreadsTest, MatchesAsTheLoopFindsThemWhateverTheThreads) {
  // Blocks start a match's length less one before the last one's end: for
  // three bytes, every MiB less two.
  const int64_t step = mib - 2;
  std::string bytes = random_bytes(static_cast<size_t>(4 * mib + 12345), 1);
  const auto put = [&bytes](int64_t at, const std::string& s) {
    bytes.replace(static_cast<size_t>(at), s.size(), s);
  };
  // Matches across each edge, one at a block's first byte, one at the last
  // place a block holds, and runs of the pattern's byte whose matches in
  // the block before reach into the next: the next block's own first
  // match is not the count's.
  put(step - 1, "QQQ");
  put(2 * step, "QQQ");
  put(3 * step - 4, "QQQQQQQQ");
  put(mib - 3, "QQQQQQQ");
  put(2 * mib - 5, "QQQQQQQQQQQ");
  const int h = open(make_file(bytes));
  const int64_t size = static_cast<int64_t>(bytes.size());
  for (const auto& [first, end] : std::vector<std::pair<int64_t, int64_t>>{
           {0, size}, {1000, size - 777}, {step - 1, 3 * step + 2}, {size - 2, size}}) {
    expect_as_the_loop(bytes, h, literal("QQQ"), first, end);
  }
  // A pattern with a byte that may be anything and a wildcard nibble.
  expect_as_the_loop(bytes, h, {{'Q', 0}, {0, 0xff}, {0x50, 0x0f}}, 0, size);
}

TEST_F(MatchCountThreadsTest, BlocksTooFullOfMatchesToListAreCountedOnTheMainThread) {
  // A byte on zeros: a million matches a block; and a pair, odd runs of it.
  std::string bytes(static_cast<size_t>(3 * mib + 7), '\0');
  for (int64_t i = mib / 2; i < 2 * mib; i += 3) bytes[static_cast<size_t>(i)] = 'x';
  const int h = open(make_file(bytes));
  const int64_t size = static_cast<int64_t>(bytes.size());
  expect_as_the_loop(bytes, h, {{0, 0}}, 0, size);
  expect_as_the_loop(bytes, h, {{0, 0}, {0, 0}}, 3, size);
}

// A read that fails: the prompt is asked once, from the main thread, and
// after Retry the count is the same.
TEST_F(MatchCountThreadsTest, AFailedReadIsAskedOnceOnTheMainThread) {
  std::string bytes = random_bytes(static_cast<size_t>(5 * mib), 2);
  for (int64_t at = 1000; at + 3 < 5 * mib; at += 777777)
    bytes.replace(static_cast<size_t>(at), 3, "QQQ");
  const int h = open(make_file(bytes));
  const std::vector<int64_t> want = loop_matches(bytes, literal("QQQ"), 0, 5 * mib);
  main_thread = std::this_thread::get_id();
  set_critical_handler(retry_counted);
  for (const int threads : thread_counts) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    asked = 0;
    asked_off_the_main_thread = false;
    host_.reads_before_failing = 2;
    host_.failing_reads = 1;
    const counted c = count_of(h, 5 * mib, literal("QQQ"), 0, 5 * mib, threads);
    EXPECT_EQ(c.starts, want);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(asked_off_the_main_thread);
    EXPECT_EQ(host_.failing_reads, 0);
  }
  set_critical_handler(nullptr);
}

}  // namespace
}  // namespace morva
