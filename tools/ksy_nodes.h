// The interpreter's own structs, arrays and scopes (ksy_interp.cc holds
// the structs and arrays, ksy_read.cc the reading of one field).
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tools/ksy_interp.h"

namespace morva::ksy {

struct context {
  std::shared_ptr<const ksy_template> tpl;
  parse_limits limits;
  int64_t fields = 0;
  int instance_depth = 0;
  uint64_t started = 0;
  std::string over;  // once a budget is spent, why: every later read says it
  // Above 0 while an element already read is read again: charged once.
  int replaying = 0;
  std::map<const type_def*, std::optional<int64_t>> fixed_bits;
  // Names looked up once: the type or enum a template's text names, by
  // where that text is and the type it is read in.
  struct lookup_key {
    const void* text;
    const type_def* from;
    bool operator==(const lookup_key&) const = default;
  };
  struct lookup_hash {
    size_t operator()(const lookup_key& k) const {
      return std::hash<const void*>()(k.text) * 31 + std::hash<const void*>()(k.from);
    }
  };
  std::unordered_map<lookup_key, const void*, lookup_hash> found;
  const type_def* type_named(const type_def& from, const std::string& name);
  const enum_def* enum_named(const type_def& from, const std::string& name);
  // A failure when a budget is spent, after one more field `what`.
  value charge(const std::string& what);
  // The same, true when it is spent (`over` says why).
  bool spent(const std::string& what);
};

// One field or element as read: its value and where its bits lay.
struct slot {
  bool read = false;
  value val;
  int64_t start_bit = -1, end_bit = -1;  // in the stream it was read from
  std::shared_ptr<stream> io;
  std::string_view type_name;  // in the template, or a name of the interpreter's own
  std::string note;
  bool bits = false;
  // Long bytes are not kept: read again when an expression wants them.
  int64_t lazy_length = -1;
};

class struct_node;

class array_node : public ksy_array, public std::enable_shared_from_this<array_node> {
 public:
  array_node(std::weak_ptr<struct_node> owner, const attribute* a, std::shared_ptr<stream> io)
      : owner_(std::move(owner)), attr_(a), io_(std::move(io)) {}
  value size() override;
  value at(int64_t index) override;
  slot element(int64_t index);
  // Elements of varying size: reads on through element `until` or the
  // end, `budget` elements at most. Whether the end is reached.
  bool walk(int64_t until, int64_t budget = INT64_MAX);
  bool varying() const { return fixed_ < 0; }

  std::weak_ptr<struct_node> owner_;
  const attribute* attr_;
  std::shared_ptr<stream> io_;
  int64_t start_bit_ = 0;
  // Elements of one fixed size: element k read from start + k * fixed,
  // none read before it is asked for.
  int64_t fixed_ = -1;
  int64_t count_ = -1;  // repeat-expr's; for fixed sizes, the elements
  value overrun_;  // the failure of the first element past the stream's end
  std::unordered_map<int64_t, slot> cache_;

  // Elements of other sizes are read in turn, only as far as asked for;
  // what is kept of them is where every mark_every-th starts, and the few
  // read last. Any other is read again from the mark before it.
  static constexpr int64_t mark_every = 64;
  std::vector<stream::place> marks_;
  stream::place next_;   // where element known_ starts
  int64_t known_ = 0;    // the elements read so far
  bool done_ = false;
  bool walking_ = false;
  slot failed_;          // the last element, when it failed
  int64_t end_bit_ = -1;  // once done
  std::string_view first_type_;

 private:
  struct recent {
    int64_t index = -1;
    slot s;
    stream::place end;
  };
  static constexpr size_t kept_recent = 64;
  std::vector<recent> recent_ = std::vector<recent>(kept_recent);
  const recent* recent_of(int64_t index) const {
    const recent& r = recent_[static_cast<size_t>(index) % kept_recent];
    return r.index == index ? &r : nullptr;
  }
  void keep(int64_t index, const slot& s, const stream::place& end) {
    recent& r = recent_[static_cast<size_t>(index) % kept_recent];
    r.index = index;
    r.s = s;
    r.end = end;
  }
  slot read_again(int64_t index);
};

class struct_node : public ksy_struct, public std::enable_shared_from_this<struct_node> {
 public:
  struct_node(std::shared_ptr<context> ctx, const type_def* t, std::shared_ptr<stream> io,
              std::weak_ptr<struct_node> parent, std::weak_ptr<struct_node> root, int depth);
  value member(std::string_view id) override;
  value parent() override;
  value root() override;
  value io() override;
  value size_of() override;
  value size_of_member(std::string_view id) override;
  std::string type_name() const override { return type_->name; }

  // Reads the seq through field `index`; false when a field before it
  // failed or could not be placed. Through the last field, an array of
  // varying size that ends it is read to its end.
  bool read_through(size_t index);
  // Where a field ends, an array of varying size read to its end for it.
  static int64_t end_of(slot& s);
  const slot& seq_slot(size_t i) const { return seq_[i]; }
  slot& instance_slot(size_t i);
  // The failure that stopped the seq, if one did.
  const value& stop() const { return stop_; }
  value byte_order(bool* little);

  std::shared_ptr<context> ctx_;
  const type_def* type_;
  std::shared_ptr<stream> io_;
  std::weak_ptr<struct_node> parent_, root_;
  int depth_;
  int64_t start_bit_;
  std::vector<std::pair<std::string, value>> params_;

 private:
  void read_next();
  // The array of varying size the seq reached last, read to its end: what
  // comes after it starts there.
  void settle();
  std::vector<slot> seq_;
  size_t open_ = SIZE_MAX;  // that array's field, while it is not
  size_t next_ = 0;
  value stop_;
  std::vector<slot> inst_;
  std::vector<bool> busy_;
  int order_ = -1;  // -1 not yet known, 0 big, 1 little
};

// Names in an expression of a field of `self`.
class scope_of : public ksy_scope {
 public:
  explicit scope_of(struct_node* self, const value* underscore = nullptr, int64_t index = -1)
      : self_(self), underscore_(underscore), index_(index) {}
  value name(std::string_view id) override;
  value enum_label(const std::vector<std::string>& path, std::string_view label) override;
  value cast(const value& v, std::string_view type) override;
  value size_of_type(std::string_view type) override;
  value bit_size_of_type(std::string_view type) override;
  value size_of_name(std::string_view id) override { return self_->size_of_member(id); }

 private:
  struct_node* self_;
  const value* underscore_;
  int64_t index_;
};

// Reading one field: in ksy_read.cc.
value eval_in(struct_node& self, const expression& e, const value* underscore = nullptr,
              int64_t index = -1);
// One value of `a` (an element, when it repeats) from `io` at its
// position; `out` gets what the field pane shows of it.
void read_one(struct_node& self, const attribute& a, const std::shared_ptr<stream>& io, int64_t index,
              slot* out);
// Reads `a` whole into `out`: one value, or an array of them.
void read_field(struct_node& self, const attribute& a, const std::shared_ptr<stream>& io, slot* out);
// The fixed size of a type in bits; none when its fields vary.
std::optional<int64_t> fixed_bits_of(context& ctx, const type_def& t);
std::optional<int64_t> fixed_bits_of(context& ctx, const type_def& owner, const attribute& a);
value materialize(const slot& s);
// Whether a type reads bit fields in its own stream, itself or in a type it
// holds in place.
bool holds_bits(context& ctx, const type_def& t, int depth = 0);

}  // namespace morva::ksy
