// The program from start-up to its end, without a file: the title screen.
#include "app/title_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/morva_main.h"
#include "core/editor_state.h"
#include "input/status_line.h"
#include "screen/timing.h"
#include "screen/video.h"
#include "tests/run_state.h"
#include "tests/test_host.h"

namespace morva {
namespace {

// Runs the program from its command line to its return with scripted keys, then checks what the
// host recorded. Each test queues keys on host_ before calling run(), which parses the arguments
// and enters morva_main. The host keeps a screen and a cursor style for each key read, so index 0
// shows the title as its key is awaited. Video and keyboard state is global, so SetUp resets it
// before every test.
class TitleScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_video();
    reset_keyboard();
  }
  int run(std::vector<std::string> args) {
    std::vector<char*> argv;
    // The pointers lead into the strings of args, a by-value parameter that outlives the
    // morva_main call.
    for (auto& a : args) argv.push_back(a.data());
    command_line options;
    std::string error;
    EXPECT_EQ(parse_command_line(static_cast<int>(argv.size()), argv.data(), &options, &error),
              command_line_action::run);
    return morva_main(run_state, options);
  }
  TestHost host_;
};

std::string logo_row_text(int r) {
  std::string out;
  // A block is three bytes in UTF-8 and a blank one, so the result's byte length differs from
  // logo_cols.
  for (int c = 0; c < logo_cols; ++c) out += logo[r][c] == '#' ? "▄" : " ";
  return out;
}

TEST_F(TitleScreenTest, TitleScreenThenEscEndsWithACleanScreen) {
  host_.keys({key_esc});
  EXPECT_EQ(run({"morva"}), 0);

  ASSERT_EQ(host_.screens_at_read.size(), 1u);
  const auto& title = host_.screens_at_read[0];
  auto row = [&title](int r) { return TestHost::row_text(title, r); };
  EXPECT_EQ(row(1), "╔" + TestHost::times("═", 78) + "╗");
  // Three bytes are one box character, so only the corner is compared.
  EXPECT_EQ(row(24).substr(0, 3), "╚");
  const std::string band = TestHost::times("▄", 67);
  // 5 blanks, 67 blocks and 6 blanks fill the 78 columns between the borders.
  for (int r : {2, 3, 9, 10}) EXPECT_EQ(row(r), "║     " + band + "      ║") << r;
  for (int r = 0; r < logo_rows; ++r) {
    EXPECT_EQ(row(logo_top + r), "║     " + logo_row_text(r) + "      ║") << r;
  }
  EXPECT_NE(row(title_notice_row).find(title_notice), std::string::npos);
  EXPECT_EQ(TestHost::attr_at(title, 7, 2), 0x0F);  // the band is bright

  // The logo wipes in one column at a time, 15 ms apart.
  ASSERT_GE(host_.sleeps_ms.size(), 67u);
  for (size_t i = 0; i < 67; ++i) EXPECT_EQ(host_.sleeps_ms[i], 15u);

  // After Esc: the whole screen blank in attribute 7, cursor at 1,1.
  for (int i = 0; i < screen_cells(); ++i) {
    // A cell is two bytes, character then attribute: cell 1 is at bytes 2 and 3.
    ASSERT_EQ(video_memory[i * 2], ' ');
    ASSERT_EQ(video_memory[i * 2 + 1], 0x07);
  }
  EXPECT_EQ(host_.cursor_col(), 1);
  EXPECT_EQ(host_.cursor_row(), 1);
  EXPECT_NE(host_.cursor(), cursor_style::hidden);
}

TEST_F(TitleScreenTest, TheCursorIsHiddenOnTheTitleScreenAndGivenBack) {
  // Set a visible style first, so that giving it back can be told from leaving it hidden.
  host_.show_cursor(cursor_style::text);
  host_.keys({key_esc});
  run({"morva"});
  ASSERT_EQ(host_.cursor_styles_at_read.size(), 1u);
  EXPECT_EQ(host_.cursor_styles_at_read[0], cursor_style::hidden);
  EXPECT_EQ(host_.cursor(), cursor_style::text);
}

TEST_F(TitleScreenTest, NoNameAndAKeyGoesOnToTheForm) {
  // The title takes x, the form takes Esc: two reads, two screens.
  host_.keys({'x', key_esc});
  EXPECT_EQ(run({"morva"}), 0);
  ASSERT_EQ(host_.screens_at_read.size(), 2u);
  EXPECT_NE(TestHost::row_text(host_.screens_at_read[0], title_notice_row).find(title_notice),
            std::string::npos);
  EXPECT_EQ(TestHost::text_at(host_.screens_at_read[1], 3, 2, 13), "File Name :  ");
}

TEST_F(TitleScreenTest, StartUpSetsTheScheme) {
  host_.keys({key_esc});
  run({"morva"});
  EXPECT_EQ(colours.normal, 0x07);
  EXPECT_EQ(colours.highlight, 0x70);
}

}  // namespace
}  // namespace morva
