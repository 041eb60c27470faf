/*
 * Turns the text typed for a field into the bytes that replace it, and runs the box that asks for
 * that text. encode_field chooses the encoding by type name and value kind: bit fields are merged
 * into the bytes read back, numbers are laid out in the type's byte order, text and hex pairs are
 * checked against the field's size. edit_field_command hands the box a callback around
 * encode_field, so a refused value keeps the box open. The callback and the closing handler share
 * one field_bytes, which becomes a write intent only after an accepted value.
 */
#include "tools/field_edit.h"

#include <cctype>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "core/file_window.h"
#include "host/file_layer.h"
#include "input/event_loop.h"
#include "input/field_dialog.h"
#include "input/status_line.h"
#include "screen/shown_text.h"
#include "screen/video.h"
#include "screen/window.h"
#include "tools/field_pane.h"
#include "tools/ksy_dump.h"

namespace morva {

using ksy::field_node;
using ksy::value;

namespace {

// Pieces appended in turn (GCC 12 warns falsely of "x" + s with -Wrestrict).
std::string cat(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (const std::string_view p : parts) out.append(p);
  return out;
}

// A number as typed: decimal with an optional minus, or 0x and hex digits.
// False when it is none, or past 64 bits.
bool parse_number(const std::string& text, bool* negative, uint64_t* magnitude) {
  // A lone "-", a bare "0x" and empty text all leave i at the end of the text and are refused
  // before the loop.
  size_t i = 0;
  *negative = !text.empty() && text[0] == '-';
  if (*negative) i = 1;
  int base = 10;
  if (text.size() > i + 1 && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= text.size()) return false;
  uint64_t v = 0;
  for (; i < text.size(); ++i) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' && base == 16 ? c - 'a' + 10 : -1;
    if (d < 0) return false;
    // Tested before multiplying, since the product would wrap silently. In decimal with v =
    // 1844674407370955161, a next digit 5 gives exactly UINT64_MAX and passes; with 6 the limit
    // drops to ...160 and the number is refused.
    if (v > (UINT64_MAX - static_cast<uint64_t>(d)) / static_cast<uint64_t>(base)) return false;
    v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
  }
  *magnitude = v;
  return true;
}

// The type's letter, width and byte order from its name: "u4be", "s2le",
// "f8be", "u1", "b3".
struct shape {
  // Stays 0 when the name is none of these types, which callers take as no numeric encoding.
  char letter = 0;
  int width = 0;
  bool little = false;
};
shape shape_of(const std::string& name) {
  shape s;
  if (name.empty() || std::strchr("usfb", name[0]) == nullptr) return s;
  size_t i = 1;
  while (i < name.size() && std::isdigit(static_cast<unsigned char>(name[i]))) ++i;
  // One or two digits are required: "u4be" stops at i = 2 and gives width 4, while "str" has no
  // digit and "b100" has too many.
  if (i == 1 || i > 3) return s;
  const std::string rest = name.substr(i);
  if (!rest.empty() && rest != "le" && rest != "be") return s;
  s.letter = name[0];
  s.width = std::atoi(name.substr(1, i - 1).c_str());
  s.little = rest == "le";
  return s;
}

std::string range_text(const std::string& type, const std::string& lo, const std::string& hi) {
  return cat({" does not fit in ", type, " (", lo, " to ", hi, ")"});
}

// Appends the low `width` bytes of v. For 0x1234 in two bytes, big-endian shifts by 8 then 0 (12
// 34), little-endian by 0 then 8 (34 12).
void put_int(uint64_t v, int width, bool little, std::vector<uint8_t>* out) {
  for (int k = 0; k < width; ++k) {
    const int shift = 8 * (little ? k : width - 1 - k);
    out->push_back(static_cast<uint8_t>(v >> shift));
  }
}

// An integer of `s` as typed, an enum's label taken for its value; false
// with the message when it does not fit.
bool integer_value(const ksy::ksy_template& tpl, const field_node& f, const std::string& text,
                   const shape& s, uint64_t* bits, std::string* error) {
  const std::string& type = f.type_name;
  bool negative = false;
  uint64_t m = 0;
  bool known = parse_number(text, &negative, &m);
  // Labels are tried only after the number parse fails, so a label that reads as a number is taken
  // as that number.
  if (!known && f.val.k == value::kind::enumerated) {
    if (const ksy::enum_def* e = tpl.enum_by_path(f.val.enum_path)) {
      const auto it = e->values.find(text);
      if (it != e->values.end()) {
        known = true;
        negative = it->second < 0;
        // Adding 1 before negating keeps INT64_MIN from overflowing: -5 becomes 4, then 5 once
        // unsigned.
        m = negative ? static_cast<uint64_t>(-(it->second + 1)) + 1
                     : static_cast<uint64_t>(it->second);
      }
    }
  }
  if (!known && s.letter == 'b' && s.width == 1 && (text == "true" || text == "false")) {
    known = true;
    m = text == "true" ? 1 : 0;
  }
  if (!known) {
    *error = "Error, " + text + " is no number" +
             (f.val.k == value::kind::enumerated ? " and no name of the enum" : "") +
             " (decimal, or 0x and hex)";
    return false;
  }
  const int nbits = s.letter == 'b' ? s.width : s.width * 8;
  if (s.letter == 's') {
    // The negative side reaches one further than the positive: for s1, most is 127, so 127 and
    // -128 pass while 128 and -129 are refused.
    const uint64_t most = (uint64_t{1} << (nbits - 1)) - 1;
    if ((!negative && m > most) || (negative && m > most + 1)) {
      *error = cat({"Error, ", text,
                    range_text(type, cat({"-", std::to_string(most + 1)}), std::to_string(most))});
      return false;
    }
    *bits = negative ? ~m + 1 : m;
  } else {
    // 64 bits are a case apart because shifting a 64-bit 1 by 64 is undefined. "-0" is let through
    // as 0.
    const uint64_t most = nbits == 64 ? UINT64_MAX : (uint64_t{1} << nbits) - 1;
    if ((negative && m != 0) || m > most) {
      *error = cat({"Error, ", text, range_text(type, "0", std::to_string(most))});
      return false;
    }
    *bits = m;
  }
  // Drops the sign bits above the field's width: -2 as s1 goes from 0xFFFFFFFFFFFFFFFE to 0xFE.
  if (nbits < 64) *bits &= (uint64_t{1} << nbits) - 1;
  return true;
}

// Spaces are dropped wherever they stand, so "0A 1b" and "0A1b" are the same. Nothing is appended
// to `out` unless the whole text passes.
bool hex_pairs(const std::string& text, std::vector<uint8_t>* out) {
  std::string digits;
  for (const char c : text) {
    if (c == ' ') continue;
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    digits += c;
  }
  if (digits.size() % 2 != 0) return false;
  for (size_t i = 0; i < digits.size(); i += 2)
    out->push_back(static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  return true;
}

// The value asked for a field, in a one-field box; Enter on a value that
// does not fit says why and asks again.
class value_box : public field_dialog {
 public:
  value_box(std::string title, std::string was, std::function<bool(const std::string&)> take)
      : field_dialog(field_place{6, 13, true}, "New value : ", "A54,", was),
        title_(std::move(title)),
        take_(std::move(take)) {}
  // Set only once take_ accepts the text; after Esc it is still false and the closing handler
  // writes nothing.
  bool taken = false;

 private:
  void draw_box() override {
    const int dx = popup_dx(), dy = popup_dy();
    draw_window(4 + dx, 12 + dy, 74, 3, 2, "NR", title_.c_str(), colours.normal);
    put_text(26 + dx, 14 + dy, colours.highlight, " Enter - Write  Esc - Exit ");
  }
  void edited(key_code k) override {
    if (k == key_esc) return finish();
    if (take_(trimmed())) {
      taken = true;
      return finish();
    }
    edit_again();
  }
  std::string title_;
  std::function<bool(const std::string&)> take_;
};

}  // namespace

bool encode_field(const ksy::ksy_template& tpl, const field_node& f, const std::string& text,
                  const std::function<bool(int64_t, int64_t, uint8_t*)>& read_bytes,
                  field_bytes* out, std::string* error) {
  // The same field_bytes serves each try in the box, and put_int and hex_pairs append, so
  // leftovers of an earlier try must go first.
  out->bytes.clear();
  if (f.bit_offset < 0 || f.bit_size < 0) {
    *error = "Error, " + f.path + " is a computed value, it cannot be edited";
    return false;
  }
  if (!f.note.empty() || f.failed() || f.val.k == value::kind::structure ||
      f.val.k == value::kind::array) {
    *error = "Error, " + f.path + " holds no value to edit";
    return false;
  }
  const int64_t size = f.bit_size / 8;
  out->offset = f.bit_offset / 8;
  const shape s = shape_of(f.type_name);
  if (s.letter == 'b' || f.bits) {
    uint64_t v = 0;
    if (!integer_value(tpl, f, text, s, &v, error)) return false;
    const int64_t first = f.bit_offset / 8;
    // Whole bytes touched by the field, rounded up: 5 bits from bit 6 end at bit 11, so (11 + 7) /
    // 8 - 0 = 2 bytes.
    const int64_t count = (f.bit_offset + f.bit_size + 7) / 8 - first;
    out->bytes.assign(static_cast<size_t>(count), 0);
    // The current bytes are needed because neighbouring bits share them and are written back along
    // with the field.
    if (!read_bytes(first, count, out->bytes.data())) {
      *error = "Error, the field's bytes could not be read";
      return false;
    }
    const bool little = tpl.root().bit_endian() == ksy::endian::le;
    // Places one bit at a time. For value 5 in 3 bits at bit offset 10, `at` starts at 2:
    // big-endian puts 1, 0, 1 at positions 5, 4, 3 counted from the low bit, highest value bit
    // first; little-endian puts the lowest value bit at position 2 and goes up.
    for (int64_t k = 0; k < f.bit_size; ++k) {
      const int64_t at = f.bit_offset + k - first * 8;
      const uint64_t bit = little ? (v >> k) & 1 : (v >> (f.bit_size - 1 - k)) & 1;
      uint8_t& byte = out->bytes[static_cast<size_t>(at / 8)];
      const int pos = little ? static_cast<int>(at % 8) : 7 - static_cast<int>(at % 8);
      byte = static_cast<uint8_t>((byte & ~(1u << pos)) | (bit << pos));
    }
    return true;
  }
  if ((s.letter == 'u' || s.letter == 's') && s.width * 8 == f.bit_size) {
    uint64_t v = 0;
    if (!integer_value(tpl, f, text, s, &v, error)) return false;
    put_int(v, s.width, s.little, &out->bytes);
    return true;
  }
  if (s.letter == 'f' && s.width * 8 == f.bit_size) {
    char* end = nullptr;
    const double d = std::strtod(text.c_str(), &end);
    // strtod stops at the first character it cannot use, so anything left over, as in "1.5x",
    // refuses the text.
    if (text.empty() || end == nullptr || *end != '\0') {
      *error = "Error, " + text + " is no number";
      return false;
    }
    uint64_t bits = 0;
    if (s.width == 4) {
      // Rounded to the nearest float, so a 4-byte field may hold a slightly different number from
      // the one typed.
      const float x = static_cast<float>(d);
      uint32_t b32 = 0;
      std::memcpy(&b32, &x, 4);
      bits = b32;
    } else {
      std::memcpy(&bits, &d, 8);
    }
    put_int(bits, s.width, s.little, &out->bytes);
    return true;
  }
  if (f.val.k == value::kind::text) {
    // The terminator a strz field took stays its last byte.
    const int64_t room = f.type_name == "strz" ? size - 1 : size;
    // A strz field takes shorter text, other text must fill its room exactly: a strz of 8 bytes
    // accepts 0 to 7, a plain string of 8 only 8. Bytes are counted, not characters.
    if (static_cast<int64_t>(text.size()) > room ||
        (f.type_name != "strz" && static_cast<int64_t>(text.size()) != room)) {
      *error = "Error, the text must be " + std::to_string(room) + " bytes for " + f.path;
      return false;
    }
    out->bytes.assign(text.begin(), text.end());
    // Fills what a shorter strz text leaves with zeros: "abc" in 8 bytes is followed by five.
    out->bytes.resize(static_cast<size_t>(size), 0);
    return true;
  }
  if (f.val.k == value::kind::bytes) {
    if (!hex_pairs(text, &out->bytes) || static_cast<int64_t>(out->bytes.size()) != size) {
      *error = "Error, " + std::to_string(size) + " hex pairs wanted for " + f.path;
      return false;
    }
    return true;
  }
  *error = "Error, " + f.path + " (" + f.type_name + ") cannot be edited as a value";
  return false;
}

intent edit_field_command(editor_state_t& s, const field_node& f,
                          std::shared_ptr<const ksy::ksy_template> tpl) {
  // Refused at once when no value can fit.
  field_bytes probe;
  std::string why;
  if (f.bit_offset < 0 || f.bit_size < 0 || !f.note.empty() || f.failed()) {
    // Called only for its message. The null reader is never reached, since each condition tested
    // above makes encode_field return before it reads.
    encode_field(*tpl, f, "", nullptr, &probe, &why);
    error_message(why.c_str());
    return {};
  }
  // Shared because both callbacks run after this function has returned.
  auto result = std::make_shared<field_bytes>();
  const auto reader = [&s](int64_t offset, int64_t count, uint8_t* out) {
    // Subtracting from the size, rather than adding count to offset, keeps the range test from
    // overflowing.
    if (count <= 0 || offset < 0 || offset > s.file.size - count) return false;
    if (file_read_at(s.file.handle, offset, out, count) != count) return false;
    // Typed bytes are laid over those of the file, so a bit field is merged with what the editor
    // holds there.
    lay_typed_over(s, offset, out, count);
    return true;
  };
  const auto take = [tpl, f, result, reader](const std::string& text) {
    std::string error;
    if (encode_field(*tpl, f, text, reader, result.get(), &error)) return true;
    error_message(shown_text(error).c_str());
    return false;
  };
  const std::string title = cat({" ", shown_text(f.path), " (", f.type_name, ") "});
  // The box opens on the present value: raw text for a text field, the label for an enum value
  // that has one, nothing for a bytes field, whose hex pairs are typed afresh.
  std::string was = ksy::dump_value(*tpl, f);
  if (f.val.k == value::kind::text) was = f.val.text;
  if (f.val.k == value::kind::enumerated) {
    const std::string label = ksy::enum_label_of(*tpl, f.val);
    if (!label.empty()) was = label;
  }
  if (f.val.k == value::kind::bytes) was = "";
  return intent::showing<value_box>(
      [title, was, take] { return std::make_unique<value_box>(title, shown_text(was), take); },
      [result](editor_state_t& t, value_box& box) {
        if (!box.taken) return intent{};
        // Read by mark_fields, which puts the cursor back on the field's first byte and then
        // resets it to -1.
        if (t.file.templates) t.file.templates->edited_at = result->offset;
        return intent::writing(result->offset, result->bytes);
      },
      mode_screen::popup);
}

}  // namespace morva
