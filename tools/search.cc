#include "tools/search.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "editor/editor_state.h"
#include "editor/file_window.h"
#include "editor/matcher.h"
#include "editor/search_pattern.h"
#include "host/file_layer.h"
#include "input/event_loop.h"
#include "input/form.h"
#include "input/pasted_keys.h"
#include "input/status_line.h"
#include "input/work_mode.h"
#include "screen/shown_screens.h"
#include "screen/text_util.h"
#include "screen/video.h"
#include "screen/window.h"

namespace morva {

namespace {

constexpr char searching[] = "Searching the file, please wait...,   Press any key to abort.";
constexpr char no_match[] = "No Match found, press any key to continue.";
constexpr char searching_scope[] = "Searching the range, please wait...,   Press any key to abort.";
constexpr char no_match_in_scope[] = "No Match found in the range, press any key to continue.";

// A search started with a range marked looks in it from then on (the
// range is unmarked, the frame shows it); one started without ends that.
void take_scope(editor_state_t& s) {
  int64_t first = 0, last = 0;
  if (selected_range(s, &first, &last)) {
    s.settings.search_scope = {true, first, std::min(last + 1, s.file.size), true};
    s.view.mark = -1;
  }
}

// The bytes the last search looks in, [low, high): its range, or the whole
// file. Every command that uses the search (Alt-A, Alt-B, Alt-N, Alt-Q one
// by one and all) finds, counts and writes matches lying wholly inside.
struct search_bounds {
  int64_t low, high;
};
search_bounds bounds_of_search(const editor_state_t& s) {
  const auto& scope = s.settings.search_scope;
  if (!scope.on) return {0, s.file.size};
  return {std::min(scope.first, s.file.size), std::min(scope.end, s.file.size)};
}

constexpr char hex_in_pairs[] = "Error, hex digits must come in pairs.";
constexpr char hex_digits_only[] = "Error, only hex digits 0-9 and A-F, and blanks, are allowed.";
constexpr char utf16_too_long[] = "Error, UTF-16 takes 22 characters at most.";
constexpr char only_wildcards[] = "Error, ?? alone matches anything: give one hex digit at least.";
// The most match offsets a replace of all keeps between its count and its
// writes; past them it looks for the matches again as it writes.
constexpr size_t most_kept_matches = size_t{1} << 20;
// A ? typed in the hex search's pairs: a nibble that matches any.
constexpr int wildcard_digit = 16;
// Reads grow with need: a match near the cursor costs a small read, a long
// search reads a megabyte at a time.
constexpr int64_t first_read = int64_t{64} << 10;
constexpr int64_t largest_read = int64_t{1} << 20;

// What a dialog's field of up to 45 bytes holds while it is typed: the
// dialog's own, handed to the settings only when the dialog says so.
struct typed_bytes {
  uint8_t bytes[max_search_length] = {};
  uint8_t masks[max_search_length] = {};  // the wildcards' bits
  int length = 0;
};

typed_bytes last_search(const editor_state_t& s) {
  typed_bytes t;
  std::memcpy(t.bytes, s.settings.search_bytes, sizeof t.bytes);
  std::memcpy(t.masks, s.settings.search_masks, sizeof t.masks);
  t.length = s.settings.search_length;
  return t;
}

void keep_as_search(editor_state_t& s, const typed_bytes& t) {
  // A new search: the count of the last one no longer stands.
  s.settings.search_count = {};
  std::memcpy(s.settings.search_bytes, t.bytes, sizeof t.bytes);
  std::memcpy(s.settings.search_masks, t.masks, sizeof t.masks);
  s.settings.search_length = t.length;
}

// The most searches the run remembers.
constexpr size_t most_remembered = 50;

void remember_search(editor_state_t& s, const typed_bytes& t, bool hex) {
  auto& history = s.settings.search_history;
  editor_settings::search_memory m{std::vector<uint8_t>(t.bytes, t.bytes + t.length),
                                   std::vector<uint8_t>(t.masks, t.masks + t.length), hex};
  // The same search again is not remembered twice in a row.
  for (auto it = history.rbegin(); it != history.rend(); ++it) {
    if (it->hex != hex) continue;
    if (it->bytes == m.bytes && it->masks == m.masks) return;
    break;
  }
  history.push_back(std::move(m));
  if (history.size() > most_remembered) history.erase(history.begin());
}

matcher current_matcher(editor_state_t& s) {
  const std::vector<pattern_byte> pattern = search_pattern(s.settings);
  return matcher(pattern.data(), static_cast<int>(pattern.size()));
}

// The bytes [start, start + count) as a search sees them: the file's, and
// zeros past its end, as in a loaded window.
const uint8_t* read_span(editor_state_t& s, int64_t start, int64_t count, read_buffer* block) {
  uint8_t* bytes = block->room(start, static_cast<size_t>(count));
  const int64_t held = s.file.size - start < count ? s.file.size - start : count;
  const int64_t got = held > 0 ? file_read_at(s.file.handle, start, bytes, held) : 0;
  // Only what the file did not fill is cleared: a pass over a megabyte
  // saved for every block read.
  std::fill(bytes + got, bytes + count, 0);
  return bytes;
}

enum class search_result { found, none, aborted };

// The search at work, a block at a time, forward or back: reads grow with
// need, so a match near the cursor costs a small read and a long search
// reads a megabyte at a time. Between blocks the loop looks at the
// keyboard: any key, the null key too, stops the search and is thrown
// away, even one that came as the match was found; a paste or a mouse
// report is no key and is dropped; a change of size lays the screen out
// and the search goes on.
class search_run : public mode {
 public:
  // Forward, the first match at or after `from`; backward, the last one
  // that ends at or before it.
  // `under`, when given, draws what stays up beneath it (a dialog's box).
  search_run(editor_state_t& s, const matcher& m, bool backward, int64_t from, cursor_style cursor,
             std::function<void()> under = {})
      : s_(s), m_(m), backward_(backward), next_(from), cursor_(cursor), under_(std::move(under)) {
    // Inside the scope, where one stands.
    const search_bounds b = bounds_of_search(s);
    low_ = b.low;
    high_ = b.high;
    next_ = backward ? std::min(next_, high_) : std::max(next_, low_);
  }
  void draw() override {
    if (under_) under_();
  }
  bool busy() const override { return true; }
  cursor_style cursor() const override { return cursor_; }
  void take_key(key_code) override {
    result = search_result::aborted;
    finish();
  }
  void work() override {
    // Done: the keyboard was looked at once more before this.
    if (done_) {
      finish();
      return;
    }
    if (backward_) {
      step_backward();
    } else {
      step_forward();
    }
  }

  search_result result = search_result::none;
  int64_t at = -1;  // the match's start

 private:
  void ends(search_result r, int64_t match = -1) {
    result = r;
    at = match;
    done_ = true;
  }
  void step_forward() {
    const int64_t end = high_;
    const int64_t start = next_;
    if (m_.length() == 0 || start + m_.length() > end) return ends(search_result::none);
    const int64_t count = end - start < size_ ? end - start : size_;
    const uint8_t* bytes = read_span(s_, start, count, &block_);
    const int64_t p = m_.find_forward(bytes, count);
    if (p >= 0) return ends(search_result::found, start + p);
    if (start + count >= end) return ends(search_result::none);
    // The next block overlaps this one by a string's length less one, so
    // that a match across the edge lies whole in it.
    next_ = start + count - (m_.length() - 1);
    if (size_ < largest_read) size_ *= 2;
  }
  void step_backward() {
    const int64_t stop = next_;
    if (m_.length() == 0 || stop - low_ < m_.length()) return ends(search_result::none);
    const int64_t start = stop - size_ > low_ ? stop - size_ : low_;
    const uint8_t* bytes = read_span(s_, start, stop - start, &block_);
    const int64_t p = m_.find_backward(bytes, stop - start);
    if (p >= 0) return ends(search_result::found, start + p);
    if (start == low_) return ends(search_result::none);
    next_ = start + m_.length() - 1;
    if (size_ < largest_read) size_ *= 2;
  }

  editor_state_t& s_;
  const matcher& m_;
  bool backward_;
  int64_t next_;        // forward, where the next block starts; backward, where it stops
  int64_t low_, high_;  // the scope: matches lie wholly inside it
  int64_t size_ = first_read;
  read_buffer block_;
  bool done_ = false;
  cursor_style cursor_;
  std::function<void()> under_;
};

void put_cell(int col, int row, uint8_t byte) {
  const uint8_t cell[2] = {byte, colours.bright};
  copy_to_screen(col, row, 1, 1, cell);
}

// The echo and the hex text of character n (1-based); a wildcard's nibble
// is a ?, and a byte with one echoes as ?.
void show_character(const typed_bytes& typed, int n) {
  const uint8_t byte = typed.bytes[n - 1];
  const uint8_t mask = typed.masks[n - 1];
  const int dx = popup_dx(), dy = popup_dy();
  put_cell(16 + n + dx, 9 + dy, mask != 0 ? '?' : byte);
  char hex[4];
  std::snprintf(hex, sizeof hex, "%2X ", byte);
  if (mask != 0) {
    static const char digits[] = "0123456789ABCDEF";
    hex[0] = (mask & 0xF0) != 0 ? '?' : digits[byte >> 4];
    hex[1] = (mask & 0x0F) != 0 ? '?' : digits[byte & 0x0F];
  }
  put_text(17 + 3 * ((n - 1) % 15) + dx, 12 + (n - 1) / 15 + dy, colours.bright, hex);
}

void erase_character(int n) {
  const int dx = popup_dx(), dy = popup_dy();
  put_text(17 + 3 * ((n - 1) % 15) + dx, 12 + (n - 1) / 15 + dy, colours.normal, "   ");
  put_text(16 + n + dx, 9 + dy, colours.normal, " ");
}

// Up and Down in a search field: the earlier and later searches of its
// kind, then back to what was typed before the first Up.
class history_walk {
 public:
  history_walk(const editor_state_t& s, bool hex) {
    for (const auto& m : s.settings.search_history) {
      if (m.hex == hex) entries_.push_back(&m);
    }
    at_ = entries_.size();
  }
  // Puts the earlier (later) one in the field, at most `most` bytes of it;
  // false when there is none.
  bool step(bool up, typed_bytes& t, int most) {
    if (up ? at_ == 0 : at_ >= entries_.size()) return false;
    if (at_ == entries_.size()) typed_before_ = t;
    for (int n = t.length; n >= 1; --n) erase_character(n);
    at_ += up ? -1 : 1;
    if (at_ == entries_.size()) {
      t = typed_before_;
    } else {
      const auto& m = *entries_[at_];
      t = typed_bytes{};
      t.length = std::min(static_cast<int>(m.bytes.size()), most);
      std::copy_n(m.bytes.begin(), t.length, t.bytes);
      std::copy_n(m.masks.begin(), t.length, t.masks);
    }
    for (int n = 1; n <= t.length; ++n) show_character(t, n);
    return true;
  }

 private:
  std::vector<const editor_settings::search_memory*> entries_;
  size_t at_;
  typed_bytes typed_before_;
};

void position_at_match(editor_state_t& s, int64_t match_end) {
  const view_place p = place_at(match_end + 1, shape_shown(s));
  s.window.offset = p.window_offset;
  s.view.scroll_col = p.scroll_col;
  s.view.cursor = p.cursor;
}

// The box both search dialogs share: a title, a prompt, the hex lines and
// a key line on the bottom border.
void draw_search_box(const char* title, const char* prompt, int keys_col, const char* keys) {
  const int dx = popup_dx(), dy = popup_dy();
  draw_window(15 + dx, 7 + dy, 49, 12, 2, "NR", title, colours.normal);
  put_text(17 + dx, 8 + dy, colours.normal, prompt);
  put_text(17 + dx, 11 + dy, colours.normal, "Hex Representation:");
  put_text(keys_col + dx, 18 + dy, colours.highlight, keys);
}

}  // namespace

namespace {

constexpr char case_label[] = "Ignore case sensitivity? Y/N : ";

// The case question's field under the string, wherever the box is.
key_code case_field(char* answer, bool edit) {
  // The search's box shows no cursor, in its field either.
  return dialog_field(field_place{17, 16, true, -1, cursor_style::hidden}, case_label, "YN", answer,
                      edit);
}

// The string typed over the box, a key at a time; F2 searches, F1 leaves,
// F3 looks for it as UTF-16 (little-endian, big-endian, then as bytes
// again). The previous string comes back to be edited. The box draws it.
class string_typing : public mode {
 public:
  string_typing(typed_bytes& typed, editor_settings::text_form& form, history_walk& history)
      : t(typed), form_(form), history_(history) {}
  void draw() override {}
  bool takes_pastes() const override { return true; }
  // A paste is typed a character at a time; one that no byte shows is
  // refused, and ends it.
  void take_input(const input_event& e) override {
    if (e.key == key_mouse) return;
    if (e.key != key_paste) return take_key(e.key);
    for (const typed_key& k : keys_to_type(e)) {
      if (k.key == key_unicode) {
        refuse_key();
        return;
      }
      take_key(k.key);
    }
  }
  void take_key(key_code k) override {
    using text_form = editor_settings::text_form;
    if (k == key_f1 || k == key_f2) {
      search = k == key_f2;
      finish();
      return;
    }
    if (k == key_f3) {
      const text_form next = form_ == text_form::bytes     ? text_form::utf16le
                             : form_ == text_form::utf16le ? text_form::utf16be
                                                           : text_form::bytes;
      if (t.length > most_characters(next)) {
        error_message(utf16_too_long);
        return;
      }
      form_ = next;
      return;
    }
    if (k == key_alt_b) {
      if (t.length > 0) erase_character(t.length--);
      return;
    }
    if (k == key_up || k == key_down) {
      if (!history_.step(k == key_up, t, most_characters(form_))) refuse_key();
      return;
    }
    if (t.length == most_characters(form_) || (k < 0 && k != key_alt_z)) return;
    const uint8_t byte = k == key_alt_z ? 0 : static_cast<uint8_t>(k & 0xFF);
    t.masks[t.length] = 0;
    t.bytes[t.length++] = byte;
    show_character(t, t.length);
  }
  bool search = false;

 private:
  typed_bytes& t;
  editor_settings::text_form& form_;
  history_walk& history_;
};

// Edits the string over the box; false when the user left without
// searching.
bool search_dialog(typed_bytes& typed, editor_settings::text_form& form, history_walk& history) {
  string_typing typing(typed, form, history);
  run_mode(typing, mode_screen::over);
  return typing.search;
}

}  // namespace

namespace {

// Which match of the count the one at `at` is (1 for the first); 0 when
// the count does not reach it.
int64_t match_number(editor_state_t& s, const matcher& m, int64_t at) {
  const auto& count = s.settings.search_count;
  if (!count.counted || at < count.first || at + m.length() > count.end || count.steps.empty()) {
    return 0;
  }
  // The last step at or before the match, then match by match from there.
  auto step = std::upper_bound(count.steps.begin(), count.steps.end(), at,
                               [](int64_t x, const auto& st) { return x < st.first; });
  if (step == count.steps.begin()) return 0;
  --step;
  const int64_t start = step->first;
  read_buffer block;
  const uint8_t* bytes = read_span(s, start, at + m.length() - start, &block);
  int64_t number = step->second;
  for (int64_t p = m.find_forward(bytes, at + m.length() - start); p >= 0;
       p = m.find_forward(bytes, at + m.length() - start, p + m.length())) {
    ++number;
  }
  return number;
}

// The matches in the `count` bytes read from `start`, each starting where
// the one before it ends: counted in *found, their offsets kept in
// `starts`, when given, while there are not too many. Where the next block
// starts: it overlaps this one by a match's length less one.
int64_t matches_in_block(const matcher& m, const uint8_t* bytes, int64_t start, int64_t count,
                         int64_t* found, std::vector<int64_t>* starts) {
  int64_t from = 0;
  for (int64_t p = m.find_forward(bytes, count); p >= 0; p = m.find_forward(bytes, count, from)) {
    if (starts != nullptr && starts->size() < most_kept_matches) starts->push_back(start + p);
    ++*found;
    from = p + m.length();
  }
  return start + std::max(from, count - m.length() + 1);
}

// The last search's matches counted a block at a time, each match starting
// where the one before it ends, as Alt-A steps through them; their offsets
// kept in `starts`, when given, while there are not too many.
class match_counting : public work_mode {
 public:
  match_counting(editor_state_t& s, const matcher& m, int64_t first, int64_t end,
                 std::vector<int64_t>* starts = nullptr)
      : s_(s), m_(m), first_(first), end_(end), next_(first), starts_(starts) {
    steps.emplace_back(first, 0);
  }
  void show_progress() override {
    char message[96];
    std::snprintf(message, sizeof message,
                  "Counting matches: %" PRId64 " of %" PRId64 " bytes, Esc stops", next_ - first_,
                  end_ - first_);
    status_line(message);
  }

  int64_t matches = 0;
  // Where the count reached: all matches that start before it are counted.
  int64_t reached() const { return next_; }
  std::vector<std::pair<int64_t, int64_t>> steps;

 private:
  bool step() override {
    const int64_t length = m_.length();
    const int64_t start = next_;
    const int64_t count = std::min(largest_read, end_ - start);
    if (count < length) return true;
    const uint8_t* bytes = read_span(s_, start, count, &block_);
    const int64_t next = matches_in_block(m_, bytes, start, count, &matches, starts_);
    if (start + count >= end_) return true;
    next_ = next;
    steps.emplace_back(next_, matches);
    return false;
  }
  editor_state_t& s_;
  const matcher& m_;
  int64_t first_, end_, next_;
  std::vector<int64_t>* starts_;
  read_buffer block_;
};

// Backward while the matches are counted: the last counted match lying
// wholly before `stop` and inside the search's bounds, so that Alt-B steps
// back through the matches the count counted (each one starting where the
// one before it ends), as Alt-A steps forward through them. From the last
// step of the count before `stop`, match by match; steps with no match are
// passed unread. -1 when there is none; -2 when the count does not cover
// the bytes before `stop`.
int64_t counted_match_before(editor_state_t& s, const matcher& m, int64_t stop) {
  const auto& count = s.settings.search_count;
  const search_bounds b = bounds_of_search(s);
  if (!count.counted || count.steps.empty() || count.first > b.low || stop > count.end) return -2;
  const int64_t length = m.length();
  read_buffer block;
  for (size_t i = count.steps.size(); i-- > 0;) {
    const int64_t first = count.steps[i].first;
    if (first >= stop) continue;
    const bool last_step = i + 1 == count.steps.size();
    const int64_t after = last_step ? count.matches : count.steps[i + 1].second;
    if (after == count.steps[i].second) continue;  // no match in this step
    // The step's matches end before the next step starts.
    const int64_t end = std::min(stop, last_step ? count.end : count.steps[i + 1].first);
    if (end - first < length) continue;
    const uint8_t* bytes = read_span(s, first, end - first, &block);
    int64_t found = -1;
    for (int64_t p = m.find_forward(bytes, end - first); p >= 0;
         p = m.find_forward(bytes, end - first, p + length)) {
      if (first + p >= b.low) found = first + p;
    }
    if (found >= 0) return found;
    if (first <= b.low) break;
  }
  return -1;
}

// The search from the cursor, forward or back, as modes the editor shows:
// the search at work, then, when nothing is found, the message until a
// key; `under` draws what stays up beneath them (the dialog's box).
intent run_search(editor_state_t& s, bool backward, cursor_style waiting,
                  std::function<void()> under) {
  // Typed bytes were settled before: the search reads the file as the
  // device has it, and reloads the window.
  auto& scope = s.settings.search_scope;
  const bool scoped = scope.on;
  // A range just marked is searched from its start (back: its end).
  const int64_t cursor = scope.fresh ? (backward ? scope.end + 1 : scope.first) : cursor_offset(s);
  scope.fresh = false;
  status_line(scoped ? searching_scope : searching);

  auto m = std::make_shared<const matcher>(current_matcher(s));
  const mode_screen screen = under ? mode_screen::popup : mode_screen::over;
  const auto found = [m, scoped, waiting, under, screen](editor_state_t& t, search_result r,
                                                         int64_t at) -> intent {
    if (r != search_result::found) {
      error_message(scoped ? no_match_in_scope : no_match);
      // The message stands until a key, the cursor where the screen left it.
      const int col = get_cursor_col(), row = get_cursor_row();
      return intent::showing<until_key>(
          [under, waiting, col, row] {
            return std::make_unique<until_key>(
                [under, col, row] {
                  if (under) under();
                  goto_xy(col, row);
                },
                waiting);
          },
          [](editor_state_t& u, until_key&) -> intent {
            status_line("");
            // The window as the file has it: bytes typed before the search
            // and given up at the question are gone from it.
            load_window(u);
            return {};
          },
          screen);
    }
    position_at_match(t, at + m->length() - 1);
    load_window(t);
    status_line("");
    // With the matches counted, which one this is.
    if (const int64_t number = match_number(t, *m, at); number > 0) {
      char message[64];
      std::snprintf(message, sizeof message, "match %" PRId64 " of %" PRId64, number,
                    t.settings.search_count.matches);
      notice_message(message);
    }
    return {};
  };
  // Backward, the match the cursor follows is skipped: a match must start
  // before the cursor's offset less the string's length. A match lies
  // wholly inside the file: the bytes past its end are not in it. An empty
  // string finds nothing, without reading the file.
  const int64_t from = backward ? std::min(cursor - 1, s.file.size) : cursor;
  const int64_t at =
      backward ? counted_match_before(s, *m, std::min(from, bounds_of_search(s).high)) : -2;
  if (at != -2) return found(s, at >= 0 ? search_result::found : search_result::none, at);
  return intent::showing<search_run>(
      [&s, m, backward, from, waiting, under] {
        return std::make_unique<search_run>(s, *m, backward, from, waiting, under);
      },
      [found](editor_state_t& t, search_run& run) { return found(t, run.result, run.at); }, screen);
}

}  // namespace

intent count_matches(editor_state_t& s,
                     std::function<intent(editor_state_t&, count_outcome)> counted) {
  take_scope(s);
  const bool in_range = s.settings.search_scope.on;
  const auto [first, end] = bounds_of_search(s);
  auto m = std::make_shared<const matcher>(current_matcher(s));
  return intent::showing<match_counting>(
      [&s, m, first = first, end = end] {
        return std::make_unique<match_counting>(s, *m, first, end);
      },
      [m, in_range, first = first, end = end, counted = std::move(counted)](
          editor_state_t& t, match_counting& counting) -> intent {
        auto& count = t.settings.search_count;
        count.counted = true;
        count.first = first;
        count.end = counting.stopped() ? counting.reached() : end;
        count.matches = counting.matches;
        count.steps = std::move(counting.steps);
        return counted ? counted(t, {in_range, counting.stopped()}) : intent{};
      });
}

intent count_command(editor_state_t&) {
  return intent::settling_then([](editor_state_t& s) -> intent {
    if (s.settings.search_length == 0) {
      error_message("Nothing to count: no search yet, Alt-S or Alt-H first!!");
      return {};
    }
    return count_matches(s, [](editor_state_t& t, count_outcome outcome) -> intent {
      const auto& count = t.settings.search_count;
      const char* where = outcome.in_range ? "the range" : "the file";
      char message[120];
      if (outcome.stopped) {
        std::snprintf(message, sizeof message,
                      "Stopped: %" PRId64 " matches in the first %" PRId64 " bytes of %s",
                      count.matches, count.end - count.first, where);
      } else if (count.matches == 0) {
        std::snprintf(message, sizeof message, "No match in %s", where);
      } else {
        std::snprintf(message, sizeof message, "%" PRId64 " match%s in %s, marked", count.matches,
                      count.matches == 1 ? "" : "es", where);
      }
      notice_message(message);
      return {};
    });
  });
}

intent search_file(editor_state_t& s, cursor_style waiting, std::function<void()> under) {
  take_scope(s);
  return run_search(s, false, waiting, std::move(under));
}

intent search_file_backward(editor_state_t& s, cursor_style waiting) {
  take_scope(s);
  return run_search(s, true, waiting, {});
}

namespace {

// The hex dialog's first digit of a byte, waiting for its second (-1: none),
// after the bytes typed.
void show_pending_digit(const typed_bytes& typed, int pending_digit) {
  const int dx = popup_dx(), dy = popup_dy();
  const int n = typed.length + 1;
  if (n > max_search_length) return;
  char text[4] = "   ";
  if (pending_digit >= 0) {
    text[0] = "0123456789ABCDEF?"[pending_digit];
    text[1] = '_';
  }
  put_text(17 + 3 * ((n - 1) % 15) + dx, 12 + (n - 1) / 15 + dy, colours.bright, text);
}

// The bytes typed over the box as pairs of hex digits (with wildcards, a
// ? for a digit that matches any); Enter or F2 takes them, Esc or F1
// leaves. The box draws them.
class hex_typing : public mode {
 public:
  hex_typing(typed_bytes& typed, bool wildcards, history_walk* history)
      : t(typed), wildcards_(wildcards), history_(history) {}
  // Drawn over the box, which shows the bytes typed.
  void draw() override { show_pending_digit(t, pending_digit); }
  bool takes_pastes() const override { return true; }
  // A paste is typed a digit at a time, a line end or a tab as a blank, up
  // to the first character refused; none of it takes the bytes or leaves.
  void take_input(const input_event& e) override {
    if (e.key == key_mouse) return;
    if (e.key != key_paste) return take_key(e.key);
    for (const typed_key& k : keys_to_type(e)) {
      const bool blank = k.key == ' ' || k.key == '\n' || k.key == '\r' || k.key == '\t';
      if (!blank && digit_of(k.key) < 0) {
        error_message(hex_digits_only);
        return;
      }
      take_key(blank ? key_code{' '} : k.key);
      if (status_message_shown()) return;
    }
  }
  void take_key(key_code k) override {
    status_line("");
    if (k == key_esc || k == key_f1) {
      finish();
      return;
    }
    if (k == key_enter || k == key_f2) {
      if (pending_digit >= 0) {
        error_message(hex_in_pairs);
      } else if (t.length > 0 &&
                 std::all_of(t.masks, t.masks + t.length, [](uint8_t m) { return m == 0xFF; })) {
        error_message(only_wildcards);
      } else {
        taken = true;
        finish();
      }
      return;
    }
    if ((k == key_up || k == key_down) && history_ != nullptr) {
      pending_digit = -1;
      if (!history_->step(k == key_up, t, max_search_length)) refuse_key();
      show_pending_digit(t, pending_digit);
      return;
    }
    if (k == key_alt_b) {
      if (pending_digit >= 0) {
        pending_digit = -1;
      } else if (t.length > 0) {
        erase_character(t.length--);
      }
      show_pending_digit(t, pending_digit);
      return;
    }
    const int digit = digit_of(k);
    if (k == ' ') {
      if (pending_digit >= 0) error_message(hex_in_pairs);
      return;
    }
    if (digit < 0) {
      error_message(hex_digits_only);
      return;
    }
    if (pending_digit < 0) {
      if (t.length == max_search_length) return;  // as the 46th character
      pending_digit = digit;
    } else {
      const int high = pending_digit == wildcard_digit ? 0 : pending_digit;
      const int low = digit == wildcard_digit ? 0 : digit;
      t.masks[t.length] = static_cast<uint8_t>((pending_digit == wildcard_digit ? 0xF0 : 0) |
                                               (digit == wildcard_digit ? 0x0F : 0));
      t.bytes[t.length++] = static_cast<uint8_t>(high * 16 + low);
      show_character(t, t.length);
      pending_digit = -1;
    }
    show_pending_digit(t, pending_digit);
  }
  bool taken = false;

 private:
  // A hex digit's value, a ? wildcard_digit where wildcards are taken; -1.
  int digit_of(key_code k) const {
    if (k == '?' && wildcards_) return wildcard_digit;
    return hex_digit_value(k);
  }
  typed_bytes& t;
  bool wildcards_;
  history_walk* history_;
  int pending_digit = -1;
};

// Edits the bytes over the box; false when the user left without taking
// them.
bool hex_dialog(typed_bytes& typed, bool wildcards, history_walk* history = nullptr) {
  hex_typing typing(typed, wildcards, history);
  run_mode(typing, mode_screen::over);
  return typing.taken;
}

// The box both search dialogs share, with what is typed in it so far.
void draw_box(const typed_bytes& typed, bool hex, editor_settings::text_form form, bool asking_case,
              char* case_answer) {
  using text_form = editor_settings::text_form;
  if (hex) {
    draw_search_box(" Search for Hex Data ", "Enter bytes as pairs of hex digits:", 17,
                    " Esc - Exit  F2 - Search  Alt B - Backspace ");
  } else if (form == text_form::bytes) {
    draw_search_box(" Search for ASCII Data ", "Enter search string (ASCII Format):", 18,
                    " F1 - Exit  F2 - Search  Alt B - Backspace ");
  } else {
    const bool le = form == text_form::utf16le;
    draw_search_box(
        le ? " Search for UTF-16LE Text " : " Search for UTF-16BE Text ",
        le ? "Enter search string (UTF-16LE Format):" : "Enter search string (UTF-16BE Format):",
        18, " F1 - Exit  F2 - Search  Alt B - Backspace ");
  }
  for (int n = 1; n <= typed.length; ++n) show_character(typed, n);
  if (asking_case) case_field(case_answer, false);
}

// A search dialog over the screen; true when the user asked for the
// search, which the editor runs once typed bytes are settled.
bool search_dialog_box(editor_state_t& s, bool hex) {
  bool asking_case = false;
  char answer[2] = {s.settings.search_ignore_case ? 'Y' : 'N', '\0'};
  // The dialog starts from the last search's bytes (the hex one only when
  // it was a hex search).
  typed_bytes typed = last_search(s);
  if (hex && !s.settings.search_exact) typed.length = 0;
  // Text is matched as typed: a hex search's wildcards do not come with it.
  if (!hex) std::fill(std::begin(typed.masks), std::end(typed.masks), 0);
  editor_settings::text_form form = s.settings.search_form;
  if (!hex && typed.length > most_characters(form)) form = editor_settings::text_form::bytes;
  popup_screen box([&] { draw_box(typed, hex, form, asking_case, answer); });
  history_walk history(s, hex);
  bool search = hex ? hex_dialog(typed, true, &history) : search_dialog(typed, form, history);
  // Leaving the hex box keeps the last search as it was, for Alt-A; the
  // string typed so far stays the search even when the box is left.
  if (search || !hex) keep_as_search(s, typed);
  if (search && hex) s.settings.search_exact = 1;
  if (!hex) s.settings.search_form = form;
  if (search && !hex) {
    // A string of characters, with the case question.
    s.settings.search_exact = 0;
    asking_case = true;
    const key_code ended = case_field(answer, true);
    s.settings.search_ignore_case = std::strcmp(answer, "Y") == 0 ? 1 : 0;
    search = ended != key_esc;
  }
  if (search && typed.length > 0) remember_search(s, typed, hex);
  box.close();
  return search;
}

// The search, with the dialog's box up while it runs.
intent search_under_box(editor_state_t& s, bool hex) {
  const typed_bytes typed = last_search(s);
  const auto form = s.settings.search_form;
  const char answer = s.settings.search_ignore_case ? 'Y' : 'N';
  return search_file(s, cursor_style::hidden, [typed, hex, form, answer] {
    char shown[2] = {answer, '\0'};
    draw_box(typed, hex, form, !hex, shown);
  });
}

intent dialog_then_search(editor_state_t& s, bool hex) {
  if (!search_dialog_box(s, hex)) return {};
  // A new search: in the range marked, or in the whole file.
  s.settings.search_scope = {};
  take_scope(s);
  if (hex)
    return intent::settling_then([](editor_state_t& t) { return search_under_box(t, true); });
  return intent::settling_then([](editor_state_t& t) { return search_under_box(t, false); });
}

}  // namespace

intent hex_search_command(editor_state_t& s) {
  return dialog_then_search(s, true);
}

std::optional<std::vector<uint8_t>> fill_pattern_dialog(editor_state_t&) {
  // The hex search's box and keys, over bytes of its own.
  typed_bytes typed;
  popup_screen box([&] {
    draw_search_box(" Fill with Hex Data ", "Enter bytes as pairs of hex digits:", 17,
                    " Esc - Exit  F2 - Fill  Alt B - Backspace ");
    for (int n = 1; n <= typed.length; ++n) show_character(typed, n);
  });
  std::optional<std::vector<uint8_t>> pattern;
  if (hex_dialog(typed, false) && typed.length > 0)
    pattern.emplace(typed.bytes, typed.bytes + typed.length);
  box.close();
  return pattern;
}

intent search_command(editor_state_t& s) {
  return dialog_then_search(s, false);
}

namespace {

constexpr char replace_question[] = "Replace this match? Y/N/A (all the rest), Esc stops : ";

// A replace under way: what is looked for, what replaces it (a wildcard
// keeps the bits it covers), how many were written to the file so far, and
// where the ones answered with Y stand as typed bytes, not yet saved.
struct replace_job {
  matcher m;
  std::vector<uint8_t> bytes, masks;
  int64_t replaced = 0;
  std::vector<int64_t> typed_at;
  char question[96] = "";
};

uint8_t replaced_byte(const replace_job& job, int i, uint8_t old) {
  const uint8_t mask = job.masks[static_cast<size_t>(i)];
  return static_cast<uint8_t>((old & mask) | (job.bytes[static_cast<size_t>(i)] & ~mask));
}

// Once typed bytes were settled (the save question's Y wrote them, any
// other answer gave them up), the typed replacements that the file now
// holds are counted as replaced; those given up are not.
void count_settled(editor_state_t& s, replace_job& job) {
  const int64_t length = job.m.length();
  std::vector<uint8_t> held(static_cast<size_t>(length));
  for (const int64_t at : job.typed_at) {
    if (file_read_at(s.file.handle, at, held.data(), length) != length) continue;
    bool written = true;
    for (int i = 0; i < length; ++i) {
      const uint8_t kept = job.masks[static_cast<size_t>(i)];
      written = written && ((held[static_cast<size_t>(i)] ^ job.bytes[static_cast<size_t>(i)]) &
                            ~kept & 0xFF) == 0;
    }
    if (written) ++job.replaced;
  }
  job.typed_at.clear();
}

// Written, and standing typed on the screen for the save question to come.
int64_t replaced_so_far(const replace_job& job) {
  return job.replaced + static_cast<int64_t>(job.typed_at.size());
}

void say_replaced(const replace_job& job) {
  const int64_t n = replaced_so_far(job);
  char message[64];
  std::snprintf(message, sizeof message, "Replaced %" PRId64 " match%s", n, n == 1 ? "" : "es");
  notice_message(message);
}

// Every match from `at` on, each starting where the one before ends: their
// count, and their offsets while there are not too many.
int64_t matches_from(editor_state_t& s, const matcher& m, int64_t at,
                     std::vector<int64_t>* starts) {
  const int64_t length = m.length();
  const auto [low, end] = bounds_of_search(s);
  read_buffer block;
  int64_t found = 0;
  for (int64_t next = std::max(at, low); next + length <= end;) {
    const int64_t count = std::min(largest_read, end - next);
    const uint8_t* bytes = read_span(s, next, count, &block);
    const int64_t after = matches_in_block(m, bytes, next, count, &found, starts);
    if (next + count >= end) break;
    next = after;
  }
  return found;
}

// Writes the replacement over `n` matches that follow each other with no
// byte between, from `start` on, straight to the file in one write; false
// when the device failed (or the failure was ignored: the bytes may not be
// there).
bool replace_in_file(editor_state_t& s, const replace_job& job, int64_t start, int64_t n) {
  const int64_t length = job.m.length();
  std::vector<uint8_t> bytes(static_cast<size_t>(n * length));
  const int64_t ignored = ignored_device_errors();
  if (file_read_at(s.file.handle, start, bytes.data(), n * length) != n * length) return false;
  for (size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = replaced_byte(job, static_cast<int>(i % static_cast<size_t>(length)), bytes[i]);
  }
  file_seek(s.file.handle, start);
  return file_write(s.file.handle, bytes.data(), n * length) == n * length &&
         ignored_device_errors() == ignored;
}

// Writes the replacement over the `count` matches from `at` on, those kept
// in `starts` and then those found again past them, a run of adjacent ones
// (up to a MiB) a write, then flushes once: -1, or where a write failed.
int64_t write_all(editor_state_t& s, replace_job& job, int64_t at, int64_t count,
                  std::vector<int64_t>* starts) {
  const int64_t length = job.m.length();
  int64_t done = 0;
  std::vector<int64_t> batch = std::move(*starts);
  while (done < count && !batch.empty()) {
    for (size_t i = 0; i < batch.size() && done < count;) {
      size_t n = 1;
      while (i + n < batch.size() && batch[i + n] == batch[i + n - 1] + length &&
             static_cast<int64_t>(n + 1) * length <= largest_read &&
             done + static_cast<int64_t>(n) < count) {
        ++n;
      }
      // Leaving at the device-error prompt ends the program here: it says
      // how far the replace got.
      set_exit_words(
          std::string("the replace stopped at a device error at offset ")
              .append(std::to_string(batch[i]))
              .append(": the ")
              .append(std::to_string(job.replaced))
              .append(job.replaced == 1 ? " match before it was" : " matches before it were")
              .append(" replaced"));
      const bool written = replace_in_file(s, job, batch[i], static_cast<int64_t>(n));
      set_exit_words({});
      if (!written) return batch[i];
      job.replaced += static_cast<int64_t>(n);
      done += static_cast<int64_t>(n);
      i += n;
    }
    // More than were kept: the next of them, found again.
    if (batch.size() < most_kept_matches) break;
    const int64_t next = batch.back() + length;
    batch.clear();
    matches_from(s, job.m, next, &batch);
  }
  return file_sync(s.file.handle) ? -1 : at;
}

// All the matches from `at` on, written straight to the file in one pass
// with one flush, once their count was asked about. The count shows its
// progress, and Esc stops it with nothing more replaced.
intent replace_all(std::shared_ptr<replace_job> job, int64_t at) {
  return intent::settling_then([job, at](editor_state_t& s) -> intent {
    count_settled(s, *job);
    auto starts = std::make_shared<std::vector<int64_t>>();
    const auto [low, end] = bounds_of_search(s);
    return intent::showing<match_counting>(
        [&s, job, from = std::max(at, low), end = end, starts] {
          return std::make_unique<match_counting>(s, job->m, from, end, starts.get());
        },
        [job, at, starts](editor_state_t&, match_counting& counting) -> intent {
          if (counting.stopped()) {
            say_replaced(*job);
            return {};
          }
          const int64_t count = counting.matches;
          std::snprintf(job->question, sizeof job->question,
                        "Replace %" PRId64 " matches in the file? Y/N : ", count);
          return intent::asking(
              job->question,
              [job, at, count, starts](editor_state_t& t, letter_answer a) -> intent {
                if (!a.yes()) {
                  say_replaced(*job);
                  return {};
                }
                const int64_t failed_at = write_all(t, *job, at, count, starts.get());
                t.settings.search_count = {};
                load_window(t);
                if (failed_at >= 0) {
                  char message[120];
                  std::snprintf(message, sizeof message,
                                "Replace stopped at offset %" PRId64 ": %" PRId64
                                " replaced before it!!",
                                failed_at, job->replaced);
                  error_message(message);
                } else {
                  say_replaced(*job);
                }
                return {};
              },
              "YN");
        });
  });
}

intent next_match(std::shared_ptr<replace_job> job, editor_state_t& s, int64_t from);

// The match at `at`, on the screen, marked as a range, and the question.
intent present(std::shared_ptr<replace_job> job, editor_state_t& s, int64_t at) {
  move_to_offset(s, at + job->m.length() - 1);
  s.view.mark = at;
  return intent::asking(
      replace_question,
      [job, at](editor_state_t& t, letter_answer a) -> intent {
        t.view.mark = -1;
        const int64_t length = job->m.length();
        if (a.left()) {
          say_replaced(*job);
          return {};
        }
        if (a.letter == 'A') return replace_all(job, at);
        if (a.letter == 'Y') {
          // Typed bytes, bright, for Alt-U and the save question: only
          // where the screen shows them.
          bool shown = true;
          for (int64_t o = at; o < at + length; ++o) shown = shown && window_holds(t, o);
          if (!shown) {
            error_message("Error, the match is not all on the screen: A replaces it!!");
            return {};
          }
          for (int i = 0; i < length; ++i) {
            if (job->masks[static_cast<size_t>(i)] == 0xFF) continue;
            const auto index = static_cast<size_t>(at - t.window.offset + i);
            write_window_byte(t, static_cast<int>(index),
                              replaced_byte(*job, i, t.window.bytes[index]));
          }
          job->typed_at.push_back(at);
        }
        return next_match(job, t, at + length);
      },
      "YNA");
}

// The next match from `from` on: among the bytes the screen shows (typed
// ones as typed) when one is there, otherwise in the file, once typed
// bytes are settled.
intent next_match(std::shared_ptr<replace_job> job, editor_state_t& s, int64_t from) {
  const auto [low, high] = bounds_of_search(s);
  const int64_t shown_end =
      std::min(s.window.offset + static_cast<int64_t>(s.view.display_lines) * line_bytes(s), high);
  const int64_t start = std::max({from, s.window.offset, low});
  if (start < shown_end) {
    const int64_t p =
        job->m.find_forward(s.window.bytes.data() + (start - s.window.offset), shown_end - start);
    if (p >= 0) return present(job, s, start + p);
  }
  const auto no_more = [job] {
    char message[80];
    std::snprintf(message, sizeof message, "No more matches: %" PRId64 " replaced",
                  replaced_so_far(*job));
    notice_message(message);
    return intent{};
  };
  // The screen shows all there is left to look in: no need to settle the
  // typed bytes for a search of the file.
  const int64_t window_end =
      s.window.offset + static_cast<int64_t>(s.view.display_lines) * line_bytes(s);
  if (std::max(from, low) >= s.window.offset && window_end >= high) return no_more();
  return intent::settling_then([job, from, no_more](editor_state_t& t) -> intent {
    count_settled(t, *job);
    status_line(t.settings.search_scope.on ? searching_scope : searching);
    return intent::showing<search_run>(
        [&t, job, from] {
          return std::make_unique<search_run>(t, job->m, false, from, cursor_style::block);
        },
        [job, no_more](editor_state_t& u, search_run& run) -> intent {
          status_line("");
          if (run.result == search_result::aborted) {
            say_replaced(*job);
            return {};
          }
          if (run.result != search_result::found) return no_more();
          return present(job, u, run.at);
        });
  });
}

}  // namespace

int64_t replace_everywhere(editor_state_t& s, const std::vector<uint8_t>& bytes,
                           const std::vector<uint8_t>& masks) {
  const std::vector<pattern_byte> pattern = search_pattern(s.settings);
  replace_job job{matcher(pattern.data(), static_cast<int>(pattern.size())), bytes, masks, 0, {}};
  std::vector<int64_t> starts;
  const int64_t count = matches_from(s, job.m, 0, &starts);
  if (count == 0) return 0;
  return write_all(s, job, 0, count, &starts) < 0 ? job.replaced : -1;
}

intent replace_command(editor_state_t& s) {
  if (s.settings.search_length == 0) {
    error_message("Nothing to replace: no search yet, Alt-S or Alt-H first!!");
    return {};
  }
  const std::vector<pattern_byte> pattern = search_pattern(s.settings);
  const int length = static_cast<int>(pattern.size());
  typed_bytes typed;
  char prompt[48];
  std::snprintf(prompt, sizeof prompt, "Enter %d bytes as pairs of hex digits:", length);
  popup_screen box([&] {
    draw_search_box(" Replace with Hex Data ", prompt, 17,
                    " Esc - Exit  F2 - Replace  Alt B - Backspace ");
    for (int n = 1; n <= typed.length; ++n) show_character(typed, n);
  });
  const bool taken = hex_dialog(typed, true, nullptr);
  box.close();
  if (!taken) return {};
  if (typed.length != length) {
    char message[96];
    std::snprintf(message, sizeof message,
                  "Error, the replacement must be %d bytes, as long as the matches!!", length);
    error_message(message);
    return {};
  }
  take_scope(s);
  auto job =
      std::make_shared<replace_job>(replace_job{matcher(pattern.data(), length), {}, {}, 0, {}});
  job->bytes.assign(typed.bytes, typed.bytes + length);
  job->masks.assign(typed.masks, typed.masks + length);
  auto& scope = s.settings.search_scope;
  const int64_t from = scope.fresh ? scope.first : cursor_offset(s);
  scope.fresh = false;
  return next_match(job, s, from);
}

}  // namespace morva
