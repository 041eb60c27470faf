// The comparison's scans and the run skip with their blocks read by
// threads: whatever the count of threads, each finds and counts what a
// byte-by-byte loop over the same bytes does, over holes and where the
// file system cannot tell them, after a failed read (asked once, on the
// main thread) and in a file cut short.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/scan_files.h"
#include "tools/difference_scan.h"
#include "tools/run_skip.h"

namespace morva {
namespace {

using ThreadedScansTest = ScanFilesTest;

constexpr int64_t mib = 1 << 20;
// Every scan below runs once with each of these, and the expected result is worked out without
// regard to the count.
constexpr int thread_counts[] = {0, 1, 2, 7};

std::string random_bytes(size_t n, uint32_t seed) {
  // The standard fixes this generator's sequence, so a seed gives the same bytes on every run and
  // a failure can be repeated.
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(rng());
  return s;
}

std::string with_changes(std::string s, std::vector<int64_t> at) {
  // XOR with a value other than zero changes the byte whatever it was. A position listed twice
  // would be changed back.
  for (const int64_t p : at) s[static_cast<size_t>(p)] = static_cast<char>(s[p] ^ 0x5A);
  return s;
}

// Two files as the scans see them, byte by byte: where each offset differs.
struct pair_of_files {
  // Offset p of the first file is compared with p + shift of the second. With shift 10, start is
  // -10, where the second file's byte 0 lies. The order of these members matters: end is worked
  // out from size_a and size_b, which must be initialised before it.
  int64_t size_a, size_b, shift, start, end;
  std::vector<char> differs;  // from `start`, one a byte
  pair_of_files(const std::string& a, const std::string& b, int64_t shift_by)
      : size_a(static_cast<int64_t>(a.size())),
        size_b(static_cast<int64_t>(b.size())),
        shift(shift_by),
        start(std::min<int64_t>(0, -shift_by)),
        end(std::max(size_a, size_b - shift_by)) {
    for (int64_t p = start; p < end; ++p) {
      // A byte that only one file has counts as a difference, so a longer file differs all along
      // its tail.
      const bool has_a = p >= 0 && p < size_a, has_b = p + shift >= 0 && p + shift < size_b;
      differs.push_back(has_a != has_b ||
                        (has_a && a[static_cast<size_t>(p)] != b[static_cast<size_t>(p + shift)]));
    }
  }
  bool at(int64_t p) const { return differs[static_cast<size_t>(p - start)] != 0; }
  // Gives the first offset at or after from, or at or before it when going back, and -1 when there
  // is none. Offsets below 0 are not searched, though count() includes them.
  int64_t next(int64_t from, bool backward, bool agreeing) const {
    if (!backward) {
      for (int64_t p = std::max<int64_t>(from, 0); p < end; ++p) {
        // One test serves both kinds of search: with agreeing false it stops where the files
        // differ, with agreeing true where they are equal.
        if (at(p) != agreeing) return p;
      }
      return -1;
    }
    for (int64_t p = std::min(from, end - 1); p >= 0; --p) {
      if (at(p) != agreeing) return p;
    }
    return -1;
  }
  // Bytes, runs, first and last, as the count reports them.
  std::string count() const {
    // Offsets that differ as no, yes, yes, no, yes from 0 give "3 in 2, 1 to 4": a run is counted
    // only where a difference follows an agreement.
    int64_t bytes = 0, runs = 0, first = 0, last = 0;
    bool before = false;
    for (int64_t p = start; p < end; ++p) {
      const bool d = at(p);
      if (d && bytes++ == 0) first = p;
      if (d) last = p;
      if (d && !before) ++runs;
      before = d;
    }
    return std::to_string(bytes) + " in " + std::to_string(runs) + ", " + std::to_string(first) +
           " to " + std::to_string(last);
  }
};

std::string counted(difference_count& c) {
  while (!c.step()) {
  }
  EXPECT_FALSE(c.failed());
  return std::to_string(c.bytes()) + " in " + std::to_string(c.runs()) + ", " +
         std::to_string(c.bytes() > 0 ? c.first() : 0) + " to " +
         std::to_string(c.bytes() > 0 ? c.last() : 0);
}

int64_t scanned(difference_scan& scan) {
  while (!scan.step()) {
  }
  // A failed scan also reports -1, so without this check a failure would pass for a search that
  // rightly found nothing.
  EXPECT_FALSE(scan.failed());
  return scan.found();
}

int64_t skipped(run_scan& scan) {
  while (!scan.step()) {
  }
  return scan.found();
}

// Every direction, both kinds of scan and starts around the blocks' edges,
// at each count of threads, and the count.
void expect_scans_as_the_loop(const pair_of_files& f, int ha, int hb,
                              const std::vector<int64_t>& froms) {
  for (const bool backward : {false, true}) {
    for (const bool agreeing : {false, true}) {
      for (const int64_t from : froms) {
        // The loop's answer is worked out once for each start and is then the same for every count
        // of threads.
        const int64_t want = f.next(from, backward, agreeing);
        for (const int threads : thread_counts) {
          SCOPED_TRACE(std::to_string(threads) + " threads, from " + std::to_string(from) +
                       (backward ? ", back" : "") + (agreeing ? ", agreeing" : ""));
          difference_scan scan(ha, f.size_a, hb, f.size_b, from, {f.shift, backward, agreeing},
                               threads);
          // Makes sure the scan really uses the count asked for, or the rounds might all be
          // testing the same thing.
          EXPECT_EQ(scan.threads(), threads);
          EXPECT_EQ(scanned(scan), want);
        }
      }
    }
  }
  const std::string want = f.count();
  for (const int threads : thread_counts) {
    SCOPED_TRACE(std::to_string(threads) + " threads, the count");
    difference_count count(ha, f.size_a, hb, f.size_b, f.shift, threads);
    EXPECT_EQ(counted(count), want);
  }
}

TEST_F(ThreadedScansTest, DifferencesAsTheLoopFindsThemWhateverTheThreads) {
  // The 77 extra bytes leave a short last block after three of a full MiB.
  const std::string base = random_bytes(3 * mib + 77, 1);
  const int64_t size = static_cast<int64_t>(base.size());
  std::string run = base;  // a run of differences across the second block's edge
  // Inverting every bit makes each of the 600 bytes differ, so the run has no chance agreement
  // inside it.
  for (int64_t p = 2 * mib - 300; p < 2 * mib + 300; ++p) run[p] = static_cast<char>(~run[p]);
  // With shift 10, byte 5000 of the first file meets byte 5010 of the second, just after the
  // inserted digits, and everything from there on agrees.
  const std::string inserted = base.substr(0, 5000) + "0123456789" + base.substr(5000);
  const struct {
    const char* what;
    std::string b;
    int64_t shift;
  } cases[] = {
      {"the same", base, 0},
      {"on both sides of blocks' edges",
       with_changes(base, {mib - 1, mib, 2 * mib + 211, size - 1}), 0},
      {"a run across a block's edge", run, 0},
      {"the second longer", base + "tail", 0},
      {"the second shorter by more than a block", base.substr(0, mib + 5), 0},
      {"shifted past bytes inserted", inserted, 10},
      {"shifted back", base.substr(37), -37},
  };
  int serial = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The number in the names gives each case its own pair of files.
    const std::string n = std::to_string(serial++);
    const int ha = open(make_file(base, "a" + n));
    const int hb = open(make_file(c.b, "b" + n));
    expect_scans_as_the_loop(pair_of_files(base, c.b, c.shift), ha, hb,
                             {0, mib - 1, mib, 2 * mib + 5, size - 1, size + 10});
  }
}

// Holes both files have, holes only one has, and the same files where the
// file system cannot tell: holes are zeros, whoever reads them.
TEST_F(ThreadedScansTest, HolesWhateverTheThreads) {
  const int64_t size = 9 * mib;
  const std::string data = random_bytes(mib + 100, 2);
  // Data lies at the start, from 10 bytes past 4 MiB, and in the last 1000 bytes, with zeros
  // between. The second piece starts off a block's edge, so one block holds both hole and data.
  const std::vector<std::pair<int64_t, std::string>> pieces = {
      {0, data}, {4 * mib + 10, data}, {size - 1000, data.substr(0, 1000)}};
  const std::string pa = make_sparse(size, pieces, "a.bin");
  std::vector<std::pair<int64_t, std::string>> other = pieces;
  // The second file differs at the first byte of its middle piece and 700000 bytes further on, and
  // below gets data where the first file has only zeros.
  other[1].second = with_changes(data, {0, 700000});
  other.push_back({7 * mib, "in a hole of the first"});
  const std::string pb = make_sparse(size, other, "b.bin");
  if (pa.empty() || pb.empty()) GTEST_SKIP() << "no sparse files here";
  const std::string a = read_whole(pa), b = read_whole(pb);
  const int ha = open(pa), hb = open(pb);
  // The same open files are scanned twice; holes_unknown only makes seek_data fail, so the bytes,
  // and with them the answers, stay the same.
  for (const bool unknown : {false, true}) {
    SCOPED_TRACE(unknown ? "holes not known" : "holes known");
    host_.holes_unknown = unknown;
    expect_scans_as_the_loop(pair_of_files(a, b, 0), ha, hb,
                             {0, mib + 100, 4 * mib, 5 * mib, 7 * mib + 30, size - 1});
    // The run skip over the zeros, holes or read, both ways.
    for (const int threads : thread_counts) {
      for (const auto& [from, forward] :
           std::vector<std::pair<int64_t, bool>>{{mib + 100, true},
                                                 {4 * mib, false},
                                                 {4 * mib + 9, false},
                                                 {6 * mib, true},
                                                 {size - 1001, false},
                                                 {7 * mib + 30, true}}) {
        SCOPED_TRACE(std::to_string(threads) + " threads, from " + std::to_string(from));
        int64_t want = -1;
        const uint8_t byte = static_cast<uint8_t>(b[static_cast<size_t>(from)]);
        // Each start must lie among the zeros, or the skip would be over a run of some data byte
        // and test nothing about holes. 7 MiB + 30, for instance, is just past the 22 bytes of
        // text.
        ASSERT_EQ(byte, 0);
        // The loop begins at from itself, which cannot differ from its own byte; the scan is given
        // that byte and begins at its neighbour.
        for (int64_t p = from; forward ? p < size : p >= 0; p += forward ? 1 : -1) {
          if (static_cast<uint8_t>(b[static_cast<size_t>(p)]) != byte) {
            want = p;
            break;
          }
        }
        run_scan scan(hb, size, byte, forward ? from + 1 : from - 1, forward, threads);
        EXPECT_EQ(skipped(scan), want);
      }
    }
  }
}

TEST_F(ThreadedScansTest, RunSkipAsTheLoopFindsWhateverTheThreads) {
  std::string bytes(5 * mib + 30, '\0');
  // Single ones at a block's first byte, inside a block and at a block's last byte end the runs of
  // zeros: from mib + 1 the answer is 2 * mib + 100 forward and mib back.
  for (const int64_t p : {mib, 2 * mib + 100, 3 * mib - 1}) bytes[static_cast<size_t>(p)] = 1;
  // This run of 0xFF covers a whole block and reaches into both neighbours. From 4 * mib + 5 the
  // skip ends at 5 * mib + 1 forward and at 4 * mib - 65 back.
  std::fill(bytes.begin() + 4 * mib - 64, bytes.begin() + 5 * mib + 1, '\xFF');
  const int64_t size = static_cast<int64_t>(bytes.size());
  const int handle = open(make_file(bytes));
  for (const int threads : thread_counts) {
    for (const int64_t from : {int64_t{0}, mib - 1, mib + 1, 2 * mib + 101, 3 * mib, 4 * mib - 64,
                               4 * mib + 5, 5 * mib, size - 1}) {
      for (const bool forward : {true, false}) {
        SCOPED_TRACE(std::to_string(threads) + " threads, from " + std::to_string(from) +
                     (forward ? "" : ", back"));
        const char byte = bytes[static_cast<size_t>(from)];
        // Stays -1 when the run reaches the end of the file, as it does going back from 0 or
        // forward from the last byte. The scan then starts at -1 or at size, with nothing left to
        // look at.
        int64_t want = -1;
        for (int64_t p = from; forward ? p < size : p >= 0; p += forward ? 1 : -1) {
          if (bytes[static_cast<size_t>(p)] != byte) {
            want = p;
            break;
          }
        }
        run_scan scan(handle, size, static_cast<uint8_t>(byte), forward ? from + 1 : from - 1,
                      forward, threads);
        EXPECT_EQ(scan.threads(), threads);
        EXPECT_EQ(skipped(scan), want);
      }
    }
  }
}

// A read that fails (the third of the main thread's): the prompt is asked
// once, from the main thread, and after Retry the result is the same.
TEST_F(ThreadedScansTest, AFailedReadIsAskedOnceOnTheMainThread) {
  const std::string a = random_bytes(6 * mib, 3);
  const std::string b = with_changes(a, {5 * mib + 3});
  std::string zeros(6 * mib, '\0');
  // The only byte that is not zero is the last, so the run skip has to get through all six blocks,
  // past the failed read, to find it.
  zeros.back() = 'Q';
  const int ha = open(make_file(a, "a.bin")), hb = open(make_file(b, "b.bin"));
  const int hz = open(make_file(zeros, "z.bin"));
  main_thread = std::this_thread::get_id();
  set_critical_handler(retry_counted);
  for (const int threads : thread_counts) {
    for (const int scan : {0, 1, 2}) {
      SCOPED_TRACE(std::to_string(threads) + " threads, scan " + std::to_string(scan));
      // The handler and the rounds share these, so each round clears them first.
      asked = 0;
      asked_off_the_main_thread = false;
      // While a fault is planted, reads on other threads fail without using it up. Only the main
      // thread's reads count down, so the third of them fails whatever the threads do.
      host_.reads_before_failing = 2;
      host_.failing_reads = 1;
      if (scan == 0) {
        difference_scan s(ha, 6 * mib, hb, 6 * mib, 0, {}, threads);
        EXPECT_EQ(scanned(s), 5 * mib + 3);
      } else if (scan == 1) {
        difference_count c(ha, 6 * mib, hb, 6 * mib, 0, threads);
        // The one changed byte is at 5 * 1048576 + 3 = 5242883.
        EXPECT_EQ(counted(c), "1 in 1, 5242883 to 5242883");
      } else {
        run_scan s(hz, 6 * mib, 0, 0, true, threads);
        EXPECT_EQ(skipped(s), 6 * mib - 1);
      }
      EXPECT_EQ(asked, 1);
      EXPECT_FALSE(asked_off_the_main_thread);
      // Shows that the fault was really met; a fault left over would also spoil the next round.
      EXPECT_EQ(host_.failing_reads, 0);
    }
  }
  // The next test needs failed reads to go unanswered, so the handler must not outlive this one.
  set_critical_handler(nullptr);
}

// Without a handler a failed read fails the scan; where the file was cut
// short after the scan began, the comparison's scans fail too and the run
// skip ends where the file now does. A stop keeps how far the scan got.
TEST_F(ThreadedScansTest, FailuresCutsAndStopsWhateverTheThreads) {
  const std::string a = random_bytes(6 * mib, 4);
  const std::string pa = make_file(a, "a.bin"), pb = make_file(a, "b.bin");
  const std::string pz = make_file(std::string(6 * mib, 'z'), "z.bin");
  const int ha = open(pa), hb = open(pb), hz = open(pz);
  for (const int threads : thread_counts) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    // Each block takes a read from either file, so the fourth read is the second file's second
    // block, and only the first block is finished.
    host_.reads_before_failing = 3;
    host_.failing_reads = 1;
    difference_scan scan(ha, 6 * mib, hb, 6 * mib, 0, {}, threads);
    while (!scan.step()) {
    }
    EXPECT_TRUE(scan.failed());
    EXPECT_EQ(scan.found(), -1);
    EXPECT_EQ(scan.reached(), mib);  // the block before the failed one's
    // Five reads pass and the sixth fails, in the third block, which leaves two blocks counted.
    host_.reads_before_failing = 5;
    host_.failing_reads = 1;
    difference_count count(ha, 6 * mib, hb, 6 * mib, 0, threads);
    while (!count.step()) {
    }
    EXPECT_TRUE(count.failed());
    EXPECT_EQ(count.done(), 2 * mib);

    // The file shrinks under its open handle while the scan is still told 6 MiB. The fifth block
    // has only 9 bytes left on this side, so the comparison gets no further than 4 MiB.
    ASSERT_EQ(::truncate(pb.c_str(), 4 * mib + 9), 0);
    difference_scan cut(ha, 6 * mib, hb, 6 * mib, 0, {}, threads);
    while (!cut.step()) {
    }
    EXPECT_TRUE(cut.failed());
    EXPECT_EQ(cut.reached(), 4 * mib);
    // Writes the bytes back into the same file, so that hb sees the full length again for the next
    // count of threads. The temporary stream closes, and so flushes, at the end of the statement.
    std::ofstream(pb, std::ios::binary) << a;

    ASSERT_EQ(::truncate(pz.c_str(), 3 * mib + 9), 0);
    run_scan skip(hz, 6 * mib, 'z', 0, true, threads);
    EXPECT_EQ(skipped(skip), -1);
    // The run skip does count the 9 bytes it got from the short block, unlike the comparison
    // above, which stops at the last whole block.
    EXPECT_EQ(skip.reached(), 3 * mib + 9);
    std::ofstream(pz, std::ios::binary) << std::string(6 * mib, 'z');

    run_scan stopped(hz, 6 * mib, 'z', 0, true, threads);
    // Each step moves on by one block, so two steps reach 2 MiB. After stop() the next step says
    // the scan is over, with nothing found.
    EXPECT_FALSE(stopped.step());
    EXPECT_FALSE(stopped.step());
    stopped.stop();
    EXPECT_TRUE(stopped.step());
    EXPECT_EQ(stopped.reached(), 2 * mib);
    EXPECT_EQ(stopped.found(), -1);
  }
}

}  // namespace
}  // namespace morva
