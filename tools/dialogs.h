// The small one-field dialogs: key repetitions, the tab step, going to an
// offset, and a file name.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/editor_state.h"
#include "core/intent.h"
#include "host/keys.h"

namespace morva {

// Each dialog is shown as a pop-up that the editor puts up, and what
// follows it is the intent it gives.
// Alt-R: a number of repetitions, then the key to repeat that many times
// (the repetition starts once the dialog is down); none when the dialog was
// left, or the key was Alt-R itself.
intent repetition_dialog(editor_state_t& s);
// Alt-T: the step of Tab and Shift-Tab.
intent tab_spaces_dialog(editor_state_t& s);
// Alt-G: an offset of the file to go to (nothing when the dialog was left,
// or the file has no bytes to go to).
intent go_to_offset_dialog(editor_state_t& s);
// A file name typed in a one-field dialog with the title (as the open-file
// form takes names); `then` gets the name, unless the dialog was left or
// nothing was typed.
intent file_name_dialog(const char* title, const char* keys,
                        std::function<intent(editor_state_t&, const std::string&)> then);
constexpr char save_keys[] = " Enter - Save  Esc - Exit ";

// A number as an offset is written: decimal digits, or 0x and hexadecimal
// digits; offset_not_a_number when the text is no such number, and
// offset_too_large when it is one but past any offset there can be.
constexpr int64_t offset_not_a_number = -1;
constexpr int64_t offset_too_large = -2;
int64_t parse_offset(const char* text);

}  // namespace morva
