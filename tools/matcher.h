// Finding a string of up to 45 bytes in a block of bytes, exactly or with
// the letters a..z and A..Z matching each other, forward or backward.
//
// Two bytes of the string (the first, and the last that differs from it) are
// looked for sixteen positions at a time; only where both are in place is
// the whole string compared. Where that happens too often to pay (a periodic
// string in a periodic block), the rest of the block is searched with
// Knuth-Morris-Pratt, so the work stays linear on every input.
#pragma once

#include <cstddef>
#include <cstdint>

namespace morva {

class matcher {
 public:
  static constexpr int longest = 45;

  matcher(const uint8_t* needle, int length, bool fold);

  // The first position p >= from at which the string lies whole in
  // [0, size) and matches; -1 when there is none.
  int64_t find_forward(const uint8_t* bytes, int64_t size, int64_t from = 0) const;
  // The last position p with p + length <= size at which it matches; -1.
  int64_t find_backward(const uint8_t* bytes, int64_t size) const;

  int length() const { return length_; }

 private:
  bool matches_at(const uint8_t* at) const;
  int64_t kmp_forward(const uint8_t* bytes, int64_t size, int64_t from) const;
  int64_t kmp_backward(const uint8_t* bytes, int64_t size) const;

  int length_;
  bool fold_;
  // Byte i matches b when (b | mask_[i]) == value_[i]: the mask is 0x20 for
  // a folded letter, 0 otherwise.
  uint8_t value_[longest];
  uint8_t mask_[longest];
  int probe_;  // the second byte looked for: the last that differs from the first
  // Failure functions of the string read forward and read backward.
  int next_[longest + 1];
  int back_next_[longest + 1];
};

}  // namespace morva
