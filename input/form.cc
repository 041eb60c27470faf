#include "input/form.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "input/date_field.h"
#include "input/keyboard.h"
#include "input/numeric_field.h"
#include "input/text_field.h"
#include "screen/shown_screens.h"
#include "screen/shown_text.h"
#include "screen/text_util.h"
#include "screen/timing.h"
#include "screen/video.h"

namespace morva {

int16_t current_field = 0;
uint8_t field_flags = 0;

namespace {

constexpr float default_lowest = -10000000000.0f;
constexpr float default_highest = 10000000000.0f;
constexpr int date_width = 8;
constexpr int prompt_pause_ms = 250;

enum class field_kind { text, date, yes_no, number, none };

char upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c;
}

field_kind kind_of(const char* spec) {
  const char c = upper(spec[0]);
  if (c == 'A' || c == 'U') return field_kind::text;
  if (c == 'C') return field_kind::date;
  if (c == 'Y') return field_kind::yes_no;
  if ((c >= '0' && c <= '9') || c == 'D' || c == 'F' || c == 'I' || c == 'Z')
    return field_kind::number;
  return field_kind::none;
}

// The width of a text field: the number between the letter and the comma.
int text_width(const char* spec) {
  int w = std::atoi(spec + 1);
  if (w < 1) w = 1;
  return w > max_field_width ? max_field_width : w;
}

// The picture of a number field: its field spec up to the comma.
void picture_of(const char* spec, char* picture) {
  int i = 0;
  while (spec[i] != '\0' && spec[i] != ',' && i < max_picture) {
    picture[i] = spec[i];
    ++i;
  }
  picture[i] = '\0';
}

int picture_width(const char* spec) {
  char picture[max_picture + 1];
  picture_of(spec, picture);
  int digits, lead, decimals;
  const int w = parse_numeric_spec(picture, &digits, &lead, &decimals);
  return w > max_field_width ? max_field_width : w;
}

void show_value(int col, int row, const char* value, int width, bool right) {
  char shown[field_work_size];
  if (right) {
    right_justify(value, shown, width);
  } else {
    left_justify(value, shown, width);
  }
  put_text(col, row, attr_bright, shown);
}

void display_field(int col, int row, const char* label, const char* spec, const char* value) {
  const uint8_t label_attr = attr_on_window(attr_normal);
  const int value_col = col + static_cast<int>(std::strlen(label));
  switch (kind_of(spec)) {
    case field_kind::text:
      put_text(col, row, label_attr, label);
      show_value(value_col, row, shown_text(value).c_str(), text_width(spec), false);
      break;
    case field_kind::date: {
      put_text(col, row, attr_normal, label);
      char shown[field_work_size];
      if (upper(spec[1]) == 'I' && value[0] != '\0') {
        date_from_stored(value, shown);
      } else {
        std::snprintf(shown, sizeof shown, "%s", value);
      }
      show_value(value_col, row, shown, date_width, false);
      break;
    }
    case field_kind::yes_no:
      put_text(col, row, label_attr, label);
      show_value(value_col, row, value, 1, false);
      break;
    case field_kind::number:
      put_text(col, row, label_attr, label);
      show_value(value_col, row, value, picture_width(spec), true);
      break;
    case field_kind::none:
      break;
  }
}

void edit_field(int col, int row, const char* label, const char* spec, char* value) {
  const uint8_t kept_flags = field_flags;
  put_text_cursor(col, row, attr_on_window(attr_normal), label);
  const int value_col = col + static_cast<int>(std::strlen(label));
  switch (kind_of(spec)) {
    case field_kind::text: {
      const int width = text_width(spec);
      const char* comma = std::strchr(spec, ',');
      const char* allowed = comma != nullptr ? comma + 1 : "";
      if (upper(spec[0]) == 'U') field_flags |= field_upper;
      edit_text_field(width, allowed, value);
      if (!(field_flags & field_raw)) {
        const int len = static_cast<int>(std::strlen(value));
        if (len < width) {
          std::memset(value + len, ' ', static_cast<size_t>(width - len));
          value[width] = '\0';
        }
      }
      break;
    }
    case field_kind::date:
      if (upper(spec[1]) == 'I') {
        char work[field_work_size] = "";
        if (value[0] != '\0') date_from_stored(value, work);
        edit_date_field(work);
        date_to_stored(work, value);
      } else {
        edit_date_field(value);
      }
      if (!has_text(value)) {
        std::memset(value, ' ', date_width);
        value[date_width] = '\0';
      }
      break;
    case field_kind::yes_no:
      edit_text_field(1, "YyNn", value);
      value[0] = upper(value[0]);
      put_text(value_col, row, attr_bright, value);
      break;
    case field_kind::number: {
      char picture[max_picture + 1];
      picture_of(spec, picture);
      float lowest = default_lowest;
      float highest = default_highest;
      const char* comma = std::strchr(spec, ',');
      if (comma != nullptr && comma[1] != '\0') {
        char* rest = nullptr;
        lowest = std::strtof(comma + 1, &rest);
        highest = std::strtof(rest, nullptr);
      }
      // The editor works on a copy large enough for any entry and its
      // formatting; the caller's buffer gets it back at the field's width.
      char work[field_work_size];
      std::snprintf(work, sizeof work, "%s", value);
      trim_leading(work);
      edit_numeric_field(work, picture, lowest, highest);
      int digits, lead, decimals;
      const int width = parse_numeric_spec(picture, &digits, &lead, &decimals);
      right_justify(work, value, width > max_field_width ? max_field_width : width);
      break;
    }
    case field_kind::none:
      break;
  }
  field_flags = kept_flags;
}

}  // namespace

void reset_form() {
  current_field = 0;
  field_flags = 0;
}

void form_field(int field, int col, int row, const char* label, const char* spec, char* value) {
  if (current_field == 0) {
    display_field(col, row, label, spec, value);
  } else if (current_field == field) {
    edit_field(col, row, label, spec, value);
  }
}

int form_navigate(int count, int any_key_ends, int paged, int16_t* page) {
  const int16_t past_end = static_cast<int16_t>(count + 1);
  if (current_field == 0) {
    current_field = static_cast<int16_t>(paged && last_key == key_up ? count : 1);
    return current_field <= count ? 1 : 0;
  }
  switch (last_key) {
    case key_enter:
    case key_down:
      if (current_field < count) {
        ++current_field;
      } else if (paged) {
        ++*page;
        current_field = past_end;
      } else if (last_key == key_enter) {
        current_field = past_end;
      }
      break;
    case key_pgdn:
      if (paged) {
        ++*page;
        current_field = past_end;
      } else {
        current_field = static_cast<int16_t>(count);
      }
      break;
    case key_up:
      if (current_field > 1) {
        --current_field;
      } else if (paged) {
        --*page;
        current_field = past_end;
      }
      break;
    case key_pgup:
      if (paged) {
        --*page;
        current_field = past_end;
      } else {
        current_field = 1;
      }
      break;
    case key_null:
    case key_resize:  // the same field, on the screen laid out anew
      break;
    case key_esc:
      current_field = past_end;
      break;
    default:
      if (any_key_ends) {
        current_field = past_end;
      } else {
        error_message("Bad key pressed");
      }
      break;
  }
  return current_field <= count ? 1 : 0;
}

void prompt_answer(int col, int row, uint8_t attr, const char* prompt, const char* spec,
                   char* answer) {
  const uint8_t kept_flags = field_flags;
  const int16_t kept_field = current_field;
  const uint8_t kept_window = window_attr;
  const uint8_t kept_normal = attr_normal;
  current_field = 1;
  // A question reads the keyboard: no repeated key answers it.
  end_repetition();
  // The row the question stands on, wherever the status line is now.
  const auto place_row = [row] { return row != status_line_row ? row : status_row(); };

  const char kind = upper(spec[0]);
  if ((kind == 'A' || kind == 'U') && spec[1] == '.') {
    // The printable characters up to Z, when the field spec names none.
    char accepted[field_work_size];
    const int comma = char_pos(',', spec);
    if (comma > 0 && spec[comma] != '\0') {
      substring(spec, comma + 1, max_field_width, accepted);
    } else {
      int n = 0;
      for (char c = ' '; c <= 'Z'; ++c) accepted[n++] = c;
      accepted[n] = '\0';
    }
    int answer_col = 0;
    int answer_row = 0;
    const auto draw = [&] {
      put_text_cursor(col, place_row(), attr, prompt);
      answer_col = get_cursor_col();
      answer_row = get_cursor_row();
      const char shown[2] = {answer[0] != '\0' ? answer[0] : ' ', '\0'};
      put_text(answer_col, answer_row, attr_highlight, shown);
    };
    // Up while it waits: a resize draws it again on the new last row, and
    // no key answers a question the user cannot see.
    const shown_screen question(screen_layout::over, draw);
    draw();
    for (;;) {
      get_key();
      if (last_key == key_resize) continue;
      const char candidate = last_key > 0 ? upper(static_cast<char>(last_key & 0xFF)) : '\0';
      if (last_key == key_esc || last_key == key_enter ||
          (candidate != '\0' && char_pos(candidate, accepted) != 0)) {
        if (last_key != key_esc) last_key = key_enter;
        answer[0] = candidate;
        answer[1] = '\0';
        put_text(answer_col, answer_row, attr_bright, answer);
        delay_ms(prompt_pause_ms);
        break;
      }
      // A key without a character is shown as a blank, not as the end of
      // the message.
      char message[field_work_size + 48];
      std::snprintf(message, sizeof message, "Invalid input '%c' only '%s' allowed",
                    candidate != '\0' ? candidate : ' ', accepted);
      error_message(message);
    }
  } else if (kind == 'P') {
    put_text_cursor(col, place_row(), attr, prompt);
    get_key();
  } else {
    // The field takes the question's colours.
    attr_normal = attr;
    window_attr = static_cast<uint8_t>(attr & 0x70);
    for (;;) {
      form_field(1, col, place_row(), prompt, spec, answer);
      if (last_key == key_enter || last_key == key_esc) break;
      if (last_key != key_resize) error_message("Bad key pressed");
    }
  }

  trim_trailing(answer);
  current_field = kept_field;
  window_attr = kept_window;
  attr_normal = kept_normal;
  field_flags = kept_flags;
}

int parse_numeric_spec(const char* picture, int* digits, int* lead, int* decimals) {
  *digits = *lead = *decimals = 0;
  if (upper(picture[0]) == 'F') {
    *digits = std::atoi(picture + 1);
    *decimals = *digits > 0 ? *digits - 1 : 0;
    return *digits;
  }
  int i = 0;
  while (upper(picture[i]) == 'D') {
    ++*lead;
    ++i;
  }
  if (picture[i] >= '0' && picture[i] <= '9') {
    *digits = picture[i] - '0';
    ++i;
    if (picture[i] != '\0') ++i;  // the type character, whatever it is
  } else if (upper(picture[i]) == 'I' || upper(picture[i]) == 'Z') {
    *digits = 10;
    ++i;
  }
  if (picture[i] == '.') {
    ++i;
    while (upper(picture[i]) == 'D') {
      ++*decimals;
      ++i;
    }
  }
  return *lead + *digits + (*decimals > 0 ? 1 : 0) + *decimals;
}

}  // namespace morva
