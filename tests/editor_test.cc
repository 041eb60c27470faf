// The command loop: moves, widths, modes, typing and the save prompt.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>

#include "tests/editor_fixture.h"

namespace morva {
namespace {

class CommandLoopTest : public EditorTest {};

const char* const save_question = "Save changes made to the file? Y/N :";

TEST_F(CommandLoopTest, HeaderFollowsTheCursor) {
  const std::string path = make_file(pattern_bytes(3000));
  run_loop(path,
           {key_down, key_down, key_down, key_right, key_right, key_right, key_right, key_esc});
  const auto start = header_at(0);
  EXPECT_EQ(start.column, 1);
  EXPECT_EQ(start.line, 1);
  EXPECT_EQ(start.offset, 0);
  const auto h = header_at(7);
  EXPECT_EQ(h.column, 5);
  EXPECT_EQ(h.line, 4);
  EXPECT_EQ(h.offset, 238);
  const int byte = static_cast<unsigned char>(pattern_bytes(3000)[238]);
  EXPECT_EQ(h.dec, byte);
  char hex[3];
  std::snprintf(hex, sizeof hex, "%2X", byte);
  EXPECT_EQ(h.hex, hex);
  std::string bin;
  for (int i = 7; i >= 0; --i) bin += (byte >> i & 1) ? '1' : '0';
  EXPECT_EQ(h.bin, bin);
  EXPECT_EQ(cursor_at(7), std::make_pair(6, 8));
  EXPECT_EQ(host_.cursor_styles_at_read[7], cursor_style::block);
}

TEST_F(CommandLoopTest, MainScreenLayout) {
  const std::string path = make_file(std::string("AB\x1b\x07\xff", 5), "a-rather-long-name.bin");
  run_loop(path, {key_esc});
  const auto& s = host_.screens_at_read[0];
  EXPECT_EQ(TestHost::row_text(s, 1),
            "╔══════════════════════ Morva : The Binary File Utility ════════════ VIEW ═════╗");
  EXPECT_EQ(TestHost::text_at(s, 3, 2, 66),
            "File Name: ong-name.bin    Size:        5       Display Width:  78");
  EXPECT_EQ(TestHost::row_text(s, 4), "╟" + TestHost::times("─", 78) + "╢");
  EXPECT_EQ(TestHost::text_at(s, 1, 5, 8), "║AB←•\u00a0  ");
  EXPECT_EQ(TestHost::row_text(s, 24),
            "╚ F1-Help ═ F2-ASCII ═ F3-Edit ═ F4-Clear ═ F5-Col ← ═ F6-Col → ═══ <Esc>-Exit ╝");
  EXPECT_EQ(TestHost::attr_at(s, 3, 24), colours.bright);     // "F1"
  EXPECT_EQ(TestHost::attr_at(s, 6, 24), colours.normal);     // "-Help"
  EXPECT_EQ(TestHost::attr_at(s, 70, 1), colours.highlight);  // the badge
}

// A run starts from the defaults, whatever the record it is handed held:
// the display width of the terminal, a tab step of 8, the block cursor in
// EDIT mode.
TEST_F(CommandLoopTest, ARunStartsFromTheDefaults) {
  const std::string path = make_file(pattern_bytes(200));
  run_program({"morva", "-w", "40", path},
              {key_alt_t, '3', key_enter, key_tab, key_f3, key_f3, key_esc, key_esc});
  EXPECT_EQ(view_at(4).width, 40);
  EXPECT_EQ(cursor_at(4), std::make_pair(5, 5));  // Tab moved 3
  host_.forget_reads();
  run_program({"morva", path}, {key_tab, key_f3, key_f3, key_esc, key_esc});
  EXPECT_EQ(view_at(0).width, 78);
  EXPECT_EQ(cursor_at(1), std::make_pair(10, 5));                     // Tab moved 8
  EXPECT_EQ(host_.cursor_styles_at_read.at(2), cursor_style::block);  // in EDIT mode
  EXPECT_EQ(read_file(path), pattern_bytes(200));
}

TEST_F(CommandLoopTest, GoingToTheEnd) {
  const struct {
    int64_t size;
    int width;
    int64_t window;
    int col, row, scroll, line_column;
    int64_t line, offset;
  } cases[] = {
      {1000, 78, 0, 65, 17, 0, 64, 13, 999},
      {1482, 78, 0, 79, 23, 0, 78, 19, 1481},
      {100000, 500, 95000, 79, 14, 422, 500, 200, 99999},
      {0, 78, 0, 2, 5, 0, 1, 1, 0},
  };
  for (const auto& c : cases) {
    host_.screens_at_read.clear();
    host_.cursors_at_read.clear();
    run_loop(make_sparse(c.size, "end" + std::to_string(c.size)), {key_ctrl_pgdn, key_esc},
             c.width);
    EXPECT_EQ(view_at(1).window, c.window) << c.size;
    EXPECT_EQ(view_at(1).scroll, c.scroll) << c.size;
    EXPECT_EQ(cursor_at(1), std::make_pair(c.col, c.row)) << c.size;
    const auto h = header_at(1);
    EXPECT_EQ(h.column, c.line_column) << c.size;
    EXPECT_EQ(h.line, c.line) << c.size;
    EXPECT_EQ(h.offset, c.offset) << c.size;
  }
}

TEST_F(CommandLoopTest, MovingNearTheStart) {
  const std::string path = make_file(pattern_bytes(20000));
  // Down to the last row and once more moves the window a line; wider lines
  // then make the step back larger than the offset: the window goes to 0.
  std::initializer_list<key_code> keys = {
      key_down, key_down, key_down, key_down, key_down, key_down, key_down, key_down, key_down,
      key_down, key_down, key_down, key_down, key_down, key_down, key_down, key_down, key_down,
      key_down, key_f6,   key_f6,   key_up,   key_up,   key_up,   key_up,   key_up,   key_up,
      key_up,   key_up,   key_up,   key_up,   key_up,   key_up,   key_up,   key_up,   key_up,
      key_up,   key_up,   key_up,   key_up,   key_esc};
  run_loop(path, keys);
  EXPECT_EQ(view_at(last_read()).window, 0);
  EXPECT_EQ(header_at(19).offset, 78 + 18 * 78);  // after the 19th Down: window at 78
  EXPECT_EQ(header_at(last_read()).offset, 0);
  EXPECT_EQ(cursor_at(last_read()), std::make_pair(2, 5));

  host_.screens_at_read.clear();
  host_.cursors_at_read.clear();
  run_loop(path, {key_pgdn, key_down, key_f6, key_pgup, key_down, key_pgup, key_esc});
  EXPECT_EQ(header_at(3).offset, 1482 + 79);      // PgDn, Down, wider
  EXPECT_EQ(header_at(4).offset, 79);             // PgUp from less than a page: window at 0
  EXPECT_EQ(cursor_at(6), std::make_pair(2, 5));  // PgUp at 0 only goes to row 5
}

TEST_F(CommandLoopTest, DownAndPageDownGoPastTheEnd) {
  const std::string path = make_file("tiny");
  run_loop(path, {key_pgdn, key_pgdn, key_esc});
  EXPECT_EQ(view_at(2).window, 2 * 1482);
  EXPECT_EQ(header_at(2).offset, 2964);
  EXPECT_EQ(TestHost::row_text(host_.screens_at_read[2], 5), "║" + std::string(78, ' ') + "║");
}

TEST_F(CommandLoopTest, WidthKeysAtTheirLimits) {
  const std::string path = make_file("x");
  const struct {
    int from;
    key_code key;
    int to;
  } cases[] = {
      {1, key_f5, 1},           {2, key_f5, 1},           {500, key_f6, 500},
      {499, key_f6, 500},       {10, key_shift_f5, 10},   {11, key_shift_f5, 1},
      {490, key_shift_f6, 500}, {491, key_shift_f6, 491},
  };
  for (const auto& c : cases) {
    host_.screens_at_read.clear();
    run_loop(path, {c.key, key_esc}, c.from);
    EXPECT_EQ(view_at(1).width, c.to) << c.from << " " << c.key;
    EXPECT_EQ(TestHost::text_at(host_.screens_at_read[1], 66, 2, 3), (c.to < 10    ? "  "
                                                                      : c.to < 100 ? " "
                                                                                   : "") +
                                                                         std::to_string(c.to));
  }
}

TEST_F(CommandLoopTest, NarrowWidthsBlankTheRestAndScrollNoFurtherThanTheLines) {
  const std::string bytes = pattern_bytes(9500);
  const std::string path = make_file(bytes);
  run_loop(path, {key_shift_f5, key_esc}, 20);
  const auto& s = host_.screens_at_read[1];
  EXPECT_EQ(TestHost::char_at(s, 2, 6),
            static_cast<uint8_t>(bytes[10]));  // row 6 starts at byte 10
  EXPECT_EQ(TestHost::text_at(s, 12, 5, 68), std::string(68, ' '));

  host_.screens_at_read.clear();
  host_.cursors_at_read.clear();
  run_loop(path, {key_end, key_f5, key_esc}, 100);
  EXPECT_EQ(view_at(2).scroll, 21);
  EXPECT_EQ(cursor_at(1), std::make_pair(79, 5));
  EXPECT_EQ(cursor_at(2), std::make_pair(79, 5));
  EXPECT_EQ(header_at(2).column, 99);
  const auto& narrowed = host_.screens_at_read[2];
  // Width 99 scrolled by 21, as far as its lines reach: row 6 starts with
  // byte 99 + 21, and row 5 ends with its own last byte, not the next line's
  // first.
  EXPECT_EQ(TestHost::char_at(narrowed, 2, 6), static_cast<uint8_t>(bytes[120]));
  EXPECT_EQ(TestHost::char_at(narrowed, 79, 5), static_cast<uint8_t>(bytes[98]));
}

TEST_F(CommandLoopTest, EndRightAndHomeOnWideLines) {
  const std::string path = make_file(pattern_bytes(9500));
  run_loop(path, {key_end, key_right, key_home, key_esc}, 500);
  EXPECT_EQ(cursor_at(1), std::make_pair(79, 5));
  EXPECT_EQ(header_at(1).column, 500);
  EXPECT_EQ(header_at(2).column, 500);  // Right on the line's last byte
  EXPECT_EQ(header_at(3).column, 1);
  EXPECT_EQ(view_at(3).scroll, 0);

  host_.screens_at_read.clear();
  std::vector<key_code> keys(77, key_right);
  keys.insert(keys.end(), 25, key_right);
  host_.keys({});
  run_loop(path, {key_end, key_right, key_esc}, 78);
  EXPECT_EQ(header_at(1).column, 78);
  EXPECT_EQ(header_at(2).column, 78);  // at width 78 or less Right stops on the last byte
}

TEST_F(CommandLoopTest, TabAndShiftTab) {
  const std::string path = make_file(pattern_bytes(100));
  run_loop(path, {key_end, key_left, key_left, key_left, key_left, key_left, key_left, key_left,
                  key_left, key_tab, key_left, key_tab, key_esc});
  EXPECT_EQ(header_at(9).column, 70);
  EXPECT_EQ(header_at(10).column, 70);  // target 78 is not allowed
  EXPECT_EQ(header_at(12).column, 77);  // from 69

  host_.screens_at_read.clear();
  run_loop(path, {key_tab, key_shift_tab, key_right, key_shift_tab, key_esc});
  EXPECT_EQ(header_at(1).column, 9);
  EXPECT_EQ(header_at(2).column, 1);
  EXPECT_EQ(header_at(3).column, 2);
  EXPECT_EQ(header_at(4).column, 2);  // 2 - 8 is below 1

  // On wide lines Tab scrolls the view.
  host_.screens_at_read.clear();
  host_.cursors_at_read.clear();
  std::initializer_list<key_code> tabs = {key_tab, key_tab, key_tab, key_tab, key_tab, key_tab,
                                          key_tab, key_tab, key_tab, key_tab, key_esc};
  run_loop(make_file(pattern_bytes(9500), "wide.bin"), tabs, 200);
  EXPECT_EQ(header_at(10).column, 81);
  EXPECT_EQ(view_at(10).scroll, 8);
  EXPECT_EQ(cursor_at(10).first, 74);
}

TEST_F(CommandLoopTest, ModeSwitchShowsBadgeAndKeyBar) {
  const std::string path = make_file("abc");
  run_loop(path, {key_f3, key_f3, key_esc});
  const auto& edit = host_.screens_at_read[1];
  EXPECT_EQ(TestHost::text_at(edit, 69, 1, 6), " EDIT ");
  EXPECT_EQ(TestHost::text_at(edit, 23, 24, 9), " F3-View ");
  EXPECT_EQ(TestHost::text_at(edit, 66, 24, 15), "══════════════╝");
  const auto& view = host_.screens_at_read[2];
  EXPECT_EQ(TestHost::text_at(view, 69, 1, 6), " VIEW ");
  EXPECT_EQ(TestHost::text_at(view, 66, 24, 15), "══ <Esc>-Exit ╝");
  EXPECT_EQ(clicks(), 2);
}

TEST_F(CommandLoopTest, ViewModeRefusesTypingAndStopsARepetition) {
  const std::string path = make_file("abc");
  start_repetition('q', 5);
  run_loop(path, {key_esc});
  // The queued q comes first and is refused; the typed Esc then ends.
  EXPECT_EQ(status_at_read(0), "No editing allowed in VIEW mode!!");
  EXPECT_EQ(repetitions_left(), 0);
  EXPECT_EQ(buzzes(), 1);
  EXPECT_EQ(read_file(path), "abc");
}

TEST_F(CommandLoopTest, TypingInEditMode) {
  const std::string path = make_file(std::string(400, '.'));
  run_loop(path,
           {key_f3, 'A', key_esc, key_alt_z, key_tab, key_enter, key_backspace, 200, key_ctrl_f1,
            key_f3, key_esc, 'y'},
           10);
  EXPECT_EQ(read_file(path).substr(0, 8), std::string("A\x1b\0\t\r\x08\xc8.", 8));
  EXPECT_EQ(read_file(path).substr(0, 8), std::string("A\x1b\0\t\r\x08\xc8.", 8));
  EXPECT_EQ(read_file(path).size(), 400u);
  EXPECT_EQ(host_.attr_at(2, 5), colours.bright);  // typed bytes stay bright
  EXPECT_EQ(host_.attr_at(9, 5), colours.normal);
}

TEST_F(CommandLoopTest, ExtendedKeyInEditModeIsRefusedAndChangesNothing) {
  const std::string path = make_file("abc");
  run_loop(path, {key_f3, key_ctrl_f1, key_f3, key_esc});
  EXPECT_EQ(status_at_read(2), "Not a valid charater for editing");
  for (int col = 2; col <= 4; ++col)
    EXPECT_EQ(host_.attr_at(col, 5), colours.normal);  // none typed
  EXPECT_EQ(host_.keys_left(), 0u);                    // no question at Esc
  EXPECT_EQ(read_file(path), "abc");
}

TEST_F(CommandLoopTest, TypingAtLineEndsAndOnTheLastByte) {
  const std::string path = make_file(std::string(400, '.'));
  std::vector<key_code> keys = {key_f3, key_end, 'a'};
  run_loop(path, {key_f3, key_end, 'a', key_f3, key_esc, 'n'}, 10);
  EXPECT_EQ(cursor_at(2), std::make_pair(11, 5));
  EXPECT_EQ(cursor_at(3), std::make_pair(2, 6));  // to the next line

  host_.cursors_at_read.clear();
  std::initializer_list<key_code> down18 = {
      key_f3,   key_down, key_down, key_down, key_down, key_down, key_down, key_down, key_down,
      key_down, key_down, key_down, key_down, key_down, key_down, key_down, key_down, key_down,
      key_down, key_end,  'x',      'y',      key_f3,   key_esc,  'Y'};
  run_loop(path, down18, 10);
  EXPECT_EQ(cursor_at(20), std::make_pair(11, 23));
  EXPECT_EQ(cursor_at(22), std::make_pair(11, 23));  // stays on the last byte of row 23
  EXPECT_EQ(read_file(path)[189], 'y');
  EXPECT_EQ(read_file(path)[190], '.');
  // A line wider than the screen, scrolled to its end: the next line starts
  // unscrolled, its first byte on the byte area's first column.
  host_.cursors_at_read.clear();
  host_.screens_at_read.clear();
  run_loop(path, {key_f3, key_end, 'z', key_f3, key_esc, 'n'}, 100);
  EXPECT_EQ(cursor_at(2), std::make_pair(79, 5));
  EXPECT_EQ(cursor_at(3), std::make_pair(2, 6));
  EXPECT_EQ(header_at(3).column, 1);
  EXPECT_EQ(view_at(3).scroll, 0);
}

TEST_F(CommandLoopTest, SaveAnswers) {
  const struct {
    key_code answer;
    bool writes;
  } cases[] = {{'Y', true},  {'y', true},        {'N', false},     {'n', false},
               {'q', false}, {key_enter, false}, {key_esc, false}, {' ', false}};
  for (const auto& c : cases) {
    const std::string path = make_file("abcdef", "save" + std::to_string(c.answer));
    host_.screens_at_read.clear();
    run_loop(path, {key_f3, 'X', key_f3, key_esc, c.answer});
    EXPECT_EQ(read_file(path), c.writes ? "Xbcdef" : "abcdef") << c.answer;
    EXPECT_EQ(status_at_read(4), save_question) << c.answer;
    // No cursor in the byte area.
    EXPECT_EQ(host_.cursor_styles_at_read[4], cursor_style::hidden);
    EXPECT_EQ(host_.reads_past_script(), 0) << c.answer;
  }
}

TEST_F(CommandLoopTest, SavingWritesOnlyBytesTheFileHolds) {
  // A window past the end: nothing is written, the file keeps its length.
  const std::string small = make_file("0123456789", "small.bin");
  run_loop(small, {key_pgdn, key_f3, 'Z', key_f3, key_esc, 'Y'});
  EXPECT_EQ(read_file(small), "0123456789");
  EXPECT_TRUE(host_.writes.empty());

  // Typing over the file's last byte and on past its end: the one byte the
  // file holds is written, at its own offset.
  const std::string bytes = pattern_bytes(1582);
  const std::string path = make_file(bytes);
  host_.writes.clear();
  host_.seeks.clear();
  run_loop(path, {key_ctrl_pgdn, key_f3, 'Q', 'R', key_f3, key_esc, 'y'});
  ASSERT_EQ(host_.writes, std::vector<int64_t>{1});
  EXPECT_NE(std::find(host_.seeks.begin(), host_.seeks.end(), 1581), host_.seeks.end());
  std::string want = bytes;
  want[1581] = 'Q';
  EXPECT_EQ(read_file(path), want);
}

// Only what was typed is written, each run of typed bytes at its own place,
// then flushed to the device; the bytes around them stay as the file has
// them now, whatever the window shows.
TEST_F(CommandLoopTest, SavingWritesTheTypedRunsOnly) {
  const std::string bytes = pattern_bytes(3000);
  const std::string path = make_file(bytes);
  host_.key_source = [&path]() -> std::optional<key_code> {
    // Another program changes a byte the window shows but nobody typed.
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(5);
    f.put('!');
    return 'y';
  };
  run_loop(path, {key_f3, 'A', 'B', key_right, 'C', key_down, 'D', key_f3, key_esc});
  host_.key_source = nullptr;
  EXPECT_EQ(host_.writes, (std::vector<int64_t>{2, 1, 1}));
  EXPECT_EQ(host_.syncs, 1);
  std::string want = bytes;
  want.replace(0, 2, "AB");
  want[3] = 'C';
  want[5] = '!';
  want[78 + 4] = 'D';
  EXPECT_EQ(read_file(path), want);
}

// Two editors of one file in turn, each saving its own byte: both stay.
TEST_F(CommandLoopTest, TwoEditorsOfOneFileKeepEachOthersSaves) {
  const std::string path = make_file(pattern_bytes(2000));
  run_loop(path, {key_f3, 'A', key_f3, key_esc, 'y'});
  file_close(run_state.file.handle);
  run_loop(path, {key_right, key_right, key_f3, 'B', key_f3, key_esc, 'y'});
  const std::string after = read_file(path);
  EXPECT_EQ(after[0], 'A');
  EXPECT_EQ(after[2], 'B');
}

TEST_F(CommandLoopTest, AFileCutShortMeanwhileDoesNotGrowBack) {
  const std::string path = make_file("abcdef");
  host_.key_source = [&path]() -> std::optional<key_code> {
    ::truncate(path.c_str(), 3);  // another program shortens the file
    return 'y';
  };
  run_loop(path, {key_f3, 'X', key_f3, key_esc});
  host_.key_source = nullptr;
  EXPECT_EQ(read_file(path), "Xbc");
}

TEST_F(CommandLoopTest, EditsBeforeAWindowMoveAreOffered) {
  const std::string path = make_file(pattern_bytes(5000));
  run_loop(path, {key_f3, 'W', key_pgdn, 'y', key_pgup, key_f3, key_esc});
  EXPECT_EQ(status_at_read(3), save_question);
  EXPECT_EQ(read_file(path)[0], 'W');
  EXPECT_EQ(view_at(last_read()).window, 0);
  EXPECT_EQ(read_file(path).size(), 5000u);
}

TEST_F(CommandLoopTest, EscAtTheSavePromptEndsTheLoopAfterTheMove) {
  const std::string path = make_file(pattern_bytes(5000));
  run_loop(path, {key_f3, 'W', key_pgdn, key_esc});
  // The window moved: the screen left shows it from its new start.
  const std::string bytes = pattern_bytes(5000);
  for (int i = 0; i < 78; ++i) ASSERT_EQ(host_.char_at(2 + i, 5), uint8_t(bytes[1482 + i])) << i;
  EXPECT_EQ(read_file(path), pattern_bytes(5000));
  EXPECT_EQ(host_.keys_left(), 0u);
}

// Another program lengthens the file while it is open: a save still writes
// nothing past the length the file had when it was opened.
TEST_F(CommandLoopTest, AFileLengthenedMeanwhileGetsNothingPastItsOldEnd) {
  const std::string path = make_file("abcdef");
  host_.key_source = [&path]() -> std::optional<key_code> {
    std::ofstream(path, std::ios::binary | std::ios::app) << "ghij";
    return 'y';
  };
  run_loop(path, {key_right, key_right, key_right, key_right, key_right, key_f3, 'X', 'Y', key_f3,
                  key_esc});
  EXPECT_EQ(read_file(path), "abcdeXghij");

  // The same with the window away from the file's start: at its last page.
  const std::string bytes = pattern_bytes(3000);
  const std::string far = make_file(bytes, "far.bin");
  host_.key_source = [&far]() -> std::optional<key_code> {
    std::ofstream(far, std::ios::binary | std::ios::app) << "ghij";
    return 'y';
  };
  run_loop(far, {key_ctrl_pgdn, key_f3, 'X', 'Y', key_f3, key_esc});
  host_.key_source = nullptr;
  EXPECT_EQ(view_at(last_read() - 1).window, 2964);  // as Esc is read, before the question
  EXPECT_EQ(read_file(far), bytes.substr(0, 2999) + "Xghij");
}

TEST_F(CommandLoopTest, CtrlPageKeysOfferToSaveFirst) {
  const std::string bytes = pattern_bytes(5000);
  const std::string path = make_file(bytes);
  run_loop(path, {key_f3, 'W', key_ctrl_pgdn, 'y', 'V', key_ctrl_pgup, 'n', key_f3, key_esc});
  EXPECT_EQ(status_at_read(3), save_question);
  EXPECT_EQ(status_at_read(6), save_question);
  EXPECT_EQ(host_.keys_left(), 0u);  // nothing pending at Esc: no question
  std::string want = bytes;
  want[0] = 'W';
  EXPECT_EQ(read_file(path), want);
}

TEST_F(CommandLoopTest, F4DropsEdits) {
  const std::string path = make_file("abcdef");
  run_loop(path, {key_f3, 'X', key_f4, key_f3, key_esc});
  EXPECT_EQ(read_file(path), "abcdef");
  EXPECT_EQ(host_.keys_left(), 0u);
  EXPECT_EQ(host_.text_at(2, 5, 1), "a");
}

TEST_F(CommandLoopTest, FiveGibibyteFile) {
  const int64_t size = int64_t{5} << 30;
  const int64_t last = size - 1;
  const std::string path = make_sparse(size);
  run_loop(path, {key_ctrl_pgdn, key_up, key_pgup, key_ctrl_pgdn, key_down, key_down, key_down,
                  key_down, key_down, key_esc});
  EXPECT_EQ(TestHost::text_at(host_.screens_at_read[0], 36, 2, 10), "5368709120");
  const auto end = header_at(1);
  EXPECT_EQ(end.offset, last);
  EXPECT_EQ(end.line, last / 78 + 1);
  EXPECT_EQ(end.column, static_cast<int>(last % 78) + 1);
  EXPECT_EQ(cursor_at(1), std::make_pair(9, 19));
  EXPECT_EQ(header_at(2).offset, last - 78);
  EXPECT_EQ(header_at(3).offset, last - 78 - 1482);
  EXPECT_EQ(header_at(4).offset, last);
  // Down on row 23 goes on past the end: offsets count on beyond the file.
  EXPECT_EQ(header_at(9).offset, last + 5 * 78);
  // A load is one seek and one read of a window, whatever the offset: the
  // first load, Ctrl-PgDn, PgUp, Ctrl-PgDn and the last Down.
  EXPECT_EQ(host_.seeks, (std::vector<int64_t>{0, last / 1482 * 1482, last / 1482 * 1482 - 1482,
                                               last / 1482 * 1482, last / 1482 * 1482 + 78}));
  EXPECT_EQ(host_.reads, 5);
}

TEST_F(CommandLoopTest, EscapeSequencesInTheFileAreOnlyGlyphs) {
  const std::string path = make_file(
      "\x1b]0;title\x07\x1b[2J\x9b"
      "31m");
  run_loop(path, {key_esc});
  EXPECT_EQ(host_.text_at(2, 5, 18), "←]0;title•←[2J¢31m");
}

}  // namespace
}  // namespace morva
