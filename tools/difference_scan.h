// Two files side by side: where they next differ, forward from an offset,
// a block of each at a time, 64 bytes compared a step. A byte past the
// shorter file's end differs from any.
#pragma once

#include <cstdint>
#include <vector>

namespace morva {

// The first index below n at which a and b differ; n when none does.
int64_t first_difference(const uint8_t* a, const uint8_t* b, int64_t n);

class difference_scan {
 public:
  // Handles of the file layer, with the files' sizes.
  difference_scan(int handle_a, int64_t size_a, int handle_b, int64_t size_b, int64_t from);
  // One block more of each; true once the scan is over.
  bool step();
  // The offset of the first difference at or after `from`, once the scan is
  // over; -1 when the files are the same from there to their ends.
  int64_t found() const { return found_; }
  // Whether a read fell short (a device error): nothing is found then.
  bool failed() const { return failed_; }

 private:
  int handle_a_, handle_b_;
  int64_t size_a_, size_b_;
  int64_t pos_;
  int64_t found_ = -1;
  bool failed_ = false;
  std::vector<uint8_t> block_a_, block_b_;
};

}  // namespace morva
