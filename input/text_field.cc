#include "input/text_field.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/cp437.h"
#include "input/event_loop.h"
#include "input/form.h"
#include "input/pasted_keys.h"
#include "input/status_line.h"
#include "screen/shown_text.h"
#include "screen/text_util.h"
#include "screen/video.h"
#include "screen/window.h"

namespace morva {

namespace {

// The allowed set as the message shows it: whole when short, else cut.
constexpr int shown_set_width = 50;
constexpr int shown_set_kept = 47;

// The text is edited a character at a time, each shown in one cell: a valid
// UTF-8 sequence is one character, any other byte one of its own. The
// field's width counts bytes, since the caller's buffer does.
using characters = std::vector<std::string>;

std::string joined(const characters& cs) {
  std::string out;
  for (const auto& c : cs) out += c;
  return out;
}

struct field_editor {
  int width;
  const char* allowed;
  char* text;
  int start_col;
  int row;
  int cursor_col;
  int first_visible = 0;
  bool upper = false;
  int last_col() const { return start_col + width - 1; }
  int cursor_index() const { return cursor_col - start_col + first_visible; }
  characters chars() const { return split_characters(text); }
  int length() const { return static_cast<int>(chars().size()); }
  void store(const characters& cs) {
    const std::string bytes = joined(cs);
    std::memcpy(text, bytes.c_str(), bytes.size() + 1);
  }

  void show(int from, uint8_t attr) const {
    const characters cs = chars();
    std::string cells;
    for (size_t i = static_cast<size_t>(from); i < cs.size(); ++i) {
      cells.push_back(static_cast<char>(cell_of_character(cs[i])));
    }
    char line[max_field_width + 1];
    left_justify(cells.c_str(), line, width);
    put_text(start_col, row, attr, line);
  }

  void end() {
    trim_trailing(text);
    const int len = length();
    const int target = len < width ? len : len - 1;
    if (target - first_visible > width - 1) first_visible = target - (width - 1);
    if (target < first_visible) first_visible = target;
    cursor_col = start_col + target - first_visible;
  }

  void erase(int index) {
    characters cs = chars();
    if (index < 0 || index >= static_cast<int>(cs.size())) return;
    cs.erase(cs.begin() + index);
    store(cs);
  }

  // Cuts the text at the character index.
  void cut_at(int index) {
    characters cs = chars();
    if (index < static_cast<int>(cs.size())) cs.resize(static_cast<size_t>(index));
    store(cs);
  }

  void backspace() {
    const int len = length();
    const int ci = cursor_index();
    if (width == 1 || (len == width && ci == len - 1)) {
      // On the last column of a full field, the character under the cursor.
      cut_at(ci);
    } else if (cursor_col != start_col) {
      erase(ci - 1);
      --cursor_col;
    } else if (first_visible > 0) {
      erase(first_visible - 1);
      --first_visible;
    }
  }

  // A blank at the cursor, when the field has room for one more byte.
  void make_room() {
    if (static_cast<int>(std::strlen(text)) >= width) return;
    trim_trailing(text);
    characters cs = chars();
    const size_t at = std::min(static_cast<size_t>(cursor_index()), cs.size());
    cs.insert(cs.begin() + static_cast<std::ptrdiff_t>(at), " ");
    store(cs);
  }

  // Types the key's character: a byte, or a character of several UTF-8
  // bytes in a field that takes any printable text. Returns true when it
  // was taken; *keep_first tells a rejection that leaves the next key the
  // first one.
  bool type(key_code k, char32_t ch, bool first_key, bool* keep_first) {
    const bool any_text = allowed[0] == '\0';
    std::string character;
    if (k == key_unicode) {
      if (!any_text || ch < 0x80 || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) {
        refuse_key();
        return false;
      }
      character = utf8_of(ch);
    } else {
      char c = static_cast<char>(k & 0xFF);
      const unsigned char u = static_cast<unsigned char>(c);
      char message[120];
      if (allowed[0] != '\0' && char_pos(c, allowed) == 0) {
        char shown[shown_set_width + 1];
        left_justify(allowed, shown, shown_set_width);
        if (static_cast<int>(std::strlen(allowed)) < shown_set_width) {
          trim_trailing(shown);
        } else {
          std::memcpy(shown + shown_set_kept, "...", 3);
        }
        std::snprintf(message, sizeof message, "Bad entry '%c', only '%s' allowed.", c, shown);
        error_message(message);
        return false;
      }
      if ((u < 32 || u == 127) && any_text) {
        std::snprintf(message, sizeof message, "Bad entry '%c', only printable set allowed.", c);
        error_message(message);
        *keep_first = true;
        return false;
      }
      if (upper && c >= 'a' && c <= 'z') {
        c = static_cast<char>(c - ('a' - 'A'));
      }
      // A key beyond ASCII is the character its glyph shows, in UTF-8.
      character = u > 127 && any_text ? utf8_of(cp437_glyphs[u]) : std::string(1, c);
    }
    // The first typed key replaces the value: a field opens on the value
    // it had, for Enter to keep or a new one to be typed over.
    if (first_key) {
      text[0] = '\0';
      first_visible = 0;
    }
    const int ci = cursor_index();
    characters cs = chars();
    while (static_cast<int>(cs.size()) < ci) cs.push_back(" ");
    if (ci < static_cast<int>(cs.size())) {
      cs[static_cast<size_t>(ci)] = character;
    } else {
      cs.push_back(character);
    }
    const size_t bytes = joined(cs).size();
    if (static_cast<int>(bytes) > width && bytes > std::strlen(text)) {
      // No room for the character's bytes (a longer name given whole may
      // still be overwritten).
      refuse_key();
      return false;
    }
    store(cs);
    if (cursor_col < last_col()) ++cursor_col;
    return true;
  }
};

// The field while it is edited: drawn highlighted with the cursor in it,
// at its place at the screen's size now.
class text_field_mode : public mode {
 public:
  text_field_mode(field_place place, int width, const char* allowed, char* text, bool upper)
      : place_(place),
        e_{width, allowed, text, place.screen_col(), place.screen_row(), place.screen_col(),
           0,     upper} {}

  void draw() override {
    const int shift = e_.cursor_col - e_.start_col;
    e_.start_col = place_.screen_col();
    e_.row = place_.screen_row();
    e_.cursor_col = e_.start_col + shift;
    e_.show(e_.first_visible, colours.highlight);
    goto_xy(e_.cursor_col, e_.row);
  }

  void refresh() override { trim_trailing(e_.text); }
  cursor_style cursor() const override { return place_.cursor; }

  bool takes_pastes() const override { return true; }

  // A character that code page 437 has not comes with the key. A paste is
  // typed a character at a time, up to the first the field refuses; none
  // of it ends the field, a line end or a tab included.
  void take_input(const input_event& e) override {
    if (e.key == key_mouse) return;
    if (e.key != key_paste) {
      character_ = e.character;
      take_key(e.key);
      return;
    }
    for (const typed_key& k : keys_to_type(e)) {
      bool keep_first = false;
      const bool typed = e_.type(k.key, k.character, first_key_, &keep_first);
      if (!keep_first) first_key_ = false;
      if (!typed) break;
    }
    trim_trailing(e_.text);
  }

  void take_key(key_code k) override {
    status_line("");
    bool done = false;
    bool keep_first = false;
    switch (k) {
      case key_del:
        e_.erase(e_.cursor_index());
        break;
      case key_ins:
        e_.make_room();
        break;
      case key_end:
        e_.end();
        break;
      case key_right:
        if (e_.cursor_col < e_.last_col()) ++e_.cursor_col;
        break;
      case key_left:
        if (e_.first_visible > 0 && e_.cursor_col == e_.start_col) {
          --e_.first_visible;
        } else if (e_.cursor_col > e_.start_col) {
          --e_.cursor_col;
        }
        break;
      case key_home:
        e_.cursor_col = e_.start_col;
        e_.first_visible = 0;
        break;
      case key_backspace:
        e_.backspace();
        break;
      case key_ctrl_backspace:
        e_.text[0] = '\0';
        e_.cursor_col = e_.start_col;
        e_.first_visible = 0;
        break;
      default:
        if (k == key_enter || k == key_esc || k == key_tab || (k <= 0 && k != key_unicode)) {
          done = true;
          end_key = k;
        } else {
          end_key = k;
          e_.type(k, character_, first_key_, &keep_first);
        }
        break;
    }
    if (done) {
      finish();
      return;
    }
    trim_trailing(e_.text);
    e_.show(e_.first_visible, colours.highlight);
    goto_xy(e_.cursor_col, e_.row);
    if (!keep_first) first_key_ = false;
  }

  // Shows the value as it was left, from its first character.
  void show_done() const { e_.show(0, colours.bright); }

  key_code end_key = 0;

 private:
  field_place place_;
  field_editor e_;
  bool first_key_ = true;
  char32_t character_ = 0;
};

}  // namespace

int field_place::screen_col() const {
  return col + (in_popup ? popup_dx() : 0);
}

int field_place::screen_row() const {
  if (row == status_line_row) return status_row();
  return row + (in_popup ? popup_dy() : 0);
}

void push_text_field(field_place place, int width, const char* allowed, char* text, bool upper,
                     std::function<void(key_code)> done) {
  if (width > max_field_width) width = max_field_width;
  auto field = std::make_unique<text_field_mode>(place, width, allowed, text, upper);
  const text_field_mode* edited = field.get();
  push_mode(std::move(field), mode_screen::over, [edited, text, width, done = std::move(done)] {
    const int len = static_cast<int>(std::strlen(text));
    if (len <= width) std::memset(text + len + 1, 0, static_cast<size_t>(width - len));
    edited->show_done();
    if (done) done(edited->end_key);
  });
}

key_code edit_text_field(field_place place, int width, const char* allowed, char* text,
                         bool upper) {
  return run_until_done([&](std::function<void(key_code)> done) {
    push_text_field(place, width, allowed, text, upper, std::move(done));
  });
}

}  // namespace morva
