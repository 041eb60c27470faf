/*
 * Runs the device-error prompt against a simulated host and checks what the user would see, hear
 * and get back. Keys are queued first, the handler runs until Enter confirms, and the host's
 * records taken at each key read show the prompt while it was up. The last test needs no prompt:
 * it checks how system error numbers become message indexes.
 */
#include "criterr/critical.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "tests/input_fixture.h"

namespace morva {
namespace {

class CriticalTest : public InputTest {
 protected:
  // The list must end in key_enter, since no other key finishes the prompt; letters and arrows
  // only move the selection.
  critical_answer ask(int code, std::initializer_list<key_code> keys) {
    host_.keys(keys);
    return critical_error_handler(code);
  }
};

TEST_F(CriticalTest, PromptOnRowTwentyFiveGivenBackAfter) {
  status_line("an earlier message");
  const std::string before = host_.row_text(25);
  show_cursor_style(cursor_style::block);
  goto_xy(30, 10);
  EXPECT_EQ(ask(2, {key_enter}), critical_answer::retry);
  // The screen at the first key read is used because the row is already restored once the handler
  // returns.
  const auto& shown = host_.screens_at_read[0];
  // Choices start at columns 39, 54 and 69 (39 + 15 * k), so the last one ends at column 80.
  EXPECT_EQ(TestHost::row_text(shown, 25),
            "Drive not ready:                      Try again      Exit to DOS    Ignore error");
  EXPECT_EQ(TestHost::attr_at(shown, 1, 25), colours.bright);
  EXPECT_EQ(TestHost::attr_at(shown, 39, 25), colours.highlight);  // Try again selected
  EXPECT_EQ(TestHost::attr_at(shown, 54, 25), colours.bright);
  EXPECT_EQ(host_.cursor_styles_at_read[0], cursor_style::hidden);
  EXPECT_EQ(host_.row_text(25), before);
  EXPECT_EQ(host_.cursor(), cursor_style::block);
  EXPECT_EQ(std::make_pair(host_.cursor_col(), host_.cursor_row()), std::make_pair(30, 10));
}

TEST_F(CriticalTest, AlarmBeforeAnyKey) {
  host_.keys({'x', key_enter});  // typed ahead
  critical_error_handler(10);
  ASSERT_EQ(host_.tones.size(), 12u);
  for (size_t i = 0; i < 12; ++i) {
    EXPECT_EQ(host_.tones[i].kind, i % 2 == 0 ? sound_kind::error_buzz : sound_kind::click);
    // Holds although both keys were waiting before the alarm began.
    EXPECT_LE(host_.tones[i].end_ms, host_.times_at_read[0]);
  }
  EXPECT_EQ(host_.keys_left(), 0u);  // the typed-ahead key was the first key
}

TEST_F(CriticalTest, ChoicesAndAnswers) {
  // The selection stops at either end: three Rights go 0, 1, 2, 2 and answer ignore. Code 40 is
  // outside the table and is treated as 12.
  const struct {
    int code;
    std::initializer_list<key_code> keys;
    critical_answer want;
  } cases[] = {
      {0, {key_enter}, critical_answer::retry},
      {0, {key_right, key_enter}, critical_answer::abort},
      {0, {key_right, key_right, key_enter}, critical_answer::ignore},
      {0, {key_right, key_right, key_right, key_enter}, critical_answer::ignore},
      {0, {key_left, key_enter}, critical_answer::retry},
      {0, {key_right, key_left, key_enter}, critical_answer::retry},
      {3, {'e', key_enter}, critical_answer::abort},
      {4, {'E', key_enter}, critical_answer::abort},
      {5, {'s', key_enter}, critical_answer::abort},
      {6, {'i', key_enter}, critical_answer::ignore},
      {7, {'I', 'T', key_enter}, critical_answer::retry},
      {8, {'i', 'x', key_f1, key_esc, key_enter}, critical_answer::ignore},
      {11, {'t', key_enter}, critical_answer::retry},
      {12, {'i', key_enter}, critical_answer::ignore},
      {40, {'e', key_enter}, critical_answer::abort},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ask(c.code, c.keys), c.want) << "code " << c.code;
    // A key left over would mean the prompt ended before Enter, and would spill into the next
    // case.
    EXPECT_EQ(host_.keys_left(), 0u) << "code " << c.code;
  }
}

TEST_F(CriticalTest, MessagesForEveryCode) {
  // 13 is one past the last index, so it must show message 12.
  for (int code = 0; code <= 13; ++code) {
    // Emptied so that element 0 belongs to this code's prompt.
    host_.screens_at_read.clear();
    ask(code, {key_enter});
    const std::string row = TestHost::row_text(host_.screens_at_read[0], 25);
    const std::string want = critical_messages[code <= 12 ? code : 12];
    EXPECT_EQ(row.substr(0, want.size()), want) << code;
    EXPECT_EQ(TestHost::text_at(host_.screens_at_read[0], 54, 25, 11), "Exit to DOS") << code;
  }
}

// The answer comes from the keyboard; a repetition running when the error
// came ends with it.
TEST_F(CriticalTest, KeysComeFromTheKeyboardNotARepetition) {
  // Had the repetition fed the prompt, 'e' would have selected abort.
  start_repetition('e', 3);
  EXPECT_EQ(ask(2, {'i', key_enter}), critical_answer::ignore);
  EXPECT_EQ(repetitions_left(), 0);
}

TEST(DeviceErrorOf, FromTheOperatingSystem) {
  // The direction matters: EIO gives 10 when writing but 11 when reading, and EACCES gives 0 or
  // 12.
  const struct {
    int err;
    bool writing;
    int code;
  } cases[] = {
      {EROFS, true, 0},    {EACCES, true, 0},     {EPERM, true, 0},  {ENXIO, false, 2},
      {ENODEV, true, 2},   {ENOMEDIUM, false, 2}, {EIO, false, 11},  {EIO, true, 10},
      {ENOSPC, true, 10},  {EDQUOT, true, 10},    {EFBIG, true, 10}, {EINVAL, false, 12},
      {EACCES, false, 12},
  };
  for (const auto& c : cases) EXPECT_EQ(device_error_of(c.err, c.writing), c.code) << c.err;
}

}  // namespace
}  // namespace morva
