// A paste as the keys typing it would give, for the fields that take one.
#pragma once

#include <string>
#include <vector>

#include "host/host.h"
#include "host/keys.h"

namespace morva {

struct typed_key {
  key_code key;
  // Of key_unicode: the character no byte shows (U+FFFD for text that is
  // not UTF-8).
  char32_t character = 0;
};

// Each character of the text as the key that types it: below 128 its own
// code, any other the byte whose glyph it is, or key_unicode with the
// character when no byte shows it.
std::vector<typed_key> keys_of_paste(const std::string& text);

// A paste longer than Morva takes, refused with a word (true): it came
// without its text.
bool refuse_long_paste(const input_event& e);

// The keys a paste types into a field, the status line cleared as for a
// typed key; none for one refused as too long.
std::vector<typed_key> keys_to_type(const input_event& e);

}  // namespace morva
