// Finding a pattern of up to 45 bytes in a block of bytes, forward or
// backward. Each byte of the pattern is a value and a mask of the bits that
// do not count: none for an exact byte, 0x20 for a letter a..z or A..Z that
// matches either case, a half for a nibble wildcard (4?, ?F), all for ??.
//
// Two bytes of the pattern (its rarest in common files, two that differ
// where it has them) are looked for 64 positions a step, with compares as
// wide as the processor has (16, 32 or 64 bytes), the rarer alone first;
// only where both are in place is the whole pattern compared. Where that happens too often to pay
// (a periodic pattern in a periodic block, wildcards), the rest of the
// block is searched with Shift-And, a bit of state a pattern byte, so the
// work stays linear on every input.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/cores.h"

namespace morva {

// A byte of a pattern: it matches b when (b | mask) == value (value holds
// the mask's bits).
struct pattern_byte {
  uint8_t value;
  uint8_t mask;
};

class matcher {
 public:
  static constexpr int longest = 45;

  matcher(const uint8_t* needle, int length, bool fold);
  matcher(const pattern_byte* pattern, int length);

  // The first position p >= from at which the string lies whole in
  // [0, size) and matches; -1 when there is none.
  int64_t find_forward(const uint8_t* bytes, int64_t size, int64_t from = 0) const;
  // The last position p with p + length <= size at which it matches; -1.
  int64_t find_backward(const uint8_t* bytes, int64_t size) const;

  int length() const { return length_; }

 private:
  void prepare();
  bool matches_at(const uint8_t* at) const;
  // The scans with 32- and 64-byte compares, forward and back, where the
  // processor has them: a match, -1 (none, from the fallback), or go_on
  // with *p where the rest is to be looked at (back: the last position
  // not yet tried).
  static constexpr int64_t go_on = -2;
  int64_t forward_wide(const uint8_t* bytes, int64_t size, int64_t from, int64_t* p,
                       int64_t* work) const;
  int64_t forward_widest(const uint8_t* bytes, int64_t size, int64_t from, int64_t* p,
                         int64_t* work) const;
  int64_t backward_wide(const uint8_t* bytes, int64_t top, int64_t* p, int64_t* work) const;
  int64_t backward_widest(const uint8_t* bytes, int64_t top, int64_t* p, int64_t* work) const;
  int64_t verify_backward(const uint8_t* bytes, int64_t top, int64_t base, uint64_t hits,
                          int64_t* work) const;
  int64_t verify_forward(const uint8_t* bytes, int64_t size, int64_t from, int64_t p, uint64_t hits,
                         int step, int64_t* work) const;
  int64_t shift_and_forward(const uint8_t* bytes, int64_t size, int64_t from) const;
  int64_t shift_and_backward(const uint8_t* bytes, int64_t size) const;

  int length_;
  uint8_t value_[longest];
  uint8_t mask_[longest];
  int anchor_;  // the first byte looked for: the first that is not ??
  int probe_;   // the second: the last that differs from it
  // Bit i of accepts_[b]: byte i of the pattern matches b; of
  // back_accepts_[b]: byte length - 1 - i does.
  uint64_t accepts_[256];
  uint64_t back_accepts_[256];
};

}  // namespace morva
