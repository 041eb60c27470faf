/*
 * Ranks structure templates against the open file, then either takes the front one as the file
 * opens or lets the user choose in a popup. Both rely on template_choices, which puts magic
 * matches before extension matches before the rest, so its front entry tells whether anything
 * matched. A template named on the command line bypasses that ranking at open. The popup itself
 * only records a row number; the callback in template_list_command turns it into a call of
 * show_template.
 */
#include "tools/template_pick.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "input/event_loop.h"
#include "input/list_keys.h"
#include "input/status_line.h"
#include "screen/shown_text.h"
#include "screen/video.h"
#include "screen/window.h"
#include "tools/field_pane.h"
#include "tools/ksy_dump.h"

namespace morva {

namespace {

constexpr int list_left = 8, list_top = 5, list_width = 66, list_rows = 12;
constexpr char list_keys[] = " Enter - Choose  Esc - Exit ";
constexpr char none_row[] = "(none)";

// Looks only at the last path part: "a/Pic.PNG" gives "png", while "v1.2/data" gives "" because
// its last dot lies before the slash.
std::string extension_of(const std::string& name) {
  const size_t slash = name.rfind('/');
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string e = name.substr(dot + 1);
  // tolower is undefined for negative values other than EOF, and a plain char above 127 may be
  // negative, hence the inner cast.
  for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return e;
}

// Whether the template's first field, a magic, holds for the file's bytes.
bool magic_holds(const std::shared_ptr<const ksy::ksy_template>& tpl, int handle) {
  const ksy::type_def& root = tpl->root();
  if (root.seq.empty()) return false;
  const ksy::attribute& first = root.seq[0];
  // A first field with neither fixed contents nor a valid check is no evidence about the file, so
  // such a template can match by extension only.
  if (!first.contents && !first.valid.given()) return false;
  auto src = ksy::file_source(handle);
  auto parsed = ksy::parse(tpl, std::make_shared<ksy::stream>(src, 0, src->size(), 0));
  return !ksy::field_at(*parsed, 0, "").failed();
}

// Keeps the status line short: 24 bytes pass whole, 25 or more become the first 21 and three dots.
std::string message_name(const std::string& id) {
  std::string n = shown_text(id);
  return n.size() > 24 ? n.substr(0, 21) + "..." : n;
}

// The templates over the editor, one of them picked.
class template_list : public mode {
 public:
  explicit template_list(std::vector<template_choice> choices) : choices_(std::move(choices)) {}
  int chosen = -2;  // the row Enter took: -1 for none, -2 when left

  void draw() override {
    const int dx = popup_dx(), dy = popup_dy();
    const int left = list_left + dx, top = list_top + dy;
    const int count = rows();
    const int shown = std::min(count, list_rows);
    // The three extra rows are the top border, the column titles and the bottom border, which
    // carries the key help.
    const int height = shown + 3;
    draw_window(left, top, list_width, height, 2, "NR", " Structure Templates ", colours.normal);
    put_text(left + 3, top + 1, colours.normal, "Template");
    put_text(left + 22, top + 1, colours.normal, "File");
    for (int i = top_; i < top_ + shown; ++i) {
      const int row = top + 2 + i - top_;
      if (i == count - 1) {
        put_text(left + 3, row, colours.bright, none_row);
        put_text(left + 22, row, colours.normal, "no fields shown");
      } else {
        const template_choice& c = choices_[static_cast<size_t>(i)];
        if (c.picked) put_text(left + 1, row, colours.bright, "*");
        const std::string id = c.id.empty() ? "?" : c.id;
        put_text(left + 3, row, colours.bright, cut(id, 18).c_str());
        // The path's end, where names differ, after what is amiss.
        const std::string before = c.id.empty() ? "cannot be read: " : "";
        std::string file = shown_text(c.path);
        // The column holds 42 bytes. With the 16-byte "cannot be read: " in front, 26 remain, so a
        // longer path keeps its last 23 after the dots.
        const size_t room = 42 - before.size();
        if (file.size() > room) file = "..." + file.substr(file.size() - (room - 3));
        file.insert(0, before);
        put_text(left + 22, row, colours.normal, file.c_str());
      }
      // Painted after the row's texts so the highlight covers them; starting one column in and two
      // narrower spares the borders.
      if (i == at_) paint_attr(colours.highlight, left + 1, row, list_width - 2, 1);
    }
    put_text(left + (list_width - static_cast<int>(sizeof list_keys - 1)) / 2, top + height - 1,
             colours.highlight, list_keys);
  }

  void take_key(key_code k) override {
    const int count = rows();
    if (const std::optional<int> to = list_move(k, at_, count, list_rows)) {
      at_ = *to;
      // Scrolls just far enough to keep at_ among the 12 visible rows: moving to row 15 with top_
      // at 0 gives top_ 4, showing rows 4 to 15.
      top_ = std::clamp(top_, at_ - list_rows + 1, at_);
      redraw();
      return;
    }
    switch (k) {
      case key_enter:
        // The last row is "(none)": with 3 templates, rows 0 to 2 are indexes into choices_ and
        // row 3 becomes -1. Esc leaves chosen at -2.
        chosen = at_ == count - 1 ? -1 : at_;
        return finish();
      case key_esc:
        return finish();
      default:
        refuse_key();
        return;
    }
    top_ = std::clamp(top_, at_ - list_rows + 1, at_);
    redraw();
  }

  const std::vector<template_choice>& choices() const { return choices_; }

 private:
  // Counts the "(none)" row too, so even without templates there is a row for at_ to stand on.
  int rows() const { return static_cast<int>(choices_.size()) + 1; }
  static std::string cut(const std::string& text, size_t most) {
    std::string t = shown_text(text);
    return t.size() > most ? t.substr(0, most - 3) + "..." : t;
  }
  std::vector<template_choice> choices_;
  int at_ = 0;
  int top_ = 0;
};

}  // namespace

std::vector<template_choice> template_choices(const editor_state_t& s) {
  std::vector<template_choice> by_magic, by_extension, others;
  const std::string ext = extension_of(s.file.name);
  for (const std::string& path : ksy::template_files(s.session.template_folders)) {
    template_choice c;
    c.path = path;
    ksy::load_result t = ksy::load_template(path, s.session.template_folders);
    if (!t.loaded) {
      // An unreadable template stays listed, with its id empty, which draw() turns into "?" and a
      // warning.
      others.push_back(c);
      continue;
    }
    c.id = t.loaded->main().id;
    // The reference outlives the move below, which hands over the pointer and leaves the template
    // object where it is.
    const auto& exts = t.loaded->main().extensions;
    std::shared_ptr<const ksy::ksy_template> tpl = std::move(t.loaded);
    c.picked = true;
    // Content is tested before the extension, so a template matching both lands in by_magic.
    // Without an open handle only the extension can match.
    if (s.file.handle >= 0 && magic_holds(tpl, s.file.handle)) {
      by_magic.push_back(c);
    } else if (!ext.empty() && std::find(exts.begin(), exts.end(), ext) != exts.end()) {
      by_extension.push_back(c);
    } else {
      c.picked = false;
      others.push_back(c);
    }
  }
  // The one the command line named leads, when no folder holds it.
  if (!s.session.template_name.empty()) {
    ksy::fields_request r;
    r.file = s.file.name;
    r.template_name = s.session.template_name;
    r.folders = s.session.template_folders;
    std::string error;
    template_choice named;
    named.path = ksy::choose_template(r, &error);
    const auto same = [&named](const template_choice& c) { return c.path == named.path; };
    if (!named.path.empty() && std::none_of(by_magic.begin(), by_magic.end(), same) &&
        std::none_of(by_extension.begin(), by_extension.end(), same) &&
        std::none_of(others.begin(), others.end(), same)) {
      ksy::load_result t = ksy::load_template(named.path, s.session.template_folders);
      // On a failed load the id stays empty, yet the entry still leads the list as picked.
      if (t.loaded) named.id = t.loaded->main().id;
      named.picked = true;
      by_magic.insert(by_magic.begin(), named);
    }
  }
  by_magic.insert(by_magic.end(), by_extension.begin(), by_extension.end());
  by_magic.insert(by_magic.end(), others.begin(), others.end());
  return by_magic;
}

void pick_template_at_open(editor_state_t& s) {
  // Cleared first, so the early returns below leave neither the previous template nor its field
  // marks behind.
  s.file.templates.reset();
  s.marks.fields.clear();
  const std::string& named = s.session.template_name;
  std::string path;
  if (!named.empty()) {
    ksy::fields_request r;
    r.file = s.file.name;
    r.template_name = named;
    r.folders = s.session.template_folders;
    std::string error;
    path = ksy::choose_template(r, &error);
    if (path.empty()) return error_message(shown_text(error).c_str());
  } else {
    const std::vector<template_choice> choices = template_choices(s);
    // Picked entries come first, so an unpicked front means that nothing matched.
    if (choices.empty() || !choices.front().picked) return;
    path = choices.front().path;
  }
  auto t = open_template(path, s.session.template_folders);
  if (t->tpl == nullptr) {
    error_message(shown_text(t->error).c_str());
  } else {
    const std::string m = "Template " + message_name(t->id) +
                          (named.empty() ? " picked" : " named") +
                          ": Shift-F3 shows the fields, Shift-F4 lists all";
    notice_message(m.c_str());
  }
  // Stored even when loading failed, with tpl null and the error text inside. The move comes last
  // because the messages above still read t.
  s.file.templates = std::move(t);
}

intent template_list_command(editor_state_t& s) {
  if (s.marks.compared_handle >= 0) {
    error_message("No field pane while comparing files!!");
    return {};
  }
  auto choices = template_choices(s);
  return intent::showing<template_list>(
      [choices = std::move(choices)] { return std::make_unique<template_list>(choices); },
      [](editor_state_t& t, template_list& list) {
        // The row number indexes the list's own choices, so both negative values must be dealt
        // with before the lookup below.
        if (list.chosen == -2) return intent{};
        if (list.chosen == -1) {
          show_template(t, nullptr);
          notice_message("No template: the field pane is off");
          return intent{};
        }
        const template_choice& c = list.choices()[static_cast<size_t>(list.chosen)];
        show_template(t, open_template(c.path, t.session.template_folders));
        return intent{};
      },
      mode_screen::popup);
}

}  // namespace morva
