// The checksums and digests of a range or of the whole file, made by the
// libraries made for each (zlib, OpenSSL's libcrypto, xxHash), in one pass
// over the bytes, and the pop-up that shows them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/editor_state.h"
#include "core/intent.h"
#include "host/file_layer.h"

namespace morva {

enum class checksum_kind { crc32, adler32, md5, sha1, sha256, sha512, xxh3_64 };
constexpr int checksum_kinds = 7;

// One result: its name and its value, as the bytes that make it in the
// order they are written down (a CRC's most significant byte first).
struct checksum_value {
  const char* name;
  std::vector<uint8_t> bytes;
  std::string hex() const;
};

// Every kind asked for, fed the bytes in order, a block at a time.
class checksummer {
 public:
  explicit checksummer(std::vector<checksum_kind> kinds = all());
  ~checksummer();
  checksummer(const checksummer&) = delete;
  checksummer& operator=(const checksummer&) = delete;

  void update(const uint8_t* bytes, size_t count);
  // The values, in the order of the kinds; the checksummer is done with.
  std::vector<checksum_value> finish();

  static std::vector<checksum_kind> all();
  static const char* name_of(checksum_kind kind);

 private:
  struct state;
  std::unique_ptr<state> state_;
};

// The checksums of [first, first + count) of the open file as the screen
// shows it (typed bytes included), made a block at a time. Each block is
// read once, here, and the kinds are made from it on `threads` threads of
// their own at once (the kinds shared among them in turn), while the next
// block is read: a few blocks are in hand at a time. With no thread they
// are made in turn here. By default a thread each where the process may
// run on more than one core.
class checksum_scan {
 public:
  static constexpr int a_thread_each = -1;
  checksum_scan(const editor_state_t& s, int64_t first, int64_t count,
                std::vector<checksum_kind> kinds = checksummer::all(), int threads = a_thread_each);
  // Every thread stopped, whatever it was making (Esc, a failed read).
  ~checksum_scan();
  checksum_scan(const checksum_scan&) = delete;
  checksum_scan& operator=(const checksum_scan&) = delete;
  // One block more; true once all are in, or a read failed (or was ignored
  // at the device-error prompt: no value is made of bytes not read).
  bool step();
  bool failed() const { return failed_; }
  // Whether typed bytes were among them.
  bool typed() const { return typed_; }
  int64_t done() const { return done_; }
  // The values, in the order of the kinds, once every thread has made its
  // own of every block.
  std::vector<checksum_value> finish();
  // How many threads make them (0: none, in turn here).
  int threads() const;

 private:
  struct pool;
  const editor_state_t& s_;
  int64_t first_, count_, done_ = 0;
  std::unique_ptr<checksummer> sums_;  // without threads
  std::unique_ptr<pool> pool_;         // with them
  read_buffer block_;
  bool failed_ = false, typed_ = false;
};

// Alt-D over [first, first + count) of the open file, the typed bytes the
// window holds included: the values made a block at a time, as work with
// its progress on the status line (Esc stops, and nothing is shown), then
// the pop-up, each a mode the editor shows; Up and Down pick a line, Enter
// copies its value (its bytes to Morva's clipboard, its hex digits to the
// terminal's).
intent checksums_of(editor_state_t& s, int64_t first, int64_t count, bool whole_file);

}  // namespace morva
