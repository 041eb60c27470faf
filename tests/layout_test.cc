// The editor on terminals of other sizes than 80 x 25: the byte
// area grows with the terminal, everything else keeps its place from its
// nearest edge, and a resize keeps the cursor's byte under the cursor.
#include <gtest/gtest.h>

#include <string>

#include "editor/commands.h"
#include "tests/editor_fixture.h"
#include "tools/help_window.h"

namespace morva {
namespace {

class LayoutTest : public EditorTest {
 protected:
  std::string row(size_t read, int r) const { return host_.row_at_read(read, r); }
};

struct size_case {
  int cols;
  int rows;
};
const size_case sizes[] = {{80, 25}, {80, 24}, {132, 43}, {200, 60}};

// A file name for a size (appended: GCC 12 warns falsely about a literal
// plus a string at -O2).
std::string name_for(const char* prefix, const size_case& c) {
  std::string name(prefix);
  name += std::to_string(c.cols);
  name += ".bin";
  return name;
}

// On every size: the frame around the whole terminal, the badge and Esc on
// the key bar measured from the right edge, the key bar just above the
// status line, the byte area as many lines as fit, and a start width that
// fills a line.
TEST_F(LayoutTest, MainScreenFillsTheTerminal) {
  const std::string bytes = pattern_bytes(100000);
  for (const auto& c : sizes) {
    SCOPED_TRACE(std::to_string(c.cols) + "x" + std::to_string(c.rows));
    terminal(c.cols, c.rows);
    const std::string path = make_file(bytes, name_for("f", c));
    host_.forget_reads();
    const int width = start_display_width();
    run_loop(path, {key_esc}, width);
    const int lines = c.rows - 6;
    EXPECT_EQ(width, c.cols - 2);
    // The byte area's last line, then the key bar.
    EXPECT_EQ(host_.row_at_read(0, 5 + lines - 1).substr(0, 3), "║");
    EXPECT_EQ(host_.row_at_read(0, 5 + lines).substr(0, 3), "╚");
    EXPECT_EQ(TestHost::text_at(host_.screens_at_read[0], 1, 1, 1), "╔");
    EXPECT_EQ(TestHost::text_at(host_.screens_at_read[0], c.cols - 11, 1, 6), " VIEW ");
    EXPECT_EQ(TestHost::text_at(host_.screens_at_read[0], c.cols, 1, 1), "╗");
    EXPECT_EQ(TestHost::text_at(host_.screens_at_read[0], 1, 4, 1), "╟");
    EXPECT_EQ(TestHost::text_at(host_.screens_at_read[0], c.cols, 4, 1), "╢");
    EXPECT_EQ(TestHost::text_at(host_.screens_at_read[0], 1, c.rows - 1, 9), "╚ F1-Help");
    EXPECT_EQ(TestHost::text_at(host_.screens_at_read[0], c.cols - 12, c.rows - 1, 13),
              " <Esc>-Exit ╝");
    EXPECT_EQ(row(0, c.rows), "");  // the status line
    // The first and the last display line hold their bytes, whole.
    EXPECT_EQ(TestHost::char_at(host_.screens_at_read[0], 2, 5, c.cols), uint8_t(bytes[0]));
    const int last_row = 4 + lines;
    const size_t last_first = static_cast<size_t>(lines - 1) * static_cast<size_t>(width);
    EXPECT_EQ(TestHost::char_at(host_.screens_at_read[0], 2, last_row, c.cols),
              uint8_t(bytes[last_first]));
    EXPECT_EQ(TestHost::char_at(host_.screens_at_read[0], c.cols - 1, last_row, c.cols),
              uint8_t(bytes[last_first + static_cast<size_t>(width) - 1]));
  }
}

// Page steps, Down past the last line and Ctrl-PgDn count the lines there
// are; the save question stands on the last row.
TEST_F(LayoutTest, StepsUseTheLinesThereAre) {
  const int64_t size = 100000;
  for (const auto& c : sizes) {
    SCOPED_TRACE(std::to_string(c.cols) + "x" + std::to_string(c.rows));
    terminal(c.cols, c.rows);
    const std::string path = make_file(pattern_bytes(size), name_for("s", c));
    host_.forget_reads();
    const int w = 100;
    const int lines = c.rows - 6;
    run_loop(path,
             {key_pgdn, key_ctrl_pgdn, key_ctrl_pgup, key_f3, 'x', key_pgdn, 'n', key_f3, key_esc},
             w);
    EXPECT_EQ(header_at(1).offset, int64_t{lines} * w);
    const int64_t last = size - 1;
    const auto end = header_at(2);
    EXPECT_EQ(end.offset, last);
    const int64_t page = int64_t{lines} * w;
    const int row_of_last = 5 + static_cast<int>((last / w) % lines);
    const int visible = c.cols - 2;
    const int col_in_line = static_cast<int>(last % w);
    const int want_col = col_in_line + 2 <= c.cols - 1 ? col_in_line + 2 : c.cols - 1;
    EXPECT_EQ(cursor_at(2), std::make_pair(want_col, row_of_last));
    EXPECT_EQ(view_at(2).window % page, 0);
    (void)visible;
    EXPECT_EQ(TestHost::text_at(host_.screens_at_read.at(6), 1, c.rows, 37),
              "Save changes made to the file? Y/N : ");
  }
}

// A match is placed by the screen's lines: the window starts at a whole
// number of screens, the cursor just after the match.
TEST_F(LayoutTest, SearchLandsByTheLinesThereAre) {
  terminal(132, 43);
  std::string bytes(200000, '.');
  bytes.replace(150000, 3, "XYZ");
  const std::string path = make_file(bytes);
  run_loop(path, {key_alt_s, 'X', 'Y', 'Z', key_f2, key_enter, TestHost::no_key_now, key_esc}, 130);
  const int lines = 37;
  const int64_t h = 150003;
  const int64_t page = int64_t{lines} * 130;
  EXPECT_EQ(view_at(last_read()).window, h / page * page);
  EXPECT_EQ(header_at(last_read()).offset, h);
  EXPECT_EQ(cursor_at(last_read()),
            std::make_pair(static_cast<int>(h % 130) + 2, 5 + static_cast<int>((h / 130) % lines)));
}

// Pop-ups keep their size and sit where they do on 80 x 25, moved by half
// the extra width and height.
TEST_F(LayoutTest, PopUpsMoveByHalfTheExtraSize) {
  const std::string path = make_file(pattern_bytes(5000));
  const struct {
    size_case size;
    int dx;
    int dy;
    int more_row;  // the help's first page ends with "PgDn - more keys" there; 0: one page
  } cases[] = {
      {{80, 25}, 0, 0, 23}, {{80, 24}, 0, 0, 23}, {{132, 43}, 26, 9, 41}, {{200, 110}, 60, 42, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.size.cols) + "x" + std::to_string(c.size.rows));
    terminal(c.size.cols, c.size.rows);
    host_.screens_at_read.clear();
    host_.cols_at_read.clear();
    run_loop(path, {key_f1, key_esc, key_f2, key_esc, key_alt_t, key_esc, key_esc});
    const auto& help = host_.screens_at_read.at(1);
    EXPECT_EQ(TestHost::text_at(help, 20 + c.dx, 5 + c.dy, 1), "╔");
    EXPECT_EQ(TestHost::text_at(help, 36 + c.dx, 5 + c.dy, 13), " VIEW - Help ");
    // Every key on one page where the rows allow; elsewhere a second page
    // holds the rest.
    if (c.more_row == 0) {
      int lines = 0;
      for (const command_name& k : command_names()) lines += k.help != nullptr;
      EXPECT_EQ(TestHost::text_at(help, 32 + c.dx, 6 + lines + c.dy, 23), " Press any key to exit ");
    } else {
      EXPECT_EQ(TestHost::text_at(help, 23 + c.dx, c.more_row, 36),
                " PgDn - more keys, any other - exit ");
    }
    const auto& chart = host_.screens_at_read.at(3);
    EXPECT_EQ(TestHost::text_at(chart, 28 + c.dx, 3 + c.dy, 13), " ASCII Chart ");
    const auto& tab = host_.screens_at_read.at(5);
    EXPECT_EQ(TestHost::text_at(tab, 30 + c.dx, 13 + c.dy, 19), "Number of spaces : ");
    // Closed, each leaves the screen as it was (the status line aside, which
    // the first key blanks).
    for (int r = 1; r < c.size.rows; ++r) {
      EXPECT_EQ(host_.row_at_read(2, r), host_.row_at_read(0, r)) << r;
      EXPECT_EQ(host_.row_at_read(4, r), host_.row_at_read(0, r)) << r;
    }
  }
}

// A resize while a file is open re-lays the screen at once and keeps the
// byte under the cursor under it, moving the window only as far as needed.
TEST_F(LayoutTest, AResizeKeepsTheCursorsByte) {
  const std::string path = make_file(pattern_bytes(100000));
  host_.keys({key_pgdn});
  for (int i = 0; i < 18; ++i) host_.keys({key_down});  // to the last line of 80 x 25
  host_.keys({key_right, key_right, key_right, key_f3, 'Q', key_f3});
  host_.resize(80, 24);
  host_.keys({'y', key_home});
  host_.resize(200, 60);
  host_.keys({key_home});
  host_.resize(80, 25);
  host_.keys({key_esc});
  run_loop(path, {}, 78);

  const int64_t at = header_at(24).offset;  // after the Q, on the last line
  EXPECT_EQ(at, 1482 + 18 * 78 + 4);
  EXPECT_EQ(cursor_at(24), std::make_pair(6, 23));
  // 80 x 24 has a line fewer: the window must move down one line, so the
  // typed Q is offered for saving first; then the same byte is under the
  // cursor, a row higher.
  // The question stands on the screen at its new size, on its last row,
  // over the window as it stood.
  EXPECT_EQ(host_.cols_at_read.at(25), 80);
  EXPECT_EQ(host_.screens_at_read.at(25).size(), 80u * 24 * 2);
  EXPECT_EQ(host_.row_at_read(25, 24).substr(0, 36), "Save changes made to the file? Y/N :");
  EXPECT_EQ(host_.row_at_read(25, 23).substr(0, 3), "╚");
  EXPECT_EQ(host_.cols_at_read.at(26), 80);
  EXPECT_EQ(header_at(26).offset, at);
  EXPECT_EQ(cursor_at(26), std::make_pair(6, 22));
  EXPECT_EQ(view_at(26).window, 1482 + 78);
  // 200 x 60, then 80 x 25 again: nothing needs to move.
  EXPECT_EQ(host_.cols_at_read.at(27), 200);
  EXPECT_EQ(header_at(27).offset, at - 4);  // Home went to the line's start
  EXPECT_EQ(cursor_at(27), std::make_pair(2, 22));
  EXPECT_EQ(TestHost::text_at(host_.screens_at_read.at(27), 1, 59, 9, 200), "╚ F1-Help");
  EXPECT_EQ(host_.cols_at_read.at(28), 80);
  EXPECT_EQ(header_at(28).offset, at - 4);
  EXPECT_EQ(cursor_at(28), std::make_pair(2, 22));
  EXPECT_EQ(read_file(path)[static_cast<size_t>(at - 1)], 'Q');
}

// Typed bytes that still fit the re-laid window stay pending, bright, and
// are saved later like any other.
TEST_F(LayoutTest, TypedBytesSurviveAResizeThatKeepsThem) {
  const std::string path = make_file(pattern_bytes(100000));
  host_.keys({key_f3, 'A', 'B', key_f3});
  host_.resize(132, 43);
  host_.keys({key_home});
  host_.resize(80, 24);
  host_.keys({key_esc, 'y'});
  run_loop(path, {}, 78);
  EXPECT_EQ(host_.cols_at_read.at(4), 132);
  EXPECT_EQ(TestHost::attr_at(host_.screens_at_read.at(4), 2, 5, 132), colours.bright);
  EXPECT_EQ(host_.row_at_read(6, 24).substr(0, 36), "Save changes made to the file? Y/N :");
  EXPECT_EQ(read_file(path).substr(0, 2), "AB");
}

// The header row at the file's last byte: every digit of the line and the
// offset, what follows moved along; at 80 x 25 the usual layout while the
// values fit their fields.
TEST_F(LayoutTest, TheHeaderShowsEveryDigit) {
  const struct {
    int64_t size;
    bool claimed;  // larger than a disk holds: the test host says so
    int width;
    int cols;
    const char* row;  // row 3 from column 2, blanks at the end cut
  } cases[] = {
      {10000000, false, 78, 80,
       " Column: 10   Line: 128206   OffSet: 9999999   Dec:  0  Hex: 0   Bin:00000000"},
      {10000000001, false, 78, 80,
       " Column: 17   Line:128205129 OffSet:10000000000 Dec:  0 Hex: 0   Bin:00000000"},
      // Ten digits fill the line's field, touching its neighbour, as ever.
      {1000000001, true, 1, 80,
       " Column:  1   Line:1000000001OffSet:1000000000 Dec:  0  Hex: 0   Bin:00000000"},
      // Twelve digits: what follows moves back to its usual place.
      {100000000001, true, 78, 80,
       " Column:  5   Line:1282051283OffSet:100000000000 Dec:  0 Hex: 0  Bin:00000000"},
      // Eleven and twelve digits: the bits end on the last column inside
      // the frame.
      {100000000001, true, 10, 80,
       " Column:  1   Line:10000000001 OffSet:100000000000 Dec:  0 Hex: 0 Bin:00000000"},
      // No room left for the bits: they go, the digits stay.
      {1000000000001, true, 78, 80,
       " Column: 41   Line:12820512821 OffSet:1000000000000 Dec:  0 Hex: 0"},
      {INT64_MAX, true, 1, 80,
       " Column:  1   Line:9223372036854775807 OffSet:9223372036854775806 Dec:  0"},
      {INT64_MAX, true, 1, 132,
       " Column:  1   Line:9223372036854775807 OffSet:9223372036854775806 Dec:  0 Hex: 0"
       " Bin:00000000"},
  };
  for (const auto& c : cases) {
    host_.terminal_cols = c.cols;
    host_.claimed_size = c.claimed ? c.size : -1;
    host_.forget_reads();
    const std::string path =
        c.claimed ? make_file("x", "claimed.bin") : make_sparse(c.size, std::to_string(c.size));
    run_loop(path, {key_ctrl_pgdn, key_esc}, c.width);
    std::string row = TestHost::text_at(host_.screens_at_read.at(1), 2, 3, c.cols - 2, c.cols);
    row.erase(row.find_last_not_of(' ') + 1);
    EXPECT_EQ(row, c.row) << c.size;
  }
  // Back at the start the row is as short as ever: nothing of the longer
  // one is left at its end.
  host_.forget_reads();
  host_.terminal_cols = 80;
  host_.claimed_size = 100000000001;
  run_loop(make_file("x", "claimed.bin"), {key_ctrl_pgdn, key_ctrl_pgup, key_esc});
  EXPECT_EQ(TestHost::text_at(host_.screens_at_read.at(1), 78, 3, 1), "0");
  EXPECT_EQ(TestHost::text_at(host_.screens_at_read.at(2), 66, 3, 14), " Bin:01111000 ");  // x
}

// A resize that must move the window past typed bytes asks the save
// question on the screen as it is now, where the user sees it; whatever the
// answer, the window then shows the file's bytes, none of them bright.
TEST_F(LayoutTest, TheSaveQuestionOfAResizeIsAskedWhereItIsSeen) {
  const std::string bytes = pattern_bytes(2000);
  for (const char answer : {'n', 'y'}) {
    const std::string path = make_file(bytes, std::string("q") + answer + ".bin");
    host_.terminal_rows = 25;
    host_.forget_reads();
    host_.keys({key_f3});
    for (int i = 0; i < 18; ++i) host_.keys({key_down});
    host_.keys({'X', 'Y', 'Z'});
    host_.resize(80, 24);
    host_.keys({static_cast<key_code>(answer), key_f3, key_esc});
    run_loop(path, {}, 78);
    const size_t asked = 22;  // the answer's read
    EXPECT_EQ(host_.cols_at_read.at(asked), 80);
    EXPECT_EQ(host_.screens_at_read.at(asked).size(), 80u * 24 * 2);
    EXPECT_EQ(host_.row_at_read(asked, 24).substr(0, 36), "Save changes made to the file? Y/N :");
    // Over the screen laid out at its size: the badge, the key bar above
    // the question, the header.
    EXPECT_NE(host_.row_at_read(asked, 1).find(" EDIT "), std::string::npos);
    EXPECT_EQ(host_.row_at_read(asked, 23).substr(0, 11), "╚ F1-Help");
    EXPECT_NE(host_.row_at_read(asked, 2).find("Display Width:  78"), std::string::npos);
    // The typed line is now on row 22, the window a line further on.
    const auto& after = host_.screens_at_read.at(asked + 1);
    const std::string expected = answer == 'y' ? "XYZ" : bytes.substr(1404, 3);
    for (int i = 0; i < 3; ++i) {
      const size_t cell = static_cast<size_t>(((22 - 1) * 80 + 1 + i) * 2);
      EXPECT_EQ(after[cell], static_cast<uint8_t>(expected[static_cast<size_t>(i)])) << answer;
      EXPECT_EQ(after[cell + 1], colours.normal) << answer;
    }
    EXPECT_EQ(read_file(path),
              answer == 'y' ? bytes.substr(0, 1404) + "XYZ" + bytes.substr(1407) : bytes)
        << answer;
    // Nothing is pending: leaving asks nothing, and no key is left over.
    EXPECT_EQ(host_.screens_at_read.size(), asked + 3) << answer;
    EXPECT_EQ(host_.keys_left(), 0u);
  }
}

// A resize with the view scrolled sideways on lines of 200: the cursor's
// byte stays under the cursor, the view scrolling back as far as a wider
// screen allows and on as far as a narrower one needs; a taller screen
// shows more lines of the file at once.
TEST_F(LayoutTest, AResizeWithTheViewScrolledSideways) {
  const std::string bytes = pattern_bytes(10000);
  const std::string path = make_file(bytes);
  host_.keys({key_end});
  for (int i = 0; i < 50; ++i) host_.keys({key_left});  // column 150
  host_.resize(132, 43);
  host_.keys({key_home});
  host_.resize(80, 25);
  host_.keys({key_esc});
  run_loop(path, {}, 200);
  // Each read shows what the keys before it did: the last Left's read the
  // column before it, Home's read the resize, Esc's read Home and a resize.
  const size_t before = 50, wide = 51, narrow = 52;
  EXPECT_EQ(header_at(before).column, 151);
  EXPECT_EQ(cursor_at(before), std::make_pair(30, 5));
  // 132 x 43: 130 bytes shown, so the view scrolls back to 70 of 200.
  EXPECT_EQ(header_at(wide).column, 150);
  EXPECT_EQ(cursor_at(wide), std::make_pair(81, 5));
  const auto& w = host_.screens_at_read.at(wide);
  auto cell = [](const std::vector<uint8_t>& screen, int cols, int col, int row) {
    return screen.at(static_cast<size_t>(((row - 1) * cols + col - 1) * 2));
  };
  EXPECT_EQ(cell(w, 132, 2, 5), static_cast<uint8_t>(bytes[70]));
  EXPECT_EQ(cell(w, 132, 2, 41), static_cast<uint8_t>(bytes[36 * 200 + 70]));  // line 37 of 37
  EXPECT_NE(TestHost::row_text(w, 2, 132).find("Display Width: 200"), std::string::npos);
  // Home went to the line's start; back at 80 x 25 nothing must move.
  EXPECT_EQ(cursor_at(narrow), std::make_pair(2, 5));
  EXPECT_EQ(header_at(narrow).offset, 0);

  // Narrowed while the cursor stands on column 150: the view scrolls on
  // just far enough that the cursor is on the last visible column.
  host_.forget_reads();
  host_.terminal_cols = 132;
  host_.terminal_rows = 43;
  host_.keys({key_end});
  for (int i = 0; i < 50; ++i) host_.keys({key_left});
  host_.resize(80, 25);
  host_.keys({key_esc});
  run_loop(path, {}, 200);
  const size_t after = 51;
  EXPECT_EQ(header_at(after).column, 150);
  EXPECT_EQ(cursor_at(after), std::make_pair(79, 5));
  EXPECT_EQ(cell(host_.screens_at_read.at(after), 80, 79, 5), static_cast<uint8_t>(bytes[149]));
}

// A resize that keeps the cursor's line but drops typed bytes past the
// window's new end asks first; answered N, the typed byte still in the
// window is the file's byte again, not left bright.
TEST_F(LayoutTest, AnswerNToAResizeGivesBackEveryTypedByte) {
  const std::string bytes = pattern_bytes(12000);
  const std::string path = make_file(bytes);
  host_.keys({key_f3, key_down, 'P'});  // byte 500, on line 1
  for (int i = 0; i < 17; ++i) host_.keys({key_down});
  host_.keys({'Q'});  // byte 9001, past what 18 lines of the window hold
  for (int i = 0; i < 17; ++i) host_.keys({key_up});
  host_.resize(80, 24);
  host_.keys({'n', key_f3, key_esc});
  run_loop(path, {}, 500);
  const size_t asked = 38;
  EXPECT_EQ(host_.row_at_read(asked, 24).substr(0, 36), "Save changes made to the file? Y/N :");
  const auto& after = host_.screens_at_read.at(asked + 1);
  const size_t p = static_cast<size_t>(((6 - 1) * 80 + 1) * 2);
  EXPECT_EQ(after[p], static_cast<uint8_t>(bytes[500]));
  EXPECT_EQ(after[p + 1], colours.normal);
  EXPECT_EQ(host_.keys_left(), 0u);  // nothing pending: leaving asks nothing
  EXPECT_EQ(read_file(path), bytes);
}

}  // namespace
}  // namespace morva
