// What a search looks for, byte by byte (a value and the bits that do not
// count), made from the last search: text as bytes or as UTF-16, case
// folded or not, or hex bytes with their wildcards.
#pragma once

#include <cstdint>
#include <vector>

#include "core/editor_state.h"
#include "core/matcher.h"

namespace morva {

// The bytes a text search looks for: each typed character (a byte of the
// code page; below 128 its own code) as a UTF-16 code unit in the form's
// byte order, its ASCII letters folded when asked; as the bytes themselves
// for the bytes form.
std::vector<pattern_byte> text_pattern(const uint8_t* typed, int length,
                                       session_record::text_form form, bool fold);
// The most characters a search for the form takes.
int most_characters(session_record::text_form form);
// The pattern of the last search.
std::vector<pattern_byte> search_pattern(const session_record& settings);

}  // namespace morva
