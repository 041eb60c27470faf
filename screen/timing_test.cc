/*
 * Checks delays and signals through what the test host records of them: the sleeps asked for and
 * each tone's start and end.
 */
#include "screen/timing.h"

#include <gtest/gtest.h>

#include "tests/test_host.h"

namespace morva {
namespace {

class TimingTest : public ::testing::Test {
 protected:
  TestHost host_;
};

TEST_F(TimingTest, DelaysSleepOnTheHost) {
  delay_ms(15);
  delay_ms(0);
  delay_ms(-3);
  // 0 and -3 must not reach the host: cast to unsigned, -3 would be a huge sleep.
  EXPECT_EQ(host_.sleeps_ms, std::vector<unsigned>{15});
}

TEST_F(TimingTest, SignalsSoundFiftyMillisecondsAndEndSilent) {
  error_buzz();
  click();
  ASSERT_EQ(host_.tones.size(), 2u);
  EXPECT_EQ(host_.tones[0].kind, sound_kind::error_buzz);
  EXPECT_EQ(host_.tones[0].end_ms - host_.tones[0].start_ms, 50u);
  EXPECT_EQ(host_.tones[1].kind, sound_kind::click);
  EXPECT_EQ(host_.tones[1].end_ms - host_.tones[1].start_ms, 50u);
  EXPECT_FALSE(host_.sounding());
}

}  // namespace
}  // namespace morva
