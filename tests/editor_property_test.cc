// Random key sequences on random files: afterwards the file holds exactly
// what a model of the rules predicts, and never changes its length. The
// model: a typed byte in EDIT mode is pending at the cursor's file offset;
// a "Y" to the save question writes the pending bytes that lie inside the
// file; any answer and F4 drop them. Every move that reloads the window asks
// first while bytes are pending.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

#include "tests/editor_fixture.h"

namespace morva {
namespace {

class EditorPropertyTest : public EditorTest {};

const key_code moves[] = {key_up,   key_down, key_left,      key_right,     key_home, key_end,
                          key_pgup, key_pgdn, key_ctrl_pgup, key_ctrl_pgdn, key_tab,  key_shift_tab,
                          key_f5,   key_f6,   key_shift_f5,  key_shift_f6,  key_f4,   key_ctrl_f1};
const key_code answers[] = {'y', 'Y', 'y', 'Y', 'n', 'N', key_enter, key_esc, ' '};

bool is_command(key_code k, bool edit_mode) {
  if (k == key_tab) return !edit_mode;
  for (key_code m : moves) {
    if (m == k && k != key_ctrl_f1) return true;
  }
  return k == key_f3;
}

TEST_F(EditorPropertyTest, OnlyConfirmedBytesAreWritten) {
  constexpr int runs = 100;
  constexpr int keys_per_run = 600;
  int prompts_seen = 0;
  int bytes_saved = 0;
  for (int run = 0; run < runs; ++run) {
    std::mt19937 rng(static_cast<unsigned>(run));
    auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const int64_t size = run % 10 == 0 ? 0 : pick(30000);
    std::string content(static_cast<size_t>(size), '\0');
    for (char& c : content) c = static_cast<char>(pick(256));
    const std::string path = make_file(content, "run" + std::to_string(run));

    std::string expected = content;
    std::map<int64_t, uint8_t> pending;
    int remaining = keys_per_run;
    host_.screens_at_read.clear();
    host_.cursors_at_read.clear();
    host_.key_source = [&]() -> std::optional<key_code> {
      // What the screen shows: the mode's badge and the cursor's offset.
      const bool edit_mode = host_.row_text(1).find(" EDIT ") != std::string::npos;
      if (host_.text_at(1, 25, 14) == "Save changes m") {
        ++prompts_seen;
        const key_code a = answers[pick(static_cast<int>(std::size(answers)))];
        if (a == 'y' || a == 'Y') {
          for (auto [offset, byte] : pending) {
            if (offset < size) {
              expected[static_cast<size_t>(offset)] = static_cast<char>(byte);
              ++bytes_saved;
            }
          }
        }
        pending.clear();
        return a;
      }
      if (remaining-- <= 0) return edit_mode ? key_f3 : key_esc;
      key_code k;
      const int r = pick(100);
      if (r < 6) {
        k = key_f3;
      } else if (r < 40) {
        k = moves[pick(static_cast<int>(std::size(moves)))];
      } else if (r < 43) {
        k = edit_mode ? key_esc : 'e';
      } else if (r < 45) {
        k = key_alt_z;
      } else {
        k = static_cast<key_code>(pick(256));
      }
      if (edit_mode && !is_command(k, true) && (k >= 0 || k == key_alt_z)) {
        const int64_t offset = std::stoll(host_.text_at(38, 3, 10));
        pending[offset] = k == key_alt_z ? 0 : static_cast<uint8_t>(k);
      } else if (k == key_f4) {
        pending.clear();
      }
      return k;
    };
    run_loop(path, {}, 1 + pick(500));
    host_.key_source = nullptr;
    file_close(run_state.file.handle);
    const std::string after = read_file(path);
    ASSERT_EQ(after.size(), content.size()) << "run " << run;
    ASSERT_TRUE(after == expected) << "run " << run;
  }
  // The runs did exercise saving.
  EXPECT_GT(prompts_seen, runs);
  EXPECT_GT(bytes_saved, 500) << prompts_seen << " prompts";
}

}  // namespace
}  // namespace morva
