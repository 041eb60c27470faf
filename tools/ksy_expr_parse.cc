// The expression language's parser: recursive descent straight over the
// text, one function a level of precedence, lowest first: `?:`, `or`,
// `and`, `not`, comparisons (one, not chained), `|`, `^`, `&`, shifts, `+ -`,
// `* / %`, unary `- + ~`, then a term with its trailers (`.name`, `(args)`,
// `[index]`, `.as<type>`).
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/ksy_expr.h"
#include "tools/ksy_expr_tree.h"

namespace morva::ksy {
namespace {

// Spelled out as ASCII ranges, so the answer doesn't depend on the locale and the bytes of a UTF-8
// character are never part of a name.
bool is_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_name_start(char c) {
  return is_letter(c) || c == '_';
}
// Besides ending a name, this decides in eat_keyword() whether a keyword ends where it seems to.
bool is_name_part(char c) {
  return is_name_start(c) || is_digit(c);
}

// One parser reads one text once. All the functions share the cursor `at_`; each parse function
// leaves its node in `out` and returns true, or returns false with the error already recorded by
// fail(), and its callers just unwind. The text is only viewed, so it has to outlive the run;
// names and strings are copied into the tree.
class parser {
 public:
  explicit parser(std::string_view text) : s_(text) {}

  parsed_expr run() {
    parsed_expr result;
    expr tree;
    if (parse_test(tree)) {
      skip_space();
      // Parsing stops at the first thing no level can use, and that must be the end. In `1 < 2 ==
      // true` the comparison takes `1 < 2`, and the second operator is reported here as unexpected
      // at column 7.
      if (at_ < s_.size()) fail(at_, "unexpected " + shown(at_));
    }
    if (failed_) {
      result.error = error_;
      result.column = column_of(error_at_);
      return result;
    }
    // The tree is const from here on, so it can be shared and evaluated many times.
    result.tree = std::make_shared<const expr>(std::move(tree));
    return result;
  }

  // Reads a type's name with optional arguments, each a full expression. An empty `()` gives no
  // arguments, the same as no brackets at all.
  parsed_type run_type() {
    parsed_type result;
    skip_space();
    if (!type_name(&result.name)) fail(at_, "expected a type's name, found " + shown(at_));
    if (!failed_ && eat("(") && !eat(")")) {
      do {
        expr arg;
        if (!parse_test(arg)) break;
        result.arguments.push_back(std::make_shared<const expr>(std::move(arg)));
      } while (eat(","));
      if (!failed_) expect(")");
    }
    skip_space();
    if (!failed_ && at_ < s_.size()) fail(at_, "unexpected " + shown(at_));
    if (failed_) {
      // Drops the name and the arguments gathered before the error, so a failed result never
      // carries half a type.
      result = parsed_type{};
      result.error = error_;
      result.column = column_of(error_at_);
    }
    return result;
  }

 private:
  // Each level of nesting the parser recurses into; deeper input fails
  // before it can exhaust the stack.
  struct nest {
    // Counting in the constructor and destructor keeps `nesting_` right on every early return.
    explicit nest(parser* p) : p_(p) { ++p_->nesting_; }
    ~nest() { --p_->nesting_; }
    parser* p_;
  };

  // Keeps the first error only, since later ones are mere results of it. It always returns false,
  // so a caller can write `return fail(...)`. `where` is a byte offset; it becomes a column when
  // the run ends.
  bool fail(size_t where, std::string message) {
    if (!failed_) {
      failed_ = true;
      error_ = std::move(message);
      error_at_ = where;
    }
    return false;
  }
  // Each bracket costs three levels of the parser's own (a test, a `not`,
  // a factor), so its bound is three times the tree's.
  bool too_deep() {
    if (nesting_ <= 3 * max_expression_depth) return false;
    fail(at_, "expression nested too deeply");
    return true;
  }

  // Columns start at 1 and count characters, not bytes: UTF-8 continuation bytes (10xxxxxx) are
  // passed over. In `'é' 1` the digit is at byte offset 5 but in column 5, not 6.
  int column_of(size_t pos) const {
    int column = 1;
    for (size_t i = 0; i < pos && i < s_.size(); ++i) {
      if ((static_cast<unsigned char>(s_[i]) & 0xC0) != 0x80) ++column;
    }
    return column;
  }
  std::string shown(size_t pos) const {
    if (pos >= s_.size()) return "end of expression";
    const unsigned char c = static_cast<unsigned char>(s_[pos]);
    // One byte of a longer UTF-8 sequence would put broken text in the message, so anything but
    // printable ASCII goes unquoted.
    if (c < 0x20 || c >= 0x7F) return "character";
    std::string quoted(3, '\'');
    quoted[1] = static_cast<char>(c);
    return quoted;
  }

  void skip_space() {
    while (at_ < s_.size()) {
      const char c = s_[at_];
      if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
        ++at_;
      } else if (c == '\\' && at_ + 1 < s_.size() && s_[at_ + 1] == '\n') {
        at_ += 2;  // a line continued
      } else {
        break;
      }
    }
  }
  // Moves past blanks even when the answer is false. Code for which blanks count, such as the text
  // of a string, has to read `s_[at_]` directly. At the end of the text the substring is empty and
  // nothing matches.
  bool looking_at(std::string_view t) {
    skip_space();
    return s_.substr(at_).starts_with(t);
  }
  // Matches a bare prefix, so callers that know both `<=` and `<` must try the longer one first.
  bool eat(std::string_view t) {
    if (!looking_at(t)) return false;
    at_ += t.size();
    return true;
  }
  // A keyword is not the start of a longer name (`notice`, `order`).
  bool eat_keyword(std::string_view word) {
    if (!looking_at(word)) return false;
    // looking_at() has moved `at_` to the word's first letter, so `end` is measured from there.
    // For `orange` and the word `or`, the `a` at `end` makes this refuse and leaves the name
    // whole.
    const size_t end = at_ + word.size();
    if (end < s_.size() && is_name_part(s_[end])) return false;
    at_ = end;
    return true;
  }
  bool expect(std::string_view t) {
    if (eat(t)) return true;
    return fail(at_, "expected '" + std::string(t) + "', found " + shown(at_));
  }
  // Finding no name is not recorded as an error, and `*out` is then left alone: some callers are
  // only trying a reading and step back.
  bool name(std::string* out) {
    skip_space();
    if (at_ >= s_.size() || !is_name_start(s_[at_])) return false;
    const size_t start = at_;
    while (at_ < s_.size() && is_name_part(s_[at_])) ++at_;
    *out = std::string(s_.substr(start, at_ - start));
    return true;
  }

  // Builds the node apart and moves it into `out` last, so callers may already have moved the old
  // `out` into `kids`. It replaces the whole node; a caller must set `text`, `path` or `constant`
  // afterwards.
  bool make(expr& out, node_kind kind, op o, size_t start, std::vector<expr> kids) {
    expr node;
    node.kind = kind;
    node.o = o;
    node.column = column_of(start);
    for (const expr& k : kids) node.depth = std::max(node.depth, k.depth + 1);
    node.kids = std::move(kids);
    // The nesting count can't catch a long `1 + 1 + 1 + ...`, which is read by a loop yet grows
    // one level deeper to the left with each operator. This bound on the tree's own depth does.
    if (node.depth > max_expression_depth) return fail(start, "expression nested too deeply");
    out = std::move(node);
    return true;
  }
  // Turns `left` into the parent of its old self and `right`, which is what makes repeated
  // operators group to the left.
  bool binary(expr& left, node_kind kind, op o, size_t start, expr right) {
    std::vector<expr> kids;
    kids.push_back(std::move(left));
    kids.push_back(std::move(right));
    return make(left, kind, o, start, std::move(kids));
  }

  // The entry point for a whole expression, also inside brackets, arguments, indexes and
  // f-strings. Both branches come back here, so `?:` groups to the right: `false ? 1 : true ? 3 :
  // 4` is `false ? 1 : (true ? 3 : 4)`, which gives 3.
  bool parse_test(expr& out) {
    nest guard(this);
    if (too_deep()) return false;
    skip_space();
    const size_t start = at_;
    if (!parse_or(out)) return false;
    if (!eat("?")) return true;
    expr yes, no;
    if (!parse_test(yes) || !expect(":") || !parse_test(no)) return false;
    std::vector<expr> kids;
    kids.push_back(std::move(out));
    kids.push_back(std::move(yes));
    kids.push_back(std::move(no));
    return make(out, node_kind::ternary, op::none, start, std::move(kids));
  }

  bool parse_or(expr& out) {
    skip_space();
    const size_t start = at_;
    if (!parse_and(out)) return false;
    while (eat_keyword("or")) {
      expr right;
      // The right operand is read one level tighter, so `true or true and false` becomes `true or
      // (true and false)`.
      if (!parse_and(right) || !binary(out, node_kind::logic_or, op::none, start, std::move(right)))
        return false;
    }
    return true;
  }

  bool parse_and(expr& out) {
    skip_space();
    const size_t start = at_;
    if (!parse_not(out)) return false;
    while (eat_keyword("and")) {
      expr right;
      if (!parse_not(right) ||
          !binary(out, node_kind::logic_and, op::none, start, std::move(right)))
        return false;
    }
    return true;
  }

  bool parse_not(expr& out) {
    nest guard(this);
    if (too_deep()) return false;
    skip_space();
    const size_t start = at_;
    if (eat_keyword("not")) {
      expr inner;
      // Recursing here allows `not not true`. The operand is a whole comparison, so `not 1 == 2`
      // means `not (1 == 2)`.
      if (!parse_not(inner)) return false;
      std::vector<expr> kids;
      kids.push_back(std::move(inner));
      return make(out, node_kind::unary, op::logical_not, start, std::move(kids));
    }
    return parse_comparison(out);
  }

  bool parse_comparison(expr& out) {
    skip_space();
    const size_t start = at_;
    if (!parse_bit_or(out)) return false;
    // The two-character operators come first; otherwise `<` would match the start of `<=` and
    // leave a stray `=`. Shifts are no danger, as the operand's own levels have consumed any `<<`
    // already.
    static const std::pair<std::string_view, op> ops[] = {
        {"<=", op::less_equal}, {">=", op::greater_equal}, {"==", op::equal},
        {"!=", op::not_equal},  {"<", op::less},           {">", op::greater},
    };
    for (const auto& [text, o] : ops) {
      if (eat(text)) {
        expr right;
        // Returns after one operator, which is why comparisons don't chain.
        return parse_bit_or(right) && binary(out, node_kind::binary, o, start, std::move(right));
      }
    }
    return true;
  }

  // One level of left-associative operators: `next` parses its operands.
  template <typename Next>
  bool chain(expr& out, std::initializer_list<std::pair<std::string_view, op>> ops, Next next) {
    skip_space();
    const size_t start = at_;
    if (!(this->*next)(out)) return false;
    // Each round folds one more operand into `out`: `10 - 4 - 3` becomes `10 - 4`, then that minus
    // 3, giving 3.
    for (;;) {
      skip_space();
      bool found = false;
      for (const auto& [text, o] : ops) {
        if (!s_.substr(at_).starts_with(text)) continue;
        // `|` and `&` are not the start of `||` and `&&`, which the language lacks.
        const size_t end = at_ + text.size();
        // A doubled sign is left unread, so `1 || 2` ends up as unexpected text and not as a
        // missing operand.
        if ((text == "|" || text == "&") && end < s_.size() && s_[end] == text[0]) continue;
        at_ = end;
        expr right;
        if (!(this->*next)(right) || !binary(out, node_kind::binary, o, start, std::move(right)))
          return false;
        found = true;
        break;
      }
      if (!found) return true;
    }
  }

  bool parse_bit_or(expr& out) { return chain(out, {{"|", op::bit_or}}, &parser::parse_bit_xor); }
  bool parse_bit_xor(expr& out) { return chain(out, {{"^", op::bit_xor}}, &parser::parse_bit_and); }
  bool parse_bit_and(expr& out) { return chain(out, {{"&", op::bit_and}}, &parser::parse_shift); }
  bool parse_shift(expr& out) {
    return chain(out, {{"<<", op::shift_left}, {">>", op::shift_right}}, &parser::parse_arith);
  }
  bool parse_arith(expr& out) {
    return chain(out, {{"+", op::add}, {"-", op::subtract}}, &parser::parse_term);
  }
  bool parse_term(expr& out) {
    return chain(out, {{"*", op::multiply}, {"/", op::divide}, {"%", op::modulo}},
                 &parser::parse_factor);
  }

  bool parse_factor(expr& out) {
    nest guard(this);
    if (too_deep()) return false;
    skip_space();
    const size_t start = at_;
    // A unary plus leaves no node behind; the result is just its operand.
    if (eat("+")) return parse_factor(out);
    op o = op::none;
    if (eat("-"))
      o = op::negate;
    else if (eat("~"))
      o = op::invert;
    if (o == op::none) return parse_power(out);
    expr inner;
    // The operand takes its trailers before the sign applies: `-3.7.to_i` is `-(3.7.to_i)`. Signs
    // may be stacked, as in `- -3`.
    if (!parse_factor(inner)) return false;
    std::vector<expr> kids;
    kids.push_back(std::move(inner));
    return make(out, node_kind::unary, o, start, std::move(kids));
  }

  // Every trailer wraps what has been read so far, so `a.b[0].c` nests with `a` innermost.
  bool parse_power(expr& out) {
    skip_space();
    const size_t start = at_;
    if (!parse_atom(out)) return false;
    for (;;) {
      skip_space();
      const size_t here = at_;
      if (eat("(")) {
        // Only a name just read after a dot can be called, so `f(1)` and `x.y()()` both fail, with
        // the error at the bracket.
        if (out.kind != node_kind::attribute) return fail(here, "only a method can be called");
        // The call takes over the attribute's receiver as its first kid, and the arguments follow:
        // `'hello'.substring(1, 3)` has the kids 'hello', 1 and 3. The method's name is saved
        // first because make() overwrites `out`.
        std::vector<expr> kids = std::move(out.kids);
        std::string method = std::move(out.text);
        if (!eat(")")) {
          do {
            expr arg;
            if (!parse_test(arg)) return false;
            kids.push_back(std::move(arg));
          } while (eat(","));
          if (!expect(")")) return false;
        }
        if (!make(out, node_kind::call, op::none, start, std::move(kids))) return false;
        out.text = std::move(method);
      } else if (eat("[")) {
        expr index;
        if (!parse_test(index) || !expect("]")) return false;
        if (!binary(out, node_kind::subscript, op::none, start, std::move(index))) return false;
      } else if (eat(".")) {
        const size_t after_dot = at_;
        std::string type;
        // A cast is only tried here. If `<`, the type or `>` is missing, the cursor goes back to
        // just after the dot.
        if (eat_keyword("as") && eat("<") && type_name(&type) && eat(">")) {
          std::vector<expr> kids;
          kids.push_back(std::move(out));
          if (!make(out, node_kind::cast, op::none, start, std::move(kids))) return false;
          out.text = std::move(type);
          continue;
        }
        if (failed_) return false;
        at_ = after_dot;  // `.as` is a member's name then
        std::string id;
        if (!name(&id)) return fail(at_, "expected a name after '.', found " + shown(at_));
        std::vector<expr> kids;
        kids.push_back(std::move(out));
        if (!make(out, node_kind::attribute, op::none, start, std::move(kids))) return false;
        out.text = std::move(id);
      } else {
        return true;
      }
    }
  }

  // `name`, `a::b`, `::a::b`, each with `[]` after it for an array type.
  bool type_name(std::string* out) {
    std::string type;
    if (eat("::")) type = "::";
    std::string part;
    if (!name(&part)) return false;
    type += part;
    while (eat("::")) {
      if (!name(&part)) return false;
      type += "::" + part;
    }
    const size_t before = at_;
    if (eat("[")) {
      if (eat("]")) {
        type += "[]";
      } else {
        // A `[` with no `]` right after it is not part of the type and is handed back unread.
        at_ = before;
      }
    }
    *out = std::move(type);
    return true;
  }

  bool constant(expr& out, size_t start, value v) {
    if (!make(out, node_kind::constant, op::none, start, {})) return false;
    out.constant = std::move(v);
    return true;
  }

  bool parse_atom(expr& out) {
    skip_space();
    const size_t start = at_;
    if (at_ >= s_.size()) return fail(at_, "expected a value, found end of expression");
    const char c = s_[at_];
    if (c == '(') {
      ++at_;
      // Brackets leave no node of their own; they only shape the tree.
      return parse_test(out) && expect(")");
    }
    if (c == '[') return parse_list(out, start);
    if (c == '"' || c == '\'') return parse_strings(out, start);
    // Only `f` directly before a double quote starts an f-string; any other `f` begins a name.
    if (c == 'f' && at_ + 1 < s_.size() && s_[at_ + 1] == '"') return parse_fstring(out, start);
    if (is_digit(c) || (c == '.' && at_ + 1 < s_.size() && is_digit(s_[at_ + 1])))
      return parse_number(out, start);
    if (c == ':' || is_name_start(c)) return parse_named(out, start);
    return fail(at_, "expected a value, found " + shown(at_));
  }

  bool parse_list(expr& out, size_t start) {
    ++at_;  // '['
    std::vector<expr> kids;
    if (!eat("]")) {
      do {
        if (looking_at("]")) break;  // a trailing comma
        expr item;
        if (!parse_test(item)) return false;
        kids.push_back(std::move(item));
      } while (eat(","));
      if (!expect("]")) return false;
    }
    // Integer literals that all fit a byte make a byte array, as `[0x89, 80]`
    // in a `contents` or a comparison means.
    bool bytes = !kids.empty();
    std::string b;
    for (const expr& k : kids) {
      const value& v = k.constant;
      // Nothing is folded while parsing, so `70 + 1` or `-1` is an operator node, not a constant,
      // and keeps the whole list a list; so does 256.
      if (k.kind != node_kind::constant || v.k != value::kind::integer || v.unsigned_64 ||
          v.integer < 0 || v.integer > 255) {
        bytes = false;
        break;
      }
      b += static_cast<char>(v.integer);
    }
    if (bytes) return constant(out, start, value::of_bytes(std::move(b)));
    return make(out, node_kind::list, op::none, start, std::move(kids));
  }

  // Adjacent string literals are one: 'a' "b" is "ab".
  bool parse_strings(expr& out, size_t start) {
    std::string text;
    while (looking_at("\"") || looking_at("'")) {
      const size_t open = at_;
      const char quote = s_[at_++];
      if (quote == '\'') {
        // Single quotes hold raw text: a backslash stands for itself, and the next single quote
        // always ends the literal.
        const size_t end = s_.find('\'', at_);
        if (end == std::string_view::npos) return fail(open, "unterminated string");
        text += s_.substr(at_, end - at_);
        at_ = end + 1;
        continue;
      }
      for (;;) {
        if (at_ >= s_.size()) return fail(open, "unterminated string");
        const char ch = s_[at_];
        if (ch == '"') {
          ++at_;
          break;
        }
        if (ch == '\\') {
          if (!escape(&text)) return false;
        } else {
          text += ch;
          ++at_;
        }
      }
    }
    return constant(out, start, value::of_text(std::move(text)));
  }

  // f"text {expr} text": its parts, each made text when evaluated.
  bool parse_fstring(expr& out, size_t start) {
    const size_t open = at_;
    at_ += 2;
    std::vector<expr> parts;
    std::string text;
    // Turns the text collected so far into a constant part. Empty text adds none, so `f""` has no
    // parts at all.
    auto flush = [&]() {
      if (text.empty()) return true;
      expr part;
      if (!constant(part, at_, value::of_text(std::move(text)))) return false;
      text.clear();
      parts.push_back(std::move(part));
      return true;
    };
    for (;;) {
      if (at_ >= s_.size()) return fail(open, "unterminated string");
      const char ch = s_[at_];
      if (ch == '"') {
        ++at_;
        break;
      }
      if (ch == '\\') {
        if (!escape(&text)) return false;
      } else if (ch == '{') {
        ++at_;
        expr part;
        // Flushing first keeps the parts in reading order: `f"w={width} n={name}!"` gives "w=",
        // width, " n=", name and "!". The inner expression uses the same cursor, so it may hold
        // quoted strings of its own.
        if (!flush() || !parse_test(part) || !expect("}")) return false;
        parts.push_back(std::move(part));
      } else {
        text += ch;
        ++at_;
      }
    }
    if (!flush()) return false;
    return make(out, node_kind::fstring, op::none, start, std::move(parts));
  }

  bool parse_number(expr& out, size_t start) {
    value v;
    scan_error e;
    // The scanner gives its own position for the error, which may lie inside the number and not at
    // its start.
    if (!scan_number(s_, at_, &v, &e)) return fail(e.at, e.message);
    return constant(out, start, std::move(v));
  }

  bool escape(std::string* text) {
    scan_error e;
    return scan_escape(s_, at_, text, &e) || fail(e.at, e.message);
  }

  // A name, `true`/`false`, an enum's label `e::v` or `::t::e::v`,
  // `sizeof<t>`, `bitsizeof<t>`.
  bool parse_named(expr& out, size_t start) {
    const bool absolute = eat("::");
    std::string first;
    if (!name(&first)) return fail(at_, "expected a name, found " + shown(at_));
    std::vector<std::string> names{first};
    for (;;) {
      const size_t before = at_;
      std::string next;
      if (!eat("::")) break;
      if (!name(&next)) {
        // A `::` with no name after it is given back, to be reported as unexpected text.
        at_ = before;
        break;
      }
      names.push_back(std::move(next));
    }
    if (names.size() >= 2) {
      if (!make(out, node_kind::enum_label, op::none, start, {})) return false;
      out.text = names.back();
      // The last name is the label and the rest is the path: `file::color::blue` has the path
      // file, color. A leading `::` puts an empty string first in the path.
      names.pop_back();
      if (absolute) names.insert(names.begin(), "");
      out.path = std::move(names);
      return true;
    }
    if (absolute) return fail(start, "expected an enum's label after '::'");
    // `sizeof` is not reserved. In `sizeof < 3` no type follows the `<`, so the cursor goes back
    // and the word is an ordinary name being compared.
    if (first == "sizeof" || first == "bitsizeof") {
      const size_t before = at_;
      std::string type;
      if (eat("<") && type_name(&type) && eat(">")) {
        const node_kind k = first == "sizeof" ? node_kind::size_of : node_kind::bit_size_of;
        if (!make(out, k, op::none, start, {})) return false;
        out.text = std::move(type);
        return true;
      }
      at_ = before;  // a name of that spelling
    }
    if (first == "true" || first == "false")
      return constant(out, start, value::of_bool(first == "true"));
    // Whether the name exists is not checked here; an unknown one fails only when evaluated.
    if (!make(out, node_kind::name, op::none, start, {})) return false;
    out.text = std::move(first);
    return true;
  }

  std::string_view s_;
  // A byte offset into `s_`, at most its size.
  size_t at_ = 0;
  int nesting_ = 0;
  // Once set it stays set, and the run ends with the error.
  bool failed_ = false;
  std::string error_;
  size_t error_at_ = 0;
};

}  // namespace

// Gives either a tree or an error with its column, never both. Each call has a parser of its own,
// so no state is carried between calls.
parsed_expr parse_expression(std::string_view text) {
  return parser(text).run();
}

parsed_type parse_type_ref(std::string_view text) {
  return parser(text).run_type();
}

}  // namespace morva::ksy
