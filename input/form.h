// Forms: numbered fields described by pattern strings, drawn and edited pass
// by pass, the navigation between them, and one-line questions.
#pragma once

#include <cstdint>

#include "host/keys.h"
#include "input/text_field.h"

namespace morva {

// 0: the display pass; n: field n is edited; above the count: form done.
extern int16_t current_field;
// Field-editing options.
extern uint8_t field_flags;
constexpr uint8_t field_raw = 1;          // trailing blanks kept, Tab is input, no padding
constexpr uint8_t field_leave_full = 2;   // leave the field when it is full
constexpr uint8_t field_clear_first = 4;  // the first typed key replaces the value
constexpr uint8_t field_upper = 8;        // typed letters upper-cased

// The longest value a field edits, and the work copies of it.
constexpr int max_field_width = 255;
constexpr int field_work_size = max_field_width + 1;
constexpr int max_picture = 31;

void reset_form();

// Shows field number `field` (label, then value at column + label length)
// or, when it is the current field, edits it and returns the key that ended
// the edit (0 when it was only shown). value: the caller's buffer, at least
// width + 1 bytes.
key_code form_field(int field, field_place place, const char* label, const char* spec, char* value);
key_code form_field(int field, int col, int row, const char* label, const char* spec, char* value);
// A dialog's one field: shown, or edited, as a form of that one field;
// returns the key that ended an edit (0 when it was only shown).
key_code dialog_field(field_place place, const char* label, const char* spec, char* value,
                      bool edit);
// Moves current_field by the key that ended the field (in the display pass:
// the key that turned to the page); 1 while the form goes on, 0 at its end.
int form_navigate(key_code key, int count, int any_key_ends, int paged, int16_t* page);
// Asks one question at (col, row) in attr; the answer is left in the buffer
// without trailing blanks. Row status_line_row: the screen's last row,
// wherever a resize puts it. Returns Enter, or Esc when the question was
// left (a one-letter question), or the key that ended it.
key_code prompt_answer(int col, int row, uint8_t attr, const char* prompt, const char* spec,
                       char* answer);
// Reads a numeric picture; returns its width.
int parse_numeric_spec(const char* picture, int* digits, int* lead, int* decimals);

}  // namespace morva
