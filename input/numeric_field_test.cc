/*
 * Types scripted keys into a number field and checks the text it stores, its messages, its sounds
 * and its cells. All but the test of the string helpers go through enter(), which leaves the
 * ending key in end_key. A refused entry is edited again, so a script with a refusal must go on to
 * an entry that passes.
 */
#include "input/numeric_field.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/input_fixture.h"

namespace morva {
namespace {

class NumericFieldTest : public InputTest {
 protected:
  // Runs a number field's edit pass with the keys; returns the stored value.
  std::string enter(const char* spec, const char* start, std::initializer_list<key_code> keys) {
    char value[field_work_size];
    std::strcpy(value, start);
    host_.keys(keys);
    // The label takes columns 2 to 4 of row 6, so the field's first cell is column 5, which the
    // display test relies on.
    end_key = form_field(form_pass{1}, 1, 2, 6, "N: ", spec, value);
    return value;
  }
  key_code end_key = 0;
};

struct number_case {
  const char* what;
  const char* spec;
  std::initializer_list<key_code> keys;
  const char* want;
  std::vector<std::string> messages;
};

const char* const range_1_500 = "Error, number must be between 1 and 500.";

TEST_F(NumericFieldTest, EntriesCheckedAndFormatted) {
  // A typed key replaces the old 12, but after a refused character the 5 only overwrites its 1,
  // giving 52. In the four-column field the fifth digit of 10000 lands on the last column again
  // and leaves 1000. DD.DD wants both whole digits, so 5.5 is refused and 05.5 becomes 05.50. A
  // blank passes 3I although 0 is below its range, while 3Z turns it into 000.
  const number_case cases[] = {
      {"3I 0", "3I,1 500", {'0', key_enter, '7', '8', key_enter}, " 78", {range_1_500}},
      {"3I 501", "3I,1 500", {'5', '0', '1', key_enter, '9', key_enter}, "  9", {range_1_500}},
      {"3I 78", "3I,1 500", {'7', '8', key_enter}, " 78", {}},
      {"3I 007", "3I,1 500", {'0', '0', '7', key_enter}, "  7", {}},
      {"3I blank", "3I,1 500", {key_ctrl_backspace, key_enter}, "   ", {}},
      // A key refused by the set counts as the first: the next overwrites.
      {"4I no minus",
       "4I,1 9999",
       {'-', '5', key_enter},
       "  52",
       {"Bad entry '-', only '0123456789' allowed."}},
      {"4I no full stop",
       "4I,1 9999",
       {'.', '5', key_enter},
       "  52",
       {"Bad entry '.', only '0123456789' allowed."}},
      {"4I five digits", "4I,1 9999", {'1', '0', '0', '0', '0', key_enter}, "1000", {}},
      {"minus first", "3I,-10 10", {'-', '5', key_enter}, " -5", {}},
      {"minus last",
       "3I,-10 10",
       {'5', '-', key_enter, '4', key_enter},
       "  4",
       {"Bad number, please re-enter."}},
      {"-007", "3I,-10 10", {'-', '0', '7', key_enter}, " -7", {}},
      {"5I.DD 3", "5I.DD,0 1000", {'3', key_enter}, "    3.00", {}},
      {"5I.DD .5", "5I.DD,0 1000", {'.', '5', key_enter}, "    0.50", {}},
      {"5I.DD 5.", "5I.DD,0 1000", {'5', '.', key_enter}, "    5.00", {}},
      {"5I.DD 1.234",
       "5I.DD,0 1000",
       {'1', '.', '2', '3', '4', key_enter, '1', key_enter},
       "    1.00",
       {"Error, entry must fit the pattern '5I.DD'."}},
      {"5I.DD 2000",
       "5I.DD,0 1000",
       {'2', '0', '0', '0', key_enter, '2', key_enter},
       "    2.00",
       {"Error, number must be between 0 and 1000."}},
      {"DD.DD 5.5",
       "DD.DD,0 99",
       {'5', '.', '5', key_enter, '0', '5', '.', '5', key_enter},
       "05.50",
       {"Error, entry must fit the pattern 'DD.DD'."}},
      {"3Z 7", "3Z,0 999", {'7', key_enter}, "007", {}},
      {"3Z blank", "3Z,0 999", {key_ctrl_backspace, key_enter}, "000", {}},
      {"no range",
       "F12,",
       {'9', '9', '9', '9', '9', '9', '9', '9', '9', '9', '9', key_enter, '1', key_enter},
       "           1",
       {"Error, number must be between -10000000000 and 10000000000."}},
      {"half bounds",
       "F4,0.5 1.5",
       {'2', key_enter, '1', key_enter},
       "   1",
       {"Error, number must be between 0.5 and 1.5."}},
  };
  for (const auto& c : cases) {
    // Drops the screens of the previous case, so that only this one's messages are compared.
    host_.screens_at_read.clear();
    EXPECT_EQ(enter(c.spec, " 12", c.keys), c.want) << c.what;
    EXPECT_EQ(messages(), c.messages) << c.what;
    // A key left over would mean that the edit ended before its script did.
    EXPECT_EQ(host_.keys_left(), 0u) << c.what;
  }
}

TEST_F(NumericFieldTest, BadNumberClicksAndRangeBuzzes) {
  // 5- is refused as malformed with a click, 11 as over the range with a buzz, and 1 ends the
  // edit.
  enter("3I,-10 10", "", {'5', '-', key_enter, '1', '1', key_enter, '1', key_enter});
  EXPECT_EQ(clicks(), 1);
  EXPECT_EQ(buzzes(), 1);
  // A malformed entry read as out of range gets the range message.
  host_.screens_at_read.clear();
  enter("3I,-10 10", "", {'9', '9', '-', key_enter, '1', key_enter});
  EXPECT_EQ(messages(), std::vector<std::string>{"Error, number must be between -10 and 10."});
}

TEST_F(NumericFieldTest, WholeNumberFieldDropsDecimalsItWasGiven) {
  // The decimals are cut, not rounded: 1.9 gives 1, even when Enter is the only key.
  EXPECT_EQ(enter("3I,0 500", "1.9", {key_enter}), "  1");
}

TEST_F(NumericFieldTest, EscOnABadEntryEditsAgain) {
  // Esc has the entry checked as Enter does: 0 is below 1, so the first Esc leaves the field open,
  // and the second stores the 5 right-justified.
  EXPECT_EQ(enter("3I,1 500", "", {'0', key_esc, '5', key_esc}), "  5");
  EXPECT_EQ(end_key, key_esc);
}

TEST_F(NumericFieldTest, ShownRightJustifiedAndBright) {
  enter("5I.DD,0 1000", "", {'3', key_enter});
  // 5I.DD is eight cells wide, columns 5 to 12, so column 12 holds the last decimal.
  EXPECT_EQ(host_.text_at(5, 6, 8), "    3.00");
  EXPECT_EQ(host_.attr_at(12, 6), colours.bright);
}

TEST_F(NumericFieldTest, StringCounters) {
  // The sign is not counted as a digit, and 12. has no decimals, just like 12 without a point.
  EXPECT_EQ(count_integer_digits("-12.345"), 2);
  EXPECT_EQ(count_integer_digits("123"), 3);
  EXPECT_EQ(count_decimal_digits("-12.345"), 3);
  EXPECT_EQ(count_decimal_digits("12."), 0);
  EXPECT_EQ(count_decimal_digits("12"), 0);
  EXPECT_EQ(count_char("1.2.3", '.'), 2);
  char s[] = "a b c";
  replace_char(s, ' ', '0');
  EXPECT_STREQ(s, "a0b0c");
}

}  // namespace
}  // namespace morva
