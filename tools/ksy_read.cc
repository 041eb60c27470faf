// Reading one field of a struct: its type chosen, its size, its bytes, its
// checks; and the fixed sizes that let arrays be read out of order.
#include <algorithm>

#include "tools/ksy_nodes.h"

namespace morva::ksy {

namespace {

// Bytes longer than this are not kept with their field: read again when
// an expression asks for them.
constexpr int64_t keep_bytes = 64 << 10;
// A field left unread for its length is refused above this, 256 MiB, when materialize is asked for
// its bytes; skipping over it has no such limit.
constexpr int64_t max_bytes_value = 256LL << 20;

// Lets an expression be evaluated before any data is read: whatever would need a field, an enum or
// a type's size fails, so only what is built from literals comes out as a number.
class constant_scope : public ksy_scope {
 public:
  value name(std::string_view) override { return value::failure("not constant"); }
  value enum_label(const std::vector<std::string>&, std::string_view) override {
    return value::failure("not constant");
  }
  value cast(const value& v, std::string_view) override { return v; }
  value size_of_type(std::string_view) override { return value::failure("not constant"); }
};

// With "4 * 2" the result is 8; an expression that names a field ends in a failure, which is not
// an integer, so the caller gets none and treats the size or count as varying.
std::optional<int64_t> constant(const expression& e) {
  if (!e) return std::nullopt;
  constant_scope sc;
  const value v = evaluate(*e.tree, sc);
  if (v.k != value::kind::integer) return std::nullopt;
  return v.integer;
}

// Anything but a boolean is judged by its integer, so a condition that yields 0 is false and one
// that yields 4 is true.
bool truthy(const value& v) { return v.k == value::kind::boolean ? v.boolean : v.integer != 0; }

// For messages: the bytes 0x89 0x50 give "hex:8950". At most 32 bytes are written, so an error
// about a long field stays short.
std::string hex_of(const std::string& b) {
  static const char digits[] = "0123456789abcdef";
  std::string out = "hex:";
  for (size_t i = 0; i < b.size() && i < 32; ++i) {
    // The cast comes before the shift because char may be signed: 0x89 would otherwise be negative
    // and index before the table.
    out += digits[static_cast<uint8_t>(b[i]) >> 4];
    out += digits[static_cast<uint8_t>(b[i]) & 15];
  }
  if (b.size() > 32) out += "...";
  return out;
}

std::string shown(const value& v) {
  switch (v.k) {
    case value::kind::integer:
    case value::kind::enumerated:
      // The integer member holds the bits of a u8 as well, so the flag decides how they print:
      // stored as -1 with unsigned_64 set, it shows as 18446744073709551615.
      return v.unsigned_64 ? std::to_string(static_cast<uint64_t>(v.integer)) : std::to_string(v.integer);
    case value::kind::boolean:
      return v.boolean ? "true" : "false";
    case value::kind::floating:
      return std::to_string(v.floating);
    case value::kind::bytes:
      return hex_of(v.text);
    case value::kind::text:
      return "\"" + v.text + "\"";
    default:
      return "a value";
  }
}

// -1, 0, 1; or 2 when they do not compare.
int order_of(const value& a, const value& b) {
  // Both sides become long double so that signed, unsigned and floating values share one scale. A
  // u8 stored as -1 turns into 18446744073709551615 and sorts above 5, where its raw int64 would
  // sort below.
  auto number = [](const value& v, long double* out) {
    if (v.k == value::kind::integer || v.k == value::kind::enumerated) {
      *out = v.unsigned_64 ? static_cast<long double>(static_cast<uint64_t>(v.integer))
                           : static_cast<long double>(v.integer);
      return true;
    }
    if (v.k == value::kind::floating) {
      *out = v.floating;
      return true;
    }
    return false;
  };
  long double x = 0, y = 0;
  if (number(a, &x) && number(b, &y)) return x < y ? -1 : x > y ? 1 : 0;
  // Bytes order against bytes and text against text, by unsigned byte value and then by length:
  // "ab" comes before "abc". A mix of the two does not compare.
  if ((a.k == value::kind::bytes || a.k == value::kind::text) && a.k == b.k) {
    const int c = a.text.compare(b.text);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
  }
  return 2;
}

value check_valid(struct_node& self, const attribute& a, const value& got, int64_t index) {
  // Gives none when all the checks hold, else a failure that the caller stores in place of the
  // value. The value under test is passed to each expression as its underscore. A value that has
  // already failed keeps its first failure, and a check whose own expression fails returns that
  // failure unchanged.
  const validation& v = a.valid;
  if (!v.given() || got.failed()) return value::none();
  auto fail = [&](const std::string& why) {
    return value::failure("valid: " + why + ", got " + shown(got));
  };
  if (v.eq) {
    const value want = eval_in(self, v.eq, &got, index);
    if (want.failed()) return want;
    const value same = equal_values(got, want);
    // The comparison may itself yield something other than a boolean, for kinds that do not
    // compare; that counts as unequal.
    if (!(same.k == value::kind::boolean && same.boolean)) return fail("expected " + shown(want));
  }
  if (v.min) {
    const value low = eval_in(self, v.min, &got, index);
    if (low.failed()) return low;
    const int o = order_of(got, low);
    // A bound that cannot be compared with the value (2) rejects it, as one that is out of range
    // does.
    if (o == 2 || o < 0) return fail("at least " + shown(low) + " expected");
  }
  if (v.max) {
    const value high = eval_in(self, v.max, &got, index);
    if (high.failed()) return high;
    const int o = order_of(got, high);
    if (o == 2 || o > 0) return fail("at most " + shown(high) + " expected");
  }
  if (!v.any_of.empty()) {
    bool hit = false;
    // A match does not end the loop, so an entry after it whose evaluation fails still fails the
    // field.
    for (const expression& e : v.any_of) {
      const value one = eval_in(self, e, &got, index);
      if (one.failed()) return one;
      const value same = equal_values(got, one);
      if (same.k == value::kind::boolean && same.boolean) hit = true;
    }
    if (!hit) return fail("not any of the values allowed");
  }
  // read_one has already turned the number into an enum value by now. If the enum was not found
  // the value is still a plain integer and is rejected here; if it was found, a number without a
  // label is.
  if (v.in_enum && (got.k != value::kind::enumerated || enum_label_of(*self.ctx_->tpl, got).empty()))
    return fail("not a value of enum " + a.enum_name);
  if (v.check) {
    const value ok = eval_in(self, v.check, &got, index);
    if (ok.failed()) return ok;
    if (!truthy(ok)) return fail("expression " + v.check.text + " does not hold");
  }
  return value::none();
}

// The names of the number types, "u4le", made once: fields keep a view of
// them.
std::string_view number_type(char letter, int width, bool little) {
  // Static, because slots hold string_views into these strings long after this call returns. The
  // order of the loops must match the index computed below: letter, then width 0 to 8, then "be"
  // before "le".
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (const char l : {'u', 's', 'f'})
      for (int w = 0; w <= 8; ++w)
        for (const char* order : {"be", "le"}) {
          std::string name(1, l);
          name += std::to_string(w);
          if (w > 1) name += order;
          n.push_back(std::move(name));
        }
    return n;
  }();
  const int row = letter == 'u' ? 0 : letter == 's' ? 1 : 2;
  // For s2be: row 1, so (1 * 9 + 2) * 2 + 0 = 22, after the 18 names for 'u' and the four for s0
  // and s1. The clamp keeps an odd width inside the table.
  return names[static_cast<size_t>((row * 9 + std::clamp(width, 0, 8)) * 2 + (little ? 1 : 0))];
}

std::string_view bits_type(int width) {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (int w = 0; w <= 64; ++w) {
      std::string name = "b";
      name += std::to_string(w);
      n.push_back(std::move(name));
    }
    return n;
  }();
  // The index is the width itself, clamped so that it stays inside the 65 names.
  return names[static_cast<size_t>(std::clamp(width, 0, 64))];
}

// What a field of no type or of bytes or text reads.
void read_bytes_field(struct_node& self, const attribute& a, const primitive& prim, stream& io,
                      int64_t size, slot* out) {
  const bool text = prim.k == primitive::kind::str || prim.k == primitive::kind::strz;
  out->type_name = prim.k == primitive::kind::str ? "str" : prim.k == primitive::kind::strz ? "strz" : "bytes";
  std::optional<int> term = a.terminator;
  // A strz ends at a zero byte unless the template gives a terminator of its own.
  if (!term && prim.k == primitive::kind::strz) term = 0;
  value raw;
  if (size >= 0) {
    // Only bytes that nothing below has to look at may be skipped: decoding, processing, a
    // terminator, padding and validation all need the content. A plain field of 65536 bytes is
    // kept, one of 65537 is left for later.
    if (!text && a.process == process_kind::none && !term && !a.pad_right && size > keep_bytes &&
        !a.valid.given()) {
      // A size past the end is not deferred: read_bytes answers for it now, so that the field
      // carries the result instead of a length that could not be read later.
      if (size > io.left()) {
        out->val = io.read_bytes(size);
        return;
      }
      // The stream moves on as if the bytes had been read, so the next field is placed correctly.
      // materialize finds them again from the slot's start_bit and this length.
      io.seek(io.pos() + size);
      out->lazy_length = size;
      return;
    }
    raw = io.read_bytes(size);
  } else if (term) {
    // Without a size the terminator alone decides where the field ends, and include, consume and
    // eos_error are settled by this read.
    raw = io.read_terminated(static_cast<uint8_t>(*term), a.include, a.consume, a.eos_error);
  } else {
    // With neither size nor terminator there is no telling where the field ends: the stream stays
    // where it is and only the note is set.
    out->note = "unsupported field of no size";
    return;
  }
  if (raw.failed()) {
    out->val = raw;
    return;
  }
  // Processing works on the bytes as stored, so it comes before padding and terminator are cut and
  // before text is decoded.
  if (a.process == process_kind::zlib) {
    raw = zlib_inflate(raw.text);
  } else if (a.process == process_kind::xor_key) {
    const value key = eval_in(self, a.process_arg);
    raw = key.failed() ? key : xor_bytes(raw.text, key);
  } else if (a.process == process_kind::rol || a.process == process_kind::ror) {
    const value n = eval_in(self, a.process_arg);
    raw = n.failed() ? n : rotate_bytes(raw.text, n.integer, a.process == process_kind::rol);
  } else if (a.process == process_kind::unknown) {
    // The bytes are kept as stored. The note also stops the text decoding below and, in read_one,
    // the building of a struct from them.
    out->note = "unsupported process " + a.process_name;
  }
  if (raw.failed()) {
    out->val = raw;
    return;
  }
  // The stream has passed the whole size already; what follows only trims the value. Padding goes
  // first: "ab", 0, "cd" and three spaces, with pad 0x20 and terminator 0, becomes "ab", 0, "cd"
  // and then "ab".
  if (size >= 0) {
    if (a.pad_right) {
      size_t n = raw.text.size();
      while (n > 0 && static_cast<uint8_t>(raw.text[n - 1]) == *a.pad_right) --n;
      raw.text.resize(n);
    }
    if (term) {
      const size_t at = raw.text.find(static_cast<char>(*term));
      if (at != std::string::npos) raw.text.resize(at + (a.include ? 1 : 0));
    }
  }
  if (text && out->note.empty()) {
    // The field's own encoding wins over the one in force for its type.
    const std::string enc = a.encoding.empty() ? self.type_->text_encoding() : a.encoding;
    std::string decoded;
    if (decode_text(raw.text, enc, &decoded)) {
      raw = value::of_text(std::move(decoded));
    } else {
      // The value stays as raw bytes when the text cannot be decoded.
      out->note = "unsupported encoding " + enc;
    }
  }
  out->val = std::move(raw);
}

}  // namespace

// The expression must have a tree, which is dereferenced unchecked. The index is that of the
// element being read, -1 outside an array.
value eval_in(struct_node& self, const expression& e, const value* underscore, int64_t index) {
  scope_of sc(&self, underscore, index);
  return evaluate(*e.tree, sc);
}

value materialize(const slot& s) {
  // A length below 0 marks a value that was kept; anything else was skipped by read_bytes_field
  // and is read from the stream now.
  if (s.lazy_length < 0) return s.val;
  if (s.lazy_length > max_bytes_value)
    return value::failure("a field of " + std::to_string(s.lazy_length) + " bytes is too long to read whole");
  // Dividing by 8 loses nothing: read_one aligns the stream before it records the start of a field
  // of bytes.
  auto view = s.io->view_at(s.start_bit / 8);
  return view->read_bytes(s.lazy_length);
}

void read_one(struct_node& self, const attribute& a, const std::shared_ptr<stream>& io_ptr,
              int64_t index, slot* out) {
  stream& io = *io_ptr;
  out->io = io_ptr;
  out->read = true;
  // Where a field of bytes starts: a bit field's unread bits are skipped.
  const bool bit_type = a.has_type && !a.type.is_switch() && a.type.prim.k == primitive::kind::bits;
  // After a b3 at bit 0, a u1 starts at bit 8 while a further b5 starts at bit 3. This has to come
  // before start_bit is taken. A switch is aligned too, whichever case it takes.
  if (!bit_type) io.align();
  out->start_bit = io.bit_pos();
  // Sets end_bit on each way out, the early returns with a failure included, so it tells how far
  // the stream got.
  struct finish_at_end {
    slot* s;
    stream& io;
    ~finish_at_end() { s->end_bit = io.bit_pos(); }
  } finish{out, io};
  const type_ref* chosen = a.has_type ? &a.type : nullptr;
  if (chosen != nullptr && chosen->is_switch()) {
    const value on = eval_in(self, chosen->switch_on, nullptr, index);
    if (on.failed()) {
      out->val = on;
      return;
    }
    const type_ref* fallback = nullptr;
    chosen = nullptr;
    // The first key equal to the switch value wins. The default is only remembered, so it may
    // stand before other cases without hiding them. A key that fails to evaluate is passed over,
    // since a failure is not a boolean.
    for (const auto& [key, t] : a.type.cases) {
      if (!key) {
        fallback = &t;
        continue;
      }
      const value k = eval_in(self, key, nullptr, index);
      const value same = k.failed() ? k : equal_values(on, k);
      if (same.k == value::kind::boolean && same.boolean) {
        chosen = &t;
        break;
      }
    }
    if (chosen == nullptr) chosen = fallback;
  }
  // Stays -1 when neither a size nor size-eos is given; from here on a size of 0 or more means the
  // field's extent is known before its content. An explicit size takes precedence over size-eos.
  int64_t size = -1;
  if (a.size) {
    const value v = eval_in(self, a.size, nullptr, index);
    if (v.failed() || v.k != value::kind::integer) {
      out->val = v.failed() ? v : value::failure("size of " + a.id + " is not a number");
      return;
    }
    if (v.unsigned_64) {
      // A u8 past 2^63 is a size no stream has, not a negative one.
      out->val = value::failure("end of stream: " + std::to_string(static_cast<uint64_t>(v.integer)) +
                                " bytes wanted at " + std::to_string(io.pos()) + ", " +
                                std::to_string(io.left()) + " left");
      return;
    }
    if (v.integer < 0) {
      out->val = value::failure("negative size " + std::to_string(v.integer));
      return;
    }
    size = v.integer;
  } else if (a.size_eos) {
    size = io.left();
  }
  // A switch that no case takes, with no size to read as bytes, reads
  // nothing: the field is none, as the official parsers leave it.
  if (a.has_type && a.type.is_switch() && chosen == nullptr && size < 0 && !a.terminator) {
    out->val = value::none();
    return;
  }
  // The expected bytes set the length to read. This returns before the enum and valid steps, so
  // those do not apply to such a field.
  if (a.contents) {
    value got = io.read_bytes(static_cast<int64_t>(a.contents->size()));
    out->type_name = "bytes";
    if (!got.failed() && got.text != *a.contents)
      got = value::failure("contents: expected " + hex_of(*a.contents) + ", got " + hex_of(got.text));
    out->val = std::move(got);
    return;
  }
  // With no type chosen this has kind none, which leads to read_bytes_field at the end of the
  // chain.
  const primitive prim = chosen != nullptr ? chosen->prim : primitive{};
  if (chosen != nullptr && chosen->is_user()) {
    const type_def* ut = self.ctx_->type_named(*self.type_, chosen->user);
    if (ut == nullptr) {
      // A type that cannot be found still shows its bytes when a size or terminator bounds them,
      // and its note replaces any that read_bytes_field left.
      read_bytes_field(self, a, primitive{}, io, size, out);
      out->note = "unsupported type " + chosen->user;
      return;
    }
    out->type_name = ut->name;
    // Structs read in place recurse through here, so this bound is what stops a type that holds
    // itself from using up the stack.
    if (self.depth_ + 1 > self.ctx_->limits.max_depth) {
      out->val = value::failure("structs nested more than " + std::to_string(self.ctx_->limits.max_depth) +
                                " deep (at " + a.id + ")");
      return;
    }
    std::vector<std::pair<std::string, value>> params;
    // Arguments go to parameters by position and are evaluated in this struct, not in the child.
    // The loop stops at the shorter list; the counts are compared after it.
    for (size_t i = 0; i < chosen->args.size() && i < ut->params.size(); ++i) {
      value arg = eval_in(self, chosen->args[i], nullptr, index);
      if (arg.failed()) {
        out->val = arg;
        return;
      }
      params.emplace_back(ut->params[i].id, std::move(arg));
    }
    if (chosen->args.size() != ut->params.size()) {
      out->val = value::failure(ut->name + " takes " + std::to_string(ut->params.size()) + " arguments, not " +
                                std::to_string(chosen->args.size()));
      return;
    }
    // A struct whose root_ leads to no live struct is itself the root for what it holds.
    auto root = self.root_.lock() ? self.root_ : self.weak_from_this();
    std::shared_ptr<stream> sub;
    bool in_place = false;
    if (size >= 0 && a.process != process_kind::none) {
      // A field with a process is not left lazy, so the decoded bytes are in out->val. On a
      // failure or a note they stay there as the value and no struct is made.
      read_bytes_field(self, a, primitive{}, io, size, out);
      out->type_name = ut->name;
      if (out->val.failed() || !out->note.empty()) return;
      // Taken before the bytes are moved away: function arguments have no fixed order of
      // evaluation, so asking for the size in the call below could see an emptied string.
      const int64_t n = static_cast<int64_t>(out->val.text.size());
      sub = std::make_shared<stream>(memory_source(std::move(out->val.text)), 0, n, -1);
    } else if (size >= 0) {
      const value r = io.substream(size, &sub);
      if (r.failed()) {
        out->val = r;
        return;
      }
    } else {
      // Without a size the struct's own layout must tell where the next field starts. A type of a
      // u4 and a u2 is fixed at 48 bits, so the stream skips 6 bytes and the fields wait until
      // asked for. If the size varies or too few bytes are left, the struct is read at once.
      const auto bits = fixed_bits_of(*self.ctx_, *ut);
      // A type of bit fields may end inside a byte, and what follows it goes
      // on from that bit: it is read in place, not skipped by whole bytes.
      if (bits && *bits % 8 == 0 && *bits / 8 <= io.left() && !holds_bits(*self.ctx_, *ut)) {
        sub = io.view_at(io.pos());
        io.seek(io.pos() + *bits / 8);
      } else {
        sub = io.clone();
        in_place = true;
      }
    }
    auto child = std::make_shared<struct_node>(self.ctx_, ut, sub, self.weak_from_this(), root, self.depth_ + 1);
    child->params_ = std::move(params);
    out->val.k = value::kind::structure;
    out->val.object = child;
    // The child must be owned by a shared_ptr before it reads, because its fields take weak
    // pointers to it. Only once its seq has been read does sub stand at its end, and follow then
    // brings this stream there.
    if (in_place) {
      child->read_through(ut->seq.size());
      io.follow(*sub);
    }
    return;
  }
  if (prim.k == primitive::kind::unsigned_int || prim.k == primitive::kind::signed_int ||
      prim.k == primitive::kind::floating) {
    bool little = prim.order == endian::le;
    // A single byte has no order, so a type that declares none can still read u1 and s1. For wider
    // numbers byte_order may fail, and that failure becomes the field's value.
    if (prim.order == endian::none && prim.width > 1) {
      const value r = self.byte_order(&little);
      if (r.failed()) {
        out->val = r;
        return;
      }
    }
    const char letter = prim.k == primitive::kind::unsigned_int ? 'u' : prim.k == primitive::kind::signed_int ? 's' : 'f';
    out->type_name = number_type(letter, prim.width, little);
    out->val = letter == 'u'   ? io.read_uint(prim.width, little)
               : letter == 's' ? io.read_sint(prim.width, little)
                               : io.read_float(prim.width, little);
  } else if (prim.k == primitive::kind::bits) {
    // The field's own bit order comes first, then the type's; with neither set, bits are read as
    // big-endian.
    const bool little = prim.order == endian::le || (prim.order == endian::none && self.type_->bit_endian() == endian::le);
    out->type_name = bits_type(prim.width);
    out->bits = true;
    out->val = io.read_bits(prim.width, little);
    // A b1 reads as a boolean, except when it has an enum: it must then stay an integer for the
    // enum step below.
    if (!out->val.failed() && prim.width == 1 && a.enum_name.empty()) out->val = value::of_bool(out->val.integer != 0);
  } else {
    read_bytes_field(self, a, prim, io, size, out);
  }
  if (!a.enum_name.empty() && out->val.k == value::kind::integer) {
    // An enum that is not found leaves the plain number in place, with a note.
    const enum_def* e = self.ctx_->enum_named(*self.type_, a.enum_name);
    if (e != nullptr) {
      out->val = value::of_enum(out->val.integer, e->path);
    } else {
      out->note = "unsupported enum " + a.enum_name;
    }
  }
  // Runs after the enum step, so that the checks see the enum value. A failed check replaces the
  // value, but the stream has already moved past the field.
  if (a.valid.given()) {
    const value bad = check_valid(self, a, out->val, index);
    if (bad.failed()) out->val = bad;
  }
}

void read_field(struct_node& self, const attribute& a, const std::shared_ptr<stream>& io, slot* out) {
  out->io = io;
  out->read = true;
  // Neither the budget nor the condition is handled here for an instance. For a seq field whose
  // condition is false, the value is none and the stream does not move.
  if (!a.instance) {
    if (self.ctx_->spent(a.id)) {
      out->val = value::failure(self.ctx_->over);
      return;
    }
    if (a.condition) {
      const value c = eval_in(self, a.condition);
      if (c.failed() || !truthy(c)) {
        out->val = c.failed() ? c : value::none();
        return;
      }
    }
  }
  if (a.repeat == repeat_kind::none) {
    read_one(self, a, io, -1, out);
    return;
  }
  auto arr = std::make_shared<array_node>(self.weak_from_this(), &a, io);
  // Matches the alignment read_one does for each element, so the array and its first element start
  // at the same bit.
  if (!a.has_type || a.type.prim.k != primitive::kind::bits) io->align();
  arr->start_bit_ = out->start_bit = io->bit_pos();
  out->val.k = value::kind::array;
  out->val.items = arr;
  int64_t count = -1;
  if (a.repeat == repeat_kind::count) {
    const value n = eval_in(self, a.repeat_expr);
    // A count of 0 is allowed and gives an empty array.
    if (n.failed() || n.k != value::kind::integer || n.integer < 0) {
      out->val = n.failed() ? n : value::failure("repeat-expr of " + a.id + " is not a count");
      return;
    }
    count = n.integer;
  }
  std::optional<int64_t> fixed;
  // An until condition has to see each element in turn, so such an array cannot be read out of
  // order, whatever the size of its elements.
  if (a.repeat != repeat_kind::until && out->start_bit % 8 == 0) fixed = fixed_bits_of(*self.ctx_, *self.type_, a);
  // An element of no size is excluded as well: it would be a division by zero below.
  if (fixed && *fixed > 0 && *fixed % 8 == 0) {
    const int64_t e = *fixed / 8;
    const int64_t start = out->start_bit / 8;
    // Rounded up, so that a cut-off last element still counts. With 10 bytes left and elements of
    // 4, count is (10 + 3) / 4 = 3 while whole is 2; element 2 then supplies the overrun failure
    // and the stream stops 8 bytes on.
    if (count < 0) count = (io->left() + e - 1) / e;
    arr->fixed_ = e;
    arr->count_ = count;
    const int64_t whole = io->left() / e;
    if (count > whole) {
      arr->overrun_ = arr->element(whole).val;
      // An element that is a struct can come back without having failed itself, so a failure is
      // made for it.
      if (!arr->overrun_.failed()) arr->overrun_ = value::failure("end of stream in " + a.id);
    }
    io->seek(start + std::min(count, whole) * e);
    out->type_name = arr->element(0).type_name;
    out->end_bit = io->bit_pos();
    return;
  }
  // Elements of varying size: the first (for the array's type), or all of
  // them, so that what follows is placed at once.
  arr->count_ = count;
  // The walk starts from here, so it must be set first. With lazy arrays on, the walk goes through
  // element 0 only, enough for the type name; the end may then still be unknown, and end_bit is
  // not set here.
  arr->next_ = io->where();
  arr->walk(self.ctx_->limits.lazy_arrays ? 0 : INT64_MAX);
  out->type_name = arr->first_type_;
  if (arr->done_) {
    io->go(arr->next_);
    out->end_bit = arr->end_bit_;
  }
}

bool holds_bits(context& ctx, const type_def& t, int depth) {
  // Past the depth limit the answer is true, the cautious one: read_one then reads the struct in
  // place instead of skipping it by whole bytes. It also ends the recursion for a type that holds
  // itself.
  if (depth > ctx.limits.max_depth) return true;
  for (const attribute& a : t.seq) {
    // A switch without a size or contents gives its type no fixed size, so read_one reads that
    // type in place whatever is answered here.
    if (!a.has_type || a.type.is_switch()) continue;
    if (a.type.prim.k == primitive::kind::bits) return true;
    // A sized or processed field gets a stream of its own, so bit fields inside it do not affect
    // where this one stands.
    if (a.type.prim.k != primitive::kind::none || a.size || a.process != process_kind::none) continue;
    const type_def* inner = ctx.tpl->find_type(t, a.type.user);
    if (inner != nullptr && holds_bits(ctx, *inner, depth + 1)) return true;
  }
  return false;
}

std::optional<int64_t> fixed_bits_of(context& ctx, const type_def& t) {
  // The answer is kept per type, and so is the lack of one: each early return below leaves the
  // none stored first.
  if (auto it = ctx.fixed_bits.find(&t); it != ctx.fixed_bits.end()) return it->second;
  ctx.fixed_bits[&t] = std::nullopt;  // a type that holds itself has none
  if (!t.params.empty()) return std::nullopt;
  int64_t bits = 0;
  for (const attribute& a : t.seq) {
    // Whether these fields are there, or how often they repeat, depends on the data.
    if (a.condition || a.repeat == repeat_kind::eos || a.repeat == repeat_kind::until) return std::nullopt;
    auto one = fixed_bits_of(ctx, t, a);
    if (!one) return std::nullopt;
    int64_t n = 1;
    if (a.repeat == repeat_kind::count) {
      const auto c = constant(a.repeat_expr);
      if (!c || *c < 0) return std::nullopt;
      n = *c;
    }
    const bool bit = a.has_type && !a.type.is_switch() && a.type.prim.k == primitive::kind::bits;
    // Mirrors the alignment done when reading. For b3, b7, u2 the sum goes 3, 10, is rounded to 16
    // and ends at 32 bits.
    if (!bit) bits = (bits + 7) / 8 * 8;
    // Keeps the sum within half of INT64_MAX, so neither the product nor the rounding can
    // overflow; the test on *one also avoids a division by zero.
    if (*one > 0 && n > (INT64_MAX / 2 - bits) / *one) return std::nullopt;
    bits += *one * n;
  }
  bits = (bits + 7) / 8 * 8;
  ctx.fixed_bits[&t] = bits;
  return bits;
}

std::optional<int64_t> fixed_bits_of(context& ctx, const type_def& owner, const attribute& a) {
  // The size of a single element; the callers deal with repetition. Contents come before size here
  // because read_one lets them decide the length too.
  if (a.contents) return static_cast<int64_t>(a.contents->size()) * 8;
  if (a.size) {
    const auto s = constant(a.size);
    // The bound leaves room for the multiplication by 8.
    if (!s || *s < 0 || *s > INT64_MAX / 16) return std::nullopt;
    return *s * 8;
  }
  if (a.size_eos || !a.has_type || a.type.is_switch()) return std::nullopt;
  const primitive& p = a.type.prim;
  switch (p.k) {
    case primitive::kind::unsigned_int:
    case primitive::kind::signed_int:
    case primitive::kind::floating:
      return p.width * 8;
    case primitive::kind::bits:
      return p.width;
    case primitive::kind::none:
      break;
    default:
      // Strings and bytes without a size end at a terminator, so their length is known only from
      // the data.
      return std::nullopt;
  }
  // Arguments could change the layout, so such a type counts as varying.
  if (!a.type.args.empty() || a.process != process_kind::none) return std::nullopt;
  const type_def* t = ctx.tpl->find_type(owner, a.type.user);
  return t != nullptr ? fixed_bits_of(ctx, *t) : std::nullopt;
}

bool waits_on_array(ksy_struct& s, int index, int* array, std::string* id) {
  // Tells whether the place of field index depends on an earlier array whose end is not yet known.
  // If so, array gets the position of the first such array in the seq and id the name of the
  // waiting field; otherwise both are left alone. Field 0 has nothing before it to wait for.
  auto* n = dynamic_cast<struct_node*>(&s);
  if (n == nullptr || index <= 0 || static_cast<size_t>(index) >= n->type_->seq.size()) return false;
  for (int j = 0; j < index; ++j) {
    // The fields before it are read (they come first), up to such an array.
    if (!n->read_through(static_cast<size_t>(j))) return false;
    const slot& sl = n->seq_slot(static_cast<size_t>(j));
    // Reading on past this array would force it to be read to its end, so the loop stops at the
    // first one that is not whole.
    if (sl.val.k == value::kind::array && sl.val.items != nullptr && !extent_of(*sl.val.items).whole) {
      *array = j;
      *id = n->type_->seq[static_cast<size_t>(index)].id;
      return true;
    }
  }
  return false;
}

}  // namespace morva::ksy
