// Forms: numbered fields described by pattern strings, drawn and edited pass
// by pass, and the navigation between them.
#pragma once

#include <cstdint>
#include <functional>

#include "host/keys.h"
#include "input/text_field.h"

namespace morva {

// A form's progress, pass by pass: 0 in the display pass (every field is
// shown), n while field n is edited, past the field count once it is done.
struct form_pass {
  int16_t field = 0;
};

// The longest value a field edits, and the work copies of it.
constexpr int max_field_width = 255;
constexpr int field_work_size = max_field_width + 1;
constexpr int max_picture = 31;

// Shows field number `field` (label, then value at column + label length)
// in the display pass or, when the pass is at it, edits it and returns the
// key that ended the edit (0 when it was only shown). value: the caller's
// buffer, at least width + 1 bytes.
key_code form_field(const form_pass& pass, int field, field_place place, const char* label,
                    const char* spec, char* value);
key_code form_field(const form_pass& pass, int field, int col, int row, const char* label,
                    const char* spec, char* value);
// A field shown with its label, as a form's display pass shows it.
void show_field(field_place place, const char* label, const char* spec, const char* value);
// The field edited after its label, put up over the modes that are up from
// inside a mode's key: returns at once, and `done` gets the key that ended
// the edit once the field is taken down. value: the caller's, alive until
// then.
void push_field_edit(field_place place, const char* label, const char* spec, char* value,
                     std::function<void(key_code)> done);
// Moves the pass on by the key that ended the field (from the display pass:
// to the first field); true while the form goes on, false at its end. A key
// that moves nowhere is refused.
bool form_navigate(form_pass& pass, key_code key, int count);
// Reads a numeric picture; returns its width.
int parse_numeric_spec(const char* picture, int* digits, int* lead, int* decimals);

}  // namespace morva
