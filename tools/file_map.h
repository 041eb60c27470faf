// The map of a range of the file: the range cut into as many slices as the
// screen has cells, each slice summed up by its bytes (their entropy, their
// share of text, zeros or a hole) and given a class. A first picture comes
// from a sample of each slice, the exact one from a stepped scan of every
// byte; both skip a sparse file's holes unread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "host/file_layer.h"

namespace morva {

// How [first, end) is cut: as many slices as cells, one byte a slice at
// the least (so fewer slices than cells in a short range). Slice i starts
// at first + floor(i * bytes / count), in 64-bit arithmetic, so every byte
// lies in exactly one slice and the sizes differ by one byte at most.
class map_slices {
 public:
  // More cells than this are taken as this many: i * (bytes % count) then
  // stays below 2^62.
  static constexpr int64_t most_cells = int64_t{1} << 31;
  map_slices(int64_t first, int64_t end, int64_t cells);
  int64_t first() const { return first_; }
  int64_t end() const { return first_ + bytes_; }
  int64_t count() const { return count_; }
  // Where slice i starts; start_of(count()) is end().
  int64_t start_of(int64_t i) const;
  int64_t end_of(int64_t i) const { return start_of(i + 1); }
  // The slice that holds the offset, which must lie in [first, end).
  int64_t slice_of(int64_t offset) const;

 private:
  int64_t first_, bytes_, count_;
  int64_t step_ = 0, spare_ = 0;  // bytes / count and bytes % count
};

enum class slice_class { zeros_or_hole, text, structured, compressed, mixed };
// What a slice's summary rests on: nothing yet, a sample of its bytes, or
// every byte of it.
enum class slice_certainty { unknown, estimated, exact };

// The limits between the classes, in the order they are tried. English
// text, a binary's code, tables of small integers, zlib's output and random
// bytes lie well apart from them (tests/file_map_test.cc measures each):
// in slices of 4 KiB, zlib's output and random bytes above 7.8 bits a
// byte, a binary's code 5.2 to 6.3 (in 1 KiB, 4.8 to 5.6), four-byte
// integers below 100 about 2.4. Text is mostly printable: a little of
// UTF-8 or of other bytes may be mixed in.
constexpr double text_share_least = 0.85;
constexpr double compressed_bits_least = 7.3;
constexpr double structured_bits_below = 5.0;
// Fewer bytes than this cannot reach near 8 bits a byte (n bytes have at
// most log2(n) bits), nor show low entropy by more than their fewness: a
// smaller slice is zeros, text or mixed.
constexpr int64_t entropy_bytes_least = 1024;

using byte_counts = uint64_t[256];

// What is known of a slice.
struct slice_summary {
  slice_certainty certainty = slice_certainty::unknown;
  slice_class kind = slice_class::mixed;
  double entropy = 0;     // bits a byte, 0 to 8
  double text_share = 0;  // printable ASCII, tab, CR and LF among the bytes
  bool hole = false;      // holes only, known without reading
};

// Shannon entropy of the counts, in bits a byte; 0 for no bytes.
double entropy_of(const byte_counts& counts);
// The summary of the counts, as sure as `certainty` says.
slice_summary summarize(const byte_counts& counts, slice_certainty certainty);
// Adds the bytes to the counts, four tables interleaved so that runs of one
// value do not wait on one counter.
void count_bytes(const uint8_t* bytes, int64_t n, byte_counts& counts);

// The slices of a range with what is known of each.
class file_map {
 public:
  file_map(int64_t first, int64_t end, int64_t cells);
  const map_slices& slices() const { return slices_; }
  int64_t count() const { return slices_.count(); }
  const slice_summary& at(int64_t i) const { return summaries_[static_cast<size_t>(i)]; }
  // Kept only when it is surer than what the slice has.
  void learn(int64_t i, const slice_summary& s);

 private:
  map_slices slices_;
  std::vector<slice_summary> summaries_;
};

// The first picture: a sample of each slice read (from its middle, at most
// sample_most bytes, and sample_budget bytes over the whole map whatever
// its size), a slice of holes known from the file system without reading,
// so exact. A step samples a few slices, from `first_slice` on (the one
// after a slice whose read failed).
class map_sample {
 public:
  static constexpr int64_t sample_most = 16 << 10;
  static constexpr int64_t sample_budget = 8 << 20;
  map_sample(int handle, file_map& map, int64_t first_slice = 0);
  // A few slices more; true once all are sampled or a read failed.
  bool step();
  bool failed() const { return failed_; }
  int64_t done() const { return next_; }  // slices: where a read failed, once failed
  int64_t bytes_read() const { return read_; }

 private:
  int handle_;
  file_map& map_;
  int64_t per_slice_;
  int64_t next_ = 0, read_ = 0;
  bool failed_ = false;
  bool holes_ = true;
  int64_t data_from_ = -1, data_until_ = -1;  // the stretch of data last asked
  read_buffer block_;
};

// The exact map: every byte of the range counted into its slice, a block
// at a time, read here (where the device-error prompt may be asked); the
// counting goes to `threads` threads of their own while the next blocks
// are read. Holes are counted as zeros unread, asked once a stretch of
// data. Stopped between steps, the map keeps every slice done; a slice not
// done keeps its sample. It scans the slices [first_slice, end_slice) (-1:
// to the last), so that a scan can go on past a slice whose read failed.
class map_scan {
 public:
  static constexpr int64_t block = 1 << 20;
  static constexpr int a_thread_each = -1;  // one a core but this one, eight at most
  map_scan(int handle, file_map& map, int threads = a_thread_each, int64_t first_slice = 0,
           int64_t end_slice = -1);
  ~map_scan();
  map_scan(const map_scan&) = delete;
  map_scan& operator=(const map_scan&) = delete;
  // One block more; true once the range is done or a read failed.
  bool step();
  // A read fell short or was ignored at the device-error prompt: the slice
  // it was in and those after keep what they had.
  bool failed() const { return failed_; }
  int64_t done() const { return done_; }  // bytes from the first slice's start, of total()
  int64_t total() const;
  int threads() const;

  struct work;  // a block to count, and what it gave

 private:
  struct pool;
  void fold(work& w);
  void count_hole(int64_t from, int64_t to);
  bool read_next(work& w, bool by_thread);

  int handle_;
  file_map& map_;
  int64_t from_, end_;  // the bytes of the slices scanned
  int64_t pos_;         // the next byte to read or skip
  int64_t done_ = 0;  // bytes folded into the map
  bool failed_ = false;
  bool holes_ = true;
  bool discarding_ = false;  // a block failed: those after it are not folded
  int64_t data_until_ = -1;
  // The slice the folding is in, counted so far.
  int64_t open_slice_;
  byte_counts open_counts_ = {};
  bool open_read_ = false;       // some of it was read, not all hole
  std::unique_ptr<work> alone_;  // without threads
  std::unique_ptr<pool> pool_;
};

}  // namespace morva
