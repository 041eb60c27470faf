// Where two files next differ: a table of cases over real files, through
// the file layer.
#include "tools/difference_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/matcher.h"
#include "tests/editor_fixture.h"

namespace morva {
namespace {

using DifferenceScanTest = EditorTest;

// Each case writes two real files, scans from an offset in the first and expects the offset of the
// next differing byte, or -1 where there is none. A place that only one file has counts as a
// difference: with a second file of 5000 bytes, the same as far as it goes, the answer is 5000.
TEST_F(DifferenceScanTest, TheNextDifference) {
  // Three whole MiB and a tail of 100 bytes, so that cases can fall on either side of a block's
  // end and the scan also finishes on a partial block.
  const std::string base = pattern_bytes(3 * 1048576 + 100);
  const auto with = [&base](std::vector<size_t> changed) {
    std::string b = base;
    // XOR with a non-zero value alters the byte whatever it held. A place listed twice would be
    // put back, so the places in a case must be distinct.
    for (const size_t at : changed) b[at] = static_cast<char>(b[at] ^ 0x55);
    return b;
  };
  const int64_t size = static_cast<int64_t>(base.size());
  const struct {
    const char* what;
    std::string a, b;
    int64_t from;
    int64_t want;
  } cases[] = {
      {"the same", base, base, 0, -1},
      {"the first byte", base, with({0}), 0, 0},
      {"the last byte", base, with({base.size() - 1}), 0, size - 1},
      {"the last of a 64-byte step", base, with({63}), 0, 63},
      {"the first of the next step", base, with({64}), 0, 64},
      // The first byte of each 16-byte compare of a step.
      {"a step's second compare", base, with({128 + 16}), 0, 128 + 16},
      {"a step's third compare", base, with({128 + 32}), 0, 128 + 32},
      {"a step's fourth compare", base, with({128 + 48}), 0, 128 + 48},
      {"a block's last byte", base, with({1048575}), 0, 1048575},
      {"the next block's first byte", base, with({1048576}), 0, 1048576},
      {"from past one, the next", base, with({10, 2097152 + 7}), 11, 2097152 + 7},
      {"from the difference itself", base, with({10}), 10, 10},
      {"the second shorter, the same before", base, base.substr(0, 5000), 0, 5000},
      {"the first shorter", base.substr(0, 70), base, 0, 70},
      {"one empty", "", "abc", 0, 0},
      {"both empty", "", "", 0, -1},
      {"from past both ends", "abc", "abc", 5, -1},
  };
  int serial = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The number keeps the names of the cases apart: a0 and b0, then a1 and b1.
    const std::string n = std::to_string(serial++);
    const std::string pa = make_file(c.a, std::string("a").append(n));
    const std::string pb = make_file(c.b, std::string("b").append(n));
    const int ha = file_open(pa.c_str(), file_mode::read_only);
    const int hb = file_open(pb.c_str(), file_mode::read_only);
    difference_scan scan(ha, file_length(ha), hb, file_length(hb), c.from);
    // Counts only the calls that returned false; the one that ends the scan is left out. Equal
    // files of 3 MiB and 100 bytes are the longest way to go, and they must fit the bound of 4
    // below.
    int steps = 0;
    while (!scan.step()) ++steps;
    EXPECT_EQ(scan.found(), c.want);
    // A scan that failed also answers -1, so the cases that want -1 need this check to tell "no
    // difference" from "not read".
    EXPECT_FALSE(scan.failed());
    EXPECT_LE(steps, 4);  // a MiB a step
    file_close(ha);
    file_close(hb);
  }
}

// Back as well as forward, the end of a run as well as its start, and with
// the second file's bytes shifted against the first's.
TEST_F(DifferenceScanTest, BackAgreeingAndShifted) {
  const std::string base = pattern_bytes(2 * 1048576 + 300);
  std::string changed = base;
  // Twenty bytes, 1048570 to 1048589, lying across the block end at 1048576. Going back, the
  // nearest agreeing byte is therefore 1048569; going forward it is 1048590.
  for (size_t at = 1048570; at < 1048590; ++at) changed[at] = static_cast<char>(changed[at] ^ 1);
  const int64_t size = static_cast<int64_t>(base.size());
  // 100 bytes inserted at 5000, each unlike the byte of the first file
  // that is shifted against it.
  std::string filler = base.substr(4900, 100);
  // With a shift of 100, filler byte k at 5000 + k stands against byte 4900 + k of the first file,
  // the very byte it was copied from. Flipping every bit makes all 100 places differ, which puts
  // the insert's last differing byte at 4999 in the first file's offsets.
  for (char& c : filler) c = static_cast<char>(c ^ 0xFF);
  const std::string inserted = std::string(base, 0, 5000) + filler + base.substr(5000);
  using way = difference_scan::way;
  const struct {
    const char* what;
    // References save a copy of the 2 MiB strings for each case. The substr temporaries live as
    // long as the array because they are bound inside a braced initializer.
    const std::string &a, &b;
    // The braces in the cases give the shift, whether to go back, and whether to look for an
    // agreeing byte instead of a differing one.
    way how;
    int64_t from, want;
  } cases[] = {
      {"back to a run's last byte", base, changed, {0, true, false}, size - 1, 1048589},
      {"back from inside a run", base, changed, {0, true, false}, 1048580, 1048580},
      {"back past the run's start", base, changed, {0, true, true}, 1048580, 1048569},
      {"back, nothing before", base, changed, {0, true, false}, 1048569, -1},
      {"back from offset 0, the same", base, base, {0, true, false}, 0, -1},
      {"back from offset 0, differing", base, changed, {0, true, true}, 0, 0},
      {"the run's end forward", base, changed, {0, false, true}, 1048575, 1048590},
      {"forward, agreeing at once", base, changed, {0, false, true}, 7, 7},
      {"the shorter's end agrees nowhere", base, base.substr(0, 100), {0, false, true}, 100, -1},
      {"back from past the shorter's end",
       base.substr(0, 100),
       base,
       {0, true, true},
       size - 1,
       99},
      {"shifted by the bytes inserted: the same", base, inserted, {100, false, false}, 5000, -1},
      {"shifted, before the insert it differs", base, inserted, {100, false, false}, 0, 0},
      {"shifted, back to the insert's last byte", base, inserted, {100, true, false}, 6000, 4999},
      {"shifted back: the second starts later", inserted, base, {-100, false, false}, 0, 0},
      {"shifted back: the same from the insert", inserted, base, {-100, false, false}, 5100, -1},
      {"shifted back, back over the start", inserted, base, {-100, true, false}, 99, 99},
  };
  int serial = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string n = std::to_string(serial++);
    const std::string pa = make_file(c.a, std::string("sa").append(n));
    const std::string pb = make_file(c.b, std::string("sb").append(n));
    const int ha = file_open(pa.c_str(), file_mode::read_only);
    const int hb = file_open(pb.c_str(), file_mode::read_only);
    // Offsets are the first file's, and offset p is compared with p plus the shift in the second.
    // With a shift of -100, offset 99 falls on -1, before the second file's start, so it differs;
    // offset 5100 falls on 5000, where the two agree again.
    difference_scan scan(ha, file_length(ha), hb, file_length(hb), c.from, c.how);
    while (!scan.step()) {
    }
    EXPECT_EQ(scan.found(), c.want);
    file_close(ha);
    file_close(hb);
  }
}

// The buffer compares, every place in and around a 64-byte step, at every
// alignment of the two buffers and every width of compare the processor
// has.
TEST_F(DifferenceScanTest, FirstAndLastWhereOverEveryPlace) {
  // Halves the width each pass, so 64 is followed by 32 and 16. A processor whose widest is 32
  // starts there.
  for (int width = widest_scan(); width >= 16; width /= 2) {
    limit_scan_width(width);
    SCOPED_TRACE("width " + std::to_string(width));
    for (int align = 0; align < 64; ++align) {
      // The second buffer at another alignment than the first.
      const size_t off_a = static_cast<size_t>(align), off_b = static_cast<size_t>(63 - align);
      // Lengths below, at and just above one 64-byte step, and one of three steps with 8 bytes
      // over.
      for (int n : {1, 63, 64, 65, 200}) {
        // The 64 spare bytes leave room for the largest offset, 63, with all n bytes after it. At
        // the start a and b agree everywhere (7 and 7), while a and c agree nowhere (7 and 9).
        std::vector<uint8_t> ha(static_cast<size_t>(n) + 64, 7), hb = ha, hc(ha.size(), 9);
        uint8_t *a = ha.data() + off_a, *b = hb.data() + off_b, *c = hc.data() + off_b;
        for (int at = 0; at < n; ++at) {
          b[at] = 8;
          c[at] = 7;
          // The last argument picks what is sought: true for a differing byte, false for an
          // agreeing one. With a single such place, the search from the front and the one from the
          // back must both land on it.
          ASSERT_EQ(first_where(a, b, n, true), at) << "align " << align << ", n " << n;
          ASSERT_EQ(last_where(a, b, n, true), at) << "align " << align << ", n " << n;
          // The other way round: all differ but one.
          ASSERT_EQ(first_where(a, c, n, false), at) << "align " << align << ", n " << n;
          ASSERT_EQ(last_where(a, c, n, false), at) << "align " << align << ", n " << n;
          // Puts both buffers back, so that the next round again has one odd place only.
          b[at] = 7;
          c[at] = 9;
        }
        // With no such place left, the forward search answers n and the backward one -1, so
        // callers must test for a different value in each.
        ASSERT_EQ(first_where(a, b, n, true), n);
        ASSERT_EQ(last_where(a, b, n, true), -1);
        ASSERT_EQ(first_where(a, c, n, false), n);
        ASSERT_EQ(last_where(a, c, n, false), -1);
      }
    }
  }
  // The loop leaves the limit at its narrowest width, and it would stay so for the tests that run
  // after this one.
  limit_scan_width(64);
}

// The nearest place, either way within reach, where the bytes stand.
TEST_F(DifferenceScanTest, NearestAgreement) {
  // 32 bytes without a dot, and with halves that differ in case, so the filler cannot match and
  // neither half can pass for the other.
  const std::string needle = "0123456789abcdef0123456789ABCDEF";
  const auto at = [&needle](std::vector<size_t> places) {
    std::string hay(300000, '.');
    // Replaces as many bytes as it writes, so the length stays 300000 and later places keep their
    // offsets.
    for (const size_t p : places) hay.replace(p, needle.size(), needle);
    return hay;
  };
  // The reach is inclusive both ways: from 100000 it takes in 34464 to 165536, and a match one
  // byte further out gives -1.
  constexpr int64_t reach = 65536;
  const struct {
    const char* what;
    std::string hay;
    int64_t centre, want;
  } cases[] = {
      {"at the centre", at({1000, 100000}), 100000, 100000},
      {"the nearer, after", at({90000, 100100}), 100000, 100100},
      {"the nearer, before", at({99900, 110000}), 100000, 99900},
      {"a tie: the one before", at({99900, 100100}), 100000, 99900},
      {"at the reach's far end", at({100000 + reach}), 100000, 100000 + reach},
      {"just past the reach", at({100000 + reach + 1}), 100000, -1},
      {"at the reach's near end", at({100000 - reach}), 100000, 100000 - reach},
      {"just before the reach", at({100000 - reach - 1}), 100000, -1},
      {"near the file's start", at({3}), 10, 3},
      {"at the file's end", at({300000 - 32}), 299990, 300000 - 32},
      {"nowhere", at({}), 100000, -1},
  };
  int serial = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = make_file(c.hay, std::string("hay").append(std::to_string(serial++)));
    const int h = file_open(path.c_str(), file_mode::read_only);
    // The centre need not be a place where the needle fits: 299990 is past the last possible
    // start, 299968, which must still be found. Near the file's start the reach would go below 0,
    // and the match at 3 must be found all the same.
    EXPECT_EQ(nearest_agreement(reinterpret_cast<const uint8_t*>(needle.data()), 32, h,
                                file_length(h), c.centre, reach),
              c.want);
    file_close(h);
  }
}

// Every difference counted: bytes, runs (one that goes on across a step,
// a block, or into the longer file's tail is one), the first and the last,
// and each file's own first and last differing byte in its own offsets.
TEST_F(DifferenceScanTest, CountEveryDifference) {
  const std::string base = pattern_bytes(1048576 + 300);
  const int64_t size = static_cast<int64_t>(base.size());
  const auto with = [&base](std::vector<size_t> changed) {
    std::string b = base;
    for (const size_t at : changed) b[at] = static_cast<char>(b[at] ^ 0x55);
    return b;
  };
  const auto span = [](int64_t first, int64_t last) {
    return std::to_string(first) + " to " + std::to_string(last);
  };
  const struct {
    const char* what;
    std::string b;
    int64_t shift;
    // The first and last are in the first file's offsets and can be negative. With "xy" put before
    // the second file and a shift of 2, those two bytes stand against -2 and -1.
    int64_t bytes, runs, first, last;
    // Each file's own span covers only bytes that file has. In the last case the first file has
    // just byte 10, while the second has 0 to 12, its byte 12 being the one against 10.
    std::string in_a, in_b;
  } cases[] = {
      {"the same", base, 0, 0, 0, 0, 0, "none", "none"},
      {"across a 64-byte step", with({63, 64}), 0, 2, 1, 63, 64, span(63, 64), span(63, 64)},
      {"two runs a step apart", with({0, 127}), 0, 2, 2, 0, 127, span(0, 127), span(0, 127)},
      {"a run to a step's end, a clean step, a run", with({63, 128}), 0, 2, 2, 63, 128,
       span(63, 128), span(63, 128)},
      {"across a block", with({1048575, 1048576}), 0, 2, 1, 1048575, 1048576,
       span(1048575, 1048576), span(1048575, 1048576)},
      {"the longer's tail", base + "xyz", 0, 3, 1, size, size + 2, "none", span(size, size + 2)},
      {"the last byte and the tail", with({base.size() - 1}) + "xyz", 0, 4, 1, size - 1, size + 2,
       span(size - 1, size - 1), span(size - 1, size + 2)},
      {"the shorter second", base.substr(0, 1000), 0, size - 1000, 1, 1000, size - 1,
       span(1000, size - 1), "none"},
      {"shifted: bytes before the first's start", "xy" + base, 2, 2, 1, -2, -1, "none", span(0, 1)},
      {"shifted: those and a byte of both", "xy" + with({10}), 2, 3, 2, -2, 10, span(10, 10),
       span(0, 12)},
  };
  // Set outside the width loop, so the names run on from one width to the next: the second pass
  // begins at ca10.
  int serial = 0;
  for (int width = widest_scan(); width >= 16; width /= 2) {
    limit_scan_width(width);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", width " + std::to_string(width));
      const std::string n = std::to_string(serial++);
      const std::string pa = make_file(base, std::string("ca").append(n));
      const std::string pb = make_file(c.b, std::string("cb").append(n));
      const int ha = file_open(pa.c_str(), file_mode::read_only);
      const int hb = file_open(pb.c_str(), file_mode::read_only);
      // The fifth argument here is the shift, where the scan takes its starting offset; the count
      // always covers both files whole.
      difference_count count(ha, file_length(ha), hb, file_length(hb), c.shift);
      while (!count.step()) {
      }
      EXPECT_FALSE(count.failed());
      EXPECT_EQ(count.bytes(), c.bytes);
      EXPECT_EQ(count.runs(), c.runs);
      // With nothing counted there is no first or last, and the zeros in that case only fill the
      // columns.
      if (c.bytes > 0) {
        EXPECT_EQ(count.first(), c.first);
        EXPECT_EQ(count.last(), c.last);
      }
      const auto text = [&span](const difference_count::span& s) {
        // An empty span is known by its byte count, not by its offsets, since 0 to 0 is also a
        // valid span of one byte.
        return s.bytes == 0 ? std::string("none") : span(s.first, s.last);
      };
      EXPECT_EQ(text(count.in_a()), c.in_a);
      EXPECT_EQ(text(count.in_b()), c.in_b);
      file_close(ha);
      file_close(hb);
    }
  }
  limit_scan_width(64);
}

// A read that fails finds nothing rather than a difference it did not see.
TEST_F(DifferenceScanTest, AFailedReadFindsNothing) {
  const std::string a = make_file(std::string(100, 'x'), "a.bin");
  const std::string b = make_file(std::string(100, 'y'), "b.bin");
  const int ha = file_open(a.c_str(), file_mode::read_only);
  const int hb = file_open(b.c_str(), file_mode::read_only);
  // Set once both files are open, so that the fault meets the scan's own reading. The files differ
  // at every byte, and a scan that overlooked the fault would answer 0.
  host_.failing_reads = 1;
  difference_scan scan(ha, 100, hb, 100, 0);
  while (!scan.step()) {
  }
  EXPECT_TRUE(scan.failed());
  EXPECT_EQ(scan.found(), -1);
  // The count too: it counts nothing it did not read.
  host_.failing_reads = 1;
  // The fault is armed afresh for the count, on the same two handles. Without it all 100 bytes
  // would be counted.
  difference_count count(ha, 100, hb, 100, 0);
  while (!count.step()) {
  }
  EXPECT_TRUE(count.failed());
  EXPECT_EQ(count.bytes(), 0);
  file_close(ha);
  file_close(hb);
}

}  // namespace
}  // namespace morva
