#include "host/keys.h"

namespace morva {

key_code alt_letter_key(int c) {
  // Scan codes of the letter keys, A to Z, on the PC keyboard's rows.
  static const uint8_t scan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                   49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
  if (c < 'A' || c > 'Z') return 0;
  return static_cast<key_code>(-scan[c - 'A']);
}

}  // namespace morva
