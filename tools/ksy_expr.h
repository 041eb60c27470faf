// The expression language of structure templates: parsed once when the
// template is read, evaluated as often as the fields it is in are read.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/ksy_value.h"

namespace morva::ksy {

struct expr;  // a parsed expression; its nodes are the evaluator's own

struct parsed_expr {
  std::shared_ptr<const expr> tree;  // none when it did not parse
  std::string error;                 // why not
  int column = 0;                    // where, counted from 1
};

// An expression as a template writes it: `a.b[2] + 3`, `x ? y : z`,
// `e::v`, `_io.size - 4`, `[1, 2]`, `"text"`, `.as<t>`, `sizeof<t>`, the
// methods on integers, floats, strings, byte arrays and arrays. A bounded
// nesting depth: a deeper one is an error, never a crash.
parsed_expr parse_expression(std::string_view text);

// A type as a field names it, with the arguments of its parameters:
// `chunk`, `png::chunk`, `::png::chunk`, `u1[]`, `block(4, _parent.len)`.
struct parsed_type {
  std::string name;  // as written, without the arguments: "png::chunk"
  std::vector<std::shared_ptr<const expr>> arguments;
  std::string error;  // none when it parsed
  int column = 0;
};
parsed_type parse_type_ref(std::string_view text);

// The value of the expression where `scope` says what its names mean; an
// error value (with the reason) for a division by zero, an index out of
// range, a type that does not take the operation, or a name of nothing.
value evaluate(const expr& e, ksy_scope& scope);

// `a == b` as the language has it (integers with floats, enums with
// enums of one type or integers, bytes, strings, booleans); an error value
// when they cannot be compared.
value equal_values(const value& a, const value& b);

// An array an expression makes (`[a, b]`), held whole.
class listed_array : public ksy_array {
 public:
  explicit listed_array(std::vector<value> items) : items_(std::move(items)) {}
  value size() override { return value::of_int(static_cast<int64_t>(items_.size())); }
  value at(int64_t index) override {
    if (index < 0 || static_cast<uint64_t>(index) >= items_.size()) {
      return value::failure("index " + std::to_string(index) + " out of range (size " +
                            std::to_string(items_.size()) + ")");
    }
    return items_[static_cast<size_t>(index)];
  }

 private:
  std::vector<value> items_;
};

}  // namespace morva::ksy
