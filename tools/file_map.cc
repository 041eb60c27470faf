#include "tools/file_map.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>

#include "host/cores.h"
#include "host/file_layer.h"
#include "host/files.h"

namespace morva {

namespace {

constexpr int64_t no_end = std::numeric_limits<int64_t>::max();
// Slices sampled a step: a step reads at most this many samples.
constexpr int64_t samples_a_step = 64;
// Below this many bytes the four tables cost more to clear and fold than
// they save.
constexpr int64_t tables_least = 1024;
// The four tables count at most this many bytes each before they are
// folded, far below what 32 bits hold.
constexpr int64_t tables_most = int64_t{1} << 30;
constexpr int most_threads = 8;

bool is_text_byte(int b) {
  return (b >= 0x20 && b <= 0x7E) || b == '\t' || b == '\r' || b == '\n';
}

slice_summary hole_summary() {
  slice_summary s;
  s.certainty = slice_certainty::exact;
  s.kind = slice_class::zeros_or_hole;
  s.hole = true;
  return s;
}

// Reads n bytes at `at` into the buffer: the bytes, or null when the read
// fell short or the device-error prompt let it pass unread.
const uint8_t* read_exactly(int handle, int64_t at, int64_t n, read_buffer* buffer) {
  uint8_t* room = buffer->room(at, static_cast<size_t>(n));
  return file_read_exactly(handle, at, room, n) ? room : nullptr;
}

}  // namespace

map_slices::map_slices(int64_t first, int64_t end, int64_t cells)
    : first_(first), bytes_(std::max<int64_t>(end - first, 0)) {
  count_ = std::clamp<int64_t>(std::min(cells, most_cells), 0, bytes_);
  if (count_ > 0) {
    step_ = bytes_ / count_;
    spare_ = bytes_ % count_;
  }
}

int64_t map_slices::start_of(int64_t i) const {
  // floor(i * bytes / count) as i * step + floor(i * spare / count): the
  // product of i and spare stays below count squared.
  if (count_ == 0) return first_;
  return first_ + i * step_ + i * spare_ / count_;
}

int64_t map_slices::slice_of(int64_t offset) const {
  // The last slice that starts at or before the offset; sizes are step or
  // step + 1, so it lies between the two quotients.
  const int64_t o = offset - first_;
  int64_t lo = o / (step_ + 1), hi = std::min(o / step_, count_ - 1);
  while (lo < hi) {
    const int64_t mid = lo + (hi - lo + 1) / 2;
    if (start_of(mid) <= offset) {
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  return lo;
}

double entropy_of(const byte_counts& counts) {
  uint64_t total = 0;
  double sum = 0;
  for (const uint64_t c : counts) {
    if (c == 0) continue;
    total += c;
    const double d = static_cast<double>(c);
    sum += d * std::log2(d);
  }
  if (total == 0) return 0;
  const double t = static_cast<double>(total);
  return std::max(0.0, std::log2(t) - sum / t);
}

slice_summary summarize(const byte_counts& counts, slice_certainty certainty) {
  slice_summary s;
  uint64_t total = 0, text = 0;
  for (int b = 0; b < 256; ++b) {
    total += counts[b];
    if (is_text_byte(b)) text += counts[b];
  }
  if (total == 0) return s;
  s.certainty = certainty;
  s.entropy = entropy_of(counts);
  s.text_share = static_cast<double>(text) / static_cast<double>(total);
  if (counts[0] == total) {
    s.kind = slice_class::zeros_or_hole;
  } else if (s.text_share >= text_share_least) {
    s.kind = slice_class::text;
  } else if (total < static_cast<uint64_t>(entropy_bytes_least)) {
    s.kind = slice_class::mixed;
  } else if (s.entropy >= compressed_bits_least) {
    s.kind = slice_class::compressed;
  } else if (s.entropy < structured_bits_below) {
    s.kind = slice_class::structured;
  } else {
    s.kind = slice_class::mixed;
  }
  return s;
}

void count_bytes(const uint8_t* bytes, int64_t n, byte_counts& counts) {
  if (n < tables_least) {
    for (int64_t i = 0; i < n; ++i) ++counts[bytes[i]];
    return;
  }
  while (n > 0) {
    const int64_t part = std::min(n, tables_most);
    uint32_t t[4][256] = {};
    int64_t i = 0;
    for (; i + 8 <= part; i += 8) {
      uint64_t w;
      std::memcpy(&w, bytes + i, sizeof w);
      ++t[0][w & 0xFF];
      ++t[1][(w >> 8) & 0xFF];
      ++t[2][(w >> 16) & 0xFF];
      ++t[3][(w >> 24) & 0xFF];
      ++t[0][(w >> 32) & 0xFF];
      ++t[1][(w >> 40) & 0xFF];
      ++t[2][(w >> 48) & 0xFF];
      ++t[3][w >> 56];
    }
    for (; i < part; ++i) ++t[0][bytes[i]];
    for (int b = 0; b < 256; ++b) counts[b] += uint64_t{t[0][b]} + t[1][b] + t[2][b] + t[3][b];
    bytes += part;
    n -= part;
  }
}

file_map::file_map(int64_t first, int64_t end, int64_t cells)
    : slices_(first, end, cells), summaries_(static_cast<size_t>(slices_.count())) {}

void file_map::learn(int64_t i, const slice_summary& s) {
  slice_summary& had = summaries_[static_cast<size_t>(i)];
  if (s.certainty >= had.certainty) had = s;
}

// ---- the sample

map_sample::map_sample(int handle, file_map& map, int64_t first_slice)
    : handle_(handle),
      map_(map),
      per_slice_(
          map.count() == 0 ? 0 : std::clamp<int64_t>(sample_budget / map.count(), 1, sample_most)),
      next_(std::clamp<int64_t>(first_slice, 0, map.count())) {}

bool map_sample::step() {
  const map_slices& slices = map_.slices();
  for (int64_t k = 0; k < samples_a_step && next_ < slices.count(); ++k, ++next_) {
    const int64_t s = slices.start_of(next_), e = slices.end_of(next_);
    int64_t lo = s, hi = e;
    if (holes_) {
      if (s >= data_until_) {
        const int64_t data = files().seek_data(handle_, s, false);
        if (data == -ENXIO && files().file_size(handle_) < slices.end()) {
          failed_ = true;  // no hole: the file is shorter now than the range
          return true;
        }
        if (data == -ENXIO) {
          data_from_ = data_until_ = no_end;  // holes to the end
        } else if (data < 0) {
          holes_ = false;  // the file system cannot tell: every slice is read
        } else {
          const int64_t hole = files().seek_data(handle_, data, true);
          data_from_ = data;
          data_until_ = hole < 0 ? no_end : hole;
        }
      }
      if (holes_) {
        if (data_from_ >= e) {
          map_.learn(next_, hole_summary());
          continue;
        }
        // The sample is taken from the slice's first stretch of data.
        lo = std::max(s, data_from_);
        hi = std::min(e, data_until_);
      }
    }
    const int64_t n = std::min(per_slice_, hi - lo);
    const int64_t at = lo + (hi - lo - n) / 2;
    const uint8_t* bytes = read_exactly(handle_, at, n, &block_);
    if (bytes == nullptr) {
      failed_ = true;
      return true;
    }
    read_ += n;
    byte_counts counts = {};
    count_bytes(bytes, n, counts);
    map_.learn(next_,
               summarize(counts, n == e - s ? slice_certainty::exact : slice_certainty::estimated));
  }
  return next_ >= slices.count();
}

// ---- the exact scan

// A block of the range (or a hole, unread), and what counting it gave: the
// counts of its first slice's part, the summaries of the slices wholly in
// it, and the counts of its last slice's part when that is another.
struct map_scan::work {
  int64_t at = 0, n = 0;
  bool hole = false;
  // Read by the thread that counts it; failed, to be read again on the
  // main thread.
  bool to_read = false, read_failed = false;
  const uint8_t* bytes = nullptr;
  read_buffer buffer;
  int64_t head_slice = 0;
  byte_counts head = {};
  std::vector<std::pair<int64_t, slice_summary>> whole;
  int64_t tail_slice = -1;
  byte_counts tail = {};

  void count_part(int64_t from, int64_t to, byte_counts& counts) const {
    if (hole) {
      counts[0] += static_cast<uint64_t>(to - from);
    } else {
      count_bytes(bytes + (from - at), to - from, counts);
    }
  }

  // The block read here, as the file's pages lie, then counted.
  void read_and_count(int handle, const map_slices& slices) {
    if (to_read) {
      uint8_t* room = buffer.room(at, static_cast<size_t>(n));
      read_failed = files().read_at_any_thread(handle, at, room, n) != n;
      if (read_failed) return;
      bytes = room;
    }
    count(slices);
  }

  void count(const map_slices& slices) {
    const int64_t end = at + n;
    int64_t i = slices.slice_of(at);
    head_slice = i;
    std::memset(head, 0, sizeof head);
    whole.clear();
    tail_slice = -1;
    int64_t p = std::min(slices.end_of(i), end);
    count_part(at, p, head);
    for (++i; p < end; ++i) {
      const int64_t e = slices.end_of(i);
      if (e > end) {
        tail_slice = i;
        std::memset(tail, 0, sizeof tail);
        count_part(p, end, tail);
        break;
      }
      if (hole) {
        whole.emplace_back(i, hole_summary());
      } else {
        byte_counts counts = {};
        count_part(p, e, counts);
        whole.emplace_back(i, summarize(counts, slice_certainty::exact));
      }
      p = e;
    }
  }
};

// The threads that count, taking the blocks in hand in turn; the blocks
// are folded into the map here, in order, as they come back counted.
struct map_scan::pool {
  static constexpr int64_t in_hand_a_thread = 2;
  std::vector<std::unique_ptr<work>> ring;
  std::vector<bool> counted;
  std::vector<std::thread> threads;
  std::mutex lock;
  std::condition_variable more_work, counted_more;
  int64_t issued = 0, claimed = 0, folded = 0;
  bool stopping = false;

  void run(int handle, const map_slices& slices) {
    for (;;) {
      work* w = nullptr;
      int64_t seq = 0;
      {
        std::unique_lock<std::mutex> l(lock);
        more_work.wait(l, [this] { return stopping || claimed < issued; });
        if (stopping) return;
        seq = claimed++;
        w = ring[static_cast<size_t>(seq) % ring.size()].get();
      }
      w->read_and_count(handle, slices);
      {
        std::lock_guard<std::mutex> l(lock);
        counted[static_cast<size_t>(seq) % ring.size()] = true;
      }
      counted_more.notify_all();
    }
  }
  void stop() {
    {
      std::lock_guard<std::mutex> l(lock);
      stopping = true;
    }
    more_work.notify_all();
    for (std::thread& t : threads) {
      if (t.joinable()) t.join();
    }
  }
};

map_scan::map_scan(int handle, file_map& map, int threads, int64_t first_slice,
                   int64_t end_slice)
    : handle_(handle), map_(map) {
  const int64_t count = map.count();
  if (end_slice < 0 || end_slice > count) end_slice = count;
  first_slice = std::clamp<int64_t>(first_slice, 0, end_slice);
  from_ = pos_ = map.slices().start_of(first_slice);
  end_ = map.slices().start_of(end_slice);
  open_slice_ = first_slice;
  if (threads == a_thread_each) threads = std::min(usable_cores() - 1, most_threads);
  if (threads <= 0) {
    alone_ = std::make_unique<work>();
    return;
  }
  pool_ = std::make_unique<pool>();
  const size_t slots = static_cast<size_t>(threads * pool::in_hand_a_thread + 1);
  for (size_t i = 0; i < slots; ++i) pool_->ring.push_back(std::make_unique<work>());
  pool_->counted.assign(slots, false);
  for (int i = 0; i < threads; ++i) {
    pool_->threads.emplace_back([this] { pool_->run(handle_, map_.slices()); });
  }
}

map_scan::~map_scan() {
  if (pool_) pool_->stop();
}

int map_scan::threads() const {
  return pool_ ? static_cast<int>(pool_->threads.size()) : 0;
}

int64_t map_scan::total() const {
  return end_ - from_;
}

bool map_scan::read_next(work& w, bool by_thread) {
  const int64_t end = end_;
  w.at = pos_;
  w.hole = false;
  w.to_read = w.read_failed = false;
  if (holes_ && pos_ >= data_until_) {
    const int64_t data = files().seek_data(handle_, pos_, false);
    // Past the file's end is no hole: the file is shorter now than the range.
    if (data == -ENXIO && files().file_size(handle_) < end) return false;
    if (data == -ENXIO) {
      w.hole = true;  // holes to the end
      data_until_ = no_end;
      w.n = end - pos_;
      pos_ = end;
      return true;
    }
    if (data < 0) {
      holes_ = false;
    } else {
      // The data goes on to the next hole: no need to ask before it.
      const int64_t hole = files().seek_data(handle_, data, true);
      data_until_ = hole < 0 ? no_end : hole;
      if (data_until_ <= data) holes_ = false;  // an answer that makes no sense
      if (holes_ && data > pos_) {
        w.hole = true;
        w.n = std::min(data, end) - pos_;
        pos_ += w.n;
        return true;
      }
    }
  }
  // Blocks end at multiples of the block size, as the file's pages lie.
  int64_t n = std::min(block - pos_ % block, end - pos_);
  if (holes_) n = std::min(n, data_until_ - pos_);
  w.n = n;
  if (by_thread) {
    // The kernel's copies of the blocks then run on the threads at once.
    w.to_read = true;
    w.bytes = nullptr;
  } else {
    w.bytes = read_exactly(handle_, pos_, n, &w.buffer);
    if (w.bytes == nullptr) return false;
  }
  pos_ += n;
  return true;
}

void map_scan::fold(work& w) {
  const map_slices& slices = map_.slices();
  for (int b = 0; b < 256; ++b) open_counts_[b] += w.head[b];
  open_read_ |= !w.hole;
  const auto close_open = [this]() {
    map_.learn(open_slice_,
               open_read_ ? summarize(open_counts_, slice_certainty::exact) : hole_summary());
    std::memset(open_counts_, 0, sizeof open_counts_);
    open_read_ = false;
  };
  if (slices.end_of(open_slice_) <= w.at + w.n) {
    close_open();
    open_slice_ = w.head_slice + 1;
  }
  for (const auto& [i, s] : w.whole) {
    map_.learn(i, s);
    open_slice_ = i + 1;
  }
  if (w.tail_slice >= 0) {
    open_slice_ = w.tail_slice;
    std::memcpy(open_counts_, w.tail, sizeof open_counts_);
    open_read_ = !w.hole;
  }
  done_ += w.n;
}

bool map_scan::step() {
  const int64_t end = end_;
  if (!pool_) {
    if (failed_ || pos_ >= end) return true;
    if (!read_next(*alone_, false)) {
      failed_ = true;
      return true;
    }
    alone_->count(map_.slices());
    fold(*alone_);
    return pos_ >= end;
  }
  pool& p = *pool_;
  const int64_t slots = static_cast<int64_t>(p.ring.size());
  // A block more read into a free slot, unless the range is read.
  bool waiting;
  {
    std::lock_guard<std::mutex> l(p.lock);
    waiting = p.issued - p.folded >= slots;
  }
  if (!failed_ && pos_ < end && !waiting) {
    const int64_t seq = p.issued;
    work& w = *p.ring[static_cast<size_t>(seq % slots)];
    if (read_next(w, true)) {
      {
        std::lock_guard<std::mutex> l(p.lock);
        p.counted[static_cast<size_t>(seq % slots)] = false;
        ++p.issued;
      }
      p.more_work.notify_one();
    } else {
      failed_ = true;
    }
  }
  // Fold what came back counted, in order; wait for the oldest when no
  // slot is free, or at the end, or after a failed read.
  for (;;) {
    const bool drain = failed_ || pos_ >= end;
    work* w = nullptr;
    {
      std::unique_lock<std::mutex> l(p.lock);
      if (p.folded == p.issued) break;
      const size_t slot = static_cast<size_t>(p.folded % slots);
      if (!p.counted[slot]) {
        if (!drain && p.issued - p.folded < slots) break;
        p.counted_more.wait(l, [&p, slot] { return p.counted[slot]; });
      }
      w = p.ring[slot].get();
    }
    if (!discarding_ && w->read_failed) {
      // Read again here, where the device-error prompt may be asked.
      w->bytes = read_exactly(handle_, w->at, w->n, &w->buffer);
      if (w->bytes != nullptr) {
        w->read_failed = false;
        w->count(map_.slices());
      } else {
        // The blocks after it keep what they had, as if never read.
        failed_ = discarding_ = true;
      }
    }
    if (!discarding_) fold(*w);
    std::lock_guard<std::mutex> l(p.lock);
    ++p.folded;
  }
  const bool over = failed_ || pos_ >= end;
  std::lock_guard<std::mutex> l(p.lock);
  return over && p.folded == p.issued;
}

}  // namespace morva
