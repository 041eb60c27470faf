// The strings of a file against GNU strings on generated files, runs across
// blocks and holes, a very long run, lazy reading, a failed read and the
// filter.
#include "tools/strings_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "tests/scan_files.h"

namespace morva {
namespace {

using StringsScanTest = ScanFilesTest;

struct listed {
  int64_t offset, length;
  std::string text;
  bool operator==(const listed&) const = default;
};

// What GNU strings finds in the file, as this scan shows it: a tab as a
// blank, the text cut to what is shown.
std::vector<listed> gnu_strings(const std::string& path, int shortest, bool wide) {
  const std::string command = std::string("strings -a -t d -n ")
                                  .append(std::to_string(shortest))
                                  .append(wide ? " -e l " : " ")
                                  .append(path);
  std::vector<listed> out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  std::string line;
  for (int c; (c = std::fgetc(pipe)) != EOF;) {
    if (c != '\n') {
      line += static_cast<char>(c);
      continue;
    }
    // "%7d " and the string, which holds no newline.
    const size_t digits = line.find_first_not_of(' ');
    const size_t space = line.find(' ', digits);
    listed l{std::stoll(line.substr(digits, space - digits)), 0, line.substr(space + 1)};
    l.length = static_cast<int64_t>(l.text.size()) * (wide ? 2 : 1);
    std::replace(l.text.begin(), l.text.end(), '\t', ' ');
    if (l.text.size() > strings_scan::shown_most) l.text.resize(strings_scan::shown_most);
    out.push_back(std::move(l));
    line.clear();
  }
  ::pclose(pipe);
  return out;
}

// Steps to the end: reading ahead on the threads for three steps, then a
// step without, and so on, so that the blocks handed out are taken in both
// ways; with no thread, every step reads its block itself.
void scan_to_end(strings_scan& scan, int threads) {
  for (int k = 0; !scan.step(); ++k) scan.read_ahead(k % 4 != 3, threads);
}

// Every string the scan finds, checked to be in order and shown without a
// control byte, of one form, with the texts read again.
std::vector<listed> scanned(int handle, int64_t size, int64_t from, int shortest, string_form form,
                            int threads, int64_t shift = 0) {
  strings_scan scan(handle, size, from, shortest);
  scan_to_end(scan, threads);
  EXPECT_FALSE(scan.failed());
  const std::vector<found_string> found = scan.found().slice(0, scan.found().size());
  const std::vector<std::string> texts = read_texts(handle, found);
  std::vector<listed> out;
  for (size_t i = 0; i < found.size(); ++i) {
    const found_string& s = found[i];
    if (i > 0) {
      EXPECT_LE(std::tie(found[i - 1].offset, found[i - 1].form), std::tie(s.offset, s.form))
          << "out of order at " << s.offset;
    }
    for (const char c : texts[i]) {
      EXPECT_TRUE(c >= 0x20 && c <= 0x7E) << "byte " << int{c} << " at " << s.offset;
    }
    EXPECT_EQ(static_cast<int64_t>(texts[i].size()),
              std::min<int64_t>(s.characters(), strings_scan::shown_most));
    if (s.form == form) out.push_back({s.offset - shift, s.length, texts[i]});
  }
  return out;
}

void expect_same_lists(const std::vector<listed>& got, const std::vector<listed>& want) {
  EXPECT_EQ(got.size(), want.size());
  for (size_t i = 0; i < std::min(got.size(), want.size()); ++i) {
    if (got[i] == want[i]) continue;
    ADD_FAILURE() << "string " << i << ": found at " << got[i].offset << ", " << got[i].length
                  << " bytes \"" << got[i].text << "\"; strings: at " << want[i].offset << ", "
                  << want[i].length << " bytes \"" << want[i].text << "\"";
    return;
  }
}

// Printable text, tabs, zeros, line ends and any byte, with strings of
// both forms planted, some of them across the 1 MiB blocks' edges.
std::string generated(size_t size, uint32_t seed, int printable_percent) {
  std::mt19937 rng(seed);
  std::string s(size, '\0');
  for (auto& c : s) {
    const int pick = static_cast<int>(rng() % 100);
    if (pick < printable_percent) {
      c = static_cast<char>(0x20 + rng() % 95);
    } else if (pick < printable_percent + 5) {
      c = '\t';
    } else if (pick < printable_percent + 25) {
      c = '\0';
    } else {
      c = static_cast<char>(rng());
    }
  }
  const auto plant = [&s, &rng](size_t at, size_t chars, bool wide) {
    for (size_t i = 0; i < chars && at + (i + 1) * (wide ? 2 : 1) <= s.size(); ++i) {
      const char c = rng() % 10 == 0 ? '\t' : static_cast<char>(0x20 + rng() % 95);
      if (wide) {
        s[at + 2 * i] = c;
        s[at + 2 * i + 1] = '\0';
      } else {
        s[at + i] = c;
      }
    }
  };
  for (int k = 0; k < 400; ++k) plant(rng() % size, 1 + rng() % 300, rng() % 2 == 0);
  for (const size_t edge : {size_t{1} << 20, size_t{2} << 20}) {
    if (edge >= size) continue;
    plant(edge - 3, 10, false);
    plant(edge - 100, 5000, false);  // longer than is shown
    plant(edge - 7, 12, true);
    plant(edge + 1000 - 3, 40, true);  // at an odd offset
  }
  return s;
}

TEST_F(StringsScanTest, AsGnuStringsFindsThem) {
  const struct {
    const char* what;
    std::string bytes;
  } files[] = {
      {"mostly text", generated((2 << 20) + 777, 1, 60)},
      {"mostly binary", generated((2 << 20) + 5, 2, 20)},
      {"small", generated(3000, 3, 50)},
      {"one byte", "x"},
      {"UTF-16LE to the last byte", std::string("a\0b\0c\0d\0e\0f\0g", 13)},
  };
  for (const auto& f : files) {
    const std::string path = make_file(f.bytes);
    const int handle = open(path);
    const int64_t size = static_cast<int64_t>(f.bytes.size());
    for (const int shortest : {1, 2, 4, 6, 16, 255}) {
      for (const bool wide : {false, true}) {
        const std::vector<listed> want = gnu_strings(path, shortest, wide);
        for (const int threads : {0, 3}) {
          SCOPED_TRACE(std::string(f.what) + ", at least " + std::to_string(shortest) +
                       (wide ? ", UTF-16LE" : ", ASCII") + ", threads " + std::to_string(threads));
          expect_same_lists(scanned(handle, size, 0, shortest,
                                    wide ? string_form::utf16le : string_form::ascii, threads),
                            want);
        }
      }
    }
  }
}

// From an offset on, the strings of the file's rest: what GNU strings finds
// in the bytes from there.
TEST_F(StringsScanTest, FromAnOffsetAsInTheRestOfTheFile) {
  const std::string bytes = generated((2 << 20) + 300, 4, 60);
  const int handle = open(make_file(bytes));
  for (const int64_t from : {int64_t{1}, int64_t{1 << 20} - 5, int64_t{1 << 20} + 997}) {
    const std::string rest = make_file(bytes.substr(static_cast<size_t>(from)), "rest.bin");
    for (const bool wide : {false, true}) {
      for (const int threads : {0, 2}) {
        SCOPED_TRACE(std::to_string(from) + (wide ? ", UTF-16LE" : ", ASCII") + ", threads " +
                     std::to_string(threads));
        expect_same_lists(scanned(handle, static_cast<int64_t>(bytes.size()), from, 4,
                                  wide ? string_form::utf16le : string_form::ascii, threads, from),
                          gnu_strings(rest, 4, wide));
      }
    }
  }
}

// Strings across the places where 64 bytes at a time give way to one at a
// time: a block's first byte, and the bytes after its last whole 64. In
// block k, planted k bytes before that place: UTF-16LE strings broken by a
// character of a zero and a zero, and ASCII ones.
TEST_F(StringsScanTest, AsGnuStringsFindsThemWhereChunksEnd) {
  constexpr int64_t block = strings_scan::block;
  constexpr int64_t chunks_end = 1 + (block - 1) / 64 * 64;  // in each block
  std::string bytes(static_cast<size_t>(12 * block), '\x80');
  const std::string wide = std::string("W\0i\0d\0e\0\0\0s\0t\0r\0i\0n\0g\0", 22);
  for (int64_t k = 0; k < 12; ++k) {
    for (const int64_t place : {k * block + chunks_end, k * block}) {
      const int64_t at = place - 1 - k;
      if (at < 0) continue;
      bytes.replace(static_cast<size_t>(at), wide.size(), wide);
      bytes.replace(static_cast<size_t>(at + 30), 9, "\tascii ok");
    }
  }
  const std::string path = make_file(bytes);
  const int handle = open(path);
  for (const int shortest : {1, 2, 4, 6}) {
    for (const bool w : {false, true}) {
      const std::vector<listed> want = gnu_strings(path, shortest, w);
      for (const int threads : {0, 4}) {
        SCOPED_TRACE(std::to_string(shortest) + (w ? ", UTF-16LE" : ", ASCII") + ", threads " +
                     std::to_string(threads));
        expect_same_lists(scanned(handle, static_cast<int64_t>(bytes.size()), 0, shortest,
                                  w ? string_form::utf16le : string_form::ascii, threads),
                          want);
      }
    }
  }
}

// A sparse file: strings that end where a hole begins (a UTF-16LE string's
// last zero byte the hole's first), the holes passed unread.
TEST_F(StringsScanTest, HolesEndStringsUnread) {
  const int64_t size = int64_t{64} << 20;
  const std::string wide_end("T\0e\0x\0t", 7);
  const std::string path = make_sparse(size, {{0, generated(5000, 5, 60)},
                                              {(int64_t{8} << 20) - 6, "ending"},
                                              {(int64_t{16} << 20) - 7, wide_end},
                                              {(int64_t{30} << 20) + 11, "in the middle of a hole"},
                                              {size - 4, "last"}});
  if (path.empty()) GTEST_SKIP() << "no sparse files here";
  const int handle = open(path);
  for (const bool unknown : {false, true}) {
    for (const bool wide : {false, true}) {
      for (const int threads : {0, 3}) {
        SCOPED_TRACE(std::string(unknown ? "holes not known, " : "") +
                     (wide ? "UTF-16LE" : "ASCII") + ", threads " + std::to_string(threads));
        // Where the file system cannot tell, the holes are read as zeros.
        host_.holes_unknown = unknown;
        host_.bytes_read = host_.data_seeks = 0;
        const std::vector<listed> got =
            scanned(handle, size, 0, 4, wide ? string_form::utf16le : string_form::ascii, threads);
        if (unknown) {
          // Each string's text read again, besides.
          EXPECT_GE(host_.bytes_read, size);
          EXPECT_LT(host_.bytes_read, size + (1 << 16));
        } else {
          EXPECT_LT(host_.bytes_read, 1 << 20);
          EXPECT_LE(host_.data_seeks, 12);
        }
        expect_same_lists(got, gnu_strings(path, 4, wide));
        if (!wide) {
          ASSERT_FALSE(got.empty());
          EXPECT_EQ(got.back().text, "last");
        }
      }
    }
  }
}

// A run of tens of MiB is one string: its length exact, its text cut, and
// the work of a pass over it, whatever its length.
TEST_F(StringsScanTest, AVeryLongRunIsOneString) {
  // Built in steps: g++ 12 sees an overlap that is not there in the sum.
  std::string bytes(1, '\1');
  bytes.append(40 << 20, 'A').append("\1xyzzy!");
  const int handle = open(make_file(bytes));
  strings_scan scan(handle, static_cast<int64_t>(bytes.size()), 0);
  int steps = 0;
  while (!scan.step()) ++steps;
  EXPECT_LE(steps, 42);
  ASSERT_EQ(scan.found().size(), 2u);
  const found_string& run = scan.found()[0];
  EXPECT_EQ(run.offset, 1);
  EXPECT_EQ(run.length, 40 << 20);
  const std::vector<std::string> texts = read_texts(handle, scan.found().slice(0, 2));
  EXPECT_EQ(texts[0], std::string(strings_scan::shown_most, 'A'));
  EXPECT_EQ(texts[1], "xyzzy!");
}

// The first screen of strings comes from the first block of a large file.
TEST_F(StringsScanTest, AScreenfulReadsAFewBlocks) {
  std::string bytes;
  while (bytes.size() < (16u << 20)) bytes += "a line of text\n\1\2\3";
  const int handle = open(make_file(bytes));
  host_.bytes_read = 0;
  strings_scan scan(handle, static_cast<int64_t>(bytes.size()), 5 * 18, 6);
  scan.find_at_least(40);
  EXPECT_GE(scan.found().size(), 40u);
  EXPECT_LE(host_.bytes_read, strings_scan::block);
  EXPECT_EQ(scan.found()[0].offset, 5 * 18);
  EXPECT_EQ(scan.reached(), strings_scan::block) << "the first block ends where a block does";
  EXPECT_FALSE(scan.over());
}

// A read that fails ends the scan: the strings before it are found, none
// after it, and the run it cut is not taken for a whole one. The threads'
// reads fail while a fault is planted, and are read again on this thread.
TEST_F(StringsScanTest, AFailedReadEndsTheScan) {
  std::string bytes = generated(3 << 20, 6, 60);
  bytes.replace((1 << 20) - 11, 22, '\1' + std::string(20, 'R') + '\1');
  const int handle = open(make_file(bytes));
  std::vector<listed> want = gnu_strings(make_file(bytes.substr(0, 1 << 20), "head.bin"), 4, false);
  ASSERT_EQ(want.back().text, std::string(10, 'R'));
  want.pop_back();  // cut by the failure
  for (const int threads : {0, 3}) {
    SCOPED_TRACE(threads);
    host_.reads_before_failing = 1;
    host_.failing_reads = 1;
    strings_scan scan(handle, static_cast<int64_t>(bytes.size()), 0, 4);
    if (threads > 0) scan.read_ahead(true, threads);
    while (!scan.step()) {
    }
    EXPECT_TRUE(scan.failed());
    EXPECT_TRUE(scan.over());
    EXPECT_EQ(host_.failing_reads, 0);
    ASSERT_FALSE(scan.found().empty());
    const std::vector<found_string> found = scan.found().slice(0, scan.found().size());
    const std::vector<std::string> texts = read_texts(handle, found);
    std::vector<listed> got;
    for (size_t i = 0; i < found.size(); ++i) {
      const found_string& s = found[i];
      EXPECT_LE(s.offset + s.length, 1 << 20);
      if (s.form == string_form::ascii) got.push_back({s.offset, s.length, texts[i]});
    }
    expect_same_lists(got, want);
  }
}

TEST(StringsFilter, CaseFoldedSubstringOfTheShownText) {
  std::string s = "Hello, World [x86_64]";
  const struct {
    const char* filter;
    bool held;
  } cases[] = {
      {"", true},         {"hello", true},   {"WORLD", true},   {"o, w", true},
      {"[X86_64]", true}, {"world!", false}, {"x86-64", false}, {"Hello, World [x86_64]!", false},
      {"d [x", true},
  };
  for (const auto& c : cases) EXPECT_EQ(holds_filter(s, c.filter), c.held) << c.filter;
  // Letters only are folded, A and Z among them: not '@' and '`', nor '['
  // and '{', which differ from each other as a letter's two cases do.
  EXPECT_FALSE(holds_filter(s, "{x86"));
  s = "@AZ[";
  EXPECT_TRUE(holds_filter(s, "az"));
  EXPECT_TRUE(holds_filter(s, "Az"));
  EXPECT_FALSE(holds_filter(s, "`"));
  EXPECT_FALSE(holds_filter(s, "{"));
}

}  // namespace
}  // namespace morva
