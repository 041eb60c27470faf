// Reads a fuzzer's input as a stream of choices; past its end every byte
// reads as 0, so a short input is still a whole run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace morva_fuzz {

struct reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool more() const { return at < size; }
  uint8_t byte() { return at < size ? data[at++] : 0; }
  // Up to a NUL byte (passed over) or 64 bytes.
  std::string text() {
    std::string s;
    while (at < size && data[at] != 0 && s.size() < 64) s += static_cast<char>(data[at++]);
    if (at < size) ++at;
    return s;
  }
};

}  // namespace morva_fuzz
