// Scenario tests of the editor: a real file in a temporary folder, the
// command loop driven by scripted keys, the screen and the file read back.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/file_loop.h"
#include "core/journaled.h"
#include "editor/commands.h"
#include "app/morva_main.h"
#include "core/drawing.h"
#include "core/editor_state.h"
#include "core/file_window.h"
#include "host/file_layer.h"
#include "tests/input_fixture.h"
#include "tests/run_state.h"
#include "tools/search.h"

namespace morva {

class EditorTest : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    set_defaults(run_state);
    // No device-error prompt until a test or the program's start installs
    // it, whatever a test before this one in the same process left.
    set_critical_handler(nullptr);
    dir_ = ::testing::TempDir() + "morva_editor_" + std::to_string(::getpid()) + "_" +
           std::to_string(++serial_);
    // A folder left by an earlier process of the same number (numbers come
    // round again) would show its files in this test's listings.
    std::filesystem::remove_all(dir_);
    std::filesystem::remove_all(dir_ + ".state");
    ::mkdir(dir_.c_str(), 0755);
    // The program's own folder for the journals of its writes, beside the
    // test's (a listing of the test's folder does not show it).
    host_.state_folder = dir_ + ".state/morva";
  }
  void TearDown() override {
    end_journal(run_state.file);
    file_close(run_state.file.handle);
    run_state.file.handle = -1;
    for (const auto& f : files_) std::remove(f.c_str());
    std::filesystem::remove_all(dir_ + ".state");
    // Whatever the program made there too (a range written to a file).
    std::filesystem::remove_all(dir_);
  }

  std::string make_file(const std::string& bytes, const std::string& name = "data.bin") {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    files_.push_back(path);
    return path;
  }
  // A file of the size whose bytes are all 0, taking no room on disk.
  std::string make_sparse(int64_t size, const std::string& name = "sparse.bin") {
    const std::string path = dir_ + "/" + name;
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    EXPECT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
    files_.push_back(path);
    return path;
  }
  static std::string pattern_bytes(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 7 % 251);
    return s;
  }
  // Byte i is i * 7 mod 256: every value, none next to itself.
  static std::string byte_ramp(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 7 % 256);
    return s;
  }
  static std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Opens the file as a file cycle does and runs the command loop, on a
  // screen that fills the terminal.
  void run_loop(const std::string& path, std::initializer_list<key_code> keys, int width = 78) {
    editor_state_t& s = run_state;
    use_terminal_screen();
    fit_window_to_screen(run_state, false);
    start_file_cycle(run_state);
    s.view.display_width = width;
    s.file.handle = file_open(path.c_str(), file_mode::read_update);
    ASSERT_GE(s.file.handle, 0);
    s.file.size = file_length(s.file.handle);
    s.file.name = path;
    start_journal(s.file);
    draw_main_frame(run_state, key_bar());
    draw_header(run_state, path.c_str());
    load_window(run_state);
    paint_window(run_state);
    host_.keys(keys);
    edit_file(run_state);
  }

  // Runs the whole program with the command line and the keys, as a new
  // process would.
  int run_program(std::vector<std::string> args, std::initializer_list<key_code> keys) {
    reset_keyboard();
    host_.keys(keys);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    command_line options;
    std::string error;
    EXPECT_EQ(parse_command_line(static_cast<int>(argv.size()), argv.data(), &options, &error),
              command_line_action::run);
    return morva_main(run_state, options);
  }

  struct header_values {
    int column;
    int64_t line;
    int64_t offset;
    int dec;
    std::string hex;
    std::string bin;
  };
  // The header as it stood when the n-th key was read.
  header_values header_at(size_t n) const {
    const auto& s = host_.screens_at_read.at(n);
    const int cols = host_.cols_at_read.at(n);
    auto number = [&s, cols](int col, int width) {
      return std::stoll(TestHost::text_at(s, col, 3, width, cols));
    };
    return {static_cast<int>(number(10, 3)),
            number(21, 10),
            number(38, 10),
            static_cast<int>(number(53, 3)),
            TestHost::text_at(s, 62, 3, 2, cols),
            TestHost::text_at(s, 71, 3, 8, cols)};
  }
  std::pair<int, int> cursor_at(size_t n) const { return host_.cursors_at_read.at(n); }
  // The glyph view as the screen showed it when the n-th key was read: the
  // display width the header gives, the sideways scroll (the header's
  // column less the cursor's), and the window's start (the cursor's offset
  // less its line and column).
  struct shown_view {
    int width;
    int scroll;
    int64_t window;
  };
  shown_view view_at(size_t n) const {
    const std::string row2 = host_.row_at_read(n, 2);
    const size_t label = row2.find("Display Width:");
    EXPECT_NE(label, std::string::npos);
    const int width = std::stoi(row2.substr(label + std::string("Display Width:").size()));
    const header_values h = header_at(n);
    const auto [col, row] = cursor_at(n);
    return {width, h.column - 1 - (col - 2),
            h.offset - static_cast<int64_t>(row - 5) * width - (h.column - 1)};
  }
  // The terminal's size from now on.
  void terminal(int cols, int rows) {
    host_.terminal_cols = cols;
    host_.terminal_rows = rows;
  }
  size_t last_read() const { return host_.screens_at_read.size() - 1; }

  std::string dir_;
  std::vector<std::string> files_;
  static inline int serial_ = 0;
};

}  // namespace morva
