#include "editor/commands.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <optional>
#include <vector>

#include "core/editor_state.h"
#include "core/file_window.h"
#include "core/hex_view.h"
#include "core/intent.h"
#include "editor/comparison.h"
#include "editor/mouse.h"
#include "editor/range_commands.h"
#include "editor/write_history.h"
#include "input/event_loop.h"
#include "input/status_line.h"
#include "screen/text_util.h"
#include "screen/timing.h"
#include "screen/video.h"
#include "tools/ascii_chart.h"
#include "tools/bookmarks.h"
#include "tools/dialogs.h"
#include "tools/field_pane.h"
#include "tools/help_window.h"
#include "tools/inspector.h"
#include "tools/map_view.h"
#include "tools/run_skip.h"
#include "tools/search.h"
#include "tools/strings_list.h"
#include "tools/template_pick.h"

namespace morva {

namespace {

constexpr char read_only_refusal[] = "Read-only file, no editing allowed!!";
constexpr char undo_off_screen[] = "The byte to take back is off the screen, widen the lines!!";
constexpr int min_width = 1;
constexpr int width_step = 10;
constexpr int hex_width_step = 8;
constexpr char no_panes[] = "Panes are only in the hex view, Alt-X first!!";
constexpr char hex_digits_only[] = "Only hex digits 0-9 and A-F in the hex pane!!";
constexpr char past_the_end[] = "Nothing to overwrite past the end of the file!!";

intent reload(editor_state_t& s) {
  load_window(s);
  return {};
}

intent show_help(editor_state_t& s);

intent switch_mode(editor_state_t& s) {
  if (s.file.read_only) {
    error_message(read_only_refusal);
    return {};
  }
  s.edit_mode = 1 - s.edit_mode;
  click();
  return {};
}

// A new display width: the cursor keeps its cell, on the line's last byte
// when the line no longer reaches it, and the view scrolls sideways no
// further than the new lines need.
void set_width(editor_state_t& s, int width) {
  const view_place at{s.window.offset, s.view.scroll_col, s.view.cursor};
  const int old_width = line_bytes(s);
  (s.view.hex ? s.view.hex_width : s.view.display_width) = width;
  const view_place to = with_width(at, old_width, shape_shown(s));
  s.view.scroll_col = to.scroll_col;
  s.view.cursor = to.cursor;
}

// F5, F6 and with Shift: the width of the view shown, by 1 or by a step
// (10 bytes; 8 in the hex view, whose lines group bytes by 8), only while
// the step fits: 1 to 500 bytes, in the hex view as many as the screen
// shows. The hex window is aligned to the new lines after it.
intent change_width(editor_state_t& s, int direction, bool big) {
  const int step = !big ? 1 : s.view.hex ? hex_width_step : width_step;
  const int most = s.view.hex
                       ? widest_hex_width(hex_offset_digits(s.file.size), s.view.visible_width)
                       : max_display_width;
  const int next = line_bytes(s) + direction * step;
  if (next >= min_width && next <= most) set_width(s, next);
  return {};
}

// Alt-X: the hex view on or off; the cursor stays on its byte.
intent toggle_hex(editor_state_t& s) {
  const int64_t at = cursor_offset(s);
  s.view.hex = !s.view.hex;
  fit_hex_width(s);
  s.view.scroll_col = 0;
  return intent::going_to(at);
}

// Alt-P: the cursor between the hex and the glyph pane of the hex view.
intent switch_pane(editor_state_t& s) {
  if (!s.view.hex) {
    error_message(no_panes);
    return {};
  }
  s.view.glyph_pane = !s.view.glyph_pane;
  return {};
}

// Alt-C: bytes in the colours of their classes, or not.
intent toggle_classes(editor_state_t& s) {
  if (!colours.colour) {
    error_message(no_colours);
    return {};
  }
  s.session.classes = !s.session.classes;
  return {};
}

intent moving(view_move m) {
  return intent::moving(m);
}

intent undo_command(editor_state_t& s) {
  switch (undo_edit(s)) {
    case undo_result::taken_back:
      break;
    case undo_result::nothing:
      refuse_key();
      break;
    case undo_result::off_screen:
      error_message(undo_off_screen);
      break;
  }
  return {};
}

// The hex view shows nothing past the file's end, and takes no byte there:
// the save would drop it.
bool refused_past_end(editor_state_t& s) {
  if (!s.view.hex || cursor_offset(s) < s.file.size) return false;
  error_message(past_the_end);
  return true;
}

// Writes the byte at the cursor and moves on to the next byte: along the
// line, or to the next line's start.
intent edit_byte(editor_state_t& s, uint8_t byte) {
  if (refused_past_end(s)) return {};
  const int i = cursor_index(s);
  if (i >= 0 && i < window_size(s)) write_window_byte(s, i, byte);
  return intent::moving(view_move::next_byte);
}

// A hex digit typed in the hex pane: the high half of the cursor's byte,
// then its low half, after which the cursor moves on. `half` is the offset
// whose high half the key before typed, or -1.
intent type_digit(editor_state_t& s, key_code key, int64_t half) {
  const int digit = hex_digit_value(key);
  if (digit < 0) {
    error_message(hex_digits_only);
    return {};
  }
  if (refused_past_end(s)) return {};
  const int i = cursor_index(s);
  if (i < 0 || i >= window_size(s)) return {};
  const uint8_t byte = s.window.bytes[static_cast<size_t>(i)];
  if (half == cursor_offset(s)) {
    retype_window_byte(s, i, static_cast<uint8_t>((byte & 0xF0) | digit));
    return intent::moving(view_move::next_byte);
  }
  write_window_byte(s, i, static_cast<uint8_t>(digit << 4 | (byte & 0x0F)));
  s.view.half_typed = cursor_offset(s);
  return {};
}

// A key no command takes: typed over the byte in EDIT mode, when it is a
// byte (a hex digit in the hex pane); refused otherwise.
intent type_key(editor_state_t& s, key_code key, int64_t half = -1) {
  if (!s.edit_mode) {
    error_message("No editing allowed in VIEW mode!!");
  } else if (key < 0) {
    error_message("Not a valid charater for editing");
  } else if (s.view.hex && !s.view.glyph_pane) {
    return type_digit(s, key, half);
  } else {
    return edit_byte(s, static_cast<uint8_t>(key));
  }
  return {};
}

// The code picked in the chart is typed, as a key would be.
intent chart_command(editor_state_t& s);

// Shift with a move: the range from where the cursor stood, marked if
// nothing was, to where it goes.
intent extend(editor_state_t& s, view_move move) {
  if (s.view.mark < 0) s.view.mark = cursor_offset(s);
  return intent::moving(move);
}

// Every command of the byte area: its key, the name README.md and the
// manual page give it, the modes it works in, its line in the help window
// (none for the keys every user knows), and what it does. A key no row
// takes is written over the byte in EDIT mode and refused in VIEW mode.
const command_row command_table[] = {
    {key_up, "Up", in_both, nullptr, [](editor_state_t&) { return moving(view_move::up); }},
    {key_down, "Down", in_both, nullptr, [](editor_state_t&) { return moving(view_move::down); }},
    {key_left, "Left", in_both, nullptr, [](editor_state_t&) { return moving(view_move::left); }},
    // One byte on along the line, scrolling sideways at the right edge; none
    // past the line's last byte.
    {key_right, "Right", in_both, nullptr,
     [](editor_state_t&) { return moving(view_move::right); }},
    {key_home, "Home", in_both, nullptr,
     [](editor_state_t&) { return moving(view_move::line_start); }},
    {key_end, "End", in_both, nullptr, [](editor_state_t&) { return moving(view_move::line_end); }},
    {key_pgup, "PgUp", in_both, nullptr,
     [](editor_state_t&) { return moving(view_move::page_up); }},
    {key_pgdn, "PgDn", in_both, nullptr,
     [](editor_state_t&) { return moving(view_move::page_down); }},
    {key_ctrl_pgup, "Ctrl-PgUp", in_both, nullptr,
     [](editor_state_t&) { return intent::jumping_to(0); }},
    // The file's last byte (the start of an empty file).
    {key_ctrl_pgdn, "Ctrl-PgDn", in_both, nullptr,
     [](editor_state_t& s) { return intent::jumping_to(std::max<int64_t>(s.file.size - 1, 0)); }},
    // In EDIT mode Tab is byte 9, written like any other.
    {key_tab, "Tab", in_view, nullptr,
     [](editor_state_t&) { return moving(view_move::tab_right); }},
    {key_shift_tab, "Shift-Tab", in_both, nullptr,
     [](editor_state_t&) { return moving(view_move::tab_left); }},
    // The file is left, and so is a running repetition: the save question
    // and the form that follow read the keyboard.
    {key_esc, "Esc", in_view, nullptr, [](editor_state_t&) { return intent::leaving(); }, nullptr,
     nullptr, "<Esc>-Exit", nullptr, true},
    {key_f1, "F1", in_both, " F1 - Pulls up this help menu.", show_help, nullptr, nullptr,
     "F1-Help"},
    {key_f2, "F2", in_both, " F2 - Pop-Up ASCII Chart.", chart_command, nullptr, nullptr,
     "F2-ASCII"},
    {key_f3, "F3", in_both, " F3 - Switch between Edit/View.", switch_mode, nullptr, nullptr,
     "F3-Edit", "F3-View"},
    {key_f4, "F4", in_both, " F4 - Clear editing changes.", reload, nullptr, nullptr, "F4-Clear"},
    // The arrows are the code page's glyphs 27 and 26.
    {key_f5, "F5", in_both, " F5 - Contract Display Width by 1.",
     [](editor_state_t& s) { return change_width(s, -1, false); }, nullptr, nullptr, "F5-Col \x1b"},
    {key_f6, "F6", in_both, " F6 - Expand Display Width by 1.",
     [](editor_state_t& s) { return change_width(s, 1, false); }, nullptr, nullptr, "F6-Col \x1a"},
    {key_shift_f5, "Shift-F5", in_both, " <Shft> F5 - Contract Display Width by 10.",
     [](editor_state_t& s) { return change_width(s, -1, true); },
     " <Shft> F5 - Contract Display Width by 8."},
    {key_shift_f6, "Shift-F6", in_both, " <Shft> F6 - Expand Display Width by 10.",
     [](editor_state_t& s) { return change_width(s, 1, true); },
     " <Shft> F6 - Expand Display Width by 8."},
    // A search reads the file as the device has it: typed bytes are settled
    // first.
    {key_alt_a, "Alt-A", in_both, " <Alt> A - Repeat search for characters.",
     [](editor_state_t&) {
       return intent::settling_then([](editor_state_t& s) { return search_file(s); });
     }},
    {key_alt_r, "Alt-R", in_both, " <Alt> R - Set number of Key Repetitions.", repetition_dialog},
    {key_alt_s, "Alt-S", in_both, " <Alt> S - Search for ASCII characters.", search_command},
    {key_alt_t, "Alt-T", in_both, " <Alt> T - Set number of tab spaces.", tab_spaces_dialog},
    {key_alt_z, "Alt-Z", in_edit, " <Alt> Z - Place an ASCII zero in file.",
     [](editor_state_t& s) {
       // The hex pane takes hex digits only, a zero byte as "00".
       if (s.view.hex && !s.view.glyph_pane) {
         error_message(hex_digits_only);
         return intent{};
       }
       return edit_byte(s, 0);
     }},
    {key_alt_b, "Alt-B", in_both, " <Alt> B - Repeat search backwards.",
     [](editor_state_t&) {
       return intent::settling_then([](editor_state_t& s) { return search_file_backward(s); });
     }},
    {key_alt_g, "Alt-G", in_both, " <Alt> G - Go to an offset.", go_to_offset_dialog},
    {key_alt_h, "Alt-H", in_both, " <Alt> H - Search for hex bytes.", hex_search_command},
    {key_alt_u, "Alt-U", in_both, " <Alt> U - Undo the last typed byte.", undo_command},
    {key_alt_x, "Alt-X", in_both, " <Alt> X - Hex view on or off.", toggle_hex},
    {key_alt_p, "Alt-P", in_both, " <Alt> P - Hex or glyph pane (hex view).", switch_pane},
    {key_alt_c, "Alt-C", in_both, " <Alt> C - Colour bytes by class.", toggle_classes},
    {key_alt_i, "Alt-I", in_both, " <Alt> I - Data inspector.", inspector_dialog},
    {key_alt_m, "Alt-M", in_both, " <Alt> M - Mark a range (again: unmark).", mark_command},
    {key_alt_k, "Alt-K", in_both, " <Alt> K - Copy the range.", copy_command},
    {key_alt_e, "Alt-E", in_both, " <Alt> E - Copy as C, Python, base64, xxd.", copy_as_command},
    {key_alt_v, "Alt-V", in_both, " <Alt> V - Paste what was copied.", paste_clipboard_command},
    {key_alt_f, "Alt-F", in_both, " <Alt> F - Fill the range with bytes.", fill_command},
    {key_alt_w, "Alt-W", in_both, " <Alt> W - Write the range to a file.", write_range_command},
    {key_alt_d, "Alt-D", in_both, " <Alt> D - Checksums of the range or file.", checksum_command},
    {key_alt_n, "Alt-N", in_both, " <Alt> N - Count and mark the matches.", count_command},
    {key_alt_q, "Alt-Q", in_edit, " <Alt> Q - Replace the matches.", replace_command},
    // Their help lines come after all the others, on the help window's
    // last page.
    {key_shift_up, "Shift-Up", in_both, " <Shft> moves - Extend the range.",
     [](editor_state_t& s) { return extend(s, view_move::up); }},
    {key_shift_down, "Shift-Down", in_both, nullptr,
     [](editor_state_t& s) { return extend(s, view_move::down); }},
    {key_shift_left, "Shift-Left", in_both, nullptr,
     [](editor_state_t& s) { return extend(s, view_move::left); }},
    {key_shift_right, "Shift-Right", in_both, nullptr,
     [](editor_state_t& s) { return extend(s, view_move::right); }},
    {key_shift_home, "Shift-Home", in_both, nullptr,
     [](editor_state_t& s) { return extend(s, view_move::line_start); }},
    {key_shift_end, "Shift-End", in_both, nullptr,
     [](editor_state_t& s) { return extend(s, view_move::line_end); }},
    {key_shift_pgup, "Shift-PgUp", in_both, nullptr,
     [](editor_state_t& s) { return extend(s, view_move::page_up); }},
    {key_shift_pgdn, "Shift-PgDn", in_both, nullptr,
     [](editor_state_t& s) { return extend(s, view_move::page_down); }},
    {key_paste, "paste", in_both, " Paste - At the cursor, or over the range.", nullptr, nullptr,
     [](editor_state_t& s, const input_event& e) { return paste_text_command(s, e); }},
    {key_mouse, "mouse", in_both, " Mouse - Click, drag, Shift-click, wheel.", nullptr, nullptr,
     [](editor_state_t& s, const input_event& e) { return mouse_command(s, e.mouse); }},
    {key_ctrl_right, "Ctrl-Right", in_both, " <Ctrl> Right - Past the run of this byte.",
     [](editor_state_t& s) { return skip_run_command(s, true); }},
    {key_ctrl_left, "Ctrl-Left", in_both, " <Ctrl> Left - Back past the run of it.",
     [](editor_state_t& s) { return skip_run_command(s, false); }},
};

intent chart_command(editor_state_t& s) {
  return ascii_chart(s, [](editor_state_t& t, uint8_t code) {
    // The picked code is a whole byte, in either pane.
    if (t.edit_mode) return edit_byte(t, code);
    return type_key(t, code);
  });
}

// The keys that came after the comparison's: the help lists them last, so
// that its earlier pages keep their lines.
const std::vector<command_row> later_table = {
    // The whole file at a glance.
    {key_f10, "F10", in_both, " F10 - Map of the whole file.",
     [](editor_state_t& s) { return map_command(s, {bookmark_offsets(s), {}}); }},
    {key_shift_f10, "Shift-F10", in_both, " <Shft> F10 - Strings from the cursor on.",
     strings_command},
    // Places of the file named and kept across runs.
    {key_shift_f7, "Shift-F7", in_both, " <Shft> F7 - Set a bookmark at the cursor.",
     set_bookmark_command},
    {key_shift_f8, "Shift-F8", in_both, " <Shft> F8 - Bookmarks: go, rename, delete.",
     bookmarks_command},
    // A write to the file taken back and written again, from its journal.
    {key_f11, "F11", in_both, " F11 - Take back the last write to file.", take_back_command},
    {key_f12, "F12", in_both, " F12 - Write again what F11 took back.", write_again_command},
    {key_alt_j, "Alt-J", in_both, " <Alt> J - The writes of this run.", writes_command},
    // The file's fields, read by a structure template.
    {key_shift_f3, "Shift-F3", in_both, " <Shft> F3 - Field pane of the template.",
     field_pane_command_toggle},
    {key_shift_f4, "Shift-F4", in_both, " <Shft> F4 - Templates: choose one or none.",
     template_list_command},
    {key_shift_f9, "Shift-F9", in_both, " <Shft> F9 - To the offset a field names.",
     go_to_named_offset},
};

// The keys of the pop-ups of the later keys.
const command_name later_dialog_keys[] = {
    {key_f10, "F10", " +, - in F10 - Narrow, widen the map."},
    {'P', "P", " P in Alt-J - The changes as an xxd patch."},
    {key_enter, "Enter", " Enter in Shift-F3 - Open; edit (EDIT)."},
    {key_ctrl_end, "Ctrl-End", " <Ctrl> Home/End in Shift-F3 - First/last."},
    {'4', "4", " 1, 2, 4, 8 in Alt-I - To the offset named."},
};

// A key of the search dialog, which the help lists among the editor's.
const command_name dialog_keys[] = {
    {key_f3, "F3", " F3 in Alt-S - Search as UTF-16 LE or BE."},
};

// Every key the help and the documentation list, in the help's order: the
// editor's, the dialogs' keys, then the comparison's (Alt-O, which starts
// one, first).
std::vector<command_name> listed_keys(bool hex) {
  std::vector<command_name> out;
  const auto add = [&out, hex](const command_row& c) {
    out.push_back({c.key, c.name, hex && c.hex_help ? c.hex_help : c.help});
  };
  for (const command_row& c : command_table) add(c);
  for (const command_name& c : dialog_keys) out.push_back(c);
  add(compare_row);
  for (const command_row& c : comparison::rows(nullptr)) add(c);
  for (const command_row& c : later_table) add(c);
  for (const command_name& c : later_dialog_keys) out.push_back(c);
  return out;
}

intent show_help(editor_state_t& s) {
  std::vector<const char*> lines;
  for (const command_name& c : listed_keys(s.view.hex)) {
    if (c.help != nullptr) lines.push_back(c.help);
  }
  return help_window(std::move(lines));
}

}  // namespace

intent command(editor_state_t& s, const input_event& e, int64_t half) {
  // Esc ends a selection before anything else it does.
  if (e.key == key_esc && clear_mark(s)) return {};
  static const std::vector<command_row> rows = [] {
    std::vector<command_row> all(std::begin(command_table), std::end(command_table));
    all.push_back(compare_row);
    all.insert(all.end(), later_table.begin(), later_table.end());
    return all;
  }();
  if (const command_row* c = row_for(rows, s, e.key))
    return c->run ? c->run(s) : c->run_input(s, e);
  return type_key(s, e.key, half);
}

std::vector<key_bar_key> key_bar() {
  // "KEY-LABEL": the key's name and what it does.
  const auto part = [](const char* text, bool label) {
    const std::string t = text;
    const size_t dash = t.find('-');
    return label ? t.substr(dash + 1) : t.substr(0, dash);
  };
  std::vector<key_bar_key> bar;
  for (const command_row& c : command_table) {
    if (c.bar == nullptr) continue;
    key_bar_key k;
    k.key = part(c.bar, false);
    if (c.modes & in_view) k.view_label = part(c.bar, true);
    if (c.modes & in_edit) k.edit_label = part(c.bar_edit ? c.bar_edit : c.bar, true);
    k.right = c.bar_right;
    bar.push_back(k);
  }
  return bar;
}

const command_row* row_for(const std::vector<command_row>& table, const editor_state_t& s,
                           key_code key) {
  const uint8_t mode = s.edit_mode ? in_edit : in_view;
  for (const command_row& c : table) {
    if (c.key == key && (c.modes & mode) != 0) return &c;
  }
  return nullptr;
}

std::vector<command_name> command_names() {
  return listed_keys(false);
}

}  // namespace morva
