#include "tools/field_pane.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <initializer_list>
#include <string_view>

#include "core/drawing.h"
#include "core/file_window.h"
#include "host/file_layer.h"
#include "input/status_line.h"
#include "screen/shown_text.h"
#include "screen/video.h"
#include "screen/window.h"
#include "tools/field_edit.h"
#include "tools/field_pane_reading.h"
#include "tools/field_pane_text.h"
#include "tools/ksy_dump.h"

namespace morva {

using ksy::field_node;
using ksy::value;

namespace {

// Pieces appended in turn (GCC 12 warns falsely of "x" + s with -Wrestrict).
std::string cat(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (const std::string_view p : parts) out.append(p);
  return out;
}

constexpr char no_template[] = "No template for this file: Shift-F4 lists them!!";
constexpr char not_while_comparing[] = "No field pane while comparing files!!";
constexpr char not_an_offset[] = "Error, the field holds no integer to go to";
constexpr int64_t most_marked = 20000;  // fields marked in one window at most
// Elements of varying size read on at once, within a frame, when the byte
// cursor goes past those read; further is Ctrl-End's work.
constexpr int64_t read_at_once = 10000;
// Elements of an array a row shows read for its count, at most.
constexpr int64_t read_for_row = 4096;

uint64_t bytes_state(const editor_state_t& s) {
  uint64_t h = static_cast<uint64_t>(s.file.size) * 1000003u;
  h ^= static_cast<uint64_t>(s.window.history.size()) * 7919u;
  h ^= static_cast<uint64_t>(s.window.modified) << 40;
  h ^= s.marks.changes * 0x9E3779B97F4A7C15u;
  h ^= static_cast<uint64_t>(std::count(s.window.pending.begin(), s.window.pending.end(), 1)) << 20;
  return h;
}

struct span {
  int64_t first = -1, end = -1;
  bool has() const { return first >= 0; }
  bool holds(int64_t at) const { return has() && at >= first && at < end; }
};

span span_of(const field_node& f) {
  // Such an array reaches at least as far as the file's end, for all that
  // is known of it.
  if (f.bit_offset >= 0 && f.bit_size < 0 && open_ended(f.val)) return {f.bit_offset / 8, INT64_MAX};
  if (f.bit_offset < 0 || f.bit_size < 0) return {};
  return {f.bit_offset / 8, (f.bit_offset + f.bit_size + 7) / 8};
}

// The count of a level's fields; an array that stops part-way has its
// elements up to the one that failed.
int64_t count_of(const template_session::level& l) {
  if (l.count >= 0) return l.count;
  if (l.container.k == value::kind::structure) {
    l.count = ksy::field_count(*l.container.object);
  } else if (l.container.k != value::kind::array) {
    l.count = 0;
  } else if (const ksy::array_extent e = ksy::extent_of(*l.container.items); !e.whole) {
    return e.known;  // the elements read so far
  } else if (const value n = l.container.items->size(); !n.failed()) {
    l.count = n.integer;
  } else {
    int64_t i = 0;
    while (i < 1000000 && !ksy::element_at(*l.container.items, i, l.path).failed()) ++i;
    l.count = i + 1;
  }
  return l.count;
}

field_node node_at(const template_session::level& l, int64_t i) {
  if (l.container.k == value::kind::structure) {
    // A field after an array read only in part is not placed: that would
    // read the whole array at once, with no progress. Ctrl-End reads it.
    int array = -1;
    std::string id;
    if (ksy::waits_on_array(*l.container.object, static_cast<int>(i), &array, &id)) {
      field_node f;
      f.id = id;
      f.path = l.path.empty() ? id : l.path + "." + id;
      f.note = "not placed: Ctrl-End reads " + ksy::field_at(*l.container.object, array, l.path).id;
      return f;
    }
    return ksy::field_at(*l.container.object, static_cast<int>(i), l.path);
  }
  return ksy::element_at(*l.container.items, i, l.path);
}

// The array read only in part that the level's later fields wait on, if
// one is.
std::optional<field_node> awaited_array(const template_session::level& l) {
  if (l.container.k != value::kind::structure) return std::nullopt;
  const int count = ksy::field_count(*l.container.object);
  int array = -1;
  std::string id;
  for (int i = count - 1; i > 0; --i) {
    if (ksy::waits_on_array(*l.container.object, i, &array, &id))
      return ksy::field_at(*l.container.object, array, l.path);
  }
  return std::nullopt;
}

bool opens(const field_node& f) {
  return f.note.empty() && (f.val.k == value::kind::structure || f.val.k == value::kind::array);
}

template_session* session_of(editor_state_t& s) {
  template_session* t = s.file.templates.get();
  return t != nullptr && t->tpl != nullptr ? t : nullptr;
}

// The tree read anew from the file's bytes as they are now, the pane kept
// on the same fields as far as they still are.
void read_tree(editor_state_t& s, template_session& t) {
  std::vector<int64_t> ats;
  for (const auto& l : t.levels) ats.push_back(l.at);
  t.levels.clear();
  auto io = std::make_shared<ksy::stream>(editor_source(s), 0, s.file.size, 0);
  ksy::parse_limits limits;
  limits.lazy_arrays = true;
  template_session::level root;
  root.container.k = value::kind::structure;
  root.container.object = ksy::parse(t.tpl, io, limits);
  t.levels.push_back(root);
  for (size_t i = 0; i < ats.size(); ++i) {
    template_session::level& l = t.levels.back();
    l.at = std::clamp<int64_t>(ats[i], 0, std::max<int64_t>(count_of(l) - 1, 0));
    if (i + 1 == ats.size()) break;
    const field_node f = node_at(l, l.at);
    if (!opens(f)) break;
    t.levels.push_back({f.val, f.path});
  }
  t.read_for = bytes_state(s);
  t.read = true;
}

// The field of the level that holds the offset: elements found by halves,
// since they lie in order.
// An array read only so far is read on a frame's worth toward the offset
// when `read_on` says so (the pane's own level).
int64_t field_holding(const template_session::level& l, int64_t count, int64_t at,
                      bool read_on = false) {
  if (l.container.k == value::kind::array) {
    if (const ksy::array_extent e = ksy::extent_of(*l.container.items);
        read_on && !e.whole && e.reached <= at) {
      ksy::read_on(*l.container.items, INT64_MAX, read_at_once);
      count = count_of(l);
    }
    int64_t lo = 0, hi = count - 1;
    while (lo <= hi) {
      const int64_t mid = lo + (hi - lo) / 2;
      const span sp = span_of(node_at(l, mid));
      if (!sp.has()) return -1;
      if (sp.holds(at)) return mid;
      if (at < sp.first) {
        hi = mid - 1;
      } else {
        lo = mid + 1;
      }
    }
    return -1;
  }
  for (int64_t i = 0; i < count; ++i) {
    const field_node f = node_at(l, i);
    if (span_of(f).holds(at)) return i;
    if (f.failed() && !f.instance) break;
  }
  return -1;
}

span level_span(const template_session& t, size_t depth) {
  if (depth == 0) return {0, INT64_MAX};
  const template_session::level& parent = t.levels[depth - 1];
  return span_of(node_at(parent, parent.at));
}

// A cursor moved by other keys: the pane picks the field that holds it, at
// its own level or the nearest one above that holds it.
void follow_cursor(editor_state_t& s, template_session& t) {
  const int64_t at = cursor_offset(s);
  if (at == t.followed) return;
  t.followed = at;
  while (t.levels.size() > 1 && !level_span(t, t.levels.size() - 1).holds(at)) t.levels.pop_back();
  template_session::level& l = t.levels.back();
  const int64_t i = field_holding(l, count_of(l), at, true);
  if (i >= 0) l.at = i;
}

void step(template_session& t, int64_t by) {
  template_session::level& l = t.levels.back();
  // An array read only so far: on through the element stepped to.
  if (l.container.k == value::kind::array && by > 0)
    ksy::read_on(*l.container.items, l.at + by, by + 1);
  const int64_t count = count_of(l);
  if (count == 0) return refuse_key();
  const int64_t next = std::clamp<int64_t>(l.at + by, 0, count - 1);
  if (next == l.at) return refuse_key();
  l.at = next;
}

// The byte cursor to the picked field's first byte, when it has one in the
// file.
intent to_picked(editor_state_t& s, template_session& t) {
  const template_session::level& l = t.levels.back();
  const span sp = count_of(l) > 0 ? span_of(node_at(l, l.at)) : span{};
  if (!sp.has() || sp.first >= s.file.size) {
    t.followed = cursor_offset(s);
    return {};
  }
  t.followed = sp.first;
  return intent::going_to(sp.first);
}

// Ctrl-End: the level's last field; an array read to its end first as
// work with progress, or as far as the byte cursor past what is read of it
// (the pane then picks the element there).
intent to_last(editor_state_t& s, template_session& t) {
  template_session::level& l = t.levels.back();
  if (const std::optional<field_node> a = awaited_array(l)) {
    // The fields after an array read in part: it is read to its end first,
    // as work, and the pane then on the level's last field.
    std::shared_ptr<ksy::ksy_array> items = a->val.items;
    const ksy::value level_object = l.container;
    return intent::showing<array_reading>(
        [items, name = a->path, size = s.file.size] {
          return std::make_unique<array_reading>(items, name, size);
        },
        [level_object, name = a->path](editor_state_t& e, array_reading& reading) -> intent {
          template_session* now = session_of(e);
          if (now == nullptr || now->levels.empty() ||
              now->levels.back().container.object != level_object.object)
            return {};
          if (reading.stopped()) {
            notice_message(shown_text(cat({"Stopped: ", name, " read in part"})).c_str());
            return {};
          }
          template_session::level& level = now->levels.back();
          level.at = std::max<int64_t>(count_of(level) - 1, 0);
          return to_picked(e, *now);
        });
  }
  if (!open_ended(l.container)) {
    const int64_t count = count_of(l);
    if (count == 0 || l.at == count - 1) {
      refuse_key();
      return {};
    }
    l.at = count - 1;
    return to_picked(s, t);
  }
  std::shared_ptr<ksy::ksy_array> items = l.container.items;
  const std::string name = l.path;
  const int64_t cursor = cursor_offset(s);
  const int64_t until = cursor >= ksy::extent_of(*items).reached ? cursor : -1;
  return intent::showing<array_reading>(
      [items, name, size = s.file.size, until] {
        return std::make_unique<array_reading>(items, name, size, until);
      },
      [items, name, until](editor_state_t& e, array_reading& reading) -> intent {
        template_session* now = session_of(e);
        // The tree read again meanwhile (an edit): nothing to pick.
        if (now == nullptr || now->levels.empty() || now->levels.back().container.items != items)
          return {};
        template_session::level& level = now->levels.back();
        level.at = std::max<int64_t>(count_of(level) - 1, 0);
        const int64_t there = until >= 0 ? field_holding(level, count_of(level), until) : -1;
        if (there >= 0) {
          // The byte cursor stays; the pane is on its element.
          level.at = there;
          now->followed = until;
          return {};
        }
        if (reading.stopped()) {
          const std::string m = cat({"Stopped: the first ", std::to_string(count_of(level)),
                                     " elements of ", name, " read"});
          notice_message(shown_text(m).c_str());
        }
        return to_picked(e, *now);
      });
}

}  // namespace

std::shared_ptr<template_session> open_template(const std::string& path,
                                                const std::vector<std::string>& folders) {
  auto t = std::make_shared<template_session>();
  t->path = path;
  ksy::load_result r = ksy::load_template(path, folders);
  if (!r.loaded) {
    // The file's own name, so that its line, column and reason fit the
    // status line.
    t->error = r.error;
    const size_t colon = t->error.find(':');
    const size_t dir = t->error.rfind('/', colon);
    if (colon != std::string::npos && dir != std::string::npos) t->error.erase(0, dir + 1);
    const size_t slash = path.rfind('/');
    t->id = path.substr(slash == std::string::npos ? 0 : slash + 1);
    return t;
  }
  t->id = r.loaded->main().id;
  t->tpl = std::move(r.loaded);
  return t;
}

void mark_fields(editor_state_t& s) {
  s.marks.fields.clear();
  template_session* t = session_of(s);
  if (t == nullptr || !t->shown) return;
  if (!t->read || t->read_for != bytes_state(s)) read_tree(s, *t);
  if (t->edited_at >= 0) {
    // The write left the cursor past the field: back on its first byte.
    if (window_holds(s, t->edited_at)) move_to_offset(s, t->edited_at);
    t->followed = t->edited_at;
    t->edited_at = -1;
  }
  follow_cursor(s, *t);
  const template_session::level& l = t->levels.back();
  const int64_t start = s.window.offset, stop = start + window_size(s);
  if (l.container.k == value::kind::array) {
    const int rows = key_bar_row() - 2 - (area_top(s) + s.view.display_lines);
    read_shown(*l.container.items, l.at, rows, start, stop);
  }
  const int64_t count = count_of(l);
  int64_t i = 0;
  if (l.container.k == value::kind::array) {
    // The first element that ends past the window's start.
    int64_t lo = 0, hi = count;
    while (lo < hi) {
      const int64_t mid = lo + (hi - lo) / 2;
      const span sp = span_of(node_at(l, mid));
      if (sp.has() && sp.end <= start) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    i = lo;
  }
  for (int64_t marked = 0; i < count && marked < most_marked; ++i, ++marked) {
    const field_node f = node_at(l, i);
    const span sp = span_of(f);
    if (l.container.k == value::kind::array && sp.has() && sp.first >= stop) break;
    if (!sp.has() || sp.end <= start || sp.first >= stop) {
      if (f.failed() && !f.instance) break;
      continue;
    }
    const auto shade = static_cast<uint8_t>(i == l.at ? 2 : i % 2);
    s.marks.fields.push_back({sp.first, sp.end, shade});
  }
}

std::string field_under_cursor(editor_state_t& s) {
  template_session* t = session_of(s);
  if (t == nullptr || t->levels.empty()) return "";
  const int64_t at = cursor_offset(s);
  template_session::level l = t->levels.front();
  std::optional<field_node> found;
  for (int depth = 0; depth < 64; ++depth) {
    const int64_t i = field_holding(l, count_of(l), at);
    if (i < 0) break;
    found = node_at(l, i);
    if (!opens(*found)) break;
    l = {found->val, found->path};
  }
  if (!found) return "";
  const std::string shown = found->val.k == value::kind::array && found->note.empty()
                               ? count_text(found->val)
                               : ksy::dump_value(*t->tpl, *found);
  return found->path + " = " + shown + " (" + found->type_name + ")";
}

std::optional<field_node> picked_field(editor_state_t& s) {
  template_session* t = session_of(s);
  if (t == nullptr || t->levels.empty()) return std::nullopt;
  const template_session::level& l = t->levels.back();
  if (count_of(l) == 0) return std::nullopt;
  return node_at(l, l.at);
}

void draw_field_pane(editor_state_t& s) {
  template_session* t = session_of(s);
  if (t == nullptr || !t->shown || t->levels.empty()) return;
  const int line_row = area_top(s) + s.view.display_lines;
  const int first_row = line_row + 1;
  const int last_row = key_bar_row() - 1;
  if (first_row + 1 > last_row) return;
  // The line between: the field under the byte cursor.
  std::string rule(static_cast<size_t>(screen_cols), '\xC4');
  rule.front() = '\xC7';
  rule.back() = '\xB6';
  put_text(1, line_row, colours.normal, rule.c_str());
  const std::string under = field_under_cursor(s);
  if (!under.empty())
    put_text(3, line_row, colours.bright,
             cat({" ", fitted(under, static_cast<size_t>(screen_cols - 6)), " "}).c_str());
  fill_area(colours.normal, 2, first_row, screen_cols - 2, last_row - first_row + 1);
  template_session::level& l = t->levels.back();
  const int rows = last_row - first_row;
  // The elements the rows show, read if they are not yet.
  if (l.container.k == value::kind::array) ksy::read_on(*l.container.items, l.at + rows, rows + 1);
  const int64_t count = count_of(l);
  const int size_col = screen_cols - 9, offset_col = screen_cols - 21;
  const int value_col = 24;
  const int value_room = offset_col - value_col - 1;
  // The heading: the level's path and type, the columns' names.
  std::string title = l.path.empty() ? t->id : l.path;
  if (l.container.k == value::kind::structure) {
    title += " {" + l.container.object->type_name() + "}";
  } else {
    title += ' ';
    title += count_text(l.container);
  }
  put_text(3, first_row, colours.normal,
           fitted(title, static_cast<size_t>(offset_col - 5)).c_str());
  put_text(offset_col + 5, first_row, colours.normal, "Offset");
  put_text(size_col + 3, first_row, colours.normal, "Size");
  l.top = std::clamp<int64_t>(l.top, std::max<int64_t>(l.at - rows + 1, 0), l.at);
  // Read before any is drawn: a field after an array places it whole, and
  // the array's row says so.
  std::vector<field_node> shown;
  for (int r = 0; r < rows && l.top + r < count; ++r) {
    shown.push_back(node_at(l, l.top + r));
    // An array's count, as far as a moment's reading finds it.
    if (open_ended(shown.back().val)) ksy::read_on(*shown.back().val.items, read_for_row - 1, read_for_row);
    if (shown.back().failed() && !shown.back().instance) break;
  }
  for (int r = 0; r < static_cast<int>(shown.size()); ++r) {
    const int64_t i = l.top + r;
    const field_node& f = shown[static_cast<size_t>(r)];
    const int row = first_row + 1 + r;
    const char* marker = f.failed() ? "!" : opens(f) ? "+" : " ";
    put_text(2, row, colours.bright, marker);
    std::string name = f.id;
    if (l.container.k == value::kind::array) {
      name = std::string(1, '[');
      name += std::to_string(i);
      name += ']';
    }
    put_text(3, row, colours.normal, fitted(name, 20).c_str());
    put_text(value_col, row, colours.bright,
             fitted(pane_value(*t->tpl, f), static_cast<size_t>(value_room)).c_str());
    char cell[32];
    std::snprintf(cell, sizeof cell, "%11s", offset_text(f).c_str());
    put_text(offset_col, row, colours.normal, cell);
    std::snprintf(cell, sizeof cell, "%8s", size_text(f).c_str());
    put_text(size_col, row, colours.normal, cell);
    if (i == l.at) paint_attr(colours.highlight, 2, row, screen_cols - 2, 1);
    if (f.failed() && !f.instance) break;
  }
}

std::optional<intent> field_pane_command(editor_state_t& s, const input_event& e) {
  template_session* t = session_of(s);
  if (t == nullptr || !t->shown || t->levels.empty()) return std::nullopt;
  const int page = std::max(key_bar_row() - 2 - (area_top(s) + s.view.display_lines), 1);
  switch (e.key) {
    case key_up:
      step(*t, -1);
      return to_picked(s, *t);
    case key_down:
      step(*t, 1);
      return to_picked(s, *t);
    case key_pgup:
      step(*t, -page);
      return to_picked(s, *t);
    case key_pgdn:
      step(*t, page);
      return to_picked(s, *t);
    case key_ctrl_home:
      if (t->levels.back().at == 0) {
        refuse_key();
        return intent{};
      }
      t->levels.back().at = 0;
      return to_picked(s, *t);
    case key_ctrl_end:
      return to_last(s, *t);
    case key_right:
    case key_enter: {
      const template_session::level& l = t->levels.back();
      if (count_of(l) == 0) return intent{};
      const field_node f = node_at(l, l.at);
      if (!opens(f)) {
        if (e.key == key_enter && s.edit_mode) return edit_field_command(s, f, t->tpl);
        if (e.key == key_enter) {
          error_message("No editing allowed in VIEW mode!!");
        } else {
          refuse_key();
        }
        return intent{};
      }
      t->levels.push_back({f.val, f.path});
      return to_picked(s, *t);
    }
    case key_left:
      if (t->levels.size() <= 1) {
        refuse_key();
        return intent{};
      }
      t->levels.pop_back();
      return to_picked(s, *t);
    default:
      return std::nullopt;
  }
}

intent field_pane_command_toggle(editor_state_t& s) {
  if (s.marks.compared_handle >= 0) {
    error_message(not_while_comparing);
    return {};
  }
  template_session* t = s.file.templates.get();
  if (t == nullptr) {
    error_message(no_template);
    return {};
  }
  if (t->tpl == nullptr) {
    error_message(shown_text(t->error).c_str());
    return {};
  }
  t->shown = !t->shown;
  t->followed = -1;
  // The byte area gives the pane half of its lines: the editor lays the
  // screen out anew before the next key, asking about typed bytes that
  // would leave it.
  s.view.halved = t->shown;
  if (!t->shown) s.marks.fields.clear();
  return {};
}

void show_template(editor_state_t& s, std::shared_ptr<template_session> t) {
  s.file.templates = std::move(t);
  s.marks.fields.clear();
  template_session* shown = s.file.templates.get();
  if (shown == nullptr || shown->tpl == nullptr) {
    s.view.halved = false;
    if (shown != nullptr) error_message(shown_text(shown->error).c_str());
    return;
  }
  shown->shown = true;
  s.view.halved = true;
}

intent go_to_named_offset(editor_state_t& s) {
  template_session* t = session_of(s);
  const std::optional<field_node> f = t != nullptr && t->shown ? picked_field(s) : std::nullopt;
  if (!f) {
    error_message("Error, Shift-F9 goes to an integer field's offset: Shift-F3 first");
    return {};
  }
  const value& v = f->val;
  if ((v.k != value::kind::integer && v.k != value::kind::enumerated) || !f->note.empty()) {
    error_message(not_an_offset);
    return {};
  }
  if (v.unsigned_64 || v.integer < 0 || v.integer >= s.file.size) {
    const std::string m = "Error, offset " + decimal_of(v) + " is not in the file (" +
                          std::to_string(s.file.size) + " bytes)";
    error_message(m.c_str());
    return {};
  }
  t->followed = -1;
  return intent::going_to(v.integer);
}

}  // namespace morva
