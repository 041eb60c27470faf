/*
 * Draws the opening screen and returns the key that leaves it. title_screen runs a title_mode,
 * whose draw paints a solid band of blocks and cuts the logo out of it column by column, and whose
 * take_key stores the key and ends the mode.
 */
#include "app/title_screen.h"

#include <cstring>

#include "input/event_loop.h"
#include "input/status_line.h"
#include "screen/text_util.h"
#include "screen/timing.h"
#include "screen/video.h"
#include "screen/window.h"

namespace morva {

const char* const logo[logo_rows] = {
    "##.......##........................................................",
    "###.....###.....#######......##.######.....##.....##......#######..",
    "##.##.##.##....##.....##.....###.....##.....##...##.............##.",
    "##...#...##....##.....##.....##..............##.##.......##....###.",
    "##.......##.....#######......##...............###.........######.##",
};

const char title_notice[] = "Press any key to open a file, or Esc to leave";

namespace {
constexpr char half_block = static_cast<char>(220);
constexpr int band_top = 2;
constexpr int band_rows = 9;
}  // namespace

namespace {

// The logo drawn a column at a time, with a pause after each when it is
// first shown.
void draw_title(int step_ms) {
  clear_screen();
  draw_window(1, 1, fixed_cols, 24, 2, "NN", "", colours.normal);
  char band[logo_cols + 1];
  std::memset(band, half_block, logo_cols);
  band[logo_cols] = '\0';
  // The band covers rows 2 to 10 and the logo rows 4 to 8, so two full rows stay above and below
  // the letters.
  for (int row = band_top; row < band_top + band_rows; ++row) {
    put_text(logo_left, row, colours.bright, band);
  }

  for (int col = 0; col < logo_cols; ++col) {
    for (int r = 0; r < logo_rows; ++r) {
      // A '#' repaints the block already there, so the letters appear as the cells around them are
      // blanked.
      const char cell[2] = {logo[r][col] == '#' ? half_block : ' ', '\0'};
      put_text(logo_left + col, logo_top + r, colours.bright, cell);
    }
    // At 15 ms for each of 67 columns the wipe takes about a second.
    if (step_ms > 0) delay_ms(step_ms);
  }

  // Room for fixed_cols - 2 characters and the terminating NUL.
  char notice[fixed_cols - 1];
  put_text(2, title_notice_row, colours.normal, centre_text(title_notice, notice, fixed_cols - 2));
}

class title_mode : public mode {
 public:
  void draw() override {
    draw_title(step_ms_);
    step_ms_ = 0;
  }
  void take_key(key_code k) override {
    key = k;
    finish();
  }
  key_code key = 0;

 private:
  int step_ms_ = logo_step_ms;
};

}  // namespace

key_code title_screen() {
  // The logo comes column by column once; a resize lays the screen out
  // again at once.
  title_mode title;
  run_mode(title, mode_screen::fixed);
  return title.key;
}

}  // namespace morva
