// The values of a structure template's expressions and fields: what an
// expression reads (fields, parameters, instances, streams, enums) and what
// it gives. Structs, arrays and streams are handles to what the
// interpreter reads lazily, so an expression never reads more of the file
// than it names. A failure is a value too (`kind::error`), carried out of
// whatever used it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morva::ksy {

class ksy_struct;
class ksy_array;
class ksy_stream;

struct value {
  enum class kind {
    none,        // null: a field not read (an `if` that did not hold)
    boolean,
    integer,     // `integer` below; `unsigned_64` for a u8 above INT64_MAX
    floating,
    bytes,       // `text` holds the bytes
    text,        // a string, UTF-8
    enumerated,  // `integer` with the enum's path in `enum_path`
    structure,   // `object`
    array,       // `items`
    stream,      // `io`
    error,       // `text` holds the reason
  };
  kind k = kind::none;
  bool boolean = false;
  int64_t integer = 0;
  bool unsigned_64 = false;  // `integer`'s bits read as uint64_t
  double floating = 0;
  std::string text;
  std::string enum_path;  // "png::color_type": the enum's type path and name
  std::shared_ptr<ksy_struct> object;
  std::shared_ptr<ksy_array> items;
  std::shared_ptr<ksy_stream> io;

  static value none() { return {}; }
  static value of_bool(bool b) {
    value v;
    v.k = kind::boolean;
    v.boolean = b;
    return v;
  }
  static value of_int(int64_t i) {
    value v;
    v.k = kind::integer;
    v.integer = i;
    return v;
  }
  static value of_uint64(uint64_t u) {
    value v;
    v.k = kind::integer;
    v.integer = static_cast<int64_t>(u);
    v.unsigned_64 = u > static_cast<uint64_t>(INT64_MAX);
    return v;
  }
  static value of_float(double f) {
    value v;
    v.k = kind::floating;
    v.floating = f;
    return v;
  }
  static value of_bytes(std::string b) {
    value v;
    v.k = kind::bytes;
    v.text = std::move(b);
    return v;
  }
  static value of_text(std::string t) {
    value v;
    v.k = kind::text;
    v.text = std::move(t);
    return v;
  }
  static value of_enum(int64_t i, std::string path) {
    value v;
    v.k = kind::enumerated;
    v.integer = i;
    v.enum_path = std::move(path);
    return v;
  }
  static value failure(std::string reason) {
    value v;
    v.k = kind::error;
    v.text = std::move(reason);
    return v;
  }
  bool failed() const { return k == kind::error; }
};

// A struct as the interpreter reads it: a field, a parameter or an
// instance by its id (read when first asked), its parent and root, the
// stream it was read from, and its own size once read.
class ksy_struct {
 public:
  virtual ~ksy_struct() = default;
  // The member named `id`: a seq field, an instance or a parameter; an
  // error value when there is none or it cannot be read.
  virtual value member(std::string_view id) = 0;
  virtual value parent() = 0;  // `_parent`: none for the root
  virtual value root() = 0;    // `_root`
  virtual value io() = 0;      // `_io`
  virtual value size_of() = 0;  // `_sizeof`
  // `field._sizeof` of a member that is no struct: the bytes it was read
  // from.
  virtual value size_of_member(std::string_view id) {
    return value::failure("no size known for `" + std::string(id) + "`");
  }
  // The type's name as the template gives it, for errors and `.as<T>`.
  virtual std::string type_name() const = 0;
};

// An array of a repeated field: its elements read as they are asked for.
class ksy_array {
 public:
  virtual ~ksy_array() = default;
  // The count of elements, read to the end when the repeat needs it (an
  // error value when that fails).
  virtual value size() = 0;
  virtual value at(int64_t index) = 0;
};

// A stream (`_io`): the file, a sized substream, or a processed one.
class ksy_stream {
 public:
  virtual ~ksy_stream() = default;
  virtual int64_t pos() const = 0;
  virtual int64_t size() const = 0;
  virtual bool eof() const = 0;
};

// What a name means where an expression is evaluated: the struct it is in,
// `_` in a repeat-until, `_index` in a repeat, the enums and types it may
// name, and `.as<T>`, `sizeof<T>`.
class ksy_scope {
 public:
  virtual ~ksy_scope() = default;
  // A bare name: a member of the current struct, `_root`, `_parent`, `_io`,
  // `_`, `_index`, `_sizeof`, `_on` (in a switch); an error value when it
  // names nothing here.
  virtual value name(std::string_view id) = 0;
  // `path::label` of an enum (`path` as written: "color_type", or
  // "png::color_type"; an empty first element for one written from the
  // root, `::png::color_type::rgb`): the enum value, or an error.
  virtual value enum_label(const std::vector<std::string>& path, std::string_view label) = 0;
  // `v.as<type>`: the value as a struct of that type, or an error. (The
  // evaluator casts to a primitive type, `u4`, `f8`, `str`, `bytes`, itself.)
  virtual value cast(const value& v, std::string_view type) = 0;
  // `sizeof<type>`: the fixed size in bytes of a type, or an error when it
  // has none.
  virtual value size_of_type(std::string_view type) = 0;
  // `bitsizeof<type>`: the same in bits (a type of bit fields may end inside
  // a byte).
  virtual value bit_size_of_type(std::string_view type) {
    value v = size_of_type(type);
    if (v.k == value::kind::integer && !v.unsigned_64 && v.integer >= 0 && v.integer <= INT64_MAX / 8)
      v.integer *= 8;
    return v;
  }
  // `name._sizeof` of a bare name that is no struct: the bytes that member
  // of the current struct was read from.
  virtual value size_of_name(std::string_view id) {
    return value::failure("no size known for `" + std::string(id) + "`");
  }
};

}  // namespace morva::ksy
