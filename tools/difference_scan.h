// Two files side by side: where they next differ (or next agree), forward
// or back from an offset, a block of each at a time, 64 bytes compared a
// step; holes both sparse files have at the same place are passed unread. Offsets are the first
// file's; the second's byte at the same place is `shift` bytes on (back, when negative). A byte
// that only one of the two files has differs from it. The blocks of both
// files are read and compared by a pool of threads, each its own pair at
// their offsets, and taken back in the files' order, so that the kernel's
// copies run on as many cores as the compares.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "host/file_layer.h"
#include "tools/block_pool.h"

namespace morva {

// The first index below n at which a and b differ; n when none does.
int64_t first_difference(const uint8_t* a, const uint8_t* b, int64_t n);
// The first (last) index below n at which a and b differ, or agree when
// `different` is false: n (-1) when none does.
int64_t first_where(const uint8_t* a, const uint8_t* b, int64_t n, bool different);
int64_t last_where(const uint8_t* a, const uint8_t* b, int64_t n, bool different);

class difference_scan {
 public:
  struct way {
    int64_t shift = 0;
    bool backward = false;
    // Looks for the next byte that agrees instead: the end of a run of
    // differences.
    bool agreeing = false;
  };
  // Handles of the file layer, with the files' sizes; the scan starts at
  // `from` (which it checks first) and goes on to the end of the longer
  // file, or back to the first file's offset 0. `threads` read and
  // compare the blocks (none: the main thread does).
  difference_scan(int handle_a, int64_t size_a, int handle_b, int64_t size_b, int64_t from, way how,
                  int threads = a_thread_each);
  difference_scan(int handle_a, int64_t size_a, int handle_b, int64_t size_b, int64_t from)
      : difference_scan(handle_a, size_a, handle_b, size_b, from, way{}) {}
  ~difference_scan();
  difference_scan(const difference_scan&) = delete;
  difference_scan& operator=(const difference_scan&) = delete;
  // One block more of each; true once the scan is over.
  bool step();
  // Stops the threads (joined), as at the scan's end: step says it is over.
  void stop();
  int threads() const;
  // The offset found once the scan is over; -1 when none is there.
  int64_t found() const { return found_; }
  // Whether a read fell short (a device error): nothing is found then.
  bool failed() const { return failed_; }
  // How far the scan got: the offset it looks at next.
  int64_t reached() const { return pos_; }

  struct block;  // a piece of the scan, planned, read and compared

 private:
  int handle_a_, handle_b_;
  int64_t size_a_, size_b_;
  way how_;
  int64_t pos_;  // the next offset looked at; backward, one past it
  int64_t found_ = -1;
  bool failed_ = false;
  bool over_ = false;
  // The planning, ahead of pos_: the next offset planned, as pos_.
  int64_t plan_pos_;
  bool planned_all_ = false;
  bool holes_ = true;        // holes of sparse files are looked for
  int64_t data_until_ = -1;  // a file has data up to here: no hole to look for
  // Back, the files' data extents below where the scan started.
  bool extents_known_ = false;
  std::vector<std::pair<int64_t, int64_t>> extents_a_, extents_b_;
  std::unique_ptr<block_pool<block>> blocks_;
  bool has_a(int64_t p) const { return p < size_a_; }
  bool has_b(int64_t p) const { return p + how_.shift >= 0 && p + how_.shift < size_b_; }
  int64_t end() const;
  void segment(int64_t p, int64_t* first, int64_t* last) const;
  // The next piece after those planned; false when none is left.
  bool plan(block& w);
  // A piece taken back, in order: true when the scan is over.
  bool fold(block& w);
};

// Where in the second file, within `reach` bytes of `centre` either way,
// the `n` bytes of `needle` stand nearest to it (on a tie, before it): -1
// when nowhere, or when the second file could not be read.
int64_t nearest_agreement(const uint8_t* needle, int64_t n, int handle_b, int64_t size_b,
                          int64_t centre, int64_t reach);

// Every difference of two files, counted a block at a time: the bytes that
// differ, the runs they make, the first and the last. Offsets and the shift
// as for the scan; offsets before 0 are the second file's bytes that have
// no counterpart in the first.
class difference_count {
 public:
  difference_count(int handle_a, int64_t size_a, int handle_b, int64_t size_b, int64_t shift,
                   int threads = a_thread_each);
  ~difference_count();
  difference_count(const difference_count&) = delete;
  difference_count& operator=(const difference_count&) = delete;
  // One block more of each; true once the count is over.
  bool step();
  // Stops the threads (joined): step says the count is over.
  void stop();
  int threads() const;
  int64_t bytes() const { return bytes_; }
  int64_t runs() const { return runs_; }
  int64_t first() const { return first_; }  // when bytes() > 0
  int64_t last() const { return last_; }
  // The differing bytes each file has of its own, in its own offsets
  // (first and last when bytes > 0): a byte only one file has is that
  // file's alone.
  struct span {
    int64_t bytes = 0, first = 0, last = 0;
  };
  const span& in_a() const { return in_a_; }
  const span& in_b() const { return in_b_; }
  bool failed() const { return failed_; }
  // How far the count got, of how far it goes.
  int64_t done() const { return pos_ - start_; }
  int64_t total() const { return end_ - start_; }

  struct block;  // a piece of the count, planned, read and counted

 private:
  int handle_a_, handle_b_;
  int64_t size_a_, size_b_, shift_;
  int64_t start_, end_, pos_;
  int64_t plan_pos_;  // the next offset planned, ahead of pos_
  int64_t bytes_ = 0, runs_ = 0, first_ = 0, last_ = 0;
  span in_a_, in_b_;
  bool in_run_ = false;
  bool failed_ = false;
  bool over_ = false;
  bool holes_ = true;
  int64_t data_until_ = -1;  // a file has data up to here: no hole to look for
  std::unique_ptr<block_pool<block>> blocks_;
  // Differing bytes [from, to] in the count's offsets, of file a, of b.
  void note(int64_t from, int64_t to, int64_t count, bool a, bool b);
  bool plan(block& w);
  bool fold(block& w);
};

}  // namespace morva
