#include "tools/field_pane_reading.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <vector>

#include "core/file_window.h"
#include "host/file_layer.h"
#include "input/status_line.h"
#include "screen/shown_text.h"

namespace morva {

namespace {

// Elements a step of the work reads between looks at the keyboard.
constexpr int64_t read_a_step = 20000;
// Elements read on for the window's marks at most, within a frame.
constexpr int64_t read_for_window = 10000;
// How far past what is read the window may start for its marks to be read.
constexpr int64_t window_slack = 64 << 10;

// The file's bytes as the screen shows them: typed bytes over the file's.
// Read a block at a time, as the fields are mostly small and in order; a
// new tree is read through a new one, after the file's bytes changed.
class editor_bytes : public ksy::byte_source {
 public:
  explicit editor_bytes(editor_state_t& s) : s_(s) {}
  int64_t size() const override { return s_.file.size; }
  bool read(int64_t offset, uint8_t* out, int64_t count) override {
    if (offset < 0 || count < 0 || offset > s_.file.size - count) return false;
    if (count > block) {
      if (file_read_at(s_.file.handle, offset, out, count) != count) return false;
    } else {
      for (int64_t done = 0; done < count;) {
        const int64_t at = offset + done;
        if (at < start_ || at >= start_ + static_cast<int64_t>(cached_.size())) {
          start_ = at / block * block;
          cached_.resize(static_cast<size_t>(std::min<int64_t>(block, s_.file.size - start_)));
          // A file cut short since it was opened keeps the bytes it still
          // has; a field past them fails where they end.
          const int64_t got = file_read_at(s_.file.handle, start_, cached_.data(),
                                           static_cast<int64_t>(cached_.size()));
          cached_.resize(static_cast<size_t>(std::max<int64_t>(got, 0)));
          if (at >= start_ + static_cast<int64_t>(cached_.size())) return false;
        }
        const int64_t n =
            std::min<int64_t>(count - done, start_ + static_cast<int64_t>(cached_.size()) - at);
        std::copy_n(cached_.begin() + (at - start_), n, out + done);
        done += n;
      }
    }
    lay_typed_over(s_, offset, out, count);
    return true;
  }

 private:
  static constexpr int64_t block = 65536;
  editor_state_t& s_;
  int64_t start_ = 0;
  std::vector<uint8_t> cached_;
};

}  // namespace

std::shared_ptr<ksy::byte_source> editor_source(editor_state_t& s) {
  return std::make_shared<editor_bytes>(s);
}

bool open_ended(const ksy::value& v) {
  return v.k == ksy::value::kind::array && !ksy::extent_of(*v.items).whole;
}

std::string count_text(const ksy::value& v) {
  const ksy::array_extent e = ksy::extent_of(*v.items);
  std::string out = "[";
  out += std::to_string(e.known);
  out += e.whole ? "]" : "+]";
  return out;
}

void read_shown(ksy::ksy_array& a, int64_t at, int rows, int64_t window_start, int64_t window_end) {
  ksy::read_on(a, at + rows, rows + 1);
  for (int64_t budget = read_for_window; budget > 0; budget -= 256) {
    const ksy::array_extent e = ksy::extent_of(a);
    // A window far past what is read is the byte cursor's: it reads on.
    if (e.whole || e.reached >= window_end || e.reached < window_start - window_slack) break;
    ksy::read_on(a, INT64_MAX, 256);
  }
}

void array_reading::show_progress() {
  const ksy::array_extent e = ksy::extent_of(*a_);
  char message[160];
  std::snprintf(message, sizeof message,
                "Reading %s: %" PRId64 " elements, %" PRId64 " of %" PRId64 " bytes, Esc stops",
                shown_text(name_).c_str(), e.known, std::max<int64_t>(e.reached, 0), file_size_);
  status_line(message);
}

bool array_reading::step() {
  const ksy::array_extent e = ksy::read_on(*a_, INT64_MAX, read_a_step);
  return e.whole || (until_ >= 0 && e.reached > until_);
}

}  // namespace morva
