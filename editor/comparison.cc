#include "editor/comparison.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/file_window.h"
#include "core/hex_view.h"
#include "core/journaled.h"
#include "core/open_file.h"
#include "dirbrowse/browser.h"
#include "host/file_layer.h"
#include "host/files.h"
#include "input/status_line.h"
#include "screen/shown_text.h"
#include "screen/video.h"
#include "screen/window.h"
#include "tools/dialogs.h"
#include "tools/difference_modes.h"
#include "tools/bookmarks.h"
#include "tools/difference_scan.h"
#include "tools/map_view.h"

namespace morva {

namespace {

constexpr uint8_t rule_left = 199;
constexpr uint8_t rule_line = 196;
constexpr uint8_t rule_right = 182;
constexpr char arrow_up = '\x1E';
constexpr char arrow_down = '\x1F';
constexpr char same_file[] = "The two names are the same file: no byte differs";

// A differing byte: white on red (bright white when typed); reverse on a
// screen without colour.
uint8_t difference_attr(bool typed) {
  if (!colours.colour) return typed ? 0x7F : 0x70;
  return typed ? 0x4F : 0x47;
}

// For each byte of w's window, 1 where it differs from p's byte `delta`
// bytes on: its value, or one of them past its file's end.
void mark_differences(const editor_state_t& w, const editor_state_t& p, int64_t delta,
                      std::vector<uint8_t>* out) {
  const int64_t size = window_size(w);
  out->assign(static_cast<size_t>(size), 0);
  std::vector<uint8_t> partner(static_cast<size_t>(size), 0);
  const int64_t from = w.window.offset + delta;
  const int64_t lo = std::max<int64_t>(from, 0);
  const int64_t hi = std::min(from + size, p.file.size);
  if (hi > lo) {
    file_read_at(p.file.handle, lo, partner.data() + (lo - from), hi - lo);
    lay_typed_over(p, lo, partner.data() + (lo - from), hi - lo);
  }
  for (int64_t i = 0; i < size; ++i) {
    const bool own = w.window.offset + i >= 0 && w.window.offset + i < w.file.size;
    const bool theirs = from + i >= lo && from + i < hi;
    const auto at = static_cast<size_t>(i);
    (*out)[at] = own != theirs || (own && w.window.bytes[at] != partner[at]);
  }
}

// Paints the differing bytes of a window over what paint_window drew: the
// selection and the cursor's mark in the hex view keep their colours.
void paint_differences(const editor_state_t& w, const std::vector<uint8_t>& differs,
                       bool has_cursor) {
  int64_t first = 0, last = -1;
  if (has_cursor) selected_range(w, &first, &last);
  const int size = static_cast<int>(differs.size());
  const int lines = std::min(w.view.display_lines, size / max_display_width);
  const int wide = line_bytes(w);
  const int digits = hex_offset_digits(w.file.size);
  for (int line = 0; line < lines; ++line) {
    const int row = area_top(w) + line;
    const int shown = w.view.hex ? wide : std::min(wide, w.view.visible_width);
    for (int c = 0; c < shown; ++c) {
      const int i = line * wide + (w.view.hex ? 0 : w.view.scroll_col) + c;
      if (i >= size || differs[static_cast<size_t>(i)] == 0) continue;
      const int64_t offset = w.window.offset + i;
      if (offset >= first && offset <= last) continue;
      const bool own = offset >= 0 && offset < w.file.size;
      const uint8_t attr = difference_attr(own && w.window.typed[static_cast<size_t>(i)] != 0);
      const uint8_t blank[2] = {' ', attr};
      if (w.view.hex) {
        if (has_cursor && i == cursor_index(w)) continue;
        const int hex_col = byte_area_left + hex_digit_col(digits, c);
        const int glyph = byte_area_left + glyph_col(digits, wide, c);
        if (own) {
          paint_attr(attr, hex_col, row, 2, 1);
          paint_attr(attr, glyph, row, 1, 1);
        } else {
          copy_to_screen(hex_col, row, 1, 1, blank);
          copy_to_screen(hex_col + 1, row, 1, 1, blank);
          copy_to_screen(glyph, row, 1, 1, blank);
        }
      } else if (own) {
        paint_attr(attr, byte_area_left + c, row, 1, 1);
      } else {
        // Before the file's start or past its end: a blank, marked.
        copy_to_screen(byte_area_left + c, row, 1, 1, blank);
      }
    }
    // A hex line that starts before the file's start has no offset.
    if (w.view.hex && w.window.offset + line * wide < 0) {
      fill_area(colours.normal, byte_area_left, row, digits, 1);
    }
  }
}

// The other file's window at its offset, which may lie before the file's
// start when the shift puts it there: bytes outside the file read as 0 (and
// are drawn blank).
void load_other_window(editor_state_t& o) {
  const int64_t size = window_size(o);
  std::fill(o.window.bytes.begin(), o.window.bytes.end(), 0);
  std::fill(o.window.pending.begin(), o.window.pending.end(), 0);
  std::fill(o.window.typed.begin(), o.window.typed.end(), 0);
  o.window.history.clear();
  o.window.modified = 0;
  const int64_t lo = std::max<int64_t>(o.window.offset, 0);
  const int64_t hi = std::min(o.window.offset + size, o.file.size);
  if (hi > lo)
    file_read_at(o.file.handle, lo, o.window.bytes.data() + (lo - o.window.offset), hi - lo);
}

// The part of the dividing line for one window: an arrow to it, the
// file's name (its end, at most `room` characters), its size and the
// offset its window starts at.
std::string window_label(const editor_state_t& w, char arrow, size_t room) {
  std::string name = shown_text(w.file.name);
  if (name.size() > room) name = name.substr(name.size() - room);
  return std::string(" ")
      .append(1, arrow)
      .append(" ")
      .append(name)
      .append(" (")
      .append(std::to_string(w.file.size))
      .append(") at ")
      .append(std::to_string(w.window.offset))
      .append(" ");
}

}  // namespace

comparison::comparison(editor_state_t& s, open_file second) : s_(s) {
  same_file_ = files().look_up_name(second.name.c_str(), s.file.handle).open_file;
  if (same_file_) notice_message(same_file);
  other_.file = std::move(second);
  s_.marks.compared_handle = other_.file.handle;
  other_.view = s.view;
  other_.window.offset = 0;
  other_.window.modified = 0;
  s_.view.halved = true;
  other_.view.halved = true;
  other_.edit_mode = 0;
  rows_ = rows(this);
}

comparison::~comparison() {
  s_.marks.compared_handle = -1;
  end_journal(other_.file);
  file_close(other_.file.handle);
}

int64_t comparison::differing_on_screen() const {
  const editor_state_t& w = upper();
  const std::vector<uint8_t>& d = differs_[upper_active_ ? 0 : 1];
  int64_t count = 0;
  const int wide = line_bytes(w);
  const int shown = w.view.hex ? wide : std::min(wide, w.view.visible_width);
  for (int line = 0; line < w.view.display_lines; ++line) {
    for (int c = 0; c < shown; ++c) {
      const size_t i = static_cast<size_t>(line * wide + (w.view.hex ? 0 : w.view.scroll_col) + c);
      if (i < d.size() && d[i] != 0) ++count;
    }
  }
  return count;
}

// The other file's window to the cursor's file's: the same shape, its
// bytes side by side with them (the cursor's offset `delta` bytes on);
// locked, the other file stays and the shift changes instead.
void comparison::follow() {
  s_.view.halved = true;
  if (s_.window.bytes.empty()) return;
  const int lines = s_.view.display_lines;
  const int upper_top = byte_area_top;
  const int lower_top = byte_area_top + lines + 1;
  if (locked_) {
    const int64_t d = other_.view.cursor - s_.view.cursor;
    shift_ = upper_active_ ? d : -d;
  }
  const int64_t d = delta();
  view_state v = s_.view;
  v.area_top = upper_active_ ? lower_top : upper_top;
  v.cursor = std::clamp<int64_t>(s_.view.cursor + d, 0, std::max<int64_t>(other_.file.size - 1, 0));
  v.mark = -1;
  v.half_typed = -1;
  other_.view = v;
  // The other window takes the colours of the cursor's (the search's count
  // and range are the cursor's file's alone).
  other_.session.classes = s_.session.classes;
  other_.session.tab_spaces = s_.session.tab_spaces;
  s_.view.area_top = upper_active_ ? upper_top : lower_top;
  other_.window.offset = s_.window.offset + d;
  fit_window_to_screen(other_, false);
  load_other_window(other_);
  mark_differences(s_, other_, d, &differs_[0]);
  mark_differences(other_, s_, -d, &differs_[1]);
}

void comparison::switch_files() {
  const int64_t cursor = other_.view.cursor;
  std::swap(s_.file, other_.file);
  s_.marks.compared_handle = other_.file.handle;
  std::swap(s_.window, other_.window);
  std::swap(s_.view, other_.view);
  std::swap(differs_[0], differs_[1]);
  upper_active_ = !upper_active_;
  if (s_.file.read_only) s_.edit_mode = 0;
  // The search's count and range were the other file's.
  marks_of_another_file(s_);
  // Same offset as the cursor had, as far as this file goes; a window
  // that started before the file's start starts at it.
  if (s_.window.offset < 0) {
    s_.window.offset = 0;
    load_window(s_);
  }
  move_to_offset(s_, cursor);
}

intent comparison::next_difference(bool back) {
  if (same_file_) {
    notice_message(same_file);
    return intent{};
  }
  return intent::settling_then([this, back](editor_state_t& s) -> intent {
    // Whether the cursor is in a run of differences, as the files hold
    // the bytes now that typed ones are settled.
    const int64_t c = s.view.cursor, d = delta();
    uint8_t mine = 0, theirs = 0;
    const bool has_mine = c < s.file.size && file_read_at(s.file.handle, c, &mine, 1) == 1;
    const bool has_theirs = c + d >= 0 && c + d < other_.file.size &&
                            file_read_at(other_.file.handle, c + d, &theirs, 1) == 1;
    const bool in_run = has_mine != has_theirs || mine != theirs;
    const int64_t from = s.view.cursor;
    return intent::showing<difference_search>(
        [this, &s, d, from, back, in_run] {
          return std::make_unique<difference_search>(s, other_, d, from, back, in_run);
        },
        [this, d](editor_state_t& t, difference_search& search) -> intent {
          status_line("");
          if (search.stopped()) {
            notice_message("Stopped looking for differences");
            return {};
          }
          if (search.failed) {
            error_message("The files could not be read!!");
            return {};
          }
          if (search.found < 0) {
            notice_message("No more differences");
            return {};
          }
          // Both windows go to the difference, the shift kept, whatever the
          // lock.
          const int64_t to =
              search.found >= t.file.size ? std::max<int64_t>(t.file.size - 1, 0) : search.found;
          other_.view.cursor = to + d;
          if (search.found >= t.file.size) {
            // Only the other file has bytes there.
            notice_message("The other file goes on past the end of this one");
          }
          return intent::going_to(to);
        });
  });
}

// The smallest change of the shift, within 64 KiB either way, after which
// the bytes from the cursor on agree with the other file's for 32 bytes
// (as many as the cursor's file has left, when fewer).
void comparison::line_up() {
  constexpr int64_t reach = int64_t{64} << 10;
  constexpr int64_t run = 32;
  const int64_t c = s_.view.cursor;
  const int64_t n = std::min(run, s_.file.size - c);
  if (n <= 0) return;
  std::vector<uint8_t> needle(static_cast<size_t>(n));
  if (file_read_at(s_.file.handle, c, needle.data(), n) != n) return;
  lay_typed_over(s_, c, needle.data(), n);
  const int64_t best =
      nearest_agreement(needle.data(), n, other_.file.handle, other_.file.size, c + delta(), reach);
  if (best < 0) {
    error_message("No shift within 64 KiB either way lines the files up here!!");
    return;
  }
  const int64_t d = best - c;
  shift_ = upper_active_ ? d : -d;
  other_.view.cursor = best;  // where a lock keeps it
  char message[96];
  std::snprintf(message, sizeof message, "Lined up: B %s%" PRId64, shift_ > 0 ? "+" : "", shift_);
  notice_message(message);
}

// The other file's byte at the cursor, or its bytes over the marked range,
// typed over the cursor's file's: as far as the other file has bytes there.
intent comparison::take_theirs() {
  if (s_.file.read_only) {
    error_message("Read-only file, no editing allowed!!");
    return {};
  }
  if (!s_.edit_mode) {
    error_message("No editing allowed in VIEW mode!!");
    return {};
  }
  int64_t first = s_.view.cursor, last = s_.view.cursor;
  const bool range = selected_range(s_, &first, &last);
  last = std::min(last, s_.file.size - 1);
  const int64_t d = delta();
  // The part the other file has, from the first byte on.
  const int64_t from = std::max(first, -d);
  const int64_t to = std::min(last, other_.file.size - 1 - d);
  if (from != first || to < from) {
    error_message("The other file has no byte here!!");
    return {};
  }
  constexpr int64_t most = int64_t{1} << 20;
  if (to - from + 1 > most) {
    error_message("Over 1 MiB: take a smaller range!!");
    return {};
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(to - from + 1));
  const int64_t n = static_cast<int64_t>(bytes.size());
  if (file_read_at(other_.file.handle, from + d, bytes.data(), n) != n) return {};
  if (!range) return intent::writing(from, std::move(bytes));
  s_.view.mark = -1;
  return intent::pasting(from, std::move(bytes));
}

// Every difference of the two files: bytes, runs, the first and the last,
// in the upper file's offsets.
intent comparison::count_differences() {
  if (same_file_) {
    notice_message(same_file);
    return {};
  }
  return intent::settling_then([this](editor_state_t&) -> intent {
    const editor_state_t& a = upper();
    const editor_state_t& b = lower();
    auto count = std::make_shared<difference_count>(a.file.handle, a.file.size, b.file.handle,
                                                    b.file.size, shift_);
    return intent::showing<difference_counting>(
        [count] { return std::make_unique<difference_counting>(*count); },
        [this, count](editor_state_t&, difference_counting& work) -> intent {
          status_line("");
          if (work.stopped()) {
            notice_message("Counting stopped, nothing counted");
            return {};
          }
          if (count->failed()) {
            error_message("Differences not counted: the files could not be read!!");
            return {};
          }
          if (count->bytes() == 0) {
            notice_message("No byte differs");
            return {};
          }
          char message[200];
          const int n = std::snprintf(
              message, sizeof message, "%" PRId64 " byte%s differ%s in %" PRId64 " run%s",
              count->bytes(), count->bytes() == 1 ? "" : "s", count->bytes() == 1 ? "s" : "",
              count->runs(), count->runs() == 1 ? "" : "s");
          const size_t at = static_cast<size_t>(std::max(n, 0));
          if (shift_ == 0) {
            std::snprintf(message + at, sizeof message - at,
                          ", from offset %" PRId64 " to %" PRId64, count->first(), count->last());
          } else {
            // Under a shift the offsets differ: each file's first and last
            // differing byte in its own offsets, or none where it has none of
            // its own (the other file's bytes past its ends).
            size_t used = at;
            for (const auto& [arrow, span] :
                 {std::pair{arrow_up, count->in_a()}, std::pair{arrow_down, count->in_b()}}) {
              const int m =
                  span.bytes == 0
                      ? std::snprintf(message + used, sizeof message - used, ", %c none", arrow)
                      : std::snprintf(message + used, sizeof message - used,
                                      ", %c %" PRId64 " to %" PRId64, arrow, span.first, span.last);
              used = std::min(sizeof message - 1, used + static_cast<size_t>(std::max(m, 0)));
            }
          }
          notice_message(message);
          return {};
        });
  });
}

std::vector<command_row> comparison::rows(comparison* c) {
  return {
      {key_f7, "F7", in_both, " F7 - Compared: the cursor to the other.",
       // Typed bytes are settled first: only the cursor's file has any.
       [c](editor_state_t&) {
         return intent::settling_then([c](editor_state_t&) {
           c->switch_files();
           return intent{};
         });
       }},
      {key_f8, "F8", in_both, " F8 - Compared: lock the other file.",
       [c](editor_state_t&) {
         c->locked_ = !c->locked_;
         notice_message(c->locked_ ? "Locked: only the cursor's file moves"
                                   : "Unlocked: both files move together");
         return intent{};
       }},
      {key_ctrl_down, "Ctrl-Down", in_both, " <Ctrl> Down - Compared: next difference.",
       [c](editor_state_t&) { return c->next_difference(false); }},
      {key_ctrl_up, "Ctrl-Up", in_both, " <Ctrl> Up - Compared: previous one.",
       [c](editor_state_t&) { return c->next_difference(true); }},
      {key_alt_l, "Alt-L", in_both, " <Alt> L - Compared: line the files up.",
       [c](editor_state_t&) {
         c->line_up();
         return intent{};
       }},
      {key_alt_y, "Alt-Y", in_both, " <Alt> Y - Compared: bytes from the other.",
       [c](editor_state_t&) { return c->take_theirs(); }},
      {key_f9, "F9", in_both, " F9 - Compared: count every difference.",
       [c](editor_state_t&) { return c->count_differences(); }},
      // The editor's F10, with the differences marked; its help line is
      // the editor's.
      {key_f10, "F10", in_both, nullptr,
       [c](editor_state_t&) { return c->map_with_differences(); }},
  };
}

intent comparison::map_with_differences() {
  map_marks marks{bookmark_offsets(s_), {}};
  if (!same_file_) {
    // The map asks slice by slice, in order: one scan finds the next
    // difference, and the slices before it need no other. The files as
    // their devices hold them; a failed read marks no more.
    struct next_difference {
      int64_t from = -1;   // where the last scan began
      int64_t found = -1;  // what it found there: -1 none
      bool failed = false;
    };
    auto memo = std::make_shared<next_difference>();
    const int ha = s_.file.handle, hb = other_.file.handle;
    const int64_t sa = s_.file.size, sb = other_.file.size, d = delta();
    marks.differs = [memo, ha, hb, sa, sb, d](int64_t first, int64_t end) {
      if (memo->failed) return false;
      const bool known = memo->from >= 0 && memo->from <= first &&
                         (memo->found < 0 || memo->found >= first);
      if (!known) {
        difference_scan scan(ha, sa, hb, sb, first, difference_scan::way{d});
        while (!scan.step()) {
        }
        memo->failed = scan.failed();
        memo->from = first;
        memo->found = scan.found();
      }
      return !memo->failed && memo->found >= first && memo->found < end;
    };
  }
  return map_command(s_, std::move(marks));
}

std::optional<intent> comparison::command(const input_event& e) {
  if (const command_row* row = row_for(rows_, s_, e.key)) return row->run(s_);
  return std::nullopt;
}

std::string comparison::save_prompt() {
  std::string name = shown_text(s_.file.name);
  constexpr size_t room = 40;
  if (name.size() > room) name = "..." + name.substr(name.size() - room + 3);
  return std::string("Save changes made to ").append(name).append("? Y/N : ");
}

void comparison::draw_divider() const {
  const int row = byte_area_top + s_.view.display_lines;
  std::string rule(static_cast<size_t>(screen_cols), static_cast<char>(rule_line));
  rule.front() = static_cast<char>(rule_left);
  rule.back() = static_cast<char>(rule_right);
  put_text(1, row, colours.normal, rule.c_str());
  std::string shifted;
  if (shift_ != 0) {
    shifted =
        std::string(" B ").append(shift_ > 0 ? "+" : "").append(std::to_string(shift_)).append(" ");
  }
  if (locked_) {
    // A blank before it where no shift stands there.
    shifted.append(shifted.empty() ? 1 : 0, ' ').append(upper_active_ ? "B locked " : "A locked ");
  }
  // The lower file's label from the middle on, the shift at the right end;
  // names cut shorter until all three fit before the frame's corner.
  const int half = 3 + (screen_cols - 4) / 2;
  const auto width = [](const std::string& t) { return static_cast<int>(t.size()); };
  std::string a, b;
  int b_col = 0;
  for (size_t name_room : {12, 8, 4, 0}) {
    a = window_label(upper(), arrow_up, name_room);
    b = window_label(lower(), arrow_down, name_room);
    const int tail = shifted.empty() ? 0 : width(shifted) + 1;
    b_col = std::max(half, 3 + width(a) + 1);
    if (b_col + width(b) + tail > screen_cols - 1) b_col = 3 + width(a) + 1;
    if (b_col + width(b) + tail <= screen_cols - 1) break;
  }
  put_text(3, row, upper_active_ ? colours.bright : colours.normal, a.c_str());
  put_text(b_col, row, upper_active_ ? colours.normal : colours.bright, b.c_str());
  if (!shifted.empty()) {
    const int col = std::max(screen_cols - 1 - static_cast<int>(shifted.size()),
                             b_col + static_cast<int>(b.size()) + 1);
    put_text(col, row, colours.highlight, shifted.c_str());
  }
}

void comparison::draw(const std::vector<key_bar_key>& bar) {
  view_state& v = s_.view;
  const view_state kept = v, kept_other = other_.view;
  // The windows as they stand, in as many lines as the screen has now; the
  // editor fits them when it next reads a key.
  const int window_lines = static_cast<int>(s_.window.bytes.size()) / max_display_width;
  v.display_lines = std::min(lines_for_screen(s_), window_lines);
  v.visible_width = visible_width_for_screen();
  fit_hex_width(s_);
  other_.view.display_lines = v.display_lines;
  other_.view.visible_width = v.visible_width;
  other_.view.hex_width = v.hex_width;
  const int lower_top = byte_area_top + v.display_lines + 1;
  v.area_top = upper_active_ ? byte_area_top : lower_top;
  other_.view.area_top = upper_active_ ? lower_top : byte_area_top;
  draw_main_frame(s_, bar);
  show_mode(s_);
  draw_header(s_, s_.file.name.c_str());
  paint_window(other_);
  paint_differences(other_, differs_[1], false);
  paint_window(s_);
  paint_differences(s_, differs_[0], true);
  draw_divider();
  show_position(s_);
  int64_t first = 0, last = 0;
  if (!selected_range(s_, &first, &last) && !s_.marks.scope.on) {
    const std::string count =
        std::string(" ").append(std::to_string(differing_on_screen())).append(" differ ");
    put_text(3, 1, colours.highlight, count.c_str());
  }
  v = kept;
  other_.view = kept_other;
  redraw_status_line();
}

namespace {

// Alt-O: asks for a second file's name (a name with * or ? through the
// directory browser), opens it, and leaves the editor for the comparison of
// the open file with it.
// The second file opened by its name, for the comparison.
intent compare_with(editor_state_t& s, const std::string& name) {
  open_file second;
  if (!open_named_file(name.c_str(), s.session.read_only_run, &second)) return {};
  return wants::leave{std::move(second)};
}

intent compare_command(editor_state_t&) {
  return file_name_dialog(
      " Compare with File ", " Enter - Compare  Esc - Exit ",
      [](editor_state_t& s, const std::string& typed) -> intent {
        if (typed.size() >= file_name_size) return {};
        // A name that names no file but has * or ? is a pattern to pick
        // from.
        const bool pattern = typed.find_first_of("*?") != std::string::npos;
        if (!pattern || files().names_file(typed.c_str())) return compare_with(s, typed);
        return intent::showing<directory_browser>(
            [typed] { return std::make_unique<directory_browser>(typed, file_name_size); },
            [](editor_state_t& t, directory_browser& browser) -> intent {
              if (browser.result() != browse_result::picked_file) return {};
              return compare_with(t, browser.name());
            },
            mode_screen::popup);
      });
}

}  // namespace

const command_row compare_row{key_alt_o, "Alt-O", in_both, " <Alt> O - Compare with a second file.",
                              compare_command};

}  // namespace morva
