// The ASCII chart, the help window and the repetition and tab dialogs,
// opened from the command loop.
#include <gtest/gtest.h>

#include <string>

#include "editor/commands.h"
#include "tests/editor_fixture.h"

namespace morva {
namespace {

class ToolsTest : public EditorTest {};

TEST_F(ToolsTest, ChartFirstPageAndEntries) {
  const std::string path = make_file("abc");
  run_loop(path, {key_f2, key_down, key_down, key_down, key_down, key_esc, key_esc});
  const auto& first = host_.screens_at_read[1];
  EXPECT_EQ(TestHost::text_at(first, 28, 3, 15), " ASCII Chart ══");
  EXPECT_EQ(TestHost::text_at(first, 21, 4, 27), " Dec Hex Chr │ Dec Hex Chr ");
  EXPECT_EQ(TestHost::text_at(first, 20, 5, 29), "╠═════════════╪═════════════╣");
  EXPECT_EQ(TestHost::text_at(first, 21, 6, 27), "   0   0     │  16  10  ►  ");
  EXPECT_EQ(TestHost::attr_at(first, 21, 6), colours.highlight);  // code 0 highlighted
  EXPECT_EQ(TestHost::attr_at(first, 35, 6), colours.normal);
  EXPECT_EQ(TestHost::text_at(first, 21, 16, 13), "  10   A  ◙  ");
  // Moving the highlight repaints the old entry normal.
  const auto& moved = host_.screens_at_read[5];
  EXPECT_EQ(TestHost::attr_at(moved, 21, 6), colours.normal);
  EXPECT_EQ(TestHost::attr_at(moved, 21, 10), colours.highlight);
  EXPECT_EQ(TestHost::row_text(host_.screens_at_read[6], 6),
            TestHost::row_text(host_.screens_at_read[0], 6));
}

TEST_F(ToolsTest, ChartLimitsAndTheKeptPosition) {
  const std::string path = make_file("abc");
  std::vector<key_code> keys = {key_f2, key_pgup, key_up, key_left};
  for (int i = 0; i < 8; ++i) keys.push_back(key_pgdn);
  for (int i = 0; i < 16; ++i) keys.push_back(key_down);
  keys.push_back(key_right);
  keys.push_back(key_right);
  keys.push_back(key_esc);
  for (key_code k : keys) host_.keys({k});
  run_loop(path, {key_f2, key_esc, key_esc});
  // Reopened on the same page and entry: code 255.
  const auto& reopened = host_.screens_at_read[keys.size() + 1];
  EXPECT_EQ(TestHost::text_at(reopened, 35, 21, 13), " 255  FF  \u00a0  ");
  EXPECT_EQ(TestHost::attr_at(reopened, 35, 21), colours.highlight);
  // PgUp on the first page and Up, Left at the edges changed nothing.
  EXPECT_EQ(TestHost::text_at(host_.screens_at_read[3], 21, 6, 13), "   0   0     ");
}

// The chart opened and its highlight taken to the code, from wherever it
// was left: to the first page's first entry, then a page of 32 codes at a
// time, down the column and over to the right one.
std::vector<key_code> chart_keys_to(int code) {
  std::vector<key_code> keys = {key_f2};
  keys.insert(keys.end(), 8, key_pgup);
  keys.insert(keys.end(), 15, key_up);
  keys.push_back(key_left);
  keys.insert(keys.end(), static_cast<size_t>(code / 32), key_pgdn);
  keys.insert(keys.end(), static_cast<size_t>(code % 16), key_down);
  if (code % 32 >= 16) keys.push_back(key_right);
  return keys;
}

TEST_F(ToolsTest, ChartEnterHandsTheCharacterToTheCommandLoop) {
  const std::string path = make_file("....");
  host_.keys({key_f3});
  for (key_code k : chart_keys_to(65)) host_.keys({k});
  run_loop(path, {key_enter, key_f3, key_esc, 'y'});
  EXPECT_EQ(read_file(path), "A...");

  // Code 0 comes as Alt-Z: a zero byte.
  host_.keys({key_f3, key_right});
  for (key_code k : chart_keys_to(0)) host_.keys({k});
  run_loop(path, {key_enter, key_f3, key_esc, 'y'});
  EXPECT_EQ(read_file(path), std::string("A\0..", 4));

  // In VIEW mode the picked character is refused like a typed one, also
  // the codes of Esc and Tab: a picked byte is never taken for a command.
  for (const int code : {0, 9, 27}) {
    SCOPED_TRACE(code);
    host_.forget_reads();
    const std::vector<key_code> to = chart_keys_to(code);
    for (key_code k : to) host_.keys({k});
    run_loop(path, {key_enter, key_right, key_esc});
    const size_t picked = to.size();  // as Enter is read
    EXPECT_EQ(TestHost::attr_at(host_.screens_at_read[picked], code < 16 ? 21 : 35, 6 + code % 16),
              colours.highlight);
    EXPECT_EQ(status_at_read(picked + 1), "No editing allowed in VIEW mode!!");
    EXPECT_EQ(header_at(picked + 2).offset, 1);  // the file stayed open, the cursor at 0
    EXPECT_EQ(host_.keys_left(), 0u);
  }
}

TEST_F(ToolsTest, HelpWindow) {
  const std::string path = make_file("abc");
  run_loop(path,
           {key_f3, key_f1, key_pgdn, key_pgdn, key_pgdn, key_pgup, key_pgup, key_pgup, key_esc, key_f3,
            key_esc});
  const auto& help = host_.screens_at_read[2];
  EXPECT_EQ(TestHost::text_at(help, 36, 5, 13), " VIEW - Help ");  // in EDIT mode too
  EXPECT_EQ(TestHost::text_at(help, 21, 6, 30), " F1 - Pulls up this help menu.");
  EXPECT_EQ(TestHost::text_at(help, 21, 7, 25), " F2 - Pop-Up ASCII Chart.");
  EXPECT_EQ(TestHost::text_at(help, 21, 18, 39), " <Alt> Z - Place an ASCII zero in file.");
  // The commands added since stand below, and the box grows to hold them.
  EXPECT_EQ(TestHost::text_at(help, 21, 19, 35), " <Alt> B - Repeat search backwards.");
  EXPECT_EQ(TestHost::text_at(help, 21, 20, 27), " <Alt> G - Go to an offset.");
  EXPECT_EQ(TestHost::text_at(help, 21, 21, 32), " <Alt> H - Search for hex bytes.");
  EXPECT_EQ(TestHost::text_at(help, 21, 22, 36), " <Alt> U - Undo the last typed byte.");
  // More keys than 80 x 25 has room for: PgDn shows the rest, PgUp the first
  // page again.
  EXPECT_EQ(TestHost::text_at(help, 23, 23, 36), " PgDn - more keys, any other - exit ");
  EXPECT_EQ(TestHost::attr_at(help, 32, 23), colours.highlight);
  const auto& more = host_.screens_at_read[3];
  EXPECT_EQ(TestHost::text_at(more, 21, 6, 30), " <Alt> X - Hex view on or off.");
  EXPECT_EQ(TestHost::text_at(more, 21, 9, 26), " <Alt> I - Data inspector.");
  EXPECT_EQ(TestHost::text_at(more, 21, 15, 37), " <Alt> W - Write the range to a file.");
  EXPECT_EQ(TestHost::text_at(more, 21, 16, 42), " <Alt> D - Checksums of the range or file.");
  EXPECT_EQ(TestHost::text_at(more, 21, 17, 38), " <Alt> N - Count and mark the matches.");
  EXPECT_EQ(TestHost::text_at(more, 21, 18, 31), " <Alt> Q - Replace the matches.");
  // The Shift moves, a paste, the mouse and the runs come last.
  EXPECT_EQ(TestHost::text_at(more, 21, 19, 33), " <Shft> moves - Extend the range.");
  EXPECT_EQ(TestHost::text_at(more, 21, 20, 42), " Paste - At the cursor, or over the range.");
  EXPECT_EQ(TestHost::text_at(more, 21, 21, 41), " Mouse - Click, drag, Shift-click, wheel.");
  EXPECT_EQ(TestHost::text_at(more, 21, 22, 42), " <Ctrl> Right - Past the run of this byte.");
  EXPECT_EQ(TestHost::text_at(more, 20, 23, 1), "╚");
  EXPECT_EQ(TestHost::text_at(more, 23, 23, 38), " PgUp, PgDn - more keys, other - exit ");
  // The third page, full: the comparison's keys, then the later ones.
  const auto& third = host_.screens_at_read[4];
  EXPECT_EQ(TestHost::text_at(third, 21, 6, 39), " <Ctrl> Left - Back past the run of it.");
  EXPECT_EQ(TestHost::text_at(third, 21, 7, 41), " F3 in Alt-S - Search as UTF-16 LE or BE.");
  EXPECT_EQ(TestHost::text_at(third, 21, 8, 38), " <Alt> O - Compare with a second file.");
  EXPECT_EQ(TestHost::text_at(third, 21, 15, 39), " F9 - Compared: count every difference.");
  EXPECT_EQ(TestHost::text_at(third, 21, 16, 29), " F10 - Map of the whole file.");
  EXPECT_EQ(TestHost::text_at(third, 23, 23, 38), " PgUp, PgDn - more keys, other - exit ");
  // The last page, shorter: what the longer one covered is back below it.
  const auto& last = host_.screens_at_read[5];
  EXPECT_EQ(TestHost::text_at(last, 21, 6, 40), " <Shft> F3 - Field pane of the template.");
  EXPECT_EQ(TestHost::text_at(last, 21, 8, 41), " <Shft> F9 - To the offset a field names.");
  EXPECT_EQ(TestHost::text_at(last, 21, 9, 37), " +, - in F10 - Narrow, widen the map.");
  EXPECT_EQ(TestHost::text_at(last, 21, 10, 42), " P in Alt-J - The changes as an xxd patch.");
  const int last_row = 6 + [] {
    int lines = 0;
    for (const command_name& k : command_names()) lines += k.help != nullptr;
    return lines - 3 * 17;
  }();
  EXPECT_EQ(TestHost::text_at(last, 23, last_row, 35), " PgUp - back, any other key - exit ");
  EXPECT_EQ(TestHost::row_text(last, last_row + 2),
            TestHost::row_text(host_.screens_at_read[1], last_row + 2));
  // PgUp, PgUp, PgUp: the first page again.
  EXPECT_EQ(TestHost::row_text(host_.screens_at_read[8], 22), TestHost::row_text(help, 22));
  const struct {
    int col, row;
    uint8_t attr;
  } cells[] = {{21, 6, colours.bright},  {24, 11, colours.bright}, {25, 11, colours.normal},
               {31, 13, colours.bright}, {32, 13, colours.normal}, {29, 18, colours.bright},
               {30, 18, colours.normal}, {29, 22, colours.bright}, {30, 22, colours.normal}};
  for (const auto& c : cells) {
    EXPECT_EQ(TestHost::attr_at(help, c.col, c.row), c.attr) << c.col << "," << c.row;
  }
  EXPECT_EQ(host_.cursor_styles_at_read[2], cursor_style::hidden);
  // Esc closed the window, not the loop; the screen and cursor came back.
  EXPECT_EQ(TestHost::row_text(host_.screens_at_read[9], 10),
            TestHost::row_text(host_.screens_at_read[1], 10));
  EXPECT_EQ(host_.cursor_styles_at_read[9], cursor_style::block);
}

TEST_F(ToolsTest, RepetitionsOfAMove) {
  const std::string path = make_file(pattern_bytes(3000));
  run_loop(path, {key_alt_r, '5', key_enter, key_down, key_esc});
  EXPECT_EQ(host_.cursors_at_read.back(), std::make_pair(2, 10));
  const auto& dialog = host_.screens_at_read[3];  // as Down is read
  EXPECT_EQ(TestHost::text_at(dialog, 29, 14, 26), " Press key to be repeated ");
  EXPECT_EQ(TestHost::text_at(dialog, 28, 13, 28), "Number of repetitions :    5");
  // The field opened on the last value, 1, and is edited from its start.
  EXPECT_EQ(TestHost::text_at(host_.screens_at_read[1], 28, 13, 28),
            "Number of repetitions : 1   ");
  EXPECT_EQ(TestHost::text_at(host_.screens_at_read[0], 26, 12, 32),
            TestHost::text_at(host_.screens_at_read[4], 26, 12, 32));
}

TEST_F(ToolsTest, RepetitionsOfATypedByte) {
  const std::string path = make_file("......");
  run_loop(path, {key_f3, key_alt_r, '3', key_enter, 'A', key_f3, key_esc, 'y'});
  EXPECT_EQ(read_file(path), "AAA...");
}

// Alt-R as the key to repeat would reopen the dialog for ever: it is refused
// with the error buzz, and the keyboard is heard again at once.
TEST_F(ToolsTest, TheRepetitionDialogCannotRepeatItself) {
  const std::string path = make_file(pattern_bytes(3000));
  run_loop(path, {key_alt_r, '3', key_enter, key_alt_r, key_down, key_esc});
  EXPECT_EQ(buzzes(), 1);
  EXPECT_EQ(host_.cursors_at_read.back(), std::make_pair(2, 6));  // one Down
  EXPECT_EQ(host_.keys_left(), 0u);
  EXPECT_EQ(repetitions_left(), 0);
}

// A repeated key that opens a dialog, or that is refused, comes once: the
// dialog reads the user's keys, and a refusal ends the repetition.
TEST_F(ToolsTest, ARepetitionEndsAtADialogOrARefusal) {
  const std::string path = make_file("....A....." + pattern_bytes(100));
  struct repeated {
    key_code key;
    std::vector<key_code> then;  // what the user types next
    int64_t offset;              // where the cursor then stands
    int buzzes;
  };
  const repeated cases[] = {
      {key_alt_g, {'7', key_enter}, 7, 0},
      {key_alt_h, {'4', '1', key_f2, TestHost::no_key_now}, 5, 0},  // just past the match
      {key_alt_u, {key_right, key_right}, 2, 1},                    // nothing to take back
  };
  for (const auto& c : cases) {
    host_.forget_reads();
    host_.tones.clear();
    host_.keys({key_alt_r, '9', '9', '9', '9', key_enter, c.key});
    for (key_code k : c.then) host_.keys({k});
    run_loop(path, {key_esc});
    EXPECT_EQ(repetitions_left(), 0);
    EXPECT_EQ(host_.keys_left(), 0u);
    EXPECT_EQ(host_.reads_past_script(), 0);
    EXPECT_EQ(header_at(last_read()).offset, c.offset) << c.key;
    EXPECT_EQ(buzzes(), c.buzzes) << c.key;
  }
}

// A repeated key that opens a pop-up opens it once: the pop-up reads the
// user's keys, never the repeated ones (an even count once closed it again
// before the user saw it).
TEST_F(ToolsTest, ARepeatedKeyThatOpensAPopUpOpensItOnce) {
  const std::string path = make_file(pattern_bytes(100));
  const struct {
    key_code key;
    int row;
    const char* title;
  } cases[] = {{key_f1, 5, " VIEW - Help "}, {key_alt_i, 4, " Data Inspector "}};
  for (const auto& c : cases) {
    host_.forget_reads();
    host_.tones.clear();
    run_loop(path, {key_alt_r, '4', key_enter, c.key, 'x', key_esc});
    EXPECT_EQ(repetitions_left(), 0);
    EXPECT_EQ(host_.keys_left(), 0u);
    // As x is read, the pop-up is up; x closes it and is no byte.
    EXPECT_NE(host_.row_at_read(4, c.row).find(c.title), std::string::npos) << c.title;
    EXPECT_EQ(buzzes(), 0) << c.title;
  }
}

// A repeated Esc with a range marked unmarks it, and the repetition ends
// there: the file is not left.
TEST_F(ToolsTest, ARepeatedEscOnlyUnmarks) {
  const std::string path = make_file(pattern_bytes(100));
  run_loop(path, {key_alt_m, key_right, key_alt_r, '3', key_enter, key_esc, key_down, key_esc});
  EXPECT_EQ(repetitions_left(), 0);
  EXPECT_EQ(host_.keys_left(), 0u);
  EXPECT_EQ(host_.reads_past_script(), 0);
  // Down was read in the editor and moved the cursor a line.
  EXPECT_EQ(header_at(last_read()).offset, 1 + 78);
}

// A field lives through a resize as it stands: the typing goes on where
// the cursor was.
TEST_F(ToolsTest, AResizeInAFieldKeepsItsCursor) {
  const std::string path = make_file(pattern_bytes(3000));
  host_.keys({key_alt_g, '1'});
  host_.resize(132, 43);
  host_.keys({'2', '3', key_enter, key_esc});
  run_loop(path, {});
  EXPECT_EQ(host_.keys_left(), 0u);
  EXPECT_EQ(header_at(last_read()).offset, 123);
}

// A question reads the keyboard: a repeated Esc leaves the file, then the
// save question and the form wait for the user's own keys.
TEST_F(ToolsTest, ARepeatedEscLeavesTheFileAndAsks) {
  const std::string path = make_file("......");
  EXPECT_EQ(run_program({"morva", path}, {key_f3, 'X', 'Y', 'Z', key_f3, key_alt_r, '4', key_enter,
                                          key_esc, 'y', key_esc}),
            0);
  EXPECT_EQ(read_file(path), "XYZ...");
  EXPECT_EQ(host_.keys_left(), 0u);
  EXPECT_EQ(host_.reads_past_script(), 0);
  const size_t asked = host_.screens_at_read.size() - 2;  // as 'y' is read
  EXPECT_EQ(host_.row_at_read(asked, 25).substr(0, 36), "Save changes made to the file? Y/N :");
  EXPECT_EQ(TestHost::text_at(host_.screens_at_read.back(), 3, 2, 11), "File Name :");
}

// A repeated move that reaches the bottom row with a typed byte pending
// asks the save question once; the rest of the repetition never answers it.
TEST_F(ToolsTest, ARepeatedMoveNeverAnswersTheSaveQuestion) {
  const std::string path = make_file(pattern_bytes(3000));
  run_loop(path,
           {key_f3, 'A', key_f3, key_alt_r, '3', '0', key_enter, key_down, 'y', key_down, key_esc});
  EXPECT_EQ(read_file(path)[0], 'A');
  EXPECT_EQ(buzzes(), 1);  // the question's, no refused answer
  EXPECT_EQ(host_.keys_left(), 0u);
  EXPECT_EQ(repetitions_left(), 0);
  // 18 Downs to the last row, the 19th asked and moved, then the one typed.
  EXPECT_EQ(header_at(last_read()).line, 21);
}

TEST_F(ToolsTest, RepetitionFieldEscAndBlank) {
  const std::string path = make_file("......");
  // Esc in the field: no key is asked for, but the number is kept, and the
  // field opens on it next time.
  run_loop(path, {key_alt_r, '7', key_esc, key_down, key_alt_r, key_esc, key_esc});
  EXPECT_EQ(host_.cursors_at_read[4], std::make_pair(2, 6));  // one line down
  EXPECT_EQ(TestHost::text_at(host_.screens_at_read[5], 28, 13, 28),
            "Number of repetitions : 7   ");

  // A blank entry is 0: the key comes once.
  host_.forget_reads();
  run_loop(path, {key_alt_r, key_ctrl_backspace, key_enter, key_down, key_alt_r, key_ctrl_backspace,
                  key_esc, key_esc});
  EXPECT_EQ(host_.cursors_at_read[4], std::make_pair(2, 6));
  EXPECT_EQ(TestHost::text_at(host_.screens_at_read[5], 28, 13, 28),
            "Number of repetitions : 0   ");
}

TEST_F(ToolsTest, TabStepFieldRefusesZeroAndTakesFour) {
  const std::string path = make_file(pattern_bytes(100));
  run_loop(path, {key_alt_t, '0', key_enter, key_ctrl_backspace, '4', key_enter, key_tab, key_esc});
  EXPECT_EQ(status_at_read(3), "Error, number must be between 1 and 500.");
  EXPECT_EQ(host_.cursors_at_read.back(), std::make_pair(6, 5));
}

TEST_F(ToolsTest, TabStep) {
  const std::string path = make_file(pattern_bytes(100));
  run_loop(path, {key_alt_t, '3', key_enter, key_tab, key_esc});
  EXPECT_EQ(host_.cursors_at_read.back(), std::make_pair(5, 5));
  EXPECT_EQ(TestHost::text_at(host_.screens_at_read[1], 30, 13, 22), "Number of spaces : 8  ");

  // Esc keeps the number typed (the field opens on it next time); a blank
  // entry makes Tab stand still.
  host_.forget_reads();
  run_loop(path,
           {key_alt_t, '4', key_esc, key_alt_t, key_ctrl_backspace, key_enter, key_tab, key_esc});
  EXPECT_EQ(TestHost::text_at(host_.screens_at_read[4], 30, 13, 22), "Number of spaces : 4  ");
  EXPECT_EQ(host_.cursors_at_read.back(), std::make_pair(2, 5));
}

}  // namespace
}  // namespace morva
