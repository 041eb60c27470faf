/*
 * Drives the scans a step at a time and words their progress. A search holds one scan at once:
 * when a phase finds its byte, the next scan starts at that byte, and the last phase sets the
 * result.
 */
#include "tools/difference_modes.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "input/status_line.h"

namespace morva {

void difference_search::show_progress() {
  const int64_t done = back_ ? from_ - scan_->reached() : scan_->reached() - from_;
  // The end is in the first file's offsets: sizes 100 and 130 with delta 10, from 20, give 120 -
  // 20 = 100.
  const int64_t total = back_ ? from_ : std::max(s_.file.size, other_.file.size - delta_) - from_;
  char message[120];
  std::snprintf(message, sizeof message,
                "Looking for the %s difference: %" PRId64 " of %" PRId64 " bytes, Esc stops",
                back_ ? "previous" : "next", std::max<int64_t>(done, 0), total);
  status_line(message);
}

bool difference_search::step() {
  if (!scan_->step()) return false;
  if (scan_->failed()) {
    failed = true;
    return true;
  }
  const int64_t at = scan_->found();
  const bool last_phase = phase_ + 1 == phases_.size();
  if (at < 0) {
    // Back, a run that reaches offset 0 starts there.
    if (last_phase && back_ && phases_[phase_]) found = 0;
    return true;
  }
  if (last_phase) {
    // Back, the last phase finds the agreeing byte before the run: 41 found means the run starts
    // at 42.
    found = back_ && phases_[phase_] ? at + 1 : at;
    return true;
  }
  // Advanced first, because start() reads the new phase's entry.
  ++phase_;
  start(at);
  return false;
}

void difference_search::start(int64_t from) {
  difference_scan::way how;
  how.shift = delta_;
  how.backward = back_;
  how.agreeing = phases_[phase_];
  scan_.emplace(s_.file.handle, s_.file.size, other_.file.handle, other_.file.size, from, how);
}

void difference_counting::show_progress() {
  char message[120];
  std::snprintf(message, sizeof message,
                "Counting differences: %" PRId64 " of %" PRId64 " bytes, Esc stops", count_.done(),
                count_.total());
  status_line(message);
}
}  // namespace morva
