// Numeric fields: typed with the text editor, then checked against the
// range and the picture, and formatted.
#pragma once

#include <functional>

#include "input/text_field.h"

namespace morva {

// Edits value (a buffer of field_work_size bytes) until it is a number in
// [lowest, highest] that fits picture, or blank, at place. picture is
// upper-cased in place. Returns the key that ended the edit.
key_code edit_numeric_field(field_place place, char* value, char* picture, float lowest,
                            float highest);

// The same edit put up over the modes that are up, from inside a mode's
// key; `done` gets the key that ended it once the value passes. value and
// picture: the caller's, alive until then.
void push_numeric_field(field_place place, char* value, char* picture, float lowest, float highest,
                        std::function<void(key_code)> done);

int count_integer_digits(const char* s);
int count_decimal_digits(const char* s);
int count_char(const char* s, char c);
void replace_char(char* s, char from, char to);

}  // namespace morva
