#include "tools/strings_scan.h"

#include <algorithm>
#include <cerrno>
#include <limits>

#include "host/file_layer.h"
#include "host/files.h"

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

bool printable(int c) {
  return (c >= 0x20 && c <= 0x7E) || c == '\t';
}

char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool earlier(const found_string& a, const found_string& b) {
  return a.offset != b.offset ? a.offset < b.offset : a.form < b.form;
}

}  // namespace

bool holds_filter(const found_string& s, std::string_view filter) {
  if (filter.size() > s.text.size()) return false;
  const auto same = [](char a, char b) { return lower(a) == lower(b); };
  return std::search(s.text.begin(), s.text.end(), filter.begin(), filter.end(), same) !=
         s.text.end();
}

strings_scan::strings_scan(int handle, int64_t size, int64_t from, int shortest)
    : handle_(handle),
      size_(size),
      pos_(std::clamp<int64_t>(from, 0, size)),
      shortest_(std::clamp(shortest, least_shortest, most_shortest)) {}

void strings_scan::take(open_run& run, int64_t at, uint8_t c) {
  if (run.start < 0) {
    run.start = at;
    run.chars = 0;
    run.text.clear();
  }
  ++run.chars;
  if (run.text.size() < shown_most) run.text += c == '\t' ? ' ' : static_cast<char>(c);
}

void strings_scan::end_run(open_run& run, string_form form) {
  if (run.start < 0) return;
  if (run.chars >= shortest_) {
    found_string s;
    s.offset = run.start;
    s.form = form;
    s.length = form == string_form::utf16le ? 2 * run.chars : run.chars;
    s.text = run.text;
    held_.push_back(std::move(s));
  }
  run.start = -1;
}

void strings_scan::look_at(const uint8_t* bytes, int64_t n) {
  for (int64_t i = 0; i < n; ++i) {
    const int64_t at = pos_ + i;
    const uint8_t c = bytes[i];
    if (printable(c)) {
      take(ascii_, at, c);
    } else {
      end_run(ascii_, string_form::ascii);
    }
    // The UTF-16LE character that this byte ends.
    if (carried_ >= 0) {
      open_run& wide = wide_[(at - 1) & 1];
      if (c == 0 && printable(carried_)) {
        take(wide, at - 1, static_cast<uint8_t>(carried_));
      } else {
        end_run(wide, string_form::utf16le);
      }
    }
    carried_ = c;
  }
}

void strings_scan::release(bool all) {
  if (held_.empty()) return;
  int64_t open = no_end;
  for (const open_run* r : {&ascii_, &wide_[0], &wide_[1]}) {
    if (r->start >= 0) open = std::min(open, r->start);
  }
  std::stable_sort(held_.begin(), held_.end(), earlier);
  auto cut = std::find_if(held_.begin(), held_.end(),
                          [open](const found_string& s) { return s.offset >= open; });
  if (all || held_.end() - cut > static_cast<std::ptrdiff_t>(held_most)) cut = held_.end();
  found_.insert(found_.end(), std::make_move_iterator(held_.begin()), std::make_move_iterator(cut));
  held_.erase(held_.begin(), cut);
}

bool strings_scan::step() {
  if (over_) return true;
  if (pos_ >= size_) {
    end_run(ascii_, string_form::ascii);
    end_run(wide_[0], string_form::utf16le);
    end_run(wide_[1], string_form::utf16le);
    release(true);
    over_ = true;
    return true;
  }
  if (holes_ && pos_ >= data_until_) {
    const int64_t data = files().seek_data(handle_, pos_, false);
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
      if (hole_end - pos_ > zeros_that_end_runs) {
        // A few of the hole's zeros end the runs; the rest is passed.
        static const uint8_t zeros[zeros_that_end_runs] = {};
        look_at(zeros, zeros_that_end_runs);
        pos_ = std::min(hole_end, size_);
        release(false);
        return false;
      }
    }
  }
  int64_t n = std::min(block - pos_ % block, size_ - pos_);
  if (holes_ && data_until_ > pos_) n = std::min(n, data_until_ - pos_);
  uint8_t* room = block_.room(pos_, static_cast<size_t>(n));
  if (!file_read_exactly(handle_, pos_, room, n)) {
    // The runs still open are not known to end: only the strings ended go.
    failed_ = over_ = true;
    release(true);
    return true;
  }
  look_at(room, n);
  pos_ += n;
  release(false);
  return false;
}

void strings_scan::find_at_least(size_t count) {
  while (found_.size() < count && !step()) {
  }
}

}  // namespace morva
