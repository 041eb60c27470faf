#include "dirbrowse/browser.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "host/files.h"
#include "host/host.h"
#include "input/event_loop.h"
#include "input/status_line.h"
#include "screen/shown_text.h"
#include "screen/text_util.h"
#include "screen/timing.h"
#include "screen/video.h"
#include "screen/window.h"

namespace morva {

namespace {

constexpr int list_col = 12;
constexpr int list_row = 12;
constexpr int list_width = 56;
constexpr int list_rows = 5;
constexpr int slot_step = 14;
constexpr int inner_left = 10;
constexpr int inner_width = 60;
constexpr int no_memory_pause_ms = 2000;
constexpr char directory_mark = '*';

// An entry as listed: a subdirectory shows with a "*" before its name. The
// mark is not kept in the name, since a file's name may begin with "*" too.
struct entry {
  std::string shown;
  bool directory = false;

  std::string name() const { return directory ? shown.substr(1) : shown; }
  bool operator<(const entry& other) const { return shown < other.shown; }
};

struct listing {
  std::vector<entry> entries;
  int page_top = 0;
  int current = 0;

  int count() const { return static_cast<int>(entries.size()); }

  // An entry as its slot shows it: a name too long for the slot is cut and
  // ends in "~".
  void draw_entry(int index, uint8_t attr) const {
    const int k = index - page_top;
    std::string shown = shown_text(entries[static_cast<size_t>(index)].shown);
    if (shown.size() > entry_slot) shown = shown.substr(0, entry_slot - 1) + "~";
    put_text(list_col + slot_step * (k % page_columns), list_row + k / page_columns, attr,
             shown.c_str());
  }

  void draw_page() const {
    fill_area(colours.black, list_col, list_row, list_width, list_rows);
    for (int i = page_top; i < count() && i < page_top + page_entries; ++i) {
      draw_entry(i, attr_on_window(colours.normal));
    }
  }
};

// The directory part of the name, put before a picked entry.
std::string dir_prefix_of(const std::string& name) {
  const size_t slash = name.rfind('/');
  return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

// The title names the pattern; a pattern too long for the box keeps its end.
std::string box_title(const std::string& name, int count) {
  const std::string tail = "    " + std::to_string(count) + " files";
  // One border character stays on each side of the label and its blanks.
  const size_t room = inner_width - 6 - std::strlen("Directory of ") - tail.size();
  std::string shown = shown_text(name);
  if (shown.size() > room) shown = "..." + shown.substr(shown.size() - (room - 3));
  return "Directory of " + shown + tail;
}

void draw_screen(const listing& list, const std::string& name) {
  draw_window(2, 8, 78, 16, 2, "RN", "", colours.blue);
  draw_window(inner_left, 10, inner_width, 9, 1, "NR", box_title(name, list.count()).c_str(),
              colours.brown);
  draw_window(3, 20, 76, 3, 2, "HN", "", colours.blue);
  put_text(6, 21, colours.normal,
           "<Up>, <Down>, <Right>, <Left> - movements / <Enter>, <Esc> - return");
  // The paging keys on the bottom border, as the search dialogs show theirs.
  put_text(17, 23, colours.highlight, " <PgUp>, <PgDn> - pages / <Home>, <End> - ends ");
  list.draw_page();
}

// Reads every entry the pattern selects: files, and subdirectories marked
// with "*". Subdirectories with any attribute besides the directory bit are
// left out. False when nothing matches.
bool collect(const std::string& name, std::vector<entry>* entries) {
  // Reading a large directory takes a while: the message is seen first.
  status_line("Searching and Sorting Directory Information, Please wait...");
  host().present_now();
  std::vector<dir_entry> found;
  if (!find_entries(name.c_str(), attr_directory, &found)) return false;
  for (const dir_entry& e : found) {
    if (!(e.attr & attr_directory)) {
      entries->push_back({e.name, false});
    } else if (e.attr == attr_directory) {
      entries->push_back({directory_mark + e.name, true});
    }
  }
  return true;
}

// The picked entry as a name to open, or a pattern for a subdirectory.
std::string picked_name(const std::string& prefix, const entry& picked) {
  if (picked.directory) return prefix + "./" + picked.name() + "/*";
  return prefix + picked.shown;
}

// The top of the page that shows the last row of names as its bottom row,
// as far as Down scrolls.
int last_page_top(const listing& list) {
  const int rows_of_names = (list.count() + page_columns - 1) / page_columns;
  return std::max(0, (rows_of_names - list_rows) * page_columns);
}

// Moves the selection by one key; false when the key is not a movement.
bool move(listing* list, key_code key) {
  const int k = list->current - list->page_top;
  switch (key) {
    case key_left:
      if (k % page_columns != 0) --list->current;
      return true;
    case key_right:
      if (k % page_columns != page_columns - 1 && list->current + 1 < list->count())
        ++list->current;
      return true;
    case key_up:
      if (k < page_columns && list->page_top > 0) {
        list->page_top -= page_columns;
        list->draw_page();
      }
      if (list->current >= page_columns) list->current -= page_columns;
      return true;
    case key_down:
      if (k >= page_entries - page_columns && list->page_top + page_entries < list->count()) {
        list->page_top += page_columns;
        list->draw_page();
      }
      list->current = std::min(list->current + page_columns, list->count() - 1);
      return true;
    case key_pgdn:
    case key_pgup: {
      // A screen of names on or back, the selection keeping its slot where
      // the list allows.
      const int step = key == key_pgdn ? page_entries : -page_entries;
      list->current = std::clamp(list->current + step, 0, list->count() - 1);
      list->page_top = std::clamp(list->page_top + step, 0, last_page_top(*list));
      break;
    }
    case key_home:
      list->current = 0;
      list->page_top = 0;
      break;
    case key_end:
      list->current = list->count() - 1;
      list->page_top = last_page_top(*list);
      break;
    default:
      return false;
  }
  // Both moved by a page, or clamped at an end: the selection stays on the
  // page shown.
  list->draw_page();
  return true;
}

}  // namespace

struct directory_browser::list_state : listing {};

directory_browser::directory_browser(const std::string& pattern, size_t size)
    : given_(pattern), prefix_(dir_prefix_of(pattern)), size_(size), list_(new list_state) {}

// Once it is up: what the screen showed before it, its status line too, is
// what comes back when it closes.
void directory_browser::collect_once() {
  collected_ = true;
  bool listed = false;
  try {
    listed = collect(given_, &list_->entries);
    std::sort(list_->entries.begin(), list_->entries.end());
  } catch (const std::bad_alloc&) {
    list_->entries = {};
    notice_message("Not enough memory to show directory");
    out_of_memory_ = true;
    return;
  }
  if (!listed) {
    error_message("No file(s) or path not found - press any key.");
    return;
  }
  status_line("");
  auto& e = list_->entries;
  auto is_dir_named = [&e](const char* n) {
    return !e.empty() && e.front().directory && e.front().name() == n;
  };
  if (is_dir_named(".")) {
    e.erase(e.begin());
    if (is_dir_named("..")) e.erase(e.begin());
  }
  list_up_ = true;
}

directory_browser::~directory_browser() = default;

void directory_browser::draw() {
  if (!list_up_) return;
  draw_screen(*list_, given_);
  // An empty list has no entry to highlight.
  if (list_->count() > 0) list_->draw_entry(list_->current, colours.highlight);
  redraw_status_line();
}

void directory_browser::refresh() {
  if (!collected_) collect_once();
  if (!out_of_memory_) return;
  delay_ms(no_memory_pause_ms);
  finish();
}

void directory_browser::take_key(key_code key) {
  if (!list_up_) {
    // The message read: nothing was listed.
    status_line("");
    return finish();
  }
  if (list_->count() == 0) {
    // Nothing to pick: any key goes back with the name as it came.
    result_ = browse_result::left;
    return finish();
  }
  status_line("");
  if (key == key_esc) {
    result_ = browse_result::left;
    finish();
  } else if (key == key_enter) {
    const entry& chosen = list_->entries[static_cast<size_t>(list_->current)];
    const std::string picked = picked_name(prefix_, chosen);
    if (picked.size() < size_) {
      name_ = picked;
      result_ = chosen.directory ? browse_result::picked_directory : browse_result::picked_file;
      finish();
    } else {
      error_message("Name too long to open");
    }
  } else if (!move(list_.get(), key)) {
    error_message("Bad Key Pressed");
  }
}

browse_result browse_directory(char* name, size_t size) {
  directory_browser browser(name, size);
  run_mode(browser, mode_screen::popup);
  if (browser.result() == browse_result::picked_file ||
      browser.result() == browse_result::picked_directory) {
    std::memcpy(name, browser.name().c_str(), browser.name().size() + 1);
  }
  return browser.result();
}

}  // namespace morva
