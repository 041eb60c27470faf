#include "editor/view.h"

#include <gtest/gtest.h>

namespace morva {
namespace {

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
    EXPECT_EQ(p.window_offset, c.want.window_offset) << c.offset;
    EXPECT_EQ(p.scroll_col, c.want.scroll_col) << c.offset;
    EXPECT_EQ(p.cursor, c.want.cursor) << c.offset;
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

}  // namespace
}  // namespace morva
