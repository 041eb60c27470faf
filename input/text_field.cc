#include "input/text_field.h"

#include <cstdio>
#include <cstring>

#include "input/form.h"
#include "input/keyboard.h"
#include "screen/text_util.h"
#include "screen/video.h"

namespace morva {

namespace {

// The allowed set as the message shows it: whole when short, else cut.
constexpr int shown_set_width = 50;
constexpr int shown_set_kept = 47;

struct field_editor {
  int width;
  const char* allowed;
  char* text;
  int start_col;
  int row;
  int cursor_col;
  int first_visible = 0;
  bool raw() const { return (field_flags & field_raw) != 0; }
  int last_col() const { return start_col + width - 1; }
  int cursor_index() const { return cursor_col - start_col + first_visible; }
  int length() const { return static_cast<int>(std::strlen(text)); }

  void show(int from, uint8_t attr) const {
    char line[max_field_width + 1];
    const int len = length();
    left_justify(from <= len ? text + from : "", line, width);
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

  void backspace() {
    const int len = length();
    const int ci = cursor_index();
    if (width == 1) {
      if (ci < len) text[ci] = '\0';
    } else if (len == width && ci == len - 1) {
      text[ci] = '\0';
    } else if (cursor_col != start_col) {
      delete_at(text, ci, 1);
      --cursor_col;
    } else if (first_visible > 0) {
      delete_at(text, first_visible, 1);
      --first_visible;
    }
  }

  // Returns true when the character was taken; *keep_first tells a
  // rejection that leaves the next key the first one.
  bool type(char c, bool first_key, bool* keep_first, bool* done) {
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
    if ((u < 32 || u > 127) && !raw() && allowed[0] == '\0') {
      std::snprintf(message, sizeof message, "Bad entry '%c', only printable set allowed.", c);
      error_message(message);
      *keep_first = true;
      return false;
    }
    if (first_key && (field_flags & field_clear_first)) {
      text[0] = '\0';
      first_visible = 0;
    }
    if ((field_flags & field_upper) && c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - ('a' - 'A'));
      last_key = static_cast<key_code>(static_cast<unsigned char>(c));
    }
    const int ci = cursor_index();
    const char one[2] = {c, '\0'};
    overlay_at(one, text, ci + 1);
    if ((field_flags & field_leave_full) && ci + 1 >= width) {
      *done = true;
      last_key = key_enter;
    }
    if (cursor_col < last_col()) ++cursor_col;
    return true;
  }
};

}  // namespace

void edit_text_field(int width, const char* allowed, char* text) {
  if (width > max_field_width) width = max_field_width;
  field_editor e{width, allowed, text, get_cursor_col(), get_cursor_row(), get_cursor_col()};
  bool first_key = true;
  bool done = false;
  int16_t read_each_pass = 1;
  e.show(0, attr_highlight);

  while (!done) {
    if (!e.raw()) trim_trailing(text);
    if (read_each_pass != 0) get_key();
    status_line("");
    if (edit_hook(text, &read_each_pass, e.cursor_col - e.start_col) == 0) continue;

    bool keep_first = false;
    const key_code k = last_key;
    switch (k) {
      case key_del:
        if (e.cursor_index() < e.length()) delete_at(text, e.cursor_index() + 1, 1);
        break;
      case key_ins:
        if (e.length() < width) {
          if (!e.raw()) trim_trailing(text);
          insert_at(" ", text, e.cursor_index() + 1);
        }
        break;
      case key_end:
        e.end();
        break;
      case key_right:
        if (e.cursor_col < e.last_col()) ++e.cursor_col;
        break;
      case key_left:
        if (e.first_visible > 0 && e.cursor_col == e.start_col) {
          --e.first_visible;
        } else if (e.cursor_col > e.start_col) {
          --e.cursor_col;
        }
        break;
      case key_home:
        e.cursor_col = e.start_col;
        e.first_visible = 0;
        break;
      case key_backspace:
        e.backspace();
        break;
      case key_ctrl_backspace:
        text[0] = '\0';
        e.cursor_col = e.start_col;
        e.first_visible = 0;
        break;
      default:
        if (k == key_enter || k == key_esc || (k == key_tab && !e.raw()) || k <= 0) {
          done = true;
        } else {
          e.type(static_cast<char>(k & 0xFF), first_key, &keep_first, &done);
        }
        break;
    }

    if (!done) {
      if (!e.raw()) trim_trailing(text);
      e.show(e.first_visible, attr_highlight);
      goto_xy(e.cursor_col, e.row);
    }
    if (!keep_first) first_key = false;
  }

  const int len = e.length();
  if (len <= width) std::memset(text + len + 1, 0, static_cast<size_t>(width - len));
  e.show(0, attr_bright);
}

}  // namespace morva
