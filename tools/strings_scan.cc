#include "tools/strings_scan.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
// Bytes looked at together, a bit each.
constexpr int64_t chunk = 64;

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

std::string_view strings_scan::keep(const std::string& text) {
  constexpr size_t texts_block = size_t{1} << 20;
  if (text.size() > text_room_) {
    texts_.push_back(std::unique_ptr<char[]>(new char[texts_block]));  // no zeros needed
    text_end_ = texts_.back().get();
    text_room_ = texts_block;
  }
  char* const at = text_end_;
  std::memcpy(at, text.data(), text.size());
  text_end_ += text.size();
  text_room_ -= text.size();
  return {at, text.size()};
}

void strings_scan::end_run(open_run& run, string_form form) {
  if (run.start < 0) return;
  if (run.chars >= shortest_) {
    found_string s;
    s.offset = run.start;
    s.form = form;
    s.length = form == string_form::utf16le ? 2 * run.chars : run.chars;
    s.text = keep(run.text);
    // Found at once, in order, when no run still open began at or before it.
    bool in_order =
        held_.empty() && s.offset < unseen_from_ && (found_.empty() || earlier(found_.back(), s));
    for (const open_run* r : {&ascii_, &wide_[0], &wide_[1]}) {
      if (r != &run && r->start >= 0 && r->start <= s.offset) in_order = false;
    }
    (in_order ? found_ : held_).push_back(std::move(s));
  }
  run.start = -1;
}

void strings_scan::look_at(const uint8_t* bytes, int64_t n) {
  // The block's first byte ends a UTF-16LE character begun in the block
  // before: it is read a byte at a time, and so are the bytes after the
  // last whole chunk.
  const int64_t head = std::min<int64_t>(n, 1);
  look_at_bytes(bytes, 0, head);
  const int64_t chunks = (n - head) / chunk;
  look_at_chunks(bytes, head, chunks);
  look_at_bytes(bytes, head + chunks * chunk, n);
}

void strings_scan::look_at_bytes(const uint8_t* bytes, int64_t from, int64_t to) {
  for (int64_t i = from; i < to; ++i) {
    const int64_t at = pos_ + i;
    const uint8_t c = bytes[i];
    unseen_from_ = at - 1;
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

namespace {

// A bit for each of the 64 bytes: printable, and zero.
void chunk_masks(const uint8_t* p, uint64_t* printables, uint64_t* zeros) {
#if defined(__SSE2__)
  uint64_t pr = 0, z = 0;
  for (int k = 0; k < 4; ++k) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    // 0x20..0x7E moved to the lowest signed values, below -33.
    const __m128i shifted = _mm_add_epi8(v, _mm_set1_epi8(0x60));
    const __m128i is_printable = _mm_or_si128(_mm_cmplt_epi8(shifted, _mm_set1_epi8(-33)),
                                              _mm_cmpeq_epi8(v, _mm_set1_epi8('\t')));
    const __m128i is_zero = _mm_cmpeq_epi8(v, _mm_setzero_si128());
    pr |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(is_printable))) << (16 * k);
    z |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(is_zero))) << (16 * k);
  }
  *printables = pr;
  *zeros = z;
#else
  uint64_t pr = 0, z = 0;
  for (int i = 0; i < 64; ++i) {
    pr |= static_cast<uint64_t>(printable(p[i])) << i;
    z |= static_cast<uint64_t>(p[i] == 0) << i;
  }
  *printables = pr;
  *zeros = z;
#endif
}

// The runs of set bits that can matter: those of `width` bits or more (at
// most 32), the one at the top (it may go on in the next chunk) and, with a
// run open, the one at the bottom (it goes on from the chunk before). A
// shorter run is too short to be a string of the length asked for.
uint64_t long_runs(uint64_t bits, int width, bool open) {
  if (width <= 1 || ~bits == 0) return bits;
  int k = 1;
  uint64_t t = bits;  // bit i: the k bits from i on are all set
  while (2 * k <= width) {
    t &= t >> k;
    k *= 2;
  }
  const int rest = width - k;  // less than k
  if (rest > 0) t &= t >> rest;
  for (int spread = 1; spread < k; spread *= 2) t |= t << spread;
  if (rest > 0) t |= t << rest;
  if (bits >> 63) t |= ~uint64_t{0} << (64 - __builtin_clzll(~bits));
  if (open && (bits & 1)) t |= (uint64_t{1} << __builtin_ctzll(~bits)) - 1;
  return t & bits;
}

}  // namespace

void strings_scan::flush(open_run& run, string_form form, const uint8_t* bytes) {
  if (run.pending_at < 0) return;
  const int64_t room = static_cast<int64_t>(shown_most) - static_cast<int64_t>(run.text.size());
  const int64_t n = std::min(run.pending, room);
  const size_t had = run.text.size();
  if (form == string_form::ascii) {
    run.text.append(reinterpret_cast<const char*>(bytes + run.pending_at), static_cast<size_t>(n));
  } else {
    run.text.resize(had + static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) {
      run.text[had + static_cast<size_t>(i)] = static_cast<char>(bytes[run.pending_at + 2 * i]);
    }
  }
  for (size_t i = had; i < run.text.size(); ++i) {
    run.text[i] = run.text[i] == '\t' ? ' ' : run.text[i];
  }
  run.pending_at = -1;
  run.pending = 0;
}

// The runs of set bits of one chunk, starting at block index `base`: each
// character of the run is one bit (ASCII) or two (UTF-16LE), whose low byte
// is `low_byte_shift` from its first bit.
void strings_scan::runs_in(uint64_t bits, int64_t base, open_run& run, string_form form,
                           int low_byte_shift, const uint8_t* bytes) {
  const int per_char = form == string_form::utf16le ? 2 : 1;
  int b = 0;
  while (b < 64) {
    uint64_t rest = bits >> b;
    if (run.start < 0) {
      if (rest == 0) return;
      b += __builtin_ctzll(rest);
      rest = bits >> b;
      run.start = pos_ + base + b + low_byte_shift;
      run.chars = 0;
      run.text.clear();
    }
    const uint64_t gaps = ~rest;
    const int ones = gaps == 0 ? 64 - b : __builtin_ctzll(gaps);
    if (ones > 0) {
      if (run.pending_at < 0 && run.text.size() < shown_most) {
        run.pending_at = base + b + low_byte_shift;
      }
      if (run.pending_at >= 0) run.pending += ones / per_char;
      run.chars += ones / per_char;
      b += ones;
    }
    if (b < 64) {
      if (run.chars >= shortest_) flush(run, form, bytes);
      run.pending_at = -1;
      run.pending = 0;
      end_run(run, form);
    }
  }
}

void strings_scan::look_at_chunks(const uint8_t* bytes, int64_t from, int64_t chunks) {
  if (chunks <= 0) return;
  // Even bits of a chunk end the characters of one parity, odd bits the
  // other's: each character is widened to the pair of bits it ends or
  // starts, so that a run of them is a run of bits.
  constexpr uint64_t even_bits = 0x5555555555555555ULL;
  uint64_t before = printable(bytes[from - 1]) ? 1 : 0;  // the byte before the chunk
  const int ascii_width = std::min(shortest_, 32), wide_width = std::min(2 * shortest_, 32);
  for (int64_t k = 0; k < chunks; ++k) {
    const int64_t base = from + k * chunk;
    unseen_from_ = pos_ + base - 1;
    uint64_t printables, zeros;
    chunk_masks(bytes + base, &printables, &zeros);
    const uint64_t ascii = long_runs(printables, ascii_width, ascii_.start >= 0);
    if (ascii != 0 || ascii_.start >= 0) runs_in(ascii, base, ascii_, string_form::ascii, 0, bytes);
    const uint64_t ends = zeros & (printables << 1 | before);
    before = printables >> 63;
    if (ends == 0 && wide_[0].start < 0 && wide_[1].start < 0) continue;
    const uint64_t even_ends = ends & even_bits, odd_ends = ends & ~even_bits;
    // An even bit's character starts a byte before the chunk's bit.
    open_run& even = wide_[(pos_ + base - 1) & 1];
    runs_in(long_runs(even_ends | even_ends << 1, wide_width, even.start >= 0), base, even,
            string_form::utf16le, -1, bytes);
    open_run& odd = wide_[(pos_ + base) & 1];
    runs_in(long_runs(odd_ends | odd_ends >> 1, wide_width, odd.start >= 0), base, odd,
            string_form::utf16le, 0, bytes);
  }
  flush(ascii_, string_form::ascii, bytes);
  flush(wide_[0], string_form::utf16le, bytes);
  flush(wide_[1], string_form::utf16le, bytes);
  carried_ = bytes[from + chunks * chunk - 1];
}

void strings_scan::release(bool all) {
  if (held_.empty()) return;
  int64_t open = no_end;
  for (const open_run* r : {&ascii_, &wide_[0], &wide_[1]}) {
    if (r->start >= 0) open = std::min(open, r->start);
  }
  // Mostly held in order already: the strings end in the order they start
  // but where runs of the two forms overlap.
  if (!std::is_sorted(held_.begin(), held_.end(), earlier)) {
    std::stable_sort(held_.begin(), held_.end(), earlier);
  }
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
