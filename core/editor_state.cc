/*
 * Sizes the byte area from the screen and puts the editor's record into its starting states.
 * set_defaults resets the whole run, clipboard and search history included; start_file_cycle
 * resets what belongs to one file and leaves the session and the display settings alone. Sizes are
 * worked out at the call, so a resize needs them asked for again.
 */
#include "core/editor_state.h"

#include <algorithm>
#include <iterator>

#include "host/host.h"
#include "input/event_loop.h"
#include "input/status_line.h"

namespace morva {

int lines_for_screen(const editor_state_t& s) {
  // Rows 1 to 4 are the header; the frame's bottom row and the status line
  // are the last two.
  const int lines = screen_rows - 6;
  // 25 rows give 19 lines; halved, (19 - 1) / 2 = 9, one line going to the divider.
  return s.view.halved ? (lines - 1) / 2 : lines;
}

int visible_width_for_screen() {
  return screen_cols - 2;
}

int start_display_width() {
  int cols = 0, rows = 0;
  host().terminal_size(&cols, &rows);
  // Asks the host, not screen_cols: 80 columns give 78 bytes, 600 are capped at 500.
  const int visible = (cols < min_cols ? min_cols : cols) - 2;
  return visible < max_display_width ? visible : max_display_width;
}

void set_defaults(editor_state_t& s) {
  s.window.offset = 0;
  s.file.size = 0;
  s.view.area_top = byte_area_top;
  s.view.halved = false;
  // Must follow halved, which it reads, and precede the assigns below, which window_size sizes
  // from display_lines: 19 lines make 9500 bytes.
  s.view.display_lines = lines_for_screen(s);
  s.view.visible_width = visible_width_for_screen();
  s.window.bytes.assign(static_cast<size_t>(window_size(s)), 0);
  s.window.pending.assign(static_cast<size_t>(window_size(s)), 0);
  s.window.typed.assign(static_cast<size_t>(window_size(s)), 0);
  s.window.history.clear();
  s.view.display_width = start_display_width();
  s.view.cursor = 0;
  s.view.scroll_col = 0;
  s.view.hex = false;
  s.view.hex_width = 0;
  s.view.glyph_pane = true;  // the glyph pane first, as in the glyph view
  s.view.half_typed = -1;
  s.view.mark = -1;
  s.session.classes = false;
  s.session.clipboard.clear();
  s.window.modified = 0;
  s.edit_mode = 0;
  s.file.read_only = 0;
  s.session.tab_spaces = 8;
  s.file.handle = -1;
  s.session.chart_col = 21;
  s.session.chart_row = 6;
  s.session.chart_top_code = 0;
  s.session.repeat_setting = 1;
  std::fill(std::begin(s.session.search_bytes), std::end(s.session.search_bytes), 0);
  std::fill(std::begin(s.session.search_masks), std::end(s.session.search_masks), 0);
  s.session.search_length = 0;
  s.session.search_form = session_record::text_form::bytes;
  marks_of_another_file(s);
  s.session.search_history.clear();
  s.session.search_ignore_case = 0;
  s.session.search_exact = 0;
  s.session.read_only_run = false;
  end_repetition();
}

void start_file_cycle(editor_state_t& s) {
  s.window.offset = 0;
  s.edit_mode = 0;
  s.file.read_only = 0;
  s.file.piped = false;
  // Drops only the count and the search range; the last search itself stays for repeating in this
  // file.
  marks_of_another_file(s);
  s.view.scroll_col = 0;
  s.window.modified = 0;
  s.view.cursor = 0;
  s.view.half_typed = -1;
  s.view.mark = -1;
  s.view.last_click = -1;
}

}  // namespace morva
