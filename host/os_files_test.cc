#include "host/os_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace morva {
namespace {

std::string temp_path(const char* name) {
  return ::testing::TempDir() + name + std::to_string(::getpid());
}

TEST(OsFiles, OnlyRegularFilesOpen) {
  const std::string file = temp_path("morva_os_file");
  ::close(::open(file.c_str(), O_CREAT | O_WRONLY, 0644));
  const std::string fifo = temp_path("morva_os_fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const int fd = os_open_file(file.c_str(), file_mode::read_update);
  EXPECT_GE(fd, 0);
  os_close_file(fd);
  EXPECT_EQ(os_open_file(fifo.c_str(), file_mode::read_update), -EINVAL);
  EXPECT_EQ(os_open_file(::testing::TempDir().c_str(), file_mode::read_only), -EISDIR);
  EXPECT_EQ(os_open_file("/nonexistent/x", file_mode::read_only), -ENOENT);
  EXPECT_EQ(os_open_file("", file_mode::read_only), -ENOENT);
  ::unlink(file.c_str());
  ::unlink(fifo.c_str());
}

// A write that the system cuts short part of the way (here by a file size
// limit) is reported as failed, and the position is where it began, so that
// a retry writes the same bytes at the same place.
TEST(OsFiles, AWriteFailingHalfWayIsAFailureAtItsStart) {
  const std::string file = temp_path("morva_os_partial");
  ::close(::open(file.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644));
  std::fflush(stdout);  // the child must not print the parent's buffered lines again
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const struct rlimit limit = {100, 100};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const int fd = os_open_file(file.c_str(), file_mode::read_update);
    char bytes[100] = {};
    if (os_seek_file(fd, 50) != 0) ::_exit(10);
    if (os_write_file(fd, bytes, 100) != -EFBIG) ::_exit(11);
    if (::lseek(fd, 0, SEEK_CUR) != 50) ::_exit(12);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ::unlink(file.c_str());
}

}  // namespace
}  // namespace morva
