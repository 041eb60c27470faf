/*
 * Checks typed dates and converts them between the shown and the stored order. edit_date_field
 * runs the text editor in a loop: it puts slashes into six bare digits, hands the text to
 * normalise_date, and after an error message edits again until the date is valid or empty. The
 * stored conversions only move characters and do not check the date.
 */
#include "input/date_field.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "input/form.h"
#include "input/status_line.h"
#include "input/text_field.h"
#include "screen/text_util.h"
#include "screen/video.h"

namespace morva {

namespace {

constexpr int date_width = 8;
constexpr int month_days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr char date_chars[] = "1234567890/-";

// The characters before the first sep, removed from text with the sep.
void take_part(char* text, char sep, char* part) {
  // Without sep, p is 0 and the part comes out empty, which all_digits then refuses.
  const int p = char_pos(sep, text);
  substring(text, 1, p > 0 ? p - 1 : 0, part);
  delete_at(text, 1, p);
}

// Rearranges an 8-character date by the 1-based positions given.
void rearrange(const char* in, char* out, const int (&from)[6]) {
  if (!has_text(in)) {
    out[0] = '\0';
    return;
  }
  const size_t len = std::strlen(in);
  // Positions past the end read as spaces, so nothing is read beyond a short text.
  auto at = [&](int pos) { return static_cast<size_t>(pos - 1) < len ? in[pos - 1] : ' '; };
  // Built apart before the copy, so in and out may be the same buffer.
  const char result[date_text_size] = {at(from[0]), at(from[1]), '/', at(from[2]), at(from[3]), '/',
                                       at(from[4]), at(from[5]), '\0'};
  std::memcpy(out, result, sizeof result);
}

}  // namespace

bool all_digits(const char* text) {
  if (text[0] == '\0') return false;
  for (; *text != '\0'; ++text) {
    if (*text < '0' || *text > '9') return false;
  }
  return true;
}

bool normalise_date(char* text) {
  remove_blanks(text);
  // One minus sign makes minus the only separator, so "12-25/91" yields no day and fails.
  const char sep = char_pos('-', text) != 0 ? '-' : '/';
  char month[field_work_size], day[field_work_size], year[field_work_size];
  take_part(text, sep, month);
  take_part(text, sep, day);
  std::snprintf(year, sizeof year, "%s", text);
  if (!all_digits(month) || !all_digits(day) || !all_digits(year)) return false;
  // Long runs of digits are out of range anyway; strtol saturates on them.
  const long m = std::strtol(month, nullptr, 10);
  const long d = std::strtol(day, nullptr, 10);
  const long y = std::strtol(year, nullptr, 10);
  if (m < 1 || m > 12 || y < 0 || y > 99) return false;
  // Years divisible by 4 are leap, 00 included: 02/29/92 passes, 02/29/91 does not. The month was
  // checked above, so the index stays inside the table.
  const long last_day = month_days[m - 1] + (m == 2 && y % 4 == 0 ? 1 : 0);
  if (d < 1 || d > last_day) return false;
  const long parts[3] = {m, d, y};
  // Fills 9 bytes with the terminator, so text needs that room even when it holds "1/2/3".
  for (int i = 0; i < 3; ++i) {
    text[i * 3] = static_cast<char>('0' + parts[i] / 10);
    text[i * 3 + 1] = static_cast<char>('0' + parts[i] % 10);
    text[i * 3 + 2] = i < 2 ? '/' : '\0';
  }
  return true;
}

void date_to_stored(const char* date, char* out) {
  rearrange(date, out, {7, 8, 1, 2, 4, 5});
}

void date_from_stored(const char* stored, char* out) {
  rearrange(stored, out, {4, 5, 7, 8, 1, 2});
}

key_code edit_date_field(field_place place, char* value) {
  key_code end_key = 0;
  char kept[date_text_size];
  left_justify(value, kept, date_width);
  for (;;) {
    // normalise_date takes a bad text apart, so each retry starts from the copy as it was typed.
    std::memcpy(value, kept, date_text_size);
    end_key = edit_text_field(place, date_width, date_chars, value);
    std::memcpy(kept, value, date_text_size);
    remove_blanks(value);
    if (std::strlen(value) == 6 && all_digits(value)) {
      // 122591 becomes 12/25/91, in a buffer of its own because value is still being read.
      char mmddyy[date_text_size];
      std::snprintf(mmddyy, sizeof mmddyy, "%.2s/%.2s/%.2s", value, value + 2, value + 4);
      std::memcpy(value, mmddyy, date_text_size);
    }
    if (value[0] == '\0' || normalise_date(value)) break;
    error_message("Bad Date, re-enter or erase (MM/DD/YY or MMDDYY)");
  }
  put_text(place.screen_col(), place.screen_row(), colours.bright, value);
  return end_key;
}

}  // namespace morva
