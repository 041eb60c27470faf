/*
 * Keeps the open file's bookmarks in memory and in the state folder, and runs the commands that
 * set, list, rename, delete and go to them. open_bookmarks fills the list for a file and settles
 * whether it may be saved. After that a change is made in the list first, then goes through keep,
 * which saves the whole list, and say, which shows the outcome. The commands return intents: a
 * popup runs, and a closing function acts on what it left behind. The list must stay in order of
 * offset, with one mark at each, or it could not be read back.
 */
#include "tools/bookmarks.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <string>

#include "core/file_window.h"
#include "host/file_layer.h"
#include "host/files.h"
#include "input/event_loop.h"
#include "input/list_keys.h"
#include "input/field_dialog.h"
#include "input/question.h"
#include "input/status_line.h"
#include "screen/shown_text.h"
#include "screen/timing.h"
#include "screen/video.h"
#include "screen/window.h"
#include "tools/bookmark_store.h"

namespace morva {

namespace {

constexpr char nothing_to_mark[] = "Nothing to mark past the end of the file!!";
constexpr char none_set[] = "No bookmarks in this file: Shift-F7 sets one.";
constexpr char stale_said[] = "Bookmarks marked * were set when the file had another size.";
constexpr char past_end[] = "That bookmark lies past the end of the file!!";
constexpr char name_keys[] = " Enter - Set  Esc - Exit ";
constexpr char list_keys[] = " Enter - Go  R - Rename  D - Delete  Esc - Exit ";
// The list's box in the 80 x 25 layout, and the columns of its rows.
constexpr int list_left = 8;
constexpr int list_top = 5;
constexpr int list_width = 64;
constexpr int list_rows = 14;
constexpr int name_col = 2;
// Counted from the box's left edge, names take cells 2 to 29, offsets 31 to 42 and bytes start at
// 45; widening one column means moving the next.
constexpr int name_cells = 28;
constexpr int offset_col = 31;
constexpr int bytes_col = 45;
// The longest name shown in a message, in cells.
constexpr size_t message_name_cells = 20;

// An offset as the header shows it: the name a bookmark gets by default.
std::string offset_text(int64_t offset) {
  return std::to_string(offset);
}

std::string cut(std::string cells, size_t most) {
  if (cells.size() > most) cells.resize(most);
  return cells;
}

std::string name_in_message(const std::string& name) {
  std::string out(1, '"');
  out.append(cut(shown_text(name), message_name_cells));
  out.push_back('"');
  return out;
}

bookmark_identity identity_of(const file_bookmarks& b) {
  return {b.real_path, b.device, b.inode};
}

// The bookmarks written to the state folder after a change, and what the
// message about the change goes on with (with `failed`, an error).
struct kept_words {
  std::string words;
  bool failed = false;
};
// Saves the list as it stands, so callers change it first, and a failed save does not undo their
// change. damaged_left is cleared only after a save that worked, so until then each save asks
// again for the damaged file to be set aside. The words begin with their own punctuation, as say
// joins them straight to the message.
kept_words keep(open_file& f) {
  file_bookmarks& b = f.bookmarks;
  if (!b.kept) return {" (this run only: " + b.not_kept + ")."};
  std::string reason;
  const bool aside = b.damaged_left;
  if (!save_bookmarks(files().state_folder_name(), identity_of(b), b.list, aside, &reason)) {
    return {", not kept: " + shown_text(reason) + "!!", true};
  }
  b.damaged_left = false;
  if (aside) return {"; the damaged file of them is kept as *.damaged."};
  return {"."};
}

void say(const std::string& done, const kept_words& k) {
  const std::string message = done + k.words;
  if (k.failed) {
    error_message(message.c_str());
  } else {
    notice_message(message.c_str());
  }
}

// The name asked for in a box of one field; `done`, when given, gets the
// name once Enter takes it (a dialog pushed from the list).
class bookmark_name_box : public field_dialog {
 public:
  bookmark_name_box(std::string title, const std::string& value,
                    std::function<void(const std::string&)> done = nullptr)
      : field_dialog(field_place{14, 13, true}, "Bookmark name : ", "A36,", value),
        title_(std::move(title)),
        done_(std::move(done)) {}

 private:
  void draw_box() override {
    const int dx = popup_dx(), dy = popup_dy();
    draw_window(12 + dx, 12 + dy, 58, 3, 2, "NR", title_.c_str(), colours.normal);
    put_text(40 - static_cast<int>(sizeof name_keys - 1) / 2 + dx, 14 + dy, colours.highlight,
             name_keys);
  }
  // done_ gets the name before the box finishes, and Esc skips it. When there is no done_, the
  // closing function of the command reads the name from the box itself.
  void edited(key_code k) override {
    if (k != key_esc && done_) done_(trimmed());
    finish();
  }
  std::string title_;
  std::function<void(const std::string&)> done_;
};

// The open file's bookmarks over the editor, one of them picked.
class bookmark_list : public mode {
 public:
  explicit bookmark_list(editor_state_t& s) : s_(s) { read_bytes(); }
  int64_t chosen = -1;  // the offset Enter took; -1 when none

  void draw() override {
    const std::vector<bookmark>& list = s_.file.bookmarks.list;
    const int dx = popup_dx(), dy = popup_dy();
    const int left = list_left + dx, top = list_top + dy;
    const int count = static_cast<int>(list.size());
    const int shown = std::min(count, list_rows);
    const int height = shown + 3;
    draw_window(left, top, list_width, height, 2, "NR", " Bookmarks ", colours.normal);
    put_text(left + name_col, top + 1, colours.normal, "Name");
    put_text(left + offset_col + 6, top + 1, colours.normal, "Offset");
    put_text(left + bytes_col, top + 1, colours.normal, "Bytes");
    for (int i = top_; i < top_ + shown; ++i) {
      const bookmark& b = list[static_cast<size_t>(i)];
      const int row = top + 2 + i - top_;
      if (stale(b, s_.file.size)) put_text(left + 1, row, colours.bright, "*");
      put_text(left + name_col, row, colours.bright, cut(shown_text(b.name), name_cells).c_str());
      char offset[24];
      std::snprintf(offset, sizeof offset, "%12" PRId64, b.offset);
      put_text(left + offset_col, row, colours.bright, offset);
      const std::vector<uint8_t>& bytes = bytes_[static_cast<size_t>(i)];
      if (bytes.empty()) {
        put_text(left + bytes_col, row, colours.normal, "past the end");
      } else {
        // Each byte as its glyph, a cell of its own: no byte of the file
        // is ever text to the terminal.
        std::vector<uint8_t> cells;
        // The screen takes a character and its colour by turns, two bytes a cell, so the width
        // passed below is the count of file bytes, not the size of `cells`.
        for (const uint8_t byte : bytes) {
          cells.push_back(byte);
          cells.push_back(colours.bright);
        }
        copy_to_screen(left + bytes_col, row, static_cast<int>(bytes.size()), 1, cells.data());
      }
      // Painted last, as the row's text brings its own colours; the two cells left out are the
      // borders.
      if (i == at_) paint_attr(colours.highlight, left + 1, row, list_width - 2, 1);
    }
    put_text(left + (list_width - static_cast<int>(sizeof list_keys - 1)) / 2, top + height - 1,
             colours.highlight, list_keys);
  }

  void take_key(key_code k) override {
    const int count = static_cast<int>(s_.file.bookmarks.list.size());
    if (const std::optional<int> to = list_move(k, at_, count, list_rows)) {
      at_ = *to;
      // Scrolls just enough to show the picked row: with at_ at 20, top_ is held between 7 and 20.
      // For a small at_ the lower bound is negative, which changes nothing, as top_ is not below
      // 0.
      top_ = std::clamp(top_, at_ - list_rows + 1, at_);
      redraw();
      return;
    }
    switch (k) {
      case key_enter:
        chosen = s_.file.bookmarks.list[static_cast<size_t>(at_)].offset;
        return finish();
      case key_esc:
        return finish();
      case 'r':
      case 'R':
        return rename();
      case 'd':
      case 'D':
      case key_del:
        return ask_delete();
      default:
        refuse_key();
        return;
    }
    top_ = std::clamp(top_, at_ - list_rows + 1, at_);
    redraw();
  }

 private:
  // bytes_ goes by the same index as the list, so this must run again after a mark is removed and
  // before the next draw.
  void read_bytes() {
    bytes_.clear();
    for (const bookmark& b : s_.file.bookmarks.list) {
      // In a file of 100 bytes, a mark at 95 gets at most 5 bytes, and one at 120 gives -20,
      // raised to 0, so nothing is read for it.
      const int64_t count = std::clamp<int64_t>(s_.file.size - b.offset, 0, bookmark_bytes_shown);
      std::vector<uint8_t> bytes(static_cast<size_t>(count));
      const int64_t got =
          count > 0 ? file_read_at(s_.file.handle, b.offset, bytes.data(), count) : 0;
      bytes.resize(static_cast<size_t>(std::max<int64_t>(got, 0)));
      bytes_.push_back(std::move(bytes));
    }
  }

  // The function given to the box finds the mark again by its index instead of holding on to `b`.
  // It changes only the name: size_then stays, so a stale mark keeps its star. An empty name
  // leaves the old one.
  void rename() {
    const bookmark& b = s_.file.bookmarks.list[static_cast<size_t>(at_)];
    // The name as the list shows it: what is not changed keeps its bytes.
    const std::string was = shown_text(b.name);
    push_mode(std::make_unique<bookmark_name_box>(
                  " Rename the Bookmark ", was,
                  [this, was, at = at_](const std::string& name) {
                    bookmark& m = s_.file.bookmarks.list[static_cast<size_t>(at)];
                    if (name.empty() || name == was) return;
                    m.name = name;
                    say("Bookmark renamed " + name_in_message(name), keep(s_.file));
                  }),
              mode_screen::popup, [this] { redraw(); });
  }

  void ask_delete() {
    const bookmark& b = s_.file.bookmarks.list[static_cast<size_t>(at_)];
    // Kept in a member, as its characters are handed over by pointer and the answer comes in a
    // later call.
    prompt_ = "Delete the bookmark " + name_in_message(b.name) + "? Y/N : ";
    error_buzz();
    ask_letter(prompt_.c_str(), "YN", colours.highlight, [this](letter_answer a) {
      status_line("");
      if (!a.yes()) return;
      std::vector<bookmark>& list = s_.file.bookmarks.list;
      const std::string name = list[static_cast<size_t>(at_)].name;
      list.erase(list.begin() + at_);
      read_bytes();
      say("Bookmark " + name_in_message(name) + " deleted", keep(s_.file));
      // The lines below need a mark to pick: with none left, at_ would become -1.
      if (list.empty()) return finish();
      at_ = std::min(at_, static_cast<int>(list.size()) - 1);
      // draw shows its rows from top_ without checking for the end of the list, so the view must
      // be pulled back. With 20 marks, top_ 6 and at_ 19, a deletion leaves 19 marks and at_ 18;
      // both bounds are then 5, and so is top_.
      top_ = std::clamp(top_, std::max(at_ - list_rows + 1, 0),
                        std::max(static_cast<int>(list.size()) - list_rows, 0));
      top_ = std::min(top_, at_);
      redraw();
    });
  }

  editor_state_t& s_;
  int at_ = 0;   // the bookmark picked
  int top_ = 0;  // the first one shown
  // The first bytes at each, as the file holds them when the list opens.
  std::vector<std::vector<uint8_t>> bytes_;
  std::string prompt_;
};

}  // namespace

// Needs the name, handle and size of `f` set already, as the marks are compared with that size.
// The returns for piped data, no folder and no identity leave a reason in not_kept, which keep
// adds to its words; bookmarks can still be set for this run.
void open_bookmarks(open_file& f) {
  f.bookmarks = {};
  file_bookmarks& b = f.bookmarks;
  if (f.handle < 0) return;
  if (f.piped) {
    b.not_kept = "piped data";
    return;
  }
  const std::string folder = files().state_folder_name();
  if (folder.empty()) {
    b.not_kept = "no state folder";
    return;
  }
  file_identity id;
  const std::string real = files().real_path(f.name.c_str());
  // The name may since stand for another file: what it is now is no
  // identity of the one open.
  if (files().identify_file(f.handle, &id) != 0 || real.empty() ||
      !files().look_up_name(real.c_str(), f.handle).open_file) {
    b.not_kept = "no identity";
    return;
  }
  b.real_path = real;
  // Device and inode were taken from the open handle and the path from the name; the look-up above
  // ties the two together.
  b.device = id.device;
  b.inode = id.inode;
  loaded_bookmarks got = load_bookmarks(folder, identity_of(b));
  switch (got.found) {
    case bookmarks_found::none:
      b.kept = true;
      break;
    case bookmarks_found::loaded: {
      b.kept = true;
      b.list = std::move(got.marks);
      const auto count = std::count_if(b.list.begin(), b.list.end(),
                                       [&f](const bookmark& m) { return stale(m, f.size); });
      if (count > 0) {
        const std::string message = std::to_string(count) +
                                    (count == 1 ? " bookmark was" : " bookmarks were") +
                                    " set when the file had another size: * in Shift-F8.";
        notice_message(message.c_str());
      }
      break;
    }
    case bookmarks_found::damaged: {
      b.kept = true;
      // The list starts empty, and the damaged file stays where it is until the first change, when
      // keep has it set aside.
      b.damaged_left = true;
      const std::string message =
          "This file's bookmarks are damaged, ignored: " + shown_text(got.reason) + "!!";
      error_message(message.c_str());
      break;
    }
    case bookmarks_found::unreadable: {
      // `kept` is not set here, so keep will not try to write where reading was refused.
      b.not_kept = got.folder_refused ? "state folder refused" : "their file refused";
      const std::string message = "Bookmarks last this run only: " + shown_text(got.reason) + "!!";
      error_message(message.c_str());
      break;
    }
  }
}

intent set_bookmark_command(editor_state_t& s) {
  const int64_t at = cursor_offset(s);
  // Offset 0 of an empty file is refused too, as there is no byte to mark.
  if (at >= s.file.size) {
    error_message(nothing_to_mark);
    return {};
  }
  const std::vector<bookmark>& list = s.file.bookmarks.list;
  const auto same =
      std::find_if(list.begin(), list.end(), [at](const bookmark& b) { return b.offset == at; });
  // parse_bookmarks refuses more marks than this, so a longer list could be saved but not read
  // back. A mark already at this offset is let through, since it is replaced and the list does not
  // grow.
  if (same == list.end() && list.size() >= bookmark_count_limit) {
    const std::string message =
        "A file keeps at most " + std::to_string(bookmark_count_limit) + " bookmarks!!";
    error_message(message.c_str());
    return {};
  }
  return intent::showing<bookmark_name_box>(
      [at] { return std::make_unique<bookmark_name_box>(" Set a Bookmark ", offset_text(at)); },
      [at](editor_state_t& t, bookmark_name_box& box) {
        if (box.ended() == key_esc) return intent{};
        std::string name = box.trimmed();
        if (name.empty()) name = offset_text(at);
        std::vector<bookmark>& marks = t.file.bookmarks.list;
        // Finds the first mark at or after `at`. With marks at 10 and 50, a new one at 30 goes in
        // before 50, while 50 finds its own mark and gives it the new name. This keeps the order
        // that parse_bookmarks asks for.
        auto place = std::lower_bound(marks.begin(), marks.end(), at,
                                      [](const bookmark& b, int64_t o) { return b.offset < o; });
        if (place != marks.end() && place->offset == at) {
          place->name = name;
          // Setting a mark again records the present size, so an earlier change of size no longer
          // counts against it.
          place->size_then = t.file.size;
        } else {
          marks.insert(place, bookmark{at, t.file.size, name});
        }
        say("Bookmark " + name_in_message(name) + " set at " + offset_text(at), keep(t.file));
        return intent{};
      },
      mode_screen::popup);
}

intent bookmarks_command(editor_state_t& s) {
  const std::vector<bookmark>& list = s.file.bookmarks.list;
  if (list.empty()) {
    notice_message(none_set);
    return {};
  }
  if (std::any_of(list.begin(), list.end(),
                  [&s](const bookmark& b) { return stale(b, s.file.size); })) {
    notice_message(stale_said);
  }
  return intent::showing<bookmark_list>([&s] { return std::make_unique<bookmark_list>(s); },
                                        [](editor_state_t& t, bookmark_list& l) {
                                          // Still -1 after Esc, and also when the list closed
                                          // because its last mark was deleted.
                                          if (l.chosen < 0) return intent{};
                                          if (l.chosen >= t.file.size) {
                                            error_message(past_end);
                                            return intent{};
                                          }
                                          return intent::going_to(l.chosen);
                                        },
                                        mode_screen::popup);
}

// The offsets come in the list's own rising order, as copies that later changes to the list do not
// reach.
std::vector<int64_t> bookmark_offsets(const editor_state_t& s) {
  std::vector<int64_t> out;
  for (const bookmark& b : s.file.bookmarks.list) out.push_back(b.offset);
  return out;
}

}  // namespace morva
