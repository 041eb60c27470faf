/*
 * Turns a field's spec string into a drawing or an edit. The spec's first letter picks the kind,
 * and display_field() and push_field() branch on it: text and yes/no go to push_text_field(),
 * numbers to push_numeric_field(). The result is in the caller's buffer before `done` hears of the
 * key. form_field() draws or edits according to the pass, and form_navigate() moves that pass by
 * the returned key, so a caller loops over the two until navigation returns false. The pass and
 * the value buffers belong to the caller and carry the state between rounds.
 */
#include "input/form.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include "input/event_loop.h"
#include "input/numeric_field.h"
#include "input/question.h"
#include "input/status_line.h"
#include "input/text_field.h"
#include "screen/shown_text.h"
#include "screen/text_util.h"
#include "screen/timing.h"
#include "screen/video.h"

namespace morva {

namespace {

// The bounds of a number whose spec gives none after the comma.
constexpr float default_lowest = -10000000000.0f;
constexpr float default_highest = 10000000000.0f;

enum class field_kind { text, yes_no, number, none };

char upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c;
}

// The first letter decides alone, in either case; an empty spec counts as none.
field_kind kind_of(const char* spec) {
  const char c = upper(spec[0]);
  if (c == 'A' || c == 'U') return field_kind::text;
  if (c == 'Y') return field_kind::yes_no;
  if ((c >= '0' && c <= '9') || c == 'D' || c == 'F' || c == 'I' || c == 'Z')
    return field_kind::number;
  return field_kind::none;
}

// The width of a text field: the number between the letter and the comma.
int text_width(const char* spec) {
  // atoi stops at the comma, so "A64," gives 64; a letter with no number gives 0 and is raised to
  // 1. The cap keeps the value and its terminator within field_work_size bytes.
  int w = std::atoi(spec + 1);
  if (w < 1) w = 1;
  return w > max_field_width ? max_field_width : w;
}

// The picture of a number field: its field spec up to the comma.
void picture_of(const char* spec, char* picture) {
  // Stops after max_picture characters, so `picture` needs one byte more than that. "5I.DD,0 1000"
  // gives "5I.DD".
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

// `width` must not exceed max_field_width, or the justified text would not fit in `shown`.
void show_value(int col, int row, const char* value, int width, bool right) {
  char shown[field_work_size];
  if (right) {
    right_justify(value, shown, width);
  } else {
    left_justify(value, shown, width);
  }
  put_text(col, row, colours.bright, shown);
}

// A negative label_attr means that the place sets no label colour of its own.
uint8_t label_colour(const field_place& place) {
  return place.label_attr >= 0 ? static_cast<uint8_t>(place.label_attr)
                               : attr_on_window(colours.normal);
}

void display_field(field_place place, const char* label, const char* spec, const char* value) {
  const int col = place.screen_col();
  const int row = place.screen_row();
  const uint8_t label_attr = label_colour(place);
  // Blanks at the label's end count: "Width: " at column 1 puts the value at column 8.
  const int value_col = col + static_cast<int>(std::strlen(label));
  switch (kind_of(spec)) {
    case field_kind::text:
      put_text(col, row, label_attr, label);
      show_value(value_col, row, shown_text(value).c_str(), text_width(spec), false);
      break;
    case field_kind::yes_no:
      put_text(col, row, label_attr, label);
      show_value(value_col, row, value, 1, false);
      break;
    case field_kind::number:
      put_text(col, row, label_attr, label);
      show_value(value_col, row, value, picture_width(spec), true);
      break;
    // Not even the label is drawn here, while push_field() does put it.
    case field_kind::none:
      break;
  }
}

// A number field's edit on a copy large enough for any entry and its
// formatting; the caller's buffer gets it back at the field's width.
struct number_edit {
  char picture[max_picture + 1];
  char work[field_work_size];
};

// Puts the field's edit up after its label; `done` gets the key that ended
// it once it is taken down.
void push_field(field_place place, const char* label, const char* spec, char* value,
                std::function<void(key_code)> done) {
  put_text(place.screen_col(), place.screen_row(), label_colour(place), label);
  const field_place at = place.after(static_cast<int>(std::strlen(label)));
  switch (kind_of(spec)) {
    case field_kind::text: {
      const int width = text_width(spec);
      const char* comma = std::strchr(spec, ',');
      const char* allowed = comma != nullptr ? comma + 1 : "";
      push_text_field(at, width, allowed, value, upper(spec[0]) == 'U',
                      [value, width, done = std::move(done)](key_code k) {
                        // A short entry is filled with blanks to the full width: "abc" in an A5
                        // field comes back as "abc" and two blanks.
                        const int len = static_cast<int>(std::strlen(value));
                        if (len < width) {
                          std::memset(value + len, ' ', static_cast<size_t>(width - len));
                          value[width] = '\0';
                        }
                        if (done) done(k);
                      });
      return;
    }
    case field_kind::yes_no:
      push_text_field(at, 1, "YyNn", value, false, [value, at, done = std::move(done)](key_code k) {
        // Either case may be typed but the capital is stored, so the field is drawn again to
        // match.
        value[0] = upper(value[0]);
        put_text(at.screen_col(), at.screen_row(), colours.bright, value);
        if (done) done(k);
      });
      return;
    case field_kind::number: {
      // Shared because the edit goes on after this function has returned: the numeric field holds
      // plain pointers into the copy, and the callback's reference keeps it alive until the key
      // arrives.
      auto e = std::make_shared<number_edit>();
      picture_of(spec, e->picture);
      float lowest = default_lowest;
      float highest = default_highest;
      const char* comma = std::strchr(spec, ',');
      if (comma != nullptr && comma[1] != '\0') {
        char* rest = nullptr;
        // strtof leaves `rest` just after the lower bound and skips the blank before the upper
        // one: "1 500" gives 1 and 500.
        lowest = std::strtof(comma + 1, &rest);
        highest = std::strtof(rest, nullptr);
      }
      std::snprintf(e->work, sizeof e->work, "%s", value);
      // A stored number is right-justified, as in " 78"; the edit starts from "78".
      trim_leading(e->work);
      push_numeric_field(
          at, e->work, e->picture, lowest, highest, [e, value, done = std::move(done)](key_code k) {
            int digits, lead, decimals;
            // Only the key comes back from the edit, so the width is read again; in a 3I field it
            // turns "78" into " 78".
            const int width = parse_numeric_spec(e->picture, &digits, &lead, &decimals);
            right_justify(e->work, value, width > max_field_width ? max_field_width : width);
            if (done) done(k);
          });
      return;
    }
    case field_kind::none:
      break;
  }
  // Reached only by a spec of no known kind, as the other cases return after moving `done` away.
  // The answer 0 comes at once, so whoever waits for the edit goes on.
  if (done) done(0);
}

// Edits the field's value after its label; returns the key that ended the
// edit.
key_code edit_field(field_place place, const char* label, const char* spec, char* value) {
  // Capturing by reference is enough, since this call waits until the edit is over.
  return run_until_done([&](std::function<void(key_code)> done) {
    push_field(place, label, spec, value, std::move(done));
  });
}

}  // namespace

// With distinct field numbers at most one call in a pass edits, so a caller can call for all its
// fields each time and keep the key that is not 0.
key_code form_field(const form_pass& pass, int field, field_place place, const char* label,
                    const char* spec, char* value) {
  if (pass.field == 0) {
    display_field(place, label, spec, value);
  } else if (pass.field == field) {
    return edit_field(place, label, spec, value);
  }
  return 0;
}

key_code form_field(const form_pass& pass, int field, int col, int row, const char* label,
                    const char* spec, char* value) {
  return form_field(pass, field, field_place{col, row}, label, spec, value);
}

void show_field(field_place place, const char* label, const char* spec, const char* value) {
  display_field(place, label, spec, value);
}

void push_field_edit(field_place place, const char* label, const char* spec, char* value,
                     std::function<void(key_code)> done) {
  push_field(place, label, spec, value, std::move(done));
}

bool form_navigate(form_pass& pass, key_code key, int count) {
  const int16_t past_end = static_cast<int16_t>(count + 1);
  int16_t& f = pass.field;
  // The display pass leads to field 1 whatever the key; with a count of 0 the form ends right
  // there.
  if (f == 0) {
    f = 1;
    return f <= count;
  }
  switch (key) {
    case key_enter:
      // On the last field Enter finishes the form, while Down below stays where it is.
      f = f < count ? static_cast<int16_t>(f + 1) : past_end;
      break;
    case key_down:
      if (f < count) ++f;
      break;
    case key_pgdn:
      f = static_cast<int16_t>(count);
      break;
    case key_up:
      if (f > 1) --f;
      break;
    case key_pgup:
      f = 1;
      break;
    // The field stays without a refusal, and the next pass edits it again.
    case key_null:
      break;
    case key_esc:
      f = past_end;
      break;
    default:
      error_message("Bad key pressed");
      break;
  }
  return f <= count;
}

// Reads from left to right: leading Ds, a digit count with its type, then a full stop and its Ds.
// "dd3I.d" gives lead 2, digits 3, decimals 1 and the width 2 + 3 + 1 + 1 = 7, the full stop
// taking a column.
int parse_numeric_spec(const char* picture, int* digits, int* lead, int* decimals) {
  *digits = *lead = *decimals = 0;
  // The number after F is the whole width. `decimals` is then the most that fit beside a full stop
  // and adds nothing: F8 gives width 8 and decimals 7.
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
