// The scanners of the expression language's literals: numbers in their
// four bases and as floats, and the escapes of double-quoted strings.
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

#include "tools/ksy_expr_tree.h"

namespace morva::ksy {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_name_start(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
// The value of a digit in bases up to 36. Other characters give 99, above any base, so a single
// `<` or `>` test by the caller rejects them along with digits too large for the base.
int digit_value(char c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

// The result is false in all cases, which lets a scanner record the error and leave in one return
// statement.
bool failed(scan_error* e, size_t at, std::string message) {
  e->at = at;
  e->message = std::move(message);
  return false;
}

// Needs exactly four digits. `at` and `code` change only on success, so a caller can try a second
// escape and drop the attempt.
bool hex4(std::string_view s, size_t& at, uint32_t* code) {
  if (at + 4 > s.size()) return false;
  uint32_t c = 0;
  for (int i = 0; i < 4; ++i) {
    const int d = digit_value(s[at + i]);
    if (d > 15) return false;
    c = c * 16 + static_cast<uint32_t>(d);
  }
  at += 4;
  *code = c;
  return true;
}

// The end of an exponent (`e5`, `E-2`) that starts at `from`, or 0.
size_t exponent_end(std::string_view s, size_t from) {
  size_t j = from;
  if (j >= s.size() || (s[j] != 'e' && s[j] != 'E')) return 0;
  ++j;
  if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
  const size_t digits = j;
  while (j < s.size() && is_digit(s[j])) ++j;
  // An `e` or `e+` with no digit after it is no exponent. Zero can mean that because a real end
  // lies past `from`.
  return j > digits ? j : 0;
}

}  // namespace

// On entry `at` is on the backslash, and on success it is just past the escape. Errors point at
// the backslash.
bool scan_escape(std::string_view s, size_t& at, std::string* out, scan_error* err) {
  const size_t start = at++;
  if (at >= s.size()) return failed(err, start, "unterminated string");
  const char c = s[at];
  // The two strings are matched by index, `n` at 3 with the newline at 3, so an entry must be
  // added to both at the same place.
  static const std::string_view plain = "abtnvfre\"'\\";
  static const char meaning[] = "\a\b\t\n\v\f\r\x1b\"'\\";
  if (const size_t i = plain.find(c); i != std::string_view::npos) {
    *out += meaning[i];
    ++at;
    return true;
  }
  // One to three octal digits name a code point, not a byte: `\101` is A, and `\377` is U+00FF,
  // written as two bytes.
  if (c >= '0' && c <= '7') {
    uint32_t code = 0;
    for (int n = 0; n < 3 && at < s.size() && s[at] >= '0' && s[at] <= '7'; ++n)
      code = code * 8 + static_cast<uint32_t>(s[at++] - '0');
    put_utf8(out, code);
    return true;
  }
  if (c == 'u') {
    ++at;
    uint32_t code = 0;
    if (!hex4(s, at, &code)) return failed(err, start, "expected 4 hex digits after \\u");
    // A pair of surrogates written as two escapes is one character.
    if (code >= 0xD800 && code < 0xDC00 && s.substr(at).starts_with("\\u")) {
      // A copy of the position, so that if no low half follows, the second escape is left to be
      // scanned by itself and the lone high half becomes U+FFFD. For D83D and DE00 the sum is
      // 0x10000 + 0xF400 + 0x200 = 0x1F600.
      size_t low_at = at + 2;
      uint32_t low = 0;
      if (hex4(s, low_at, &low) && low >= 0xDC00 && low < 0xE000) {
        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        at = low_at;
      }
    }
    put_utf8(out, code);
    return true;
  }
  return failed(err, start, "unknown escape \\" + (c >= 0x20 && c < 0x7F ? std::string(1, c) : ""));
}

// `at` must be inside `s`. The float test only looks ahead with its own indexes, so when it finds
// none the integer scan still starts from the first character.
bool scan_number(std::string_view s, size_t& at, value* out, scan_error* err) {
  const size_t start = at;
  // A float: digits with an exponent, or digits around a point (`4.` only
  // when no name follows, since `4.to_s` is a method of 4).
  size_t i = at;
  while (i < s.size() && is_digit(s[i])) ++i;
  const size_t whole = i - at;
  bool is_float = false;
  size_t end = i;
  if (whole > 0 && exponent_end(s, i) != 0) {
    is_float = true;
    end = exponent_end(s, i);
  } else if (i < s.size() && s[i] == '.') {
    size_t j = i + 1;
    while (j < s.size() && is_digit(s[j])) ++j;
    if (j > i + 1) {
      is_float = true;
    } else if (whole > 0) {
      // Spaces and newlines may stand between the point and a method's name. As `e` starts a name,
      // `4.e5` is 4 followed by a name, while `4.0e5` is a float.
      size_t k = j;
      while (k < s.size() && (s[k] == ' ' || s[k] == '\n')) ++k;
      is_float = k >= s.size() || !is_name_start(s[k]);
    }
    if (is_float) end = exponent_end(s, j) != 0 ? exponent_end(s, j) : j;
  }
  if (is_float) {
    double d = 0;
    const auto [p, ec] = std::from_chars(s.data() + at, s.data() + end, d);
    // The whole span has to be consumed. A number beyond a double's range, such as 1e999, fails
    // here too.
    if (ec != std::errc() || p != s.data() + end) return failed(err, start, "invalid number");
    at = end;
    *out = value::of_float(d);
    return true;
  }
  int base = 10;
  if (s[at] == '0' && at + 1 < s.size()) {
    const char b = s[at + 1];
    if (b == 'x' || b == 'X') base = 16;
    if (b == 'o' || b == 'O') base = 8;
    if (b == 'b' || b == 'B') base = 2;
  }
  if (base != 10) at += 2;
  // `n` is at most UINT64_MAX before each step, so multiplying by 16 and adding a digit stays far
  // inside 128 bits and the limit can be tested afterwards.
  unsigned __int128 n = 0;
  int digits = 0;
  const size_t first = at;
  while (at < s.size() && (digit_value(s[at]) < base || s[at] == '_')) {
    // A decimal 0 stands alone: `07` is no number.
    if (base == 10 && at > first && s[first] == '0') break;
    // Underscores are skipped and not counted: `1_000` is 1000.
    if (s[at] != '_') {
      n = n * static_cast<unsigned>(base) + static_cast<unsigned>(digit_value(s[at]));
      if (n > UINT64_MAX) return failed(err, start, "integer literal too large");
      ++digits;
    }
    ++at;
  }
  // Reached by a prefix with no digits, as in `0x` or `0x_`, and by a point standing alone.
  if (digits == 0) return failed(err, start, "invalid number");
  *out = value::of_uint64(static_cast<uint64_t>(n));
  return true;
}

}  // namespace morva::ksy
