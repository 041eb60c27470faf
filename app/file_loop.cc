#include "app/file_loop.h"

#include <cstring>
#include <utility>

#include "app/open_file_form.h"
#include "app/recovery.h"
#include "core/journaled.h"
#include "app/standard_input.h"
#include "app/title_screen.h"
#include "core/drawing.h"
#include "core/editor_state.h"
#include "core/file_window.h"
#include "core/open_file.h"
#include "editor/commands.h"
#include "editor/comparison.h"
#include "editor/editor_mode.h"
#include "host/file_layer.h"
#include "input/event_loop.h"
#include "input/form.h"
#include "input/status_line.h"
#include "screen/video.h"
#include "tools/bookmarks.h"
#include "tools/field_pane.h"
#include "tools/template_pick.h"

namespace morva {

namespace {

bool has_visible_char(const char* s) {
  for (; *s != '\0'; ++s) {
    if (static_cast<unsigned char>(*s) > 32) return true;
  }
  return false;
}

}  // namespace

namespace {

// The open file compared with the second until the user leaves (or asks
// for another second file, which it gives back); the second is closed then.
std::optional<open_file> compare_files(editor_state_t& s, open_file second) {
  std::optional<open_file> next;
  // The pane shares no screen with a second file.
  if (s.file.templates) s.file.templates->shown = false;
  s.marks.fields.clear();
  start_journal(second);
  offer_recovery(second);
  open_bookmarks(second);
  {
    comparison c(s, std::move(second));
    fit_window_to_screen(s, false);
    fit_hex_width(s);
    move_to_offset(s, cursor_offset(s));
    load_window(s);
    c.follow();
    auto editor = editor_mode_for(s, &c);
    run_mode(*editor, mode_screen::terminal);
    next = std::move(editor->to_compare);
  }
  s.view.halved = false;
  s.view.area_top = byte_area_top;
  return next;
}

}  // namespace

void edit_file(editor_state_t& s, std::optional<open_file> compare) {
  if (!compare) {
    auto editor = editor_mode_for(s);
    run_mode(*editor, mode_screen::terminal);
    compare = std::move(editor->to_compare);
  }
  while (compare) compare = compare_files(s, std::move(*compare));
  // The template and its pane were this file's: the next opens without.
  s.file.templates.reset();
  s.marks.fields.clear();
  s.view.halved = false;
  end_journal(s.file);
  file_close(s.file.handle);
  s.file.handle = -1;
}

void run_file_loop(editor_state_t& s, const std::string& first_name, int64_t start_offset,
                   int data_source, const std::string& second_name) {
  std::string second = second_name;
  // The form's name field: the name to open next, kept across files. The
  // command line's name is kept whole, since a name cut short could open a
  // different file; one too long for the system is not taken.
  char file_name[file_name_size] = " ";
  if (!first_name.empty() && first_name.size() < sizeof file_name) {
    std::strcpy(file_name, first_name.c_str());
  }
  int direct = has_visible_char(file_name) ? 1 : 0;
  // The title screen and the form keep their fixed 80 x 25 layout; the editor
  // fills the terminal.
  use_fixed_layout();
  // Esc on the title screen ends the program.
  if (!direct && data_source < 0 && title_screen() == key_esc) return;
  for (;;) {
    start_file_cycle(s);
    if (data_source >= 0) {
      // The data piped in, read on the editor's screen.
      use_terminal_screen();
      fit_window_to_screen(s, false);
      draw_main_frame(s, key_bar());
      redraw_status_line();
      const bool opened = open_standard_input(s, data_source);
      data_source = -1;
      if (!opened) continue;
      open_bookmarks(s.file);
    } else {
      use_fixed_layout();
      fit_window_to_screen(s, false);
      draw_main_frame(s, key_bar());
      // A new layout starts from empty cells: the status row is drawn too.
      redraw_status_line();
      const form_result opened = open_file_form(s, file_name, direct);
      direct = 0;
      if (opened == form_result::left) break;
      // The command line's offset belongs to the file it named, opened as
      // named; another file typed in the form opens at its start.
      if (opened != form_result::opened_as_given) start_offset = -1;
      start_journal(s.file);
      offer_recovery(s.file);
      open_bookmarks(s.file);
      use_terminal_screen();
    }
    fit_window_to_screen(s, false);
    fit_hex_width(s);
    draw_main_frame(s, key_bar());
    draw_header(s, s.file.name.c_str());
    load_window(s);
    // The command line's offset, in the file it named.
    if (start_offset >= 0 && start_offset < s.file.size) move_to_offset(s, start_offset);
    start_offset = -1;
    pick_template_at_open(s);
    std::optional<open_file> compare;
    if (!second.empty()) {
      open_file other;
      const bool opened = open_named_file(second.c_str(), s.session.read_only_run, &other);
      second.clear();
      if (opened) compare = std::move(other);
    }
    edit_file(s, std::move(compare));
  }
}

}  // namespace morva
