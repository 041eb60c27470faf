// The expression language's evaluator: operators, names, members,
// indexing, casts. Integers are computed 128 bits wide and must come back
// into an s8 or a u8, else the result is an overflow failure, never a
// wrapped number. Where the language's reference leaves a case open, the
// result is what the official compiler's JavaScript output computes, as
// each such case says.
#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tools/ksy_expr.h"
#include "tools/ksy_expr_tree.h"

namespace morva::ksy {

using kind = value::kind;

std::string type_label(const value& v) {
  switch (v.k) {
    case kind::none:
      return "null";
    case kind::boolean:
      return "boolean";
    case kind::integer:
      return "integer";
    case kind::floating:
      return "float";
    case kind::bytes:
      return "bytes";
    case kind::text:
      return "string";
    case kind::enumerated:
      return "enum " + v.enum_path;
    case kind::structure:
      return v.object ? "struct " + v.object->type_name() : "struct";
    case kind::array:
      return "array";
    case kind::stream:
      return "stream";
    case kind::error:
      return "error";
  }
  return "value";
}

// Brings a 128-bit result back into 64 bits, as signed when it fits and as unsigned only above
// INT64_MAX: 2^63 - 1 stays signed, 2^63 becomes a u64, 2^64 fails.
value narrow(wide w) {
  if (w >= INT64_MIN && w <= INT64_MAX) return value::of_int(static_cast<int64_t>(w));
  // `w > 0` is needed, as a number below INT64_MIN is also less than UINT64_MAX and would
  // otherwise be cast to a large positive one.
  if (w > 0 && w <= static_cast<wide>(UINT64_MAX))
    return value::of_uint64(static_cast<uint64_t>(w));
  return value::failure("integer overflow");
}

namespace {

bool numeric(const value& v) {
  return v.k == kind::integer || v.k == kind::floating;
}
double as_double(const value& v) {
  return v.k == kind::floating ? v.floating : static_cast<double>(widen(v));
}

// An integer against a float, exactly, so that 2^53 + 1 is above 2^53.
int compare_int_float(wide i, double d) {
  if (std::isnan(d)) return unordered;
  // A 64-bit integer is far below 2^100 in size, so these two lines settle huge values and
  // infinities, and keep the cast below within 128 bits, where it is defined.
  if (d >= 0x1p100) return -1;
  if (d <= -0x1p100) return 1;
  // The fraction is cut by floor and decides only a tie: 3 against 3.5 ties at 3, and the
  // remaining 0.5 makes the integer the smaller; -3 against -3.5 meets -4 and is larger at once.
  const double floor_d = std::floor(d);
  const wide f = static_cast<wide>(floor_d);
  if (i < f) return -1;
  if (i > f) return 1;
  return d > floor_d ? -1 : 0;
}

// std::string::compare may return any negative or positive number, but binary_op() tests for
// exactly -1 and 1.
int sign_of(int c) {
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// An array of integers that all fit a byte, as bytes, for comparing a
// made array `[a, b]` with a byte field.
bool array_as_bytes(const value& v, std::string* out) {
  // Appends to `out` and can leave a part there when it returns false, so the text is of use only
  // after true. A null `items`, a failed size, a size above max_made_text or a failed element all
  // give false.
  if (v.k != kind::array || !v.items) return false;
  const value n = v.items->size();
  if (n.k != kind::integer || n.integer < 0 || n.integer > static_cast<int64_t>(max_made_text))
    return false;
  for (int64_t i = 0; i < n.integer; ++i) {
    const value e = v.items->at(i);
    if (e.k != kind::integer || e.unsigned_64 || e.integer < 0 || e.integer > 255) return false;
    *out += static_cast<char>(e.integer);
  }
  return true;
}

const char* op_text(op o) {
  switch (o) {
    case op::add:
      return "+";
    case op::subtract:
      return "-";
    case op::multiply:
      return "*";
    case op::divide:
      return "/";
    case op::modulo:
      return "%";
    case op::shift_left:
      return "<<";
    case op::shift_right:
      return ">>";
    case op::bit_and:
      return "&";
    case op::bit_xor:
      return "^";
    case op::bit_or:
      return "|";
    case op::less:
      return "<";
    case op::less_equal:
      return "<=";
    case op::greater:
      return ">";
    case op::greater_equal:
      return ">=";
    case op::equal:
      return "==";
    case op::not_equal:
      return "!=";
    case op::negate:
      return "-";
    case op::invert:
      return "~";
    case op::logical_not:
      return "not";
    case op::none:
      break;
  }
  return "?";
}

value mismatch(const value& a, op o, const value& b) {
  return value::failure("can't do " + type_label(a) + " " + op_text(o) + " " + type_label(b));
}

// Both operands must be integers. They come from 64 bits, so sums and differences can't overflow
// 128 bits, and narrow() alone decides whether the result fits.
value integer_op(op o, const value& va, const value& vb) {
  const wide a = widen(va);
  const wide b = widen(vb);
  switch (o) {
    case op::add:
      return narrow(a + b);
    case op::subtract:
      return narrow(a - b);
    case op::multiply: {
      wide r = 0;
      // The product of two u64 values can come near 2^128, past the signed 128-bit limit of 2^127,
      // so this one is checked before narrow().
      if (__builtin_mul_overflow(a, b, &r)) return value::failure("integer overflow");
      return narrow(r);
    }
    case op::divide: {
      // Division rounds down, as Math.floor(a / b) does in the JavaScript
      // output: -7 / 2 is -4.
      if (b == 0) return value::failure("division by zero");
      wide q = a / b;
      // C++ division cuts toward zero, so an inexact quotient of operands with different signs is
      // one too high: 7 / -2 goes from -3 to -4, while -7 / -2 stays 3.
      if (a % b != 0 && ((a < 0) != (b < 0))) --q;
      return narrow(q);
    }
    case op::modulo: {
      // A modulo, not a remainder: -5 % 3 is 1. A divisor below 1 fails, as
      // the JavaScript runtime's mod does.
      if (b == 0) return value::failure("division by zero");
      if (b < 0) return value::failure("modulo by a negative number");
      wide r = a % b;
      // C++ gives the remainder the sign of `a`: -5 % 3 is first -2, and adding 3 makes it 1; -6 %
      // 3 is 0 and stays.
      if (r < 0) r += b;
      return narrow(r);
    }
    case op::shift_left: {
      if (b < 0) return value::failure("negative shift");
      if (a == 0) return value::of_int(0);
      if (b >= 64) return value::failure("integer overflow");
      // The magnitude is shifted unsigned and gets its sign back afterwards. It has at most 64
      // bits and `b` is at most 63, so nothing is lost in 128 bits. `-1 << 63` gives 2^63, then
      // INT64_MIN, which fits; `-3 << 62` passes the magnitude test but is refused by narrow().
      const unsigned __int128 magnitude =
          (a < 0 ? static_cast<unsigned __int128>(-a) : static_cast<unsigned __int128>(a)) << b;
      if (magnitude > UINT64_MAX) return value::failure("integer overflow");
      const wide m = static_cast<wide>(magnitude);
      return narrow(a < 0 ? -m : m);
    }
    case op::shift_right:
      // Arithmetic for a negative number, as the 64-bit targets shift.
      if (b < 0) return value::failure("negative shift");
      // All value bits are gone by then and only the sign is left. The early return also keeps the
      // shift count below the 128 bits of `wide`, from which on a C++ shift is undefined.
      if (b >= 64) return value::of_int(a < 0 ? -1 : 0);
      return narrow(a >> b);
    // The bit operators see a negative number with its sign extended to 128 bits: -1 &
    // 18446744073709551615 is that u64 itself, while -1 ^ 18446744073709551615 is -2^64 and
    // overflows.
    case op::bit_and:
      return narrow(a & b);
    case op::bit_xor:
      return narrow(a ^ b);
    case op::bit_or:
      return narrow(a | b);
    default:
      return mismatch(va, o, vb);
  }
}

value float_op(op o, const value& va, const value& vb) {
  const double a = as_double(va);
  const double b = as_double(vb);
  switch (o) {
    case op::add:
      return value::of_float(a + b);
    case op::subtract:
      return value::of_float(a - b);
    case op::multiply:
      return value::of_float(a * b);
    case op::divide:
      return value::of_float(a / b);
    case op::modulo: {
      double r = std::fmod(a, b);
      // fmod takes the sign of `a`, and the result is moved to the sign of `b`: -5.5 % 3.0 goes
      // from -2.5 to 0.5. Unlike for integers, a negative divisor is accepted: 5.5 % -3.0 is -0.5.
      if (r != 0 && ((r < 0) != (b < 0))) r += b;
      return value::of_float(r);
    }
    default:
      return mismatch(va, o, vb);
  }
}

value binary_op(op o, const value& a, const value& b) {
  if (a.failed()) return a;
  if (b.failed()) return b;
  // Relies on the order of `op`: the comparisons stand from `less` on and the binary arithmetic
  // operators before it. A binary operator added after `less` would reach the default case below
  // and act as `!=`.
  if (o >= op::less) {
    value failure;
    const int c = compare_values(a, b, &failure, o == op::equal || o == op::not_equal);
    if (failure.failed()) return failure;
    switch (o) {
      // The tests name exact results, so an unordered pair (a NaN on either side) is false for
      // `<`, `<=`, `>`, `>=` and `==`, and true for `!=`.
      case op::less:
        return value::of_bool(c == -1);
      case op::less_equal:
        return value::of_bool(c == -1 || c == 0);
      case op::greater:
        return value::of_bool(c == 1);
      case op::greater_equal:
        return value::of_bool(c == 1 || c == 0);
      case op::equal:
        return value::of_bool(c == 0);
      default:
        return value::of_bool(c != 0);
    }
  }
  if (a.k == kind::integer && b.k == kind::integer) return integer_op(o, a, b);
  if (numeric(a) && numeric(b)) return float_op(o, a, b);
  if (o == op::add && a.k == kind::text && b.k == kind::text) {
    if (a.text.size() + b.text.size() > max_made_text) return value::failure("string too long");
    return value::of_text(a.text + b.text);
  }
  return mismatch(a, o, b);
}

value unary_op(op o, const value& a) {
  if (a.failed()) return a;
  if (o == op::logical_not) {
    if (a.k != kind::boolean) return value::failure("can't do not " + type_label(a));
    return value::of_bool(!a.boolean);
  }
  if (o == op::negate && a.k == kind::floating) return value::of_float(-a.floating);
  if (a.k != kind::integer)
    return value::failure(std::string("can't do ") + op_text(o) + type_label(a));
  // Negating INT64_MIN gives 2^63, which comes back as a u64; a u64 above 2^63 has no negative in
  // 64 bits and overflows.
  if (o == op::negate) return narrow(-widen(a));
  if (a.unsigned_64) return value::of_uint64(~static_cast<uint64_t>(a.integer));
  return value::of_int(~a.integer);
}

bool is_integer_type(std::string_view t) {
  // An endian suffix is dropped before the test, so `u4le` is read as `u4` and `b12be` as `b12`.
  // `b1` is left out below because cast_value() takes it as a boolean.
  if (t.size() >= 4 && (t.ends_with("le") || t.ends_with("be"))) t.remove_suffix(2);
  if (t.size() == 2 && (t[0] == 'u' || t[0] == 's'))
    return t[1] == '1' || t[1] == '2' || t[1] == '4' || t[1] == '8';
  if (t.size() >= 2 && t.size() <= 3 && t[0] == 'b') {
    for (size_t i = 1; i < t.size(); ++i) {
      if (t[i] < '0' || t[i] > '9') return false;
    }
    return t != "b1" && t != "b0";
  }
  return false;
}
bool is_float_type(std::string_view t) {
  return t == "f4" || t == "f8" || t == "f4le" || t == "f4be" || t == "f8le" || t == "f8be";
}

// `.as<T>` of a primitive type checks the value's kind (an integer becomes
// a float for `f4`/`f8`); a user type's is the interpreter's.
value cast_value(const value& v, std::string_view type, ksy_scope& scope) {
  if (v.failed()) return v;
  // Checks the kind only and hands back the value unchanged: there is no range test, so 640 cast
  // to `u1` stays 640.
  auto needs = [&](bool ok) {
    if (ok) return v;
    return value::failure("can't cast " + type_label(v) + " to " + std::string(type));
  };
  if (is_integer_type(type)) return needs(v.k == kind::integer);
  if (is_float_type(type)) {
    if (v.k == kind::integer) return value::of_float(as_double(v));
    return needs(v.k == kind::floating);
  }
  if (type == "str" || type == "strz") return needs(v.k == kind::text);
  if (type == "bytes") {
    // A made array of bytes, `[a + 0x40, b].as<bytes>`, as the official
    // compiler makes one.
    std::string made;
    if (v.k == kind::array && array_as_bytes(v, &made)) return value::of_bytes(std::move(made));
    return needs(v.k == kind::bytes);
  }
  if (type == "bool" || type == "b1") return needs(v.k == kind::boolean);
  return scope.cast(v, type);
}

value member_of(const value& obj, std::string_view id) {
  if (obj.failed()) return obj;
  if (obj.k == kind::structure) {
    if (!obj.object) return value::failure("no member `" + std::string(id) + "` in null");
    if (id == "_parent") return obj.object->parent();
    if (id == "_root") return obj.object->root();
    if (id == "_io") return obj.object->io();
    if (id == "_sizeof") return obj.object->size_of();
    return obj.object->member(id);
  }
  if (obj.k == kind::stream && obj.io) {
    if (id == "pos") return value::of_int(obj.io->pos());
    if (id == "size") return value::of_int(obj.io->size());
    if (id == "eof") return value::of_bool(obj.io->eof());
  }
  // An attribute that is not answered above is a method call without arguments, which is how
  // `name.length` works without brackets. A stream's other names end here too.
  return call_method(obj, id, {});
}

// `x._sizeof`: a struct's own size, else the size of the field it was read
// from, which only the struct holding it knows.
value size_of_node(const expr& target, ksy_scope& scope) {
  // Works on the node and not on its value, because a plain value such as an integer does not tell
  // which field it came from.
  if (target.kind == node_kind::name) {
    const value v = scope.name(target.text);
    if (v.k == kind::structure && v.object) return v.object->size_of();
    if (v.failed()) return v;
    return scope.size_of_name(target.text);
  }
  if (target.kind == node_kind::attribute) {
    const value holder = evaluate(target.kids[0], scope);
    const value v = member_of(holder, target.text);
    if (v.k == kind::structure && v.object) return v.object->size_of();
    if (v.failed()) return v;
    if (holder.k == kind::structure && holder.object)
      return holder.object->size_of_member(target.text);
    return value::failure("no size known for " + type_label(v));
  }
  const value v = evaluate(target, scope);
  if (v.k == kind::structure && v.object) return v.object->size_of();
  if (v.failed()) return v;
  return value::failure("no size known for " + type_label(v));
}

value subscript(const value& c, const value& index) {
  if (c.failed()) return c;
  if (index.failed()) return index;
  if (index.k != kind::integer || (c.k != kind::bytes && c.k != kind::array))
    return value::failure("can't index " + type_label(c) + " with " + type_label(index));
  // A u64 above INT64_MAX is held in `integer` as a negative number, so the sign counts only
  // without the unsigned flag.
  const bool negative = !index.unsigned_64 && index.integer < 0;
  const std::string shown = index.unsigned_64 ? std::to_string(static_cast<uint64_t>(index.integer))
                                              : std::to_string(index.integer);
  if (c.k == kind::bytes) {
    if (negative || index.unsigned_64 || static_cast<uint64_t>(index.integer) >= c.text.size()) {
      return value::failure("index " + shown + " out of range (size " +
                            std::to_string(c.text.size()) + ")");
    }
    // The cast to unsigned char keeps a byte from turning negative where char is signed: 0xff
    // gives 255 and not -1.
    return value::of_int(static_cast<unsigned char>(c.text[static_cast<size_t>(index.integer)]));
  }
  if (!c.items) return value::failure("index " + shown + " out of range (size 0)");
  // The array says itself when an index is past its end, so a lazy one is
  // not read to its end first.
  if (negative || index.unsigned_64) return value::failure("index " + shown + " out of range");
  return c.items->at(index.integer);
}

std::string integer_text(const value& v) {
  return v.unsigned_64 ? std::to_string(static_cast<uint64_t>(v.integer))
                       : std::to_string(v.integer);
}

}  // namespace

// Returns -1, 0, 1 or `unordered`. Two kinds that can't be compared set `*failure` as well, while
// NaN gives `unordered` alone, so callers must look at `failure` before the result. Only booleans
// heed `equality_only`.
int compare_values(const value& a, const value& b, value* failure, bool equality_only) {
  auto cannot = [&](const std::string& why) {
    *failure = value::failure(why);
    return unordered;
  };
  if (a.k == kind::integer && b.k == kind::integer) {
    const wide x = widen(a), y = widen(b);
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  if (a.k == kind::integer && b.k == kind::floating) return compare_int_float(widen(a), b.floating);
  if (a.k == kind::floating && b.k == kind::integer) {
    const int c = compare_int_float(widen(b), a.floating);
    // The operands were swapped, so the sign is turned back, but `unordered` is no direction and
    // must stay as it is.
    return c == unordered ? c : -c;
  }
  if (a.k == kind::floating && b.k == kind::floating) {
    if (std::isnan(a.floating) || std::isnan(b.floating)) return unordered;
    return a.floating < b.floating ? -1 : (a.floating > b.floating ? 1 : 0);
  }
  if (a.k == kind::boolean && b.k == kind::boolean) {
    if (!equality_only) return cannot("can't order booleans");
    return a.boolean == b.boolean ? 0 : 1;
  }
  // Strings by their bytes: UTF-8 keeps the order of code points.
  if ((a.k == kind::text && b.k == kind::text) || (a.k == kind::bytes && b.k == kind::bytes))
    return sign_of(a.text.compare(b.text));
  std::string made;
  // One side must be bytes already; two made arrays fall through to the failure at the end. `made`
  // can't carry leftovers from this line into a result of the next, as the two need different
  // sides to be bytes.
  if (a.k == kind::bytes && array_as_bytes(b, &made)) return sign_of(a.text.compare(made));
  if (b.k == kind::bytes && array_as_bytes(a, &made)) return sign_of(made.compare(b.text));
  const bool a_enum = a.k == kind::enumerated, b_enum = b.k == kind::enumerated;
  if (a_enum && b_enum && a.enum_path != b.enum_path)
    return cannot("can't compare " + type_label(a) + " and " + type_label(b));
  // Two plain integers were settled at the top, so at least one side is an enum here, and two
  // enums share a path. The numbers decide.
  if ((a_enum || a.k == kind::integer) && (b_enum || b.k == kind::integer) && (a_enum || b_enum)) {
    const wide x = widen(a), y = widen(b);
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  return cannot("can't compare " + type_label(a) + " and " + type_label(b));
}

value equal_values(const value& a, const value& b) {
  if (a.failed()) return a;
  if (b.failed()) return b;
  value failure;
  const int c = compare_values(a, b, &failure, true);
  if (failure.failed()) return failure;
  return value::of_bool(c == 0);
}

// Walks the tree by recursion, so it relies on the parser's bound on depth. Failures are ordinary
// values: a step that gets one from a part returns it, and its reason reaches the caller.
value evaluate(const expr& e, ksy_scope& scope) {
  switch (e.kind) {
    case node_kind::constant:
      return e.constant;
    case node_kind::name:
      return scope.name(e.text);
    case node_kind::fstring: {
      std::string out;
      for (const expr& part : e.kids) {
        const value v = evaluate(part, scope);
        if (v.failed()) return v;
        if (v.k == kind::integer) {
          out += integer_text(v);
        } else if (v.k == kind::text) {
          out += v.text;
        } else {
          return value::failure("can't put " + type_label(v) + " in a format string");
        }
        // Tested after each part, so the text outgrows the bound by one part at most before it is
        // dropped.
        if (out.size() > max_made_text) return value::failure("string too long");
      }
      return value::of_text(std::move(out));
    }
    case node_kind::unary:
      return unary_op(e.o, evaluate(e.kids[0], scope));
    case node_kind::binary:
      // Both sides are evaluated in any case, and C++ leaves open which comes first; binary_op()
      // still reports the left failure before the right.
      return binary_op(e.o, evaluate(e.kids[0], scope), evaluate(e.kids[1], scope));
    case node_kind::logic_and:
    case node_kind::logic_or: {
      const bool is_and = e.kind == node_kind::logic_and;
      const char* word = is_and ? "and" : "or";
      const value a = evaluate(e.kids[0], scope);
      if (a.failed()) return a;
      if (a.k != kind::boolean)
        return value::failure(std::string("can't do ") + type_label(a) + " " + word);
      // `false and x` and `true or x` are settled by the left side, so a right side that would
      // fail, as in `false and 1 / 0 == 0`, is not evaluated.
      if (a.boolean != is_and) return a;
      const value b = evaluate(e.kids[1], scope);
      if (b.failed()) return b;
      if (b.k != kind::boolean) {
        return value::failure(std::string("can't do boolean ") + word + " " + type_label(b));
      }
      return b;
    }
    case node_kind::ternary: {
      const value c = evaluate(e.kids[0], scope);
      if (c.failed()) return c;
      if (c.k != kind::boolean)
        return value::failure("condition is " + type_label(c) + ", not boolean");
      // Only the chosen branch is evaluated, so `x != 0 ? 10 / x : 0` does not fail for an `x` of
      // 0.
      return evaluate(e.kids[c.boolean ? 1 : 2], scope);
    }
    case node_kind::attribute:
      if (e.text == "_sizeof") return size_of_node(e.kids[0], scope);
      return member_of(evaluate(e.kids[0], scope), e.text);
    case node_kind::call: {
      const value obj = evaluate(e.kids[0], scope);
      if (obj.failed()) return obj;
      std::vector<value> args;
      args.reserve(e.kids.size() - 1);
      for (size_t i = 1; i < e.kids.size(); ++i) {
        args.push_back(evaluate(e.kids[i], scope));
        if (args.back().failed()) return args.back();
      }
      return call_method(obj, e.text, args);
    }
    case node_kind::subscript:
      return subscript(evaluate(e.kids[0], scope), evaluate(e.kids[1], scope));
    case node_kind::list: {
      std::vector<value> items;
      items.reserve(e.kids.size());
      for (const expr& k : e.kids) {
        items.push_back(evaluate(k, scope));
        // One failed element fails the whole list, so the array made below holds no failures: `[1,
        // 1 / 0]` is the division's error.
        if (items.back().failed()) return items.back();
      }
      value v;
      v.k = kind::array;
      v.items = std::make_shared<listed_array>(std::move(items));
      return v;
    }
    case node_kind::enum_label:
      return scope.enum_label(e.path, e.text);
    case node_kind::cast:
      return cast_value(evaluate(e.kids[0], scope), e.text, scope);
    case node_kind::size_of:
      return scope.size_of_type(e.text);
    case node_kind::bit_size_of:
      return scope.bit_size_of_type(e.text);
  }
  return value::failure("unknown expression");
}

}  // namespace morva::ksy
