#include "screen/shown_text.h"

#include "host/cp437.h"

namespace morva {

namespace {

bool continuation(unsigned char b) {
  return (b & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence at text[i] of two bytes or more, 0
// when there is none: no overlong forms, no surrogates, nothing past U+10FFFF.
size_t sequence_length(const std::string& text, size_t i) {
  const size_t left = text.size() - i;
  auto at = [&text, i](size_t k) { return static_cast<unsigned char>(text[i + k]); };
  const unsigned char b = at(0);
  if (b >= 0xC2 && b <= 0xDF) return left >= 2 && continuation(at(1)) ? 2 : 0;
  if (b >= 0xE0 && b <= 0xEF) {
    if (left < 3 || !continuation(at(1)) || !continuation(at(2))) return 0;
    if (b == 0xE0 && at(1) < 0xA0) return 0;  // overlong
    if (b == 0xED && at(1) > 0x9F) return 0;  // a surrogate
    return 3;
  }
  if (b >= 0xF0 && b <= 0xF4) {
    if (left < 4 || !continuation(at(1)) || !continuation(at(2)) || !continuation(at(3))) return 0;
    if (b == 0xF0 && at(1) < 0x90) return 0;  // overlong
    if (b == 0xF4 && at(1) > 0x8F) return 0;  // past U+10FFFF
    return 4;
  }
  return 0;
}

char32_t decode(const std::string& s) {
  const auto b = [&s](size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(s[k])); };
  switch (s.size()) {
    case 2:
      return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3:
      return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    case 4:
      return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
    default:
      return b(0);
  }
}

}  // namespace

std::vector<std::string> split_characters(const std::string& text) {
  std::vector<std::string> out;
  for (size_t i = 0; i < text.size();) {
    const size_t n = sequence_length(text, i);
    const size_t take = n == 0 ? 1 : n;
    out.push_back(text.substr(i, take));
    i += take;
  }
  return out;
}

uint8_t cell_of_character(const std::string& character) {
  if (character.size() == 1) {
    // A byte of its own, control bytes too, shows as its glyph; NUL ends
    // strings on the screen and shows as the blank it is drawn as.
    const auto b = static_cast<uint8_t>(character[0]);
    return b == 0 ? ' ' : b;
  }
  const int cell = cp437_from_unicode(decode(character));
  return cell > 0 ? static_cast<uint8_t>(cell) : no_glyph_cell;
}

std::string shown_text(const std::string& text) {
  std::string out;
  for (const std::string& c : split_characters(text))
    out.push_back(static_cast<char>(cell_of_character(c)));
  return out;
}

std::string utf8_of(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
  return out;
}

}  // namespace morva
