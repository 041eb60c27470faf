// The nodes of a parsed expression, shared by the parser, the evaluator and
// the methods; nothing outside the expression language sees them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/ksy_expr.h"
#include "tools/ksy_value.h"

namespace morva::ksy {

// Deeper nesting is refused when parsed, so the evaluator's recursion and a
// tree's destruction stay shallow whatever a template holds.
inline constexpr int max_expression_depth = 200;
// A string or byte array the evaluator makes (a concatenation, a decoded
// text) may not grow past this, so one expression cannot eat the memory.
inline constexpr size_t max_made_text = size_t{16} << 20;

enum class node_kind : uint8_t {
  constant,   // a literal: `constant` holds it
  name,       // `text`
  fstring,    // f"..{x}..": kids are its parts, each made text
  unary,      // `op`, kids[0]
  binary,     // `op`, kids[0] and kids[1]
  logic_and,  // short-circuit: kids[1] only when kids[0] holds
  logic_or,
  ternary,      // kids: condition, then, else
  attribute,    // kids[0].`text`: a member, or a method without arguments
  call,         // kids[0].`text`(kids[1..])
  subscript,    // kids[0][kids[1]]
  list,         // [kids...], not all bytes
  enum_label,   // `path`::`text`
  cast,         // kids[0].as<`text`>
  size_of,      // sizeof<`text`>
  bit_size_of,  // bitsizeof<`text`>
};

enum class op : uint8_t {
  none,
  negate,
  invert,
  logical_not,
  add,
  subtract,
  multiply,
  divide,
  modulo,
  shift_left,
  shift_right,
  bit_and,
  bit_xor,
  bit_or,
  less,
  less_equal,
  greater,
  greater_equal,
  equal,
  not_equal,
};

struct expr {
  node_kind kind = node_kind::constant;
  op o = op::none;
  int column = 1;  // where the node starts in the text, for messages
  int depth = 1;   // 1 + the deepest kid
  value constant;
  std::string text;
  std::vector<std::string> path;
  std::vector<expr> kids;
};

// The name of a value's type in messages: "integer", "string", "enum e".
std::string type_label(const value& v);

// Integers as the evaluator computes them: wide enough for a u8 and an s8
// at once, so that no operation on 64-bit operands overflows unseen.
using wide = __int128;
inline wide widen(const value& v) {
  return v.unsigned_64 ? static_cast<wide>(static_cast<uint64_t>(v.integer))
                       : static_cast<wide>(v.integer);
}
// An integer value, or an overflow failure when it fits neither an s8 nor a u8.
value narrow(wide w);

// The order of two values: <0, 0, >0; `unordered` for a NaN; an error value
// (in `*failure`) when they cannot be compared.
inline constexpr int unordered = 2;
int compare_values(const value& a, const value& b, value* failure, bool equality_only);

// The scanners of literals, from `at` in `s` (moved past what they read):
// a double-quoted string's escape at its backslash, appended to `out` as
// UTF-8; an integer or a float. On failure, where and why.
struct scan_error {
  size_t at = 0;
  std::string message;
};
bool scan_escape(std::string_view s, size_t& at, std::string* out, scan_error* err);
bool scan_number(std::string_view s, size_t& at, value* out, scan_error* err);

// The methods: `obj.name(args...)` or `obj.name` (no arguments).
value call_method(const value& obj, std::string_view name, const std::vector<value>& args);

// Bytes as text in the encoding a template names, or an error value.
value decode_text(std::string_view bytes, std::string_view encoding);
// The UTF-8 form of a code point (U+FFFD for one that is not a character).
void put_utf8(std::string* out, uint32_t c);

}  // namespace morva::ksy
