#include "screen/timing.h"

#include <gtest/gtest.h>

#include "tests/test_host.h"

namespace morva {
namespace {

class TimingTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_timing(); }
  TestHost host_;
};

TEST_F(TimingTest, CalibrationCountsTurnsOverTwentyOneTicks) {
  // One tick every 100000 reads of the count. Read 0 gives t0, read 100000
  // is the edge, read 100001 sets the target (1 + 20); every later read is a
  // turn until read 2200000 finds 22: 2099998 turns, 2099 a millisecond.
  host_.sleeps = false;
  uint64_t reads = 0;
  host_.tick_source = [&reads] { return static_cast<uint32_t>(reads++ / 100000); };
  calibrate_delay();
  EXPECT_EQ(loops_per_ms, 2099u);
  EXPECT_EQ(reads, 2200001u);
}

TEST_F(TimingTest, CalibrationEndsWhenTheCountGoesBack) {
  // The count reaches an edge and then falls to 0, as the PC's does at
  // midnight: the measurement must end instead of waiting a day.
  host_.sleeps = false;
  uint64_t reads = 0;
  host_.tick_source = [&reads] {
    const uint64_t r = reads++;
    return r < 3 ? 999u : (r < 6 ? 1000u : 0u);
  };
  calibrate_delay();
  EXPECT_EQ(loops_per_ms, 0u);
  EXPECT_EQ(reads, 7u);
}

TEST_F(TimingTest, SleepingHostsSkipTheMeasurementAndSleepForDelays) {
  int reads = 0;
  host_.tick_source = [&reads] { return static_cast<uint32_t>(reads++); };
  calibrate_delay();
  EXPECT_EQ(reads, 0);
  delay_ms(15);
  delay_ms(0);
  ASSERT_EQ(host_.sleeps_ms.size(), 1u);
  EXPECT_EQ(host_.sleeps_ms[0], 15u);
}

TEST_F(TimingTest, CountedDelaysDoNotSleep) {
  host_.sleeps = false;
  loops_per_ms = 10;
  delay_ms(5);
  delay_ms(0);
  EXPECT_TRUE(host_.sleeps_ms.empty());
}

TEST_F(TimingTest, SignalsSoundFiftyMillisecondsAndEndSilent) {
  error_buzz();
  click();
  ASSERT_EQ(host_.tones.size(), 2u);
  EXPECT_EQ(host_.tones[0].hz, 100u);
  EXPECT_EQ(host_.tones[0].end_ms - host_.tones[0].start_ms, 50u);
  EXPECT_EQ(host_.tones[1].hz, 2000u);
  EXPECT_EQ(host_.tones[1].end_ms - host_.tones[1].start_ms, 50u);
  EXPECT_FALSE(host_.sounding());
}

}  // namespace
}  // namespace morva
