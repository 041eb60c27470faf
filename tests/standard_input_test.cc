// Data piped into Morva: kept in an unnamed file under $TMPDIR as it comes,
// shown read-only as "(standard input)"; Esc stops a pipe that never ends;
// nothing is left behind.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/editor_fixture.h"

namespace morva {
namespace {

class StandardInputTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    const char* old = std::getenv("TMPDIR");
    if (old != nullptr) old_tmpdir_ = old;
    had_tmpdir_ = old != nullptr;
    ::setenv("TMPDIR", dir_.c_str(), 1);
  }
  void TearDown() override {
    if (had_tmpdir_) {
      ::setenv("TMPDIR", old_tmpdir_.c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
    EditorTest::TearDown();
  }
  // Runs the program on the read end of a pipe, as `cmd | morva` does.
  int run_on(int source, std::initializer_list<key_code> keys) {
    reset_keyboard();
    host_.keys(keys);
    command_line options;
    options.standard_input = true;
    options.data_source = source;
    ++host_.open_handles;  // the pipe, handed to the program open
    return morva_main(run_state, options);
  }
  bool said(const std::string& message) const {
    for (size_t i = 0; i < host_.screens_at_read.size(); ++i) {
      if (status_at_read(i) == message) return true;
    }
    return false;
  }
  // Anything in the temporary folder, hidden names included.
  int entries_left() const {
    int n = 0;
    DIR* d = ::opendir(dir_.c_str());
    while (dirent* e = d != nullptr ? ::readdir(d) : nullptr) {
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") ++n;
    }
    if (d != nullptr) ::closedir(d);
    return n;
  }

  std::string old_tmpdir_;
  bool had_tmpdir_ = false;
};

// The bytes that came, named "(standard input)", read-only; the pipe and
// the kept file are closed at the end and nothing is left in $TMPDIR.
TEST_F(StandardInputTest, ThePipedBytesAreShownReadOnly) {
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  ASSERT_EQ(::write(p[1], "Hello\x01", 6), 6);
  ::close(p[1]);
  EXPECT_EQ(run_on(p[0], {TestHost::no_key_now, key_f3, key_esc, key_esc}), 0);
  const std::string header = host_.row_at_read(1, 2);
  EXPECT_NE(header.find("File Name: (standard input)  Size:        6"), std::string::npos)
      << header;
  EXPECT_NE(host_.row_at_read(1, 1).find("READ-ONLY"), std::string::npos);
  EXPECT_EQ(TestHost::text_at(host_.screens_at_read.at(1), 2, 5, 6), "Hello☺");
  EXPECT_TRUE(said("Read-only file, no editing allowed!!"));
  EXPECT_EQ(host_.open_handles, 0);
  EXPECT_EQ(::fcntl(p[0], F_GETFD), -1) << "the pipe is closed";
  EXPECT_EQ(entries_left(), 0);
}

// A pipe closed at once is an empty file, opened; megabytes arrive in many
// steps, all of them kept in order.
TEST_F(StandardInputTest, NothingAtAllAndMegabytes) {
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  ::close(p[1]);
  run_on(p[0], {TestHost::no_key_now, key_esc, key_esc});
  EXPECT_NE(host_.row_at_read(0, 2).find("Size:        0"), std::string::npos);

  const std::string bytes = pattern_bytes(3 * 1048576 + 17);
  ASSERT_EQ(::pipe(p), 0);
  std::thread writer([&] {
    for (size_t done = 0; done < bytes.size();) {
      const ssize_t n = ::write(p[1], bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    ::close(p[1]);
  });
  host_.forget_reads();
  host_.keys({TestHost::no_key_now, key_alt_g});
  host_.text("3145740");
  run_on(p[0], {key_enter, key_esc, key_esc});
  writer.join();
  EXPECT_NE(host_.row_at_read(1, 2).find("Size:  3145745"), std::string::npos)
      << host_.row_at_read(1, 2);
  EXPECT_EQ(header_at(last_read() - 1).dec, static_cast<uint8_t>(bytes[3145740]));
  EXPECT_EQ(entries_left(), 0);
}

// A pipe that never ends: Esc stops the reading and shows what came; any
// other key meanwhile is refused.
TEST_F(StandardInputTest, EscStopsAPipeThatNeverEnds) {
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  ASSERT_EQ(::write(p[1], "abc", 3), 3);
  // A few steps of reading, then x and Esc.
  host_.no_key_for_looks(3);
  host_.keys({'x', key_esc, TestHost::no_key_now, key_esc, key_esc});
  run_on(p[0], {});
  ::close(p[1]);
  EXPECT_TRUE(said("Reading standard input: 0 bytes, Esc stops"));  // as x is read
  EXPECT_TRUE(said("Stopped reading standard input: the first 3 bytes are shown"));
  EXPECT_NE(host_.row_at_read(host_.screens_at_read.size() - 2, 5).find("abc"), std::string::npos);
  ASSERT_FALSE(host_.tones.empty());
  EXPECT_EQ(host_.tones[0].kind, sound_kind::error_buzz);  // the refused x
  EXPECT_EQ(host_.tones[0].start_ms, host_.times_at_read[0]);
  EXPECT_EQ(entries_left(), 0);
}

// No folder for the kept file: its reason, then the form as with no file.
// A write that fails on the way (a full disk) stops the reading, says why,
// and shows what came.
TEST_F(StandardInputTest, NoRoomForTheBytesIsSaid) {
  {
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    ASSERT_EQ(::write(p[1], "abc", 3), 3);
    host_.failing_writes = 1;
    host_.failure_errno = ENOSPC;
    run_on(p[0], {TestHost::no_key_now, key_esc, key_esc});
    ::close(p[1]);
    EXPECT_TRUE(said("Standard input stopped after 0 bytes: No space left on device!!"));
    EXPECT_NE(host_.row_at_read(0, 2).find("(standard input)"), std::string::npos);
    EXPECT_EQ(entries_left(), 0);
    host_.forget_reads();
  }
  ::setenv("TMPDIR", (dir_ + "/missing").c_str(), 1);
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  ::close(p[1]);
  run_on(p[0], {key_esc});
  EXPECT_TRUE(said("Standard input cannot be kept: No such file or directory!!"));
  EXPECT_EQ(::fcntl(p[0], F_GETFD), -1) << "the pipe is closed";
  EXPECT_EQ(host_.open_handles, 0);
}

}  // namespace
}  // namespace morva
