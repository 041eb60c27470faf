#include "tools/strings_scan.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>

#include "host/cores.h"
#include "host/file_layer.h"
#include "host/files.h"
#include "tools/strings_block.h"

namespace morva {

namespace {

constexpr int64_t no_end = std::numeric_limits<int64_t>::max();
// Past this many strings held back behind an open run (one-character ASCII
// strings inside a long UTF-16LE run), they are let go out of order rather
// than kept without bound.
constexpr size_t held_most = size_t{1} << 16;
// Three zeros end every run, whatever came before: the byte after a run of
// ASCII, then a character of each parity that cannot be UTF-16LE text.
constexpr int64_t zeros_that_end_runs = 3;
const uint8_t hole_zeros[zeros_that_end_runs] = {};
constexpr int most_threads = 8;

}  // namespace

// The threads that read and scan, taking the blocks handed out in turn;
// the blocks are taken in here, in order, as they come back scanned.
struct strings_scan::pool {
  static constexpr int64_t in_hand_a_thread = 2;
  std::vector<std::unique_ptr<work>> ring;
  std::vector<bool> scanned;
  std::vector<std::thread> threads;
  std::mutex lock;
  std::condition_variable more_work, scanned_more;
  int64_t issued = 0, claimed = 0, folded = 0;
  bool stopping = false;

  void run(int handle, int shortest) {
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
      w->read_and_scan(handle, shortest);
      {
        std::lock_guard<std::mutex> l(lock);
        scanned[static_cast<size_t>(seq) % ring.size()] = true;
      }
      scanned_more.notify_all();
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

strings_scan::strings_scan(int handle, int64_t size, int64_t from, int shortest)
    : handle_(handle),
      size_(size),
      pos_(std::clamp<int64_t>(from, 0, size)),
      issued_to_(pos_),
      shortest_(std::clamp(shortest, least_shortest, most_shortest)),
      alone_(std::make_unique<work>()) {}

strings_scan::~strings_scan() {
  if (pool_) pool_->stop();
}

void strings_scan::read_ahead(bool on, int threads) {
  ahead_ = on;
  if (!on || pool_) return;
  if (threads == a_thread_each) threads = std::min(usable_cores() - 1, most_threads);
  if (threads <= 0) return;
  pool_ = std::make_unique<pool>();
  const size_t slots = static_cast<size_t>(threads * pool::in_hand_a_thread + 1);
  for (size_t i = 0; i < slots; ++i) pool_->ring.push_back(std::make_unique<work>());
  pool_->scanned.assign(slots, false);
  for (int i = 0; i < threads; ++i) {
    pool_->threads.emplace_back([this] { pool_->run(handle_, shortest_); });
  }
}

bool strings_scan::next_block(work& w, bool by_thread) {
  if (issued_to_ >= size_) return false;
  w.at = issued_to_;
  w.to_read = w.read_failed = false;
  if (holes_ && issued_to_ >= data_until_) {
    const int64_t data = files().seek_data(handle_, issued_to_, false);
    const int64_t hole_end = data == -ENXIO ? size_ : data;
    if (data < 0 && data != -ENXIO) {
      holes_ = false;  // the file system cannot tell: the zeros are read
    } else {
      if (data >= 0) {
        const int64_t hole = files().seek_data(handle_, data, true);
        data_until_ = hole <= data ? no_end : hole;
      } else {
        data_until_ = no_end;
      }
      if (hole_end - issued_to_ > zeros_that_end_runs) {
        // A few of the hole's zeros end the runs; the rest is passed.
        w.bytes = hole_zeros;
        w.n = zeros_that_end_runs;
        w.next = issued_to_ = std::min(hole_end, size_);
        return true;
      }
    }
  }
  int64_t n = std::min(block - issued_to_ % block, size_ - issued_to_);
  if (holes_ && data_until_ > issued_to_) n = std::min(n, data_until_ - issued_to_);
  w.n = n;
  w.next = issued_to_ + n;
  issued_to_ += n;
  if (by_thread) {
    // The kernel's copies of the blocks then run on the threads at once.
    w.to_read = true;
    w.bytes = nullptr;
  } else {
    uint8_t* room = w.buffer.room(w.at, static_cast<size_t>(n));
    w.read_failed = !file_read_exactly(handle_, w.at, room, n);
    w.bytes = room;
  }
  return true;
}

std::vector<found_string> found_strings::slice(size_t from, size_t count) const {
  std::vector<found_string> out;
  out.reserve(count);
  for (size_t i = from; i < from + count; ++i) out.push_back((*this)[i]);
  return out;
}

void found_strings::append(const found_string* first, const found_string* last) {
  if (first == last) return;
  // Into the last piece while it is small, so that pieces stay few.
  constexpr size_t small = 4096;
  if (pieces_.empty() || pieces_.back().size() >= small) {
    starts_.push_back(size_);
    pieces_.emplace_back();
  }
  pieces_.back().insert(pieces_.back().end(), first, last);
  size_ += static_cast<size_t>(last - first);
}

void found_strings::append(std::vector<found_string>&& strings) {
  if (strings.empty()) return;
  starts_.push_back(size_);
  size_ += strings.size();
  pieces_.push_back(std::move(strings));
}

void strings_scan::place(const found_string* strings, size_t n, std::vector<found_string>* whole) {
  if (n == 0) return;
  if (held_.empty() && (found_.empty() || earlier(found_.back(), strings[0]))) {
    // Those before every run still open are found; the rest wait for them.
    int64_t open = no_end;
    for (const open_run& r : open_) {
      if (r.start >= 0) open = std::min(open, r.start);
    }
    const found_string* cut = std::partition_point(
        strings, strings + n, [open](const found_string& s) { return s.offset < open; });
    if (whole != nullptr && cut == strings + n) {
      found_.append(std::move(*whole));
      whole->clear();
      return;
    }
    found_.append(strings, cut);
    held_.insert(held_.end(), cut, strings + n);
  } else {
    held_.insert(held_.end(), strings, strings + n);
  }
}

void strings_scan::fold(work& w) {
  found_string ended[3];
  size_t count = 0;
  const auto end = [this, &ended, &count](open_run& r, string_form form) {
    if (r.start >= 0 && r.chars >= shortest_) {
      ended[count++] = {r.start, form == string_form::utf16le ? 2 * r.chars : r.chars, form};
    }
    r.start = -1;
  };
  // Each kind's run from before goes on with the block's head, or ends.
  const auto go_on = [&end](open_run& r, int64_t head_at, const work::head_run& head,
                            string_form form) {
    if (head.chars > 0 && r.start < 0) r = {head_at, 0};
    r.chars += head.chars;
    if (head.ended) end(r, form);
  };
  const int same = 1 + static_cast<int>(w.at & 1), other = 1 + static_cast<int>((w.at + 1) & 1);
  // The UTF-16LE character across the two blocks first.
  open_run& across = open_[other];
  if (last_byte_ >= 0 && printable(last_byte_) && w.n > 0 && w.bytes[0] == 0) {
    if (across.start < 0) across = {w.at - 1, 0};
    ++across.chars;
  } else {
    end(across, string_form::utf16le);
  }
  go_on(open_[0], w.at, w.heads[0], string_form::ascii);
  go_on(open_[same], w.at, w.heads[same], string_form::utf16le);
  go_on(across, w.at + 1, w.heads[other], string_form::utf16le);
  for (int k = 0; k < 3; ++k) {
    if (w.tails[k].start >= 0) open_[k] = w.tails[k];
  }
  // At most three: put in order by hand (GCC 12 sees bounds that are not
  // there in std::sort of so few).
  for (size_t i = 1; i < count; ++i) {
    for (size_t j = i; j > 0 && earlier(ended[j], ended[j - 1]); --j)
      std::swap(ended[j], ended[j - 1]);
  }
  place(ended, count);
  place(w.strings.data(), w.strings.size(), &w.strings);
  if (w.n > 0) last_byte_ = w.bytes[w.n - 1];
  pos_ = w.next;
  release(false);
}

void strings_scan::release(bool all) {
  if (held_.empty()) return;
  int64_t open = no_end;
  for (const open_run& r : open_) {
    if (r.start >= 0) open = std::min(open, r.start);
  }
  // Mostly held in order already: the strings end in the order they start
  // but where runs of the two forms overlap.
  if (!std::is_sorted(held_.begin(), held_.end(), earlier)) {
    std::stable_sort(held_.begin(), held_.end(), earlier);
  }
  auto cut = std::find_if(held_.begin(), held_.end(),
                          [open](const found_string& s) { return s.offset >= open; });
  if (all || held_.end() - cut > static_cast<std::ptrdiff_t>(held_most)) cut = held_.end();
  found_.append(held_.data(), held_.data() + (cut - held_.begin()));
  held_.erase(held_.begin(), cut);
}

void strings_scan::finish() {
  // The end of the file ends the runs still open.
  work none;
  none.at = none.next = pos_;
  fold(none);
  release(true);
  over_ = true;
}

bool strings_scan::step() {
  if (over_) return true;
  if (pool_) {
    pool& p = *pool_;
    const int64_t slots = static_cast<int64_t>(p.ring.size());
    // Blocks handed out while there is room, when reading ahead.
    while (ahead_ && issued_to_ < size_) {
      {
        std::lock_guard<std::mutex> l(p.lock);
        if (p.issued - p.folded >= slots) break;
      }
      const int64_t seq = p.issued;
      work& w = *p.ring[static_cast<size_t>(seq % slots)];
      next_block(w, true);
      {
        std::lock_guard<std::mutex> l(p.lock);
        p.scanned[static_cast<size_t>(seq % slots)] = false;
        ++p.issued;
      }
      p.more_work.notify_one();
    }
    // Those scanned taken in, in order: the oldest waited for.
    bool took = false;
    for (;;) {
      work* w = nullptr;
      {
        std::unique_lock<std::mutex> l(p.lock);
        if (p.folded == p.issued) break;
        const size_t slot = static_cast<size_t>(p.folded % slots);
        if (!p.scanned[slot]) {
          if (took) break;
          p.scanned_more.wait(l, [&p, slot] { return p.scanned[slot]; });
        }
        w = p.ring[slot].get();
      }
      if (w->read_failed) {
        // Read again here, where the device-error prompt may be asked.
        uint8_t* room = w->buffer.room(w->at, static_cast<size_t>(w->n));
        if (file_read_exactly(handle_, w->at, room, w->n)) {
          w->bytes = room;
          w->read_failed = false;
          w->scan(shortest_);
        } else {
          // The runs still open are not known to end: only the strings
          // ended go; the blocks handed out after it are let go.
          failed_ = over_ = true;
          release(true);
          return true;
        }
      }
      fold(*w);
      took = true;
      std::lock_guard<std::mutex> l(p.lock);
      ++p.folded;
    }
    if (took) return false;
  }
  work& w = *alone_;
  if (!next_block(w, false)) {
    finish();
    return true;
  }
  if (w.read_failed) {
    failed_ = over_ = true;
    release(true);
    return true;
  }
  w.scan(shortest_);
  fold(w);
  return false;
}

void strings_scan::find_at_least(size_t count) {
  while (found_.size() < count && !step()) {
  }
}

}  // namespace morva
