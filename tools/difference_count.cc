// The count of every difference of two files, a pair of blocks a thread.
#include <algorithm>

#include "host/file_layer.h"
#include "tools/difference_scan.h"
#include "tools/pair_blocks.h"

namespace morva {

namespace {

// What a pair of blocks holds of differences, counted as if none came
// before them: the bytes, their runs, the first and last, and whether the
// first and the last byte differ (a run across the blocks' edges).
struct block_tally {
  int64_t bytes = 0, runs = 0, first = 0, last = 0;
  bool starts_in_run = false, ends_in_run = false;

  void add(int64_t from, int64_t to, int count) {
    if (bytes == 0) first = from;
    last = to;
    bytes += count;
  }
  void count(const uint8_t* a, const uint8_t* b, int64_t n, int64_t at) {
    *this = block_tally{};
    bool in_run = false;
    const int64_t steps = n / 64;
    for (int64_t k = 0; k < steps; ++k) {
      uint64_t d = 0;
      const int64_t j = next_differing_step(a, b, k, steps, &d);
      if (j > k) in_run = false;  // a step where all agree came between
      if (j == steps) break;
      k = j;
      const int64_t i = at + 64 * k;
      add(i + __builtin_ctzll(d), i + 63 - __builtin_clzll(d), __builtin_popcountll(d));
      // A run starts at a differing byte whose neighbour before agrees.
      const uint64_t before = (d << 1) | (in_run ? 1 : 0);
      runs += __builtin_popcountll(d & ~before);
      in_run = (d >> 63) != 0;
    }
    for (int64_t i = 64 * steps; i < n; ++i) {
      const bool different = a[i] != b[i];
      if (different) {
        add(at + i, at + i, 1);
        if (!in_run) ++runs;
      }
      in_run = different;
    }
    starts_in_run = n > 0 && a[0] != b[0];
    ends_in_run = in_run;
  }
};

}  // namespace

// A piece of the count: a pair of blocks to count, a stretch where one
// file or neither has bytes, or holes both have (passed unread).
struct difference_count::block : pair_read {
  enum class kind { compare, alone, holes } what = kind::holes;
  bool has_a = false, has_b = false;  // kind::alone
  int64_t to = 0;                     // the count's position once taken back
  block_tally tally;
  void work() {
    if (what == kind::compare && read_here()) tally.count(a, b, n, at);
  }
};

difference_count::difference_count(int handle_a, int64_t size_a, int handle_b, int64_t size_b,
                                   int64_t shift, int threads)
    : handle_a_(handle_a),
      handle_b_(handle_b),
      size_a_(size_a),
      size_b_(size_b),
      shift_(shift),
      start_(std::min<int64_t>(0, -shift)),
      end_(std::max(size_a, size_b - shift)),
      pos_(start_),
      plan_pos_(start_),
      blocks_(std::make_unique<block_pool<block>>(threads)) {}

difference_count::~difference_count() = default;

void difference_count::stop() {
  blocks_->stop();
  over_ = true;
}

int difference_count::threads() const {
  return blocks_->threads();
}

void difference_count::note(int64_t from, int64_t to, int64_t count, bool a, bool b) {
  const auto grow = [count](span& s, int64_t f, int64_t t) {
    if (s.bytes == 0) s.first = f;
    s.last = t;
    s.bytes += count;
  };
  if (a) grow(in_a_, from, to);
  if (b) grow(in_b_, from + shift_, to + shift_);
}

bool difference_count::plan(block& w) {
  const int64_t p = plan_pos_;
  if (p >= end_) return false;
  const auto has_a = [this](int64_t q) { return q >= 0 && q < size_a_; };
  const auto has_b = [this](int64_t q) { return q + shift_ >= 0 && q + shift_ < size_b_; };
  // Where either file starts or ends next.
  int64_t next = end_;
  for (const int64_t bound : {int64_t{0}, size_a_, -shift_, size_b_ - shift_}) {
    if (bound > p) next = std::min(next, bound);
  }
  w.at = p;
  if (!has_a(p) || !has_b(p)) {
    w.what = block::kind::alone;
    w.has_a = has_a(p);
    w.has_b = has_b(p);
    w.to = plan_pos_ = next;
    return true;
  }
  const int64_t past = past_common_holes(handle_a_, size_a_, handle_b_, size_b_, shift_, p, next,
                                         &holes_, &data_until_);
  if (past > p) {
    w.what = block::kind::holes;
    w.to = plan_pos_ = past;
    return true;
  }
  w.what = block::kind::compare;
  w.n = std::min(compare_block, next - p);
  w.handle_a = handle_a_;
  w.handle_b = handle_b_;
  w.shift = shift_;
  w.to = plan_pos_ = p + w.n;
  return true;
}

bool difference_count::fold(block& w) {
  if (w.what == block::kind::alone) {
    // One file or neither has bytes here: they differ where one has.
    if (w.has_a != w.has_b) {
      note(w.at, w.to - 1, w.to - w.at, w.has_a, w.has_b);
      if (bytes_ == 0) first_ = w.at;
      last_ = w.to - 1;
      bytes_ += w.to - w.at;
      if (!in_run_) ++runs_;
      in_run_ = true;
    } else {
      in_run_ = false;
    }
  } else if (w.what == block::kind::holes) {
    in_run_ = false;
  } else {
    if (w.read_failed) {
      if (!w.read_again()) {
        failed_ = true;
        return true;
      }
      w.tally.count(w.a, w.b, w.n, w.at);
    }
    const block_tally& t = w.tally;
    if (t.bytes > 0) {
      note(t.first, t.last, t.bytes, true, true);
      if (bytes_ == 0) first_ = t.first;
      last_ = t.last;
      bytes_ += t.bytes;
      runs_ += t.runs - (in_run_ && t.starts_in_run ? 1 : 0);
    }
    in_run_ = t.ends_in_run;
  }
  pos_ = w.to;
  return false;
}

bool difference_count::step() {
  if (over_) return true;
  for (block* w = blocks_->free_block(); w != nullptr && plan(*w); w = blocks_->free_block()) {
    blocks_->hand_out();
  }
  block* w = blocks_->oldest();
  const bool over = w == nullptr || fold(*w);
  if (w != nullptr) blocks_->take_back();
  if (over) stop();
  return over;
}

}  // namespace morva
