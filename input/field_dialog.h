// A pop-up of one field: its box, the field shown in it, and the field
// edited over it until the dialog takes the key that ended an edit.
#pragma once

#include <string>

#include "host/keys.h"
#include "input/event_loop.h"
#include "input/form.h"
#include "input/text_field.h"

namespace morva {

class field_dialog : public mode {
 public:
  // The field at `place` (in the pop-up's 80 x 25 layout), with its label,
  // its spec as a form takes it, and the value it opens on.
  field_dialog(field_place place, std::string label, std::string spec, const std::string& value);
  void draw() final;
  // Puts the field's edit up when one is due: when the dialog opens, and
  // after an edit that it asked to have again.
  void refresh() override;
  void take_key(key_code) override {}
  // The key that ended the last edit; the value as it left it.
  key_code ended() const { return ended_; }
  const char* value() const { return value_; }
  // The value without the blanks before and after it.
  std::string trimmed() const;

 protected:
  // The box and whatever the dialog shows beside the field.
  virtual void draw_box() = 0;
  // An edit ended with `key`: the dialog ends with it, unless the dialog
  // says why it cannot take the value and calls edit_again().
  virtual void edited(key_code key);
  void edit_again() { edit_due_ = true; }
  // The cursor as the last edit left it, in the field's row.
  void place_cursor() const;

 private:
  field_place place_;
  std::string label_, spec_;
  char value_[field_work_size];
  key_code ended_ = 0;
  bool edit_due_ = true;
  int cursor_shift_ = 0;  // columns past the field's label
};

}  // namespace morva
