// Code page 437: the glyph of every byte, and the way back for typed text.
#pragma once

#include <cstdint>
#include <string>

namespace morva {

// The Unicode character that shows each byte; 0 shows as a blank.
extern const char32_t cp437_glyphs[256];

// The byte whose glyph is c, or -1 when code page 437 has no such character.
int cp437_from_unicode(char32_t c);

// Appends the character as UTF-8 (every glyph lies below U+10000).
void append_utf8(std::string* out, char32_t c);

}  // namespace morva
