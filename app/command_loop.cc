#include "app/command_loop.h"

#include <cinttypes>
#include <cstdio>

#include "editor/editor_state.h"
#include "editor/file_window.h"
#include "host/file_layer.h"
#include "input/form.h"
#include "input/keyboard.h"
#include "screen/text_util.h"
#include "screen/timing.h"
#include "screen/video.h"
#include "screen/window.h"
#include "tools/ascii_chart.h"
#include "tools/help_window.h"
#include "tools/search.h"
#include "tools/settings.h"

namespace morva {

namespace {

constexpr char read_only_refusal[] = "Read-only file, no editing allowed!!";
constexpr char undo_off_screen[] = "The byte to take back is off the screen, widen the lines!!";
constexpr int min_width = 1;
constexpr int width_step = 10;

editor_state_t& s = editor_state;

int line_column() {
  return s.cursor_col + s.scroll_col - 1;
}
int window_index() {
  return (s.cursor_row - byte_area_top) * s.display_width + s.cursor_col + s.scroll_col - 2;
}
int64_t page() {
  return static_cast<int64_t>(s.display_lines) * s.display_width;
}

void offer_to_save() {
  if (s.modified) save_changes();
}

void reload() {
  load_window();
  paint_window();
}

void show_position() {
  // The byte under the cursor as the window holds it (typed or read), not
  // as the screen happens to show it.
  const int i = window_index();
  const int b = i >= 0 && i < window_size() ? s.window_bytes[static_cast<size_t>(i)] : 0;
  put_text_cursor(s.cursor_col, s.cursor_row, attr_normal, "");
  // The window's offset is added last: near the largest offset there is, a
  // sum taken in another order would pass it on the way.
  show_position_row(line_column(), s.window_offset / s.display_width + (s.cursor_row - 4),
                    s.window_offset + window_index(), b);
}

void go_to_start() {
  s.scroll_col = 0;
  s.window_offset = 0;
  s.cursor_col = byte_area_left;
  s.cursor_row = byte_area_top;
  reload();
}

void go_to_end() {
  const int64_t size = s.file_size;
  const int64_t w = s.display_width;
  if (size == 0) {
    go_to_start();
    return;
  }
  const int64_t last = size - 1;
  s.scroll_col = 0;
  s.window_offset = last / (s.display_lines * w) * s.display_lines * w;
  s.cursor_row = byte_area_top + static_cast<int>((last / w) % s.display_lines);
  s.cursor_col = byte_area_left + static_cast<int>(last % w);
  if (s.cursor_col > byte_area_right()) {
    s.scroll_col = s.cursor_col - byte_area_right();
    s.cursor_col = byte_area_right();
  }
  reload();
}

void tab_right() {
  const int target = line_column() + s.tab_spaces;
  if (s.scroll_col + s.cursor_col + s.tab_spaces > s.display_width) return;
  if (s.cursor_col + s.tab_spaces <= byte_area_right()) {
    s.cursor_col += s.tab_spaces;
    return;
  }
  const int most = s.display_width - s.visible_width;
  s.scroll_col = s.scroll_col + s.tab_spaces < most ? s.scroll_col + s.tab_spaces : most;
  s.cursor_col = target - s.scroll_col + 1;
  paint_window();
}

void tab_left() {
  const int target = line_column() - s.tab_spaces;
  if (target < 1) return;
  if (s.cursor_col - s.tab_spaces > 1) {
    s.cursor_col -= s.tab_spaces;
  } else if (s.scroll_col >= s.tab_spaces) {
    s.scroll_col -= s.tab_spaces;
    paint_window();
  } else {
    s.cursor_col -= s.tab_spaces - s.scroll_col;
    s.scroll_col = 0;
    paint_window();
  }
}

void switch_mode() {
  if (s.read_only) {
    error_message(read_only_refusal);
    return;
  }
  s.edit_mode = 1 - s.edit_mode;
  click();
  show_mode();
}

// The terminal changed its size: the screen is laid out anew at once, and
// the byte under the cursor stays under it, the window moving only as far
// as it must. Typed bytes are kept unless the window must move or shrink
// past them; then they are offered for saving first, on the screen at its
// new size, and the window is read again whatever the answer, so that no
// byte shows as typed that is not pending.
void lay_out_anew() {
  const int line = s.cursor_row - byte_area_top;
  const int column = s.cursor_col - byte_area_left + s.scroll_col;
  use_terminal_screen();
  const int lines = lines_for_screen();
  const int visible = visible_width_for_screen();
  const int lines_down = line >= lines ? line - lines + 1 : 0;
  const bool ask = s.modified && (lines_down > 0 || pending_from(lines * max_display_width));
  if (ask) {
    // The window as it stands, in the lines the screen has now; the save
    // itself still sees every line of it.
    const int kept_lines = s.display_lines;
    const int kept_visible = s.visible_width;
    s.display_lines = lines;
    s.visible_width = visible;
    draw_main_frame();
    show_mode();
    draw_header(s.file_name);
    paint_window();
    s.display_lines = kept_lines;
    s.visible_width = kept_visible;
    save_changes();
  }
  s.window_offset += static_cast<int64_t>(lines_down) * s.display_width;
  if (ask || lines_down > 0) {
    fit_window_to_screen(false);
    load_window();
  } else {
    fit_window_to_screen(true);
  }
  s.cursor_row = byte_area_top + line - lines_down;
  // A wider screen shows more of each line: the view scrolls back as far as
  // that allows, and on only as far as the cursor needs.
  const int most_scroll = s.display_width > visible ? s.display_width - visible : 0;
  if (s.scroll_col > most_scroll) s.scroll_col = most_scroll;
  if (column - s.scroll_col >= visible) s.scroll_col = column - visible + 1;
  s.cursor_col = byte_area_left + column - s.scroll_col;
  draw_main_frame();
  show_mode();
  draw_header(s.file_name);
  paint_window();
}

void set_width(int width) {
  s.display_width = width;
  paint_window();
}

// Acts on one key; false when the key is none of the commands.
bool command(key_code key) {
  switch (key) {
    case key_up:
      if (s.cursor_row == byte_area_top && s.window_offset > 0) {
        offer_to_save();
        s.window_offset -= s.display_width;
        reload();
      }
      if (s.cursor_row > byte_area_top) --s.cursor_row;
      return true;
    case key_down:
      if (s.cursor_row == byte_area_bottom()) {
        offer_to_save();
        s.window_offset += s.display_width;
        reload();
      }
      if (s.cursor_row < byte_area_bottom()) ++s.cursor_row;
      return true;
    case key_left:
      if (s.cursor_col == byte_area_left && s.scroll_col > 0) {
        --s.scroll_col;
        paint_window();
      }
      if (s.cursor_col > byte_area_left) --s.cursor_col;
      return true;
    case key_right:
      if (s.cursor_col - 1 == s.display_width) return true;
      if (s.cursor_col == byte_area_right() && line_column() < s.display_width) {
        ++s.scroll_col;
        paint_window();
      }
      if (s.cursor_col < byte_area_right()) ++s.cursor_col;
      return true;
    case key_home:
      s.cursor_col = byte_area_left;
      if (s.scroll_col > 0) {
        s.scroll_col = 0;
        paint_window();
      }
      return true;
    case key_end:
      if (s.display_width > s.visible_width) {
        s.cursor_col = byte_area_right();
        s.scroll_col = s.display_width - s.visible_width;
        paint_window();
      } else {
        s.cursor_col = s.display_width + 1;
      }
      return true;
    case key_pgup:
      if (s.window_offset == 0) {
        s.cursor_row = byte_area_top;
      } else {
        offer_to_save();
        s.window_offset -= page();
        reload();
      }
      return true;
    case key_pgdn:
      offer_to_save();
      s.window_offset += page();
      reload();
      return true;
    case key_ctrl_pgup:
      offer_to_save();
      go_to_start();
      return true;
    case key_ctrl_pgdn:
      offer_to_save();
      go_to_end();
      return true;
    case key_tab:
      if (s.edit_mode) return false;
      tab_right();
      return true;
    case key_shift_tab:
      tab_left();
      return true;
    case key_f5:
      if (s.display_width > min_width) set_width(s.display_width - 1);
      return true;
    case key_f6:
      if (s.display_width < max_display_width) set_width(s.display_width + 1);
      return true;
    case key_shift_f5:
      if (s.display_width > width_step) set_width(s.display_width - width_step);
      return true;
    case key_shift_f6:
      if (s.display_width < max_display_width - width_step + 1) {
        set_width(s.display_width + width_step);
      }
      return true;
    case key_f3:
      switch_mode();
      return true;
    case key_f4:
      reload();
      return true;
    case key_f1:
      help_window();
      return true;
    case key_f2:
      ascii_chart();
      return true;
    case key_alt_s:
      search_command();
      return true;
    case key_alt_a:
      search_file();
      return true;
    case key_alt_r:
      set_repetitions();
      return true;
    case key_alt_t:
      set_tab_spaces();
      return true;
    case key_resize:
      lay_out_anew();
      return true;
    // Go-to, hex search, backward search and undo: in both modes, like Alt-S.
    case key_alt_g:
      go_to_offset_command();
      return true;
    case key_alt_h:
      hex_search_command();
      return true;
    case key_alt_b:
      search_file_backward();
      return true;
    case key_alt_u:
      switch (undo_edit()) {
        case undo_result::taken_back:
          break;
        case undo_result::nothing:
          refuse_key();
          break;
        case undo_result::off_screen:
          error_message(undo_off_screen);
          break;
      }
      return true;
    default:
      return false;
  }
}

}  // namespace

void command_loop() {
  set_cursor_shape(s.edit_cursor_shape);
  while (last_key != key_esc) {
    if (s.cursor_col - 1 > s.display_width) s.cursor_col = s.display_width + 1;
    show_position();
    get_command_key();
    status_line("");
    if (command(last_key)) continue;
    if (s.edit_mode) {
      edit_byte();
    } else {
      if (last_key != key_esc) error_message("No editing allowed in VIEW mode!!");
      // A running key repetition stops at the first key refused.
      end_repetition();
    }
  }
  if (s.modified) save_changes();
  file_close(s.data_file);
  s.data_file = -1;
  last_key = key_enter;
}

void edit_byte() {
  key_code k = last_key;
  if (k == key_alt_z) {
    k = 0;
    last_key = 0;
  }
  if (k >= 0) {
    const int i = window_index();
    if (i >= 0 && i < window_size()) {
      write_window_byte(i, static_cast<uint8_t>(k));
      copy_to_screen(s.cursor_col, s.cursor_row, 1, 1, s.window_cells.data() + i * 2);
    }
    if (s.cursor_col == byte_area_right() && s.display_width > s.visible_width &&
        line_column() < s.display_width) {
      ++s.scroll_col;
      paint_window();
    } else if (line_column() == s.display_width && s.cursor_row < byte_area_bottom()) {
      if (s.scroll_col != 0) {
        s.scroll_col = 0;
        paint_window();
      }
      s.cursor_col = byte_area_left;
      ++s.cursor_row;
    } else if (s.cursor_col < byte_area_right() && s.cursor_col - 1 < s.display_width) {
      ++s.cursor_col;
    }
  } else {
    error_message("Not a valid charater for editing");
  }
  if (last_key == key_esc) last_key = key_enter;
}

}  // namespace morva
