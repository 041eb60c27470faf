// The blocks of a scan worked on by threads: the main thread plans each
// block in file order (asking where the holes are), a thread reads it at
// its offset with `read_at_any_thread` and looks at it where it landed, and
// the main thread takes the blocks back in the order it planned them.
// The main thread works the oldest block itself when no thread has taken
// it yet, and so every block when it has no threads.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "host/cores.h"

namespace morva {

// One thread a core but the main one's, eight at most: beyond them threads
// only take turns, and eight already read faster than one reads alone.
inline int threads_a_scan() {
  return std::clamp(usable_cores() - 1, 0, 8);
}
constexpr int a_thread_each = -1;

// Block: a type with `void work()`, the part a thread may do (a read at
// its offset through `read_at_any_thread`, and the looking).
template <class Block>
class block_pool {
 public:
  explicit block_pool(int threads) {
    if (threads == a_thread_each) threads = threads_a_scan();
    wanted_ = std::max(threads, 0);
    // Two blocks in hand a thread, and one the main thread takes back.
    const size_t slots = static_cast<size_t>(wanted_) * 2 + 1;
    for (size_t i = 0; i < slots; ++i) ring_.push_back(std::make_unique<Block>());
    done_.assign(slots, false);
  }
  ~block_pool() { stop(); }
  block_pool(const block_pool&) = delete;
  block_pool& operator=(const block_pool&) = delete;

  // The most threads it runs; they start as the blocks out grow.
  int threads() const { return wanted_; }

  // A free block to plan, or null while as many are out as may be (or
  // once stopped). One may be out at first, twice as many after each taken
  // back: a scan that ends in its first block reads little past it.
  Block* free_block() {
    if (stopped_ || issued_ - taken_ >= window_) return nullptr;
    return slot(issued_);
  }
  // The block free_block gave, planned: a thread's to work on. A thread
  // more starts while fewer run than the blocks out beyond the oldest
  // (which the main thread may work itself): a scan that ends soon
  // starts few.
  void hand_out() {
    {
      std::lock_guard<std::mutex> l(lock_);
      done_[index(issued_)] = false;
      ++issued_;
    }
    if (static_cast<int>(threads_.size()) < wanted_ &&
        static_cast<int64_t>(threads_.size()) < out() - 1) {
      threads_.emplace_back([this] { run(); });
    }
    more_work_.notify_one();
  }
  // How many are out, handed out and not taken back.
  int64_t out() const { return issued_ - taken_; }
  // The oldest block out, its work done: by the main thread when no thread
  // has taken it yet, else waited for. Null when none is out.
  Block* oldest() {
    if (stopped_ || taken_ == issued_) return nullptr;
    const size_t i = index(taken_);
    std::unique_lock<std::mutex> l(lock_);
    if (claimed_ == taken_) {
      ++claimed_;
      l.unlock();
      ring_[i]->work();
      l.lock();
      done_[i] = true;
    }
    worked_.wait(l, [this, i] { return done_[i]; });
    return ring_[i].get();
  }
  // Done with the oldest: its slot is free again.
  void take_back() {
    ++taken_;
    window_ = std::min<int64_t>(window_ * 2, static_cast<int64_t>(ring_.size()));
  }
  // Every thread stopped and joined; the blocks still out are dropped.
  void stop() {
    if (stopped_) return;
    stopped_ = true;
    {
      std::lock_guard<std::mutex> l(lock_);
      stopping_ = true;
    }
    more_work_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

 private:
  size_t index(int64_t seq) const { return static_cast<size_t>(seq) % ring_.size(); }
  Block* slot(int64_t seq) { return ring_[index(seq)].get(); }

  void run() {
    for (;;) {
      size_t i = 0;
      {
        std::unique_lock<std::mutex> l(lock_);
        more_work_.wait(l, [this] { return stopping_ || claimed_ < issued_; });
        if (stopping_) return;
        i = index(claimed_++);
      }
      ring_[i]->work();
      {
        std::lock_guard<std::mutex> l(lock_);
        done_[i] = true;
      }
      worked_.notify_one();  // only the main thread waits
    }
  }

  std::vector<std::unique_ptr<Block>> ring_;
  std::vector<bool> done_;  // under the lock
  std::vector<std::thread> threads_;
  int wanted_ = 0;
  std::mutex lock_;
  std::condition_variable more_work_, worked_;
  // Sequence numbers: handed out, claimed by a thread (or the main one),
  // taken back. The threads read issued_ and claimed_ under the lock only.
  int64_t issued_ = 0, claimed_ = 0, taken_ = 0;
  int64_t window_ = 1;     // how many may be out now
  bool stopping_ = false;  // under the lock
  bool stopped_ = false;   // the main thread's
};

}  // namespace morva
