// What the comparison's scans share: both files' blocks read by the thread
// that takes them, the holes both files have, and the 64-byte steps.
#pragma once

#include <cstdint>

#include "host/file_layer.h"
#include "host/files.h"

namespace morva {

constexpr int64_t compare_block = int64_t{1} << 20;

// Where, from p on (below `end`), the holes both files have there end: p
// when either has data at p. Zeros agree, so a scan need not read them.
// `holes` is cleared when a file system cannot tell. `*data_until`: up to
// where a file is known to have data from an earlier call, so that a file
// without holes is asked once, not at every block.
int64_t past_common_holes(int handle_a, int64_t size_a, int handle_b, int64_t size_b, int64_t shift,
                          int64_t p, int64_t end, bool* holes, int64_t* data_until);

// The first whole 64-byte step of a and b from step k on where a byte
// differs, and its differing bytes, a bit each; `steps` when none does.
int64_t next_differing_step(const uint8_t* a, const uint8_t* b, int64_t k, int64_t steps,
                            uint64_t* mask);

// Both files' bytes of [at, at + n) (the second's `shift` on), read by the
// thread that takes the piece, each file's as its pages lie (the kernel
// copies into that fastest).
struct pair_read {
  int handle_a = -1, handle_b = -1;
  int64_t at = 0, n = 0, shift = 0;
  read_buffer buffer_a, buffer_b;
  const uint8_t* a = nullptr;
  const uint8_t* b = nullptr;
  // Read on a thread; a read that failed or fell short is read again on the
  // main thread, where the device-error prompt is asked.
  bool read_failed = false;

  bool read_here() {
    uint8_t* ra = buffer_a.room(at, static_cast<size_t>(n));
    uint8_t* rb = buffer_b.room(at + shift, static_cast<size_t>(n));
    a = ra;
    b = rb;
    read_failed = files().read_at_any_thread(handle_a, at, ra, n) != n ||
                  files().read_at_any_thread(handle_b, at + shift, rb, n) != n;
    return !read_failed;
  }
  // On the main thread, as a scan without threads reads: false when a read
  // fell short or the prompt let it pass unread.
  bool read_again() {
    uint8_t* ra = buffer_a.room(at, static_cast<size_t>(n));
    uint8_t* rb = buffer_b.room(at + shift, static_cast<size_t>(n));
    a = ra;
    b = rb;
    read_failed =
        !file_read_exactly(handle_a, at, ra, n) || !file_read_exactly(handle_b, at + shift, rb, n);
    return !read_failed;
  }
};

}  // namespace morva
