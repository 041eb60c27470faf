// The one line editor: edits a caller's string in place in a field at a
// given place, until a key it does not handle ends the edit.
#pragma once

#include <functional>

#include "host/keys.h"
#include "screen/video.h"

namespace morva {

// The row of a field or question that stands on the status line: the
// screen's last row, wherever a resize puts it.
constexpr int status_line_row = 0;

// Where a field's first cell is, as in the 80 x 25 layout, worked out anew
// at every size: a pop-up's field moves with its box, and a field on
// status_line_row with the last row.
struct field_place {
  int col;
  int row;
  bool in_popup = false;
  // The label's colour: a question's own, or (-1) the scheme's on the
  // window the field is in.
  int label_attr = -1;
  // The cursor while the field is edited: the text cursor, unless the
  // dialog it is in shows none.
  cursor_style cursor = cursor_style::text;
  int screen_col() const;
  int screen_row() const;
  // The place `cells` columns on.
  field_place after(int cells) const { return {col + cells, row, in_popup, label_attr, cursor}; }
};

// Edits text (a buffer of at least width + 1 bytes, or of its own length + 1
// when that is longer) in a field width columns wide at place. Only
// characters of allowed are taken; an empty set takes any printable one;
// with upper, typed letters are upper-cased. The first typed key replaces
// the value. Returns the key that ended the edit.
key_code edit_text_field(field_place place, int width, const char* allowed, char* text,
                         bool upper = false);
// The same edit put up over the modes that are up, from inside a mode's
// key: it returns at once, and `done` gets the key that ended the edit once
// the field is taken down. text: the caller's, alive until then.
void push_text_field(field_place place, int width, const char* allowed, char* text, bool upper,
                     std::function<void(key_code)> done);

}  // namespace morva
