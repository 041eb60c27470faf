// A structure template as it was read from its `.ksy` file: its types,
// their fields and instances, its enums and imports, each with the place in
// its file that an error names. Expressions are parsed once, here.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/ksy_expr.h"

namespace morva::ksy {

struct ksy_file;
struct type_def;

struct place {
  const ksy_file* file = nullptr;
  int line = 0;  // counted from 1
  int column = 0;
};

struct expression {
  std::shared_ptr<const expr> tree;  // none: not given
  std::string text;
  place at;
  explicit operator bool() const { return tree != nullptr; }
};

enum class endian { none, le, be, switched };

// A primitive the stream reads itself.
struct primitive {
  enum class kind { none, unsigned_int, signed_int, floating, bits, str, strz, bytes };
  kind k = kind::none;
  int width = 0;  // bytes; bits for `bits`
  endian order = endian::none;  // none: the type's own
};

struct switch_case;

// What `type:` names: a primitive, a user type with its arguments, or a
// switch of them.
struct type_ref {
  primitive prim;
  std::string user;  // "chunk", "png::chunk": resolved when read
  std::vector<expression> args;
  expression switch_on;
  std::vector<switch_case> cases;
  bool is_switch() const { return static_cast<bool>(switch_on); }
  bool is_user() const { return !user.empty(); }
};

struct switch_case {
  expression key;  // none: `_`
  type_ref type;
};

struct validation {
  expression eq, min, max, check;
  std::vector<expression> any_of;
  bool in_enum = false;
  bool given() const { return eq || min || max || check || !any_of.empty() || in_enum; }
};

enum class repeat_kind { none, count, eos, until };
enum class process_kind { none, zlib, xor_key, rol, ror, unknown };

// A seq field or an instance.
struct attribute {
  std::string id;
  place at;
  bool instance = false;
  type_ref type;
  bool has_type = false;
  expression size;
  bool size_eos = false;
  std::optional<std::string> contents;
  std::optional<int> terminator;
  bool include = false, consume = true, eos_error = true;
  std::optional<int> pad_right;
  std::string encoding;  // empty: the type's
  repeat_kind repeat = repeat_kind::none;
  expression repeat_expr, repeat_until;
  expression condition;  // `if`
  std::string enum_name;
  validation valid;
  process_kind process = process_kind::none;
  expression process_arg;
  std::string process_name;  // for a note on one it does not know
  expression pos, io, value;  // instances
};

struct enum_def {
  std::string name;
  std::string path;  // "png::color_type"
  std::map<int64_t, std::string> labels;
  std::map<std::string, int64_t> values;
};

struct param_def {
  std::string id;
  std::string type;
  std::string enum_name;
};

struct type_def {
  std::string name;
  std::string path;  // "png::chunk"
  place at;
  const type_def* parent = nullptr;  // lexically
  const ksy_file* file = nullptr;
  endian order = endian::none;  // none: inherited
  expression endian_on;         // with order == switched
  std::vector<std::pair<expression, endian>> endian_cases;
  endian bit_order = endian::none;
  std::string encoding;
  std::vector<param_def> params;
  std::vector<attribute> seq;
  std::vector<attribute> instances;
  std::vector<std::unique_ptr<type_def>> types;
  std::vector<std::unique_ptr<enum_def>> enums;

  const type_def* nested(const std::string& name) const;
  const enum_def* enumeration(const std::string& name) const;
  // The byte order, bit order and text encoding in force: its own or its
  // lexical parent's.
  endian byte_order() const;
  endian bit_endian() const;
  std::string text_encoding() const;
};

struct ksy_file {
  std::string path;
  std::string id;
  std::vector<std::string> extensions;
  bool opaque_types = false;
  std::unique_ptr<type_def> root;
  std::vector<const ksy_file*> imports;
};

// A template and every file it imports, which it owns.
struct ksy_template {
  std::vector<std::unique_ptr<ksy_file>> files;  // the template's own first
  const ksy_file& main() const { return *files.front(); }
  const type_def& root() const { return *files.front()->root; }
  // A type by the name a field of `from` gives it ("chunk",
  // "png::chunk", an imported template's id), looked up from `from`
  // outwards, then among the imports; none when nothing has that name.
  const type_def* find_type(const type_def& from, const std::string& name) const;
  const enum_def* find_enum(const type_def& from, const std::string& name) const;
  const enum_def* enum_by_path(const std::string& path) const;
};

// The reader's parts that need no YAML: a number as YAML writes one
// (decimal, 0x, 0o, 0b, with _), a primitive's name ("u4le", "b12",
// "strz"; kind::none for a user type's), and the arguments of
// "name(a, (b, c), "x,y")" split at their commas.
bool parse_integer(std::string s, int64_t* out);
primitive parse_primitive(const std::string& s);
std::vector<std::string> split_arguments(const std::string& s);

struct load_result {
  std::unique_ptr<ksy_template> loaded;  // none when it cannot be read
  std::string error;                     // "FILE:LINE:COL: reason"
};

// Reads the template at `path` through the host's files, with its imports:
// an absolute import ("/common/riff") is looked for under each folder
// above the importing file, nearest first, then under `template_folders`;
// a relative one beside the importing file.
load_result load_template(const std::string& path,
                          const std::vector<std::string>& template_folders = {});
// The same, from text given (for the fuzz target and the tests): imports
// are looked for as though the text were the file at `path`.
load_result load_template_text(const std::string& path, const std::string& text,
                               const std::vector<std::string>& template_folders = {});

}  // namespace morva::ksy
