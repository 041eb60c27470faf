#include "tools/run_skip.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define MORVA_WIDE_COMPARE 1
#endif

#include "core/file_window.h"
#include "core/matcher.h"
#include "host/file_layer.h"
#include "host/files.h"
#include "input/event_loop.h"
#include "input/status_line.h"
#include "input/work_mode.h"

namespace morva {

namespace {

constexpr int64_t scan_block = int64_t{1} << 20;
// More data extents than this below the cursor, and a scan back reads the
// holes as zeros instead of holding the list.
constexpr size_t most_extents = size_t{1} << 20;
constexpr char skipping[] = "Skipping the run, please wait...";

#if defined(MORVA_WIDE_COMPARE)
// Whether the 64 bytes at p are all b, in two 32-byte compares.
__attribute__((target("avx2"), always_inline)) inline bool all_of_64(const uint8_t* p, __m256i v) {
  const __m256i low = _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), v);
  const __m256i high =
      _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32)), v);
  return _mm256_movemask_epi8(_mm256_and_si256(low, high)) == -1;
}

// Past the whole 64-byte steps of b from the start on (back from the end):
// where the narrower loops go on.
__attribute__((target("avx2"))) int64_t wide_run_forward(const uint8_t* bytes, int64_t n,
                                                         uint8_t b) {
  const __m256i v = _mm256_set1_epi8(static_cast<char>(b));
  int64_t i = 0;
  while (i + 64 <= n && all_of_64(bytes + i, v)) i += 64;
  return i;
}

__attribute__((target("avx2"))) int64_t wide_run_back(const uint8_t* bytes, int64_t n, uint8_t b) {
  const __m256i v = _mm256_set1_epi8(static_cast<char>(b));
  int64_t i = n;
  while (i >= 64 && all_of_64(bytes + i - 64, v)) i -= 64;
  return i;
}
#endif

}  // namespace

// Past the wide steps: 64 bytes at a time with SSE2, then eight at a time.
int64_t first_other(const uint8_t* bytes, int64_t n, uint8_t b) {
  const uint64_t all = 0x0101010101010101ull * b;
  int64_t i = 0;
#if defined(MORVA_WIDE_COMPARE)
  if (scan_width() >= 32) i = wide_run_forward(bytes, n, b);
#endif
#ifdef __SSE2__
  const __m128i v = _mm_set1_epi8(static_cast<char>(b));
  const auto same = [&v](const uint8_t* p) {
    return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), v);
  };
  for (; i + 64 <= n; i += 64) {
    const uint8_t* p = bytes + i;
    const __m128i eq = _mm_and_si128(_mm_and_si128(same(p), same(p + 16)),
                                     _mm_and_si128(same(p + 32), same(p + 48)));
    if (_mm_movemask_epi8(eq) != 0xFFFF) break;
  }
#endif
  for (; i + 32 <= n; i += 32) {
    uint64_t w[4];
    std::memcpy(w, bytes + i, sizeof w);
    if (((w[0] ^ all) | (w[1] ^ all) | (w[2] ^ all) | (w[3] ^ all)) != 0) break;
  }
  for (; i < n; ++i) {
    if (bytes[i] != b) return i;
  }
  return n;
}

int64_t last_other(const uint8_t* bytes, int64_t n, uint8_t b) {
  const uint64_t all = 0x0101010101010101ull * b;
  int64_t i = n;
#if defined(MORVA_WIDE_COMPARE)
  if (scan_width() >= 32) i = wide_run_back(bytes, n, b);
#endif
#ifdef __SSE2__
  const __m128i v = _mm_set1_epi8(static_cast<char>(b));
  const auto same = [&v](const uint8_t* p) {
    return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), v);
  };
  for (; i >= 64; i -= 64) {
    const uint8_t* p = bytes + i - 64;
    const __m128i eq = _mm_and_si128(_mm_and_si128(same(p), same(p + 16)),
                                     _mm_and_si128(same(p + 32), same(p + 48)));
    if (_mm_movemask_epi8(eq) != 0xFFFF) break;
  }
#endif
  for (; i >= 32; i -= 32) {
    uint64_t w[4];
    std::memcpy(w, bytes + i - 32, sizeof w);
    if (((w[0] ^ all) | (w[1] ^ all) | (w[2] ^ all) | (w[3] ^ all)) != 0) break;
  }
  for (--i; i >= 0; --i) {
    if (bytes[i] != b) return i;
  }
  return -1;
}

namespace {

// The scan at work: a block between looks at the keyboard; any key stops
// it, as a search's does.
class run_skipping : public work_mode {
 public:
  explicit run_skipping(run_scan& scan) : scan_(scan) {}
  // The scan's threads joined before the mode goes, stopped or not.
  ~run_skipping() override { scan_.stop(); }
  cursor_style cursor() const override { return cursor_style::block; }
  void show_progress() override { status_line(skipping); }

 private:
  bool step() override { return scan_.step(); }
  bool any_key_stops() const override { return true; }
  run_scan& scan_;
};

}  // namespace

// A block of the file to look at, or the scan's end known without reading
// (holes to the end, or to the start).
struct run_scan::block {
  bool read = true;
  int handle = -1;
  uint8_t byte = 0;
  bool forward = true;
  int64_t from = 0;  // the scan's position once it is taken back
  int64_t at = 0, n = 0;
  // Read on a thread: how many came, minus errno when the read failed (read
  // again on the main thread, where the device-error prompt is asked).
  int64_t got = 0;
  int64_t other = -1;  // the other byte's index, got (-1 back) when none
  const uint8_t* bytes = nullptr;
  // Placed as the file's pages lie: the kernel copies into it fastest.
  read_buffer buffer;

  void look() { other = forward ? first_other(bytes, got, byte) : last_other(bytes, got, byte); }
  void work() {
    if (!read) return;
    uint8_t* room = buffer.room(at, static_cast<size_t>(n));
    bytes = room;
    got = files().read_at_any_thread(handle, at, room, n);
    if (got > 0) look();
  }
  void read_again() {
    uint8_t* room = buffer.room(at, static_cast<size_t>(n));
    bytes = room;
    got = file_read_at(handle, at, room, n);
    if (got > 0) look();
  }
};

run_scan::run_scan(int handle, int64_t size, uint8_t byte, int64_t from, bool forward, int threads)
    : handle_(handle),
      size_(size),
      byte_(byte),
      pos_(from),
      plan_pos_(from),
      forward_(forward),
      holes_(byte == 0),
      blocks_(std::make_unique<block_pool<block>>(threads)) {}

run_scan::~run_scan() = default;

void run_scan::stop() {
  blocks_->stop();
  over_ = true;
}

int run_scan::threads() const {
  return blocks_->threads();
}

bool run_scan::step() {
  if (over_) return true;
  for (block* w = blocks_->free_block();
       w != nullptr && (forward_ ? plan_forward(*w) : plan_backward(*w));
       w = blocks_->free_block()) {
    blocks_->hand_out();
  }
  block* w = blocks_->oldest();
  const bool over = w == nullptr || fold(*w);
  if (w != nullptr) blocks_->take_back();
  if (over) stop();
  return over;
}

bool run_scan::plan_forward(block& w) {
  int64_t& q = plan_pos_;
  if (planned_all_ || q >= size_) return false;
  w.read = true;
  if (holes_ && q >= data_until_) {
    const int64_t data = files().seek_data(handle_, q, false);
    if (data == -ENXIO) {
      w.read = false;  // holes to the end: zeros
    } else if (data < 0) {
      holes_ = false;  // the file system cannot tell: the zeros are read
    } else {
      if (data > q) q = data;
      if (q >= size_) {
        w.read = false;
      } else {
        // The data goes on to the next hole: no need to ask before it.
        const int64_t hole = files().seek_data(handle_, q, true);
        data_until_ = hole < 0 ? size_ : hole;
      }
    }
  }
  w.from = w.at = q;
  if (!w.read) {
    planned_all_ = true;
    return true;
  }
  w.handle = handle_;
  w.byte = byte_;
  w.forward = true;
  w.n = std::min(scan_block, size_ - q);
  q += w.n;
  return true;
}

bool run_scan::learn_extents(int64_t upto) {
  extents_known_ = true;
  for (int64_t at = 0; at <= upto;) {
    const int64_t data = files().seek_data(handle_, at, false);
    if (data == -ENXIO) break;
    if (data < 0 || extents_.size() == most_extents) return false;
    const int64_t hole = files().seek_data(handle_, data, true);
    const int64_t end = hole < 0 ? size_ : hole;
    extents_.emplace_back(data, end);
    if (end <= data) return false;
    at = end;
  }
  return true;
}

bool run_scan::plan_backward(block& w) {
  int64_t& q = plan_pos_;
  if (planned_all_ || q < 0) return false;
  w.read = true;
  if (holes_) {
    if (!extents_known_ && !learn_extents(q)) {
      holes_ = false;
    } else {
      // The data at or before q: in a hole, the scan goes on from the last
      // byte of the data before it.
      const auto after = std::upper_bound(
          extents_.begin(), extents_.end(), q,
          [](int64_t p, const std::pair<int64_t, int64_t>& e) { return p < e.first; });
      if (after == extents_.begin()) {
        w.read = false;  // holes to the start
        w.from = q;
        planned_all_ = true;
        return true;
      }
      const auto& e = *(after - 1);
      if (q >= e.second) q = e.second - 1;
    }
  }
  w.from = q;
  w.at = std::max<int64_t>(q - scan_block + 1, 0);
  w.n = q - w.at + 1;
  w.handle = handle_;
  w.byte = byte_;
  w.forward = false;
  q = w.at - 1;
  return true;
}

bool run_scan::fold(block& w) {
  pos_ = w.from;
  if (!w.read) return true;
  if (w.got < 0) w.read_again();
  if (w.got <= 0) return true;
  if (forward_) {
    if (w.other < w.got) {
      found_ = w.at + w.other;
      return true;
    }
    pos_ = w.at + w.got;
    // Short: the file ends there now.
    return w.got < w.n;
  }
  if (w.other >= 0) {
    found_ = w.at + w.other;
    return true;
  }
  pos_ = w.at - 1;
  return false;
}

intent skip_run_command(editor_state_t&, bool forward) {
  return intent::settling_then([forward](editor_state_t& s) -> intent {
    const int64_t at = cursor_offset(s);
    if (at >= s.file.size) {
      error_message("Nothing past the end of the file!!");
      return {};
    }
    // The byte as the device has it.
    uint8_t byte = 0;
    if (file_read_at(s.file.handle, at, &byte, 1) != 1) return {};
    auto scan = std::make_shared<run_scan>(s.file.handle, s.file.size, byte,
                                           forward ? at + 1 : at - 1, forward);
    return intent::showing<run_skipping>(
        [scan] { return std::make_unique<run_skipping>(*scan); },
        [scan, forward](editor_state_t& t, run_skipping& skipping_mode) -> intent {
          status_line("");
          if (skipping_mode.stopped()) {
            // Where the run is known to go, at least.
            const int64_t known = forward ? scan->reached() - 1 : scan->reached() + 1;
            const std::string message =
                std::string(forward ? "Stopped: the run goes on to offset "
                                    : "Stopped: the run goes back to offset ")
                    .append(std::to_string(std::clamp<int64_t>(known, 0, t.file.size - 1)))
                    .append(" at least");
            notice_message(message.c_str());
            return {};
          }
          if (scan->found() < 0) {
            error_message(forward ? "No other byte to the end" : "No other byte to the start");
            return {};
          }
          return intent::going_to(scan->found());
        });
  });
}

}  // namespace morva
