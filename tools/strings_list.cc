#include "tools/strings_list.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/file_window.h"
#include "host/file_layer.h"
#include "input/event_loop.h"
#include "input/field_dialog.h"
#include "input/status_line.h"
#include "input/work_mode.h"
#include "screen/video.h"
#include "screen/window.h"
#include "tools/strings_scan.h"

namespace morva {

namespace {

constexpr char empty_file[] = "No strings in an empty file!!";

// The box over the byte area, in the 80 x 25 layout: a line saying what is
// listed and the filter, then the strings.
constexpr int box_left = 2, box_top = 4, box_width = 78;
constexpr int box_height = strings_rows + 3;
constexpr size_t page = strings_rows;
constexpr int offset_digits = 12;
constexpr int form_col = 2 + offset_digits + 1;
constexpr int text_col = form_col + 6;
constexpr int text_room = box_width - 3 - text_col;
constexpr size_t longest_filter = 24;
constexpr int filter_col = box_width - 4 - 8 - static_cast<int>(longest_filter);
// A few blocks are read at once while a key is answered; a longer way to
// the next string is work with its progress, which Esc stops.
constexpr int steps_at_once = 2;
constexpr size_t all = std::numeric_limits<size_t>::max();
// Not a character of any string shown: they are ASCII.
constexpr char cut_mark = '\xAF';

// The strings found so far and which of them hold the filter: with none,
// every string found is shown.
struct listing {
  listing(int handle, int64_t size, int64_t from, int shortest)
      : scan(handle, size, from, shortest),
        handle(handle),
        size(size),
        from(from),
        shortest(shortest) {}

  size_t count() const { return filter.empty() ? scan.found().size() : shown.size(); }
  const found_string& at(size_t i) const { return scan.found()[filter.empty() ? i : shown[i]]; }
  // Strings found and not yet held against the filter: their texts are read
  // again to be, a block's span of them a step.
  bool checking() const { return !filter.empty() && checked < scan.found().size(); }
  void check_some() {
    const auto& found = scan.found();
    const int64_t span_end = found[checked].offset + strings_scan::block;
    size_t n = 1;
    while (checked + n < found.size() && n < check_most && found[checked + n].offset < span_end) {
      ++n;
    }
    const std::vector<std::string> texts = read_texts(handle, found.slice(checked, n));
    for (size_t k = 0; k < n; ++k) {
      if (holds_filter(texts[k], filter)) shown.push_back(checked + k);
    }
    checked += n;
  }
  // Filtered again from the first string found.
  void refilter() {
    shown.clear();
    checked = 0;
  }
  // Every string of the file looked at, and held against the filter.
  bool done() const { return scan.over() && !checking(); }
  bool enough(size_t wanted) const { return count() >= wanted || done(); }
  // How far the list has looked: the filter may be behind the scan.
  int64_t reached() const { return checking() ? scan.found()[checked].offset : scan.reached(); }
  // One step of the work that fills the list: strings found before held
  // against the filter, or the file read on and what that found held.
  void step() {
    if (checking()) return check_some();
    scan.step();
    while (checking()) check_some();
  }
  // Reads on for a while; whether `wanted` strings are shown now, or all.
  bool read_a_little(size_t wanted) {
    for (int i = 0; i < steps_at_once && !enough(wanted); ++i) step();
    return enough(wanted);
  }

  static constexpr size_t check_most = 1 << 16;
  strings_scan scan;
  int handle;
  int64_t size, from;
  int shortest;
  std::string filter;
  std::vector<size_t> shown;  // with a filter: indexes into the scan's strings
  size_t checked = 0;
  bool stopped = false;  // Esc stopped the reading before it was done
};

// Reading on until `wanted` strings hold the filter, or to the file's end;
// the scan reads ahead on threads of its own meanwhile.
class strings_reading : public work_mode {
 public:
  strings_reading(listing& l, size_t wanted) : l_(l), wanted_(wanted) {}
  ~strings_reading() override { l_.scan.read_ahead(false); }
  void show_progress() override {
    char message[96];
    std::snprintf(message, sizeof message,
                  "Strings: %" PRId64 " of %" PRId64 " bytes read, Esc stops",
                  l_.reached() - l_.from, l_.size - l_.from);
    status_line(message);
  }

 private:
  bool step() override {
    l_.scan.read_ahead(true);
    l_.step();
    return l_.enough(wanted_);
  }
  void stopping() override { l_.stopped = true; }
  listing& l_;
  size_t wanted_;
};

// The line that ends the list once no more strings will come without a key.
std::string list_end(const listing& l) {
  char line[96];
  const int64_t reached = l.reached();
  // Past a file's new end the reads fail, or find a hole where a file
  // system tells of holes: either way the list ends where the file does.
  const int64_t now = l.done() ? file_length(l.handle) : l.size;
  if (now >= 0 && now < l.size) {
    std::snprintf(line, sizeof line, "The file is shorter now, %" PRId64 " bytes: the list ends.",
                  now);
  } else if (l.done() && l.scan.failed()) {
    std::snprintf(line, sizeof line,
                  "Not read past offset %" PRId64 ", a read failed: the list ends.", reached);
  } else if (!l.done()) {
    std::snprintf(line, sizeof line, "Stopped at offset %" PRId64 ": move on to read on.", reached);
  } else if (l.count() == 0) {
    if (l.filter.empty()) {
      std::snprintf(line, sizeof line,
                    "No strings of %d or more characters from offset %" PRId64 ".", l.shortest,
                    l.from);
    } else {
      std::snprintf(line, sizeof line, "No string holds the filter.");
    }
  } else {
    std::snprintf(line, sizeof line, "End of the file.");
  }
  return line;
}

class strings_popup : public mode {
 public:
  explicit strings_popup(std::shared_ptr<listing> l) : l_(std::move(l)) { read_row_texts(); }

  void draw() override {
    const int left = box_left + popup_dx(), top = box_top + popup_dy();
    draw_window(left, top, box_width, box_height, 2, "NR", " Strings ", colours.normal);
    char line[96];
    std::snprintf(line, sizeof line, "From offset %" PRId64 ", %d or more characters", l_->from,
                  l_->shortest);
    put_text(left + 2, top + 1, colours.normal, line);
    if (l_->filter.empty()) {
      put_text(left + filter_col, top + 1, colours.normal, "Type to filter");
    } else {
      put_text(left + filter_col, top + 1, colours.normal, "Filter: ");
      put_text(left + filter_col + 8, top + 1, colours.bright, l_->filter.c_str());
    }
    for (int r = 0; r < strings_rows; ++r) {
      const size_t i = top_ + static_cast<size_t>(r);
      const int row = top + 2 + r;
      if (i >= l_->count()) {
        // Past the last string: the file's end, a failure or a stop.
        if (i == l_->count()) put_text(left + 2, row, colours.bright, list_end(*l_).c_str());
        break;
      }
      const found_string& s = l_->at(i);
      const uint8_t attr = i == picked_ ? colours.highlight : colours.normal;
      fill_area(attr, left + 1, row, box_width - 2, 1);
      std::snprintf(line, sizeof line, "%*" PRId64, offset_digits, s.offset);
      put_text(left + 2, row, attr, line);
      put_text(left + form_col, row, attr, s.form == string_form::ascii ? "ASCII" : "U16LE");
      // The text as far as the row goes, cut with a mark no string holds.
      // A row found while work goes on under it has its text read once the
      // work is done.
      const bool read = i >= texts_top_ && i - texts_top_ < texts_.size();
      std::string text = read ? texts_[i - texts_top_] : std::string();
      if (read && (static_cast<int>(text.size()) > text_room ||
                   static_cast<int64_t>(text.size()) < s.characters())) {
        text.resize(std::min(text.size(), static_cast<size_t>(text_room - 1)));
        text += cut_mark;
      }
      put_text(left + text_col, row, attr == colours.highlight ? attr : colours.bright,
               text.c_str());
    }
    put_text(left + 17, top + box_height - 1, colours.highlight,
             " Type filters, Enter goes to it, Esc exits ");
  }

  void take_key(key_code k) override {
    switch (k) {
      case key_esc:
        return finish();
      case key_enter:
        if (picked_ >= l_->count()) return refuse_key();
        chosen = l_->at(picked_);
        return finish();
      case key_up:
        if (picked_ == 0) return refuse_key();
        return move_to(picked_ - 1);
      case key_down:
        return read_then(picked_ + 2, [this] {
          if (picked_ + 1 < l_->count()) move_to(picked_ + 1);
        });
      // A page on or back, the picked row keeping its place while it can.
      case key_pgup:
        top_ = top_ >= page ? top_ - page : 0;
        return move_to(picked_ >= page ? picked_ - page : 0);
      case key_pgdn:
        return read_then(top_ + 2 * page, [this] {
          if (top_ + page < l_->count()) top_ += page;
          if (!(l_->count() == 0)) move_to(std::min(picked_ + page, l_->count() - 1));
        });
      case key_home:
        return move_to(0);
      case key_end:
        return read_then(all, [this] {
          if (!(l_->count() == 0)) move_to(l_->count() - 1);
        });
      case key_backspace:
      case key_ctrl_backspace:
        if (l_->filter.empty()) return refuse_key();
        l_->filter.pop_back();
        return filtered();
      default:
        break;
    }
    if (k >= 0x20 && k <= 0x7E && l_->filter.size() < longest_filter) {
      l_->filter += static_cast<char>(k);
      return filtered();
    }
    refuse_key();
  }

  // The string Enter picked.
  std::optional<found_string> chosen;

 private:
  void move_to(size_t i) {
    picked_ = i;
    if (picked_ < top_) top_ = picked_;
    if (picked_ >= top_ + strings_rows) top_ = picked_ - strings_rows + 1;
    read_then(top_ + 2 * strings_rows, [] {});
  }

  void filtered() {
    l_->refilter();
    top_ = picked_ = 0;
    read_then(2 * strings_rows, [] {});
  }

  // What `then` does once `wanted` strings are shown or none more come: at
  // once after a few blocks, otherwise after work that Esc stops, keeping
  // what it found.
  void read_then(size_t wanted, std::function<void()> then) {
    l_->stopped = false;
    if (l_->read_a_little(wanted)) {
      then();
      read_row_texts();
      redraw();
      return;
    }
    push_mode(std::make_unique<strings_reading>(*l_, wanted), mode_screen::over,
              [this, then = std::move(then)] {
                then();
                read_row_texts();
                redraw();
              });
  }

  // The texts of the rows in view, read before they are drawn (here, where
  // a failed read's prompt may be asked, not while drawing).
  void read_row_texts() {
    texts_top_ = top_;
    const size_t end = std::min(l_->count(), top_ + static_cast<size_t>(strings_rows));
    std::vector<found_string> rows;
    for (size_t i = top_; i < end; ++i) rows.push_back(l_->at(i));
    texts_ = read_texts(l_->handle, rows);
  }

  std::shared_ptr<listing> l_;
  size_t top_ = 0, picked_ = 0;
  std::vector<std::string> texts_;  // of the rows from texts_top_ on
  size_t texts_top_ = 0;
};

// The least number of characters a string has.
class shortest_box : public field_dialog {
 public:
  shortest_box()
      : field_dialog(field_place{25, 13, true}, "Least count of characters : ", "3I,1 255", "  6") {
  }

 private:
  void draw_box() override {
    const int dx = popup_dx(), dy = popup_dy();
    draw_window(23 + dx, 12 + dy, 36, 3, 2, "NR", " Strings from the Cursor ", colours.normal);
    put_text(28 + dx, 14 + dy, colours.highlight, " Enter - List  Esc - Exit ");
  }
};

intent show_list(std::shared_ptr<listing> l) {
  return intent::showing<strings_popup>(
      [l] { return std::make_unique<strings_popup>(l); },
      [](editor_state_t&, strings_popup& popup) -> intent {
        if (!popup.chosen) return {};
        const int64_t last = popup.chosen->offset + popup.chosen->length - 1;
        // The cursor on its first byte, the range to its last.
        return wants::go_to{popup.chosen->offset, [last](editor_state_t& t) -> intent {
                              t.view.mark = last;
                              return {};
                            }};
      },
      mode_screen::popup);
}

intent list_strings(editor_state_t& s, int shortest) {
  auto l = std::make_shared<listing>(s.file.handle, s.file.size, cursor_offset(s), shortest);
  const size_t first_page = 2 * strings_rows;
  if (l->read_a_little(first_page)) return show_list(l);
  return intent::showing<strings_reading>(
      [l, first_page] { return std::make_unique<strings_reading>(*l, first_page); },
      [l](editor_state_t&, strings_reading&) { return show_list(l); });
}

}  // namespace

intent strings_command(editor_state_t&) {
  return intent::settling_then([](editor_state_t& s) -> intent {
    if (s.file.size <= 0) {
      error_message(empty_file);
      return {};
    }
    return intent::showing<shortest_box>([] { return std::make_unique<shortest_box>(); },
                                         [](editor_state_t& t, shortest_box& box) -> intent {
                                           if (box.ended() == key_esc) return {};
                                           const std::string typed = box.trimmed();
                                           const int shortest = typed.empty()
                                                                    ? strings_scan::default_shortest
                                                                    : std::atoi(typed.c_str());
                                           return list_strings(t, shortest);
                                         },
                                         mode_screen::popup);
  });
}

}  // namespace morva
