// The reading behind F10's map: a level of the map (a range cut into
// slices for the byte area's cells, what is known of each), and its
// reading, the sample first, then the exact scan, going on past a slice
// whose read failed.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "tools/file_map.h"

namespace morva {

// One level of the map: a range cut into slices for as many cells as the
// byte area had, what is known of each, and the cursor's slice.
struct map_level {
  map_level(int64_t first, int64_t end, int64_t cells)
      : map(first, end, cells), cells(cells), unread(static_cast<size_t>(map.count()), 0) {}
  file_map map;
  int64_t cells;
  // 1 where the slice's read failed (or the file no longer holds it).
  std::vector<uint8_t> unread;
  // What else lies in each slice (the view's marks), once found.
  std::vector<uint8_t> marks;
  bool marked = false;
  int64_t cursor = 0;
  bool read = false;     // its reading has run, to its end or stopped
  bool stopped = false;  // by Esc: the slices not counted keep their samples
  bool shorter = false;  // the file was found shorter than the range
};

// The reading of a level: its sample, then the exact scan, in runs between
// the slices whose read failed; each failed slice is read no more. A file
// found shorter than the range ends the reading, the rest unread.
class map_reading {
 public:
  map_reading(int handle, map_level& level) : handle_(handle), level_(level) {}

  bool sampled() const { return sampled_; }
  int64_t bytes_counted() const { return counted_ + (scan_ ? scan_->done() : 0); }
  // A few slices more sampled; true once all are.
  bool sample_step();
  // A block more counted; true once every slice that can be read is.
  bool exact_step();

 private:
  bool go_on_past(int64_t slice);

  int handle_;
  map_level& level_;
  std::unique_ptr<map_sample> sample_;
  std::unique_ptr<map_scan> scan_;
  int64_t next_sample_ = 0, next_exact_ = 0, run_end_ = 0;
  int64_t counted_ = 0;
  bool sampled_ = false;
};

}  // namespace morva
