// Text that comes from outside (file names) as the screen shows it: UTF-8
// when it is valid UTF-8, any other byte as its code page 437 glyph. A cell
// holds one code page 437 glyph, so each character becomes one byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morva {

// What a character shows as when code page 437 has no glyph for it: an
// inverted question mark, which no name can be mistaken for holding.
constexpr uint8_t no_glyph_cell = 0xA8;

// The text's characters: a valid UTF-8 sequence of two to four bytes is one,
// every other byte one of its own.
std::vector<std::string> split_characters(const std::string& text);
// The cell of one such character.
uint8_t cell_of_character(const std::string& character);
// The text as cells, one byte per character, never a NUL.
std::string shown_text(const std::string& text);
// The UTF-8 bytes of a character.
std::string utf8_of(char32_t c);

}  // namespace morva
