// Date fields: MM/DD/YY of a two-digit year, typed also as M/D/YY, with
// minus signs, or as MMDDYY; stored as YY/MM/DD by the CI kind.
#pragma once

#include "input/text_field.h"

namespace morva {

constexpr int date_text_size = 9;

// Edits value (at least date_text_size bytes) at place until it is a valid
// date or empty, and leaves it as MM/DD/YY. Returns the key that ended the
// edit.
key_code edit_date_field(field_place place, char* value);
// Tests a date and, when valid, rewrites it as MM/DD/YY. An invalid text is
// left taken apart.
bool normalise_date(char* text);
bool all_digits(const char* text);
// MM/DD/YY to YY/MM/DD and back; a blank date gives an empty one.
void date_to_stored(const char* date, char* out);
void date_from_stored(const char* stored, char* out);

}  // namespace morva
