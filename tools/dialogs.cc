/*
 * Puts up one-field pop-ups and turns what was typed into the next intent. Each dialog function
 * hands intent::showing two callables: one makes the box from values captured by copy, the other
 * reads the finished box and gives the intent that follows. A box draws its own frame, shifted by
 * popup_dx() and popup_dy(), and may override edited() to judge the key that ended the editing:
 * finish() closes it, edit_again() keeps it open. Results pass through the box's public members or
 * its field's text.
 */
#include "tools/dialogs.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/editor_state.h"
#include "core/file_window.h"
#include "input/event_loop.h"
#include "input/field_dialog.h"
#include "input/form.h"
#include "input/status_line.h"
#include "screen/text_util.h"
#include "screen/timing.h"
#include "screen/video.h"
#include "screen/window.h"

namespace morva {

namespace {

constexpr char no_bytes[] = "Error, the file has no bytes to go to.";

// A dialog's one field on its box's middle row, wherever the box is.
field_place box_field(int col) {
  return field_place{col, 13, true};
}

// Alt-R's box: the number, then the key it repeats.
class repetition_box : public field_dialog {
 public:
  explicit repetition_box(int count)
      : field_dialog(box_field(28), "Number of repetitions : ", "4I,1 9999", number(count)) {}
  cursor_style cursor() const override {
    return asking_key_ ? cursor_style::text : cursor_style::hidden;
  }
  // Alt-R leaves key at 0, which the follow-up takes as no repetition; finish() runs either way,
  // so a refused key closes the box too.
  void take_key(key_code k) override {
    if (k == key_alt_r) {
      // Repeating this dialog would reopen it for ever, deaf to the keyboard.
      error_buzz();
    } else {
      key = k;
    }
    finish();
  }
  key_code key = 0;  // none, when the dialog was left

 private:
  static std::string number(int count) {
    char text[8];
    std::snprintf(text, sizeof text, "%3i", count);
    return text;
  }
  void draw_box() override {
    draw_window(26 + popup_dx(), 12 + popup_dy(), 32, 3, 2, "NR", " Set Key Repetitions ",
                colours.normal);
    if (asking_key_) {
      put_text(29 + popup_dx(), 14 + popup_dy(), colours.highlight, " Press key to be repeated ");
    }
  }
  // Any key but Esc only moves the box to its second stage: without finish() it stays up, now
  // asking for the key to repeat.
  void edited(key_code k) override {
    if (k == key_esc) return finish();
    asking_key_ = true;
  }
  bool asking_key_ = false;
};

class tab_box : public field_dialog {
 public:
  explicit tab_box(const std::string& spaces)
      : field_dialog(box_field(30), "Number of spaces : ", "3I,1 500", spaces) {}

 private:
  void draw_box() override {
    draw_window(28 + popup_dx(), 12 + popup_dy(), 26, 3, 2, "NR", " Set Tab Spaces ",
                colours.normal);
  }
};

// Room for 0x and sixteen hex digits.
class offset_box : public field_dialog {
 public:
  explicit offset_box(int64_t size)
      : field_dialog(box_field(24), "Go to offset : ", "A18,", ""), size_(size) {}
  int64_t offset = -1;  // none, when the dialog was left

 private:
  void draw_box() override {
    const int dx = popup_dx(), dy = popup_dy();
    draw_window(22 + dx, 12 + dy, 37, 3, 2, "NR", " Go to Offset ", colours.normal);
    put_text(28 + dx, 14 + dy, colours.highlight, " Decimal, or 0x and hex ");
  }
  void edited(key_code k) override {
    if (k == key_esc) return finish();
    const std::string text = trimmed();
    const int64_t at = parse_offset(text.c_str());
    // offset_too_large is -2, so the comparison with the size misses it and it is tested by name,
    // ahead of the at < 0 branch that would blame the digits. In a file of 16 bytes 15 is taken,
    // 16 gets the range message and 0x alone the digits message; an empty field gets the range
    // message.
    if (text.empty() || at > size_ - 1 || at == offset_too_large) {
      char message[96];
      std::snprintf(message, sizeof message, "Error, offset must be between 0 and %lld.",
                    static_cast<long long>(size_ - 1));
      error_message(message);
    } else if (at < 0) {
      error_message("Error, offset must be decimal digits, or 0x and hex digits.");
    } else {
      offset = at;
      return finish();
    }
    // Both errors end here with offset still -1, so leaving the box afterwards goes nowhere.
    edit_again();
  }
  int64_t size_;
};

class name_box : public field_dialog {
 public:
  name_box(std::string title, std::string keys)
      : field_dialog(box_field(6), "File name : ", "A56,", ""),
        title_(std::move(title)),
        keys_(std::move(keys)) {}

 private:
  // A legend of 26 characters starts at column 40 - 13 = 27, before the pop-up's shift.
  void draw_box() override {
    const int dx = popup_dx(), dy = popup_dy();
    draw_window(4 + dx, 12 + dy, 74, 3, 2, "NR", title_.c_str(), colours.normal);
    // The keys centred on the box's bottom edge.
    put_text(40 - static_cast<int>(keys_.size()) / 2 + dx, 14 + dy, colours.highlight,
             keys_.c_str());
  }
  std::string title_, keys_;
};

}  // namespace

intent repetition_dialog(editor_state_t& s) {
  // The count is copied when the dialog is asked for; the follow-up uses the state it is handed,
  // not s.
  return intent::showing<repetition_box>(
      [count = s.session.repeat_setting] { return std::make_unique<repetition_box>(count); },
      [](editor_state_t& t, repetition_box& box) {
        // Stored even when no key was given. A blank field makes atoi return 0, which is kept as
        // the setting; only the repetition itself is raised to 1.
        t.session.repeat_setting = std::atoi(box.value());
        // None at all is the key once.
        if (box.key != 0) start_repetition(box.key, std::max(t.session.repeat_setting, 1));
        return intent{};
      },
      mode_screen::popup);
}

int64_t parse_offset(const char* text) {
  if (text == nullptr) return offset_not_a_number;
  int base = 10;
  // The base is fixed here rather than left to strtoll, so a leading zero doesn't mean octal: 010
  // is ten, 0x10 sixteen. A bare 0x leaves no digits and is refused below.
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text += 2;
  }
  // Digits of the base and nothing else: no sign, no blank, no second 0x
  // (which strtoll would skip).
  const char* digits = base == 16 ? "0123456789abcdefABCDEF" : "0123456789";
  if (*text == '\0' || std::strspn(text, digits) != std::strlen(text)) return offset_not_a_number;
  // strtoll sets errno on overflow but never clears it, so an old ERANGE would make a good number
  // look too large. With signs refused above, a value is never negative and can't be mistaken for
  // the two error codes.
  errno = 0;
  const long long value = std::strtoll(text, nullptr, base);
  if (errno == ERANGE) return offset_too_large;
  return value;
}

intent go_to_offset_dialog(editor_state_t& s) {
  // With no bytes the allowed range would run from 0 to -1 and no answer could end the box but
  // leaving it.
  if (s.file.size <= 0) {
    error_message(no_bytes);
    return {};
  }
  return intent::showing<offset_box>(
      [size = s.file.size] { return std::make_unique<offset_box>(size); },
      [](editor_state_t&, offset_box& box) {
        // Offset 0 is a valid target, so only a negative one means none.
        return box.offset < 0 ? intent{} : intent::going_to(box.offset);
      },
      mode_screen::popup);
}

intent file_name_dialog(const char* title, const char* keys,
                        std::function<intent(editor_state_t&, const std::string&)> then) {
  // Title and keys are copied into strings, so the box doesn't depend on the caller's pointers
  // once this function has returned.
  return intent::showing<name_box>(
      [title = std::string(title), keys = std::string(keys)] {
        return std::make_unique<name_box>(title, keys);
      },
      [then = std::move(then)](editor_state_t& s, name_box& box) {
        char text[field_work_size];
        std::strcpy(text, box.value());
        trim_trailing(text);
        // Tested after the trim, so that a name of blanks alone counts as none; Esc drops whatever
        // was typed.
        if (box.ended() == key_esc || text[0] == '\0') return intent{};
        return then(s, text);
      },
      mode_screen::popup);
}

intent tab_spaces_dialog(editor_state_t& s) {
  char text[8];
  std::snprintf(text, sizeof text, "%3i", s.session.tab_spaces);
  return intent::showing<tab_box>(
      [spaces = std::string(text)] { return std::make_unique<tab_box>(spaces); },
      [](editor_state_t& t, tab_box& box) {
        // The number in the field, whatever key ended it.
        t.session.tab_spaces = std::atoi(box.value());
        return intent{};
      },
      mode_screen::popup);
}

}  // namespace morva
