/*
 * Checks the status line on a test host's screen of 80 by 25 cells: where a message is centred,
 * cut or blanked, in which colours, and which sound goes with an error or a notice.
 */
#include "input/status_line.h"

#include <gtest/gtest.h>

#include <string>

#include "screen/timing.h"
#include "screen/video.h"
#include "tests/test_host.h"

namespace morva {
namespace {

class KeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_video();
    reset_keyboard();
    scheme_setup();
  }
  TestHost host_;
};

TEST_F(KeyboardTest, StatusLineCentresCutsAndBlanks) {
  // The one spare cell goes after the text, as half of 1 rounds down to 0 blanks before it.
  const std::string m79(79, 'm');
  status_line(m79.c_str());
  EXPECT_EQ(host_.text_at(1, 25, 80), m79 + " ");
  EXPECT_EQ(host_.attr_at(80, 25), colours.highlight);

  // The b is the 81st character and must be cut.
  const std::string m81 = std::string(80, 'a') + "b";
  status_line(m81.c_str());
  EXPECT_EQ(host_.text_at(1, 25, 80), std::string(80, 'a'));

  status_line("Bad key pressed");  // 15 characters: 32 blanks before, 33 after
  EXPECT_EQ(host_.text_at(1, 25, 80),
            std::string(32, ' ') + "Bad key pressed" + std::string(33, ' '));
  EXPECT_EQ(host_.attr_at(1, 25), colours.highlight);

  status_line("");
  EXPECT_EQ(host_.row_text(25), "");
  for (int col = 1; col <= 80; ++col) ASSERT_EQ(host_.attr_at(col, 25), colours.normal);
}

TEST_F(KeyboardTest, ErrorsBuzzAndNoticesClick) {
  error_message("No editing allowed in VIEW mode!!");
  // 33 characters leave 47 blanks: 23 before and 24 after, which row_text() drops.
  EXPECT_EQ(host_.row_text(25), std::string(23, ' ') + "No editing allowed in VIEW mode!!");
  notice_message("done");
  ASSERT_EQ(host_.tones.size(), 2u);
  EXPECT_EQ(host_.tones[0].kind, sound_kind::error_buzz);
  EXPECT_EQ(host_.tones[1].kind, sound_kind::click);
  EXPECT_FALSE(host_.sounding());
}

}  // namespace
}  // namespace morva
