// The template reader: YAML text through yaml-cpp into the model, with the
// place of each part for errors, and the imports found and read.
#include <yaml-cpp/yaml.h>

#include <cstring>
#include <set>

#include "host/file_layer.h"
#include "tools/ksy_model.h"

namespace morva::ksy {

namespace {

// 16 << 20 is 16777216 bytes. load compares with >, so a file of exactly this size is still read,
// and it does so before the buffer is sized.
constexpr int64_t max_template_bytes = 16 << 20;
// The root of each file is at depth 0 and the test is >, so 64 levels of types below the root are
// read and the next one fails. This bounds the recursion of read_type.
constexpr int max_type_nesting = 64;
// Compared with the number of files already in the template, its main file included, before an
// import is even looked for.
constexpr int max_imports = 256;

// Raised inside the reader only, and caught at its edge, where it becomes
// the "FILE:LINE:COL: reason" of the load's result: yaml-cpp reports its
// own errors so, and a reason found deep in a nested type needs no passing
// up through every level.
struct read_failure {
  // Usually "path:line:column", but the bare path when the main file cannot be opened or read,
  // since no line is to blame then. run_load puts ": " between this and the reason.
  std::string where;
  std::string reason;
};

// The state of a single load. run_load makes a fresh one each time, so a failure may leave the
// lists half filled: the reader is dropped with them.
struct reader {
  // Borrowed from run_load, which owns it. The files in it are held by pointer, so the addresses
  // kept in places, imports and the two lists below stay good while more files are added.
  ksy_template* whole = nullptr;
  std::vector<std::string> folders;
  // The chain of imports being read: one that imports a template of the
  // chain (two formats that name each other) shares it as it is read.
  std::vector<std::pair<file_identity, ksy_file*>> loading;
  // Files read to their end. load looks here and in loading by identity and not by path, so one
  // file reached by two spellings of its path is read once.
  std::vector<std::pair<file_identity, const ksy_file*>> done;

  // Points at the node itself. yaml-cpp counts lines and columns from 0, while the messages count
  // from 1.
  [[noreturn]] void fail(const ksy_file& f, const YAML::Node& n, const std::string& why) const {
    const YAML::Mark m = n.Mark();
    fail_at(f.path, m.line + 1, m.column + 1, why);
  }
  // Static, so that parse_at can use it without a reader, and load where there is no node to point
  // at. It always throws, so callers go on as if their check had passed.
  [[noreturn]] static void fail_at(const std::string& path, int line, int column,
                                   const std::string& why) {
    throw read_failure{path + ":" + std::to_string(line) + ":" + std::to_string(column), why};
  }

  // With text null the file at path is read; otherwise text is its content and path serves for
  // messages and for finding imports. from and importer name the import entry that asked for this
  // file, and are null for the main one.
  const ksy_file* load(const std::string& path, const std::string* text, const YAML::Node* from,
                       const ksy_file* importer);
  void read_type(ksy_file& f, type_def& t, const YAML::Node& n, int depth);
  void read_meta(ksy_file& f, type_def& t, const YAML::Node& n, bool top);
  void read_attribute(ksy_file& f, const type_def& t, attribute& a, const YAML::Node& n);
  type_ref read_type_ref(ksy_file& f, const YAML::Node& n);
  expression read_expr(const ksy_file& f, const YAML::Node& n) const;
  void read_enum(ksy_file& f, type_def& t, const std::string& name, const YAML::Node& n);
  std::string find_import(const ksy_file& importer, const std::string& name) const;
};

// A map, a list or an empty value gives "", so callers need no check of the node's kind: the empty
// word then fails their own test of a name, number or known key.
std::string scalar(const YAML::Node& n) { return n.IsScalar() ? n.Scalar() : std::string(); }

// Names as the language writes them: lower case, digits and _, so that a
// name never brings a control byte to the dump.
bool is_identifier(const std::string& s) {
  // A digit may not come first: "2d" is refused, "_2d" and "d2" pass.
  if (s.empty() || !((s[0] >= 'a' && s[0] <= 'z') || s[0] == '_')) return false;
  return s.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") == std::string::npos;
}

bool ignored_key(const std::string& k) {
  // to-string says how a tool shows a struct in one line: nothing it reads.
  return k == "doc" || k == "doc-ref" || k == "to-string" || (!k.empty() && k[0] == '-');
}

// none stands for any other word. The callers in read_meta turn it into an error, so a misspelt
// order is not taken for a missing one.
endian endian_word(const std::string& s) {
  return s == "le" ? endian::le : s == "be" ? endian::be : endian::none;
}


// Parses text that is all or part of the scalar n. extra_column is how far into the scalar the
// text starts, so that an argument inside "x(1, 2)" is reported at its own column and not at the
// start of the type.
expression parse_at(const ksy_file& f, const std::string& text, const YAML::Node& n,
                    int extra_column) {
  expression e;
  e.text = text;
  const YAML::Mark m = n.Mark();
  // yaml-cpp tags a quoted scalar "!". Its mark is on the quote while its text starts one column
  // later.
  const int quoted = n.Tag() == "!" ? 1 : 0;
  // The place keeps a pointer to f, so an expression must not outlive the template that owns the
  // file.
  e.at = place{&f, m.line + 1, m.column + 1 + quoted + extra_column};
  parsed_expr p = parse_expression(text);
  if (!p.tree) {
    // The parser's column counts from 1 within text, and the sum must not count that first column
    // twice. For size: 4 + with its value at column 11, an error at column 4 of the text gives 11
    // + 3 = 14. With no column known, the start of the expression is named.
    reader::fail_at(f.path, e.at.line, e.at.column + (p.column > 0 ? p.column - 1 : 0),
                    "expression '" + text + "': " + p.error);
  }
  e.tree = std::move(p.tree);
  return e;
}

}  // namespace

expression reader::read_expr(const ksy_file& f, const YAML::Node& n) const {
  // An empty value is no scalar to yaml-cpp either, so "size:" with nothing after it fails here.
  if (!n.IsScalar()) fail(f, n, "an expression must be a single value");
  return parse_at(f, n.Scalar(), n, 0);
}

// Reads either a map, which is a switch on an expression, or a single text: a primitive, or a user
// type with optional arguments. User types are kept by name and not looked up, so a type may be
// used before the place where it is declared.
type_ref reader::read_type_ref(ksy_file& f, const YAML::Node& n) {
  type_ref r;
  if (n.IsMap()) {
    for (auto it = n.begin(); it != n.end(); ++it) {
      const std::string k = scalar(it->first);
      if (k == "switch-on") {
        r.switch_on = read_expr(f, it->second);
      } else if (k == "cases") {
        if (!it->second.IsMap()) fail(f, it->second, "cases must be a map");
        const YAML::Node cases = it->second;
        for (auto c = cases.begin(); c != cases.end(); ++c) {
          expression key;
          // The key _ is the case for everything else. It is left without a tree, as parsing it
          // would make it an ordinary expression.
          if (scalar(c->first) != "_") key = read_expr(f, c->first);
          // The type of a case is read by the same method, so it may have arguments or be a switch
          // itself.
          r.cases.push_back(switch_case{std::move(key), read_type_ref(f, c->second)});
        }
      } else if (!ignored_key(k)) {
        fail(f, it->first, "unknown key '" + k + "' in a switch");
      }
    }
    // Tested after the loop, since the keys of a map may come in any order.
    if (!r.switch_on) fail(f, n, "a switch needs switch-on");
    return r;
  }
  if (!n.IsScalar()) fail(f, n, "a type must be a name or a switch");
  std::string s = n.Scalar();
  // A type written as a block of lines ends with the block's line end.
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.pop_back();
  // Primitives are tried first, so a user type with the name of a primitive cannot be reached
  // through this key.
  r.prim = parse_primitive(s);
  if (r.prim.k != primitive::kind::none) return r;
  const size_t open = s.find('(');
  if (open != std::string::npos) {
    if (s.back() != ')') fail(f, n, "type '" + s + "': arguments must end with ')'");
    // Takes what lies between the first ( and the final ). For "x(1, 2)" open is 1 and the size 7,
    // so 7 - 1 - 2 = 4 characters from index 2: "1, 2".
    const std::string inner = s.substr(open + 1, s.size() - open - 2);
    // Offset of the current argument in the scalar. It moves by the argument's length plus one for
    // the comma: in "x(1, 2)" the first is at 2, and the second, with its leading space, at 2 + 1
    // + 1 = 4. This holds because the arguments come back with their spaces.
    int column = static_cast<int>(open) + 1;
    for (const std::string& a : split_arguments(inner)) {
      r.args.push_back(parse_at(f, a, n, column));
      column += static_cast<int>(a.size()) + 1;
    }
    s = s.substr(0, open);
  }
  // The colon is let through for paths such as a::b. The empty test catches an empty text and one
  // that starts with its arguments, such as "(1)".
  if (s.empty() || s.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_:") != std::string::npos)
    fail(f, n, "'" + n.Scalar() + "' is not a type name");
  r.user = s;
  return r;
}

// Serves both seq fields and instances. The caller sets a.instance first, as it decides whether
// pos, io and value are known keys. For a seq field, a must be an element of t.seq, because a
// missing id is made from its position there.
void reader::read_attribute(ksy_file& f, const type_def& t, attribute& a, const YAML::Node& n) {
  if (!n.IsMap()) fail(f, n, "a field must be a map of its keys");
  a.at = place{&f, n.Mark().line + 1, n.Mark().column + 1};
  for (auto it = n.begin(); it != n.end(); ++it) {
    const std::string k = scalar(it->first);
    const YAML::Node v = it->second;
    // Just these two spellings count; other YAML forms such as yes or True are errors.
    auto boolean = [&] {
      const std::string s = scalar(v);
      if (s != "true" && s != "false") fail(f, v, k + " must be true or false");
      return s == "true";
    };
    auto byte_value = [&] {
      int64_t x = 0;
      if (!parse_integer(scalar(v), &x) || x < 0 || x > 255)
        fail(f, v, k + " must be a byte value (0 to 255)");
      return static_cast<int>(x);
    };
    if (k == "id") {
      a.id = scalar(v);
    } else if (ignored_key(k)) {
    } else if (k == "type") {
      a.type = read_type_ref(f, v);
      a.has_type = true;
    } else if (k == "size") {
      a.size = read_expr(f, v);
    } else if (k == "size-eos") {
      a.size_eos = boolean();
    } else if (k == "contents") {
      std::string bytes;
      // Appends one item. A plain number is one byte, while a quoted one is text: [80, "75", 3]
      // gives four bytes, 80, the characters 7 and 5, and 3. The tag is what tells them apart, as
      // the scalar's text has lost its quotes.
      auto add = [&](const YAML::Node& e) {
        int64_t x = 0;
        if (e.IsScalar() && e.Tag() != "!" && parse_integer(e.Scalar(), &x)) {
          if (x < 0 || x > 255) fail(f, e, "a byte of contents must be 0 to 255");
          bytes += static_cast<char>(x);
        } else if (e.IsScalar()) {
          bytes += e.Scalar();
        } else {
          fail(f, e, "contents must be text or a list of bytes and text");
        }
      };
      if (v.IsSequence()) {
        for (const YAML::Node& e : v) add(e);
      } else {
        add(v);
      }
      a.contents = bytes;
    } else if (k == "terminator") {
      a.terminator = byte_value();
    } else if (k == "pad-right") {
      a.pad_right = byte_value();
    } else if (k == "include") {
      a.include = boolean();
    } else if (k == "consume") {
      a.consume = boolean();
    } else if (k == "eos-error") {
      a.eos_error = boolean();
    } else if (k == "encoding") {
      a.encoding = scalar(v);
    } else if (k == "repeat") {
      const std::string s = scalar(v);
      a.repeat = s == "expr"    ? repeat_kind::count
                 : s == "eos"   ? repeat_kind::eos
                 : s == "until" ? repeat_kind::until
                                : repeat_kind::none;
      if (a.repeat == repeat_kind::none) fail(f, v, "repeat must be expr, eos or until");
    } else if (k == "repeat-expr") {
      a.repeat_expr = read_expr(f, v);
    } else if (k == "repeat-until") {
      a.repeat_until = read_expr(f, v);
    } else if (k == "if") {
      a.condition = read_expr(f, v);
    } else if (k == "enum") {
      a.enum_name = scalar(v);
    } else if (k == "process") {
      const std::string s = scalar(v);
      a.process_name = s;
      const size_t open = s.find('(');
      // Without a parenthesis open is npos, and substr then takes the whole text as the name.
      const std::string name = s.substr(0, open);
      // For "xor(0x5f)" open is 3 and the size 9, so the argument is the 4 characters from index
      // 4. Without the closing ) no argument is set, and xor, rol and ror then fail below.
      if (open != std::string::npos && s.back() == ')')
        a.process_arg = parse_at(f, s.substr(open + 1, s.size() - open - 2), v,
                                 static_cast<int>(open) + 1);
      // A name not in this list is no error here: it is marked unknown, and process_name still
      // holds the text as written.
      a.process = name == "zlib"  ? process_kind::zlib
                  : name == "xor" ? process_kind::xor_key
                  : name == "rol" ? process_kind::rol
                  : name == "ror" ? process_kind::ror
                                  : process_kind::unknown;
      if (a.process != process_kind::zlib && a.process != process_kind::unknown && !a.process_arg)
        fail(f, v, "process " + name + " needs its argument: " + name + "(...)");
    } else if (k == "valid") {
      // A single value is short for eq, so valid: 4 reads the same as valid: {eq: 4}.
      if (v.IsMap()) {
        for (auto c = v.begin(); c != v.end(); ++c) {
          const std::string vk = scalar(c->first);
          if (vk == "eq") {
            a.valid.eq = read_expr(f, c->second);
          } else if (vk == "min") {
            a.valid.min = read_expr(f, c->second);
          } else if (vk == "max") {
            a.valid.max = read_expr(f, c->second);
          } else if (vk == "expr") {
            a.valid.check = read_expr(f, c->second);
          } else if (vk == "in-enum") {
            a.valid.in_enum = scalar(c->second) == "true";
          } else if (vk == "any-of") {
            if (!c->second.IsSequence()) fail(f, c->second, "any-of must be a list");
            const YAML::Node list = c->second;
            for (const YAML::Node& e : list) a.valid.any_of.push_back(read_expr(f, e));
          } else if (!ignored_key(vk)) {
            fail(f, c->first, "unknown key '" + vk + "' in valid");
          }
        }
      } else {
        a.valid.eq = read_expr(f, v);
      }
    } else if (a.instance && k == "pos") {
      a.pos = read_expr(f, v);
    } else if (a.instance && k == "io") {
      a.io = read_expr(f, v);
    } else if (a.instance && k == "value") {
      a.value = read_expr(f, v);
    } else {
      fail(f, it->first, "unknown key '" + k + "' in " + (a.instance ? "an instance" : "a field"));
    }
  }
  // The address of a within t.seq gives its index, so the third field without an id becomes
  // _unnamed2. An instance lives outside that vector and must not get here; its id comes from its
  // key.
  if (!a.instance && a.id.empty()) a.id = "_unnamed" + std::to_string(&a - t.seq.data());
  if (!is_identifier(a.id)) fail(f, n, "'" + a.id + "' is not a name (a to z, 0 to 9, _)");
  // The pairs are checked after the loop because repeat-expr or repeat-until may be written before
  // or after repeat.
  if (a.repeat == repeat_kind::count && !a.repeat_expr) fail(f, n, "repeat: expr needs repeat-expr");
  if (a.repeat == repeat_kind::until && !a.repeat_until)
    fail(f, n, "repeat: until needs repeat-until");
}

void reader::read_enum(ksy_file& f, type_def& t, const std::string& name, const YAML::Node& n) {
  if (!n.IsMap()) fail(f, n, "an enum must be a map of values to names");
  auto e = std::make_unique<enum_def>();
  e->name = name;
  // Built on the path of the enclosing type, which read_type has set before it reaches the enums.
  e->path = t.path + "::" + name;
  for (auto it = n.begin(); it != n.end(); ++it) {
    int64_t v = 0;
    if (!parse_integer(scalar(it->first), &v)) fail(f, it->first, "an enum's key must be a number");
    std::string label;
    // A value is either a bare name or a map whose id is the name, the form that leaves room for a
    // doc.
    if (it->second.IsMap()) {
      const YAML::Node enum_value = it->second;
      for (auto c = enum_value.begin(); c != enum_value.end(); ++c) {
        const std::string k = scalar(c->first);
        if (k == "id") {
          label = scalar(c->second);
        } else if (!ignored_key(k)) {
          fail(f, c->first, "unknown key '" + k + "' in an enum's value");
        }
      }
    } else {
      label = scalar(it->second);
    }
    if (!is_identifier(label)) fail(f, it->second, "an enum's value needs a name (a to z, 0 to 9, _)");
    // Kept both ways: from number to name, and from name to number.
    e->labels[v] = label;
    e->values.emplace(label, v);
  }
  t.enums.push_back(std::move(e));
}

// top is true for the root type of a file. A nested type may set its byte order, bit order and
// encoding, but id, file-extension, ks-opaque-types and imports are unknown keys there.
void reader::read_meta(ksy_file& f, type_def& t, const YAML::Node& n, bool top) {
  if (!n.IsMap()) fail(f, n, "meta must be a map");
  for (auto it = n.begin(); it != n.end(); ++it) {
    const std::string k = scalar(it->first);
    const YAML::Node v = it->second;
    if (k == "endian") {
      if (v.IsMap()) {
        t.order = endian::switched;
        for (auto c = v.begin(); c != v.end(); ++c) {
          const std::string ck = scalar(c->first);
          if (ck == "switch-on") {
            t.endian_on = read_expr(f, c->second);
          } else if (ck == "cases") {
            const YAML::Node cases = c->second;
            for (auto e = cases.begin(); e != cases.end(); ++e) {
              expression key;
              // As in a type switch, _ is left without a tree and stands for every other value.
              if (scalar(e->first) != "_") key = read_expr(f, e->first);
              const endian order = endian_word(scalar(e->second));
              if (order == endian::none) fail(f, e->second, "an endian case must be le or be");
              t.endian_cases.emplace_back(std::move(key), order);
            }
          } else if (!ignored_key(ck)) {
            fail(f, c->first, "unknown key '" + ck + "' in endian");
          }
        }
        // cases may be written before switch-on, so this waits for the end of the map.
        if (!t.endian_on) fail(f, v, "an endian switch needs switch-on");
      } else {
        t.order = endian_word(scalar(v));
        if (t.order == endian::none) fail(f, v, "endian must be le, be or a switch");
      }
    } else if (k == "bit-endian") {
      t.bit_order = endian_word(scalar(v));
      if (t.bit_order == endian::none) fail(f, v, "bit-endian must be le or be");
    } else if (k == "encoding") {
      t.encoding = scalar(v);
    } else if (top && k == "id") {
      f.id = scalar(v);
    } else if (top && k == "file-extension") {
      if (v.IsSequence()) {
        for (const YAML::Node& e : v) f.extensions.push_back(scalar(e));
      } else {
        f.extensions.push_back(scalar(v));
      }
    } else if (top && k == "ks-opaque-types") {
      f.opaque_types = scalar(v) == "true";
    } else if (top && k == "imports") {
      if (!v.IsSequence()) fail(f, v, "imports must be a list");
      for (const YAML::Node& e : v) {
        if (whole->files.size() >= static_cast<size_t>(max_imports)) fail(f, e, "too many imports");
        const std::string name = scalar(e);
        const std::string found = find_import(f, name);
        if (found.empty()) fail(f, e, "import '" + name + "' not found");
        // Reads the import to its end, with its own imports, before the next key. When files name
        // each other the pointer may be to a file still being read, so its id and types must not
        // be relied on here.
        f.imports.push_back(load(found, nullptr, &e, &f));
      }
    } else if (k == "title" || k == "application" || k == "xref" || k == "license" ||
               k == "ks-version" || k == "ks-debug" || k == "tags" || ignored_key(k)) {
    } else {
      fail(f, it->first, "unknown key '" + k + "' in meta");
    }
  }
}

// Reads t and, through types, everything nested in it. A null parent marks the root of a file, so
// for a nested type the caller must set name, path and parent first; the root takes its name and
// path from meta/id.
void reader::read_type(ksy_file& f, type_def& t, const YAML::Node& n, int depth) {
  if (!n.IsMap()) fail(f, n, "a type must be a map of its keys");
  if (depth > max_type_nesting) fail(f, n, "types nested too deeply");
  t.at = place{&f, n.Mark().line + 1, n.Mark().column + 1};
  t.file = &f;
  // meta first: the imports it names are types the rest may use.
  if (n["meta"]) read_meta(f, t, n["meta"], t.parent == nullptr);
  // Must come before the loop below: nested types and enums build their paths on t.path.
  if (t.parent == nullptr) {
    if (f.id.empty()) fail(f, n, "meta/id is missing");
    if (!is_identifier(f.id)) fail(f, n, "meta/id '" + f.id + "' is not a name (a to z, 0 to 9, _)");
    t.name = f.id;
    t.path = f.id;
  }
  for (auto it = n.begin(); it != n.end(); ++it) {
    const std::string k = scalar(it->first);
    const YAML::Node v = it->second;
    if (k == "meta" || ignored_key(k)) {
    } else if (k == "seq") {
      if (!v.IsSequence()) fail(f, v, "seq must be a list of fields");
      // Sized once before any field is read, so that the references handed to read_attribute stay
      // valid and it can work out a field's index.
      t.seq.resize(v.size());
      size_t i = 0;
      for (const YAML::Node& e : v) read_attribute(f, t, t.seq[i++], e);
    } else if (k == "instances") {
      if (!v.IsMap()) fail(f, v, "instances must be a map");
      for (auto c = v.begin(); c != v.end(); ++c) {
        attribute a;
        a.instance = true;
        // Set before the call so that read_attribute checks the key as a name, and again after it
        // because an id key inside the instance would have replaced it.
        a.id = scalar(c->first);
        read_attribute(f, t, a, c->second);
        a.id = scalar(c->first);
        t.instances.push_back(std::move(a));
      }
    } else if (k == "types") {
      if (!v.IsMap()) fail(f, v, "types must be a map");
      for (auto c = v.begin(); c != v.end(); ++c) {
        auto sub = std::make_unique<type_def>();
        sub->name = scalar(c->first);
        if (!is_identifier(sub->name)) fail(f, c->first, "'" + sub->name + "' is not a type name");
        sub->path = t.path + "::" + sub->name;
        sub->parent = &t;
        // The type is on the heap, so this reference survives the move into t.types and any growth
        // of that vector, as do the parent pointers of the types below it.
        type_def& ref = *sub;
        t.types.push_back(std::move(sub));
        read_type(f, ref, c->second, depth + 1);
      }
    } else if (k == "enums") {
      if (!v.IsMap()) fail(f, v, "enums must be a map");
      for (auto c = v.begin(); c != v.end(); ++c) read_enum(f, t, scalar(c->first), c->second);
    } else if (k == "params") {
      if (!v.IsSequence()) fail(f, v, "params must be a list");
      for (const YAML::Node& e : v) {
        param_def p;
        if (!e.IsMap()) fail(f, e, "a parameter must be a map");
        for (auto c = e.begin(); c != e.end(); ++c) {
          const std::string pk = scalar(c->first);
          if (pk == "id") {
            p.id = scalar(c->second);
          } else if (pk == "type") {
            p.type = scalar(c->second);
          } else if (pk == "enum") {
            p.enum_name = scalar(c->second);
          } else if (!ignored_key(pk)) {
            fail(f, c->first, "unknown key '" + pk + "' in a parameter");
          }
        }
        if (p.id.empty()) fail(f, e, "a parameter needs an id");
        t.params.push_back(std::move(p));
      }
    } else {
      fail(f, it->first, "unknown key '" + k + "'");
    }
  }
}

// Gives the path of the file for an import, or "" when there is none, which read_meta reports at
// the entry. A name without a leading / is looked for beside the importing file alone; one with it
// is searched for upwards and then in the given folders.
std::string reader::find_import(const ksy_file& importer, const std::string& name) const {
  // Found means that it opens for reading, so a file that is there but cannot be opened is passed
  // over.
  auto exists = [](const std::string& p) {
    const int h = file_open(p.c_str(), file_mode::read_only);
    if (h < 0) return false;
    file_close(h);
    return true;
  };
  const size_t slash = importer.path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : importer.path.substr(0, slash);
  if (name.empty()) return "";
  if (name[0] != '/') {
    const std::string p = dir + "/" + name + ".ksy";
    return exists(p) ? p : "";
  }
  // Nearest folder first, so that a checkout of a gallery works as it is.
  std::string d = dir;
  // From /g/image/sub, the name /common/word is tried as /g/image/sub/common/word.ksy, then under
  // /g/image, under /g, and last as /common/word.ksy, when d has become empty. A relative path
  // stops at its first part. The name brings its own /, so d needs none at its end.
  for (;;) {
    const std::string p = d + name + ".ksy";
    if (exists(p)) return p;
    const size_t up = d.rfind('/');
    if (up == std::string::npos || d.empty()) break;
    d = d.substr(0, up);
  }
  for (const std::string& folder : folders) {
    const std::string p = folder + name + ".ksy";
    if (exists(p)) return p;
  }
  return "";
}

const ksy_file* reader::load(const std::string& path, const std::string* text,
                             const YAML::Node* from, const ksy_file* importer) {
  // An import that cannot be read is reported at the line that names it, in the importing file;
  // the main template has no such line and gives its path. Both ways throw, so the code after a
  // call is not reached.
  auto fail_from = [&](const std::string& why) {
    if (from != nullptr && importer != nullptr) fail(*importer, *from, why);
    throw read_failure{path, why};
  };
  std::string bytes;
  file_identity id;
  if (text != nullptr) {
    bytes = *text;
  } else {
    int error = 0;
    const int h = file_open(path.c_str(), file_mode::read_only, &error);
    if (h < 0) fail_from(std::string("cannot open ") + path + ": " + std::strerror(error));
    files().identify_file(h, &id);
    const int64_t size = file_length(h);
    if (size > max_template_bytes) {
      // Closed by hand before each failure, as the throw would otherwise leave the handle open.
      file_close(h);
      fail_from(path + " is too large for a template");
    }
    // A negative length means that it could not be had. It is taken as 0, since a cast to size_t
    // would make it an enormous size.
    bytes.resize(static_cast<size_t>(size < 0 ? 0 : size));
    const bool whole_read = file_read_exactly(h, 0, bytes.data(), static_cast<int64_t>(bytes.size()));
    file_close(h);
    if (!whole_read) fail_from("cannot read " + path);
    // The entries in both lists were stored with size 0 too, so the size takes no part in telling
    // files apart.
    id.size = 0;
    for (const auto& [seen, file] : done)
      if (seen == id) return file;
    for (const auto& [open, file] : loading)
      if (open == id) return file;
  }
  auto f = std::make_unique<ksy_file>();
  f->path = path;
  ksy_file& ref = *f;
  // Added before its content is read, so the main file is the first in files and each import comes
  // after the file that first named it. The template owns it from here, and ref stays valid.
  whole->files.push_back(std::move(f));
  YAML::Node n;
  try {
    n = YAML::Load(bytes);
  } catch (const YAML::Exception& e) {
    // Caught here and not left to run_load, which knows the main path alone and would blame it for
    // bad YAML in an import.
    fail_at(path, e.mark.line + 1, e.mark.column + 1, e.msg);
  }
  // An empty file gives a null node, which is no map, and so ends here as well.
  if (!n.IsMap()) fail_at(path, 1, 1, "a template must be a map with meta and seq");
  // Must be in the list before read_type runs, or two files that import each other would be read
  // again and again. Text has no file identity, so it joins neither list.
  if (text == nullptr) loading.emplace_back(id, &ref);
  ref.root = std::make_unique<type_def>();
  read_type(ref, *ref.root, n, 0);
  if (text == nullptr) {
    // Each nested load removes the entry it added, so the last one is this file's.
    loading.pop_back();
    done.emplace_back(id, &ref);
  }
  return &ref;
}

namespace {

// Turns the reader's exceptions into a result: either loaded is set, or error is. On failure the
// half-read template is destroyed here with its files.
load_result run_load(const std::string& path, const std::string* text,
                     const std::vector<std::string>& folders) {
  load_result r;
  auto whole = std::make_unique<ksy_template>();
  reader rd;
  rd.whole = whole.get();
  rd.folders = folders;
  try {
    rd.load(path, text, nullptr, nullptr);
  } catch (const read_failure& e) {
    r.error = e.where + ": " + e.reason;
    return r;
  } catch (const YAML::Exception& e) {
    r.error = path + ":" + std::to_string(e.mark.line + 1) + ":" +
              std::to_string(e.mark.column + 1) + ": " + e.msg;
    return r;
  }
  // The template's own file first, wherever its imports were put.
  r.loaded = std::move(whole);
  return r;
}

}  // namespace

load_result load_template(const std::string& path, const std::vector<std::string>& folders) {
  return run_load(path, nullptr, folders);
}

// path need not exist. It appears in messages, and its folder is where the search for imports
// starts.
load_result load_template_text(const std::string& path, const std::string& text,
                               const std::vector<std::string>& folders) {
  return run_load(path, &text, folders);
}

}  // namespace morva::ksy
