#include "core/view.h"

#include <gtest/gtest.h>

namespace morva {
namespace {

// The view a case wants, field by field, named by the case.
template <typename Name>
void expect_place(const view_place& got, const view_place& want, const Name& name) {
  EXPECT_EQ(got.window_offset, want.window_offset) << name;
  EXPECT_EQ(got.scroll_col, want.scroll_col) << name;
  EXPECT_EQ(got.cursor, want.cursor) << name;
}

// A match's next byte, the file's last byte, an offset jumped to: the
// window at the page that holds it, the line scrolled as far as the column
// needs and no further.
TEST(View, PlaceAtAnOffset) {
  const struct {
    int64_t offset;
    view_shape shape;
    view_place want;
  } cases[] = {
      {200, {10, 19, 78}, {190, 0, 200}},           // the next page's second line
      {90, {100, 19, 78}, {0, 13, 90}},             // column 90 on the right edge
      {999, {78, 19, 78}, {0, 0, 999}},             // line 13 of the first page
      {1481, {78, 19, 78}, {0, 0, 1481}},           // the first page's last byte
      {99999, {500, 19, 78}, {95000, 422, 99999}},  // the widest line's last column
      {0, {1, 19, 78}, {0, 0, 0}},                  //
      {19, {1, 19, 78}, {19, 0, 19}},               // one byte a line
      {int64_t{1} << 40, {16, 40, 16}, {(int64_t{1} << 40) / 640 * 640, 0, int64_t{1} << 40}},
  };
  for (const auto& c : cases) {
    const view_place p = place_at(c.offset, c.shape);
    expect_place(p, c.want, c.offset);
  }
}

TEST(View, ScrollMovesNoFurtherThanItMust) {
  const view_shape shape{100, 19, 78};
  EXPECT_EQ(scroll_to_show(10, 5, shape), 5);   // already shown
  EXPECT_EQ(scroll_to_show(82, 5, shape), 5);   // the right edge
  EXPECT_EQ(scroll_to_show(83, 5, shape), 6);   // one past it
  EXPECT_EQ(scroll_to_show(4, 5, shape), 4);    // one before the left edge
  EXPECT_EQ(scroll_to_show(99, 0, shape), 22);  // the line's last byte
}

// Every move from a few places: 19 lines of 100 bytes, 78 shown at once,
// tab step 8.
TEST(View, Moves) {
  const view_shape shape{100, 19, 78};
  using m = view_move;
  const struct {
    const char* what;
    view_place at;
    view_move move;
    view_place want;
  } cases[] = {
      {"up inside", {1000, 0, 1250}, m::up, {1000, 0, 1150}},
      {"up on the top line moves the window", {1000, 0, 1050}, m::up, {900, 0, 950}},
      {"up at the file's start", {0, 0, 50}, m::up, {0, 0, 50}},
      {"up from a window at 5 stops at 0", {5, 0, 55}, m::up, {0, 0, 50}},
      {"down on the bottom line, past the end too", {1000, 0, 2850}, m::down, {1100, 0, 2950}},
      {"left at the line's start", {0, 0, 100}, m::left, {0, 0, 100}},
      {"left at the scroll's edge", {0, 10, 110}, m::left, {0, 9, 109}},
      {"right at the right edge scrolls", {0, 0, 77}, m::right, {0, 1, 78}},
      {"right on the last byte", {0, 22, 99}, m::right, {0, 22, 99}},
      {"line start", {0, 22, 150}, m::line_start, {0, 0, 100}},
      {"line end scrolls the rest in", {0, 0, 110}, m::line_end, {0, 22, 199}},
      {"page up at 0: the top line", {0, 0, 530}, m::page_up, {0, 0, 30}},
      {"page up", {3800, 0, 3830}, m::page_up, {1900, 0, 1930}},
      {"page up from 1000 stops at 0", {1000, 0, 1030}, m::page_up, {0, 0, 30}},
      {"page down has no end", {0, 0, 30}, m::page_down, {1900, 0, 1930}},
      {"tab", {0, 0, 10}, m::tab_right, {0, 0, 18}},
      {"tab past the right edge scrolls by the step", {0, 0, 72}, m::tab_right, {0, 8, 80}},
      {"tab to the byte before the last", {0, 0, 90}, m::tab_right, {0, 8, 98}},
      {"tab onto the last byte: none", {0, 0, 91}, m::tab_right, {0, 0, 91}},
      {"back tab", {0, 0, 18}, m::tab_left, {0, 0, 10}},
      {"back tab before the step: none", {0, 0, 7}, m::tab_left, {0, 0, 7}},
      {"back tab scrolls back", {0, 10, 15}, m::tab_left, {0, 2, 7}},
      {"next byte along", {0, 0, 5}, m::next_byte, {0, 0, 6}},
      {"next byte: the next line's start", {0, 22, 199}, m::next_byte, {0, 0, 200}},
      {"next byte: onto the last line", {0, 22, 1799}, m::next_byte, {0, 0, 1800}},
      {"next byte after the last line's last", {0, 22, 1899}, m::next_byte, {0, 22, 1899}},
      {"wheel down: the cursor keeps its byte", {1000, 0, 1550}, m::scroll_down, {1100, 0, 1550}},
      {"wheel down: off the top, it rides there", {1000, 0, 1050}, m::scroll_down, {1100, 0, 1150}},
      {"wheel up: the cursor keeps its byte", {1000, 0, 1550}, m::scroll_up, {900, 0, 1550}},
      {"wheel up: off the bottom, it rides there", {1000, 0, 2850}, m::scroll_up, {900, 0, 2750}},
      {"wheel up at the file's start", {0, 3, 50}, m::scroll_up, {0, 3, 50}},
      {"wheel up from a window at 5 stops at 0", {5, 0, 1855}, m::scroll_up, {0, 0, 1855}},
  };
  for (const auto& c : cases) {
    const view_place p = after_move(c.at, c.move, shape, 8);
    expect_place(p, c.want, c.what);
  }
}

// A new width keeps the window, the cursor's line and its cell on the
// screen; the scroll no further than the new lines need.
TEST(View, WidthChanges) {
  const struct {
    const char* what;
    view_place at;
    int old_width;
    view_shape shape;
    view_place want;
  } cases[] = {
      {"wider: same line and cell",
       {1000, 0, 1000 + 2 * 78 + 10},
       78,
       {79, 19, 78},
       {1000, 0, 1000 + 2 * 79 + 10}},
      {"narrower than the cell: the line's last byte",
       {0, 0, 3 * 78 + 70},
       78,
       {50, 19, 78},
       {0, 0, 3 * 50 + 49}},
      {"scrolled, then no wider than the screen",
       {0, 22, 100 + 90},
       100,
       {60, 19, 78},
       {0, 0, 60 + 59}},
      {"scrolled, narrower but still wider than the screen",
       {0, 22, 100 + 90},
       100,
       {90, 19, 78},
       {0, 12, 90 + 80}},
  };
  for (const auto& c : cases) {
    const view_place p = with_width(c.at, c.old_width, c.shape);
    expect_place(p, c.want, c.what);
  }
}

// A new screen size: the window moves down only as far as the cursor's
// line needs, the scroll back as far as the wider screen allows.
TEST(View, Resizes) {
  const struct {
    const char* what;
    view_place at;
    view_shape shape;
    view_place want;
  } cases[] = {
      {"fewer lines, the cursor still shown",
       {1000, 0, 1000 + 5 * 100},
       {100, 10, 78},
       {1000, 0, 1500}},
      {"fewer lines: down to keep the cursor's line last",
       {1000, 0, 1000 + 15 * 100},
       {100, 10, 78},
       {1600, 0, 2500}},
      {"the first line past the screen: down one",
       {1000, 0, 1000 + 10 * 100},
       {100, 10, 78},
       {1100, 0, 2000}},
      {"wider: the scroll comes back", {0, 22, 99}, {100, 19, 98}, {0, 2, 99}},
      {"wide enough for the line: no scroll", {0, 22, 99}, {100, 19, 120}, {0, 0, 99}},
      {"narrower: on as far as the cursor needs", {0, 0, 70}, {100, 19, 50}, {0, 21, 70}},
  };
  for (const auto& c : cases) {
    const view_place p = after_resize(c.at, c.shape);
    expect_place(p, c.want, c.what);
  }
}

// A hex window of 16-byte lines that starts off a multiple of 16 (the
// glyph view's, or another width's): it starts at the line that holds its
// start, the cursor on its byte.
TEST(View, AlignedToLines) {
  const view_shape shape{16, 19, 16};
  const struct {
    const char* what;
    view_place at;
    view_place want;
  } cases[] = {
      {"already a multiple", {320, 0, 400}, {320, 0, 400}},
      {"back to its line's start", {325, 0, 400}, {320, 0, 400}},
      {"the cursor on the moved window's last byte", {325, 0, 320 + 19 * 16 - 1}, {320, 0, 623}},
      {"the cursor past it: the page that holds it", {325, 0, 320 + 19 * 16}, {608, 0, 624}},
      {"a glyph view's scroll goes", {5, 40, 50}, {0, 0, 50}},
  };
  for (const auto& c : cases) {
    const view_place p = aligned_to_lines(c.at, shape);
    expect_place(p, c.want, c.what);
  }
}

}  // namespace
}  // namespace morva
