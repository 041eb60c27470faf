// Ranges: marked and extended, copied, pasted (from the terminal and from
// Morva's clipboard), filled, written to a file of their own; the mouse.
// Only the bytes pasted or filled are written, after Y, at their offsets.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/hex_view.h"
#include "editor/range_commands.h"
#include "tests/editor_fixture.h"

namespace morva {
namespace {

class RangeTest : public EditorTest {
 protected:
  std::string bytes_ = byte_ramp(4096);
  void keys(std::initializer_list<key_code> ks) { host_.keys(ks); }
  void times(key_code k, int n) {
    for (int i = 0; i < n; ++i) host_.keys({k});
  }
  std::string top_edge(size_t read) const { return host_.row_at_read(read, 1).substr(0, 60); }
  uint8_t attr_at_read(size_t read, int col, int row) const {
    const int cols = host_.cols_at_read.at(read);
    return host_.screens_at_read.at(
        read)[static_cast<size_t>(((row - 1) * cols + col - 1) * 2 + 1)];
  }
  // The names in the test's folder, the temporary ones of a save included.
  std::vector<std::string> names_in_dir() const {
    std::vector<std::string> out;
    DIR* d = ::opendir(dir_.c_str());
    while (dirent* e = d != nullptr ? ::readdir(d) : nullptr) {
      if (e->d_name[0] != '.' || std::string(e->d_name).rfind(".morva-", 0) == 0) {
        out.push_back(e->d_name);
      }
    }
    if (d != nullptr) ::closedir(d);
    return out;
  }
};

// A range marked at 0 and extended by Shift-Down past the screen's last
// line: the window moves on, the range stays offsets; the frame says where
// it starts and how long it is; Esc unmarks.
TEST_F(RangeTest, MarkAndExtendAcrossTheWindow) {
  const std::string path = make_file(bytes_);
  keys({key_alt_m});
  times(key_shift_down, 25);
  keys({key_right, key_esc, key_esc});
  run_loop(path, {});
  const size_t after = 26;  // as Right is read
  EXPECT_EQ(header_at(after).offset, 25 * 78);
  EXPECT_NE(top_edge(after).find(" Sel 0+1951 "), std::string::npos) << top_edge(after);
  // The cursor's line is the last; the lines above it are all selected.
  EXPECT_EQ(attr_at_read(after, 2, 22), 0x30);
  EXPECT_EQ(attr_at_read(after, 3, 23), colours.normal);  // past the cursor
  // Right extends it; Esc unmarks, the edge is the frame's line again.
  EXPECT_NE(top_edge(after + 1).find(" Sel 0+1952 "), std::string::npos);
  EXPECT_EQ(top_edge(after + 2).find("Sel"), std::string::npos);
  EXPECT_EQ(attr_at_read(after + 2, 2, 22), colours.normal);
}

// The frame's edge counts only the bytes of the range that the file
// holds, as the tools do, and shows every digit of a range far into a large
// file, over the title when it must.
TEST_F(RangeTest, TheEdgeCountsTheFilesBytesAndEveryDigit) {
  const std::string small = make_file(std::string(40, '.'));
  keys({key_right});
  times(key_right, 29);
  keys({key_alt_m, key_end, key_esc, key_esc});
  run_loop(small, {});
  const size_t marked = 32;  // as the first Esc is read, the range 30 to 77
  EXPECT_EQ(header_at(marked).offset, 77);
  EXPECT_NE(top_edge(marked).find(" Sel 30+10 "), std::string::npos) << top_edge(marked);

  const std::string large = make_sparse(int64_t{12884901888});
  keys({key_alt_g});
  host_.text("1000000000");
  keys({key_enter, key_alt_m, key_alt_g});
  host_.text("12884901887");
  keys({key_enter, key_esc, key_esc});
  host_.forget_reads();
  run_loop(large, {});
  const size_t far = host_.screens_at_read.size() - 2;  // as the first Esc is read
  EXPECT_NE(host_.row_at_read(far, 1).find(" 1000000000+11884901888 "), std::string::npos)
      << host_.row_at_read(far, 1);
  // Unmarked, the title is whole again.
  EXPECT_NE(host_.row_at_read(far + 1, 1).find(" Morva : The Binary File Utility "),
            std::string::npos);
}

// Copy four bytes, paste them at offset 100, save: exactly those four
// bytes change, at exactly their offsets. The terminal's clipboard gets the
// glyph pane's text, or hex pairs where it is not printable.
TEST_F(RangeTest, CopyThenPasteElsewhereWritesOnlyThePastedBytes) {
  std::string file = bytes_;
  file.replace(0, 4, "Moro");
  const std::string path = make_file(file);
  // Alt-M again unmarks: the paste goes to the cursor.
  keys({key_alt_m, key_right, key_right, key_right, key_alt_k, key_alt_m, key_alt_g, '1', '0', '0',
        key_enter, key_f3, key_alt_v, key_f3, key_esc, 'y'});
  run_loop(path, {});
  std::string want = file;
  want.replace(100, 4, "Moro");
  EXPECT_TRUE(read_file(path) == want) << "other bytes changed";
  ASSERT_EQ(host_.clipboards.size(), 1u);
  EXPECT_EQ(host_.clipboards[0], "Moro");
  EXPECT_EQ(status_at_read(5), "Copied 4 bytes, as text");
  EXPECT_EQ(host_.writes, std::vector<int64_t>{4});

  // Bytes that are not all printable go as hex pairs; so do a tab and line
  // ends, which a terminal would not paste back as they are.
  host_.clipboards.clear();
  run_loop(make_file(bytes_, "b.bin"), {key_alt_m, key_right, key_alt_k, key_esc, key_esc});
  run_loop(make_file("a\tb\r\n", "c.bin"),
           {key_alt_m, key_right, key_right, key_right, key_right, key_alt_k, key_esc, key_esc});
  ASSERT_EQ(host_.clipboards.size(), 2u);
  EXPECT_EQ(host_.clipboards[0], "00 07");
  EXPECT_EQ(host_.clipboards[1], "61 09 62 0D 0A");
}

// With a range marked, a paste replaces it from its first byte, not from
// the cursor at its end: a longer one is cut to the range (and says so), a shorter
// one leaves the rest of the range; the range is done with.
TEST_F(RangeTest, APasteReplacesTheMarkedRange) {
  struct paste_case {
    const char* name;
    std::string pasted;
    std::string written;
    std::string message;  // after the paste
  };
  const std::vector<paste_case> cases = {
      {"longer", "ABCDEFG", "0ABCD56789", "3 pasted bytes past the range dropped!!"},
      {"shorter", "AB", "0AB3456789", ""},
      {"as long", "ABCD", "0ABCD56789", ""},
  };
  for (const paste_case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = make_file("0123456789");
    // Marked from 1 to 4, the cursor on 4.
    keys({key_f3, key_right, key_alt_m, key_right, key_right, key_right});
    host_.paste(c.pasted);
    keys({key_f3, key_esc, 'y'});
    host_.forget_reads();
    run_loop(path, {});
    EXPECT_EQ(read_file(path), c.written);
    EXPECT_EQ(status_at_read(7), c.message);
    EXPECT_NE(top_edge(6).find(" Sel 1+4 "), std::string::npos) << top_edge(6);
    EXPECT_EQ(top_edge(7).find(" Sel "), std::string::npos) << top_edge(7);
  }
}

// A range that runs past the file's end copies only the bytes the file
// holds; one wholly past it copies nothing.
TEST_F(RangeTest, CopyStopsAtTheFilesEnd) {
  const std::string path = make_file("0123456789");
  run_loop(path, {key_ctrl_pgdn, key_alt_m, key_right, key_alt_k, key_esc, key_right, key_alt_m,
                  key_alt_k, key_esc, key_esc});
  ASSERT_EQ(host_.clipboards.size(), 1u);
  EXPECT_EQ(host_.clipboards[0], "9");
  EXPECT_EQ(status_at_read(4), "Copied 1 bytes, as text");
  EXPECT_EQ(status_at_read(8), "Nothing to copy past the end of the file!!");
}

// A paste longer than Morva takes is refused with a word, and writes
// nothing; so is Alt-V with nothing copied.
TEST_F(RangeTest, APasteTooLongIsRefusedAloud) {
  const std::string path = make_file("0123456789");
  keys({key_f3});
  host_.paste_too_long();
  keys({key_f3, key_esc});
  run_loop(path, {});
  EXPECT_EQ(status_at_read(2), "Paste refused: over 1048576 bytes, more than Morva takes!!");
  EXPECT_EQ(std::count_if(host_.tones.begin(), host_.tones.end(),
                          [](const auto& t) { return t.kind == sound_kind::error_buzz; }),
            1);
  EXPECT_EQ(read_file(path), "0123456789");

  // Alt-V before anything was copied says so, and writes nothing either.
  run_state.session.clipboard.clear();
  host_.forget_reads();
  run_loop(path, {key_f3, key_alt_v, key_f3, key_esc});
  EXPECT_EQ(status_at_read(2), "Nothing copied yet, Alt-K first!!");
  EXPECT_EQ(read_file(path), "0123456789");
}

// Pastes from the terminal: a glyph-pane paste past the file's end drops
// the rest and says so; a hex-pane paste with a wrong character is refused
// whole; one of pairs with blanks, commas, 0x and line ends is written; in
// VIEW mode a paste is refused.
TEST_F(RangeTest, PastesFromTheTerminal) {
  const std::string path = make_file("0123456789");
  keys({key_f3, key_ctrl_pgdn});
  host_.paste("abcdef");
  keys({key_f3, key_esc, 'y'});
  run_loop(path, {});
  EXPECT_EQ(read_file(path), "012345678a");
  EXPECT_EQ(status_at_read(3), "5 bytes past the end of the file dropped!!");

  host_.forget_reads();
  const std::string hex = make_file("0123456789", "hex.bin");
  run_state.view.hex = true;
  run_state.view.hex_width = 16;
  run_state.view.glyph_pane = false;  // the hex pane
  keys({key_f3});
  host_.paste("de ad zz");
  host_.paste("0xDE,0xad\nbe EF");
  keys({key_f3, key_esc, 'y'});
  run_loop(hex, {}, 16);

  run_state.view.hex = false;
  EXPECT_EQ(status_at_read(2), "Paste refused at 'z': only hex pairs here!!");
  EXPECT_EQ(read_file(hex),
            "\xDE\xAD\xBE\xEF"
            "456789");

  host_.forget_reads();
  host_.paste("xyz");
  run_loop(path, {key_esc});
  EXPECT_EQ(status_at_read(1), "No editing allowed in VIEW mode!!");
  EXPECT_EQ(read_file(path), "012345678a");
}

TEST_F(RangeTest, HexPastesNameTheFirstWrongCharacter) {
  const struct {
    const char* text;
    bool ok;
    char bad;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"de ad be ef", true, 0, {0xDE, 0xAD, 0xBE, 0xEF}},
      {"0xDE, 0x0a\r\n\t7f", true, 0, {0xDE, 0x0A, 0x7F}},
      {"", true, 0, {}},
      {"dead", true, 0, {0xDE, 0xAD}},
      // xxd -p's lines, a hash.
      {"deadbeef\n0011\n", true, 0, {0xDE, 0xAD, 0xBE, 0xEF, 0x00, 0x11}},
      {"0xdeadBEEF", true, 0, {0xDE, 0xAD, 0xBE, 0xEF}},
      {"de a", false, 'a', {}},  // a lone digit
      {"dea", false, 'a', {}},   // a run of odd length
      {"de-ad", false, '-', {}},
      {"dead0x11", false, 'x', {}},
      {"0x", false, 'x', {}},
      {"de ad g0", false, 'g', {}},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes;
    char bad = 0;
    EXPECT_EQ(parse_hex_paste(c.text, &bytes, &bad), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(bytes, c.bytes) << c.text;
    } else {
      EXPECT_EQ(bad, c.bad) << c.text;
    }
  }
}

// A paste into the glyph pane writes what typing it writes: a glyph its
// byte, so that a copy of Morva's own screen pastes back as the bytes it
// shows.
TEST_F(RangeTest, GlyphPastesWriteTheBytesTheirGlyphsShow) {
  const struct {
    const char* text;
    bool ok;
    char32_t bad;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"\u00E9\u263A", true, 0, {0x82, 0x01}},  // é☺
      {"a\n\u2591\u25D9", true, 0, {'a', 0x0A, 0xB0, 0x0A}},
      {"\u2302\u00A0", true, 0, {0x7F, 0xFF}},
      {"x\u20AC", false, 0x20AC, {}},   // no glyph is €
      {"\xC3", false, 0xFFFD, {}},      // cut short
      {"\xC0\xAF", false, 0xFFFD, {}},  // not the shortest form
      {"\xE2\x98", false, 0xFFFD, {}},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes;
    char32_t bad = 0;
    EXPECT_EQ(parse_glyph_paste(c.text, &bytes, &bad), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(bytes, c.bytes) << c.text;
    } else {
      EXPECT_EQ(bad, c.bad) << c.text;
    }
  }
  // In the editor: a copy of the screen's glyphs pastes back as its bytes;
  // a character no byte shows refuses the whole paste.
  const std::string path = make_file("0123456789");
  keys({key_f3});
  host_.paste("\u00E9\u263A");
  host_.paste("\u20AC");
  keys({key_f3, key_esc, 'y'});
  run_loop(path, {});
  EXPECT_EQ(read_file(path),
            "\x82\x01"
            "23456789");
  EXPECT_EQ(status_at_read(3), "Paste refused at U+20AC: no byte shows it here!!");
}

// Alt-F leaves the cursor and the range as they were: a second Alt-F
// fills the same bytes. A range longer than the screen asks once, after
// the save question for bytes typed before, and goes straight to the file:
// nothing is left to save or to take back.
TEST_F(RangeTest, AFillKeepsTheRangeAndALongOneAsksOnce) {
  const std::string dots(4000, '.');
  const std::string path = make_file(dots);
  keys({key_f3, key_alt_m, key_right, key_right, key_right, key_alt_f, '4', '1', key_enter});
  keys({key_alt_f, '4', '2', key_enter, key_f3, key_esc, key_esc, 'y'});
  run_loop(path, {});
  EXPECT_EQ(read_file(path), "BBBB" + dots.substr(4));
  EXPECT_NE(top_edge(9).find(" Sel 0+4 "), std::string::npos) << top_edge(9);  // the second Alt-F
  EXPECT_EQ(header_at(9).offset, 3);
  EXPECT_NE(top_edge(13).find(" Sel 0+4 "), std::string::npos) << top_edge(13);

  // To the screen's last byte: typed bytes still, no question of its own.
  const std::string screen = make_file(dots, "screen.bin");
  host_.forget_reads();
  keys({key_f3, key_alt_m, key_alt_g, '1', '4', '8', '1', key_enter, key_alt_f, '4', '3', key_enter,
        key_f3, key_esc, key_esc, 'y'});
  run_loop(screen, {});
  EXPECT_EQ(status_at_read(12), "");                                      // after the fill
  EXPECT_EQ(status_at_read(15), "Save changes made to the file? Y/N :");  // leaving
  EXPECT_EQ(read_file(screen), std::string(1482, 'C') + dots.substr(1482));

  const std::string question =
      "Fill 2000 bytes? Y/N (written at once, Alt-U cannot take it back) :";
  for (const char answer : {'y', 'n'}) {
    SCOPED_TRACE(answer);
    const std::string big = make_file(dots, "big.bin");
    // A byte typed at the range's end first: the save question comes
    // before the fill's.
    keys({key_f3,    key_alt_m, key_alt_g, '1',
          '9',       '9',       '9',       key_enter,
          'T',       key_left,  key_alt_f, '4',
          '1',       key_enter, 'y',       static_cast<key_code>(answer),
          key_alt_u, key_f3,    key_esc,   key_esc});
    host_.forget_reads();
    run_loop(big, {});
    EXPECT_EQ(host_.keys_left(), 0u);
    EXPECT_EQ(status_at_read(14), "Save changes made to the file? Y/N :");
    EXPECT_EQ(status_at_read(15), question);
    for (size_t i = 16; i < host_.screens_at_read.size(); ++i) {
      EXPECT_NE(status_at_read(i), "Save changes made to the file? Y/N :") << i;
    }
    EXPECT_EQ(
        read_file(big),
        (answer == 'y' ? std::string(2000, 'A') : dots.substr(0, 1999) + "T") + dots.substr(2000));
  }
}

// A fill has no limit but the file: two MiB and three bytes, a pattern of
// three, every byte in its place, across the blocks it is written in.
TEST_F(RangeTest, AFillOverAMebibyte) {
  const std::string path = make_file(std::string((2 << 20) + 3, '.'));
  run_loop(path, {key_f3, key_alt_m, key_ctrl_pgdn, key_alt_f, '0', '1', '0', '2', '0', '3',
                  key_enter, 'y', key_f3, key_esc, key_esc});
  std::string want;
  while (want.size() < (2u << 20) + 3) want += "\x01\x02\x03";
  want.resize((2u << 20) + 3);
  EXPECT_TRUE(read_file(path) == want) << "not the pattern in place";
  EXPECT_EQ(status_at_read(12), "Filled 2097155 bytes in the file");
}

// Alt-F fills ten bytes with a three-byte pattern, as typed bytes; Alt-U
// after a paste takes back its last byte.
TEST_F(RangeTest, FillAndUndo) {
  const std::string path = make_file(bytes_);
  keys({key_alt_m});
  times(key_right, 9);
  keys({key_f3, key_alt_f, '0', '1', '0', '2', '0', '3', key_enter, key_f3, key_esc, key_esc, 'y'});
  run_loop(path, {});
  std::string want = bytes_;
  want.replace(0, 10, "\x01\x02\x03\x01\x02\x03\x01\x02\x03\x01");
  EXPECT_TRUE(read_file(path) == want) << "not the pattern, or more changed";

  const std::string undo = make_file("0123456789", "undo.bin");
  keys({key_f3});
  host_.paste("xyz");
  keys({key_alt_u, key_f3, key_esc, 'y'});
  run_loop(undo, {});
  EXPECT_EQ(read_file(undo), "xy23456789");
}

// A paste or Alt-V that reaches past the screen: the question comes before
// the window moves on, over the screen showing the bytes it wrote bright,
// and asks once for all of it: Y writes all of it, N none.
TEST_F(RangeTest, ALongWriteShowsItsBytesBeforeTheQuestion) {
  struct way {
    const char* name;
    std::string file;
    std::function<void()> script;  // up to the first question
    std::vector<key_code> rest;    // the answers, and leaving the file
    std::string question;
    char glyph;
    int shown;  // bytes written, and bright, when the question comes
    std::string written;
    int64_t cursor;  // after the answer
  };
  const std::string dots(4000, '.');
  const std::string ks = std::string(2000, 'K') + std::string(2000, '.');
  const std::vector<way> ways = {
      // 19 lines of 78 hold 1482.
      {"paste",
       dots,
       [&] { keys({key_f3}), host_.paste(std::string(2000, 'P')); },
       {'y', key_f3, key_esc},
       "Write 2000 pasted bytes? Y/N :",
       'P',
       1482,
       std::string(2000, 'P') + std::string(2000, '.'),
       2000},
      // To the file's end: the rest dropped, the cursor on the last byte.
      {"paste past the end",
       std::string(2000, '.'),
       [&] { keys({key_f3}), host_.paste(std::string(2500, 'P')); },
       {'y', key_f3, key_esc},
       "Write 2000 pasted bytes? Y/N :",
       'P',
       1482,
       std::string(2000, 'P'),
       1999},
      // N gives up all of it, the bytes shown too.
      {"paste, N",
       dots,
       [&] { keys({key_f3}), host_.paste(std::string(2000, 'P')); },
       {'n', key_f3, key_esc},
       "Write 2000 pasted bytes? Y/N :",
       'P',
       1482,
       dots,
       1481},
      // 2000 bytes copied, pasted at 2000: the window there (from 1482)
      // holds 964 of them.
      {"Alt-V",
       ks,
       [&] {
         keys({key_alt_m, key_alt_g, '1', '9', '9', '9', key_enter, key_alt_k, key_esc, key_alt_g,
               '2', '0', '0', '0', key_enter, key_f3, key_alt_v});
       },
       {'y', key_f3, key_esc},
       "Write 2000 pasted bytes? Y/N :",
       'K',
       964,
       std::string(4000, 'K'),
       3999},
  };
  for (const way& w : ways) {
    SCOPED_TRACE(w.name);
    const std::string path = make_file(w.file);
    w.script();
    for (const key_code k : w.rest) keys({k});
    host_.forget_reads();
    run_loop(path, {});
    EXPECT_EQ(host_.keys_left(), 0u);
    EXPECT_EQ(read_file(path), w.written);
    size_t asked = 0;
    while (asked < host_.screens_at_read.size() &&
           host_.row_at_read(asked, 25).rfind(w.question, 0) != 0) {
      ++asked;
    }
    ASSERT_LT(asked, host_.screens_at_read.size());
    const auto& screen = host_.screens_at_read[asked];
    int bright = 0, bright_glyphs = 0;
    for (int row = 5; row <= 23; ++row) {
      for (int col = 2; col <= 79; ++col) {
        // A typed byte inside the range marked is bright in the range's
        // colour.
        const uint8_t attr = TestHost::attr_at(screen, col, row);
        if (attr != colours.bright && attr != selected_attr(true)) continue;
        ++bright;
        if (TestHost::char_at(screen, col, row) == static_cast<uint8_t>(w.glyph)) ++bright_glyphs;
      }
    }
    EXPECT_EQ(bright, w.shown);
    EXPECT_EQ(bright_glyphs, w.shown);
    // After the answer nothing is left to save.
    EXPECT_EQ(header_at(asked + 1).offset, w.cursor);
    for (size_t i = asked + 1; i < host_.screens_at_read.size(); ++i) {
      EXPECT_NE(status_at_read(i), "Save changes made to the file? Y/N :") << i;
    }
  }
}

// A paste that fills the screen to its last byte asks nothing: the cursor
// stays on that byte, and the window where it was.
TEST_F(RangeTest, APasteThatFillsTheScreenEndsOnItsLastByte) {
  const std::string path = make_file(std::string(4000, '.'));
  keys({key_f3});
  host_.paste(std::string(1482, 'P'));
  keys({key_right, key_f3, key_esc, 'y'});
  run_loop(path, {});
  EXPECT_EQ(host_.keys_left(), 0u);
  EXPECT_EQ(header_at(2).offset, 1481);  // as Right is read, no question before
  EXPECT_EQ(header_at(3).offset, 1481);  // Right stops at the line's last byte
  EXPECT_EQ(status_at_read(5), "Save changes made to the file? Y/N :");  // at Esc
  EXPECT_EQ(read_file(path), std::string(1482, 'P') + std::string(2518, '.'));
}

// Alt-W: the range as a new file; an existing one only after Y; a place
// that cannot be written says why and leaves no file.
TEST_F(RangeTest, WriteARangeToAFile) {
  const std::string path = make_file("Hello, range!");
  const std::string out = dir_ + "/out.bin";
  files_.push_back(out);
  keys({key_alt_m, key_right, key_right, key_right, key_right, key_alt_w});
  host_.text(out);
  keys({key_enter, key_esc, key_esc});
  run_loop(path, {});

  EXPECT_EQ(read_file(out), "Hello");
  EXPECT_EQ(status_at_read(host_.screens_at_read.size() - 2), "Wrote 5 bytes to " + out);

  // It exists now: N keeps it, Y replaces it.
  for (const char answer : {'n', 'y'}) {
    keys({key_ctrl_pgdn, key_alt_m, key_left, key_alt_w});
    host_.text(out);
    keys({key_enter, static_cast<key_code>(answer), key_esc, key_esc});
    host_.forget_reads();
    run_loop(path, {});
    const size_t asked = 4 + out.size() + 1;  // as the answer is read
    EXPECT_EQ(host_.row_at_read(asked, 25).substr(0, 29), "File exists, overwrite? Y/N :");
    // The question came with the error buzz, after the name's Enter.
    const auto buzzed = std::count_if(host_.tones.begin(), host_.tones.end(), [&](const auto& t) {
      return t.kind == sound_kind::error_buzz && t.start_ms >= host_.times_at_read.at(asked - 1) &&
             t.start_ms <= host_.times_at_read.at(asked);
    });
    EXPECT_EQ(buzzed, 1);
    EXPECT_EQ(read_file(out), answer == 'y' ? "e!" : "Hello");
  }

  // Inside a file, as if it were a folder: the system's reason, no file.
  // A name too long for the status line (and short enough for the field):
  // its start gives way.
  const std::string bad = path + "/xxxxxxxx.bin";
  ASSERT_GT(bad.size(), 39u);
  ASSERT_LE(bad.size(), 56u);
  keys({key_alt_m, key_alt_w});
  host_.text(bad);
  keys({key_enter, key_esc, key_esc});
  host_.forget_reads();
  run_loop(path, {});
  const std::string said = status_at_read(host_.screens_at_read.size() - 2);
  EXPECT_EQ(said.substr(0, 25), "Cannot write the file ...") << said;
  EXPECT_EQ(said.substr(said.size() - 31), "xxxxxxxx.bin! (Not a directory)") << said;
  for (const auto& name : names_in_dir()) EXPECT_EQ(name.rfind(".morva-", 0), std::string::npos);
}

// Alt-W never writes over the file open, however it is named (another
// spelling, a symbolic link, a hard link), nor over anything but a regular
// file: a FIFO, a device node, a directory. Each is refused with its
// reason, before any question; the node stays what it was.
TEST_F(RangeTest, WriteARangeRefusesTheOpenFileAndNodes) {
  const std::string path = make_file("Hello, range!");
  const std::string link = dir_ + "/link", hard = dir_ + "/hard", fifo = dir_ + "/fifo",
                    node = dir_ + "/node", sub = dir_ + "/sub";
  ASSERT_EQ(::symlink(path.c_str(), link.c_str()), 0);
  ASSERT_EQ(::link(path.c_str(), hard.c_str()), 0);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  ASSERT_EQ(::mkdir(sub.c_str(), 0755), 0);
  files_.insert(files_.end(), {link, hard, fifo});
  struct refusal {
    std::string name, reason;
  };
  std::vector<refusal> cases = {
      {path, "it is the file open here"},   {dir_ + "/./data.bin", "it is the file open here"},
      {link, "it is the file open here"},   {hard, "it is the file open here"},
      {fifo, "a FIFO, not a regular file"}, {sub, "a directory"},
  };
  // A device node needs root: the null device's numbers, in the test's
  // own folder.
  if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
    files_.push_back(node);
    cases.push_back({node, "a device, not a regular file"});
  }
  for (const refusal& c : cases) {
    SCOPED_TRACE(c.name);
    keys({key_alt_m, key_right, key_right, key_right, key_right, key_alt_w});
    host_.text(c.name);
    keys({key_enter, key_esc, key_esc});
    host_.forget_reads();
    run_loop(path, {});
    EXPECT_EQ(host_.keys_left(), 0u);  // no question took a key
    const std::string said = status_at_read(host_.screens_at_read.size() - 2);
    EXPECT_NE(said.find("Cannot write the file "), std::string::npos) << said;
    EXPECT_NE(said.find("! (" + c.reason + ")"), std::string::npos) << said;
  }
  EXPECT_EQ(read_file(path), "Hello, range!");
  struct stat st;
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  if (cases.size() > 6) {
    ASSERT_EQ(::stat(node.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
  }
  ::rmdir(sub.c_str());
  for (const auto& name : names_in_dir()) EXPECT_EQ(name.rfind(".morva-", 0), std::string::npos);
}

// The mouse: a click on a byte puts the cursor there, in the pane clicked;
// a drag selects; the wheel scrolls three lines, after the save question
// when bytes are typed; clicks elsewhere, and reports while a dialog is up,
// do nothing.
TEST_F(RangeTest, TheMouse) {
  const std::string path = make_file(bytes_);
  host_.click(10, 7);  // line 2, column 8: offset 164
  host_.click(40, 2);  // the header
  host_.mouse(0, 5, 6);
  host_.mouse(32, 7, 8);  // a drag
  host_.mouse(0, 7, 8, true);
  keys({key_esc, key_f3, 'Q', key_f3});
  host_.mouse(65, 10, 10);  // the wheel, down: the window must move
  keys({'n', key_f1});
  host_.click(10, 7);  // over the help: dropped
  keys({key_esc, key_esc});
  run_loop(path, {});
  EXPECT_EQ(host_.keys_left(), 0u);
  EXPECT_EQ(header_at(2).offset, 2 * 78 + 8);
  EXPECT_EQ(header_at(3).offset, 2 * 78 + 8);  // the header click did nothing
  EXPECT_EQ(header_at(6).offset, 3 * 78 + 5);
  EXPECT_NE(top_edge(6).find(" Sel 81+159 "), std::string::npos) << top_edge(6);
  // Q typed at 239; the wheel asks before the window moves past it.
  EXPECT_EQ(host_.row_at_read(12, 25).substr(0, 36), "Save changes made to the file? Y/N :");
  EXPECT_EQ(view_at(13).window, 3 * 78);
  EXPECT_TRUE(read_file(path) == bytes_);
  // The click over the help was dropped: the help is still up at Esc.
  EXPECT_NE(host_.row_at_read(16, 6).find("F1 - Pulls up this help menu."), std::string::npos);

  // In the hex view a click in the other pane switches panes.
  host_.forget_reads();
  run_state.view.hex = true;
  run_state.view.hex_width = 16;
  run_state.view.glyph_pane = true;
  host_.click(2 + hex_digit_col(8, 3), 6);  // line 1, byte 3, in the hex pane
  keys({key_esc});
  run_loop(path, {});
  run_state.view.hex = false;
  EXPECT_EQ(header_at(2).offset, 16 + 3);
  EXPECT_EQ(cursor_at(2), std::make_pair(2 + hex_digit_col(8, 3), 6));  // in the hex pane
}

// A range longer than a block goes to the new file a block at a time, its
// progress on the status line; Esc stops it and leaves nothing behind.
TEST_F(RangeTest, ALongRangeIsWrittenInBlocksAndEscStopsIt) {
  std::string bytes(3 << 20, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 4096);
  const std::string path = make_file(bytes);
  const std::string out = dir_ + "/out.bin";
  files_.push_back(out);
  for (const bool stop : {true, false}) {
    SCOPED_TRACE(stop ? "Esc" : "to the end");
    host_.forget_reads();
    keys({key_alt_m, key_ctrl_pgdn, key_alt_w});
    host_.text(out);
    keys({key_enter});
    if (stop) keys({key_esc});
    keys({TestHost::no_key_now, 'k', key_esc, key_esc});
    run_loop(path, {});
    EXPECT_EQ(host_.keys_left(), 0u);
    const size_t asked = 3 + out.size() + 1;  // the first key after Enter
    if (stop) {
      // The name's start gives way to the rest where the line is short.
      const std::string progress = status_at_read(asked);
      EXPECT_EQ(progress.rfind("Writing 1048576 of 3145728 bytes to ", 0), 0u) << progress;
      EXPECT_EQ(progress.substr(progress.size() - 19), "/out.bin, Esc stops") << progress;
      EXPECT_EQ(status_at_read(asked + 1), "Stopped, nothing written to " + out);
      for (const std::string& n : names_in_dir()) EXPECT_NE(n.rfind(".morva-", 0), 0u) << n;
      EXPECT_FALSE(std::ifstream(out).good());
    } else {
      EXPECT_EQ(status_at_read(asked), "Wrote 3145728 bytes to " + out);
      EXPECT_TRUE(read_file(out) == bytes) << "not the range";
    }
  }
}

// The wheel scrolls the view three lines, the cursor on its byte while the
// screen shows it and riding on the edge line after; it never moves a
// range (with one marked it stops where the cursor would leave the screen)
// and stops with the file's last line on top. Shift-click extends the range
// to the byte; a double-click marks the byte's line; a drag past the byte
// area's edge scrolls and extends.
TEST_F(RangeTest, TheWheelShiftClickDoubleClickAndDragPastTheEdge) {
  const std::string path = make_file(std::string(20000, '.'));
  host_.click(10, 10);  // line 5, column 8: offset 398
  host_.mouse(65, 10, 10);
  host_.mouse(65, 10, 10);
  host_.mouse(64, 10, 10);
  keys({key_alt_m});
  host_.mouse(65, 10, 10);
  host_.mouse(65, 10, 10);
  keys({key_esc});
  host_.mouse(4, 20, 6);  // Shift-click: line 1, column 18
  host_.mouse(4, 20, 6, true);
  host_.click(30, 8);  // twice on one byte: line 3, column 28
  host_.click(30, 8);
  host_.later(1000);
  host_.click(30, 8);  // a second apart: two clicks
  host_.later(1000);
  host_.click(30, 8);
  keys({key_esc});
  run_loop(path, {});
  EXPECT_EQ(host_.keys_left(), 0u);
  // Down: the cursor keeps 398, three rows higher; then rides on the top.
  EXPECT_EQ(view_at(3).window, 234);
  EXPECT_EQ(header_at(3).offset, 398);
  EXPECT_EQ(cursor_at(3).second, 7);
  EXPECT_EQ(view_at(4).window, 468);
  EXPECT_EQ(header_at(4).offset, 476);
  // Up: it keeps 476, three rows lower.
  EXPECT_EQ(view_at(5).window, 234);
  EXPECT_EQ(header_at(5).offset, 476);
  EXPECT_EQ(cursor_at(5).second, 8);
  // Marked at 476 on line 3: three lines down, then no further.
  EXPECT_NE(top_edge(7).find(" Sel 476+1 "), std::string::npos) << top_edge(7);
  EXPECT_EQ(view_at(7).window, 468);
  EXPECT_EQ(view_at(8).window, 468);
  EXPECT_NE(top_edge(8).find(" Sel 476+1 "), std::string::npos) << top_edge(8);
  // Shift-click: from the cursor (476) to 468 + 78 + 18.
  EXPECT_NE(top_edge(11).find(" Sel 476+89 "), std::string::npos) << top_edge(11);
  // The double-click: line 3 of the window, 702 to 779.
  EXPECT_NE(top_edge(15).find(" Sel 702+78 "), std::string::npos) << top_edge(15);
  EXPECT_EQ(header_at(15).offset, 779);
  // Clicks a second apart only place the cursor.
  EXPECT_EQ(top_edge(19).find(" Sel "), std::string::npos) << top_edge(19);
  EXPECT_EQ(header_at(19).offset, 702 + 28);

  // A drag from the last line past the bottom edge: a line on, the range
  // from where the button went down.
  host_.forget_reads();
  host_.mouse(0, 10, 23);  // line 18, column 8: offset 1412
  host_.mouse(32, 10, 24);
  host_.mouse(32, 10, 24);
  host_.mouse(0, 10, 24, true);
  keys({key_esc, key_esc});
  run_loop(path, {});
  EXPECT_EQ(view_at(3).window, 156);
  EXPECT_NE(top_edge(3).find(" Sel 1412+157 "), std::string::npos) << top_edge(3);

  // Up with a range marked on the next-to-last line: one line, as far as
  // the cursor stays on the screen.
  host_.forget_reads();
  keys({key_pgdn});
  for (int i = 0; i < 17; ++i) keys({key_down});
  keys({key_alt_m});
  host_.mouse(64, 10, 10);
  keys({key_esc, key_esc});
  run_loop(path, {});
  EXPECT_EQ(view_at(19).window, 1482);
  EXPECT_EQ(view_at(20).window, 1404);

  // At the file's end the wheel stops with the last line on top.
  const std::string small = make_file(std::string(1000, '.'), "small.bin");
  host_.forget_reads();
  for (int i = 0; i < 5; ++i) host_.mouse(65, 10, 10);
  keys({key_esc});
  run_loop(small, {});
  EXPECT_EQ(view_at(3).window, 702);
  EXPECT_EQ(view_at(4).window, 936);
  EXPECT_EQ(view_at(5).window, 936);
}

}  // namespace
}  // namespace morva
