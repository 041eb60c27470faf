// The editor's screen drawn from its record: the frame with the key bar,
// the header, the byte area, the selection, the mode badge.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/editor_state.h"
#include "core/file_window.h"

namespace morva {

// A key on the frame's bottom edge, as the command table gives it: its
// name, what it does there in VIEW and in EDIT mode (empty: not shown in
// that mode), and whether it stands at the right end.
struct key_bar_key {
  std::string key;
  std::string view_label;
  std::string edit_label;
  bool right = false;
};

// What kind of byte it is, for its colour when classes are shown.
enum class byte_class { nul, printable, whitespace, control, high };
byte_class class_of(uint8_t byte);
// The attribute a byte is shown in: normal, or bright when typed; with
// classes shown, the colour of its class (bright when typed).
uint8_t byte_attr(const editor_state_t& s, uint8_t byte, bool typed);
// The attribute of a selected byte: its own, readable with byte classes on
// or off, bright when it is typed.
uint8_t selected_attr(bool typed);
// A byte of a counted match: black on brown (bright white on it when
// typed), underlined on a screen without colour.
uint8_t match_attr(bool typed);
// For each byte of the window, 1 where an occurrence of the counted search
// covers it (none while no count stands).
std::vector<uint8_t> counted_matches(const editor_state_t& s);
// A byte of a field of the field pane's level: shade 0 and 1 in turn (grey
// on blue, on green), 2 the field at the pane's cursor, bright; without
// colour, underlined, plain and reverse. Typed bytes are yellow (bright
// without colour).
uint8_t field_attr(uint8_t shade, bool typed);
// For each byte of the window, 1 + the shade of the field that covers it,
// 0 where none does (all 0 while the pane is not shown).
std::vector<uint8_t> field_shades(const editor_state_t& s);
// The selected range's first offset and length in the frame's top edge, or
// the edge alone.
void show_selection(const editor_state_t& s);
// Shows display_width and copies the display lines onto the byte area.
void paint_window(const editor_state_t& s);
void draw_header(const editor_state_t& s, const char* name);
// The cursor on its cell, and the header's row of its column, line, offset
// and byte.
void show_position(const editor_state_t& s);
// The whole editor screen at the screen's size now: frame, mode, header,
// the window as it stands in the lines that fit, the status line.
void draw_editor_screen(editor_state_t& s, const std::vector<key_bar_key>& bar);
// The frame, the title, the rule under the header, the badge and the key
// bar of the mode.
void draw_main_frame(const editor_state_t& s, const std::vector<key_bar_key>& bar);
// The header's row of the cursor's column, line and offset and the byte's
// value. Every digit of a value is shown: a value longer than its field
// moves what follows along the row.
void show_position_row(int64_t column, int64_t line, int64_t offset, int byte);
// The mode badge.
void show_mode(const editor_state_t& s);

}  // namespace morva
