// The comparison's scans as the work the editor shows: the next or
// previous difference, and the count of every one, with their progress.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/editor_state.h"
#include "input/work_mode.h"
#include "tools/difference_scan.h"

namespace morva {

// The next (previous) difference, as work with progress: up to three
// scans, each from where the one before it stopped.
class difference_search : public work_mode {
 public:
  difference_search(const editor_state_t& s, const editor_state_t& other, int64_t delta,
                    int64_t from, bool back, bool in_run)
      : s_(s), other_(other), delta_(delta), from_(from), back_(back) {
    // Out of the run the cursor is in, then to the next run (back: to the
    // previous run's last byte, then to its first).
    if (in_run) phases_.push_back(true);
    phases_.push_back(false);
    if (back) phases_.push_back(true);
    start(from);
  }

  void show_progress() override;

  // The offset found; -1 when none is there.
  int64_t found = -1;
  bool failed = false;

 private:
  bool step() override;

  void start(int64_t from);

  const editor_state_t& s_;
  const editor_state_t& other_;
  int64_t delta_, from_;
  bool back_;
  std::vector<bool> phases_;  // each: looks for agreeing bytes
  size_t phase_ = 0;
  std::optional<difference_scan> scan_;
};

// Every difference of the two files counted, with the count's progress.
class difference_counting : public work_mode {
 public:
  explicit difference_counting(difference_count& count) : count_(count) {}
  // The count's threads joined before the mode goes, stopped or not.
  ~difference_counting() override { count_.stop(); }
  void show_progress() override;

 private:
  bool step() override { return count_.step(); }
  difference_count& count_;
};

}  // namespace morva
