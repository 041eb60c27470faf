// The expression language's errors: parsing's, with the column each
// names; evaluation's, with the reason; the bounds on nesting and on text.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tools/ksy_expr.h"
#include "tools/ksy_expr_fake.h"

namespace morva::ksy {
namespace {

using ksy_test::check_table;
using ksy_test::run;
using ksy_test::shown;

// Every way an expression fails to parse, with the column it names.
TEST(KsyExprTest, ParseErrors) {
  // Columns count characters from 1, not bytes: `'é' +` fails at 6, though its é takes two bytes
  // in UTF-8. At the end of the expression the column is one past the last character, so `1 +`
  // gives 4. An unterminated string is reported at its opening quote, a bad escape at its
  // backslash, and a fault inside a format string's braces at its place in the whole expression:
  // the `}` of `f"{1 + }"` is character 8.
  const struct {
    const char* text;
    int column;
    const char* error;
  } table[] = {
      {"", 1, "expected a value, found end of expression"},
      {"1 +", 4, "expected a value, found end of expression"},
      {"1 + * 2", 5, "expected a value, found '*'"},
      {"(1 + 2", 7, "expected ')', found end of expression"},
      {"a[1", 4, "expected ']', found end of expression"},
      {"1 2", 3, "unexpected '2'"},
      {"'abc", 1, "unterminated string"},
      {"x + \"abc", 5, "unterminated string"},
      {R"("a\qb")", 3, "unknown escape \\q"},
      {R"("\u12")", 2, "expected 4 hex digits after \\u"},
      {"07", 2, "unexpected '7'"},
      {"0x", 1, "invalid number"},
      {"0x_", 1, "invalid number"},
      {"0b2", 1, "invalid number"},
      {"99999999999999999999", 1, "integer literal too large"},
      {"a ? b", 6, "expected ':', found end of expression"},
      {"a.", 3, "expected a name after '.', found end of expression"},
      {"a.1", 3, "expected a name after '.', found '1'"},
      {"1 \\ 2", 3, "unexpected '\\'"},
      {"foo(1)", 4, "only a method can be called"},
      {"a.b(1,", 7, "expected a value, found end of expression"},
      {"a || b", 3, "unexpected '|'"},
      {"a && b", 3, "unexpected '&'"},
      {"!a", 1, "expected a value, found '!'"},
      {"a = b", 3, "unexpected '='"},
      {"1 < 2 < 3", 7, "unexpected '<'"},
      {"::a", 1, "expected an enum's label after '::'"},
      {"é + 1", 1, "expected a value, found character"},
      {"'é' +", 6, "expected a value, found end of expression"},
      {"f\"{1 + }\"", 8, "expected a value, found '}'"},
      {"a.as<", 6, "expected a value, found end of expression"},
  };
  for (const auto& c : table) {
    const parsed_expr p = parse_expression(c.text);
    EXPECT_EQ(p.tree, nullptr) << c.text;
    EXPECT_EQ(p.error, c.error) << c.text;
    EXPECT_EQ(p.column, c.column) << c.text;
  }
}

// A field's type with its parameters' arguments, each its own expression.
TEST(KsyExprTest, TypeReferences) {
  // `block(4, width + 1, 'a,b')` shows three rules at once: a comma inside a string does not split
  // the arguments, each argument is a full expression, and `width` is 640 in the fake scope, so
  // the second gives 641. On an error the name is empty even when it was read in full, as in
  // `block(1`, and no arguments are left.
  const struct {
    const char* text;
    const char* name;
    std::vector<std::string> arguments;  // each argument's value
    int column;                          // of the error, 0 for none
    const char* error;
  } table[] = {
      {"chunk", "chunk", {}, 0, ""},
      {" png::chunk ", "png::chunk", {}, 0, ""},
      {"::png::chunk", "::png::chunk", {}, 0, ""},
      {"u1[]", "u1[]", {}, 0, ""},
      {"block()", "block", {}, 0, ""},
      {"block(4, width + 1, 'a,b')", "block", {"4", "641", "\"a,b\""}, 0, ""},
      {"block(f(1))", "", {}, 8, "only a method can be called"},
      {"block(1", "", {}, 8, "expected ')', found end of expression"},
      {"block(1) x", "", {}, 10, "unexpected 'x'"},
      {"4block", "", {}, 1, "expected a type's name, found '4'"},
      {"", "", {}, 1, "expected a type's name, found end of expression"},
  };
  // Parsing needs no scope; names such as `width` get their meaning only when the arguments are
  // evaluated against this one.
  ksy_test::fake_scope scope;
  for (const auto& c : table) {
    const parsed_type t = parse_type_ref(c.text);
    EXPECT_EQ(t.name, c.name) << c.text;
    EXPECT_EQ(t.error, c.error) << c.text;
    EXPECT_EQ(t.column, c.column) << c.text;
    std::vector<std::string> values;
    for (const auto& arg : t.arguments) values.push_back(shown(evaluate(*arg, scope)));
    EXPECT_EQ(values, c.arguments) << c.text;
  }
}

TEST(KsyExprTest, NestingIsBounded) {
  // Within the bound it parses and evaluates; past it, one error, no crash.
  std::string ok = std::string(60, '(') + "1" + std::string(60, ')');
  // Sixty levels of brackets must still pass, so a lower bound in the parser would fail here.
  EXPECT_EQ(run(ok), "1");
  // Depth grows in different ways: by brackets, by prefix operators (`-`, `~`, `not`), and by
  // chains of ` + 1` or `.b`, which open no bracket but still deepen the tree. The evaluator
  // recurses down that tree, so chains need the bound too. The run of `[` is never closed, and
  // still the depth is reported and not the missing `]`, so parsing must stop at the bound.
  for (const std::string& deep : {std::string(100000, '(') + "1" + std::string(100000, ')'),
                                  std::string(100000, '-') + "1", std::string(100000, '[') + "1",
                                  "1" +
                                      [] {
                                        std::string s;
                                        for (int i = 0; i < 5000; ++i) s += " + 1";
                                        return s;
                                      }(),
                                  [] {
                                    std::string s = "a";
                                    for (int i = 0; i < 5000; ++i) s += ".b";
                                    return s;
                                  }(),
                                  std::string(5000, '~') + "1",
                                  [] {
                                    std::string s;
                                    for (int i = 0; i < 5000; ++i) s += "not ";
                                    return s + "true";
                                  }()}) {
    const parsed_expr p = parse_expression(deep);
    // Only the first 20 characters are printed on a failure, as the texts run to 200001.
    EXPECT_EQ(p.tree, nullptr) << deep.substr(0, 20);
    EXPECT_EQ(p.error, "expression nested too deeply") << deep.substr(0, 20);
  }
  // A chain has room as well: 150 additions pass, and 1 plus 150 ones is 151, while the 5000 above
  // fail.
  std::string chain = "1";
  for (int i = 0; i < 150; ++i) chain += " + 1";
  EXPECT_EQ(run(chain), "151");
}

// What fails when evaluated, and the reason it gives.
TEST(KsyExprTest, EvaluationFailures) {
  // A failure is a value that operators pass on, so `_root.foo.bar + 1` reports the first missing
  // member, `foo`. Overflow is judged by the result: `3 << 62` is 13835058055282163712, which
  // still fits a u64 and is shown with a `u` in front, while `4 << 62` is 2^64 and fails. A
  // negative index into an array is refused without a size, because the array is not asked,
  // whereas bytes name their length. `[1, 2] == [1, 1000]` calls its left side bytes: a list of
  // byte-sized literals compares as bytes.
  check_table({
      {"1 / 0", "error: division by zero"},
      {"1 % 0", "error: division by zero"},
      {"7 % -2", "error: modulo by a negative number"},
      {"counts[7]", "error: index 7 out of range (size 3)"},
      {"counts[-1]", "error: index -1 out of range"},
      {"_root.magic[4]", "error: index 4 out of range (size 4)"},
      {"_root.magic[-1]", "error: index -1 out of range (size 4)"},
      {"counts[big]", "error: index 18446744073709551615 out of range"},
      {"foo", "error: no member `foo`"},
      {"_root.foo", "error: no member `foo`"},
      {"_root.foo.bar + 1", "error: no member `foo`"},
      {"1 + 'a'", "error: can't do integer + string"},
      {"'a' - 'b'", "error: can't do string - string"},
      {"true + 1", "error: can't do boolean + integer"},
      {"kind + 1", "error: can't do enum color + integer"},
      {"1.5 << 2", "error: can't do float << integer"},
      {"1 & 2.0", "error: can't do integer & float"},
      {"1 == 'a'", "error: can't compare integer and string"},
      {"true < false", "error: can't order booleans"},
      {"kind == shape::round", "error: can't compare enum color and enum shape"},
      {"_root == _root", "error: can't compare struct file and struct file"},
      {"-'a'", "error: can't do -string"},
      {"~1.5", "error: can't do ~float"},
      {"not 1", "error: can't do not integer"},
      {"1 and true", "error: can't do integer and"},
      {"true and 1", "error: can't do boolean and integer"},
      {"false or 'x'", "error: can't do boolean or string"},
      {"1 ? 2 : 3", "error: condition is integer, not boolean"},
      {"width.foo", "error: no method `foo` on integer"},
      {"name.substring(1)", "error: no method `substring` taking 1 argument on string"},
      {"name.substring('a', 2)", "error: substring takes integers, not string and integer"},
      {"width[0]", "error: can't index integer with integer"},
      {"counts['a']", "error: can't index array with string"},
      {"_root.foo(1)", "error: no member `foo`"},
      {"[].first", "error: index 0 out of range (size 0)"},
      {"[].last", "error: empty array"},
      {"[].max", "error: empty array"},
      {"[1, 'a'].max", "error: can't compare string and integer"},
      {"[1, 1/0]", "error: division by zero"},
      {"color::purple", "error: no enum color::purple"},
      {"9223372036854775807 * 4", "error: integer overflow"},
      {"-big", "error: integer overflow"},
      {"big + 1", "error: integer overflow"},
      {"1 << 64", "error: integer overflow"},
      {"3 << 62", "u13835058055282163712"},
      {"4 << 62", "error: integer overflow"},
      {"1 << -1", "error: negative shift"},
      {"1 >> -1", "error: negative shift"},
      {"name.as<u4>", "error: can't cast string to u4"},
      {"[width, 1].as<bytes>", "error: can't cast array to bytes"},
      {"sizeof<chunk>", "error: no fixed size for chunk"},
      {"width._sizeof + 1", "error: no size known for `width`"},
      {"[1, 2] == [1, 1000]", "error: can't compare bytes and array"},
      {"[1, 0] == [1, 255 + 1]", "error: can't compare bytes and array"},
      {"width.as<b0>", "error: no type b0"},
      {"width.as<u3>", "error: no type u3"},
      {"width.as<u4xe>", "error: no type u4xe"},
      {"f\"{1.5}\"", "error: can't put float in a format string"},
      {"_io.foo", "error: no method `foo` on stream"},
      {"1.5.to_i(2)", "error: no method `to_i` taking 1 argument on float"},
      {"1.5.to_s", "error: no method `to_s` on float"},
      {"true.to_s", "error: no method `to_s` on boolean"},
      {"true.to_i(2)", "error: no method `to_i` taking 1 argument on boolean"},
      {"'1'.to_i(37)", "error: radix must be 2 to 36"},
  });
}

TEST(KsyExprTest, MadeTextIsBounded) {
  // A string made past its bound fails; the bound is far above any
  // field's name or text a template builds.
  struct one_name : ksy_scope {
    // Every name gives `s`, so the test sets the size of the text without a field behind it.
    value s;
    value name(std::string_view) override { return s; }
    value enum_label(const std::vector<std::string>&, std::string_view) override { return {}; }
    value cast(const value& v, std::string_view) override { return v; }
    value size_of_type(std::string_view) override { return {}; }
  } scope;
  // 9 << 20 is 9437184 bytes. Twice that is refused and one byte more than it is accepted, so the
  // bound must lie from 9437185 to 18874367 for this test to hold.
  scope.s = value::of_text(std::string(9 << 20, 'x'));
  const parsed_expr twice = parse_expression("s + s");
  EXPECT_EQ(shown(evaluate(*twice.tree, scope)), "error: string too long");
  // Asking for the length avoids printing nine million characters, and the concatenation still has
  // to pass the bound first.
  const parsed_expr once = parse_expression("(s + 'y').length");
  EXPECT_EQ(shown(evaluate(*once.tree, scope)), std::to_string((9 << 20) + 1));
}

TEST(KsyExprTest, EqualValues) {
  EXPECT_TRUE(equal_values(value::of_int(3), value::of_float(3.0)).boolean);
  EXPECT_FALSE(equal_values(value::of_int(3), value::of_int(4)).boolean);
  // Enums of one path compare by number, and an enum also equals a plain integer of the same
  // number.
  EXPECT_TRUE(equal_values(value::of_enum(3, "e"), value::of_enum(3, "e")).boolean);
  EXPECT_TRUE(equal_values(value::of_enum(3, "e"), value::of_int(3)).boolean);
  EXPECT_TRUE(equal_values(value::of_text("ab"), value::of_text("ab")).boolean);
  EXPECT_FALSE(equal_values(value::of_bytes("ab"), value::of_bytes("abc")).boolean);
  EXPECT_TRUE(equal_values(value::of_bool(false), value::of_bool(false)).boolean);
  // NaN is unordered, so it is unequal even to itself, and this is a plain false and not a
  // failure.
  EXPECT_FALSE(equal_values(value::of_float(NAN), value::of_float(NAN)).boolean);
  // A failed value carries its reason in `text`, which is why the message is read from there.
  EXPECT_EQ(equal_values(value::of_int(1), value::of_text("1")).text,
            "can't compare integer and string");
  // An operand that has already failed is returned as it is, so its reason `x` is not replaced by
  // one about comparing an error with an integer.
  EXPECT_EQ(equal_values(value::failure("x"), value::of_int(1)).text, "x");
  EXPECT_EQ(equal_values(value::none(), value::of_int(1)).text, "can't compare null and integer");
}

}  // namespace
}  // namespace morva::ksy
