// Going to an offset (Alt-G, --offset), searching for hex bytes (Alt-H) and
// backwards (Alt-B), and taking back typed bytes (Alt-U).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/morva_main.h"
#include "core/matcher.h"
#include "tests/editor_fixture.h"
#include "tools/run_skip.h"

namespace morva {
namespace {

class NavigationTest : public EditorTest {
 protected:
  int64_t offset_at(size_t n) const { return header_at(n).offset; }
  int64_t last_offset() const { return offset_at(last_read()); }
  // Keys for typing a text into a field or dialog.
  void type(const std::string& text) { host_.text(text); }
};

constexpr key_code pause = TestHost::no_key_now;

TEST_F(NavigationTest, GoToAnOffset) {
  const std::string path = make_file(pattern_bytes(100000));
  const struct {
    const char* typed;
    int64_t offset;
    int64_t window;  // where the window starts after: the page that holds it
  } cases[] = {
      {"0", 0, 0},
      {"50000", 50000, 50000 / 1482 * 1482},
      {"99999", 99999, 99999 / 1482 * 1482},
      {"0x1F4", 500, 0},  // already on screen: only the cursor moves
      {"  1000  ", 1000, 0},
      {"2000", 2000, 1482},
      // The last byte on the first screen (19 lines of 78), and the first past it.
      {"1481", 1481, 0},
      {"1482", 1482, 1482},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    host_.forget_reads();
    host_.keys({key_alt_g});
    type(c.typed);
    run_loop(path, {key_enter, key_esc});
    EXPECT_EQ(last_offset(), c.offset);
    EXPECT_EQ(view_at(last_read()).window, c.window);
    const int64_t line = (c.offset - c.window) / 78;
    EXPECT_EQ(cursor_at(last_read()),
              std::make_pair(static_cast<int>(2 + (c.offset - c.window) % 78),
                             static_cast<int>(5 + line)));
  }
  // The dialog, as Alt-R's: a titled box with one field.
  const auto& dialog = host_.screens_at_read.at(1);
  EXPECT_EQ(TestHost::text_at(dialog, 33, 12, 14), " Go to Offset ");
  EXPECT_EQ(TestHost::text_at(dialog, 24, 13, 15), "Go to offset : ");
}

TEST_F(NavigationTest, OffsetsOutsideTheFileOrMalformedAreRefused) {
  const std::string path = make_file(pattern_bytes(1000));
  host_.keys({key_down, key_alt_g});
  type("1000");
  host_.keys({key_enter, key_ctrl_backspace});
  type("12g");
  host_.keys({key_enter, key_ctrl_backspace, key_enter, key_esc});
  run_loop(path, {key_esc});
  EXPECT_EQ(status_at_read(7), "Error, offset must be between 0 and 999.");
  EXPECT_EQ(status_at_read(12), "Error, offset must be decimal digits, or 0x and hex digits.");
  EXPECT_EQ(status_at_read(14), "Error, offset must be between 0 and 999.");  // empty
  EXPECT_EQ(last_offset(), 78);                                               // Esc: nothing moved
  EXPECT_EQ(buzzes(), 3);
}

// A second 0x is not a digit; a hex number past any offset is out of range,
// not malformed.
TEST_F(NavigationTest, NumbersAreReadStrictly) {
  const std::string path = make_file(pattern_bytes(1000));
  const struct {
    const char* typed;
    const char* message;
  } cases[] = {
      {"0x0x10", "Error, offset must be decimal digits, or 0x and hex digits."},
      {"0xffffffffffffffff", "Error, offset must be between 0 and 999."},
      {"0x8000000000000000", "Error, offset must be between 0 and 999."},
  };
  for (const auto& c : cases) {
    host_.screens_at_read.clear();
    host_.keys({key_alt_g});
    type(c.typed);
    host_.keys({key_enter, key_esc});
    run_loop(path, {key_esc});
    EXPECT_EQ(messages(), std::vector<std::string>{c.message}) << c.typed;
    EXPECT_EQ(last_offset(), 0) << c.typed;
  }
}

TEST_F(NavigationTest, GoingPastTheVisibleWidthScrolls) {
  const std::string path = make_file(pattern_bytes(20000));
  host_.keys({key_alt_g});
  type("10400");  // line 20, column 400 of 500: the second line of the second page
  run_loop(path, {key_enter, key_esc}, 500);
  EXPECT_EQ(last_offset(), 10400);
  EXPECT_EQ(view_at(last_read()).window, 9500);
  EXPECT_EQ(view_at(last_read()).scroll, 400 - 78 + 1);
  EXPECT_EQ(cursor_at(last_read()), std::make_pair(79, 6));
}

TEST_F(NavigationTest, GoToOnAFiveGibibyteFile) {
  const int64_t size = int64_t{5} << 30;
  const std::string path = make_sparse(size);
  host_.keys({key_alt_g});
  type("0x100000000");
  host_.keys({key_enter, key_alt_g});
  type(std::to_string(size - 1));
  run_loop(path, {key_enter, key_esc});
  const int64_t four_gib = int64_t{1} << 32;
  EXPECT_EQ(offset_at(13), four_gib);
  EXPECT_EQ(last_offset(), size - 1);
  EXPECT_EQ(view_at(last_read()).window, (size - 1) / 1482 * 1482);
}

TEST_F(NavigationTest, GoToOffersToSaveWhenTheWindowMoves) {
  const std::string path = make_file(pattern_bytes(50000));
  host_.keys({key_f3, 'Z', key_alt_g});
  type("40");  // on screen: no question
  host_.keys({key_enter, key_alt_g});
  type("40000");
  host_.keys({key_enter, 'y', key_f3, key_esc});
  run_loop(path, {});
  EXPECT_EQ(offset_at(6), 40);
  EXPECT_EQ(read_file(path)[0], 'Z');
  EXPECT_EQ(last_offset(), 40000);
}

TEST_F(NavigationTest, TheOffsetOption) {
  const std::string path = make_file(pattern_bytes(30000));
  host_.keys({key_esc, key_esc});
  command_line options;
  options.file = path;
  options.has_offset = true;
  options.offset = 0x4E20;  // 20000
  reset_keyboard();
  EXPECT_EQ(morva_main(run_state, options), 0);
  EXPECT_EQ(offset_at(0), 20000);
  EXPECT_EQ(view_at(0).width, 78);
}

// Typing hex bytes: pairs of digits, blanks between, backspace, refusals.
TEST_F(NavigationTest, HexSearchDialog) {
  const std::string path = make_file("..");
  host_.keys({key_alt_h});
  type("1b 00ff4");
  host_.keys({key_enter, 'g', key_alt_b, key_alt_b, ' ', 'A', key_enter, key_alt_b, key_f2, pause,
              'k', key_alt_h, key_f1, key_esc});
  run_loop(path, {});
  const auto& typed = host_.screens_at_read.at(9);  // as the first Enter is read
  EXPECT_EQ(TestHost::text_at(typed, 29, 7, 21), " Search for Hex Data ");
  EXPECT_EQ(TestHost::text_at(typed, 17, 12, 12), "1B  0 FF 4_ ");
  EXPECT_EQ(TestHost::text_at(typed, 17, 9, 3), "← \u00a0");
  EXPECT_EQ(status_at_read(10), "Error, hex digits must come in pairs.");
  EXPECT_EQ(status_at_read(11), "Error, only hex digits 0-9 and A-F, and blanks, are allowed.");
  EXPECT_EQ(status_at_read(16), "Error, hex digits must come in pairs.");  // Enter after "A"
  EXPECT_EQ(status_at_read(18), "No Match found, press any key to continue.");
  // 1B 00 kept (the 4, FF and A taken back): the dialog opens on them.
  const auto& kept = host_.screens_at_read.at(last_read() - 1);
  EXPECT_EQ(TestHost::text_at(kept, 17, 12, 8), "1B  0   ");
  EXPECT_EQ(TestHost::text_at(kept, 17, 9, 3), "←  ");
  // A first digit 0 waits for its second as any other.
  host_.forget_reads();
  run_loop(path, {key_alt_h, '0', key_enter, key_esc, key_esc});
  EXPECT_EQ(status_at_read(3), "Error, hex digits must come in pairs.");
}

// A ? is a nibble that matches any: ?? any byte, 4? 40 to 4F, ?A any byte
// ending in A; the hex line shows them, the echo a ?. A lone ? waits for its
// pair; a pattern of only ?? is refused; the fill pattern takes none.
TEST_F(NavigationTest, HexSearchWildcards) {
  std::string bytes(200, '.');
  const auto put = [&bytes](size_t at, std::initializer_list<uint8_t> b) {
    for (const uint8_t c : b) bytes[at++] = static_cast<char>(c);
  };
  put(20, {0x1a, 0x99, 0x4f});   // 1A: not 4?
  put(50, {0x4a, 0x98, 0x3f});   // 3F: not 4?
  put(100, {0x4a, 0x99, 0x4f});  // the match
  put(150, {0x40, 0x00, 0x40});  // the next
  const std::string path = make_file(bytes);
  host_.keys({key_alt_h});
  type("4???4?");
  host_.keys({key_enter, pause, key_alt_a, pause, key_alt_h});
  for (int i = 0; i < 3; ++i) host_.keys({key_alt_b});
  type("??");
  host_.keys({'?', key_enter, ' ', key_alt_b, key_enter, key_alt_b, key_alt_b});
  type("?a");
  host_.keys({key_enter, pause, 'k', key_f3, key_alt_m, key_alt_f, '?', key_esc, key_esc, key_f3,
              key_esc});
  run_loop(path, {});
  const auto& typed = host_.screens_at_read.at(7);  // as the first Enter is read
  EXPECT_EQ(TestHost::text_at(typed, 17, 12, 9), "4? ?? 4? ");
  EXPECT_EQ(TestHost::text_at(typed, 17, 9, 3), "???");
  EXPECT_EQ(offset_at(8), 103);  // after the match at 100
  EXPECT_EQ(offset_at(9), 153);  // Alt-A: the next, at 150
  EXPECT_EQ(TestHost::text_at(host_.screens_at_read.at(16), 17, 12, 6), "?? ?_ ");
  EXPECT_EQ(status_at_read(17), "Error, hex digits must come in pairs.");
  EXPECT_EQ(status_at_read(20), "Error, ?? alone matches anything: give one hex digit at least.");
  // ?A from the cursor at 153: no byte ending in A follows.
  EXPECT_EQ(TestHost::text_at(host_.screens_at_read.at(24), 17, 12, 3), "?A ");
  EXPECT_EQ(status_at_read(25), "No Match found, press any key to continue.");
  EXPECT_EQ(status_at_read(30), "Error, only hex digits 0-9 and A-F, and blanks, are allowed.");
}

TEST_F(NavigationTest, HexSearchFindsExactBytes) {
  std::string bytes = pattern_bytes(200000);
  for (char& c : bytes) {
    if (c == '\0' || c == '\xff') c = '.';
  }
  bytes[70000] = '\0';
  bytes[80000] = '\xff';
  // 45 bytes across the first read's end (64 KiB from the cursor).
  std::string long_needle;
  for (int i = 0; i < 45; ++i) long_needle += static_cast<char>(0xC0 + i);
  bytes.replace(65536 - 20, 45, long_needle);
  bytes[150000] = 'a';
  bytes[150001] = 'B';
  const std::string path = make_file(bytes);
  std::string hex45;
  for (int i = 0; i < 45; ++i)
    hex45 += "0123456789ABCDEF"[(0xC0 + i) >> 4], hex45 += "0123456789ABCDEF"[(0xC0 + i) & 15];
  // The case folded first, by a search for what the file does not hold.
  host_.keys({key_alt_s, '@', '@', '@', key_f2, 'y', key_enter, pause, 'k'});
  host_.keys({key_alt_h});
  type(hex45);
  host_.keys({key_enter, pause, key_alt_h, key_alt_b, key_alt_b});  // emptied, as F1 would not
  for (int i = 0; i < 44; ++i) host_.keys({key_alt_b});
  type("00");
  host_.keys({key_enter, pause, key_alt_h});
  host_.keys({key_alt_b});
  type("ff");
  host_.keys({key_enter, pause, key_alt_h, key_alt_b});
  type("61 42");  // a B: hex matches exactly, whatever the case setting
  host_.keys({key_enter, pause, key_alt_a, pause, 'k', key_esc});
  run_loop(path, {});
  const auto& h = host_.screens_at_read;
  std::vector<int64_t> found;
  for (size_t i = 0; i + 1 < h.size(); ++i) {
    if (h[i + 1] != h[i]) found.push_back(offset_at(i + 1));
  }
  EXPECT_NE(std::find(found.begin(), found.end(), 65536 - 20 + 45), found.end());
  EXPECT_NE(std::find(found.begin(), found.end(), 70001), found.end());
  EXPECT_NE(std::find(found.begin(), found.end(), 80001), found.end());
  EXPECT_NE(std::find(found.begin(), found.end(), 150002), found.end());
  // Alt-A repeats the hex search: no other "aB" with the case exact.
  EXPECT_EQ(status_at_read(last_read() - 1), "No Match found, press any key to continue.");
}

TEST_F(NavigationTest, BackwardSearch) {
  std::string bytes(300000, '.');
  for (int64_t at : {100, 5000, 70000, 299990}) bytes.replace(static_cast<size_t>(at), 3, "xyz");
  // One across the lower edge of the first backward read, which ends just
  // before the cursor's byte and is 64 KiB long.
  const int64_t edge = 299993 - 1 - 65536 - 1;
  bytes.replace(static_cast<size_t>(edge), 3, "xyz");
  const std::string path = make_file(bytes);
  host_.keys({key_ctrl_pgdn, key_alt_s});
  type("xyz");
  // From the last byte back: the match ending at it is 299990..299992; the
  // cursor is on 299999.
  host_.keys({key_f1, key_alt_b, pause, key_alt_b, pause, key_alt_b, pause, key_alt_b, pause,
              key_alt_b, pause, key_alt_b, pause, 'k', key_esc});
  run_loop(path, {});
  std::vector<int64_t> seen;
  for (size_t i = 7; i < last_read(); ++i) seen.push_back(offset_at(i));
  const std::vector<int64_t> want = {299993, edge + 3, 70003, 5003, 103};
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(seen.at(i), want[i]) << i;
  EXPECT_EQ(status_at_read(last_read() - 1), "No Match found, press any key to continue.");
}

TEST_F(NavigationTest, UndoTakesBackTypedBytes) {
  const std::string path = make_file("abcdefgh");
  run_loop(path, {key_f3, 'X', 'Y', 'Z', key_alt_u, key_alt_u, 'Q', key_f3, key_esc, 'y'});
  // Z and Y taken back (the cursor on Y's byte), then Q typed over it.
  EXPECT_EQ(cursor_at(6), std::make_pair(3, 5));
  EXPECT_EQ(TestHost::attr_at(host_.screens_at_read.at(6), 3, 5), colours.normal);  // b again
  EXPECT_EQ(read_file(path), "XQcdefgh");
  EXPECT_EQ(host_.writes, std::vector<int64_t>{2});

  // Everything taken back: nothing pending, no question, nothing written;
  // one more Alt-U only buzzes.
  host_.writes.clear();
  host_.tones.clear();
  run_loop(path, {key_f3, 'M', 'N', key_alt_u, key_alt_u, key_alt_u, key_f3, key_esc});
  EXPECT_EQ(host_.keys_left(), 0u);
  EXPECT_TRUE(host_.writes.empty());
  EXPECT_EQ(buzzes(), 1);
  EXPECT_EQ(read_file(path), "XQcdefgh");

  // One of two taken back: the earlier one is still pending, and leaving
  // asks about it.
  const std::string two = make_file("abcdefgh", "two.bin");
  run_loop(two, {key_f3, 'X', 'Y', key_alt_u, key_f3, key_esc, 'y'});
  EXPECT_EQ(host_.keys_left(), 0u);
  EXPECT_EQ(read_file(two), "Xbcdefgh");
}

TEST_F(NavigationTest, UndoOfAByteTypedTwice) {
  const std::string path = make_file("abcdefgh");
  run_loop(path, {key_f3, 'X', key_left, 'Y', key_alt_u, key_f3, key_esc, 'y'});
  // The second typing taken back leaves the first: X, still pending, bright.
  EXPECT_EQ(TestHost::char_at(host_.screens_at_read.at(5), 2, 5), 'X');
  EXPECT_EQ(TestHost::attr_at(host_.screens_at_read.at(5), 2, 5), colours.bright);
  EXPECT_EQ(read_file(path), "Xbcdefgh");
}

// After the lines were narrowed, the byte to take back can lie on a line
// the screen does not show: Alt-U refuses, and the cursor stays in the byte
// area; on the last line shown it takes the byte back. The A typed at 780
// lies on line 97 at width 8, 19 (just past the 19 shown) at 41, 18 at 42.
TEST_F(NavigationTest, UndoOfAByteOffTheScreenIsRefused) {
  const std::string path = make_file(pattern_bytes(5000));
  const struct {
    int width;
    std::vector<key_code> narrowing;
    bool taken_back;
  } cases[] = {
      {8, std::vector<key_code>(7, key_shift_f5), false},
      {41,
       {key_shift_f5, key_shift_f5, key_shift_f5, key_f5, key_f5, key_f5, key_f5, key_f5, key_f5,
        key_f5},
       false},
      {42,
       {key_shift_f5, key_shift_f5, key_shift_f5, key_f5, key_f5, key_f5, key_f5, key_f5, key_f5},
       true},
  };
  for (const auto& c : cases) {
    host_.forget_reads();
    host_.tones.clear();
    host_.keys({key_f3});
    for (int i = 0; i < 10; ++i) host_.keys({key_down});
    host_.keys({'A'});
    for (key_code k : c.narrowing) host_.keys({k});
    host_.keys({key_alt_u, key_f3, key_esc});
    if (!c.taken_back) host_.keys({'n'});
    run_loop(path, {});
    const size_t after = 13 + c.narrowing.size();  // the read after Alt-U
    EXPECT_EQ(view_at(after).width, c.width);
    const auto [col, row] = cursor_at(after);
    EXPECT_GE(row, 5) << c.width;
    EXPECT_LE(row, 23) << c.width;
    if (c.taken_back) {
      EXPECT_EQ(header_at(after).offset, 780);
      EXPECT_EQ(status_at_read(after), "");
      EXPECT_EQ(buzzes(), 0);
    } else {
      EXPECT_EQ(status_at_read(after),
                "The byte to take back is off the screen, widen the lines!!");
      EXPECT_EQ(buzzes(), 2) << c.width;  // the refusal, then the save question
      EXPECT_LE(header_at(after).line, 19) << c.width;
    }
    EXPECT_EQ(host_.keys_left(), 0u) << c.width;
    EXPECT_EQ(read_file(path), pattern_bytes(5000));
  }
}

// Ctrl-Right and Ctrl-Left: past the run of the byte under the cursor to
// the next (the previous) byte that differs from it.
TEST_F(NavigationTest, PastTheRunOfTheByteUnderTheCursor) {
  // Joined by append: operator+ on these sizes trips a false warning of g++.
  const auto join = [](std::string a, const std::string& b) { return a.append(b); };
  const std::string zeros_then_q = join(std::string(3 << 20, '\0'), "Q");
  const struct {
    const char* what;
    std::string bytes;
    const char* from;  // typed into Alt-G
    key_code key;
    int64_t offset;       // where the cursor then is
    const char* message;  // on the status line then
  } cases[] = {
      {"a run", "AAAAB....", "0", key_ctrl_right, 4, ""},
      {"a run of one byte", "ABC", "0", key_ctrl_right, 1, ""},
      {"a run at the file's end", join("AB", std::string(10, '\0')), "2", key_ctrl_right, 2,
       "No other byte to the end"},
      {"no other byte, forward", std::string(100, '\xFF'), "0", key_ctrl_right, 0,
       "No other byte to the end"},
      {"no other byte, back", std::string(100, '\xFF'), "99", key_ctrl_left, 99,
       "No other byte to the start"},
      {"back over blanks", join(join("XY", std::string(3000, ' ')), "Z"), "3001", key_ctrl_left, 1,
       ""},
      {"on the first byte, back", "AAB", "0", key_ctrl_left, 0, "No other byte to the start"},
      {"back, the byte before", "AAB", "2", key_ctrl_left, 1, ""},
      {"zeros longer than a block", zeros_then_q, "0", key_ctrl_right, 3 << 20, ""},
      {"back over them", join("Q", std::string(3 << 20, '\0')), "3145728", key_ctrl_left, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = make_file(c.bytes);
    host_.forget_reads();
    host_.keys({key_alt_g});
    type(c.from);
    host_.keys({key_enter, c.key, pause, 'k', key_esc});
    run_loop(path, {});
    const size_t read = 1 + std::string(c.from).size() + 2;  // as 'k' is read
    EXPECT_EQ(status_at_read(read), c.message);
    EXPECT_EQ(offset_at(read), c.offset);
  }
}

// On a sparse file the holes are skipped unread: a terabyte with data at
// its two ends, from one to the other, both ways.
TEST_F(NavigationTest, PastAHoleUnread) {
  const std::string path = make_file("A");
  const int64_t size = int64_t{1} << 40;
  {
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    const bool sparse = ::ftruncate(fd, size) == 0 && ::pwrite(fd, "B", 1, size - 1) == 1;
    ::close(fd);
    if (!sparse) GTEST_SKIP() << "no sparse file of a terabyte here";
  }
  host_.forget_reads();
  host_.bytes_read = 0;
  host_.keys({key_right, key_ctrl_right, pause, 'k', key_left, key_ctrl_left, pause, 'k', key_esc});
  run_loop(path, {});
  // From the hole after A to B (the header's fields run together at such
  // offsets), and from the hole before B back to A.
  EXPECT_NE(host_.row_at_read(2, 3).find("OffSet:1099511627775 Dec: 66"), std::string::npos)
      << host_.row_at_read(2, 3);
  EXPECT_EQ(offset_at(5), 0);
  EXPECT_GT(host_.data_seeks, 0);
  EXPECT_LT(host_.bytes_read, int64_t{64} << 20);

  // Back from the byte after the first of a stretch of data: that first
  // byte, not the data before the hole.
  {
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, "C", 1, 1 << 20), 1);
    ::close(fd);
  }
  host_.forget_reads();
  host_.keys({key_alt_g});
  type("1048577");
  host_.keys({key_enter, key_ctrl_left, pause, 'k', key_esc});
  run_loop(path, {});
  EXPECT_EQ(offset_at(10), 1 << 20);

  // Back over the hole from B onto the last byte of that stretch of data.
  {
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, "E", 1, (1 << 20) + 4095), 1);
    ::close(fd);
  }
  host_.forget_reads();
  run_loop(path, {key_ctrl_pgdn, key_left, key_ctrl_left, pause, 'k', key_esc});
  EXPECT_EQ(offset_at(3), (1 << 20) + 4095);
  EXPECT_TRUE(::truncate(path.c_str(), 0) == 0);
}

// A long skip stopped by a key says how far the run is known to go, both
// ways.
TEST_F(NavigationTest, ASkipStoppedByAKeySaysWhereItStopped) {
  // Three MiB of A and a B at each end: the scan reads a MiB a step.
  std::string bytes(2 + (3 << 20), 'A');
  bytes.front() = bytes.back() = 'B';
  const std::string path = make_file(bytes);
  host_.forget_reads();
  host_.keys({key_right, key_ctrl_right});
  host_.no_key_for_looks(1);
  host_.keys({'k', key_ctrl_pgdn, key_left, key_ctrl_left});
  host_.no_key_for_looks(1);
  host_.keys({'k', key_esc});
  run_loop(path, {});
  EXPECT_EQ(status_at_read(3), "Stopped: the run goes on to offset 1048577 at least");
  EXPECT_EQ(status_at_read(7), "Stopped: the run goes back to offset 2097152 at least");
}

// The scan of a block for the first (last) byte other than the run's, at
// every place in and around a 64-byte step, every alignment of the block,
// and every width of compare the processor has.
TEST(RunScan, TheOtherByteAtEveryPlaceAlignmentAndWidth) {
  for (int width = widest_scan(); width >= 16; width /= 2) {
    limit_scan_width(width);
    for (int align = 0; align < 64; ++align) {
      for (int n : {1, 31, 32, 63, 64, 65, 130, 200}) {
        std::vector<uint8_t> held(static_cast<size_t>(n) + 64, 0);
        uint8_t* bytes = held.data() + align;
        ASSERT_EQ(first_other(bytes, n, 0), n);
        ASSERT_EQ(last_other(bytes, n, 0), -1);
        for (int at = 0; at < n; ++at) {
          bytes[at] = 0xFF;
          ASSERT_EQ(first_other(bytes, n, 0), at) << "width " << width << ", align " << align;
          ASSERT_EQ(last_other(bytes, n, 0), at) << "width " << width << ", align " << align;
          bytes[at] = 0;
        }
      }
    }
  }
  limit_scan_width(64);
}

}  // namespace
}  // namespace morva
