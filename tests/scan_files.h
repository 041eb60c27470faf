// Real files in a temporary folder for the scans of tools/, read through
// the file layer on a test host that counts reads and injects failures.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/file_layer.h"
#include "tests/test_host.h"

namespace morva {

// A device-error handler that says retry once (then fail, so that a read
// that cannot succeed ends), and counts where and how often it was asked:
// a scan's threads leave the asking to the main thread.
inline int asked = 0;
inline bool asked_off_the_main_thread = false;
inline std::thread::id main_thread;
inline critical_answer retry_counted(int) {
  ++asked;
  asked_off_the_main_thread |= std::this_thread::get_id() != main_thread;
  return asked == 1 ? critical_answer::retry : critical_answer::fail;
}

class ScanFilesTest : public ::testing::Test {
 public:
  static std::string read_whole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 protected:
  void SetUp() override {
    set_critical_handler(nullptr);
    dir_ = ::testing::TempDir() + "morva_scan_" + std::to_string(::getpid()) + "_" +
           std::to_string(++serial_);
    ::mkdir(dir_.c_str(), 0755);
  }
  void TearDown() override {
    for (const int h : handles_) file_close(h);
    for (const auto& f : files_) std::remove(f.c_str());
    ::rmdir(dir_.c_str());
  }

  std::string make_file(const std::string& bytes, const std::string& name = "data.bin") {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    files_.push_back(path);
    return path;
  }
  // A sparse file of the size, holes but for the pieces written at their
  // offsets; empty when this file system makes no holes.
  std::string make_sparse(int64_t size, const std::vector<std::pair<int64_t, std::string>>& pieces,
                          const std::string& name = "sparse.bin") {
    const std::string path = dir_ + "/" + name;
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    files_.push_back(path);
    bool made = fd >= 0 && ::ftruncate(fd, size) == 0;
    for (const auto& [at, bytes] : pieces) {
      made = made &&
             ::pwrite(fd, bytes.data(), bytes.size(), at) == static_cast<ssize_t>(bytes.size());
    }
    if (fd >= 0) ::close(fd);
    struct stat st {};
    if (!made || ::stat(path.c_str(), &st) != 0 || st.st_blocks * 512 >= size) return "";
    return path;
  }
  int open(const std::string& path) {
    const int h = file_open(path.c_str(), file_mode::read_only);
    EXPECT_GE(h, 0) << path;
    handles_.push_back(h);
    return h;
  }
  TestHost host_;
  std::string dir_;

 private:
  std::vector<std::string> files_;
  std::vector<int> handles_;
  static inline int serial_ = 0;
};

}  // namespace morva
