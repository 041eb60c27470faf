/*
 * Reads a binary stream into structs and arrays as a template lays them out, on demand rather than
 * all at once. parse() makes the root struct without reading a field; a struct then reads its seq
 * fields strictly in order, as each begins where the one before ended, while an instance is
 * evaluated by itself and its slot kept. Expressions come back into the structs through scope_of,
 * so reading one field can set off the reading of others, and the busy_ and walking_ flags break
 * the loops this could make. The nodes share a context that counts the fields read against the
 * limits and caches name lookups. From field_count() on, the functions turn slots into field_node
 * records for a caller that walks the tree.
 */
#include "tools/ksy_interp.h"

#include <charconv>

#include "tools/ksy_nodes.h"

namespace morva::ksy {

namespace {

constexpr int64_t clock_every = 4096;  // fields read between looks at the clock
constexpr size_t max_cached_elements = 4096;

value of_struct(std::shared_ptr<struct_node> s) {
  value v;
  v.k = value::kind::structure;
  v.object = std::move(s);
  return v;
}

}  // namespace

// The form of spent() for code that passes failures on as values; the failure carries the text of
// the limit that was met.
value context::charge(const std::string& what) {
  return spent(what) ? value::failure(over) : value::none();
}

// Counts one field and tells whether reading must stop. Once `over` is set it stays set, so later
// calls fail at once with the first reason, even in a replay. While `replaying` is above zero
// nothing is counted, as those elements were paid for when first walked. With a clock given, the
// time is looked at on fields 4096, 8192 and so on.
bool context::spent(const std::string& what) {
  if (!over.empty()) return true;
  if (replaying > 0) return false;
  ++fields;
  if (fields > limits.max_fields) {
    over = "more than " + std::to_string(limits.max_fields) + " fields read (at " + what + ")";
  } else if (limits.clock && fields % clock_every == 0 &&
             limits.clock() - started > limits.max_ms) {
    over = "more than " + std::to_string(limits.max_ms / 1000) + " s spent reading (at " + what +
           ")";
  }
  return !over.empty();
}

// The cache key is the address of the name, not its text, so callers must pass a string that lives
// as long as the context, such as one in the template, and not a temporary. A name that was not
// found is cached too, as null, and is not searched for again.
const type_def* context::type_named(const type_def& from, const std::string& name) {
  auto [it, fresh] = found.try_emplace(lookup_key{&name, &from}, nullptr);
  if (fresh) it->second = tpl->find_type(from, name);
  return static_cast<const type_def*>(it->second);
}

// Shares the map of type_named(), whose entries do not tell a type from an enum: the same string
// object must not be looked up as both, or the cast would be to the wrong type.
const enum_def* context::enum_named(const type_def& from, const std::string& name) {
  auto [it, fresh] = found.try_emplace(lookup_key{&name, &from}, nullptr);
  if (fresh) it->second = tpl->find_enum(from, name);
  return static_cast<const enum_def*>(it->second);
}

// The struct begins where the stream stands now, so the caller must place the stream first.
// start_bit_ is taken from the member io_ because the parameter has been moved from by then, which
// needs io_ to be declared before start_bit_. The slot vectors get their full size here, so
// references to slots stay valid.
struct_node::struct_node(std::shared_ptr<context> ctx, const type_def* t, std::shared_ptr<stream> io,
                         std::weak_ptr<struct_node> parent, std::weak_ptr<struct_node> root,
                         int depth)
    : ctx_(std::move(ctx)),
      type_(t),
      io_(std::move(io)),
      parent_(std::move(parent)),
      root_(std::move(root)),
      depth_(depth),
      start_bit_(io_->bit_pos()),
      seq_(t->seq.size()),
      inst_(t->instances.size()),
      busy_(t->instances.size(), false) {}

// Settles the byte order on first use and keeps it in order_ (below 0: not known yet, 1: little,
// 0: big). A failure is not kept, so a later call tries again.
value struct_node::byte_order(bool* little) {
  if (order_ < 0) {
    endian e = type_->order;
    if (e == endian::none) e = type_->byte_order();
    // A switch that is not this type's own is not evaluated here, since its expression belongs to
    // another struct's fields. It becomes `none`, and the parent is asked for what it decided.
    if (type_->order != endian::switched && e == endian::switched) e = endian::none;
    if (e == endian::switched) {
      const value on = eval_in(*this, type_->endian_on);
      if (on.failed()) return on;
      for (const auto& [key, order] : type_->endian_cases) {
        // A case without a key matches whatever the value is, and the first match wins, so cases
        // listed after it are not reached.
        const value hit = key ? equal_values(on, eval_in(*this, key)) : value::of_bool(true);
        if (hit.k == value::kind::boolean && hit.boolean) {
          e = order;
          break;
        }
      }
      if (e == endian::switched) return value::failure("no endian for this value of switch-on");
    }
    if (e == endian::none) {
      auto p = parent_.lock();
      if (p == nullptr) return value::failure("no endian given (meta/endian)");
      bool pl = false;
      const value r = p->byte_order(&pl);
      if (r.failed()) return r;
      e = pl ? endian::le : endian::be;
    }
    order_ = e == endian::le ? 1 : 0;
  }
  *little = order_ == 1;
  return value::none();
}

// Finishes the array that read_next() left open, because the next field begins at its end. The
// stream is moved there by hand, as walk() puts it back where it was.
void struct_node::settle() {
  if (open_ == SIZE_MAX) return;
  slot& s = seq_[open_];
  // Cleared before the walk, so that an element's expression which reads on in this struct does
  // not settle the same array again.
  open_ = SIZE_MAX;
  auto& arr = static_cast<array_node&>(*s.val.items);
  arr.walk(INT64_MAX);
  s.end_bit = arr.end_bit_;
  if (s.type_name.empty()) s.type_name = arr.first_type_;
  io_->go(arr.next_);
  if (arr.failed_.val.failed()) stop_ = arr.failed_.val;
}

// The bit where a slot ends, or a negative number when that is not known. An array of varying size
// has no end until it is walked, so asking may read all of it.
int64_t struct_node::end_of(slot& s) {
  if (s.end_bit < 0 && s.val.k == value::kind::array) {
    auto* arr = dynamic_cast<array_node*>(s.val.items.get());
    if (arr != nullptr && arr->varying()) {
      arr->walk(INT64_MAX);
      s.end_bit = arr->end_bit_;
    }
  }
  return s.end_bit;
}

// Reads the next seq field. stop_ has two forms: a failure, after which nothing more is read, and
// a mere text, after which the remaining fields are marked as read with that text as their note
// and no value.
void struct_node::read_next() {
  settle();
  if (stop_.failed()) return;
  // next_ moves on before the read, so an expression of this field that names the field itself
  // finds it already passed and does not start it again.
  const size_t i = next_++;
  slot& s = seq_[i];
  const attribute& a = type_->seq[i];
  if (!stop_.failed() && !stop_.text.empty()) {
    // An earlier field of no known size: nothing after it can be placed.
    s.read = true;
    s.note = stop_.text;
    return;
  }
  read_field(*this, a, io_, &s);
  if (s.val.failed()) {
    stop_ = s.val;
  } else if (s.val.k == value::kind::structure || s.val.k == value::kind::array) {
    // A struct or an array read in place ends where its own failure was.
    value inner = value::none();
    if (s.val.k == value::kind::structure) {
      inner = static_cast<struct_node&>(*s.val.object).stop();
    } else {
      auto& arr = static_cast<array_node&>(*s.val.items);
      // An array of varying size stays unread here, so that asking for it costs nothing until its
      // elements, its size or a later field are wanted; settle() then closes it.
      if (arr.varying() && !arr.done_) open_ = i;
      if (arr.varying() && arr.done_) inner = arr.failed_.val;
      if (!arr.varying()) inner = arr.overrun_;
    }
    if (inner.failed()) stop_ = inner;
  }
  // A field with a note, no lazy length and no end leaves the start of the next one unknown. Only
  // the text is set: this field is no failure, but the ones after it cannot be placed.
  if (!s.note.empty() && s.lazy_length < 0 && s.end_bit < 0) stop_.text = "unsupported after " + a.id;
}

// Reads up to and including field `index`, and tells whether it was reached with no failure so
// far. Passing seq_.size() reads everything and also closes a last open array; the result is then
// false even on success, so such callers look at stop_ instead.
bool struct_node::read_through(size_t index) {
  while (next_ <= index && next_ < seq_.size() && !stop_.failed()) read_next();
  if (index >= seq_.size()) settle();
  return next_ > index && !stop_.failed();
}

// Evaluates an instance once and returns its slot. The work is done in a local slot that is moved
// in at the end, so it also replaces the "needs itself" failure that a nested call may have left
// there.
slot& struct_node::instance_slot(size_t i) {
  slot& s = inst_[i];
  if (s.read) return s;
  const attribute& a = type_->instances[i];
  if (busy_[i]) {
    s.val = value::failure("instance " + a.id + " needs itself");
    s.read = true;
    return s;
  }
  // This failure is left unmarked as read: the depth depends on who asks, and a later demand from
  // a shallower place evaluates the instance afresh.
  if (ctx_->instance_depth >= ctx_->limits.max_depth) {
    s.val = value::failure("instances nested more than " + std::to_string(ctx_->limits.max_depth) +
                           " deep (at " + a.id + ")");
    return s;
  }
  busy_[i] = true;
  ++ctx_->instance_depth;
  slot got;
  const value charged = ctx_->charge(a.id);
  if (charged.failed()) {
    got.val = charged;
  } else if (a.condition) {
    const value c = eval_in(*this, a.condition);
    if (c.failed()) {
      got.val = c;
    } else if (!(c.k == value::kind::boolean ? c.boolean : c.integer != 0)) {
      // A condition that does not hold marks the slot as read with no value, which skips all the
      // reading below.
      got.read = true;
    }
  }
  if (!got.read && !got.val.failed()) {
    if (a.value) {
      got.val = eval_in(*this, a.value);
      if (!got.val.failed() && !a.enum_name.empty() && got.val.k == value::kind::integer) {
        const enum_def* e = ctx_->enum_named(*type_, a.enum_name);
        if (e != nullptr) got.val = value::of_enum(got.val.integer, e->path);
      }
      // node_of() knows computed values by this type name and gives them no place in the stream.
      got.type_name = "value";
    } else {
      std::shared_ptr<stream> io = io_;
      value problem = value::none();
      if (a.io) {
        const value v = eval_in(*this, a.io);
        auto st = v.k == value::kind::stream ? std::dynamic_pointer_cast<stream>(v.io) : nullptr;
        if (v.failed()) problem = v;
        else if (st == nullptr) problem = value::failure("io of " + a.id + " is not a stream");
        else io = st;
      }
      int64_t at = -1;
      if (!problem.failed() && a.pos) {
        const value p = eval_in(*this, a.pos);
        if (p.failed()) problem = p;
        else if (p.k != value::kind::integer) problem = value::failure("pos of " + a.id + " is not a number");
        else at = p.integer;
      }
      // Without a pos the instance follows the seq, so the seq must be read first to learn where
      // it ends.
      if (!problem.failed() && at < 0 && !a.pos) {
        read_through(seq_.size());
        at = io_->pos();
      }
      // A pos equal to the size is let through: in a stream of 100 bytes, 100 is the empty place
      // at the end and 101 fails.
      if (!problem.failed() && at > io->size())
        problem = value::failure("pos " + std::to_string(at) + " is past the end of its stream (" +
                                 std::to_string(io->size()) + " bytes)");
      if (problem.failed()) {
        got.val = problem;
      } else {
        // The read goes through a view, as the place of io_ belongs to the seq fields still to
        // come.
        read_field(*this, a, io->view_at(at), &got);
      }
    }
  }
  --ctx_->instance_depth;
  busy_[i] = false;
  got.read = true;
  inst_[i] = std::move(got);
  return inst_[i];
}

// Looks among the seq fields, then the instances, then the parameters, so an earlier group hides a
// same-named entry of a later one. The result of read_through() is not used: a field read before
// the struct stopped still gives its value, and only one that was not reached gives the failure.
value struct_node::member(std::string_view id) {
  for (size_t i = 0; i < type_->seq.size(); ++i) {
    if (type_->seq[i].id != id) continue;
    read_through(i);
    if (next_ <= i) return stop_.failed() ? stop_ : value::failure(std::string(id) + " was not read");
    return materialize(seq_[i]);
  }
  for (size_t i = 0; i < type_->instances.size(); ++i)
    if (type_->instances[i].id == id) return materialize(instance_slot(i));
  for (const auto& [name, v] : params_)
    if (name == id) return v;
  return value::failure(type_->name + " has no field " + std::string(id));
}

value struct_node::parent() {
  auto p = parent_.lock();
  return p ? of_struct(p) : value::none();
}

// The struct made by parse() has an empty root_ and so is its own root. shared_from_this() needs
// the struct to be held by a shared_ptr.
value struct_node::root() {
  auto r = root_.lock();
  return r ? of_struct(r) : of_struct(shared_from_this());
}

value struct_node::io() {
  value v;
  v.k = value::kind::stream;
  v.io = io_;
  return v;
}

// Measures from the start to the end of the last field that has one, passing over fields without
// an end. Part bytes round up: 12 bits give (12 + 7) / 8 = 2 bytes.
value struct_node::size_of() {
  read_through(seq_.size());
  if (stop_.failed()) return stop_;
  int64_t end = start_bit_;
  for (size_t i = seq_.size(); i-- > 0;)
    if (seq_[i].end_bit >= 0) {
      end = seq_[i].end_bit;
      break;
    }
  return value::of_int((end - start_bit_ + 7) / 8);
}

value struct_node::size_of_member(std::string_view id) {
  slot* s = nullptr;
  for (size_t i = 0; i < type_->seq.size() && s == nullptr; ++i)
    if (type_->seq[i].id == id && read_through(i)) s = &seq_[i];
  for (size_t i = 0; i < type_->instances.size() && s == nullptr; ++i)
    if (type_->instances[i].id == id) s = &instance_slot(i);
  if (s != nullptr) end_of(*s);
  if (s == nullptr || s->start_bit < 0 || s->end_bit < s->start_bit)
    return value::failure("no size known for " + std::string(id));
  if (s->val.failed()) return s->val;
  return value::of_int((s->end_bit - s->start_bit + 7) / 8);
}

// While the array is being walked, as when a repeat condition asks for its size, this gives the
// count so far; otherwise it reads to the end.
value array_node::size() {
  if (!varying()) return value::of_int(count_);
  if (!walking_) walk(INT64_MAX);
  return value::of_int(known_);
}

// Reads elements until number `until` is known, the array ends or `budget` elements have been
// taken, and tells whether the array is done. Each call goes on from next_. A nested call, or one
// after the owner is gone, reads nothing and returns false.
bool array_node::walk(int64_t until, int64_t budget) {
  if (!varying() || done_) return true;
  if (walking_) return false;
  auto owner = owner_.lock();
  if (owner == nullptr) return false;
  walking_ = true;
  const attribute& a = *attr_;
  // Elements are read where the array's stream is, as its expressions
  // (_io.pos, _io.eof) expect: the stream is put back after.
  const stream::place back = io_->where();
  io_->go(next_);
  for (; !done_ && known_ <= until && budget > 0; --budget) {
    const int64_t k = known_;
    if ((count_ >= 0 && k >= count_) || (a.repeat == repeat_kind::eos && io_->eof())) {
      done_ = true;
      break;
    }
    // A place is kept for each mark_every-th element, so that read_again() can start near an
    // element instead of at the first; it counts on marks_[n] being the start of element n *
    // mark_every.
    if (k % mark_every == 0) marks_.push_back(io_->where());
    slot e;
    if (owner->ctx_->spent(a.id)) {
      e.val = value::failure(owner->ctx_->over);
      e.start_bit = io_->bit_pos();
    } else {
      read_one(*owner, a, io_, k, &e);
      // An element whose own read stopped ends the array there: nothing
      // after it can be placed.
      if (e.val.k == value::kind::structure && static_cast<struct_node&>(*e.val.object).stop().failed())
        done_ = true;
      // With eos or until, an element of no size would come back forever at the same place. A
      // count ends by itself and is exempt.
      if (!done_ && !e.val.failed() && a.repeat != repeat_kind::count && e.end_bit == e.start_bit && e.note.empty())
        e.val = value::failure("element " + std::to_string(k) + " of " + a.id +
                               " reads nothing: the repeat would not end");
    }
    // A failing element is counted too, so it can be shown as the last one, at index known_ - 1.
    ++known_;
    if (first_type_.empty()) first_type_ = e.type_name;
    if (e.val.failed()) {
      failed_ = e;
      done_ = true;
    } else if (!done_ && a.repeat == repeat_kind::until) {
      const value current = materialize(e);
      // The condition sees the element just read as `_` and its number as `_index`; the element
      // that meets it still belongs to the array.
      const value holds = eval_in(*owner, a.repeat_until, &current, k);
      if (holds.failed()) {
        e.val = holds;
        failed_ = e;
        done_ = true;
      } else if (holds.k == value::kind::boolean ? holds.boolean : holds.integer != 0) {
        done_ = true;
      }
    }
    keep(k, e, io_->where());
  }
  next_ = io_->where();
  if (done_) end_bit_ = io_->bit_pos();
  io_->go(back);
  walking_ = false;
  return done_;
}

// Reads an element that walk() has already passed, whose slot may have been dropped since. The
// index must be below known_, or there may be no mark for it. If mark_every were 64, index 130
// would start at mark 2, element 128, and read 128, 129 and 130, unless 129 is still among the
// recent ones.
slot array_node::read_again(int64_t index) {
  if (const recent* r = recent_of(index)) return r->s;
  auto owner = owner_.lock();
  slot got;
  if (owner == nullptr) {
    got.val = value::failure("the struct of " + attr_->id + " is gone");
    return got;
  }
  // From the element before, when it is one of the last read; else from
  // the mark before.
  int64_t from = index / mark_every * mark_every;
  stream::place at = marks_[static_cast<size_t>(index / mark_every)];
  if (const recent* r = index > from ? recent_of(index - 1) : nullptr) {
    from = index;
    at = r->end;
  }
  const stream::place back = io_->where();
  // Keeps spent() from charging the same elements twice; it must be lowered again on every way
  // out.
  ++owner->ctx_->replaying;
  for (int64_t k = from; k <= index; ++k) {
    io_->go(at);
    slot e;
    read_one(*owner, *attr_, io_, k, &e);
    at = io_->where();
    keep(k, e, at);
    if (k == index) got = std::move(e);
  }
  --owner->ctx_->replaying;
  io_->go(back);
  return got;
}

// Gives a copy of the slot, so dropping cached elements cannot harm a caller. A varying array is
// walked as far as the index before the range is checked, since its length may not be known
// sooner.
slot array_node::element(int64_t index) {
  if (varying() && !done_ && index >= known_ && !walking_) walk(index);
  if (index < 0 || index >= (varying() ? known_ : count_)) {
    slot s;
    s.val = value::failure("index " + std::to_string(index) + " out of range of " + attr_->id);
    return s;
  }
  if (varying()) {
    if (done_ && index == known_ - 1 && failed_.val.failed()) return failed_;
    return read_again(index);
  }
  if (auto it = cache_.find(index); it != cache_.end()) return it->second;
  auto owner = owner_.lock();
  slot s;
  if (owner == nullptr) {
    s.val = value::failure("the struct of " + attr_->id + " is gone");
    return s;
  }
  // Elements of equal size are placed by arithmetic, with no need to read those before: with
  // start_bit_ 800 and fixed_ 12, element 3 is at byte 100 + 36 = 136.
  auto view = io_->view_at(start_bit_ / 8 + index * fixed_);
  s.val = owner->ctx_->charge(attr_->id);
  if (!s.val.failed()) read_one(*owner, *attr_, view, index, &s);
  // The whole cache is dropped when full, which bounds the memory; an element read again after
  // that is charged again.
  if (cache_.size() >= max_cached_elements) cache_.clear();
  cache_.emplace(index, s);
  return s;
}

value array_node::at(int64_t index) { return materialize(element(index)); }

// The built-in names come before the struct's own fields. `_` and `_index` count as such only
// where the expression was given them; elsewhere they are looked up as ordinary members.
value scope_of::name(std::string_view id) {
  if (id == "_root") return self_->root();
  if (id == "_parent") return self_->parent();
  if (id == "_io") return self_->io();
  if (id == "_sizeof") return self_->size_of();
  if (id == "_" && underscore_ != nullptr) return *underscore_;
  if (id == "_index" && index_ >= 0) return value::of_int(index_);
  return self_->member(id);
}

value scope_of::enum_label(const std::vector<std::string>& path, std::string_view label) {
  auto name = [&path] {
    std::string n;
    for (const std::string& p : path)
      if (!p.empty()) n += (n.empty() ? "" : "::") + p;
    return n;
  };
  // `::a::e`: named from the root.
  context& ctx = *self_->ctx_;
  const type_def& from = !path.empty() && path[0].empty() ? ctx.tpl->root() : *self_->type_;
  // Keyed by the address of the path, which must therefore outlive the context's cache, as one
  // held in an expression tree of the template does. The joined name is built only on a first
  // lookup or for a message.
  auto [found, fresh] = ctx.found.try_emplace(context::lookup_key{&path, &from}, nullptr);
  if (fresh) found->second = ctx.tpl->find_enum(from, name());
  const auto* e = static_cast<const enum_def*>(found->second);
  if (e == nullptr) return value::failure("no enum " + name());
  auto it = e->values.find(std::string(label));
  if (it == e->values.end()) return value::failure("enum " + name() + " has no " + std::string(label));
  return value::of_enum(it->second, e->path);
}

// Checks and does not convert: a struct must already be of exactly the named type, and a value of
// another kind passes unchanged.
value scope_of::cast(const value& v, std::string_view type) {
  if (v.k != value::kind::structure) return v;
  // Looked up directly, not through type_named(), because this string is a temporary and its
  // address would be no lasting key.
  const type_def* t = self_->ctx_->tpl->find_type(*self_->type_, std::string(type));
  if (t == nullptr) return value::failure("no type " + std::string(type));
  if (v.object->type_name() != t->name)
    return value::failure("a " + v.object->type_name() + " is not a " + std::string(type));
  return v;
}

// Works from the type alone, without reading, and rounds up to whole bytes: a type of 12 bits
// gives 2 here and 12 in bit_size_of_type().
value scope_of::size_of_type(std::string_view type) {
  const type_def* t = self_->ctx_->tpl->find_type(*self_->type_, std::string(type));
  if (t == nullptr) return value::failure("no type " + std::string(type));
  const auto bits = fixed_bits_of(*self_->ctx_, *t);
  if (!bits) return value::failure(std::string(type) + " has no fixed size");
  return value::of_int((*bits + 7) / 8);
}

value scope_of::bit_size_of_type(std::string_view type) {
  const type_def* t = self_->ctx_->tpl->find_type(*self_->type_, std::string(type));
  if (t == nullptr) return value::failure("no type " + std::string(type));
  const auto bits = fixed_bits_of(*self_->ctx_, *t);
  if (!bits) return value::failure(std::string(type) + " has no fixed size");
  return value::of_int(*bits);
}

std::shared_ptr<ksy_struct> parse(std::shared_ptr<const ksy_template> tpl, std::shared_ptr<stream> io,
                                  parse_limits limits) {
  auto ctx = std::make_shared<context>();
  ctx->tpl = tpl;
  ctx->limits = std::move(limits);
  if (ctx->limits.clock) ctx->started = ctx->limits.clock();
  // The struct gets a bare pointer to the root type, so the template must outlive it. The empty
  // parent and root mark the top of the tree.
  return std::make_shared<struct_node>(ctx, &tpl->root(), std::move(io), std::weak_ptr<struct_node>(),
                                       std::weak_ptr<struct_node>(), 0);
}

// Seq fields come first and instances after them; field_at() numbers them the same way.
int field_count(ksy_struct& s) {
  auto& n = static_cast<struct_node&>(s);
  return static_cast<int>(n.type_->seq.size() + n.type_->instances.size());
}

namespace {

field_node node_of(const slot& s, std::string id, std::string path, bool instance) {
  field_node f;
  f.id = std::move(id);
  f.path = std::move(path);
  f.instance = instance;
  f.type_name = std::string(s.type_name);
  f.note = s.note;
  f.bits = s.bits;
  int64_t end = s.end_bit;
  if (end < 0 && s.val.k == value::kind::array) {
    // An array of varying size read to its end since.
    auto* arr = dynamic_cast<array_node*>(s.val.items.get());
    if (arr != nullptr && arr->varying() && arr->done_) end = arr->end_bit_;
  }
  if (s.io != nullptr && s.start_bit >= 0 && s.type_name != "value") {
    // A field of a stream a process made has no place in the file, but
    // still its size in that stream.
    if (s.io->in_file()) f.bit_offset = s.io->file_bit(s.start_bit);
    // A size of -1 means that the end is not known, as for a varying array not yet read through.
    f.bit_size = end >= s.start_bit ? end - s.start_bit : -1;
  }
  // For a field whose bytes were left unread, only its length and a short preview are given, so
  // that showing it does not load it.
  if (s.lazy_length >= 0) {
    f.length = s.lazy_length;
    f.preview = s.io->peek(s.start_bit / 8, 33);
    f.val = value::of_bytes("");
  } else {
    f.val = s.val;
  }
  return f;
}

}  // namespace

// The index must be from 0 to field_count() - 1. Asking for a seq field reads those before it;
// asking for an instance evaluates it.
field_node field_at(ksy_struct& s, int index, const std::string& path) {
  auto& n = static_cast<struct_node&>(s);
  const auto i = static_cast<size_t>(index);
  const size_t seq = n.type_->seq.size();
  const attribute& a = i < seq ? n.type_->seq[i] : n.type_->instances[i - seq];
  std::string p;
  p.reserve(path.size() + 1 + a.id.size());
  if (!path.empty()) (p += path) += '.';
  p += a.id;
  if (i >= seq) return node_of(n.instance_slot(i - seq), a.id, p, true);
  n.read_through(i);
  if (!n.seq_slot(i).read) {
    slot none;
    none.val = n.stop().failed() ? n.stop() : value::failure(a.id + " was not read");
    // Sets a field that was never reached apart from the one whose own failure stopped the struct.
    none.val.text = "not read: " + none.val.text;
    return node_of(none, a.id, p, false);
  }
  return node_of(n.seq_slot(i), a.id, p, false);
}

field_node element_at(ksy_array& a, int64_t index, const std::string& path) {
  std::string p;
  // An int64_t takes at most 20 characters with its sign, and the two brackets make 22; the buffer
  // of 24 is thus large enough for to_chars.
  p.reserve(path.size() + 22);
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, index).ptr;
  ((p += path) += '[').append(digits, end);
  p += ']';
  auto* arr = dynamic_cast<array_node*>(&a);
  if (arr != nullptr) return node_of(arr->element(index), arr->attr_->id, p, false);
  // An array an expression made ([a, b], a value instance's list): values
  // held whole, with no place in a stream.
  slot made;
  made.type_name = "value";
  made.val = a.at(index);
  // Such an array has no attribute to take an id from, so the last part of the path serves:
  // "a.b.list" gives "list".
  const size_t open = path.rfind('.');
  return node_of(made, open == std::string::npos ? path : path.substr(open + 1), p, true);
}

// Tells how much is known without walking a varying array further: the elements so far, whether
// that is all, and the file byte reached, or -1 when there is none to give.
array_extent extent_of(ksy_array& a) {
  auto* arr = dynamic_cast<array_node*>(&a);
  if (arr == nullptr || !arr->varying()) return {a.size().integer, true, -1};
  const int64_t at = arr->next_.pos;
  return {arr->known_, arr->done_, arr->io_->in_file() ? arr->io_->file_bit(at * 8) / 8 : -1};
}

// Lets a caller read a long array in portions, `budget` elements at a time, calling again until
// the extent says it is done.
array_extent read_on(ksy_array& a, int64_t until, int64_t budget) {
  if (auto* arr = dynamic_cast<array_node*>(&a)) arr->walk(until, budget);
  return extent_of(a);
}

// Finds why reading stopped inside a struct or an array, which forces it to be read to its end.
// The result is not a failure when nothing went wrong.
value stop_within(const field_node& f) {
  if (f.val.k == value::kind::structure) {
    auto* n = dynamic_cast<struct_node*>(f.val.object.get());
    if (n == nullptr || n->type_->seq.empty()) return value::none();
    n->read_through(n->type_->seq.size());
    return n->stop();
  }
  if (f.val.k == value::kind::array) {
    auto* arr = dynamic_cast<array_node*>(f.val.items.get());
    if (arr == nullptr) return value::none();
    if (!arr->varying()) return arr->overrun_;
    arr->walk(INT64_MAX);
    if (arr->failed_.val.failed()) return arr->failed_.val;
    // The array may have ended because its last element stopped partway, which leaves failed_
    // unset, so the search goes down into that element.
    if (arr->known_ > 0) {
      field_node last;
      last.val = arr->element(arr->known_ - 1).val;
      if (last.val.k == value::kind::structure) return stop_within(last);
    }
  }
  return value::none();
}

// Gives an empty string when the enum is unknown or has no label for the number, so the caller can
// fall back on the number itself.
std::string enum_label_of(const ksy_template& tpl, const value& v) {
  const enum_def* e = tpl.enum_by_path(v.enum_path);
  if (e == nullptr) return "";
  auto it = e->labels.find(v.integer);
  return it == e->labels.end() ? "" : it->second;
}

}  // namespace morva::ksy
