// The hex view: its lines, the two panes, editing by halves of a byte, the
// byte classes and the data inspector.
#include "core/hex_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/editor_fixture.h"
#include "tools/inspector.h"

namespace morva {
namespace {

class HexViewTest : public EditorTest {
 protected:
  // Runs the command loop in the hex view of the width (0: the start width).
  void run_hex(const std::string& path, std::initializer_list<key_code> keys, int width = 16) {
    run_state.view.hex = true;
    run_state.view.hex_width = width;
    run_loop(path, keys);
  }
  std::string row(size_t read, int r) const { return host_.row_at_read(read, r); }
  uint8_t attr_at_read(size_t read, int col, int r) const {
    return TestHost::attr_at(host_.screens_at_read.at(read), col, r, host_.cols_at_read.at(read));
  }
  static std::string letters(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += static_cast<char>('A' + i % 26);
    return s;
  }
};

// Each line: the offset in hex, the bytes in pairs with a blank more after
// every 8, then the glyphs; lines past the file's end are blank.
TEST_F(HexViewTest, LinesAtWidthsOneEightAndSixteen) {
  const std::string path = make_file(letters(20));
  const struct {
    int width;
    std::vector<std::string> rows;  // rows 5 on, inside the frame
  } cases[] = {
      {16,
       {"00000000  41 42 43 44 45 46 47 48  49 4A 4B 4C 4D 4E 4F 50  ABCDEFGHIJKLMNOP",
        "00000010  51 52 53 54" + std::string(39, ' ') + "QRST", ""}},
      {8,
       {"00000000  41 42 43 44 45 46 47 48  ABCDEFGH",
        "00000008  49 4A 4B 4C 4D 4E 4F 50  IJKLMNOP",
        "00000010  51 52 53 54" + std::string(14, ' ') + "QRST", ""}},
      {1, {"00000000  41  A", "00000001  42  B"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    host_.forget_reads();
    run_hex(path, {key_esc}, c.width);
    for (size_t i = 0; i < c.rows.size(); ++i) {
      std::string shown = row(0, static_cast<int>(5 + i));
      shown = shown.substr(3, shown.size() - 6);  // the frame's ║ on both sides
      shown.erase(shown.find_last_not_of(' ') + 1);
      EXPECT_EQ(shown, c.rows[i]) << i;
    }
    char field[32];
    std::snprintf(field, sizeof field, "Display Width: %3d", c.width);
    EXPECT_NE(row(0, 2).find(field), std::string::npos);
    EXPECT_EQ(host_.keys_left(), 0u);
  }
}

// The offset column's digits: as many as the last offset needs, at least 8;
// no line wider than a window's line of 500 bytes, however wide the screen.
TEST_F(HexViewTest, OffsetDigitsAndTheWidestLine) {
  const struct {
    int64_t size;
    int digits;
  } cases[] = {{0, 8},
               {1, 8},
               {int64_t{1} << 32, 8},
               {(int64_t{1} << 32) + 1, 9},
               {int64_t{5} << 30, 9},
               {(int64_t{1} << 36) + 1, 10},
               {INT64_MAX, 16}};
  for (const auto& c : cases) EXPECT_EQ(hex_offset_digits(c.size), c.digits) << c.size;
  EXPECT_EQ(widest_hex_width(8, 1 << 20), max_display_width);
  EXPECT_EQ(widest_hex_width(8, 19), 2);
  EXPECT_EQ(widest_hex_width(8, 10), 1);  // 1 even where not even one fits
  EXPECT_EQ(start_hex_width(8, 78), 16);
  EXPECT_EQ(start_hex_width(8, 40), 7);  // fewer than 8 fit: as many as fit
}

// The start width is the widest multiple of 8 that fits: 16 on 80 columns
// (the widest there), 24 on 132; F6 widens it by 1 up to what fits,
// Shift-F5 and Shift-F6 by 8, F5 narrows it by 1.
TEST_F(HexViewTest, TheStartWidthAndItsLimits) {
  const std::string path = make_file(letters(200));
  run_hex(path, {key_f6, key_shift_f5, key_f5, key_esc}, 0);
  EXPECT_EQ(row(0, 6).substr(3, 8), "00000010");
  EXPECT_EQ(row(1, 6).substr(3, 8), "00000010");  // 17 would not fit
  EXPECT_EQ(row(2, 6).substr(3, 8), "00000008");
  EXPECT_EQ(row(3, 6).substr(3, 8), "00000007");
  EXPECT_EQ(view_at(3).width, 7);

  terminal(132, 43);
  host_.forget_reads();
  run_state.view.hex_width = 0;
  run_loop(path, {key_shift_f6, key_f6, key_f6, key_f6, key_f6, key_f6, key_f6, key_esc});
  EXPECT_EQ(row(0, 6).substr(3, 8), "00000018");  // 24
  EXPECT_EQ(row(1, 6).substr(3, 8), "00000018");  // 32 would not fit
  EXPECT_EQ(row(6, 6).substr(3, 8), "0000001D");  // 29 bytes take 130 columns
  EXPECT_EQ(row(7, 6).substr(3, 8), "0000001D");
  // The last glyph on the byte area's last column, next to the frame.
  EXPECT_EQ(row(7, 5).substr(3 + 101), "ABCDEFGHIJKLMNOPQRSTUVWXYZABC║");
}

// Past 4 GiB the offset column takes the digits the last offset needs.
TEST_F(HexViewTest, AFiveGibibyteFileHasANineDigitOffsetColumn) {
  const std::string path = make_sparse(int64_t{5} << 30);
  run_hex(path, {key_ctrl_pgdn, key_esc}, 0);
  EXPECT_EQ(row(0, 5).substr(3, 13), "000000000  00");
  EXPECT_EQ(view_at(1).width, 16);  // 77 columns: still 16
  EXPECT_EQ(header_at(1).offset, (int64_t{5} << 30) - 1);
  const std::pair<int, int> at = cursor_at(1);
  EXPECT_EQ(row(1, at.second).substr(3, 9), "13FFFFFF0");
}

// Switching views keeps the cursor on its byte, the window moving when the
// byte would lie past the lines shown.
TEST_F(HexViewTest, SwitchingViewsKeepsTheCursorsByte) {
  const std::string bytes = pattern_bytes(3000);
  const std::string path = make_file(bytes);
  std::vector<key_code> keys = {key_down};
  for (int i = 0; i < 22; ++i) keys.push_back(key_right);  // offset 100
  keys.push_back(key_alt_x);
  keys.push_back(key_alt_x);
  for (int i = 0; i < 11; ++i) keys.push_back(key_down);  // offset 958
  keys.push_back(key_alt_x);
  keys.push_back(key_esc);
  for (key_code k : keys) host_.keys({k});
  run_loop(path, {});
  EXPECT_EQ(header_at(23).offset, 100);
  EXPECT_EQ(header_at(24).offset, 100);  // in the hex view: line 7, byte 5
  EXPECT_EQ(cursor_at(24), std::make_pair(2 + 60 + 4, 5 + 6));
  EXPECT_EQ(header_at(25).offset, 100);  // back in the glyph view
  EXPECT_EQ(cursor_at(25), std::make_pair(2 + 22, 6));
  const size_t last = last_read();
  EXPECT_EQ(header_at(last - 1).offset, 958);
  // Line 60 of 16 bytes: the window moved to the page (19 lines) that holds it.
  EXPECT_EQ(header_at(last).offset, 958);
  EXPECT_EQ(row(last, 5).substr(3, 8), "00000390");  // the window starts at 912
  EXPECT_EQ(cursor_at(last), std::make_pair(2 + 60 + 14, 7));
  EXPECT_EQ(header_at(last).dec, static_cast<uint8_t>(bytes[958]));
}

// Alt-P moves the cursor between the panes; the byte is marked in the pane
// the cursor is not in. In the glyph view there are no panes.
TEST_F(HexViewTest, ThePanes) {
  const std::string path = make_file(letters(40));
  run_hex(path, {key_right, key_alt_p, key_alt_p, key_alt_x, key_alt_p, key_esc});
  EXPECT_EQ(cursor_at(1), std::make_pair(2 + 60 + 1, 5));    // glyph pane first
  EXPECT_EQ(attr_at_read(1, 2 + 13, 5), colours.highlight);  // its hex digits marked
  EXPECT_EQ(attr_at_read(1, 2 + 14, 5), colours.highlight);
  EXPECT_EQ(attr_at_read(1, 2 + 16, 5), colours.normal);  // 0x20, green with classes
  EXPECT_EQ(cursor_at(2), std::make_pair(2 + 13, 5));     // the hex pane
  EXPECT_EQ(attr_at_read(2, 2 + 61, 5), colours.highlight);
  EXPECT_EQ(attr_at_read(2, 2 + 13, 5), colours.normal);
  EXPECT_EQ(cursor_at(3), std::make_pair(2 + 60 + 1, 5));
  EXPECT_EQ(status_at_read(5), "Panes are only in the hex view, Alt-X first!!");
  EXPECT_EQ(buzzes(), 1);

  // On a line's last byte the mark is that one glyph, not the blank after.
  host_.forget_reads();
  run_hex(path, {key_end, key_alt_p, key_esc});
  EXPECT_EQ(attr_at_read(2, 2 + 60 + 15, 5), colours.highlight);
  EXPECT_EQ(attr_at_read(2, 2 + 60 + 16, 5), colours.normal);
}

// Hex digits in the hex pane write the high, then the low half; the cursor
// moves on after the low half: to the next line after a line's last byte,
// past the file's last byte, where typed bytes are dropped at the save.
// Any other key is refused; Alt-U takes back a half-typed byte.
TEST_F(HexViewTest, TypingByHalves) {
  const std::string path = make_file(letters(20));
  std::vector<key_code> keys = {key_f3, key_alt_p, '7', 'a', key_alt_u, '6', 'C'};
  for (int i = 0; i < 14; ++i) keys.push_back(key_right);  // offset 15, the line's end
  for (key_code k :
       std::initializer_list<key_code>{'3', '0', 'g', key_alt_z, key_right, key_right, key_right,
                                       '2', '1', '5', '9', key_f3, key_esc, 'y'}) {
    keys.push_back(k);
  }
  for (key_code k : keys) host_.keys({k});
  run_hex(path, {}, 16);
  // 7 and a: 0x7A, then taken back whole; 6 and C: 0x6C in its place.
  EXPECT_EQ(cursor_at(3), std::make_pair(2 + 11, 5));  // the low half
  EXPECT_EQ(header_at(4).offset, 1);
  EXPECT_EQ(header_at(5).offset, 0);
  EXPECT_EQ(header_at(5).dec, 'A');
  // 3 and 0 on the line's last byte: the cursor to the next line's start.
  const size_t after_zero = 7 + 14 + 2;
  EXPECT_EQ(header_at(after_zero).offset, 16);
  EXPECT_EQ(status_at_read(after_zero + 1), "Only hex digits 0-9 and A-F in the hex pane!!");
  // Alt-Z is no hex digit either: refused, the byte as it was.
  EXPECT_EQ(status_at_read(after_zero + 2), "Only hex digits 0-9 and A-F in the hex pane!!");
  EXPECT_EQ(header_at(after_zero + 2).offset, 16);
  EXPECT_EQ(header_at(after_zero + 2).dec, 'Q');
  // 2 and 1 on the last byte (19); past the end 5 and 9 are refused.
  const size_t last_byte = after_zero + 5;
  EXPECT_EQ(header_at(last_byte).offset, 19);
  EXPECT_EQ(header_at(last_byte + 2).offset, 20);
  EXPECT_EQ(header_at(last_byte + 3).offset, 20);
  EXPECT_EQ(status_at_read(last_byte + 3), "Nothing to overwrite past the end of the file!!");
  EXPECT_EQ(header_at(last_byte + 4).offset, 20);
  EXPECT_EQ(read_file(path), "lBCDEFGHIJKLMNO0QRS!");
  EXPECT_EQ(buzzes(), 5);  // g, Alt-Z, 5 and 9 refused, and the save question
}

// A byte typed by halves shows in the glyph view as the byte it became,
// bright, and its neighbours as they were.
TEST_F(HexViewTest, AByteTypedByHalvesInTheGlyphView) {
  const std::string path = make_file("abc");
  run_hex(path, {key_f3, key_alt_p, key_right, '4', '1', key_alt_x, key_f3, key_esc, 'n'});
  const auto& glyphs = host_.screens_at_read.at(6);
  EXPECT_EQ(TestHost::char_at(glyphs, 3, 5), 'A');  // b, 0x62: 0x42 after 4, 0x41 after 1
  EXPECT_EQ(attr_at_read(6, 3, 5), colours.bright);
  EXPECT_EQ(TestHost::char_at(glyphs, 4, 5), 'c');
  EXPECT_EQ(attr_at_read(6, 4, 5), colours.normal);
}

// A byte with only its high half typed is a typed byte: the save writes it.
TEST_F(HexViewTest, AHalfTypedByteIsWritten) {
  const std::string path = make_file("abc");
  run_hex(path, {key_f3, key_alt_p, key_right, '4', key_right, key_f3, key_esc, 'y'});
  EXPECT_EQ(read_file(path), "aBc");
}

// Every byte value's class.
TEST_F(HexViewTest, TheClassOfEveryByte) {
  const struct {
    int first, last;
    byte_class kind;
  } ranges[] = {{0, 0, byte_class::nul},          {1, 8, byte_class::control},
                {9, 13, byte_class::whitespace},  {14, 31, byte_class::control},
                {32, 32, byte_class::whitespace}, {33, 126, byte_class::printable},
                {127, 127, byte_class::control},  {128, 255, byte_class::high}};
  int next = 0;
  for (const auto& r : ranges) {
    ASSERT_EQ(r.first, next);
    for (int b = r.first; b <= r.last; ++b) {
      EXPECT_EQ(class_of(static_cast<uint8_t>(b)), r.kind) << b;
    }
    next = r.last + 1;
  }
  EXPECT_EQ(next, 256);
}

// Alt-C colours bytes by class, in both views and both panes, typed bytes
// brighter; on a terminal without colour it is refused.
TEST_F(HexViewTest, ByteClassesInColour) {
  const std::string path = make_file(std::string("A\0 \x01\xC8", 5));
  run_loop(path, {key_alt_c, key_f3, 'B', key_alt_x, key_f3, key_esc, 'n'});
  const uint8_t want[] = {0x03, 0x08, 0x02, 0x05, 0x06};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(attr_at_read(1, 2 + i, 5), want[i]) << i;
  }
  EXPECT_EQ(attr_at_read(3, 2, 5), 0x0B);  // the typed B, bright cyan
  // The hex view: both panes in the class colours (the cursor's byte, 1,
  // marked in the hex pane).
  EXPECT_EQ(attr_at_read(4, 2 + 10, 5), 0x0B);
  EXPECT_EQ(attr_at_read(4, 2 + 16, 5), 0x02);
  EXPECT_EQ(attr_at_read(4, 2 + 60 + 4, 5), 0x06);
  EXPECT_EQ(attr_at_read(4, 2 + 13, 5), colours.highlight);

  // Classes off, then a terminal without colour: Alt-C refuses to turn
  // them on, and the bytes keep the normal attribute.
  run_loop(path, {key_alt_c, key_esc});
  host_.colour = false;
  scheme_setup();
  host_.forget_reads();
  run_loop(path, {key_alt_c, key_esc});
  EXPECT_EQ(status_at_read(1), "No colours on this terminal, byte classes stay off!!");
  EXPECT_EQ(attr_at_read(1, 2 + 16, 5), colours.normal);  // 0x20, green with classes
}

// The inspector's values, in both byte orders; a value that needs bytes past
// the file's end is absent.
TEST_F(HexViewTest, InspectorValues) {
  using bytes = std::vector<uint8_t>;
  const struct {
    bytes in;
    const char* label;
    const char* little;
    const char* big;
  } cases[] = {
      {{0xFE}, "binary", "11111110", "11111110"},
      {{0xFE}, "int8", "-2", "-2"},
      {{0xFE}, "uint8", "254", "254"},
      {{0xFE}, "int16", "--", "--"},
      {{0x01, 0x80}, "int16", "-32767", "384"},
      {{0x01, 0x80}, "uint16", "32769", "384"},
      {{0x00, 0x00, 0x80, 0x3F}, "float32", "1", "4.6006e-41"},
      {{0x00, 0x00, 0xC0, 0x7F}, "float32", "nan", "6.9055e-41"},
      {{0x78, 0x56, 0x34, 0x12}, "uint32", "305419896", "2018915346"},
      {{0xFF, 0xFF, 0xFF, 0xFF}, "int32", "-1", "-1"},
      {{0xFF, 0xFF, 0xFF}, "uint32", "--", "--"},
      {{0, 0, 0, 0, 0, 0, 0, 0x80}, "int64", "-9223372036854775808", "128"},
      {{0, 0, 0, 0, 0, 0, 0, 0x80}, "uint64", "9223372036854775808", "128"},
      {{0x80, 0, 0, 0, 0, 0, 0, 0}, "float64", "6.3e-322", "-0"},
      {{0, 0, 0, 0, 0, 0, 0xF8, 0x7F}, "float64", "nan", "3.143e-319"},
      {{0, 0, 0, 0, 0, 0, 0xF0, 0x3F}, "float64", "1", "3.03865e-319"},
      {{1, 2, 3, 4, 5, 6, 7}, "int64", "--", "--"},
      {{1, 2, 3, 4, 5, 6, 7}, "float32", "1.5399896e-36", "2.3879393e-38"},
      // The shortest text that reads back as the same value.
      {{0xCD, 0xCC, 0x8C, 0x3F}, "float32", "1.1", "-428967904"},
      {{0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0x3F},
       "float64",
       "0.1",
       "-1.5423487136675799e-180"},
      {{}, "binary", "--", "--"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.label) + " of " + std::to_string(c.in.size()) + " bytes");
    const auto rows = inspect(c.in.data(), static_cast<int>(c.in.size()));
    bool found = false;
    for (const inspector_row& r : rows) {
      if (r.label != c.label) continue;
      found = true;
      EXPECT_EQ(r.little, c.little);
      EXPECT_EQ(r.big, c.big);
    }
    EXPECT_TRUE(found);
  }
}

// Alt-I over the editor: the cursor's bytes, typed ones included; at the
// file's last byte the wider values are absent.
TEST_F(HexViewTest, TheInspectorPopUp) {
  const std::string path = make_file("\x01\x02\x03\x04\x05");
  run_loop(path, {key_f3, 'A', key_left, key_alt_i, key_esc, key_ctrl_pgdn, 'n', key_alt_i, key_esc,
                  key_f3, key_esc});
  EXPECT_NE(row(4, 4).find("Data Inspector"), std::string::npos);
  EXPECT_NE(row(4, 5).find("Offset 0 (0x0)"), std::string::npos);
  EXPECT_NE(row(4, 11).find("uint16  577 "), std::string::npos);
  EXPECT_NE(row(4, 11).find("577 "), std::string::npos);   // 0x0241, the typed A first
  EXPECT_NE(row(4, 11).find("16642"), std::string::npos);  // 0x4102
  // Ctrl-PgDn asked about the typed A (N): the last byte, 4.
  EXPECT_NE(row(8, 5).find("Offset 4 (0x4)"), std::string::npos);
  EXPECT_NE(row(8, 7).find("binary  00000101"), std::string::npos);
  EXPECT_NE(row(8, 10).find("int16   --"), std::string::npos);  // past the file's end
}

// The help window names the hex view's own width step there.
TEST_F(HexViewTest, TheHelpNamesTheHexWidthStep) {
  const std::string path = make_file(letters(100));
  run_hex(path, {key_f1, key_esc, key_alt_x, key_f1, key_esc, key_esc});
  EXPECT_EQ(TestHost::text_at(host_.screens_at_read.at(1), 21, 12, 43),
            " <Shft> F5 - Contract Display Width by 8.  ");
  EXPECT_EQ(TestHost::text_at(host_.screens_at_read.at(1), 21, 13, 43),
            " <Shft> F6 - Expand Display Width by 8.    ");
  EXPECT_EQ(TestHost::text_at(host_.screens_at_read.at(4), 21, 12, 43),
            " <Shft> F5 - Contract Display Width by 10. ");
}

// Hex lines start at multiples of their width, whatever the glyph view's
// window was: the offset column and the header agree, and the cursor keeps
// its byte.
TEST_F(HexViewTest, HexLinesStartAtMultiplesOfTheirWidth) {
  const std::string path = make_file(byte_ramp(4096));
  // PgDn at width 78 puts the window at 1482 (0x5CA); then Alt-X, F6 (17
  // wide would not fit 80 columns: refused) and F5 (15 wide).
  run_loop(path, {key_pgdn, key_alt_x, key_f5, key_esc});
  EXPECT_EQ(row(2, 5).substr(3, 8), "000005C0");
  EXPECT_EQ(row(2, 6).substr(3, 8), "000005D0");
  EXPECT_EQ(header_at(2).offset, 1482);
  EXPECT_EQ(header_at(2).column, 1482 % 16 + 1);
  EXPECT_EQ(header_at(2).line, 1482 / 16 + 1);
  EXPECT_EQ(row(3, 5).substr(3, 8), "000005BE");  // 0x5BE = 98 x 15
  EXPECT_EQ(header_at(3).offset, 1482);
  EXPECT_EQ(header_at(3).column, 1482 % 15 + 1);
  EXPECT_EQ(header_at(3).line, 1482 / 15 + 1);
}

// A window that must start at its line's start is read again from there:
// typed bytes are offered for saving first, the cursor keeps its byte, and
// when that byte falls past the moved window the window is its page.
TEST_F(HexViewTest, AnAlignedWindowAsksForTypedBytesAndKeepsTheCursor) {
  const std::string path = make_file(byte_ramp(4096));
  // Q typed at 1482 (0x5CA), then the hex view: its window starts at 0x5C0.
  run_loop(path, {key_pgdn, key_f3, 'Q', key_f3, key_alt_x, 'y', key_esc});
  EXPECT_EQ(status_at_read(5), "Save changes made to the file? Y/N :");
  EXPECT_EQ(read_file(path)[1482], 'Q');
  EXPECT_EQ(row(6, 5).substr(3, 8), "000005C0");
  EXPECT_EQ(TestHost::text_at(host_.screens_at_read[6], 2 + hex_digit_col(8, 0), 5, 2),
            "40");  // byte 0x5C0, 1472 x 7 mod 256, read again
  EXPECT_EQ(TestHost::attr_at(host_.screens_at_read[6], 2 + hex_digit_col(8, 10), 5),
            colours.normal);  // the Q, saved
  EXPECT_EQ(header_at(6).offset, 1483);

  // 15 wide from 16 at 0x130 (304), the cursor on the last line's last
  // byte: it keeps its cell, 304 + 18 x 15 + 14 = 588, which lies past the
  // window at 300 (285 bytes); the window is the page that holds it, 570.
  host_.forget_reads();
  host_.keys({key_pgdn});
  for (int i = 0; i < 18; ++i) host_.keys({key_down});
  run_loop(path, {key_end, key_f5, key_esc});
  EXPECT_EQ(row(21, 5).substr(3, 8), "0000023A");
  EXPECT_EQ(header_at(21).offset, 588);
  EXPECT_EQ(cursor_at(21).second, 6);
}

// The first hex width is the widest multiple of 8 that fits the screen on
// which the hex view is first shown, not the one the file opened on.
TEST_F(HexViewTest, TheFirstHexWidthFitsTheScreenItIsShownOn) {
  const std::string path = make_file(letters(5000));
  host_.keys({key_home});
  host_.resize(200, 50);
  host_.keys({key_alt_x, key_esc, key_esc});
  EXPECT_EQ(run_program({"morva", path}, {}), 0);
  EXPECT_NE(row(2, 2).find("Display Width:  40"), std::string::npos) << row(2, 2);
  // Started at 200 x 50, the same.
  host_.forget_reads();
  host_.keys({key_alt_x, key_esc, key_esc});
  EXPECT_EQ(run_program({"morva", path}, {}), 0);
  EXPECT_NE(row(1, 2).find("Display Width:  40"), std::string::npos) << row(1, 2);
}

// Past the file's end the hex view shows nothing but blanks, in both
// panes, and takes no typed byte: no 00 that the file does not hold, no
// offset cut short.
TEST_F(HexViewTest, NothingShowsPastTheEnd) {
  const std::string path = make_file(letters(17));  // A to Q
  run_hex(path,
          {key_ctrl_pgdn, key_f3, key_alt_p, key_right, key_right, '5', 'A', key_f3, key_esc});
  std::string line = "00000010  51";
  line += std::string(static_cast<size_t>(glyph_col(8, 16, 0)) - line.size(), ' ') + "Q";
  line += std::string(78 - line.size(), ' ');
  EXPECT_EQ(TestHost::text_at(host_.screens_at_read.at(7), 2, 6, 78), line);
  EXPECT_EQ(status_at_read(6), "Nothing to overwrite past the end of the file!!");
  EXPECT_EQ(read_file(path), letters(17));

  // Exactly 4 GiB: the line after the last is blank, offset and all.
  host_.forget_reads();
  host_.claimed_size = int64_t{1} << 32;
  run_hex(make_file("x", "claimed.bin"),
          {key_ctrl_pgdn, key_down, key_f3, key_alt_p, '7', '7', key_f3, key_esc});
  const size_t after = 6;                        // as the second 7 is read
  const int last_row = host_.terminal_rows - 2;  // the byte area's last
  EXPECT_EQ(TestHost::text_at(host_.screens_at_read.at(after), 2, last_row, 78),
            std::string(78, ' '));
  EXPECT_EQ(status_at_read(after), "Nothing to overwrite past the end of the file!!");
  EXPECT_EQ(header_at(after).offset, (int64_t{1} << 32) + 15);
}

// Resizes in the hex view with typed bytes: whatever shows bright is
// pending and asked about, the window fits the size in force when the
// answer comes, and no typed byte leaves the screen unasked.
class HexResizeTest : public HexViewTest {
 protected:
  std::string file_ = byte_ramp(4096);
  void keys(key_code k, int times = 1) {
    for (int i = 0; i < times; ++i) host_.keys({k});
  }
  size_t question_at() const {
    for (size_t i = 0; i < host_.screens_at_read.size(); ++i) {
      if (host_.row_at_read(i, host_.screens_at_read[i].size() / 2 / host_.cols_at_read[i])
              .rfind("Save changes made to the file? Y/N :", 0) == 0) {
        return i;
      }
    }
    return SIZE_MAX;
  }
};

TEST_F(HexResizeTest, AHalfTypedByteEndsWithTheReloadOfAResize) {
  for (const char answer : {'n', 'y'}) {
    SCOPED_TRACE(answer);
    const std::string path = make_file(file_);
    run_state.view.glyph_pane = true;  // as a new run starts
    terminal(80, 40);
    keys(key_f3);
    keys(key_alt_p);     // the hex pane
    keys(key_down, 30);  // offset 480, 0x20
    keys('a');           // its high half
    host_.resize(80, 25);
    keys(answer);
    keys('b');  // a new high half: B0, pending
    keys(key_f3);
    keys(key_esc);
    keys('y');
    run_hex(path, {}, 16);
    EXPECT_EQ(host_.keys_left(), 0u);
    const std::string now = read_file(path);
    EXPECT_EQ(static_cast<uint8_t>(now[480]), 0xB0);
    std::string want = file_;
    want[480] = static_cast<char>(0xB0);
    EXPECT_TRUE(now == want) << "other bytes changed too";
  }
}

TEST_F(HexResizeTest, ASecondResizeWhileTheQuestionWaits) {
  const std::string path = make_file(file_);
  terminal(80, 50);
  keys(key_f3);
  keys(key_down, 40);  // offset 640, in the glyph pane
  keys('Q');
  keys(key_left);
  host_.resize(80, 40);  // the question
  host_.no_key();        // ... which waits
  host_.resize(80, 25);
  keys('n');
  keys('Z');
  keys(key_f3);
  keys(key_esc);
  keys('y');
  run_hex(path, {}, 16);
  EXPECT_EQ(host_.keys_left(), 0u);
  const size_t z = question_at() + 1;  // as Z is read
  ASSERT_LT(z, host_.screens_at_read.size());
  EXPECT_EQ(host_.cols_at_read[z], 80);
  EXPECT_EQ(header_at(z).offset, 640);
  const auto [col, r] = cursor_at(z);
  ASSERT_GE(r, 5);
  ASSERT_LE(r, 23);
  EXPECT_EQ(row(z, r).substr(3, 8), "00000280");  // the cursor's line holds 640
  EXPECT_EQ(static_cast<uint8_t>(read_file(path)[640]), 'Z');
}

TEST_F(HexResizeTest, AResizeThatWouldTakeATypedByteOffTheScreenAsksFirst) {
  const std::string path = make_file(file_);
  terminal(200, 50);
  keys(key_f3);
  keys(key_alt_p);     // the hex pane
  keys(key_down, 12);  // offset 480 at width 40
  keys('9');
  keys('9');
  keys(key_up, 12);
  host_.resize(80, 25);  // width 16: offset 480 on line 30, off the screen
  keys('n');
  keys(key_f3);
  keys(key_esc);
  run_hex(path, {}, 40);
  EXPECT_EQ(question_at(), 28u);
  EXPECT_EQ(host_.keys_left(), 0u);
  EXPECT_TRUE(read_file(path) == file_) << "the file changed";
}

// Every pop-up of the editor lives through two resizes in a row with a
// typed byte pending and the next byte's high half just typed: the pop-up
// is up at the last size when its next key is read, the typed bytes are
// still there and bright when it closes, and the next key moves the cursor
// on the screen as it is then.
TEST_F(HexResizeTest, EveryPopUpLivesThroughTwoResizesWithTypedBytes) {
  const struct {
    const char* name;
    key_code open;
    int row;  // in the 80 x 25 layout
    const char* text;
    std::vector<key_code> close;
  } cases[] = {
      {"help", key_f1, 5, " VIEW - Help ", {'x'}},
      {"chart", key_f2, 3, " ASCII Chart ", {key_down, key_esc}},
      {"search", key_alt_s, 7, " Search for ASCII Data ", {'q', key_f1}},
      {"hex search", key_alt_h, 7, " Search for Hex Data ", {'0', key_esc}},
      {"go to", key_alt_g, 12, " Go to Offset ", {'9', key_esc}},
      {"repetitions", key_alt_r, 12, " Set Key Repetitions ", {key_esc}},
      {"tab", key_alt_t, 12, " Set Tab Spaces ", {key_esc}},
      {"inspector", key_alt_i, 4, " Data Inspector ", {'x'}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = make_file(file_, std::string(c.name) + ".bin");
    run_state.view.glyph_pane = true;
    terminal(80, 25);
    host_.forget_reads();
    host_.keys({key_f3, key_alt_p, 'A', 'B', '4', c.open});
    host_.resize(132, 43);
    host_.no_key();
    host_.resize(100, 30);
    for (key_code k : c.close) host_.keys({k});
    host_.keys({key_right, key_f3, key_esc, 'y'});
    run_hex(path, {}, 16);
    EXPECT_EQ(host_.keys_left(), 0u);
    EXPECT_EQ(host_.reads_past_script(), 0);

    const size_t first = 6;  // the pop-up's first key, read at 100 x 30
    ASSERT_EQ(host_.cols_at_read.at(first), 100);
    EXPECT_NE(row(first, c.row + (30 - 25) / 2).find(c.text), std::string::npos)
        << row(first, c.row + (30 - 25) / 2);
    const size_t closed = first + c.close.size();  // as Right is read
    EXPECT_EQ(header_at(closed).offset, 1);
    EXPECT_EQ(row(closed, 5).substr(3, 16), "00000000  AB 47 ");
    EXPECT_EQ(header_at(closed + 1).offset, 2);
    const auto [col, r] = cursor_at(closed + 1);
    EXPECT_EQ(r, 5);
    std::string want = file_;
    want[0] = static_cast<char>(0xAB);
    want[1] = static_cast<char>(0x47);
    EXPECT_TRUE(read_file(path) == want) << "other bytes written";
  }
}

// Behind a pop-up that lives through a resize the hex view is drawn as it
// will be once the pop-up closes: lines as wide as the new screen allows,
// with their glyphs, and the header saying so.
TEST_F(HexViewTest, BehindAPopUpTheHexViewTakesTheNewWidth) {
  const std::string path = make_file(letters(3000));
  terminal(200, 50);
  host_.keys({key_alt_i});
  host_.resize(80, 25);
  host_.keys({key_esc, key_esc});
  run_hex(path, {}, 40);
  const size_t after = 1;  // the inspector's key, read at 80 x 25
  ASSERT_EQ(host_.cols_at_read.at(after), 80);
  EXPECT_NE(row(after, 2).find("Display Width:  16"), std::string::npos) << row(after, 2);
  // Line 5 (bytes 80 to 95): its last glyphs stand right of the box.
  const std::string bytes = letters(3000);
  EXPECT_EQ(TestHost::text_at(host_.screens_at_read.at(after), 2 + glyph_col(8, 16, 10), 10, 6),
            bytes.substr(90, 6));
}

}  // namespace
}  // namespace morva
