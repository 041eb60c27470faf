// The field pane: the fields a structure template reads from the open
// file, below the byte area, the tree around the field at the cursor; the
// fields of its level marked in the byte area, and a line that names the
// field under the byte cursor. Read lazily: only what the pane and the
// window show.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/editor_state.h"
#include "core/intent.h"
#include "input/event_loop.h"
#include "tools/ksy_interp.h"

namespace morva {

// The open file's template and the pane's place in its tree.
class template_session {
 public:
  std::string path;   // the template's file
  std::string id;     // its meta/id, or its file's name
  std::string error;  // "FILE:LINE:COL: reason" when it cannot be read
  std::shared_ptr<const ksy::ksy_template> tpl;
  bool shown = false;

  // A struct or an array opened in the pane, the root first.
  struct level {
    ksy::value container;
    std::string path;
    int64_t at = 0;   // the field picked
    int64_t top = 0;  // the first one shown
    // Its count of fields once known: the tree is read again whole when
    // the bytes change.
    mutable int64_t count = -1;
  };
  std::vector<level> levels;
  // What the tree was read from: the file's size and the typed bytes then.
  uint64_t read_for = 0;
  bool read = false;
  // The cursor's offset the pane last followed.
  int64_t followed = -1;
  // After an edit, the field's first byte: the cursor goes back to it.
  int64_t edited_at = -1;
};

// The template at `path`, read (its imports looked for in `folders`); one
// that cannot be read keeps why in `error`.
std::shared_ptr<template_session> open_template(const std::string& path,
                                                const std::vector<std::string>& folders);

// The fields of the pane's level, for the byte area to mark, and the tree
// read again when the file's bytes changed; before each drawing of the
// editor. Nothing while the pane is not shown.
void mark_fields(editor_state_t& s);
// The line and the pane, under the byte area the editor drew.
void draw_field_pane(editor_state_t& s);

// The pane's keys while it is shown: Up, Down, PgUp, PgDn step through the
// fields, Right and Enter open a struct or an array (Enter in EDIT mode
// edits a field's value), Left closes or goes to the parent. None for any
// other key.
std::optional<intent> field_pane_command(editor_state_t& s, const input_event& e);

// Shift-F3: the pane on or off.
intent field_pane_command_toggle(editor_state_t& s);
// Shift-F9: to the offset that the picked integer field names.
intent go_to_named_offset(editor_state_t& s);

// The pane shown again over a template just chosen (none: the pane off).
void show_template(editor_state_t& s, std::shared_ptr<template_session> t);

// What the line above the pane says: the field under the byte cursor with
// its whole path, "ihdr.width = 91 (u4be)"; empty over no field.
std::string field_under_cursor(editor_state_t& s);

// The node picked in the pane, if there is one.
std::optional<ksy::field_node> picked_field(editor_state_t& s);

}  // namespace morva
