// The interpreter of structure templates: a file's fields read lazily,
// as far as they are asked for, and the tree of them for the field pane
// and the dump.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "tools/ksy_model.h"
#include "tools/ksy_stream.h"
#include "tools/ksy_value.h"

namespace morva::ksy {

// What stops a template that never ends: a repeat-until that never holds,
// instances that point at each other, a type that holds itself.
struct parse_limits {
  int max_depth = 96;                // structs within structs, instances within instances
  int64_t max_fields = 100'000'000;  // fields and elements read in all
  uint64_t max_ms = 60'000;          // with a clock
  std::function<uint64_t()> clock;   // none: no limit of time
  // An array of elements of varying size read only as far as it is asked
  // for (the pane); else to its end when it is reached (the dump), which
  // places what comes after it at once.
  bool lazy_arrays = false;
};

// The root struct of the template's first type over `io`.
std::shared_ptr<ksy_struct> parse(std::shared_ptr<const ksy_template> tpl,
                                  std::shared_ptr<stream> io, parse_limits limits = {});

// One field as the pane and the dump show it.
struct field_node {
  std::string id;
  std::string path;  // "ihdr.width", "chunks[3].len"
  bool instance = false;
  // Where its bits lie in the file (-1 for a value, or for a field of a
  // stream a process made), and how many (-1 for a value).
  int64_t bit_offset = -1;
  int64_t bit_size = -1;
  bool bits = false;  // a bit field: its size shown in bits
  value val;          // a struct's or an array's handle, read on demand
  std::string type_name;  // "u4be", "b3", "str", "bytes", "chunk"
  std::string note;       // "unsupported process foo(2)" for a construct not known
  // The bytes of a long field not kept whole: its first bytes, for a
  // preview, and its whole length.
  std::string preview;
  int64_t length = -1;
  bool failed() const { return val.failed(); }
};

// The fields of a struct read by this interpreter: its seq fields, then
// its instances, each read when asked for. `path` is the struct's own.
int field_count(ksy_struct& s);
field_node field_at(ksy_struct& s, int index, const std::string& path);
// An array's elements; `path` is the array's.
field_node element_at(ksy_array& a, int64_t index, const std::string& path);

// How far an array's elements are read: the first `known`, and whether
// they are all; where the reading reached in the file (-1: not in it).
struct array_extent {
  int64_t known = 0;
  bool whole = true;
  int64_t reached = -1;
};
array_extent extent_of(ksy_array& a);
// Reads an array's elements on through element `until` (or its end),
// `budget` of them at most.
array_extent read_on(ksy_array& a, int64_t until, int64_t budget);
// Whether seq field `index` of a struct lies after an array read only in
// part (for the pane, with lazy arrays): placing it would read that array
// to its end. `*array` names the array's field index, `*id` field index's id.
bool waits_on_array(ksy_struct& s, int index, int* array, std::string* id);

// The failure that cut a struct's seq or an array short, read as far as
// it takes to know; none for a field that is neither, or that ended.
value stop_within(const field_node& f);

// The name of an enum value's label; empty when the enum has none for it.
std::string enum_label_of(const ksy_template& tpl, const value& v);

}  // namespace morva::ksy
