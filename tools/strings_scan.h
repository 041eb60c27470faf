// The runs of printable text in the file, from an offset on: at least N
// characters of ASCII (0x20 to 0x7E, or tab) one a byte, or the same
// characters in UTF-16LE (each followed by a zero byte), read a block at a
// time as they are asked for, holes skipped unread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/file_layer.h"

namespace morva {

enum class string_form { ascii, utf16le };

struct found_string {
  int64_t offset = 0;
  int64_t length = 0;  // in bytes: two a character in UTF-16LE
  string_form form = string_form::ascii;
  // The characters to show, the first shown_most of them, a tab as a blank:
  // never a control byte. Kept by the scan that found it, as long as it
  // lives.
  std::string_view text;
  int64_t characters() const { return form == string_form::utf16le ? length / 2 : length; }
  bool cut() const { return static_cast<int64_t>(text.size()) < characters(); }
};

// Whether the text shown holds the filter, ASCII letters in either case;
// an empty filter is held by every string.
bool holds_filter(const found_string& s, std::string_view filter);

class strings_scan {
 public:
  static constexpr int least_shortest = 1;
  static constexpr int most_shortest = 255;
  static constexpr int default_shortest = 6;
  static constexpr size_t shown_most = 200;
  static constexpr int64_t block = 1 << 20;
  // Runs of at least `shortest` characters (kept within 1 to 255) from
  // `from` on: a run that goes on before `from` is found from `from`.
  strings_scan(int handle, int64_t size, int64_t from, int shortest = default_shortest);
  // One block more; true once the file is read to its end or a read failed.
  bool step();
  // Steps until `count` strings are found in all, or the end.
  void find_at_least(size_t count);
  bool failed() const { return failed_; }
  bool over() const { return over_; }
  // The strings found, in the order of their offsets.
  const std::vector<found_string>& found() const { return found_; }
  // The next byte to read: every string that ends before it is found.
  int64_t reached() const { return pos_; }

 private:
  // A run being read: where it began, how many characters, and the first
  // of them to show.
  struct open_run {
    int64_t start = -1;
    int64_t chars = 0;
    std::string text;
    // Characters of the block being read that are not yet in `text`: from
    // the byte at block index `pending_at` on, one a byte (ASCII) or every
    // second byte (UTF-16LE).
    int64_t pending_at = -1;
    int64_t pending = 0;
  };
  void look_at(const uint8_t* bytes, int64_t n);
  void look_at_bytes(const uint8_t* bytes, int64_t from, int64_t to);
  void look_at_chunks(const uint8_t* bytes, int64_t from, int64_t chunks);
  void runs_in(uint64_t bits, int64_t base, open_run& run, string_form form, int low_byte_shift,
               const uint8_t* bytes);
  void flush(open_run& run, string_form form, const uint8_t* bytes);
  void end_run(open_run& run, string_form form);
  void take(open_run& run, int64_t at, uint8_t c);
  void release(bool all);

  int handle_;
  int64_t size_;
  int64_t pos_;
  int shortest_;
  bool failed_ = false, over_ = false;
  bool holes_ = true;
  int64_t data_until_ = -1;
  open_run ascii_;
  open_run wide_[2];  // UTF-16LE, characters at even and at odd offsets
  // The low byte of a UTF-16LE character whose high byte is in the next
  // block, or -1.
  int carried_ = -1;
  // No run that is not yet looked at starts before this offset: a string
  // that ends before it, with no open run before it, is found at once.
  int64_t unseen_from_ = 0;
  // Strings ended but held back while a run that began before them is open.
  std::vector<found_string> held_;
  std::vector<found_string> found_;
  // The texts of the strings found, one after another in blocks that stay
  // where they are: a string of its own for each would cost an allocation.
  std::string_view keep(const std::string& text);
  std::vector<std::unique_ptr<char[]>> texts_;
  char* text_end_ = nullptr;
  size_t text_room_ = 0;
  read_buffer block_;
};

}  // namespace morva
