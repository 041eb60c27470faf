// A small fake template for the expression language's tests: a struct
// `header` (width, height, name, kind, counts, big) inside a root `file`
// (magic, header), a stream, enums `color` and `shape`, and a value shown as
// one line of text.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tools/ksy_expr.h"
#include "tools/ksy_value.h"

namespace morva::ksy::ksy_test {

// Fixed answers, position 5 of 20 and not at the end, so an expression on `_io` gives the same
// result on every run.
class fake_stream : public ksy_stream {
 public:
  int64_t pos() const override { return 5; }
  int64_t size() const override { return 20; }
  bool eof() const override { return false; }
};

// Type and size are set once, at construction. Members, parent and root are open fields to be
// filled in afterwards, because structs that point at each other can't all be complete when they
// are made.
class fake_struct : public ksy_struct {
 public:
  fake_struct(std::string type, int64_t size) : type_(std::move(type)), size_(size) {}
  value member(std::string_view id) override {
    auto it = members.find(std::string(id));
    // An unknown name is a failure value and not an exception, so its message can be matched as an
    // ordinary result in a test table.
    if (it == members.end()) return value::failure("no member `" + std::string(id) + "`");
    return it->second;
  }
  value parent() override { return parent_value; }
  value root() override { return root_value; }
  value io() override {
    value v;
    v.k = value::kind::stream;
    v.io = std::make_shared<fake_stream>();
    return v;
  }
  value size_of() override { return value::of_int(size_); }
  value size_of_member(std::string_view id) override {
    if (id == "width") return value::of_int(4);
    return ksy_struct::size_of_member(id);
  }
  std::string type_name() const override { return type_; }

  std::map<std::string, value> members;
  value parent_value;
  value root_value;

 private:
  std::string type_;
  int64_t size_;
};

// Kind and pointer are set together, since shown follows `object` on the strength of the kind
// alone. The value shares ownership of the struct.
inline value of_struct(std::shared_ptr<ksy_struct> s) {
  value v;
  v.k = value::kind::structure;
  v.object = std::move(s);
  return v;
}

inline value of_array(std::vector<value> items) {
  value v;
  v.k = value::kind::array;
  v.items = std::make_shared<listed_array>(std::move(items));
  return v;
}

// The names a field of `header` sees: its members, a parent, `_index`.
class fake_scope : public ksy_scope {
 public:
  fake_scope() {
    header = std::make_shared<fake_struct>("header", 12);
    auto root = std::make_shared<fake_struct>("file", 100);
    root->members["magic"] = value::of_bytes("\x89PNG");
    root->members["header"] = of_struct(header);
    header->members["width"] = value::of_int(640);
    header->members["height"] = value::of_int(480);
    // Five characters in six bytes of UTF-8, so a length or offset counted in bytes differs from
    // one counted in characters.
    header->members["name"] = value::of_text("héllo");
    header->members["kind"] = value::of_enum(2, "color");
    header->members["counts"] = of_array({value::of_int(3), value::of_int(9), value::of_int(1)});
    header->members["big"] = value::of_uint64(UINT64_MAX);
    // From here ownership runs in circles: root holds header as a member, header holds root twice,
    // and root holds itself. Reference counts alone would free neither struct.
    header->parent_value = of_struct(root);
    header->root_value = of_struct(root);
    root->root_value = of_struct(root);
    root_ = root;
  }
  // The fake's parents and roots point back at their children; the cycle
  // is cut here.
  ~fake_scope() override {
    // `header` and `root_` keep both structs alive while the links are dropped. A further link
    // back to an owner, if one is added above, has to be reset here too.
    header->parent_value = {};
    header->root_value = {};
    root_->root_value = {};
    root_->members.clear();
  }
  value name(std::string_view id) override {
    // The underscore names are settled first; what is left goes to header, whose member supplies
    // the failure for an unknown name.
    if (id == "_index") return value::of_int(2);
    if (id == "_") return value::of_int(7);
    if (id == "_root") return header->root();
    if (id == "_parent") return header->parent();
    if (id == "_io") return header->io();
    if (id == "_sizeof") return header->size_of();
    return header->member(id);
  }
  value enum_label(const std::vector<std::string>& path, std::string_view label) override {
    std::string p;
    // Parts are joined with `::` between them, so an empty first part marks an absolute path: {"",
    // "file", "color"} becomes `::file::color`.
    for (size_t i = 0; i < path.size(); ++i) p += (i ? "::" : "") + path[i];
    static const std::map<std::string, int64_t> labels = {{"red", 1}, {"green", 2}, {"blue", 3}};
    auto it = labels.find(std::string(label));
    if ((p == "color" || p == "file::color" || p == "::file::color") && it != labels.end())
      return value::of_enum(it->second, "color");
    // The same number as `color::green`, so only the enum's path tells the two values apart.
    if (p == "shape" && label == "round") return value::of_enum(2, "shape");
    return value::failure("no enum " + p + "::" + std::string(label));
  }
  value cast(const value& v, std::string_view type) override {
    if (type == "header" && v.k == value::kind::structure) return v;
    return value::failure("no type " + std::string(type));
  }
  value size_of_type(std::string_view type) override {
    if (type == "header") return value::of_int(12);
    return value::failure("no fixed size for " + std::string(type));
  }
  value size_of_name(std::string_view id) override {
    if (id == "height") return value::of_int(2);
    return ksy_scope::size_of_name(id);
  }

  std::shared_ptr<fake_struct> header;

 private:
  std::shared_ptr<fake_struct> root_;
};

// A value as one line of text, so a table can say what each gives.
inline std::string shown(const value& v) {
  char buf[64];
  switch (v.k) {
    case value::kind::none:
      return "null";
    case value::kind::boolean:
      return v.boolean ? "true" : "false";
    case value::kind::integer:
      // The stored integer is signed, so with the flag set its bits are read back as unsigned: -1
      // prints as u18446744073709551615.
      return v.unsigned_64 ? "u" + std::to_string(static_cast<uint64_t>(v.integer))
                           : std::to_string(v.integer);
    case value::kind::floating:
      // Seventeen digits identify a double exactly, so 0.1 prints as f0.10000000000000001. The `f`
      // keeps 2.0, shown as f2, distinct from the integer 2.
      std::snprintf(buf, sizeof buf, "f%.17g", v.floating);
      return buf;
    case value::kind::text:
      return "\"" + v.text + "\"";
    case value::kind::bytes: {
      std::string s = "b[";
      for (char c : v.text) {
        // A space goes before each byte but the first, when `s` is still just `b[`. Without the
        // unsigned cast a byte such as 0x89 could be sign-extended and print as ffffff89.
        std::snprintf(buf, sizeof buf, "%s%02x", s.size() > 2 ? " " : "",
                      static_cast<unsigned char>(c));
        s += buf;
      }
      return s + "]";
    }
    case value::kind::enumerated:
      return v.enum_path + "(" + std::to_string(v.integer) + ")";
    case value::kind::structure:
      return "{" + v.object->type_name() + "}";
    case value::kind::array: {
      std::string s = "[";
      const value n = v.items->size();
      for (int64_t i = 0; i < n.integer; ++i) s += (i ? ", " : "") + shown(v.items->at(i));
      return s + "]";
    }
    case value::kind::stream:
      return "stream";
    case value::kind::error:
      return "error: " + v.text;
  }
  return "?";
}

inline std::string run(const std::string& text) {
  const parsed_expr p = parse_expression(text);
  if (!p.tree) return "parse error at " + std::to_string(p.column) + ": " + p.error;
  // A fresh scope for each expression, so nothing carries over between rows. The text is built
  // before the scope's destructor cuts the links that a resulting struct may still use.
  fake_scope scope;
  return shown(evaluate(*p.tree, scope));
}

struct eval_case {
  const char* text;
  std::string result;
};

inline void check_table(const std::vector<eval_case>& table) {
  // EXPECT_EQ doesn't stop at a mismatch, so one run reports every wrong row, each with its
  // expression.
  for (const auto& c : table) EXPECT_EQ(run(c.text), c.result) << c.text;
}

}  // namespace morva::ksy::ksy_test
