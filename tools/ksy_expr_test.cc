// The expression language over a small fake template: literals, every
// operator with its precedence and associativity, names, members, enums,
// casts, methods and encodings.
#include "tools/ksy_expr.h"

#include <gtest/gtest.h>

#include <string>

#include "tools/ksy_expr_fake.h"

namespace morva::ksy {
namespace {

using ksy_test::check_table;
using ksy_test::fake_scope;
using ksy_test::shown;

// Each row pairs an expression with the printed form of its value, and that form shows the type as
// well: `f` marks a float, `u` an integer above the signed 64-bit range, `b[...]` bytes in hex and
// plain brackets a list. So `4.` must give `f4`, not `4`.
TEST(KsyExprTest, Literals) {
  check_table({
      {"0", "0"},
      {"1234", "1234"},
      {"1_000_000", "1000000"},
      {"1 +\\\n 2", "3"},
      {"1 +\n\t2", "3"},
      {"0x1F", "31"},
      {"0XcAfE", "51966"},
      {"0x1234_5678", "305419896"},
      {"0o755", "493"},
      {"0b1101_0111", "215"},
      {"0B11", "3"},
      {"9223372036854775807", "9223372036854775807"},
      {"18446744073709551615", "u18446744073709551615"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"1.5", "f1.5"},
      {".25", "f0.25"},
      {"4.", "f4"},
      {"4e2", "f400"},
      {"1.5e-3", "f0.0015"},
      {"4E+2", "f400"},
      {"true", "true"},
      {"false", "false"},
      {"'raw \\n \" text'", "\"raw \\n \" text\""},
      {R"("a\tb\\c\"d\'e")", "\"a\tb\\c\"d'e\""},
      {R"("\a\b\v\f\r\e\n")", "\"\a\b\v\f\r\x1b\n\""},
      {R"("a\0b")", std::string("\"a\0b\"", 5)},
      {R"("1\02")", "\"1\x02\""},
      {R"("\101\1011")", "\"AA1\""},
      {R"("\u00e9\u20ac")", "\"é€\""},
      {R"("\ud83d\ude00")", "\"😀\""},
      {R"('a' "b" 'c')", "\"abc\""},
      {"''", "\"\""},
      {"[1, 2, 0xff]", "b[01 02 ff]"},
      {"[1, 2,]", "b[01 02]"},
      {"[1, 1000, 5]", "[1, 1000, 5]"},
      {"[1, 256]", "[1, 256]"},
      {"[1.5, 2]", "[f1.5, 2]"},
      {"['a', 'b']", "[\"a\", \"b\"]"},
      {"[]", "[]"},
      {"[width, height]", "[640, 480]"},
      {R"(f"w={width} n={name}!")", "\"w=640 n=héllo!\""},
      {R"(f"")", "\"\""},
      {R"(f"{1+2}\n")", "\"3\n\""},
  });
}

// Division rounds down and modulo follows it: `-7 / 2` is -4, and `-5 % 3` has the remainder -2,
// to which 3 is added to give 1. Floats keep the rule, with -2.5 + 3 = 0.5 for `-5.5 % 3`. One
// float operand makes the result a float.
TEST(KsyExprTest, Arithmetic) {
  // `big` is 18446744073709551615, the largest unsigned 64-bit value. Results may cross between
  // the signed and unsigned ranges without wrapping: adding 1 to 9223372036854775807 gives a `u`
  // value, and `big / 2` fits the signed range again and loses the `u`.
  check_table({
      {"1 + 2 * 3", "7"},
      {"(1 + 2) * 3", "9"},
      {"10 - 4 - 3", "3"},
      {"100 / 10 / 5", "2"},
      {"7 / 2", "3"},
      {"-7 / 2", "-4"},
      {"7 / -2", "-4"},
      {"-7 / -2", "3"},
      {"7 / 2.0", "f3.5"},
      {"-5 % 3", "1"},
      {"5 % 3", "2"},
      {"-6 % 3", "0"},
      {"-5.5 % 3", "f0.5"},
      {"5.5 % 3", "f2.5"},
      {"7 % 3 * 2", "2"},
      {"2 * 3 % 4", "2"},
      {"1.5 + 1", "f2.5"},
      {"3 - 0.5", "f2.5"},
      {"1.5 * 2", "f3"},
      {"-3", "-3"},
      {"- -3", "3"},
      {"-1.5", "f-1.5"},
      {"+5", "5"},
      {"-width", "-640"},
      {"1 - -1", "2"},
      {"'ab' + \"cd\"", "\"abcd\""},
      {"name + '!'", "\"héllo!\""},
      {"9223372036854775807 + 1", "u9223372036854775808"},
      {"big - 1", "u18446744073709551614"},
      {"big - big", "0"},
      {"big / 2", "9223372036854775807"},
      {"-9223372036854775807 - 1", "-9223372036854775808"},
      {"4294967296 * 4294967295", "u18446744069414584320"},
      {"1.0 / 0", "finf"},
  });
}

// Counts of 64 and more are defined here, unlike in C++: `-1 >> 70` keeps filling with the sign
// and stays -1, while `5 >> 64` runs out of bits and gives 0.
TEST(KsyExprTest, BitsAndShifts) {
  // The mixed rows fix the precedence. `1 | 2 ^ 3 & 4` takes `3 & 4` = 0, then `2 ^ 0` = 2, then
  // `1 | 2` = 3. `1 << 2 + 1` shifts by 3 and gives 8. Unlike in C, `|` binds tighter than `==`,
  // so `1 | 6 == 7` compares 7 with 7.
  check_table({
      {"0xf0 | 0x0f", "255"}, {"0xff & 0x0f", "15"},  {"0xff ^ 0x0f", "240"},
      {"~0", "-1"},           {"~5", "-6"},           {"~big", "0"},
      {"1 << 4", "16"},       {"256 >> 4", "16"},     {"-16 >> 2", "-4"},
      {"-1 >> 70", "-1"},     {"5 >> 64", "0"},       {"1 << 63", "u9223372036854775808"},
      {"0 << 100", "0"},      {"5 << 0", "5"},        {"5 >> 0", "5"},
      {"1 << 2 + 1", "8"},    {"1 + 2 << 1", "6"},    {"1 | 2 ^ 3 & 4", "3"},
      {"(1 | 2) ^ 3", "0"},   {"6 & 3 | 8", "10"},    {"6 & (3 | 8)", "2"},
      {"1 | 6 == 7", "true"}, {"6 == 2 | 4", "true"}, {"(1 | 6) == 7", "true"},
      {"big & 0xff", "255"},  {"big >> 60", "15"},    {"-1 & big", "u18446744073709551615"},
  });
}

// Mixed numbers are compared by their exact values. 9007199254740993 is 2^53 + 1, which as a
// double would round to 2^53 and look equal to the right side; `big` and -1 have the same 64 bits
// and still differ. Byte arrays go by the first differing byte, and a prefix comes before the
// longer array.
TEST(KsyExprTest, ComparisonAndLogic) {
  // The rows with `1/0` and `counts[9]` would give errors if the skipped operand or branch were
  // evaluated, so they prove that `and`, `or` and `?:` stop early. `notice` and `orange` must fail
  // as unknown members, not as a broken `not` or `or`.
  check_table({
      {"1 < 2", "true"},
      {"2 < 1", "false"},
      {"2 <= 2", "true"},
      {"3 > 2", "true"},
      {"2 >= 3", "false"},
      {"2 == 2", "true"},
      {"2 != 2", "false"},
      {"1 == 1.0", "true"},
      {"1 < 1.5", "true"},
      {"2.5 > 2", "true"},
      {"9007199254740993 > 9007199254740992.0", "true"},
      {"big > 0", "true"},
      {"big > -1", "true"},
      {"big == 18446744073709551615", "true"},
      {"'abc' < 'abd'", "true"},
      {"'ab' < 'abc'", "true"},
      {"'b' > 'abc'", "true"},
      {"name == 'héllo'", "true"},
      {"true == true", "true"},
      {"true != false", "true"},
      {"[1, 2] == [1, 2]", "true"},
      {"[1, 2] < [1, 3]", "true"},
      {"[1, 2] < [1, 2, 0]", "true"},
      {"[0xff] > [0x01, 0x02]", "true"},
      {"_root.magic == [0x89, 0x50, 0x4e, 0x47]", "true"},
      {"_root.magic == [0x89, 80, 78, 71]", "true"},
      {"_root.magic == [0x89, 80, 78, 70 + 1]", "true"},
      {"kind == color::green", "true"},
      {"kind != color::red", "true"},
      {"kind == 2", "true"},
      {"color::red < color::blue", "true"},
      {"true and false", "false"},
      {"true or false", "true"},
      {"not true", "false"},
      {"not not true", "true"},
      {"not 1 == 2", "true"},
      {"false and false or true", "true"},
      {"true or true and false", "true"},
      {"(true or true) and false", "false"},
      {"width > 600 and height < 500", "true"},
      {"1 < 2 == true", "parse error at 7: unexpected '='"},
      {"false and 1/0 == 0", "false"},
      {"true or counts[9] == 0", "true"},
      {"true ? 1 : 2", "1"},
      {"false ? 1 : 2", "2"},
      {"false ? 1 : true ? 3 : 4", "3"},
      {"true ? false ? 1 : 2 : 3", "2"},
      {"width > 100 ? 'wide' : 'narrow'", "\"wide\""},
      {"1 + (true ? 2 : 3)", "3"},
      {"false ? 1/0 : 5", "5"},
      {"notice", "error: no member `notice`"},
      {"orange", "error: no member `orange`"},
  });
}

// The values come from the fake scope: a stream of size 20 at position 5 leaves 15, and a header
// of 12 bytes is 96 bits. `sizeof < 3` must fall back to a member's name, hence the lookup error
// and not a parse error.
TEST(KsyExprTest, NamesMembersAndIndexing) {
  // A cast to an integer type leaves the number alone: 640 stays 640 even as `b7`, whose 7 bits
  // reach only 127. A cast to `f8` does change the type, so dividing by 3 gives a fraction. In the
  // last row 640 - 563 = 77 and 3 + 64 = 67, the ASCII codes of M and C.
  check_table({
      {"width", "640"},
      {"_index", "2"},
      {"_", "7"},
      {"_parent", "{file}"},
      {"_root.header.width", "640"},
      {"_parent.header._parent.magic", "b[89 50 4e 47]"},
      {"_root._root", "{file}"},
      {"_io.pos", "5"},
      {"_io.size - _io.pos", "15"},
      {"_io.eof", "false"},
      {"_root._io.size", "20"},
      {"_sizeof", "12"},
      {"_root.header._sizeof", "12"},
      {"_root._sizeof", "100"},
      {"_root.header.width._sizeof", "4"},
      {"height._sizeof", "2"},
      {"sizeof<header>", "12"},
      {"bitsizeof<header>", "96"},
      {"sizeof < 3", "error: no member `sizeof`"},
      {"counts[0]", "3"},
      {"counts[_index]", "1"},
      {"counts[1 + 1]", "1"},
      {"_root.magic[1]", "80"},
      {"[10, 20, 30][1]", "20"},
      {"[1000, 2000][1]", "2000"},
      {"color::green", "color(2)"},
      {"file::color::blue", "color(3)"},
      {"::file::color::red", "color(1)"},
      {"color :: red", "color(1)"},
      {"_root.header.as<header>.width", "640"},
      {"width.as<u4>", "640"},
      {"width.as<u4le>", "640"},
      {"width.as<s2be>", "640"},
      {"width.as<b7>", "640"},
      {"width.as<b12>", "640"},
      {"true.as<b1>", "true"},
      {"_root.header.as<header>._sizeof", "12"},
      {"width.as<f8> / 3", "f213.33333333333334"},
      {"name.as<str>.length", "5"},
      {"_root.as<chunk>", "error: no type chunk"},
      {"[1, 2].as<bytes>.size", "2"},
      // Made of values, not literals: bytes once cast.
      {"[width - 563, counts[0] + 0x40].as<bytes>.to_s(\"ASCII\")", "\"MC\""},
  });
}

// A method binds tighter than a minus sign, so `-42.to_s` tries to negate a string and fails,
// while `(-42).to_s` works. Text is measured in characters: `name` is héllo, 5 characters in 6
// bytes, and its substring and reverse keep the é whole.
TEST(KsyExprTest, Methods) {
  // Parsing text as a number skips leading blanks and stops at the first character that is no
  // digit in the radix: '102' in base 2 reads `10` and gives 2, and '0x1F' in base 10 gives 0. No
  // digits at all is an error. 'zz' in base 36 is 35 * 36 + 35 = 1295. substring() swaps ends
  // given in the wrong order and clamps them to the text. 18446744073709549568.0 is the largest
  // double below 2^64, so it still converts.
  check_table({
      {"42.to_s", "\"42\""},
      {"-42.to_s", "error: can't do -string"},
      {"(-42).to_s", "\"-42\""},
      {"big.to_s", "\"18446744073709551615\""},
      {"width.to_s + 'px'", "\"640px\""},
      {"3.7.to_i", "3"},
      {"-3.7.to_i", "-3"},
      {"(-3.7).to_i", "-3"},
      {"1e300.to_i", "error: float out of integer range"},
      {"(-9223372036854775808.0).to_i", "-9223372036854775808"},
      {"18446744073709549568.0.to_i", "u18446744073709549568"},
      {"true.to_i + false.to_i", "1"},
      {"kind.to_i", "2"},
      {"color::blue.to_i * 2", "6"},
      {"name.length", "5"},
      {"name.length()", "5"},
      {"'abc'.reverse", "\"cba\""},
      {"name.reverse", "\"olléh\""},
      {"'hello'.substring(1, 3)", "\"el\""},
      {"name.substring(1, 2)", "\"é\""},
      {"'hello'.substring(3, 1)", "\"el\""},
      {"'hello'.substring(-2, 99)", "\"hello\""},
      {"'123'.to_i", "123"},
      {"'-17'.to_i + 1", "-16"},
      {"' 42xyz'.to_i", "42"},
      {"'ff'.to_i(16)", "255"},
      {"'0x1F'.to_i(16)", "31"},
      {"'0X1f'.to_i(16)", "31"},
      {"'0x1F'.to_i(10)", "0"},
      {"'777'.to_i(8)", "511"},
      {"'102'.to_i(2)", "2"},
      {"'zz'.to_i(36)", "1295"},
      {"'abc'.to_i", "error: not a number: \"abc\""},
      {"'1'.to_i(1)", "error: radix must be 2 to 36"},
      {"'99999999999999999999999'.to_i", "error: integer overflow"},
      {"'é'.to_b('UTF-8')", "b[c3 a9]"},
      {"[1, 2, 3].length", "3"},
      {"[1, 2, 3].size", "3"},
      {"[5, 1, 9].first", "5"},
      {"[5, 1, 9].last", "9"},
      {"[5, 1, 9].min", "1"},
      {"[5, 1, 9].max", "9"},
      {"[0x41, 0x42].to_s('ASCII')", "\"AB\""},
      {"[0x41, 0, 0x42].index_of(0)", "1"},
      {"[0x41].index_of(7)", "-1"},
      {"counts.size", "3"},
      {"counts.first", "3"},
      {"counts.last", "1"},
      {"counts.min", "1"},
      {"counts.max", "9"},
      {"['b', 'a', 'c'].min", "\"a\""},
      {"[1.5, -2, 3].max", "3"},
      {"[1000, 300].min", "300"},
      {"[1000].first", "1000"},
      {"_root.magic.length", "4"},
      {"_root.magic.size()", "4"},
  });
}

// Byte arrays read as text, every encoding named with its aliases.
TEST(KsyExprTest, Encodings) {
  // Malformed input never fails; it becomes U+FFFD, the bytes EF BF BD. The cut-off `e2 82` gives
  // one, but the encoded surrogate `ed a0 80` gives three, since a0 can't follow ed and each byte
  // is then wrong by itself. A leading byte order mark is dropped. In UTF-16, a lone surrogate or
  // an odd last byte also gives one replacement. Some expected strings are split in two because a
  // `B` or `A` right after `\xBD` would be read as another hex digit.
  check_table({
      {"[0x68, 0xc3, 0xa9].to_s('UTF-8')", "\"hé\""},
      {"[0xef, 0xbb, 0xbf, 0x41].to_s('utf-8')", "\"A\""},
      {"[0x41, 0xff, 0x42].to_s('UTF-8')",
       "\"A\xEF\xBF\xBD"
       "B\""},
      {"[0xe2, 0x82].to_s('UTF-8')", "\"\xEF\xBF\xBD\""},
      {"[0xe2, 0x82, 0x41].to_s('UTF8')",
       "\"\xEF\xBF\xBD"
       "A\""},
      {"[0xed, 0xa0, 0x80].to_s('UTF-8')", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"[0xf0, 0x9f, 0x98, 0x80].to_s('UTF-8')", "\"😀\""},
      {"[0xf1, 0x80, 0x80, 0x80].to_s('UTF-8')", "\"\xF1\x80\x80\x80\""},
      {"[0xf0, 0x8f, 0xbf, 0xbf].to_s('UTF-8').length", "4"},
      {"[0xf4, 0x90, 0x80, 0x80].to_s('UTF-8').length", "4"},
      {"[0xc0, 0xaf].to_s('UTF-8')", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"[0x41, 0xe9].to_s('ASCII')", "\"Aé\""},
      {"[0xe9, 0x80].to_s('ISO-8859-1')", "\"é\xC2\x80\""},
      {"[0x80, 0x81, 0x9f, 0xe9].to_s('windows-1252')", "\"€\xC2\x81Ÿé\""},
      {"[0x41, 0, 0xe9, 0].to_s('UTF-16LE')", "\"Aé\""},
      {"[0, 0x41, 0x20, 0xac].to_s('UTF-16BE')", "\"A€\""},
      {"[0xff, 0xfe, 0x41, 0].to_s('UTF-16LE')", "\"A\""},
      {"[0x3d, 0xd8, 0x00, 0xde].to_s('UTF-16LE')", "\"😀\""},
      {"[0x00, 0xd8, 0x41, 0x00].to_s('UTF-16LE')",
       "\"\xEF\xBF\xBD"
       "A\""},
      {"[0x41, 0, 0x42].to_s('UTF-16LE')", "\"A\xEF\xBF\xBD\""},
      {"[0x41, 0, 0, 0].to_s('UTF-32LE')", "\"A\""},
      {"[0, 1, 0xf6, 0x00].to_s('UTF-32BE')", "\"😀\""},
      {"[0x82, 0xdb, 0x41].to_s('IBM437')", "\"é█A\""},
      {"[0x41].to_s('EBCDIC')", "error: unknown encoding \"EBCDIC\""},
  });
}

// A parsed expression is evaluated again and again in scopes that change.
TEST(KsyExprTest, ParsedOnceEvaluatedOften) {
  // `counts[2]` is 1 and `width` is 640, so the value is 1 * 2 + 640 = 642.
  const parsed_expr p = parse_expression("counts[_index] * 2 + width");
  // Stops the test on a parse error, before the tree is dereferenced.
  ASSERT_NE(p.tree, nullptr);
  fake_scope scope;
  // Repeating it shows that evaluation leaves both the tree and the scope as they were.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(shown(evaluate(*p.tree, scope)), "642");
  // The same tree must now see the new width, 1 * 2 + 1 = 3; a value remembered in the tree would
  // still give 642.
  scope.header->members["width"] = value::of_int(1);
  EXPECT_EQ(shown(evaluate(*p.tree, scope)), "3");
}

}  // namespace
}  // namespace morva::ksy
