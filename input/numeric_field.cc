/*
 * Edits a number as text and checks it once the edit ends. push_numeric_field() fills a shared
 * numeric_edit and puts up a text field limited to the characters that the bounds and the picture
 * call for. When its key arrives, passes() tidies and tests the value; then end() formats it and
 * hands the key on, or the field is put up again. passes() must come before end(), which counts on
 * a value without blanks. The value and the picture stay the caller's and must outlive the edit.
 */
#include "input/numeric_field.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include "input/event_loop.h"
#include "input/form.h"
#include "input/status_line.h"
#include "input/text_field.h"
#include "screen/text_util.h"
#include "screen/video.h"

namespace morva {

namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// "%1.6f" without trailing zeros and then without a trailing full stop.
void format_bound(float v, char* out, size_t size) {
  // 500 is printed as "500.000000", cut to "500." and then to "500". The full stop ends the first
  // cut, so the number's own zeros stay.
  std::snprintf(out, size, "%1.6f", static_cast<double>(v));
  char* end = out + std::strlen(out);
  while (end > out && end[-1] == '0') *--end = '\0';
  if (end > out && end[-1] == '.') *--end = '\0';
}

// Leading zeros go, but one stays before a full stop or the end; after a
// leading minus sign too. A value that then starts with a full stop gets 0.
void drop_leading_zeros(char* value) {
  // "007" becomes "7", "-05" becomes "-5", "000" becomes "0", and "0.5" stays. Positions in
  // delete_at() and insert_at() count from 1.
  const int sign = value[0] == '-' ? 1 : 0;
  while (value[sign] == '0' && value[sign + 1] != '\0' && value[sign + 1] != '.') {
    delete_at(value, sign + 1, 1);
  }
  if (value[0] == '.' && std::strlen(value) + 1 < field_work_size) insert_at("0", value, 1);
}

}  // namespace

// A minus sign is not counted: "-12.5" gives 2.
int count_integer_digits(const char* s) {
  int n = 0;
  for (; *s != '\0' && *s != '.'; ++s) n += is_digit(*s) ? 1 : 0;
  return n;
}

int count_decimal_digits(const char* s) {
  const char* stop = std::strchr(s, '.');
  if (stop == nullptr) return 0;
  int n = 0;
  for (s = stop + 1; *s != '\0'; ++s) n += is_digit(*s) ? 1 : 0;
  return n;
}

int count_char(const char* s, char c) {
  int n = 0;
  for (; *s != '\0'; ++s) n += *s == c ? 1 : 0;
  return n;
}

void replace_char(char* s, char from, char to) {
  for (; *s != '\0'; ++s) {
    if (*s == from) *s = to;
  }
}

namespace {

// A numeric field's edit from the first typed key to a value that passes.
struct numeric_edit {
  field_place place;
  char* value;
  char* picture;
  float lowest, highest;
  bool zero_fill;
  int width, digits, lead, decimals;
  const char* allowed;
  std::function<void(key_code)> done;

  // The value checked as the edit left it: false, with the reason on the
  // status line, when it must be edited again.
  bool passes() {
    remove_blanks(value);
    status_line("");
    // An empty entry passes whatever the bounds are.
    if (value[0] == '\0') return true;
    char message[2 * max_field_width];
    // strtof reads as far as the text makes a number, so "1.2.3" is compared as 1.2 and refused by
    // the next check. Both bounds are allowed values.
    const float number = std::strtof(value, nullptr);
    if (number < lowest || number > highest) {
      char low[64], high[64];
      format_bound(lowest, low, sizeof low);
      format_bound(highest, high, sizeof high);
      std::snprintf(message, sizeof message, "Error, number must be between %s and %s.", low, high);
      error_message(message);
      return false;
    }
    if (count_char(value, '.') > 1 || count_char(value, '-') > 1 || char_pos('-', value) > 1) {
      notice_message("Bad number, please re-enter.");
      return false;
    }
    // A picture with Ds alone before the full stop keeps its zeros, because they count towards the
    // exact number of digits: "05.5" fits DD.DD and "5.5" does not.
    if (digits != 0) drop_leading_zeros(value);
    if (decimals == 0) {
      if (char* stop = std::strchr(value, '.')) *stop = '\0';
    }
    // Leading Ds ask for exactly that many digits, decimal Ds for no more than theirs; end() fills
    // up the missing ones.
    if ((lead != 0 && count_integer_digits(value) != lead) ||
        (decimals != 0 && count_decimal_digits(value) > decimals)) {
      std::snprintf(message, sizeof message, "Error, entry must fit the pattern '%s'.", picture);
      error_message(message);
      return false;
    }
    return true;
  }

  // Formats the value that passed, shows it, and hands on the key.
  void end(key_code end_key) {
    const size_t len = std::strlen(value);
    // With two decimals "12" becomes "12.00" and "7.5" becomes "7.50"; an F field keeps what was
    // typed. As the value grows here, its buffer needs field_work_size bytes rather than the
    // field's width.
    if (len > 0 && picture[0] != 'F' && decimals != 0) {
      if (count_decimal_digits(value) == 0 && value[len - 1] != '.') std::strcat(value, ".");
      while (count_decimal_digits(value) < decimals && std::strlen(value) + 1 < field_work_size) {
        std::strcat(value, "0");
      }
    }
    char shown[field_work_size];
    // In a 3Z field "7" is justified to two blanks and a 7, then stored as "007".
    if (zero_fill) {
      right_justify(value, shown, width);
      replace_char(shown, ' ', '0');
      std::strcpy(value, shown);
    }
    put_text(place.screen_col(), place.screen_row(), colours.bright,
             right_justify(value, shown, width));
    if (done) done(end_key);
  }
};

// The callback holds the shared edit, so it lives through each new try. A refused entry stays in
// `value`, where the next edit starts from it.
void edit_until_it_passes(std::shared_ptr<numeric_edit> e) {
  push_text_field(e->place, e->width, e->allowed, e->value, false, [e](key_code k) {
    if (e->passes()) {
      e->end(k);
    } else {
      edit_until_it_passes(e);
    }
  });
}

}  // namespace

void push_numeric_field(field_place place, char* value, char* picture, float lowest, float highest,
                        std::function<void(key_code)> done) {
  // The caller's picture is changed to capitals in place; the tests for 'Z' here and for 'F' in
  // end() rely on it.
  for (char* p = picture; *p != '\0'; ++p) {
    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - ('a' - 'A'));
  }
  auto e = std::make_shared<numeric_edit>();
  e->place = place;
  e->value = value;
  e->picture = picture;
  e->lowest = lowest;
  e->highest = highest;
  e->zero_fill = std::strchr(picture, 'Z') != nullptr;
  e->width = parse_numeric_spec(picture, &e->digits, &e->lead, &e->decimals);
  if (e->width > max_field_width) e->width = max_field_width;
  // A minus sign can be typed only when the lower bound is negative, a full stop only when the
  // picture has decimals: "3I,1 500" takes digits alone.
  e->allowed = lowest < 0 ? (e->decimals > 0 ? "-0123456789." : "-0123456789")
                          : (e->decimals > 0 ? "0123456789." : "0123456789");
  e->done = std::move(done);
  remove_blanks(value);
  edit_until_it_passes(std::move(e));
}

key_code edit_numeric_field(field_place place, char* value, char* picture, float lowest,
                            float highest) {
  return run_until_done([&](std::function<void(key_code)> done) {
    push_numeric_field(place, value, picture, lowest, highest, std::move(done));
  });
}

}  // namespace morva
