/*
 * Turns the words of a template into what the interpreter works with, and looks up the names it
 * uses. The first functions are plain text parsers for integers, primitive type names and argument
 * lists. The rest search the tree of types: each type knows its lexical parent, so byte order, bit
 * order, encoding and unqualified names are looked for outward from the type that uses them.
 * Lookups return plain pointers into the template, valid only as long as it lives.
 */
#include "tools/ksy_model.h"

#include <cstring>

namespace morva::ksy {

// Returns false and leaves `*out` alone for empty text, a bare sign or prefix, a digit outside the
// base, or a number past 64 bits. Underscores go first, so 0x_1F is 31. Values from 2^63 up keep
// their bits and come back negative: 18446744073709551615 gives -1.
bool parse_integer(std::string s, int64_t* out) {
  std::erase(s, '_');
  bool negative = false;
  size_t i = 0;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    negative = s[0] == '-';
    i = 1;
  }
  int base = 10;
  // A leading zero alone does not mean octal: 010 is ten, and eight is written 0o10.
  if (s.size() > i + 1 && s[i] == '0' && std::strchr("xXoObB", s[i + 1]) != nullptr) {
    const char b = static_cast<char>(s[i + 1] | 0x20);
    base = b == 'x' ? 16 : b == 'o' ? 8 : 2;
    i += 2;
  }
  if (i >= s.size()) return false;
  uint64_t v = 0;
  for (; i < s.size(); ++i) {
    const char c = static_cast<char>(s[i] | 0x20);
    // 99 is above every base, so a character that is no digit fails the same test as a digit too
    // large.
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : 99;
    if (d >= base) return false;
    // Tested before multiplying, as the product would wrap unseen. In base 10, with v =
    // 1844674407370955161, a next digit of 5 just fits and 6 is refused.
    if (v > (UINT64_MAX - static_cast<uint64_t>(d)) / static_cast<uint64_t>(base)) return false;
    v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
  }
  *out = negative ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
  return true;
}

// "u4le", "s2", "f8be", "b12", "b3le", "str", "strz": a primitive, or
// kind::none for a user type's name.
primitive parse_primitive(const std::string& s) {
  auto endian_word = [](const std::string& w) {
    return w == "le" ? endian::le : w == "be" ? endian::be : endian::none;
  };
  primitive p;
  std::string body = s;
  if (body.size() > 2 && (body.ends_with("le") || body.ends_with("be")) && body != "strz") {
    const endian e = endian_word(body.substr(body.size() - 2));
    const std::string head = body.substr(0, body.size() - 2);
    // The ending alone proves nothing, as user types may end so too: "table" has the head "tab"
    // and is kept whole.
    if (head.size() >= 2 && std::strchr("usfb", head[0]) != nullptr) {
      p.order = e;
      body = head;
    }
  }
  if (body == "str") {
    p.k = primitive::kind::str;
  } else if (body == "strz") {
    p.k = primitive::kind::strz;
  } else if (body.size() == 2 && (body[0] == 'u' || body[0] == 's') &&
             std::strchr("1248", body[1]) != nullptr) {
    p.k = body[0] == 'u' ? primitive::kind::unsigned_int : primitive::kind::signed_int;
    p.width = body[1] - '0';
  } else if (body == "f4" || body == "f8") {
    p.k = primitive::kind::floating;
    p.width = body[1] - '0';
  } else if (body.size() >= 2 && body[0] == 'b' &&
             body.find_first_not_of("0123456789", 1) == std::string::npos && body.size() <= 3) {
    // The length check above allows two digits at most, so stoi cannot overflow; b0 and b65 fall
    // through as no primitive.
    const int n = std::stoi(body.substr(1));
    if (n >= 1 && n <= 64) {
      p.k = primitive::kind::bits;
      p.width = n;
    }
  }
  // A user type such as "bundle" passes the suffix test with the head "bund" and has an order by
  // now; it must not keep it.
  if (p.k == primitive::kind::none) p.order = endian::none;
  // `u1le` means nothing more than `u1`: an order on one byte is harmless.
  return p;
}

// The arguments of "name(a, (b + 1), "x,y")", split at the commas outside
// brackets and quotes.
std::vector<std::string> split_arguments(const std::string& s) {
  std::vector<std::string> out;
  int depth = 0;
  char quote = 0;
  std::string cur;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (quote != 0) {
      // An escaped quote must not close the string, so the backslash and its follower are copied
      // together.
      if (c == '\\' && i + 1 < s.size()) {
        cur += c;
        cur += s[++i];
        continue;
      }
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '(' || c == '[') {
      ++depth;
    } else if (c == ')' || c == ']') {
      --depth;
    } else if (c == ',' && depth == 0) {
      out.push_back(cur);
      cur.clear();
      continue;
    }
    cur += c;
  }
  // Empty text has no arguments, but "a," has two, the second empty. Spaces around an argument are
  // kept.
  if (!cur.empty() || !out.empty()) out.push_back(cur);
  return out;
}


// Looks at direct children only; climbing to the parents is left to first_part.
const type_def* type_def::nested(const std::string& name) const {
  for (const auto& t : types)
    if (t->name == name) return t.get();
  return nullptr;
}

const enum_def* type_def::enumeration(const std::string& name) const {
  for (const auto& e : enums)
    if (e->name == name) return e.get();
  return nullptr;
}

// The nearest type outward that sets an order wins, so an inner meta overrides the file's. None is
// a real answer: u1 can do without, wider integers cannot.
endian type_def::byte_order() const {
  for (const type_def* t = this; t != nullptr; t = t->parent)
    if (t->order != endian::none) return t->order;
  return endian::none;
}

// Unlike the byte order this has a default, big-endian, so bit fields need no meta.
endian type_def::bit_endian() const {
  for (const type_def* t = this; t != nullptr; t = t->parent)
    if (t->bit_order != endian::none) return t->bit_order;
  return endian::be;
}

std::string type_def::text_encoding() const {
  for (const type_def* t = this; t != nullptr; t = t->parent)
    if (!t->encoding.empty()) return t->encoding;
  return "";
}

namespace {

// Gives at least one part, also for a name without "::", so callers take parts[0] and back()
// unchecked.
std::vector<std::string> split_path(const std::string& name) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t at = name.find("::", start);
    parts.push_back(name.substr(start, at - start));
    if (at == std::string::npos) break;
    start = at + 2;
  }
  return parts;
}

// The first part of a name as seen from `from`: a type nested in it or in
// one of its lexical parents, the root itself, or an imported template.
const type_def* first_part(const ksy_template& all, const type_def& from, const std::string& head) {
  for (const type_def* t = &from; t != nullptr; t = t->parent) {
    if (const type_def* n = t->nested(head)) return n;
    if (t->parent == nullptr && t->name == head) return t;
  }
  for (const ksy_file* f : from.file->imports)
    if (f->id == head) return f->root.get();
  for (const auto& f : all.files)
    if (f->id == head) return f->root.get();
  return nullptr;
}

}  // namespace

// Only the first part is searched for outward. If the type it finds lacks the next part, the
// result is null and no other type of that first name is tried.
const type_def* ksy_template::find_type(const type_def& from, const std::string& name) const {
  const std::vector<std::string> parts = split_path(name);
  const type_def* t = first_part(*this, from, parts[0]);
  for (size_t i = 1; t != nullptr && i < parts.size(); ++i) t = t->nested(parts[i]);
  return t;
}

// A bare name is sought in the enclosing types only, not in imports; an enum of another template
// needs its type in front.
const enum_def* ksy_template::find_enum(const type_def& from, const std::string& name) const {
  std::vector<std::string> parts = split_path(name);
  const std::string last = parts.back();
  parts.pop_back();
  if (parts.empty()) {
    for (const type_def* t = &from; t != nullptr; t = t->parent)
      if (const enum_def* e = t->enumeration(last)) return e;
    return nullptr;
  }
  const type_def* t = first_part(*this, from, parts[0]);
  for (size_t i = 1; t != nullptr && i < parts.size(); ++i) t = t->nested(parts[i]);
  return t != nullptr ? t->enumeration(last) : nullptr;
}

namespace {

const enum_def* enum_in(const type_def& t, const std::string& path) {
  for (const auto& e : t.enums)
    if (e->path == path) return e.get();
  for (const auto& sub : t.types)
    if (path.starts_with(sub->path + "::"))
      if (const enum_def* e = enum_in(*sub, path)) return e;
  return nullptr;
}

}  // namespace

// Takes the full path from a root type down, so unlike find_enum it needs no type to start from.
const enum_def* ksy_template::enum_by_path(const std::string& path) const {
  for (const auto& f : files)
    if (path.starts_with(f->root->path + "::"))
      if (const enum_def* e = enum_in(*f->root, path)) return e;
  return nullptr;
}

}  // namespace morva::ksy
