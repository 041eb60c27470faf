// Past a run: from the byte under the cursor to the next (or the previous)
// byte that differs from it, a run of zeros, of 0xFF or of blanks skipped
// at the speed of reading it, and a sparse file's holes without reading
// them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/editor_state.h"
#include "core/intent.h"
#include "host/file_layer.h"
#include "tools/block_pool.h"

namespace morva {

// The scan of the open file a block at a time, for a byte other than
// `byte`: forward from `from` on, or backward from it down to the start.
// The first byte of [bytes, bytes + n) other than b, n when there is none;
// the last, -1 when there is none. At the width the scans use.
int64_t first_other(const uint8_t* bytes, int64_t n, uint8_t b);
int64_t last_other(const uint8_t* bytes, int64_t n, uint8_t b);

// Its blocks are read and looked at by a pool of threads, each its own at
// its offset, and taken back in order.
class run_scan {
 public:
  run_scan(int handle, int64_t size, uint8_t byte, int64_t from, bool forward,
           int threads = a_thread_each);
  ~run_scan();
  run_scan(const run_scan&) = delete;
  run_scan& operator=(const run_scan&) = delete;
  // One block more; true once the scan is over.
  bool step();
  // Stops the threads (joined), as at the scan's end: step says it is over.
  void stop();
  int threads() const;
  // Where the other byte is, once the scan is over; -1 when none is.
  int64_t found() const { return found_; }
  // The byte the scan looks at next: every byte from where it started up
  // to it (down to it, back) is the run's.
  int64_t reached() const { return pos_; }

  struct block;  // a block planned, read and looked at

 private:
  // The next block after those planned; false when none is left.
  bool plan_forward(block& w);
  bool plan_backward(block& w);
  // A block taken back, in order: true when the scan is over.
  bool fold(block& w);
  // The data of the file up to `upto`, as (start, end) pairs, for a scan
  // back over zeros; false when the file system cannot tell.
  bool learn_extents(int64_t upto);

  int handle_;
  int64_t size_;
  uint8_t byte_;
  int64_t pos_;       // the next byte to look at
  int64_t plan_pos_;  // the next byte planned, ahead of pos_
  bool planned_all_ = false;
  bool over_ = false;
  bool forward_;
  int64_t found_ = -1;
  // A run of zeros may hold holes, which are skipped unread while the file
  // system says where they are.
  bool holes_;
  bool extents_known_ = false;
  int64_t data_until_ = -1;  // forward: the data goes on to here
  std::vector<std::pair<int64_t, int64_t>> extents_;
  std::unique_ptr<block_pool<block>> blocks_;
};

// Ctrl-Right, Ctrl-Left: the cursor to the next (the previous) byte that
// differs from the one under it, after the save question for typed bytes
// (the scan reads the file as the device has it).
intent skip_run_command(editor_state_t& s, bool forward);

}  // namespace morva
