#include "tools/map_reading.h"

#include "host/file_layer.h"

namespace morva {

bool map_reading::sample_step() {
  if (sampled_) return true;
  if (!sample_) sample_ = std::make_unique<map_sample>(handle_, level_.map, next_sample_);
  if (!sample_->step()) return false;
  const bool failed = sample_->failed();
  next_sample_ = sample_->done() + 1;
  if (failed && !go_on_past(sample_->done())) next_sample_ = level_.map.count();
  sample_.reset();
  sampled_ = next_sample_ >= level_.map.count();
  return sampled_;
}

bool map_reading::exact_step() {
  const int64_t count = level_.map.count();
  if (!scan_) {
    // The next run: from the next slice not yet exact up to the next one
    // whose read failed.
    while (next_exact_ < count &&
           (level_.unread[static_cast<size_t>(next_exact_)] != 0 ||
            level_.map.at(next_exact_).certainty == slice_certainty::exact)) {
      ++next_exact_;
    }
    if (level_.shorter || next_exact_ >= count) return true;
    run_end_ = next_exact_;
    while (run_end_ < count && level_.unread[static_cast<size_t>(run_end_)] == 0) ++run_end_;
    scan_ = std::make_unique<map_scan>(handle_, level_.map, map_scan::a_thread_each, next_exact_,
                                       run_end_);
  }
  if (!scan_->step()) return false;
  const int64_t from = level_.map.slices().start_of(next_exact_);
  const int64_t done = scan_->done();
  const bool failed = scan_->failed();
  scan_.reset();
  counted_ += done;
  next_exact_ = run_end_;
  if (failed) {
    const int64_t slice = level_.map.slices().slice_of(from + done);
    if (!go_on_past(slice)) return true;
    next_exact_ = slice + 1;
  }
  return false;
}

// The slice's read failed: it is drawn unread, and the reading goes on past
// it unless the file no longer holds the range.
bool map_reading::go_on_past(int64_t slice) {
  level_.unread[static_cast<size_t>(slice)] = 1;
  if (file_length(handle_) >= level_.map.slices().end()) return true;
  level_.shorter = true;
  for (int64_t i = slice; i < level_.map.count(); ++i) {
    if (level_.map.at(i).certainty != slice_certainty::exact) {
      level_.unread[static_cast<size_t>(i)] = 1;
    }
  }
  return false;
}

}  // namespace morva
