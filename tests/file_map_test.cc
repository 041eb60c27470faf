// The map of a file: the slices' arithmetic, the classes on real data, the
// sample against the exact scan, holes passed unread, a stop and a failed
// read, through the file layer.
#include "tools/file_map.h"

#include <elf.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/scan_files.h"

namespace morva {
namespace {

using FileMapTest = ScanFilesTest;

std::string random_bytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(rng());
  return s;
}

// English prose: the licences every Debian system carries.
std::string english_text() {
  std::string text;
  for (const char* name : {"GPL-3", "GPL-2", "GPL-1", "LGPL-2", "LGPL-2.1", "LGPL-3", "GFDL-1.2",
                           "GFDL-1.3", "MPL-1.1", "MPL-2.0", "Apache-2.0", "Artistic"}) {
    text += ScanFilesTest::read_whole(std::string("/usr/share/common-licenses/") + name);
  }
  return text;
}

// The code of this test program: its .text section.
std::string own_code() {
  const std::string exe = ScanFilesTest::read_whole("/proc/self/exe");
  Elf64_Ehdr eh;
  if (exe.size() < sizeof eh) return "";
  std::memcpy(&eh, exe.data(), sizeof eh);
  if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64)
    return "";
  std::vector<Elf64_Shdr> sections(eh.e_shnum);
  std::memcpy(sections.data(), exe.data() + eh.e_shoff, eh.e_shnum * sizeof(Elf64_Shdr));
  const Elf64_Shdr& names = sections[eh.e_shstrndx];
  for (const Elf64_Shdr& s : sections) {
    if (std::strcmp(exe.data() + names.sh_offset + s.sh_name, ".text") == 0) {
      return exe.substr(s.sh_offset, s.sh_size);
    }
  }
  return "";
}

std::string deflated(const std::string& in) {
  uLongf size = compressBound(in.size());
  std::string out(size, '\0');
  EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                      reinterpret_cast<const Bytef*>(in.data()), in.size(), 9),
            Z_OK);
  out.resize(size);
  return out;
}

// Four-byte little-endian integers below 100: a table of counts.
std::string small_integers(size_t count) {
  std::mt19937 rng(7);
  std::string s;
  for (size_t i = 0; i < count; ++i) {
    const uint32_t v = rng() % 100;
    s.append(reinterpret_cast<const char*>(&v), 4);
  }
  return s;
}

void run(map_sample& sample) {
  while (!sample.step()) {
  }
}
void run(map_scan& scan) {
  while (!scan.step()) {
  }
}

// Each slice's counts by a plain loop over the bytes, summed up.
std::vector<slice_summary> reference(const std::string& bytes, const map_slices& slices) {
  std::vector<slice_summary> out;
  for (int64_t i = 0; i < slices.count(); ++i) {
    byte_counts counts = {};
    for (int64_t p = slices.start_of(i); p < slices.end_of(i); ++p) {
      ++counts[static_cast<uint8_t>(bytes[static_cast<size_t>(p)])];
    }
    out.push_back(summarize(counts, slice_certainty::exact));
  }
  return out;
}

void expect_same(const slice_summary& got, const slice_summary& want, int64_t slice) {
  EXPECT_EQ(got.certainty, want.certainty) << "slice " << slice;
  EXPECT_EQ(got.kind, want.kind) << "slice " << slice;
  EXPECT_DOUBLE_EQ(got.entropy, want.entropy) << "slice " << slice;
  EXPECT_DOUBLE_EQ(got.text_share, want.text_share) << "slice " << slice;
}

TEST(MapSlices, BoundariesAreExactOverEverySize) {
  const int64_t big = INT64_MAX;
  const struct {
    int64_t first, end, cells, count;
  } cases[] = {
      {0, 0, 10, 0},
      {7, 7, 10, 0},
      {0, 1, 10, 1},
      {0, 5, 10, 5},  // fewer bytes than cells: one byte a slice
      {0, 10, 10, 10},
      {0, 1000, 7, 7},
      {100, 1100, 3, 3},
      {0, 100, 0, 0},
      {0, int64_t{1} << 40, 1520, 1520},
      {0, (int64_t{1} << 40) + 7, 3, 3},
      {12345, big, 100000, 100000},
      {0, big, map_slices::most_cells + 5, map_slices::most_cells},
      {1, big, map_slices::most_cells - 1, map_slices::most_cells - 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.end) + " in " +
                 std::to_string(c.cells));
    const map_slices s(c.first, c.end, c.cells);
    ASSERT_EQ(s.count(), c.count);
    EXPECT_EQ(s.start_of(0), c.first);
    if (s.count() == 0) continue;
    EXPECT_EQ(s.start_of(s.count()), c.end);
    const unsigned __int128 bytes = static_cast<unsigned __int128>(c.end - c.first);
    const int64_t least = static_cast<int64_t>(bytes / static_cast<unsigned __int128>(c.count));
    std::vector<int64_t> picks;
    if (s.count() <= 2000) {
      for (int64_t i = 0; i <= s.count(); ++i) picks.push_back(i);
    } else {
      std::mt19937_64 rng(3);
      for (int k = 0; k < 2000; ++k) picks.push_back(static_cast<int64_t>(rng() % s.count()));
      picks.insert(picks.end(), {1, 2, s.count() - 1, s.count()});
    }
    for (const int64_t i : picks) {
      // floor(i * bytes / count) in 128 bits, the sum the slices cut at.
      const int64_t want =
          c.first + static_cast<int64_t>(static_cast<unsigned __int128>(i) * bytes /
                                         static_cast<unsigned __int128>(c.count));
      ASSERT_EQ(s.start_of(i), want) << "slice " << i;
      if (i == s.count()) continue;
      const int64_t size = s.end_of(i) - s.start_of(i);
      ASSERT_TRUE(size == least || size == least + 1) << "slice " << i << " of " << size;
      // Every byte in exactly one slice: its first and last byte in it.
      ASSERT_EQ(s.slice_of(s.start_of(i)), i);
      ASSERT_EQ(s.slice_of(s.end_of(i) - 1), i);
    }
  }
}

TEST(MapSlices, EveryByteOfASmallRangeInItsSlice) {
  for (const int64_t cells : {1, 2, 3, 7, 64, 99, 100, 101, 250}) {
    const map_slices s(50, 150, cells);
    int64_t slice = 0;
    for (int64_t p = 50; p < 150; ++p) {
      if (p == s.end_of(slice)) ++slice;
      ASSERT_EQ(s.slice_of(p), slice) << p << " in " << cells;
      ASSERT_LT(s.start_of(slice), s.end_of(slice));
    }
    EXPECT_EQ(slice, s.count() - 1);
  }
}

TEST(MapSummary, EntropyOfKnownCounts) {
  const auto with = [](std::vector<std::pair<int, uint64_t>> cs) {
    byte_counts counts = {};
    for (const auto& [b, n] : cs) counts[b] = n;
    return entropy_of(counts);
  };
  EXPECT_DOUBLE_EQ(with({}), 0.0);
  EXPECT_DOUBLE_EQ(with({{65, 1000}}), 0.0);
  EXPECT_DOUBLE_EQ(with({{0, 5}, {255, 5}}), 1.0);
  EXPECT_DOUBLE_EQ(with({{1, 1}, {2, 1}, {3, 1}, {4, 1}}), 2.0);
  // -(1/4 log 1/4 + 3/4 log 3/4)
  EXPECT_NEAR(with({{9, 1}, {10, 3}}), 0.8112781244591328, 1e-12);
  byte_counts all = {};
  for (auto& c : all) c = uint64_t{1} << 40;
  EXPECT_DOUBLE_EQ(entropy_of(all), 8.0);
}

TEST(MapSummary, CountingAgreesWithAPlainLoopAtEveryLengthAndPlace) {
  const std::string bytes = random_bytes(5000, 1) + std::string(3000, 'A');
  for (const size_t from : {0, 1, 3, 7, 4999}) {
    for (const size_t n : {0, 1, 7, 8, 9, 1023, 1024, 1025, 2047, 3001}) {
      if (from + n > bytes.size()) continue;
      byte_counts got = {}, want = {};
      got[17] = want[17] = 5;  // what the counts held is kept
      count_bytes(reinterpret_cast<const uint8_t*>(bytes.data()) + from, static_cast<int64_t>(n),
                  got);
      for (size_t i = from; i < from + n; ++i) ++want[static_cast<uint8_t>(bytes[i])];
      ASSERT_EQ(0, std::memcmp(got, want, sizeof got)) << from << "+" << n;
    }
  }
}

// The classes of real data, slices of 4 KiB and of 64 KiB, read exactly.
// Measured in 4 KiB slices: English text 4.1 to 5.1 bits a byte, all of it
// printable; zlib's output 7.8 to 7.96; random bytes 7.94 to 7.97; this
// program's code 5.2 to 6.3; the small integers 2.4.
TEST_F(FileMapTest, ClassesOfRealData) {
  const std::string english = english_text();
  const std::string code = own_code();
  if (english.size() < 150000 || code.size() < (256 << 10)) GTEST_SKIP() << "no text or code here";
  const struct {
    const char* what;
    std::string bytes;
    slice_class kind;
    // The share of slices that may be of another class: a binary's code
    // holds tables and strings among its instructions.
    double others;
  } cases[] = {
      {"English text", english + english, slice_class::text, 0},
      {"zlib output", deflated(english + code + small_integers(1 << 18)), slice_class::compressed,
       0},
      {"random bytes", random_bytes(1 << 20, 42), slice_class::compressed, 0},
      {"zeros", std::string(1 << 20, '\0'), slice_class::zeros_or_hole, 0},
      {"small integers", small_integers(1 << 18), slice_class::structured, 0},
      {"a binary's code", code, slice_class::mixed, 0.1},
  };
  for (const auto& c : cases) {
    for (const int64_t slice : {4096, 65536}) {
      SCOPED_TRACE(std::string(c.what) + ", slices of " + std::to_string(slice));
      const int64_t size = static_cast<int64_t>(c.bytes.size()) / slice * slice;
      ASSERT_GE(size, 4 * slice);
      file_map map(0, size, size / slice);
      map_scan scan(open(make_file(c.bytes)), map, 0);
      run(scan);
      ASSERT_FALSE(scan.failed());
      int64_t others = 0;
      double least = 8, most = 0;
      for (int64_t i = 0; i < map.count(); ++i) {
        ASSERT_EQ(map.at(i).certainty, slice_certainty::exact);
        others += map.at(i).kind != c.kind;
        least = std::min(least, map.at(i).entropy);
        most = std::max(most, map.at(i).entropy);
        // Code is never taken for text nor for compressed data.
        if (c.kind == slice_class::mixed) {
          EXPECT_NE(map.at(i).kind, slice_class::text) << i;
          EXPECT_NE(map.at(i).kind, slice_class::compressed) << i;
        }
      }
      EXPECT_LE(others, static_cast<int64_t>(c.others * static_cast<double>(map.count())))
          << others << " of " << map.count() << ", entropy " << least << " to " << most;
    }
  }
}

TEST_F(FileMapTest, ShortSlicesAreZerosTextOrMixed) {
  const std::string bytes = std::string("\0\0A\xff", 4) + random_bytes(1000, 5);
  file_map map(0, static_cast<int64_t>(bytes.size()), 10000);
  map_scan scan(open(make_file(bytes)), map, 0);
  run(scan);
  ASSERT_EQ(map.count(), 1004);
  EXPECT_EQ(map.at(0).kind, slice_class::zeros_or_hole);
  EXPECT_FALSE(map.at(0).hole);
  EXPECT_EQ(map.at(2).kind, slice_class::text);
  EXPECT_EQ(map.at(3).kind, slice_class::mixed);
  // 1000 random bytes are too few to tell from structured data.
  file_map whole(4, static_cast<int64_t>(bytes.size()), 1);
  map_scan all(open(make_file(bytes, "b.bin")), whole, 0);
  run(all);
  EXPECT_GT(whole.at(0).entropy, 7.5);
  EXPECT_EQ(whole.at(0).kind, slice_class::mixed);
}

// On files of one kind all through, the sample says what the exact scan
// says, within a little of its entropy.
TEST_F(FileMapTest, TheSampleAgreesWithTheExactScanOnEvenFiles) {
  const std::string english = english_text();
  if (english.size() < 150000) GTEST_SKIP() << "no text here";
  std::string text;
  while (text.size() < (8u << 20)) text += english;
  const struct {
    const char* what;
    std::string bytes;
    slice_class kind;
  } cases[] = {
      {"random bytes", random_bytes(8 << 20, 9), slice_class::compressed},
      {"text", text, slice_class::text},
      {"zeros", std::string(8 << 20, '\0'), slice_class::zeros_or_hole},
      {"small integers", small_integers(2 << 20), slice_class::structured},
  };
  for (const auto& c : cases) {
    for (const int64_t cells : {16, 1520, 10000}) {
      SCOPED_TRACE(std::string(c.what) + " in " + std::to_string(cells) + " cells");
      const int handle = open(make_file(c.bytes));
      const int64_t size = static_cast<int64_t>(c.bytes.size());
      file_map map(0, size, cells);
      map_sample sample(handle, map);
      host_.bytes_read = 0;
      run(sample);
      ASSERT_FALSE(sample.failed());
      EXPECT_LE(host_.bytes_read, map_sample::sample_budget);
      EXPECT_EQ(host_.bytes_read, sample.bytes_read());
      // A slice no longer than a sample is read whole: exact.
      const int64_t per_slice =
          std::min(map_sample::sample_budget / cells, map_sample::sample_most);
      std::vector<slice_summary> sampled;
      for (int64_t i = 0; i < map.count(); ++i) {
        const int64_t bytes = map.slices().end_of(i) - map.slices().start_of(i);
        ASSERT_EQ(map.at(i).certainty,
                  bytes <= per_slice ? slice_certainty::exact : slice_certainty::estimated)
            << i;
        sampled.push_back(map.at(i));
      }
      map_scan scan(handle, map);
      run(scan);
      const std::vector<slice_summary> want = reference(c.bytes, map.slices());
      for (int64_t i = 0; i < map.count(); ++i) {
        expect_same(map.at(i), want[static_cast<size_t>(i)], i);
        // Slices of 838 bytes (8 MiB over 10000 cells) are too short to
        // tell compressed from structured: mixed.
        const bool short_slice =
            map.slices().end_of(i) - map.slices().start_of(i) < entropy_bytes_least;
        const slice_class kind =
            short_slice && (c.kind == slice_class::compressed || c.kind == slice_class::structured)
                ? slice_class::mixed
                : c.kind;
        EXPECT_EQ(sampled[static_cast<size_t>(i)].kind, kind) << i;
        EXPECT_EQ(map.at(i).kind, kind) << i;
        EXPECT_NEAR(sampled[static_cast<size_t>(i)].entropy, map.at(i).entropy, 0.25) << i;
      }
    }
  }
}

// Data and holes of every size against slices of every size, counted by
// threads or without: every slice as a plain count of its bytes says.
TEST_F(FileMapTest, TheExactScanCountsEveryByteOfEverySlice) {
  const int64_t size = (int64_t{12} << 20) + 12345;
  std::vector<std::pair<int64_t, std::string>> pieces = {
      {0, random_bytes(3 << 20, 1)},
      {(int64_t{5} << 20) + 4096, std::string(5000, 'T')},
      {int64_t{7} << 20, small_integers(300000)},
      {size - 3000, random_bytes(3000, 2)},
  };
  std::string bytes(static_cast<size_t>(size), '\0');
  for (const auto& [at, b] : pieces) bytes.replace(static_cast<size_t>(at), b.size(), b);
  std::string path = make_sparse(size, pieces);
  const bool sparse = !path.empty();
  if (!sparse) path = make_file(bytes);
  for (const int threads : {0, 1, 3}) {
    for (const int64_t cells : {1, 7, 100, 1520, 100000}) {
      for (const int64_t first : {int64_t{0}, int64_t{4097}}) {
        SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(cells) +
                     " cells from " + std::to_string(first));
        file_map map(first, size, cells);
        map_scan scan(open(path), map, threads);
        EXPECT_EQ(scan.threads(), threads);
        int steps = 0;
        while (!scan.step()) {
          ASSERT_LE(scan.done(), scan.total());
          ++steps;
        }
        EXPECT_EQ(scan.done(), size - first);
        EXPECT_GT(steps, 2);
        ASSERT_FALSE(scan.failed());
        std::vector<slice_summary> want =
            reference(bytes.substr(static_cast<size_t>(first)), map_slices(0, size - first, cells));
        for (int64_t i = 0; i < map.count(); ++i) {
          // A slice of holes alone is known as one.
          const int64_t s = map.slices().start_of(i), e = map.slices().end_of(i);
          bool hole = sparse;
          for (const auto& [at, b] : pieces) {
            hole = hole && (e <= at / 4096 * 4096 ||
                            s >= (at + static_cast<int64_t>(b.size()) + 4095) / 4096 * 4096);
          }
          if (hole) want[static_cast<size_t>(i)] = summarize({}, slice_certainty::exact);
          const slice_summary& got = map.at(i);
          if (hole) {
            EXPECT_TRUE(got.hole) << i;
            EXPECT_EQ(got.kind, slice_class::zeros_or_hole) << i;
            EXPECT_EQ(got.certainty, slice_certainty::exact) << i;
          } else {
            EXPECT_FALSE(got.hole) << i;
            expect_same(got, want[static_cast<size_t>(i)], i);
          }
        }
      }
    }
  }
}

// A terabyte with data at three places: the holes are counted unread,
// asked of the file system once a stretch, by the sample and by the scan.
TEST_F(FileMapTest, HolesArePassedUnread) {
  const int64_t size = int64_t{1} << 40;
  const std::string path = make_sparse(size, {{0, std::string(1 << 20, 'x')},
                                              {int64_t{1} << 39, random_bytes(1 << 20, 3)},
                                              {size - 100, std::string(100, '\1')}});
  if (path.empty()) GTEST_SKIP() << "no sparse files here";
  const int handle = open(path);
  file_map map(0, size, 1024);  // a GiB a slice
  map_sample sample(handle, map);
  host_.bytes_read = host_.data_seeks = 0;
  run(sample);
  // Three stretches of data, asked for twice each, and the end.
  EXPECT_LE(host_.data_seeks, 7);
  // 8 KiB a slice (8 MiB over 1024), less where the data is shorter.
  EXPECT_GT(host_.bytes_read, 2 * 8192);
  EXPECT_LE(host_.bytes_read, 3 * 8192);
  for (int64_t i = 0; i < map.count(); ++i) {
    const bool data = i == 0 || i == 512 || i == 1023;
    EXPECT_EQ(map.at(i).certainty, data ? slice_certainty::estimated : slice_certainty::exact) << i;
    EXPECT_EQ(map.at(i).hole, !data) << i;
  }
  EXPECT_EQ(map.at(0).kind, slice_class::text);
  EXPECT_EQ(map.at(512).kind, slice_class::compressed);  // the sample lies in the data

  for (const int threads : {0, 2}) {
    file_map exact(0, size, 1024);
    map_scan scan(handle, exact, threads);
    host_.bytes_read = host_.data_seeks = 0;
    run(scan);
    EXPECT_FALSE(scan.failed());
    EXPECT_EQ(scan.done(), size);
    EXPECT_LE(host_.bytes_read, 3 << 20);
    EXPECT_LE(host_.data_seeks, 7);
    for (int64_t i = 0; i < exact.count(); ++i) {
      const bool data = i == 0 || i == 512 || i == 1023;
      EXPECT_EQ(exact.at(i).certainty, slice_certainty::exact) << i;
      EXPECT_EQ(exact.at(i).hole, !data) << i;
    }
    // A MiB of random bytes in a GiB of zeros: low entropy as a whole.
    EXPECT_EQ(exact.at(512).kind, slice_class::structured);
    EXPECT_EQ(exact.at(0).kind, slice_class::structured);
    EXPECT_EQ(exact.at(1023).kind, slice_class::structured);
  }
}

// A slice of holes just after a slice of data, and the same file where the
// file system cannot tell where the holes are: then every byte is read,
// the holes as zeros.
TEST_F(FileMapTest, HolesAfterDataAndHolesNotKnown) {
  const int64_t mib = 1 << 20;
  const std::string data = random_bytes(1 << 20, 8);
  const std::string path = make_sparse(3 * mib, {{0, data}, {2 * mib, data}});
  if (path.empty()) GTEST_SKIP() << "no sparse files here";
  const std::string bytes = data + std::string(1 << 20, '\0') + data;
  const std::vector<slice_summary> want = reference(bytes, map_slices(0, 3 * mib, 3));
  for (const bool unknown : {false, true}) {
    for (const int threads : {0, 2}) {
      SCOPED_TRACE(std::string(unknown ? "holes not known, " : "") + std::to_string(threads) +
                   " threads");
      host_.holes_unknown = unknown;
      const int handle = open(path);
      file_map sampled(0, 3 * mib, 3);
      map_sample sample(handle, sampled);
      run(sample);
      EXPECT_EQ(sampled.at(1).hole, !unknown);
      EXPECT_EQ(sampled.at(1).certainty,
                unknown ? slice_certainty::estimated : slice_certainty::exact);
      EXPECT_EQ(sampled.at(1).kind, slice_class::zeros_or_hole);
      file_map map(0, 3 * mib, 3);
      map_scan scan(handle, map, threads);
      host_.bytes_read = 0;
      run(scan);
      EXPECT_EQ(host_.bytes_read, unknown ? 3 * mib : 2 * mib);
      expect_same(map.at(0), want[0], 0);
      expect_same(map.at(2), want[2], 2);
      EXPECT_EQ(map.at(1).hole, !unknown);
      EXPECT_EQ(map.at(1).kind, slice_class::zeros_or_hole);
      EXPECT_EQ(map.at(1).certainty, slice_certainty::exact);
    }
  }
}

// Stopped between steps (the scan dropped), the map keeps the slices done
// exact and right, and the others their samples.
TEST_F(FileMapTest, AStopKeepsWhatIsKnown) {
  const std::string bytes = random_bytes(4 << 20, 4) + std::string(4 << 20, 'q');
  const int64_t size = static_cast<int64_t>(bytes.size());
  const std::vector<slice_summary> want = reference(bytes, map_slices(0, size, 64));
  for (const int threads : {0, 2}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    const int handle = open(make_file(bytes));
    file_map map(0, size, 64);
    map_sample sample(handle, map);
    run(sample);
    int64_t done = 0;
    {
      map_scan scan(handle, map, threads);
      for (int i = 0; i < 6; ++i) ASSERT_FALSE(scan.step());
      done = scan.done();
    }
    EXPECT_GT(done, 0);
    EXPECT_LT(done, size);
    for (int64_t i = 0; i < map.count(); ++i) {
      if (map.slices().end_of(i) <= done) {
        expect_same(map.at(i), want[static_cast<size_t>(i)], i);
      } else {
        EXPECT_EQ(map.at(i).certainty, slice_certainty::estimated) << i;
        EXPECT_EQ(map.at(i).kind, want[static_cast<size_t>(i)].kind) << i;
      }
    }
  }
}

// A read that fails stops the scan with the failure, the slices before it
// exact, the rest as they were; a failed sample says so too.
TEST_F(FileMapTest, AFailedReadStopsTheScan) {
  const std::string bytes = random_bytes(6 << 20, 6);
  const int64_t size = static_cast<int64_t>(bytes.size());
  const std::vector<slice_summary> want = reference(bytes, map_slices(0, size, 12));
  for (const int threads : {0, 2}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    const int handle = open(make_file(bytes));
    file_map map(0, size, 12);  // half a MiB a slice
    host_.reads_before_failing = 3;
    host_.failing_reads = 1;
    map_scan scan(handle, map, threads);
    run(scan);
    EXPECT_TRUE(scan.failed());
    EXPECT_TRUE(scan.step());
    EXPECT_EQ(scan.done(), int64_t{3} << 20);
    for (int64_t i = 0; i < map.count(); ++i) {
      if (i < 6) {
        expect_same(map.at(i), want[static_cast<size_t>(i)], i);
      } else {
        EXPECT_EQ(map.at(i).certainty, slice_certainty::unknown) << i;
      }
    }
  }
  file_map map(0, size, 12);
  map_sample sample(open(make_file(bytes, "b.bin")), map);
  host_.reads_before_failing = 2;
  host_.failing_reads = 1;
  run(sample);
  EXPECT_TRUE(sample.failed());
  EXPECT_EQ(sample.done(), 2);  // the slice whose read failed
  EXPECT_EQ(map.at(1).certainty, slice_certainty::estimated);
  EXPECT_EQ(map.at(2).certainty, slice_certainty::unknown);
}

// A file cut short after the map was cut: past its new end is no hole but
// a failed read, for the scan and the sample alike.
TEST_F(FileMapTest, AFileCutShortIsNoHole) {
  const std::string path = make_file(random_bytes(4 << 20, 11));
  for (const int threads : {0, 2}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    const int handle = open(path);
    file_map map(0, 4 << 20, 8);
    ASSERT_EQ(::truncate(path.c_str(), 1 << 20), 0);
    map_scan scan(handle, map, threads);
    run(scan);
    EXPECT_TRUE(scan.failed());
    EXPECT_EQ(scan.done(), 1 << 20);
    EXPECT_EQ(map.at(2).certainty, slice_certainty::unknown);
    file_map sampled(0, 4 << 20, 8);
    map_sample sample(handle, sampled);
    run(sample);
    EXPECT_TRUE(sample.failed());
    EXPECT_EQ(sample.done(), 2);
    ASSERT_EQ(::truncate(path.c_str(), 4 << 20), 0);
  }
}

// Past a slice whose read failed, a sample and a scan go on from the next
// slice, and a scan may stop before another: only the slices asked for are
// learnt, each exactly as a scan of all of them has it.
TEST_F(FileMapTest, ARunOfSlicesAlone) {
  const std::string bytes = random_bytes(3 << 20, 9) + std::string(3 << 20, 'q');
  const int64_t size = static_cast<int64_t>(bytes.size());
  const std::vector<slice_summary> want = reference(bytes, map_slices(0, size, 13));
  for (const int threads : {0, 2}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    const int handle = open(make_file(bytes));
    file_map map(0, size, 13);  // slices that end inside blocks
    map_sample sample(handle, map, 9);
    run(sample);
    map_scan scan(handle, map, threads, 3, 8);
    EXPECT_EQ(scan.total(), map.slices().start_of(8) - map.slices().start_of(3));
    run(scan);
    EXPECT_FALSE(scan.failed());
    EXPECT_EQ(scan.done(), scan.total());
    for (int64_t i = 0; i < map.count(); ++i) {
      if (i >= 3 && i < 8) {
        expect_same(map.at(i), want[static_cast<size_t>(i)], i);
      } else {
        EXPECT_EQ(map.at(i).certainty,
                  i >= 9 ? slice_certainty::estimated : slice_certainty::unknown)
            << i;
      }
    }
  }
}

}  // namespace
}  // namespace morva
