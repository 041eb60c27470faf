/*
 * Turns pasted UTF-8 text into the keys a field's editor takes one by one. keys_to_type() clears
 * the status line, stops at an oversized paste and otherwise hands the text to keys_of_paste().
 */
#include "input/pasted_keys.h"

#include <cstdio>

#include "host/cp437.h"
#include "host/key_decoder.h"
#include "input/status_line.h"

namespace morva {

std::vector<typed_key> keys_of_paste(const std::string& text) {
  std::vector<typed_key> keys;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<uint8_t>(text[i]);
    if (lead < 0x80) {
      keys.push_back({lead});
      ++i;
      continue;
    }
    const int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    char32_t c = more == 3 ? lead & 0x07 : more == 2 ? lead & 0x0F : lead & 0x1F;
    // The test of more comes first, as -1 marks a byte that cannot lead; the size test keeps the
    // loop's reads inside the text.
    bool whole = more > 0 && lead < 0xF8 && i + static_cast<size_t>(more) < text.size();
    for (int k = 1; whole && k <= more; ++k) {
      const auto b = static_cast<uint8_t>(text[i + static_cast<size_t>(k)]);
      whole = (b & 0xC0) == 0x80;
      c = (c << 6) | (b & 0x3F);
    }
    // The shortest form only.
    const char32_t least = more == 3 ? 0x10000 : more == 2 ? 0x800 : 0x80;
    // Only one byte is skipped, so C3 41 gives U+FFFD and then the A.
    if (!whole || c < least) {
      keys.push_back({key_unicode, 0xFFFD});
      ++i;
      continue;
    }
    // C3 BC becomes U+00FC, which has a byte; U+0142 has none and stays key_unicode.
    const int byte = cp437_from_unicode(c);
    keys.push_back(byte >= 0 ? typed_key{static_cast<key_code>(byte)} : typed_key{key_unicode, c});
    i += static_cast<size_t>(more) + 1;
  }
  return keys;
}

bool refuse_long_paste(const input_event& e) {
  if (!e.too_long) return false;
  char message[96];
  std::snprintf(message, sizeof message, "Paste refused: over %zu bytes, more than Morva takes!!",
                max_paste_bytes);
  error_message(message);
  return true;
}

std::vector<typed_key> keys_to_type(const input_event& e) {
  // Cleared first, or the refusal's own message would be wiped.
  status_line("");
  if (refuse_long_paste(e)) return {};
  return keys_of_paste(e.text);
}

}  // namespace morva
