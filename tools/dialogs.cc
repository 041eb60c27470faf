/*
 * Runs the small pop-up dialogs that each ask for one line of text. A dialog gives its
 * popup_screen a lambda that draws the box from a local text buffer, then edits that same buffer
 * through box_field, so a redraw shows what the buffer holds at that moment. Once the field ends,
 * the box is closed and the text is turned into a number, an offset or a name. parse_offset does
 * the offset conversion without touching the screen.
 */
#include "tools/dialogs.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "editor/editor_state.h"
#include "editor/file_window.h"
#include "input/event_loop.h"
#include "input/form.h"
#include "input/status_line.h"
#include "screen/shown_screens.h"
#include "screen/text_util.h"
#include "screen/timing.h"
#include "screen/video.h"
#include "screen/window.h"

namespace morva {

namespace {

constexpr char no_bytes[] = "Error, the file has no bytes to go to.";
// Room for 0x and sixteen hex digits.
constexpr int offset_field = 18;

// A dialog's one field on its box's middle row, wherever the box is.
key_code box_field(int col, const char* label, const char* spec, char* text, bool edit) {
  // Row 13 is the middle of the three-row boxes drawn from row 12; callers pass the column without
  // popup_dx().
  return dialog_field(field_place{col, 13, true}, label, spec, text, edit);
}

}  // namespace

std::optional<repetition> repetition_dialog(editor_state_t& s) {
  constexpr char label[] = "Number of repetitions : ";
  constexpr char spec[] = "4I,1 9999";
  char text[8];
  std::snprintf(text, sizeof text, "%3i", s.settings.repeat_setting);
  // Captured by reference, so a redraw while the key is awaited draws the prompt again.
  bool asking_key = false;
  popup_screen box([&] {
    draw_window(26 + popup_dx(), 12 + popup_dy(), 32, 3, 2, "NR", " Set Key Repetitions ",
                colours.normal);
    box_field(28, label, spec, text, false);
    if (asking_key) {
      put_text(29 + popup_dx(), 14 + popup_dy(), colours.highlight, " Press key to be repeated ");
    }
  });
  const key_code ended = box_field(28, label, spec, text, true);
  // Stored before the key is asked for, and also when Esc ended the field.
  s.settings.repeat_setting = std::atoi(text);
  std::optional<repetition> chosen;
  if (ended != key_esc) {
    asking_key = true;
    // Setting the flag draws nothing by itself, so the prompt is also put up here.
    put_text(29 + popup_dx(), 14 + popup_dy(), colours.highlight, " Press key to be repeated ");
    const key_code key = read_one_key(cursor_style::text);
    if (key == key_alt_r) {
      // Repeating this dialog would reopen it for ever, deaf to the keyboard.
      error_buzz();
    } else {
      chosen = repetition{key, s.settings.repeat_setting};
    }
  }
  box.close();
  return chosen;
}

// The base is settled here and handed to strtoll, so a leading zero doesn't mean octal: "010" is
// 10, while "0x1F" skips its prefix and gives 31.
int64_t parse_offset(const char* text) {
  if (text == nullptr) return offset_not_a_number;
  int base = 10;
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text += 2;
  }
  // Digits of the base and nothing else: no sign, no blank, no second 0x
  // (which strtoll would skip).
  const char* digits = base == 16 ? "0123456789abcdefABCDEF" : "0123456789";
  // The empty test also refuses a bare "0x", whose prefix has been skipped by now.
  if (*text == '\0' || std::strspn(text, digits) != std::strlen(text)) return offset_not_a_number;
  // strtoll sets errno only on failure, so an old ERANGE would make a good number look too large.
  errno = 0;
  const long long value = std::strtoll(text, nullptr, base);
  // Sixteen hex digits can pass the signed range: 0x7FFFFFFFFFFFFFFF is accepted,
  // 0x8000000000000000 is too large.
  if (errno == ERANGE) return offset_too_large;
  return value;
}

std::optional<int64_t> go_to_offset_dialog(editor_state_t& s) {
  // With no bytes, the highest valid offset, size - 1, would be -1 and no entry could be accepted.
  if (s.file.size <= 0) {
    error_message(no_bytes);
    return std::nullopt;
  }
  constexpr char label[] = "Go to offset : ";
  constexpr char spec[] = "A18,";
  char text[offset_field + 1] = "";
  popup_screen box([&] {
    const int dx = popup_dx(), dy = popup_dy();
    draw_window(22 + dx, 12 + dy, 37, 3, 2, "NR", " Go to Offset ", colours.normal);
    put_text(28 + dx, 14 + dy, colours.highlight, " Decimal, or 0x and hex ");
    box_field(24, label, spec, text, false);
  });
  int64_t offset = -1;
  bool left = false;
  // Asks again until the offset is valid or Esc is pressed; text is kept between rounds, so a
  // refused entry can be corrected.
  for (;;) {
    left = box_field(24, label, spec, text, true) == key_esc;
    if (left) break;
    char trimmed[offset_field + 1];
    // Trimming works on a copy, which leaves the field's own text as it was typed.
    std::strcpy(trimmed, text);
    trim_trailing(trimmed);
    trim_leading(trimmed);
    offset = parse_offset(trimmed);
    // offset_too_large is itself negative, so it must be caught before the test for offset < 0. In
    // a file of 100 bytes, "99" is taken, "100" gets the range message and "12z" the one about
    // digits.
    if (trimmed[0] == '\0' || offset > s.file.size - 1 || offset == offset_too_large) {
      char message[96];
      std::snprintf(message, sizeof message, "Error, offset must be between 0 and %lld.",
                    static_cast<long long>(s.file.size - 1));
      error_message(message);
    } else if (offset < 0) {
      error_message("Error, offset must be decimal digits, or 0x and hex digits.");
    } else {
      break;
    }
  }
  box.close();
  if (left) return std::nullopt;
  return offset;
}

// Only trailing blanks are cut, so leading ones stay part of the name; a name of nothing but
// blanks counts as none.
std::optional<std::string> file_name_dialog(editor_state_t&, const char* title, const char* keys) {
  constexpr char label[] = "File name : ";
  constexpr char spec[] = "A56,";
  char text[64] = "";
  popup_screen box([&] {
    const int dx = popup_dx(), dy = popup_dy();
    draw_window(4 + dx, 12 + dy, 74, 3, 2, "NR", title, colours.normal);
    // The keys centred on the box's bottom edge.
    put_text(40 - static_cast<int>(std::strlen(keys)) / 2 + dx, 14 + dy, colours.highlight, keys);
    box_field(6, label, spec, text, false);
  });
  const bool left = box_field(6, label, spec, text, true) == key_esc;
  box.close();
  trim_trailing(text);
  if (left || text[0] == '\0') return std::nullopt;
  return std::string(text);
}

// Unlike the repetition dialog this leaves the settings alone: the caller gets the number and has
// to store it.
int tab_spaces_dialog(editor_state_t& s) {
  constexpr char label[] = "Number of spaces : ";
  constexpr char spec[] = "3I,1 500";
  char text[8];
  std::snprintf(text, sizeof text, "%3i", s.settings.tab_spaces);
  popup_screen box([&] {
    draw_window(28 + popup_dx(), 12 + popup_dy(), 26, 3, 2, "NR", " Set Tab Spaces ",
                colours.normal);
    box_field(30, label, spec, text, false);
  });
  box_field(30, label, spec, text, true);
  box.close();
  // The number in the field, whatever key ended it.
  return std::atoi(text);
}

}  // namespace morva
