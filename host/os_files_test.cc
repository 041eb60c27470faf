#include "host/os_files.h"

#include <dirent.h>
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

// Everything the source gives, moved to the spool's end: the result of
// the last step (its end, or minus errno).
int64_t spool_all(int source, int spool) {
  for (;;) {
    const int64_t n = os_spool_some(source, spool, 1000);
    if (n < 0) return n;
  }
}

std::string spooled(int spool) {
  std::string out(static_cast<size_t>(::lseek(spool, 0, SEEK_END)), '\0');
  if (::pread(spool, out.data(), out.size(), 0) != static_cast<ssize_t>(out.size())) return {};
  return out;
}

// The spool has no name in $TMPDIR; it takes a pipe's bytes (moved by the
// kernel) and a regular file's (read and written), all of them in order;
// a write that fails (here past a size limit) is a failure said, not an end.
TEST(OsFiles, TheSpoolTakesAPipeOrAFileAndSaysAFailure) {
  const std::string folder = temp_path("morva_spool_dir");
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  ::setenv("TMPDIR", folder.c_str(), 1);
  std::string bytes(200000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 % 251);

  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  ASSERT_EQ(::fcntl(p[1], F_SETPIPE_SZ, 1 << 20) >= static_cast<int>(bytes.size()), true);
  ASSERT_EQ(::write(p[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(p[1]);
  int spool = os_begin_spool();
  ASSERT_GE(spool, 0);
  EXPECT_EQ(spool_all(p[0], spool), spool_source_ended);
  EXPECT_TRUE(spooled(spool) == bytes);
  ::close(p[0]);
  ::close(spool);

  const std::string file = temp_path("morva_spool_source");
  {
    FILE* f = std::fopen(file.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  const int source = ::open(file.c_str(), O_RDONLY);
  spool = os_begin_spool();
  EXPECT_EQ(spool_all(source, spool), spool_source_ended);
  EXPECT_TRUE(spooled(spool) == bytes);
  ::close(spool);

  std::fflush(stdout);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const struct rlimit limit = {1000, 1000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::lseek(source, 0, SEEK_SET);
    const int s = os_begin_spool();
    ::_exit(s >= 0 && spool_all(source, s) == -EFBIG ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ::close(source);
  ::unlink(file.c_str());
  EXPECT_EQ(::rmdir(folder.c_str()), 0) << "a spool left a name behind";
  ::unsetenv("TMPDIR");
}

std::string contents(const std::string& name) {
  std::string out;
  if (FILE* f = std::fopen(name.c_str(), "rb")) {
    for (int c; (c = std::fgetc(f)) != EOF;) out += static_cast<char>(c);
    std::fclose(f);
  }
  return out;
}

// A file written over keeps what it was: its mode (600 stays 600), its
// owner and group where they may be given (as root: any), and a symbolic
// link stays a link whose target gets the bytes, the temporary file made
// beside the target. Without replace nothing is touched.
TEST(OsFiles, ReplacingKeepsModeOwnerAndLinks) {
  const std::string dir = temp_path("morva_os_keep");
  const std::string other = dir + "_other";
  ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(other.c_str(), 0755), 0);
  const std::string file = other + "/target", link = dir + "/link";
  ::close(::open(file.c_str(), O_CREAT | O_WRONLY, 0600));
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(file.c_str(), 12345, 23456), 0);
  }
  ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
  const uint8_t bytes[] = {'n', 'e', 'w'};

  EXPECT_EQ(os_save_new_file(link.c_str(), bytes, 3, false), -EEXIST);
  EXPECT_EQ(contents(file), "");
  ASSERT_EQ(os_save_new_file(link.c_str(), bytes, 3, true), 0);
  struct stat st;
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(contents(file), "new");
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(st.st_uid, 12345u);
    EXPECT_EQ(st.st_gid, 23456u);
  }
  // Straight to the file, too; and a new file gets the usual mode.
  ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
  ASSERT_EQ(os_save_new_file(file.c_str(), bytes, 2, true), 0);
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(contents(file), "ne");
  const std::string fresh = dir + "/fresh";
  const mode_t mask = ::umask(022);
  ASSERT_EQ(os_save_new_file(fresh.c_str(), bytes, 1, false), 0);
  ::umask(mask);
  ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  // Nothing left behind: the two folders hold only the names made here.
  for (const std::string& d : {dir, other}) {
    DIR* listing = ::opendir(d.c_str());
    ASSERT_NE(listing, nullptr);
    while (dirent* e = ::readdir(listing)) {
      EXPECT_NE(std::string(e->d_name).rfind(".morva-", 0), 0u) << e->d_name;
    }
    ::closedir(listing);
  }
  ::unlink(fresh.c_str());
  ::unlink(link.c_str());
  ::unlink(file.c_str());
  ::rmdir(dir.c_str());
  ::rmdir(other.c_str());
}

// Replacing writes only a regular file: a FIFO keeps its node, and the
// name lookup tells the file open at a handle by its inode.
TEST(OsFiles, ReplacingRefusesNodesAndTheLookUpKnowsTheOpenFile) {
  const std::string fifo = temp_path("morva_os_save_fifo");
  const std::string file = temp_path("morva_os_save_file");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  ::close(::open(file.c_str(), O_CREAT | O_WRONLY, 0644));
  const uint8_t bytes[] = {'x'};
  EXPECT_EQ(os_save_new_file(fifo.c_str(), bytes, 1, true), -EINVAL);
  struct stat st;
  ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(os_look_up_name(fifo.c_str(), -1).kind, entry_kind::fifo);
  const int fd = os_open_file(file.c_str(), file_mode::read_only);
  ASSERT_GE(fd, 0);
  const name_status same = os_look_up_name(file.c_str(), fd);
  EXPECT_EQ(same.kind, entry_kind::regular);
  EXPECT_TRUE(same.open_file);
  EXPECT_FALSE(os_look_up_name(fifo.c_str(), fd).open_file);
  EXPECT_EQ(os_look_up_name((file + "_none").c_str(), fd).kind, entry_kind::nothing);
  os_close_file(fd);
  ::unlink(fifo.c_str());
  ::unlink(file.c_str());
}

// A save that fails after its temporary file was made (here at a file size
// limit) leaves no temporary file behind; a stale EINTR from an earlier
// call does not make a write that went through count as interrupted.
TEST(OsFiles, AFailedSaveLeavesNothingAndAStaleInterruptIsNoFailure) {
  const std::string dir = temp_path("morva_os_fail");
  ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
  const std::string file = dir + "/new.bin";
  std::fflush(stdout);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const struct rlimit limit = {10, 10};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const uint8_t bytes[100] = {};
    ::_exit(os_save_new_file(file.c_str(), bytes, sizeof bytes, false) == -EFBIG ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  DIR* listing = ::opendir(dir.c_str());
  ASSERT_NE(listing, nullptr);
  int names = 0;
  while (dirent* e = ::readdir(listing)) names += e->d_name[0] != '.' || e->d_name[1] == 'm';
  ::closedir(listing);
  EXPECT_EQ(names, 0);

  const uint8_t abc[] = {'a', 'b', 'c'};
  errno = EINTR;
  ASSERT_EQ(os_save_new_file(file.c_str(), abc, 3, false), 0);
  EXPECT_EQ(contents(file), "abc");
  ::unlink(file.c_str());
  ::rmdir(dir.c_str());
}

}  // namespace
}  // namespace morva
