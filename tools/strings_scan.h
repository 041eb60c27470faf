// The runs of printable text in the file, from an offset on: at least N
// characters of ASCII (0x20 to 0x7E, or tab) one a byte, or the same
// characters in UTF-16LE (each followed by a zero byte), read a block at a
// time as they are asked for, holes skipped unread; on long work the blocks
// are read and scanned ahead by threads of their own.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/file_layer.h"

namespace morva {

enum class string_form : uint8_t { ascii, utf16le };

// Where a string is and what it is: its text is read again when it is
// shown (read_texts), so that millions of them cost little to keep.
struct found_string {
  int64_t offset = 0;
  int64_t length = 0;  // in bytes: two a character in UTF-16LE
  string_form form = string_form::ascii;
  int64_t characters() const { return form == string_form::utf16le ? length / 2 : length; }
};

// The strings found, in the order of their offsets: in pieces, each
// block's strings as its thread found them, so that taking them in copies
// nothing.
class found_strings {
 public:
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const found_string& operator[](size_t i) const {
    const size_t piece =
        static_cast<size_t>(std::upper_bound(starts_.begin(), starts_.end(), i) - starts_.begin()) -
        1;
    return pieces_[piece][i - starts_[piece]];
  }
  const found_string& back() const { return pieces_.back().back(); }
  // The pieces, in order, for a pass over them all.
  const std::vector<std::vector<found_string>>& pieces() const { return pieces_; }
  // [from, from + count) copied out.
  std::vector<found_string> slice(size_t from, size_t count) const;
  void append(const found_string* first, const found_string* last);
  // A block's strings whole, taken over.
  void append(std::vector<found_string>&& strings);

 private:
  std::vector<std::vector<found_string>> pieces_;
  std::vector<size_t> starts_;  // the index of each piece's first string
  size_t size_ = 0;
};

// Whether the text holds the filter, ASCII letters in either case; an empty
// filter is held by every text.
bool holds_filter(std::string_view text, std::string_view filter);

class strings_scan {
 public:
  static constexpr int least_shortest = 1;
  static constexpr int most_shortest = 255;
  static constexpr int default_shortest = 6;
  static constexpr size_t shown_most = 200;
  static constexpr int64_t block = 1 << 20;
  static constexpr int a_thread_each = -1;  // one a core but this one, eight at most
  // Runs of at least `shortest` characters (kept within 1 to 255) from
  // `from` on: a run that goes on before `from` is found from `from`.
  strings_scan(int handle, int64_t size, int64_t from, int shortest = default_shortest);
  ~strings_scan();
  strings_scan(const strings_scan&) = delete;
  strings_scan& operator=(const strings_scan&) = delete;
  // One block more, at least; true once the file is read to its end or a
  // read failed.
  bool step();
  // Steps until `count` strings are found in all, or the end.
  void find_at_least(size_t count);
  // While on, each step hands the next blocks to `threads` threads that
  // read and scan them at once (a few ahead of what is found), and takes
  // in what they found, in order; off, a step reads one block itself,
  // after the blocks already handed out.
  void read_ahead(bool on, int threads = a_thread_each);
  bool failed() const { return failed_; }
  bool over() const { return over_; }
  // The strings found, in the order of their offsets.
  const found_strings& found() const { return found_; }
  // The next byte to read: every string that ends before it is found.
  int64_t reached() const { return pos_; }

  struct work;

 private:
  struct pool;
  // The next block (or hole) to scan, from issued_to_ on; false at the end.
  bool next_block(work& w, bool by_thread);
  void fold(work& w);
  void place(const found_string* strings, size_t n, std::vector<found_string>* whole = nullptr);
  void release(bool all);
  void finish();

  int handle_;
  int64_t size_;
  int64_t pos_;        // every block before it is taken in
  int64_t issued_to_;  // every block before it is read or handed out
  int shortest_;
  bool failed_ = false, over_ = false, ahead_ = false;
  bool holes_ = true;
  int64_t data_until_ = -1;
  // The runs open after the blocks taken in: ASCII, then UTF-16LE at even
  // and at odd offsets; where each began (-1: none) and its characters.
  struct open_run {
    int64_t start = -1;
    int64_t chars = 0;
  };
  open_run open_[3];
  int last_byte_ = -1;  // of the block taken in last, -1 before the first
  // Strings ended but held back while a run that began before them is open.
  std::vector<found_string> held_;
  found_strings found_;
  std::unique_ptr<work> alone_;
  std::unique_ptr<pool> pool_;
};

// The texts to show of the strings, sorted by offset: their first
// shown_most characters, a tab as a blank, read again through the file
// layer a span at a time. A text whose read failed is empty.
std::vector<std::string> read_texts(int handle, const std::vector<found_string>& strings);

}  // namespace morva
