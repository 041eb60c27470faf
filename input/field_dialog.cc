/*
 * Runs a one-field dialog: refresh pushes the field's edit over it, and the edit's end passes its
 * key to edited, which finishes the dialog.
 */
#include "input/field_dialog.h"

#include <cstdio>
#include <cstring>

#include "screen/text_util.h"
#include "screen/video.h"

namespace morva {

field_dialog::field_dialog(field_place place, std::string label, std::string spec,
                           const std::string& value)
    : place_(place), label_(std::move(label)), spec_(std::move(spec)) {
  std::snprintf(value_, sizeof value_, "%s", value.c_str());
}

void field_dialog::draw() {
  draw_box();
  show_field(place_, label_.c_str(), spec_.c_str(), value_);
  place_cursor();
}

void field_dialog::refresh() {
  if (!edit_due_ || finished()) return;
  // Cleared before the push, so a later refresh does not put up a second edit.
  edit_due_ = false;
  push_field_edit(place_, label_.c_str(), spec_.c_str(), value_, [this](key_code k) {
    ended_ = k;
    // Kept relative to the field, so later draws follow it if it moves: column 14 in a field at 10
    // gives 4.
    cursor_shift_ = get_cursor_col() - place_.screen_col();
    edited(k);
  });
}

void field_dialog::edited(key_code) {
  finish();
}

void field_dialog::place_cursor() const {
  goto_xy(place_.screen_col() + cursor_shift_, place_.screen_row());
}

// Trims a copy; value_ keeps its blanks.
std::string field_dialog::trimmed() const {
  char text[field_work_size];
  std::strcpy(text, value_);
  trim_trailing(text);
  trim_leading(text);
  return text;
}

}  // namespace morva
