/*
 * Checks dates at three levels: normalise_date on plain strings, edit_date_field with scripted
 * keys, and form_field with a stored date. Keys are queued on the host before the call that reads
 * them, then the resulting text, messages or screen are compared. The round-trip test carries one
 * stored value through its steps, so their order matters.
 */
#include "input/date_field.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/input_fixture.h"

namespace morva {
namespace {

class DateFieldTest : public InputTest {};

const char* const bad_date = "Bad Date, re-enter or erase (MM/DD/YY or MMDDYY)";

TEST_F(DateFieldTest, NormaliseDate) {
  // 12259 and 1225911 fail for want of separators; even six bare digits would, since
  // edit_date_field is what expands them. 02/29/00 passes because 0 divides by 4.
  const struct {
    const char* text;
    const char* want;  // nullptr: invalid
  } cases[] = {
      {"1/2/3", "01/02/03"},       {"12-25-91", "12/25/91"}, {"02/29/92", "02/29/92"},
      {"02/29/00", "02/29/00"},    {"02/29/91", nullptr},    {"02/30/92", nullptr},
      {"13/01/91", nullptr},       {"00/10/91", nullptr},    {"04/31/91", nullptr},
      {"12/00/91", nullptr},       {"12-25/91", nullptr},    {"1/2/1991", nullptr},
      {"12259", nullptr},          {"1225911", nullptr},     {"1//91", nullptr},
      {" 1 / 2 / 3 ", "01/02/03"}, {"12/31/99", "12/31/99"},
  };
  for (const auto& c : cases) {
    // Larger than the case text needs, because the date is rewritten in place: "1/2/3" grows to
    // eight characters.
    char text[field_work_size];
    std::strcpy(text, c.text);
    EXPECT_EQ(normalise_date(text), c.want != nullptr) << c.text;
    if (c.want != nullptr) {
      EXPECT_STREQ(text, c.want) << c.text;
    }
  }
  EXPECT_TRUE(all_digits("0123"));
  EXPECT_FALSE(all_digits(""));
  EXPECT_FALSE(all_digits("12a"));
}

TEST_F(DateFieldTest, TypedDatesAreCheckedAndNormalised) {
  const struct {
    const char* what;
    std::initializer_list<key_code> keys;
    const char* want;
    std::vector<std::string> messages;
  } cases[] = {
      {"six digits", {'1', '2', '2', '5', '9', '1', key_enter}, "12/25/91", {}},
      {"short parts", {'1', '/', '2', '/', '3', key_enter}, "01/02/03", {}},
      {"minus signs", {'1', '2', '-', '2', '5', '-', '9', '1', key_enter}, "12/25/91", {}},
      {"erased", {key_ctrl_backspace, key_enter}, "", {}},
      // The retry starts from what was typed: three moves reach the day.
      {"retry keeps the entry",
       {'0', '2', '/', '3', '0', '/', '9', '2', key_enter, key_right, key_right, key_right, '2',
        '8', key_enter},
       "02/28/92",
       {bad_date}},
      {"Esc does not leave a bad date",
       {'9', '9', key_esc, key_ctrl_backspace, key_esc},
       "",
       {bad_date}},
  };
  for (const auto& c : cases) {
    host_.screens_at_read.clear();
    host_.keys(c.keys);
    char value[date_text_size] = "01/01/80";
    edit_date_field(field_place{20, 8}, value);
    EXPECT_STREQ(value, c.want) << c.what;
    EXPECT_EQ(messages(), c.messages) << c.what;
    // No key left over shows that the edit ran to the last one; in the Esc case the first Esc must
    // not end it.
    EXPECT_EQ(host_.keys_left(), 0u) << c.what;
  }
  // The last case ended erased, so the field's eight cells are blank.
  EXPECT_EQ(host_.text_at(20, 8, 8), "        ");
}

TEST_F(DateFieldTest, StoredFormRoundTrip) {
  char stored[date_text_size] = "91/12/25";
  form_field(form_pass{}, 1, 1, 4, "Date: ", "CI", stored);  // display pass
  EXPECT_EQ(host_.row_text(4), "Date: 12/25/91");

  host_.keys({key_enter});
  // The kind works in lower case too.
  form_field(form_pass{1}, 1, 1, 4, "Date: ", "ci", stored);
  EXPECT_STREQ(stored, "91/12/25");
  // The label fills columns 1 to 6, so column 7 holds the date's first digit: 1 in the shown
  // order, 9 in the stored one.
  EXPECT_EQ(TestHost::char_at(host_.screens_at_read[0], 7, 4), '1');  // edited as 12/25/91

  // 030405 is taken as 03/04/05 and stored year first.
  host_.keys({'0', '3', '0', '4', '0', '5', key_enter});
  form_field(form_pass{1}, 1, 1, 4, "Date: ", "CI", stored);
  EXPECT_STREQ(stored, "05/03/04");

  // An erased date is stored as eight spaces, not as an empty string.
  host_.keys({key_ctrl_backspace, key_enter});
  form_field(form_pass{1}, 1, 1, 4, "Date: ", "CI", stored);
  EXPECT_STREQ(stored, "        ");

  char plain[date_text_size] = "";
  host_.keys({key_enter});
  form_field(form_pass{1}, 1, 1, 5, "Date: ", "C", plain);
  EXPECT_STREQ(plain, "        ");

  char out[date_text_size];
  date_to_stored("        ", out);
  EXPECT_STREQ(out, "");
  date_from_stored("", out);
  EXPECT_STREQ(out, "");
}

}  // namespace
}  // namespace morva
