// Which structure template reads the open file: the one the command line
// named (-t), else the first of the user's folder and the installed ones
// whose first field's contents (or valid) matches the file, else one whose
// meta/file-extension is the file's. Announced as the file opens, never
// shown unasked; Shift-F4 lists them all to choose another, or none.
#pragma once

#include <string>
#include <vector>

#include "core/editor_state.h"
#include "core/intent.h"

namespace morva {

struct template_choice {
  std::string path;
  std::string id;       // empty for one that cannot be read
  bool picked = false;  // its magic or its extension is the file's
};

// Every template of the folders, those picked for the open file first (by
// magic before by extension), each group in the folders' order.
std::vector<template_choice> template_choices(const editor_state_t& s);

// As the file opens: the template picked for it, kept in s.file.templates
// and said on the status line; a named one that cannot be read says its
// file, line and column.
void pick_template_at_open(editor_state_t& s);

// Shift-F4: the list over the editor; Enter on one shows its fields, on
// "none" the pane goes with the template.
intent template_list_command(editor_state_t& s);

}  // namespace morva
