// The expression language against the official compiler's JavaScript
// output, run by node: each expression beside the JavaScript that
// kaitai-struct-compiler 0.11.0 writes for it (its JavaScript target), so
// that division, modulo, shifts, comparisons, the string and byte methods
// and the encodings are pinned to what that parser computes. Only where the
// JavaScript output is exact: integers below 2^53, shifts of positive
// numbers below 2^31 (JavaScript shifts 32 bits; Morva 64).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tools/ksy_expr.h"
#include "tools/ksy_expr_fake.h"

namespace morva::ksy {
namespace {

// One row of the comparison: Morva parses and evaluates `ksy`, node evaluates `javascript`, and
// agrees() compares the two results. Nothing but the row's position links them, so every row has
// to yield exactly one line of node's output.
struct translated {
  const char* ksy;
  const char* javascript;
};

// Most of these rows sit where C++ arithmetic and the language part ways. For `-7 / 2`,
// Math.floor(-3.5) is -4 where C++ truncates to -3; for `-17 % 5`, mod() adds 5 to the remainder
// -2 and gives 3. Every expression is built from literals alone, so no row depends on what the
// scope holds.
const translated table[] = {
    {"7 / 2", "Math.floor(7 / 2)"},
    {"-7 / 2", "Math.floor(-7 / 2)"},
    {"7 / -2", "Math.floor(7 / -2)"},
    {"-7 / -2", "Math.floor(-7 / -2)"},
    {"-17 / 5", "Math.floor(-17 / 5)"},
    {"-5 % 3", "KaitaiStream.mod(-5, 3)"},
    {"5 % 3", "KaitaiStream.mod(5, 3)"},
    {"-6 % 3", "KaitaiStream.mod(-6, 3)"},
    {"-17 % 5", "KaitaiStream.mod(-17, 5)"},
    {"17 % 5 * 3", "KaitaiStream.mod(17, 5) * 3"},
    {"2 * 3 % 4", "KaitaiStream.mod(2 * 3, 4)"},
    {"1 + 2 * 3 - 4 / 2", "(1 + 2 * 3) - Math.floor(4 / 2)"},
    {"(1 + 2) * (3 - 10) / 4", "Math.floor(((1 + 2) * (3 - 10)) / 4)"},
    {"100 - 4 - 3", "(100 - 4) - 3"},
    {"100 / 10 / 3", "Math.floor(Math.floor(100 / 10) / 3)"},
    {"123456789 * 1000", "123456789 * 1000"},
    {"2147483647 + 1", "2147483647 + 1"},
    {"-2147483648 / 3", "Math.floor(-2147483648 / 3)"},
    {"12345678901 / 7", "Math.floor(12345678901 / 7)"},
    {"12345678901 % 7", "KaitaiStream.mod(12345678901, 7)"},
    {"-12345678901 / 7", "Math.floor(-12345678901 / 7)"},
    {"-12345678901 % 7", "KaitaiStream.mod(-12345678901, 7)"},
    {"0xff & 0x0f | 0x30", "255 & 15 | 48"},
    {"1 | 2 ^ 3 & 4", "1 | 2 ^ 3 & 4"},
    {"5 ^ 3", "5 ^ 3"},
    {"~5 & 0xff", "~5 & 255"},
    {"1 << 4 + 1", "1 << 4 + 1"},
    {"1 << 30", "1 << 30"},
    {"0x100 >> 4", "256 >>> 4"},
    {"0x7fffffff >> 3", "2147483647 >>> 3"},
    {"1 + 2 << 3 - 1", "1 + 2 << 3 - 1"},
    {"-(3 + 4) * 2", "-(3 + 4) * 2"},
    {"- -5", "-(-5)"},
    {"1 < 2", "1 < 2"},
    {"3 <= 2", "3 <= 2"},
    {"2 >= 2", "2 >= 2"},
    {"2 == 2.0", "2 == 2.0"},
    {"1 < 1.5", "1 < 1.5"},
    {"-1 > -2", "-1 > -2"},
    {"7 / 2 == 3", "Math.floor(7 / 2) == 3"},
    {"7 / 2.0 == 3.5", "7 / 2.0 == 3.5"},
    {"3 != 3", "3 != 3"},
    {"1 | 6 == 7", "(1 | 6) == 7"},
    {"'abc' < 'abd'", "\"abc\" < \"abd\""},
    {"'b' > 'abc'", "\"b\" > \"abc\""},
    {"'ab' + 'c' == 'abc'", "\"ab\" + \"c\" == \"abc\""},
    {"'' < 'a'", "\"\" < \"a\""},
    {"'abc' != 'abc'", "\"abc\" != \"abc\""},
    {"7 / 2.0", "7 / 2.0"},
    {"-7 / 2.0", "-7 / 2.0"},
    {"1.5 * 4", "1.5 * 4"},
    {"0.1 + 0.2", "0.1 + 0.2"},
    {"2.5 - 5", "2.5 - 5"},
    {"10 / 4.0", "10 / 4.0"},
    {"1e3 + 0.5", "1E+3 + 0.5"},
    {"3.7.to_i", "Math.trunc(3.7)"},
    {"(-3.7).to_i", "Math.trunc(-3.7)"},
    {"(7 / 2.0).to_i", "Math.trunc(7 / 2.0)"},
    {"'abc'.length", "\"abc\".length"},
    {"'hello'.substring(1, 3)", "\"hello\".substring(1, 3)"},
    {"'hello'.substring(3, 1)", "\"hello\".substring(3, 1)"},
    {"'hello'.reverse", "Array.from(\"hello\").reverse().join('')"},
    {"'ff'.to_i(16)", "Number.parseInt(\"ff\", 16)"},
    {"'123'.to_i + 1", "Number.parseInt(\"123\", 10) + 1"},
    {"'-17'.to_i", "Number.parseInt(\"-17\", 10)"},
    {"42.to_s + 'x'", "(42).toString() + \"x\""},
    {"(-7 / 2).to_s", "(Math.floor(-7 / 2)).toString()"},
    {"'a' + 'b' + 'c'", "(\"a\" + \"b\") + \"c\""},
    {"1 < 2 ? 10 : 20", "(1 < 2 ? 10 : 20)"},
    {"1 > 2 ? 'yes' : 'no'", "(1 > 2 ? \"yes\" : \"no\")"},
    {"not (1 < 2) or 2 > 1", "((!(1 < 2)) || (2 > 1))"},
    {"true and false", "((true) && (false))"},
    {"true.to_i + 1", "(true | 0) + 1"},
    {"[1, 2, 3].length", "new Uint8Array([1, 2, 3]).length"},
    {"[0x41, 0x42].to_s('ASCII')", "KaitaiStream.bytesToStr(new Uint8Array([65, 66]), \"ASCII\")"},
    {"[0x68, 0xc3, 0xa9].to_s('UTF-8')",
     "KaitaiStream.bytesToStr(new Uint8Array([104, 195, 169]), \"UTF-8\")"},
    {"[0x41, 0, 0x42, 0].to_s('UTF-16LE')",
     "KaitaiStream.bytesToStr(new Uint8Array([65, 0, 66, 0]), \"UTF-16LE\")"},
    // Not 0x80..0x9f: node 20 reads them as Latin-1, where TextDecoder's
    // standard (and Morva) has the windows-1252 characters.
    {"[0x41, 0xe9].to_s('windows-1252')",
     "KaitaiStream.bytesToStr(new Uint8Array([65, 233]), \"windows-1252\")"},
    {"[5, 1, 9].max", "KaitaiStream.arrayMax(new Uint8Array([5, 1, 9]))"},
    {"[5, 1, 9].min", "KaitaiStream.arrayMin(new Uint8Array([5, 1, 9]))"},
    {"[5, 1, 9].first", "new Uint8Array([5, 1, 9])[0]"},
    {"[5, 1, 9].last", "new Uint8Array([5, 1, 9])[new Uint8Array([5, 1, 9]).length - 1]"},
    {"[1, 2] == [1, 2]",
     "(KaitaiStream.byteArrayCompare(new Uint8Array([1, 2]), new Uint8Array([1, 2])) == 0)"},
    {"[1, 2] < [1, 3]",
     "(KaitaiStream.byteArrayCompare(new Uint8Array([1, 2]), new Uint8Array([1, 3])) < 0)"},
    {"[1, 2] < [1, 2, 0]",
     "(KaitaiStream.byteArrayCompare(new Uint8Array([1, 2]), new Uint8Array([1, 2, 0])) < 0)"},
    {"[10, 20, 30][1]", "new Uint8Array([10, 20, 30])[1]"},
    {"[1000, 2000, 3000][2]", "[1000, 2000, 3000][2]"},
    {"[1000, 2000, 3000].max", "KaitaiStream.arrayMax([1000, 2000, 3000])"},
};

// The runtime's helpers that the output calls, as the JavaScript runtime
// (npm kaitai-struct) defines them.
const char* runtime = R"(
const KaitaiStream = {
  mod(a, b) { if (b <= 0) throw new RangeError("mod divisor <= 0"); const r = a % b; return r < 0 ? r + b : r; },
  arrayMin(a) { let m = a[0]; for (let i = 1; i < a.length; ++i) if (a[i] < m) m = a[i]; return m; },
  arrayMax(a) { let m = a[0]; for (let i = 1; i < a.length; ++i) if (a[i] > m) m = a[i]; return m; },
  byteArrayCompare(a, b) {
    const n = Math.min(a.length, b.length);
    for (let i = 0; i < n; ++i) if (a[i] !== b[i]) return a[i] - b[i];
    return a.length - b.length;
  },
  bytesToStr(a, e) {
    if (e.toLowerCase() === "ascii") return String.fromCharCode.apply(null, a);
    return new TextDecoder(e).decode(a);
  },
};
function show(v) {
  if (typeof v === "number") return "n:" + String(v);
  if (typeof v === "boolean") return "b:" + v;
  if (typeof v === "string") return "s:" + JSON.stringify(v);
  return "?:" + String(v);
}
)";

// Text as JSON.stringify writes it (UTF-8 passed through as it is).
std::string json_text(const std::string& s) {
  std::string out = "\"";
  // Unsigned, because with a signed char the bytes of a UTF-8 sequence would be negative and fall
  // into the `c < 0x20` branch below.
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\b') {
      out += "\\b";
    } else if (c == '\f') {
      out += "\\f";
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Whether Morva's value is the one node printed.
bool agrees(const value& v, const std::string& js) {
  // The prefix written by show() carries the JavaScript type, so a boolean never agrees with a
  // number: `true` against 1 is a mismatch.
  if (js.rfind("b:", 0) == 0)
    return v.k == value::kind::boolean && js == (v.boolean ? "b:true" : "b:false");
  // Morva's text is escaped the way node's was, so nothing has to be unescaped and a newline in a
  // value can't break the line-by-line reading.
  if (js.rfind("s:", 0) == 0) return v.k == value::kind::text && js.substr(2) == json_text(v.text);
  // What is left is a `?:` line for some other type or a `!` line for an exception; neither agrees
  // with any value.
  if (js.rfind("n:", 0) != 0) return false;
  const double n = std::strtod(js.c_str() + 2, nullptr);
  // Integers are compared as decimal digits, with no rounding through a double. An integer result
  // also fails against a fraction: 3 does not match `n:3.5`.
  if (v.k == value::kind::integer) return js.substr(2) == std::to_string(v.integer);
  // JavaScript prints the shortest digits that read back as the same double, so exact equality is
  // right here, even for 0.30000000000000004. `1.5 * 4` prints as `n:6`, which still equals the
  // floating 6.0.
  return v.k == value::kind::floating && n == v.floating;
}

TEST(KsyExprNodeTest, AgreesWithTheCompilersJavaScript) {
  // Where the shell can't run node, the test is skipped and not failed.
  if (std::system("node --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no node here";
  const std::string script = ::testing::TempDir() + "ksy_expr_node_test.js";
  {
    // The stream lives in its own block so that its destructor flushes and closes the script
    // before node opens it.
    std::ofstream js(script);
    js << runtime;
    for (const auto& row : table) {
      // Each row has its own `try`, so one that throws still prints one line and the later rows
      // keep their positions. A syntax error is different: it stops the whole script, and the exit
      // status shows it.
      js << "try { console.log(show(" << row.javascript
         << ")); } catch (e) { console.log('!' + e.message); }\n";
    }
  }
  FILE* node = ::popen(("node " + script).c_str(), "r");
  ASSERT_NE(node, nullptr);
  std::vector<std::string> lines;
  char buf[4096];
  // A line that doesn't fit the buffer would arrive as two entries and upset the count below, so a
  // row's output has to stay under 4096 bytes.
  while (std::fgets(buf, sizeof buf, node)) {
    std::string line(buf);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    lines.push_back(line);
  }
  // pclose() waits for node to end and returns its status, so it comes after the output is read to
  // its end. When this assertion fails the test returns at once and the script stays on disk.
  ASSERT_EQ(::pclose(node), 0);
  std::remove(script.c_str());
  // The loop below uses one index for both `lines` and `table`, so the counts must match before
  // any row is compared.
  ASSERT_EQ(lines.size(), std::size(table));
  ksy_test::fake_scope scope;
  for (size_t i = 0; i < lines.size(); ++i) {
    const parsed_expr p = parse_expression(table[i].ksy);
    // An assertion and not an expectation, because the next statement dereferences the tree. The
    // comparison after it is an expectation, so one wrong row doesn't hide the others.
    ASSERT_NE(p.tree, nullptr) << table[i].ksy << ": " << p.error;
    const value v = evaluate(*p.tree, scope);
    EXPECT_TRUE(agrees(v, lines[i]))
        << table[i].ksy << " is " << ksy_test::shown(v) << ", node says " << lines[i];
  }
}

}  // namespace
}  // namespace morva::ksy
