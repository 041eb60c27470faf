// The expression language's parser and evaluator on arbitrary text, over a
// made-up template whose every name means something (integers, u8s,
// floats, strings, bytes, arrays, structs, a stream, enums). A parse gives a
// tree or an error whose column lies within the text; an evaluation gives a
// value or a failure with its reason, the same one each time; comparing any
// value with itself never crashes. The same text read as a field's type
// with arguments gives a name or an error within the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tools/ksy_expr.h"
#include "tools/ksy_value.h"

namespace {

using namespace morva::ksy;

void check(bool ok) {
  if (!ok) std::abort();
}

uint32_t hash_of(std::string_view s) {
  uint32_t h = 2166136261u;
  for (char c : s) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return h;
}

// A name's value, picked by the name, so that every spelling means
// something and the same one each time.
value made_value(std::string_view id, int depth);

class fuzz_stream : public ksy_stream {
 public:
  int64_t pos() const override { return 3; }
  int64_t size() const override { return 40; }
  bool eof() const override { return false; }
};

class fuzz_array : public ksy_array {
 public:
  explicit fuzz_array(int depth) : depth_(depth) {}
  value size() override { return value::of_int(5); }
  value at(int64_t index) override {
    if (index < 0 || index >= 5) return value::failure("index out of range");
    return made_value(std::to_string(index), depth_ + 1);
  }

 private:
  int depth_;
};

// Structs made as they are asked for, so that no parent holds its child
// and nothing cycles.
class fuzz_struct : public ksy_struct {
 public:
  explicit fuzz_struct(int depth) : depth_(depth) {}
  value member(std::string_view id) override { return made_value(id, depth_ + 1); }
  value parent() override { return depth_ == 0 ? value::none() : made_struct(depth_ - 1); }
  value root() override { return made_struct(0); }
  value io() override {
    value v;
    v.k = value::kind::stream;
    v.io = std::make_shared<fuzz_stream>();
    return v;
  }
  value size_of() override { return value::of_int(16); }
  std::string type_name() const override { return "t" + std::to_string(depth_); }
  static value made_struct(int depth) {
    value v;
    v.k = value::kind::structure;
    v.object = std::make_shared<fuzz_struct>(depth);
    return v;
  }

 private:
  int depth_;
};

value made_value(std::string_view id, int depth) {
  if (depth > 6) return value::failure("too deep");
  const uint32_t h = hash_of(id);
  switch (h % 10) {
    case 0:
      return value::of_int(static_cast<int64_t>(h) - 0x40000000);
    case 1:
      return value::of_uint64(UINT64_MAX - h);
    case 2:
      return value::of_float(static_cast<double>(h) / 7.0);
    case 3:
      return value::of_text(std::string(id) + "é");
    case 4:
      return value::of_bytes(std::string(id) + std::string(1, '\0') + "\xff");
    case 5: {
      value v;
      v.k = value::kind::array;
      v.items = std::make_shared<fuzz_array>(depth);
      return v;
    }
    case 6:
      return fuzz_struct::made_struct(depth);
    case 7:
      return value::of_enum(h % 4, "e" + std::to_string(h % 2));
    case 8:
      return value::of_bool(h & 1);
    default:
      return value::none();
  }
}

class fuzz_scope : public ksy_scope {
 public:
  value name(std::string_view id) override {
    if (id == "_root") return fuzz_struct::made_struct(0);
    if (id == "_io") return fuzz_struct(0).io();
    return made_value(id, 1);
  }
  value enum_label(const std::vector<std::string>& path, std::string_view label) override {
    if (path.size() > 3) return value::failure("no such enum");
    std::string p;
    for (const auto& part : path) p += part + "::";
    return value::of_enum(hash_of(label) % 4, p);
  }
  value cast(const value& v, std::string_view type) override {
    if (v.k == value::kind::structure && type.size() < 4) return v;
    return value::failure("can't cast");
  }
  value size_of_type(std::string_view type) override {
    if (type.size() % 2) return value::of_int(static_cast<int64_t>(type.size()));
    return value::failure("no fixed size");
  }
};

bool same(const value& a, const value& b) {
  return a.k == b.k && a.text == b.text && a.integer == b.integer && a.boolean == b.boolean &&
         a.unsigned_64 == b.unsigned_64;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const parsed_type t = parse_type_ref(text);
  check(t.error.empty() ? !t.name.empty()
                        : t.column >= 1 && static_cast<size_t>(t.column) <= size + 1);
  fuzz_scope type_scope;
  for (const auto& arg : t.arguments) evaluate(*arg, type_scope);
  const parsed_expr p = parse_expression(text);
  if (!p.tree) {
    check(!p.error.empty());
    check(p.column >= 1 && static_cast<size_t>(p.column) <= size + 1);
    return 0;
  }
  fuzz_scope scope;
  const value v = evaluate(*p.tree, scope);
  check(!v.failed() || !v.text.empty());
  check(same(v, evaluate(*p.tree, scope)));
  const value e = equal_values(v, v);
  check(e.failed() || e.k == value::kind::boolean);
  return 0;
}
