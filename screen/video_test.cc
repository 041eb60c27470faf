/*
 * Drives the drawing calls on a TestHost screen and reads characters, attributes and the cursor
 * back to check where the writes land. The fixture calls reset_video before a test body runs, so
 * the screen is 80 x 25 and a cell nothing was drawn on is expected to read 0. The calls share
 * state beyond the cells: fill_area and clear_screen leave their attribute in window_attr, which
 * attr_on_window reads, and scheme_setup takes its colours from the host's screen.
 */
#include "screen/video.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "screen/timing.h"
#include "tests/test_host.h"

namespace morva {
namespace {

class VideoTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_video(); }
  TestHost host_;
};

TEST_F(VideoTest, PutTextWritesCellsAndRunsOnToTheNextRow) {
  put_text(5, 2, 0x1E, "");
  EXPECT_EQ(host_.char_at(5, 2), 0);

  // Columns 75 to 80 take "012345"; the last four characters go on at columns 1 to 4 of row 4, so
  // column 5 there keeps attribute 0.
  put_text(75, 3, 0x1E, "0123456789");
  EXPECT_EQ(host_.text_at(75, 3, 6), "012345");
  EXPECT_EQ(host_.text_at(1, 4, 4), "6789");
  EXPECT_EQ(host_.attr_at(80, 3), 0x1E);
  EXPECT_EQ(host_.attr_at(4, 4), 0x1E);
  EXPECT_EQ(host_.attr_at(5, 4), 0);
}

// Writes past the last cell would land outside the screen's memory, which
// the sanitizer build catches; here the part on the screen must be right.
TEST_F(VideoTest, WritesStopAtTheEndOfTheScreen) {
  put_text(78, 25, 7, "abcdefgh");
  EXPECT_EQ(host_.text_at(78, 25, 3), "abc");
  // The rectangle asks for columns 70 to 89 and rows 24 to 28, of which the screen has just 70 to
  // 80 and 24 to 25.
  fill_area(0x30, 70, 24, 20, 5);
  EXPECT_EQ(host_.attr_at(80, 25), 0x30);
  // The buffers are sized for the full 10 x 2 rectangle at two bytes a cell, although two cells of
  // it lie on the screen.
  const uint8_t cells[2 * 10 * 2] = {'z', 0x40};
  copy_to_screen(79, 25, 10, 2, cells);
  EXPECT_EQ(host_.char_at(79, 25), 'z');
  uint8_t out[2 * 10 * 2] = {};
  copy_from_screen(79, 25, 10, 2, out);
  EXPECT_EQ(out[0], 'z');
  EXPECT_EQ(out[1], 0x40);
}

TEST_F(VideoTest, PutTextCursorWrapsOnce) {
  // 71 + 10 is column 81, which wraps to column 1 of row 6; from column 70 the cursor ends at 80
  // and must not wrap.
  put_text_cursor(71, 5, 7, "0123456789");
  EXPECT_EQ(get_cursor_col(), 1);
  EXPECT_EQ(get_cursor_row(), 6);
  put_text_cursor(70, 5, 7, "0123456789");
  EXPECT_EQ(get_cursor_col(), 80);
  EXPECT_EQ(get_cursor_row(), 5);
  put_text_cursor(10, 7, 7, "");
  EXPECT_EQ(get_cursor_col(), 10);
  EXPECT_EQ(get_cursor_row(), 7);
}

TEST_F(VideoTest, FillAreaAndClearScreenSetWindowAttr) {
  put_text(1, 3, 0x70, "xxxxxx");
  fill_area(0x40, 2, 3, 3, 2);
  EXPECT_EQ(window_attr, 0x40);
  EXPECT_EQ(host_.text_at(1, 3, 6), "x   xx");
  EXPECT_EQ(host_.attr_at(4, 4), 0x40);
  EXPECT_EQ(host_.attr_at(5, 4), 0x00);

  goto_xy(30, 20);
  clear_screen();
  EXPECT_EQ(window_attr, 0x07);
  EXPECT_EQ(get_cursor_col(), 1);
  EXPECT_EQ(get_cursor_row(), 1);
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      ASSERT_EQ(host_.char_at(col, row), ' ');
      ASSERT_EQ(host_.attr_at(col, row), 0x07);
    }
  }
}

TEST_F(VideoTest, AttrOnWindow) {
  // The result keeps the foreground and bit 7 of the attribute and takes bits 4 to 6 from the
  // window: 0xF0 on 0x10 gives 0x80 | 0x10 = 0x90.
  const struct {
    uint8_t attr, window, want;
  } cases[] = {{0x1F, 0x40, 0x4F}, {0x1F, 0x07, 0x0F}, {0xF0, 0x10, 0x90}, {0x8F, 0x00, 0x8F}};
  for (const auto& c : cases) {
    window_attr = c.window;
    EXPECT_EQ(attr_on_window(c.attr), c.want);
  }
}

TEST_F(VideoTest, VideoMoveOverlapsBothWays) {
  uint8_t up[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  // A plain forward copy would overwrite up[3] before reading it and repeat 0, 1, 2; the second
  // case would break a backward copy instead.
  video_move(up, up + 3, 6);  // source below destination
  const uint8_t want_up[10] = {0, 1, 2, 0, 1, 2, 3, 4, 5, 9};
  EXPECT_EQ(0, std::memcmp(up, want_up, 10));

  uint8_t down[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  video_move(down + 3, down, 6);
  const uint8_t want_down[10] = {3, 4, 5, 6, 7, 8, 6, 7, 8, 9};
  EXPECT_EQ(0, std::memcmp(down, want_down, 10));

  video_move(video_memory, video_memory + 2, 0);
}

TEST_F(VideoTest, CopyRectanglesBetweenScreenAndBuffer) {
  put_text(10, 5, 0x1F, "abcd");
  put_text(10, 6, 0x2F, "efgh");
  uint8_t buffer[3 * 2 * 2];
  copy_from_screen(11, 5, 3, 2, buffer);
  // Rows are packed without a gap: three cells make six bytes, so the second row starts at byte 6.
  const uint8_t want[12] = {'b', 0x1F, 'c', 0x1F, 'd', 0x1F, 'f', 0x2F, 'g', 0x2F, 'h', 0x2F};
  EXPECT_EQ(0, std::memcmp(buffer, want, sizeof want));

  copy_to_screen(40, 20, 3, 2, buffer);
  EXPECT_EQ(host_.text_at(40, 20, 3), "bcd");
  EXPECT_EQ(host_.text_at(40, 21, 3), "fgh");
  EXPECT_EQ(host_.attr_at(42, 21), 0x2F);
  EXPECT_EQ(host_.char_at(43, 20), 0);
}

TEST_F(VideoTest, SchemeSetupOnEitherAdapter) {
  for (const bool colour : {true, false}) {
    host_.colour = colour;
    scheme_setup();
    EXPECT_EQ(colours.normal, 0x07) << colour;
    EXPECT_EQ(colours.bright, 0x0F) << colour;
    EXPECT_EQ(colours.highlight, 0x70) << colour;
    EXPECT_EQ(window_attr, 0x00) << colour;
    EXPECT_EQ(colours.blue, 0x00) << colour;
    // On a monochrome screen the coloured fills fall back to 0x07, the same value as normal.
    EXPECT_EQ(colours.cyan, colour ? 0x30 : 0x07) << colour;
    EXPECT_EQ(colours.white, colour ? 0xF0 : 0x07) << colour;
    EXPECT_EQ(colours.colour, colour);
  }
}

}  // namespace
}  // namespace morva
