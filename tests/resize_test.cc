// A change of the terminal's size while a screen is up: whatever is up is
// drawn again at once at the new size, and the next key acts on what is
// shown there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "criterr/critical.h"
#include "tests/editor_fixture.h"

namespace morva {
namespace {

class ResizeTest : public EditorTest {
 protected:
  // The screen kept at a read: its size, and whether the row holds the text.
  bool size_at(size_t read, int cols, int rows) const {
    return host_.cols_at_read.at(read) == cols &&
           host_.screens_at_read.at(read).size() == static_cast<size_t>(cols * rows * 2);
  }
  bool shows(size_t read, int row, const std::string& text) const {
    return host_.row_at_read(read, row).find(text) != std::string::npos;
  }
};

struct size_change {
  int from_cols, from_rows, to_cols, to_rows;
};
const size_change changes[] = {{200, 60, 80, 24}, {80, 25, 132, 43}};

// The row a pop-up's line of the 80 x 25 layout takes on a screen of the
// rows; row 25 is the status line, the last row.
int row_on(int row, int rows) {
  return row == 25 ? rows : row + (rows - 25) / 2;
}

// Each pop-up, the save question and a status message, up when the
// terminal changes size: drawn again at the new size over the editor laid
// out at that size; the keys that follow act in it, and when it closes the
// editor is whole at the new size.
TEST_F(ResizeTest, EveryScreenOfTheEditorIsDrawnAgainAtTheNewSize) {
  const std::string bytes = pattern_bytes(30000);
  const struct {
    const char* name;
    std::vector<key_code> open;
    int row;  // in the 80 x 25 layout
    const char* text;
    std::vector<key_code> then;
  } cases[] = {
      {"help", {key_f1}, 5, " VIEW - Help ", {'x'}},
      {"chart", {key_f2}, 3, " ASCII Chart ", {key_down, key_esc}},
      {"search", {key_alt_s}, 7, " Search for ASCII Data ", {key_f1}},
      {"hex search", {key_alt_h}, 7, " Search for Hex Data ", {key_esc}},
      {"go to", {key_alt_g}, 12, " Go to Offset ", {'1', '2', '3', key_enter}},
      {"repetitions", {key_alt_r}, 12, " Set Key Repetitions ", {key_esc}},
      {"tab", {key_alt_t}, 12, " Set Tab Spaces ", {key_esc}},
      {"save question",
       {key_f3, 'X', key_ctrl_pgdn},
       25,
       "Save changes made to the file? Y/N :",
       {'n', key_f3}},
      {"message", {'a'}, 25, "No editing allowed in VIEW mode!!", {}},
  };
  for (const size_change& z : changes) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " to " + std::to_string(z.to_cols) + "x" +
                   std::to_string(z.to_rows));
      const std::string path = make_file(bytes, std::string(c.name) + ".bin");
      terminal(z.from_cols, z.from_rows);
      host_.forget_reads();
      for (key_code k : c.open) host_.keys({k});
      host_.resize(z.to_cols, z.to_rows);
      for (key_code k : c.then) host_.keys({k});
      host_.keys({key_esc});
      run_loop(path, {}, 78);

      const size_t first = c.open.size();  // the first key read at the new size
      ASSERT_TRUE(size_at(first, z.to_cols, z.to_rows));
      EXPECT_TRUE(shows(first, row_on(c.row, z.to_rows), c.text))
          << host_.row_at_read(first, row_on(c.row, z.to_rows));
      EXPECT_EQ(host_.row_at_read(first, z.to_rows - 1).substr(0, 11), "╚ F1-Help");
      // Closed: the editor alone, whole at the new size.
      const size_t last = last_read();
      ASSERT_TRUE(size_at(last, z.to_cols, z.to_rows));
      for (int r = 1; r <= z.to_rows && c.row != 25; ++r) {
        EXPECT_FALSE(shows(last, r, c.text)) << r;
      }
      EXPECT_EQ(host_.row_at_read(last, z.to_rows - 1).substr(0, 11), "╚ F1-Help");
      EXPECT_EQ(host_.keys_left(), 0u);
      EXPECT_EQ(read_file(path), bytes);  // the save question was answered N
      if (std::string(c.name) == "go to") {
        EXPECT_EQ(header_at(last).offset, 123);
      }
    }
  }
}

// A pop-up up while only the number of rows changes: once it closes, the
// byte area has the rows of the new size (a page is 24 lines on 80 x 30).
TEST_F(ResizeTest, APopUpThroughAChangeOfRowsAloneLeavesTheEditorAtTheNewSize) {
  const std::string path = make_file(pattern_bytes(30000));
  host_.keys({key_f1});
  host_.resize(80, 30);
  host_.keys({key_esc, key_pgdn, key_esc});
  run_loop(path, {});
  EXPECT_EQ(host_.keys_left(), 0u);
  EXPECT_EQ(header_at(last_read()).offset, 24 * 78);
}

// The device-error prompt on the status line follows it to the new last
// row; Try again there writes the byte.
TEST_F(ResizeTest, TheDeviceErrorPromptIsDrawnAgainOnTheLastRow) {
  install_critical_handler();
  const std::string path = make_file("abcdef");
  host_.failing_writes = 1;
  host_.keys({key_f3, 'X', key_f3, key_esc, 'y'});
  host_.resize(132, 43);
  host_.keys({key_enter});
  run_loop(path, {});
  set_critical_handler(nullptr);
  const size_t prompt = 5;
  ASSERT_TRUE(size_at(prompt, 132, 43));
  EXPECT_EQ(host_.row_at_read(prompt, 43).substr(0, 12), "Write fault:");
  EXPECT_EQ(host_.row_at_read(prompt, 42).substr(0, 11), "╚ F1-Help");
  EXPECT_EQ(read_file(path), "Xbcdef");
}

// The title screen, the form with its message and the directory browser
// are drawn again at a new size too: below 80 x 25 the fixed layout takes
// 24 rows.
TEST_F(ResizeTest, TheTitleTheFormAndTheBrowserAreDrawnAgain) {
  const std::string path = make_file("abcdef", "one.bin");
  make_file("ghi", "two.bin");
  host_.real_directories = true;
  terminal(200, 60);
  // The title, then the form: a name that does not open, its message; then
  // a pattern and the browser.
  host_.resize(80, 24);
  host_.keys({key_enter});
  host_.text(dir_ + "/none");
  host_.keys({key_enter});
  host_.resize(132, 43);
  host_.keys({key_ctrl_backspace});
  host_.text(dir_ + "/*.bin");
  host_.keys({key_enter});
  host_.resize(80, 25);
  host_.keys({key_right, key_enter, key_enter, key_esc, key_esc});
  EXPECT_EQ(run_program({"morva"}, {}), 0);

  // The title's first key, read at 80 x 24.
  ASSERT_TRUE(size_at(0, 80, 24));
  EXPECT_TRUE(shows(0, 19, "Press any key to open a file, or Esc to leave"));
  EXPECT_EQ(host_.row_at_read(0, 24).substr(0, 9), "╚══");
  // The form's message, kept through the resize, and the form around it.
  const size_t message = 2 + (dir_ + "/none").size();
  ASSERT_TRUE(size_at(message, 80, 25));
  EXPECT_TRUE(shows(message, 25, "Cannot open the file")) << host_.row_at_read(message, 25);
  EXPECT_TRUE(shows(message, 2, "File Name : "));
  // A name that did not open leaves no read-only mark behind.
  EXPECT_FALSE(shows(message, 1, "READ-ONLY"));
  // The browser at 80 x 25, its selection moved by the next key: two.bin
  // opens.
  const size_t browser = message + 2 + (dir_ + "/*.bin").size();
  ASSERT_TRUE(size_at(browser, 80, 25));
  EXPECT_TRUE(shows(browser, 10, "Directory of"));
  EXPECT_TRUE(shows(browser, 12, "one.bin       two.bin"));
  const auto attr = [this](size_t read, int col) {
    return host_.screens_at_read.at(read)[static_cast<size_t>(((12 - 1) * 80 + col - 1) * 2 + 1)];
  };
  EXPECT_EQ(attr(browser, 12), colours.highlight);
  EXPECT_EQ(attr(browser + 1, 26), colours.highlight);
  EXPECT_EQ(host_.opens.back(), dir_ + "/two.bin");
}

// A shrink that would take typed bytes off the screen asks about them over
// a screen that shows every byte the answer is about, bright: the window is
// laid out so that they show, and where they cannot all show at once, each
// question is about the ones it shows. One file, and each window of a
// comparison, at a shrink by one row and by several.
TEST_F(ResizeTest, TheSaveQuestionAfterAShrinkShowsTheBytesItIsAbout) {
  const std::string bytes(30000, '.');
  struct shrink_case {
    bool compared, lower;    // two files; typed in the lower one
    std::vector<int> lines;  // the window's lines a Z is typed on (1-based)
    int from_rows, to_rows;  // the terminal's rows before and after
    std::vector<char> answers;
    int back_up = 0;  // lines the cursor goes back up before the shrink
  };
  const shrink_case cases[] = {
      {false, false, {19}, 25, 24, {'y'}},
      {false, false, {24}, 30, 29, {'y'}},
      {false, false, {24}, 30, 25, {'y'}},
      {false, false, {10, 24}, 30, 24, {'y'}},
      {false, false, {1, 24}, 30, 24, {'n', 'y'}},
      // The cursor back on the first line, which the second question's
      // screen does not show: once all are settled it is where it was.
      {false, false, {1, 24}, 30, 24, {'y', 'y'}, 23},
      {true, false, {9}, 25, 24, {'y'}},
      {true, true, {9}, 25, 24, {'y'}},
      {true, false, {11}, 30, 24, {'y'}},
      {true, true, {2, 9}, 25, 24, {'y'}},
      {true, true, {1, 11}, 30, 24, {'y', 'n'}},
  };
  int serial = 0;
  for (const auto& c : cases) {
    const std::string name = std::to_string(serial++);
    SCOPED_TRACE("case " + name);
    const std::string a = make_file(bytes, "a" + name + ".bin");
    const std::string b = make_file(bytes, "b" + name + ".bin");
    host_.terminal_cols = 80;
    host_.terminal_rows = c.from_rows;
    host_.forget_reads();
    set_defaults(run_state);
    if (c.lower) host_.keys({key_f7});
    host_.keys({key_f3});
    int line = 1;
    for (const int l : c.lines) {
      for (; line < l; ++line) host_.keys({key_down});
      host_.keys({'Z', key_left});
    }
    for (int i = 0; i < c.back_up; ++i) host_.keys({key_up});
    const int64_t cursor = static_cast<int64_t>(c.lines.back() - 1 - c.back_up) * 78;
    host_.resize(80, c.to_rows);
    for (const char answer : c.answers) host_.keys({answer});
    host_.keys({key_f3, key_esc, key_esc});
    std::vector<std::string> args = {"morva", a};
    if (c.compared) args.push_back(b);
    run_program(args, {});
    // Each question, and the bright Zs on the screen as it is asked.
    std::vector<int> shown;
    for (size_t i = 0; i < host_.screens_at_read.size(); ++i) {
      // The editor's screens at the new size (the form after it keeps 80 x 25).
      if (!size_at(i, 80, c.to_rows)) continue;
      if (host_.row_at_read(i, c.to_rows).rfind("Save changes made to ", 0) != 0) continue;
      int zs = 0;
      for (int row = 5; row < c.to_rows - 1; ++row) {
        for (int col = 2; col < 80; ++col) {
          const auto& screen = host_.screens_at_read[i];
          // Bright, on the red of a difference in a comparison.
          if (TestHost::char_at(screen, col, row, 80) == 'Z' &&
              (TestHost::attr_at(screen, col, row, 80) & 0x0F) == 0x0F) {
            ++zs;
          }
        }
      }
      shown.push_back(zs);
    }
    ASSERT_EQ(shown.size(), c.answers.size());
    // Every typed Z shown at one question or the other, once; and each
    // answer wrote exactly the ones it was asked over.
    std::string want = bytes;
    size_t next = 0;
    for (size_t q = 0; q < c.answers.size(); ++q) {
      for (int k = 0; k < shown[q]; ++k, ++next) {
        if (c.answers[q] == 'y') want[static_cast<size_t>(c.lines[next] - 1) * 78] = 'Z';
      }
    }
    EXPECT_EQ(next, c.lines.size());
    // As the key after the last answer is read: the cursor where the
    // shrink found it.
    size_t after = 0;
    for (size_t i = 0; i < host_.screens_at_read.size(); ++i) {
      if (size_at(i, 80, c.to_rows) &&
          host_.row_at_read(i, c.to_rows).rfind("Save changes made to ", 0) == 0) {
        after = i + 1;
      }
    }
    ASSERT_LT(after, host_.screens_at_read.size());
    const std::string header = host_.row_at_read(after, 3);
    EXPECT_EQ(std::stoll(header.substr(header.find("OffSet:") + 7)), cursor) << header;
    EXPECT_TRUE(read_file(c.lower ? b : a) == want);
    EXPECT_TRUE(read_file(c.lower ? a : b) == bytes);
  }
}

}  // namespace
}  // namespace morva
