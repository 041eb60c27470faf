// Device errors on the edited file, injected in the host: the prompt comes,
// and its answer is carried out.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "criterr/critical.h"
#include "tests/editor_fixture.h"

namespace morva {
namespace {

class DeviceErrorTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    install_critical_handler();
  }
  void TearDown() override {
    set_critical_handler(nullptr);
    EditorTest::TearDown();
  }
  // Row 25 as the prompt stood when its first key was read.
  std::string prompt_at(size_t read) const {
    return TestHost::row_text(host_.screens_at_read.at(read), 25);
  }
};

TEST_F(DeviceErrorTest, TryAgainWritesOnceTheFaultIsGone) {
  const std::string path = make_file("abcdef");
  host_.failing_writes = 1;
  run_loop(path, {key_f3, 'X', key_f3, key_esc, 'y', key_enter});
  EXPECT_EQ(prompt_at(5).substr(0, 12), "Write fault:");
  EXPECT_EQ(read_file(path), "Xbcdef");
  EXPECT_EQ(host_.writes, std::vector<int64_t>{1});
}

TEST_F(DeviceErrorTest, IgnoreGoesOnWithoutWriting) {
  const std::string path = make_file("abcdef");
  host_.failing_writes = 1;
  host_.failure_errno = ENOSPC;
  run_loop(path, {key_f3, 'X', key_f3, key_esc, 'y', 'i', key_enter});
  EXPECT_EQ(prompt_at(5).substr(0, 12), "Write fault:");
  EXPECT_EQ(read_file(path), "abcdef");
  // The loop ended normally after, on the script's last key.
  EXPECT_EQ(host_.keys_left(), 0u);
  EXPECT_EQ(host_.reads_past_script(), 0);
}

TEST_F(DeviceErrorTest, ReadOnlyFileSystemAndFailingReads) {
  const std::string path = make_file("abcdef");
  host_.failing_writes = 1;
  host_.failure_errno = EROFS;
  run_loop(path, {key_f3, 'X', key_f3, key_esc, 'y', key_right, key_right, key_enter});
  EXPECT_EQ(prompt_at(5).substr(0, 28), "Diskette is write-protected:");

  // A read that fails as the file's first window loads: the prompt, then
  // Try again reads it.
  host_.screens_at_read.clear();
  host_.failing_reads = 1;
  host_.failure_errno = EIO;
  host_.keys({key_enter});  // the load comes before the command loop's keys
  run_loop(path, {key_esc});
  EXPECT_EQ(prompt_at(0).substr(0, 11), "Read fault:");
  EXPECT_EQ(host_.text_at(2, 5, 6), "abcdef");
}

// A read that fails and is ignored leaves zeros in the window; one typed
// byte and Y then write that byte alone, not the zeros around it.
TEST_F(DeviceErrorTest, AnIgnoredReadFaultThenASaveWritesOnlyTheTypedByte) {
  const std::string bytes = pattern_bytes(20000);
  const std::string path = make_file(bytes);
  host_.failing_reads = 1;
  host_.keys({key_right, key_right, key_enter});  // Ignore error, at the first load
  run_loop(path, {key_f3, 'Z', key_f3, key_esc, 'Y'});
  EXPECT_EQ(host_.text_at(3, 5, 3), "   ");  // the window shows zeros
  std::string want = bytes;
  want[0] = 'Z';
  EXPECT_EQ(read_file(path), want);
  EXPECT_EQ(host_.writes, std::vector<int64_t>{1});
}

// A flush that fails is a write failure: the prompt comes, and Try again
// flushes once more.
TEST_F(DeviceErrorTest, AFailingFlushGoesToThePrompt) {
  const std::string path = make_file("abcdef");
  host_.failing_syncs = 1;
  run_loop(path, {key_f3, 'X', key_f3, key_esc, 'y', key_enter});
  EXPECT_EQ(prompt_at(5).substr(0, 12), "Write fault:");
  EXPECT_EQ(host_.syncs, 1);
  EXPECT_EQ(read_file(path), "Xbcdef");
}

TEST_F(DeviceErrorTest, ExitEndsTheProgramWithStatusThree) {
  const std::string path = make_file("abcdef");
  EXPECT_EXIT(
      {
        host_.failing_writes = 1;
        run_loop(path, {key_f3, 'X', key_f3, key_esc, 'y', 'e', key_enter});
      },
      ::testing::ExitedWithCode(exit_device_abort), "");
  EXPECT_EQ(read_file(path), "abcdef");
}

}  // namespace
}  // namespace morva
