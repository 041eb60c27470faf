// Shift-F10 as the user meets it: the least count asked, the list against
// GNU strings, read as it scrolls, filtered, Enter marking the string, Esc,
// and the files that go wrong.
#include "tools/strings_list.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "criterr/critical.h"
#include "tests/editor_fixture.h"

namespace morva {
namespace {

// A row of the list as the screen shows it.
struct row {
  int64_t offset;
  bool wide;
  std::string text;  // without the blanks after it
  bool operator==(const row&) const = default;
};

std::string trailing_blanks_cut(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// The text as the list's row shows it: a tab as a blank, cut to the row's
// room with a mark.
std::string as_shown(std::string text) {
  constexpr size_t room = 53;
  for (char& c : text) {
    if (c == '\t') c = ' ';
  }
  if (text.size() > room + 1) text = text.substr(0, room) + "\u00bb";
  return trailing_blanks_cut(text);
}

class StringsListTest : public EditorTest {
 protected:
  std::string text_at_read(size_t n, int col, int row, int width) const {
    return TestHost::text_at(host_.screens_at_read.at(n), col, row, width);
  }
  // The rows the list showed as the n-th key was read.
  std::vector<row> rows_at(size_t n) const {
    std::vector<row> out;
    for (int r = 6; r < 6 + strings_rows; ++r) {
      const std::string offset = text_at_read(n, 4, r, 12);
      if (offset.find_first_not_of(' ') == std::string::npos ||
          offset.find_first_not_of(" 0123456789") != std::string::npos) {
        break;
      }
      const std::string form = text_at_read(n, 17, r, 5);
      out.push_back(
          {std::stoll(offset), form == "U16LE", trailing_blanks_cut(text_at_read(n, 23, r, 55))});
    }
    return out;
  }
  // Every row shown in the reads from `first` on, each once, in order.
  std::vector<row> rows_seen(size_t first) const {
    std::vector<row> all;
    for (size_t n = first; n < host_.screens_at_read.size(); ++n) {
      for (const row& r : rows_at(n)) {
        if (all.empty() || all.back().offset < r.offset ||
            (all.back().offset == r.offset && !all.back().wide && r.wide)) {
          all.push_back(r);
        }
      }
    }
    return all;
  }
  std::string line_at(size_t n, int r) const {
    return trailing_blanks_cut(text_at_read(n, 4, r, 74));
  }
  // What GNU strings finds from `from` on, as the list shows it.
  std::vector<row> gnu_strings(const std::string& bytes, int64_t from, int shortest) {
    const std::string rest = make_file(bytes.substr(static_cast<size_t>(from)), "rest.bin");
    std::vector<row> out;
    for (const bool wide : {false, true}) {
      const std::string command =
          "strings -a -t d -n " + std::to_string(shortest) + (wide ? " -e l " : " ") + rest;
      FILE* pipe = ::popen(command.c_str(), "r");
      char line[4096];
      while (pipe != nullptr && std::fgets(line, sizeof line, pipe) != nullptr) {
        std::string l(line);
        l.pop_back();  // its newline
        const size_t digits = l.find_first_not_of(' ');
        const size_t space = l.find(' ', digits);
        out.push_back({std::stoll(l.substr(digits, space - digits)) + from, wide,
                       as_shown(l.substr(space + 1))});
      }
      if (pipe != nullptr) ::pclose(pipe);
    }
    std::sort(out.begin(), out.end(), [](const row& a, const row& b) {
      return a.offset != b.offset ? a.offset < b.offset : !a.wide && b.wide;
    });
    return out;
  }
  // The program on the file with the keys, key by key.
  void run_with(const std::string& name, const std::vector<key_code>& keys) {
    for (key_code k : keys) host_.keys({k});
    run_program({"morva", name}, {});
  }
};

// Text, tabs, zeros and any byte, with ASCII and UTF-16LE strings planted,
// some longer than a row.
std::string mixed_bytes(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string s(size, '\0');
  for (auto& c : s) {
    const int pick = static_cast<int>(rng() % 100);
    c = pick < 40   ? static_cast<char>(0x20 + rng() % 95)
        : pick < 45 ? '\t'
        : pick < 65 ? '\0'
                    : static_cast<char>(rng());
  }
  for (int k = 0; k < 60; ++k) {
    const size_t at = rng() % (size - 400), chars = 6 + rng() % 90;
    const bool wide = k % 2 == 0;
    for (size_t i = 0; i < chars; ++i) {
      const char c = static_cast<char>(0x20 + rng() % 95);
      if (wide) {
        s[at + 2 * i] = c;
        s[at + 2 * i + 1] = '\0';
      } else {
        s[at + i] = c;
      }
    }
  }
  return s;
}

// From the file's start and from an offset (Alt-G first), paged through to
// the end: every string GNU strings finds there, ASCII and UTF-16LE, and
// no other.
TEST_F(StringsListTest, ListsWhatGnuStringsFindsFromTheCursorOn) {
  const std::string bytes = mixed_bytes(40000, 7);
  make_file(bytes, "mixed.bin");
  for (const int64_t from : {int64_t{0}, int64_t{12345}}) {
    SCOPED_TRACE("from " + std::to_string(from));
    host_.forget_reads();
    set_defaults(run_state);
    std::vector<key_code> keys;
    if (from > 0) {
      keys.push_back(key_alt_g);
      for (const char c : std::to_string(from)) keys.push_back(c);
      keys.push_back(key_enter);
    }
    const size_t first = keys.size() + 2;  // after the count's Enter
    keys.insert(keys.end(), {key_shift_f10, key_enter});
    for (int i = 0; i < 200; ++i) keys.push_back(key_pgdn);
    keys.insert(keys.end(), {key_esc, key_esc});
    run_with(dir_ + "/mixed.bin", keys);
    const std::vector<row> want = gnu_strings(bytes, from, 6);
    ASSERT_GT(want.size(), 100u);
    ASSERT_LT(want.size(), 199u * strings_rows) << "the file needs more pages than were turned";
    EXPECT_EQ(rows_seen(first), want);
    const size_t last_page = rows_at(first + 200).size();
    ASSERT_GT(last_page, 0u);
    if (last_page < strings_rows) {
      EXPECT_EQ(line_at(first + 200, 6 + static_cast<int>(last_page)), "End of the file.");
    }
  }
}

// The count asked first: 6 at first; out of 1 to 255 refused and asked
// again; 1 lists single characters; Esc lists nothing.
TEST_F(StringsListTest, TheLeastCountIsAskedFirst) {
  make_file(std::string("ab\1abcd\1abcdefgh\1", 17), "short.bin");
  const std::string path = dir_ + "/short.bin";
  run_with(path, {key_shift_f10, key_esc, key_esc});
  EXPECT_EQ(text_at_read(1, 25, 13, 31), "Least count of characters : 6  ");
  EXPECT_EQ(host_.row_at_read(2, 6), host_.row_at_read(0, 6)) << "Esc lists nothing";

  const struct {
    std::vector<key_code> count;
    std::vector<row> listed;
  } cases[] = {
      {{}, {{8, false, "abcdefgh"}}},
      {{'4'}, {{3, false, "abcd"}, {8, false, "abcdefgh"}}},
      {{'1'}, {{0, false, "ab"}, {3, false, "abcd"}, {8, false, "abcdefgh"}}},
      {{'2', '5', '5'}, {}},
  };
  for (const auto& c : cases) {
    host_.forget_reads();
    set_defaults(run_state);
    std::vector<key_code> keys = {key_shift_f10};
    keys.insert(keys.end(), c.count.begin(), c.count.end());
    keys.insert(keys.end(), {key_enter, key_esc, key_esc});
    run_with(path, keys);
    const size_t listed = 1 + c.count.size() + 1;
    EXPECT_EQ(rows_at(listed), c.listed) << c.count.size();
    if (c.listed.empty()) {
      EXPECT_EQ(line_at(listed, 6), "No strings of 255 or more characters from offset 0.");
    }
  }

  for (const std::vector<key_code>& refused : {std::vector<key_code>{'0'}, {'3', '0', '0'}}) {
    host_.forget_reads();
    set_defaults(run_state);
    std::vector<key_code> keys = {key_shift_f10};
    keys.insert(keys.end(), refused.begin(), refused.end());
    keys.insert(keys.end(), {key_enter, key_ctrl_backspace, '4', key_enter, key_esc, key_esc});
    run_with(path, keys);
    const size_t after = 1 + refused.size() + 1;
    EXPECT_EQ(text_at_read(after, 1, 25, 80).find("Error, number must be between 1 and 255."), 20u);
    EXPECT_EQ(rows_at(after + 3).size(), 2u) << "asked again, 4 taken";
  }
}

// Typing filters (letters in either case), Backspace takes a character
// back; the filter reads on to fill the page.
TEST_F(StringsListTest, TypingFiltersTheList) {
  std::string bytes;
  for (int i = 0; i < 40; ++i) bytes += "\1filler number " + std::to_string(i);
  bytes += "\1the Needle here\1";
  for (int i = 0; i < 40; ++i) bytes += "\1filler again " + std::to_string(i);
  bytes += std::string("\1n\0e\0e\0d\0l\0e\0s\0\1", 16);
  make_file(bytes, "hay.bin");
  run_with(dir_ + "/hay.bin", {key_shift_f10, key_enter, 'n', 'E', 'e', 'd', key_backspace,
                               key_backspace, key_backspace, key_esc, key_esc, key_esc});
  EXPECT_EQ(rows_at(2).size(), static_cast<size_t>(strings_rows));
  const int64_t needle = static_cast<int64_t>(bytes.find("the Needle"));
  const int64_t wide = static_cast<int64_t>(bytes.size()) - 15;
  EXPECT_EQ(rows_at(6),
            (std::vector<row>{{needle, false, "the Needle here"}, {wide, true, "needles"}}));
  EXPECT_EQ(text_at_read(6, 44, 5, 12), "Filter: nEed");
  EXPECT_EQ(line_at(6, 8), "End of the file.");
  // "n" is in the fillers' "number" and "again" as well.
  ASSERT_EQ(rows_at(9).size(), static_cast<size_t>(strings_rows));
  EXPECT_EQ(rows_at(9)[0].text, "filler number 0");
}

// The moves: a page on and back (the picked row keeping its place), never
// past the last string or before the first; Home, End; Enter takes the
// picked one.
TEST_F(StringsListTest, TheMovesStayWithinTheList) {
  std::string bytes;
  std::vector<int64_t> at;
  for (int i = 0; i < 40; ++i) {
    bytes += '\1';
    at.push_back(static_cast<int64_t>(bytes.size()));
    bytes += "string number " + std::to_string(100 + i);
  }
  make_file(bytes, "forty.bin");
  run_with(dir_ + "/forty.bin",
           {key_shift_f10, key_enter, key_down, key_pgdn, key_pgdn, key_pgdn, key_down, key_pgup,
            key_home, key_up, key_end, key_up, key_enter, key_esc, key_esc});
  // The first string shown and the one picked, as each key was read.
  const auto first_and_picked = [this, &at](size_t n) {
    int picked = -1;
    for (int r = 6; r < 6 + strings_rows; ++r) {
      if (TestHost::attr_at(host_.screens_at_read.at(n), 4, r) == colours.highlight) picked = r - 6;
    }
    const std::vector<row> shown = rows_at(n);
    const auto index = [&at](int64_t offset) {
      return static_cast<int>(std::find(at.begin(), at.end(), offset) - at.begin());
    };
    return std::make_pair(shown.empty() ? -1 : index(shown[0].offset),
                          picked < 0 ? -1 : index(shown.at(static_cast<size_t>(picked)).offset));
  };
  const std::pair<int, int> want[] = {
      {0, 0},    // opened
      {0, 1},    // Down
      {17, 18},  // PgDn
      {34, 35},  // PgDn: the last page
      {34, 39},  // PgDn: the last string
      {34, 39},  // Down: no further
      {17, 22},  // PgUp
      {0, 0},    // Home
      {0, 0},    // Up: none before the first
      {23, 39},  // End
      {23, 38},  // Up
  };
  for (size_t k = 0; k < std::size(want); ++k) {
    EXPECT_EQ(first_and_picked(k + 2), want[k]) << "before key " << k + 2;
  }
  EXPECT_EQ(header_at(13).offset, at[38]);
}

// Enter goes to the string, its bytes the range (Alt-K copies just them);
// Esc leaves the editor as it was.
TEST_F(StringsListTest, EnterMarksTheStringAndEscLeavesAll) {
  const std::string bytes = std::string(300, '\1') + "first string" + std::string(5000, '\2') +
                            std::string("w\0i\0d\0e\0s\0t\0r\0", 14) + '\3';
  make_file(bytes, "two.bin");
  const std::string path = dir_ + "/two.bin";
  run_with(path, {key_right, key_shift_f10, key_enter, key_down, key_enter, key_alt_k, key_esc,
                  key_esc, key_esc});
  EXPECT_EQ(header_at(5).offset, 5312);
  EXPECT_EQ(run_state.session.clipboard,
            std::vector<uint8_t>(bytes.begin() + 5312, bytes.begin() + 5326));

  host_.forget_reads();
  set_defaults(run_state);
  run_with(path,
           {key_right, key_shift_f10, key_enter, key_enter, key_alt_k, key_esc, key_esc, key_esc});
  EXPECT_EQ(header_at(4).offset, 300);
  EXPECT_EQ(run_state.session.clipboard,
            std::vector<uint8_t>(bytes.begin() + 300, bytes.begin() + 312));

  host_.forget_reads();
  set_defaults(run_state);
  run_with(path, {key_right, key_shift_f10, key_enter, key_down, key_esc, key_esc, key_esc});
  EXPECT_EQ(host_.screens_at_read[5], host_.screens_at_read[1]);
  EXPECT_EQ(host_.cursors_at_read[5], host_.cursors_at_read[1]);
}

// The list reads the file as the device has it: typed bytes are asked
// about first, and the count comes after the answer.
TEST_F(StringsListTest, TypedBytesAreSettledFirst) {
  const std::string bytes = "\1typed over here\1";
  const std::string path = make_file(bytes, "typed.bin");
  run_with(path, {key_f3, 'Q', key_f3, key_shift_f10, 'n', key_enter, key_esc, key_esc, key_esc});
  EXPECT_NE(host_.row_at_read(4, 25).find("Save changes made to the file? Y/N"), std::string::npos)
      << host_.row_at_read(4, 25);
  EXPECT_EQ(text_at_read(5, 25, 13, 27), "Least count of characters :");
  EXPECT_EQ(rows_at(6), (std::vector<row>{{1, false, "typed over here"}}));
  EXPECT_EQ(read_file(path), bytes);
}

// A long way with no strings is work that Esc stops, keeping what was
// found; End reads on to the end; the list reads no more than it shows.
TEST_F(StringsListTest, ReadsAsItScrollsAndEscStopsALongGap) {
  std::string bytes = "\1one string\1two string\1";
  bytes += std::string(12 << 20, '\x80');
  bytes += "\1last string\1";
  make_file(bytes, "gap.bin");
  run_with(dir_ + "/gap.bin", {key_shift_f10, key_enter, key_esc, key_end, TestHost::no_key_now,
                               key_esc, key_esc, key_esc});
  // Two blocks read at once, then the work, stopped at its first look.
  EXPECT_NE(text_at_read(2, 1, 25, 80).find("Strings: 2097152 of 12582948 bytes read, Esc stops"),
            std::string::npos)
      << host_.row_at_read(2, 25);
  EXPECT_EQ(rows_at(3), (std::vector<row>{{1, false, "one string"}, {12, false, "two string"}}));
  EXPECT_EQ(line_at(3, 8), "Stopped at offset 2097152: move on to read on.");
  const std::vector<row> end = rows_at(4);
  ASSERT_EQ(end.size(), 3u);
  EXPECT_EQ(end[2], (row{static_cast<int64_t>(bytes.size()) - 12, false, "last string"}));
  EXPECT_EQ(TestHost::attr_at(host_.screens_at_read.at(4), 4, 8), colours.highlight)
      << "End picks the last string once the work is done";
  EXPECT_EQ(line_at(4, 9), "End of the file.");
}

// A filter typed once the list is read to its end holds the strings found
// against it again, their texts read back a block's span a step: work that
// says how far it looked, that Esc stops there, and that finds the one
// string at the end.
TEST_F(StringsListTest, AFilterAfterTheEndReadsTheTextsAgain) {
  std::string bytes;
  char record[24];
  for (int k = 0; k < 400000; ++k) {
    std::snprintf(record, sizeof record, "\1line number %07d", k);
    bytes += record;  // 20 bytes: the k-th string at 20 k + 1
  }
  const int64_t quarry = static_cast<int64_t>(bytes.size()) + 1;
  bytes += "\1the Quarry\1";
  make_file(bytes, "lines.bin");
  run_with(dir_ + "/lines.bin", {key_shift_f10, key_enter, key_end, TestHost::no_key_now, 'Q',
                                 key_esc, key_esc, key_esc, key_esc});
  EXPECT_EQ(rows_at(3).back(), (row{quarry, false, "the Quarry"}));
  // Two steps at once: the strings before 1 + 1 MiB, then those before the
  // next one's offset and a MiB.
  EXPECT_NE(text_at_read(4, 1, 25, 80).find("Strings: 2097161 of 8000012 bytes read, Esc stops"),
            std::string::npos)
      << host_.row_at_read(4, 25);
  EXPECT_EQ(rows_at(5), std::vector<row>{});
  EXPECT_EQ(line_at(5, 6), "Stopped at offset 2097161: move on to read on.");

  host_.forget_reads();
  set_defaults(run_state);
  run_with(dir_ + "/lines.bin", {key_shift_f10, key_enter, key_end, TestHost::no_key_now, 'q',
                                 TestHost::no_key_now, key_esc, key_esc, key_esc});
  EXPECT_EQ(rows_at(4), (std::vector<row>{{quarry, false, "the Quarry"}}));
  EXPECT_EQ(line_at(4, 7), "End of the file.");
}

TEST_F(StringsListTest, AFileWithoutStringsAndAnEmptyFile) {
  make_file(std::string(5000, '\0'), "zeros.bin");
  // Enter on no string is refused: the list stays up.
  run_with(dir_ + "/zeros.bin", {key_shift_f10, key_enter, key_enter, key_esc, key_esc, key_esc});
  EXPECT_EQ(line_at(2, 6), "No strings of 6 or more characters from offset 0.");
  EXPECT_EQ(line_at(3, 6), "No strings of 6 or more characters from offset 0.");
  ASSERT_EQ(host_.tones.size(), 1u);
  EXPECT_EQ(host_.tones[0].kind, sound_kind::error_buzz);
  make_file("", "empty.bin");
  host_.forget_reads();
  set_defaults(run_state);
  run_with(dir_ + "/empty.bin", {key_shift_f10, key_esc, key_esc});
  EXPECT_NE(host_.row_at_read(1, 25).find("No strings in an empty file!!"), std::string::npos);
}

// A read that fails: the device-error prompt, and after Ignore the list
// ends there and says so; a file that shrank ends it where it ends now.
TEST_F(StringsListTest, AFailedReadAndAShrunkFileEndTheList) {
  std::string bytes = "\1early string\1" + std::string(3 << 20, '\x80') + "\1late string\1";
  const std::string path = make_file(bytes, "fails.bin");
  install_critical_handler();
  host_.failing_reads = 0;
  host_.reads_before_failing = 0;
  // The window is read at the start; the strings' reads after it fail.
  host_.keys({key_shift_f10, key_enter});
  editor_state_t& s = run_state;
  use_terminal_screen();
  fit_window_to_screen(s, false);
  start_file_cycle(s);
  s.file.handle = file_open(path.c_str(), file_mode::read_update);
  s.file.size = file_length(s.file.handle);
  s.file.name = path;
  draw_main_frame(s, key_bar());
  draw_header(s, path.c_str());
  load_window(s);
  paint_window(s);
  host_.failing_reads = 1;
  host_.keys({key_right, key_right, key_enter, key_esc, key_esc});  // Ignore
  edit_file(s);
  EXPECT_NE(host_.row_at_read(2, 25).find("Read fault"), std::string::npos)
      << host_.row_at_read(2, 25);
  EXPECT_EQ(rows_at(5), std::vector<row>{});
  EXPECT_EQ(line_at(5, 6), "Not read past offset 0, a read failed: the list ends.");
  set_critical_handler(nullptr);
  file_close(s.file.handle);
  s.file.handle = -1;

  // Shrunk to the gap's middle after it was opened.
  host_.forget_reads();
  set_defaults(run_state);
  host_.keys({key_shift_f10, key_enter, TestHost::no_key_now, key_esc, key_esc});
  use_terminal_screen();
  fit_window_to_screen(s, false);
  start_file_cycle(s);
  s.file.handle = file_open(path.c_str(), file_mode::read_update);
  s.file.size = file_length(s.file.handle);
  s.file.name = path;
  draw_main_frame(s, key_bar());
  draw_header(s, path.c_str());
  load_window(s);
  paint_window(s);
  ASSERT_EQ(::truncate(path.c_str(), 1 << 20), 0);
  edit_file(s);
  EXPECT_EQ(rows_at(2), (std::vector<row>{{1, false, "early string"}}));
  EXPECT_EQ(line_at(2, 7), "The file is shorter now, 1048576 bytes: the list ends.");
}

}  // namespace
}  // namespace morva
