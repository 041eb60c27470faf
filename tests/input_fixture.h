// A clean keyboard, screen and form state on a test host, for the tests of
// the data-entry library and above.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "input/form.h"
#include "input/status_line.h"
#include "screen/timing.h"
#include "screen/video.h"
#include "tests/test_host.h"

namespace morva {

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_video();
    reset_keyboard();
    scheme_setup();
  }

  // Row 25 as it stood when the n-th key (from 0) was read.
  std::string status_at_read(size_t n) const {
    if (n >= host_.screens_at_read.size()) return "<no such read>";
    std::string row = TestHost::row_text(host_.screens_at_read[n], 25);
    const size_t first = row.find_first_not_of(' ');
    return first == std::string::npos ? "" : row.substr(first);
  }
  // Every message that stood on row 25 when a key was read, in order.
  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (size_t i = 0; i < host_.screens_at_read.size(); ++i) {
      std::string m = status_at_read(i);
      if (!m.empty()) out.push_back(m);
    }
    return out;
  }
  int buzzes() const { return count_tones(sound_kind::error_buzz); }
  int clicks() const { return count_tones(sound_kind::click); }
  int count_tones(sound_kind kind) const {
    int n = 0;
    for (const auto& t : host_.tones) n += t.kind == kind ? 1 : 0;
    return n;
  }

  TestHost host_;
};

}  // namespace morva
