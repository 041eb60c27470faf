// Files that may be read but not written, and the read-only run: the bytes
// are shown, the screen says so, EDIT mode is refused, nothing is written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>
#include <vector>

#include "app/morva_main.h"
#include "tests/editor_fixture.h"

namespace morva {
namespace {

class ReadOnlyTest : public EditorTest {
 protected:
  int run(std::vector<std::string> args, std::initializer_list<key_code> keys) {
    return run_program(std::move(args), keys);
  }
  // Opens the file from the command line, tries F3 and typing, leaves.
  void try_to_edit(const std::string& path, std::vector<std::string> options = {}) {
    std::vector<std::string> args = {"morva"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(path);
    host_.screens_at_read.clear();
    host_.tones.clear();
    EXPECT_EQ(run(args, {key_f3, 'x', key_f3, key_esc, key_esc}), 0);
  }
  void expect_refused(const std::string& what) {
    SCOPED_TRACE(what);
    const auto& s = host_.screens_at_read.at(0);
    EXPECT_EQ(TestHost::text_at(s, 58, 1, 17), "READ-ONLY ═ VIEW ");
    EXPECT_EQ(status_at_read(1), "Read-only file, no editing allowed!!");
    EXPECT_EQ(TestHost::text_at(host_.screens_at_read.at(1), 69, 1, 6), " VIEW ");
    EXPECT_EQ(status_at_read(2), "No editing allowed in VIEW mode!!");
    EXPECT_GE(buzzes(), 2);
    EXPECT_TRUE(host_.writes.empty());
  }
};

// The system refuses the write access (no permission, a read-only file
// system): the file opens for reading only.
TEST_F(ReadOnlyTest, AFileThatCannotBeWrittenOpensForReading) {
  const std::string path = make_file("look, no hands");
  for (int error : {EACCES, EROFS, EPERM}) {
    host_.read_update_errno = error;
    try_to_edit(path);
    EXPECT_EQ(TestHost::text_at(host_.screens_at_read.at(0), 2, 5, 14), "look, no hands");
    expect_refused(std::to_string(error));
  }
  host_.read_update_errno = 0;
  EXPECT_EQ(read_file(path), "look, no hands");
}

// A running program cannot be opened for writing, even by root: this test's
// own executable.
TEST_F(ReadOnlyTest, ARunningProgramOpensForReading) {
  char self[PATH_MAX + 1] = {};
  ASSERT_GT(::readlink("/proc/self/exe", self, PATH_MAX), 0);
  try_to_edit(self);
  EXPECT_EQ(TestHost::text_at(host_.screens_at_read.at(0), 2, 5, 4), "\u2302ELF");
  expect_refused("running executable");
}

// Without write permission (a user other than root only: root may write).
TEST_F(ReadOnlyTest, AFileWithoutWritePermission) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write to any file";
  const std::string path = make_file("mode 0444");
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  try_to_edit(path);
  expect_refused("mode 0444");
  EXPECT_EQ(read_file(path), "mode 0444");
}

// -r opens any file for reading only.
TEST_F(ReadOnlyTest, TheReadOnlyOption) {
  const std::string path = make_file("writable");
  try_to_edit(path, {"-r"});
  expect_refused("-r");
  EXPECT_EQ(host_.opens, std::vector<std::string>{path});
  EXPECT_EQ(read_file(path), "writable");
}

}  // namespace
}  // namespace morva
