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

// Reads [start, start + n) into the block; the count read.
// `n` bytes from `start` into the block, placed as the file's pages lie (the
// kernel copies into it fastest): how many came, and where they are.
int64_t read_block(int handle, int64_t start, int64_t n, read_buffer* block,
                   const uint8_t** bytes) {
  uint8_t* room = block->room(start, static_cast<size_t>(n));
  *bytes = room;
  return file_read_at(handle, start, room, n);
}

// The scan at work: a block between looks at the keyboard; any key stops
// it, as a search's does.
class run_skipping : public work_mode {
 public:
  explicit run_skipping(run_scan& scan) : scan_(scan) {}
  cursor_style cursor() const override { return cursor_style::block; }
  void show_progress() override { status_line(skipping); }

 private:
  bool step() override { return scan_.step(); }
  bool any_key_stops() const override { return true; }
  run_scan& scan_;
};

}  // namespace

run_scan::run_scan(int handle, int64_t size, uint8_t byte, int64_t from, bool forward)
    : handle_(handle), size_(size), byte_(byte), pos_(from), forward_(forward), holes_(byte == 0) {}

bool run_scan::step() {
  return forward_ ? step_forward() : step_backward();
}

bool run_scan::step_forward() {
  if (pos_ >= size_) return true;
  if (holes_ && pos_ >= data_until_) {
    const int64_t data = files().seek_data(handle_, pos_, false);
    if (data == -ENXIO) return true;  // holes to the end: zeros
    if (data < 0) {
      holes_ = false;  // the file system cannot tell: the zeros are read
    } else {
      if (data > pos_) pos_ = data;
      if (pos_ >= size_) return true;
      // The data goes on to the next hole: no need to ask before it.
      const int64_t hole = files().seek_data(handle_, pos_, true);
      data_until_ = hole < 0 ? size_ : hole;
    }
  }
  const uint8_t* bytes = nullptr;
  const int64_t n = read_block(handle_, pos_, std::min(scan_block, size_ - pos_), &block_, &bytes);
  if (n <= 0) return true;
  const int64_t i = first_other(bytes, n, byte_);
  if (i < n) {
    found_ = pos_ + i;
    return true;
  }
  pos_ += n;
  return false;
}

bool run_scan::learn_extents() {
  extents_known_ = true;
  for (int64_t at = 0; at <= pos_;) {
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

bool run_scan::step_backward() {
  if (pos_ < 0) return true;
  if (holes_) {
    if (!extents_known_ && !learn_extents()) {
      holes_ = false;
    } else {
      // The data at or before pos_: in a hole, the scan goes on from the
      // last byte of the data before it.
      const auto after = std::upper_bound(
          extents_.begin(), extents_.end(), pos_,
          [](int64_t p, const std::pair<int64_t, int64_t>& e) { return p < e.first; });
      if (after == extents_.begin()) return true;  // holes to the start
      const auto& e = *(after - 1);
      if (pos_ >= e.second) pos_ = e.second - 1;
    }
  }
  const int64_t start = std::max<int64_t>(pos_ - scan_block + 1, 0);
  const uint8_t* bytes = nullptr;
  const int64_t n = read_block(handle_, start, pos_ - start + 1, &block_, &bytes);
  if (n <= 0) return true;
  const int64_t i = last_other(bytes, n, byte_);
  if (i >= 0) {
    found_ = start + i;
    return true;
  }
  pos_ = start - 1;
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
