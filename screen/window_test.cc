/*
 * Draws windows on a TestHost screen and compares the resulting rows, attributes and raw screen
 * memory with what the geometry demands. The fixture sets up a colour screen; tests that call
 * reset_video again must also repeat scheme_setup, since the reset takes the scheme back to its
 * start values. Borders are compared as text in line-drawing characters, and colours through the
 * scheme's fields or plain attribute values.
 */
#include "screen/window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "screen/video.h"
#include "tests/test_host.h"

namespace morva {
namespace {

class WindowTest : public ::testing::Test {
 protected:
  // The order matters: scheme_setup reads the host's colour setting, so that must be in place
  // first.
  void SetUp() override {
    reset_video();
    host_.colour = true;
    scheme_setup();
  }
  TestHost host_;
};

TEST_F(WindowTest, SmallWindowAsText) {
  // The window spans columns 3 to 12. The title is trimmed to "Hi" and padded again to four cells,
  // so it starts at 3 + (10 - 4) / 2 = 6.
  draw_window(3, 2, 10, 4, 1, "NR", " Hi ", colours.normal);
  EXPECT_EQ(host_.row_text(2), "  ┌── Hi ──┐");
  EXPECT_EQ(host_.row_text(3), "  │        │");
  EXPECT_EQ(host_.row_text(4), "  │        │");
  EXPECT_EQ(host_.row_text(5), "  └────────┘");
  EXPECT_EQ(host_.attr_at(6, 2), colours.highlight);  // the label
  EXPECT_EQ(host_.attr_at(3, 2), colours.normal);
}

TEST_F(WindowTest, EveryBorderStyle) {
  const char* const tops[6] = {"░░░░", "┌──┐", "╔══╗", "+--+", "+==+", "****"};
  const char* const bottoms[6] = {"░░░░", "└──┘", "╚══╝", "+--+", "+==+", "****"};
  const char* const sides[6] = {"░  ░", "│  │", "║  ║", "|  |", "|  |", "*  *"};
  for (int style = 0; style < 6; ++style) {
    // All six windows cover the same rectangle, fill included, so nothing of the previous style
    // remains and no reset is needed.
    draw_window(1, 1, 4, 3, style, "NN", "", colours.normal);
    EXPECT_EQ(host_.text_at(1, 1, 4), tops[style]) << style;
    EXPECT_EQ(host_.text_at(1, 2, 4), sides[style]) << style;
    EXPECT_EQ(host_.text_at(1, 3, 4), bottoms[style]) << style;
  }
}

TEST_F(WindowTest, TitlePlacement) {
  const struct {
    int left, width;
    const char* letters;
    const char* title;
    int label_col;
    const char* label;
  } cases[] = {
      {1, 80, "NR", " Morva : The Binary File Utility ", 24, " Morva : The Binary File Utility "},
      {1, 80, "NR", "X", 39, " X "},
      {10, 30, "NRL", "Left", 12, " Left "},
      {10, 30, "NRr", "Right", 31, " Right "},  // ends at left + width - 3
      {10, 30, "NR", "   padded \t ", 21, " padded "},
  };
  for (const auto& c : cases) {
    reset_video();
    scheme_setup();
    draw_window(c.left, 2, c.width, 5, 2, c.letters, c.title, colours.normal);
    const int k = static_cast<int>(std::strlen(c.label));
    EXPECT_EQ(host_.text_at(c.label_col, 2, k), c.label) << c.title;
    // The cells on both sides must still be border, which proves that the label is exactly k cells
    // wide.
    EXPECT_EQ(host_.text_at(c.label_col - 1, 2, 1), "═") << c.title;
    EXPECT_EQ(host_.text_at(c.label_col + k, 2, 1), "═") << c.title;
    EXPECT_EQ(host_.attr_at(c.label_col, 2), colours.highlight) << c.title;
  }
}

TEST_F(WindowTest, BlankTitleLeavesTheBorderWhole) {
  // A blank title has to end the drawing early; padded like any other it would be a label of two
  // blanks and cut a gap in the top edge.
  for (const char* title : {"", "    ", " \t "}) {
    draw_window(1, 1, 10, 3, 2, "NR", title, colours.normal);
    EXPECT_EQ(host_.row_text(1), "╔════════╗") << '"' << title << '"';
  }
}

TEST_F(WindowTest, BorderColourOnColourAndMonochromeScreens) {
  draw_window(5, 5, 10, 4, 2, "RN", "", 0x10);
  // With highlight at 0x70 the foreground is 0, so the border comes out as 0x10, the fill itself.
  // The monochrome half below expects the whole highlight attribute, background included.
  EXPECT_EQ(host_.attr_at(5, 5), (colours.highlight & 0x0F) | 0x10);
  EXPECT_EQ(window_attr, 0x10);
  EXPECT_EQ(host_.attr_at(6, 6), 0x10);  // the fill

  reset_video();
  host_.colour = false;
  scheme_setup();
  draw_window(5, 5, 10, 4, 2, "RN", "", 0x10);
  EXPECT_EQ(host_.attr_at(5, 5), colours.highlight);
}

TEST_F(WindowTest, ShadowFallsLeftAndBelow) {
  // Placed where the shadow's topmost cell will fall, to show that shading changes the attribute
  // alone.
  put_text(9, 6, 0x1E, "S");
  draw_window(10, 5, 20, 6, -1, "NN", "", colours.normal);
  EXPECT_EQ(host_.text_at(10, 5, 20), "┌──────────────────┐");
  for (int row = 6; row <= 11; ++row) EXPECT_EQ(host_.attr_at(9, row), 0x08) << row;
  for (int col = 10; col <= 27; ++col) EXPECT_EQ(host_.attr_at(col, 11), 0x08) << col;
  // Column 28 is still under the window, but the shadow is width - 2 cells long and ends at 27;
  // row 5 is above its start.
  EXPECT_EQ(host_.attr_at(28, 11), 0x00);
  EXPECT_EQ(host_.attr_at(9, 5), 0x00);
  EXPECT_EQ(host_.char_at(9, 6), 'S');  // characters stay under the shadow
}

TEST_F(WindowTest, PaintAttrKeepsCharacters) {
  put_text(21, 6, 0x07, "F1  Help");
  paint_attr(0x0F, 21, 6, 4, 1);
  EXPECT_EQ(host_.text_at(21, 6, 8), "F1  Help");
  EXPECT_EQ(host_.attr_at(24, 6), 0x0F);
  EXPECT_EQ(host_.attr_at(25, 6), 0x07);
  // A height of 0 paints nothing, so the 0x0F from before must remain.
  paint_attr(0x70, 21, 6, 4, 0);
  EXPECT_EQ(host_.attr_at(21, 6), 0x0F);
}

TEST_F(WindowTest, SaveDrawRestoreGivesTheScreenBackByteForByte) {
  // The pattern repeats after 256 bytes, so a copy shifted by fewer bytes than that would not
  // compare equal.
  for (int i = 0; i < screen_bytes(); ++i) video_memory[i] = static_cast<uint8_t>(i * 7);
  const std::vector<uint8_t> before(video_memory, video_memory + screen_bytes());
  std::vector<uint8_t> saved(static_cast<size_t>(screen_bytes()));
  save_screen(saved.data());
  // The negative style makes the drawing reach beyond the frame, to column 19 and row 20, so
  // restoring the window's own rectangle would not be enough.
  draw_window(20, 5, 45, 15, -2, "NR", " VIEW - Help ", colours.normal);
  restore_screen(saved.data());
  EXPECT_EQ(std::vector<uint8_t>(video_memory, video_memory + screen_bytes()), before);
}

}  // namespace
}  // namespace morva
