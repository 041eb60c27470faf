#include "core/search_pattern.h"

#include "host/cp437.h"

namespace morva {

std::vector<pattern_byte> text_pattern(const uint8_t* typed, int length,
                                       session_record::text_form form, bool fold) {
  using text_form = session_record::text_form;
  std::vector<pattern_byte> out;
  const auto letter = [fold](uint32_t c) -> pattern_byte {
    const bool folded = fold && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
    return {static_cast<uint8_t>(folded ? (c | 0x20) : c), static_cast<uint8_t>(folded ? 0x20 : 0)};
  };
  for (int i = 0; i < length; ++i) {
    const uint8_t b = typed[i];
    if (form == text_form::bytes) {
      out.push_back(letter(b));
      continue;
    }
    // A character stands for the glyph it shows (the glyph of byte 1, a
    // smiling face, is U+263A), but for the control codes a keyboard types
    // as themselves: Tab, line feed, Enter and Esc, and byte 0, shown blank.
    // Every glyph of the code page lies in the Basic Multilingual Plane: one
    // code unit each.
    const bool control = b == 0 || b == '\t' || b == '\n' || b == '\r' || b == 27;
    const uint32_t unit =
        (b >= 32 && b < 127) || control ? b : static_cast<uint32_t>(cp437_glyphs[b]);
    const pattern_byte low = unit < 128 ? letter(unit) : pattern_byte{uint8_t(unit & 0xFF), 0};
    const pattern_byte high = {static_cast<uint8_t>(unit >> 8), 0};
    if (form == text_form::utf16le) {
      out.push_back(low);
      out.push_back(high);
    } else {
      out.push_back(high);
      out.push_back(low);
    }
  }
  return out;
}

int most_characters(session_record::text_form form) {
  return form == session_record::text_form::bytes ? max_search_length : max_search_length / 2;
}

std::vector<pattern_byte> search_pattern(const session_record& settings) {
  if (!settings.search_exact) {
    return text_pattern(settings.search_bytes, settings.search_length, settings.search_form,
                        settings.search_ignore_case != 0);
  }
  std::vector<pattern_byte> pattern;
  for (int i = 0; i < settings.search_length; ++i) {
    pattern.push_back({settings.search_bytes[i], settings.search_masks[i]});
  }
  return pattern;
}

}  // namespace morva
