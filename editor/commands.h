// The commands of the byte area: one table of keys, each row naming its key
// for README.md and the manual page, giving its help line and saying what
// the key wants done.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/drawing.h"
#include "core/editor_state.h"
#include "core/intent.h"
#include "host/host.h"

namespace morva {

// Byte classes refused on a terminal without colour.
constexpr char no_colours[] = "No colours on this terminal, byte classes stay off!!";

// The modes a row works in.
constexpr uint8_t in_view = 1;
constexpr uint8_t in_edit = 2;
constexpr uint8_t in_both = in_view | in_edit;

// One row of the command table: see commands.cc.
struct command_row {
  key_code key;
  const char* name;
  uint8_t modes;
  const char* help;
  // What the key wants done; the editor mode works it out.
  std::function<intent(editor_state_t&)> run;
  // The help line in the hex view, where it differs.
  const char* hex_help = nullptr;
  // For input that carries more than its key (a paste, a mouse report):
  // what it wants done, in place of `run`.
  std::function<intent(editor_state_t&, const input_event&)> run_input = nullptr;
  // Its place on the key bar, "KEY-LABEL", in the modes it works in (in
  // EDIT mode `bar_edit` where it differs), and whether at the right end.
  const char* bar = nullptr;
  const char* bar_edit = nullptr;
  bool bar_right = false;
};

// The row of the table for the input in the mode the record is in, or
// none.
const command_row* row_for(const std::vector<command_row>& table, const editor_state_t& s,
                           key_code key);

// A command's key, its name as the documentation gives it, and its help
// line (nullptr when the help window does not list it).
struct command_name {
  key_code key;
  const char* name;
  const char* help;
};
std::vector<command_name> command_names();

// The key bar, from the command table.
std::vector<key_bar_key> key_bar();

// What one input wants done in the mode the editor is in: its command's,
// or the key typed over the byte (`half`: the offset whose high half the
// key before typed in the hex pane, or -1).
intent command(editor_state_t& s, const input_event& e, int64_t half);

}  // namespace morva
