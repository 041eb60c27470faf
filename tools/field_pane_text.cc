/*
 * Turns one field of the tree into the short strings of a pane row. Each function works from its
 * arguments alone and keeps no state; pane_value picks a form by the value's kind and leaves array
 * counts to count_text and the remaining kinds to dump_value.
 */
#include "tools/field_pane_text.h"

#include <cinttypes>
#include <cstdio>

#include "screen/shown_text.h"
#include "tools/field_pane_reading.h"
#include "tools/ksy_dump.h"

namespace morva {

using ksy::field_node;
using ksy::value;

std::string hex_of(const value& v) {
  char text[32];
  if (v.integer < 0 && !v.unsigned_64) {
    // Adding 1 before negating keeps the lowest 64-bit value from overflowing; -1 gives 0, then 1,
    // so "-0x1".
    std::snprintf(text, sizeof text, "-0x%" PRIX64, static_cast<uint64_t>(-(v.integer + 1)) + 1);
  } else {
    std::snprintf(text, sizeof text, "0x%" PRIX64, static_cast<uint64_t>(v.integer));
  }
  return text;
}

std::string decimal_of(const value& v) {
  return v.unsigned_64 ? std::to_string(static_cast<uint64_t>(v.integer))
                       : std::to_string(v.integer);
}

std::string offset_text(const field_node& f) {
  if (f.bit_offset < 0) return "-";
  std::string o = std::to_string(f.bit_offset / 8);
  // Bit offset 83 gives "10.3": byte 10, bit 3.
  if (f.bit_offset % 8 != 0) {
    o += '.';
    o += std::to_string(f.bit_offset % 8);
  }
  return o;
}

std::string size_text(const field_node& f) {
  if (f.bit_size < 0) return "-";
  if (f.bits) return std::to_string(f.bit_size) + "b";
  return std::to_string(f.bit_size / 8);
}

std::string fitted(const std::string& text, size_t room) {
  std::string shown = shown_text(text);
  // The test on room keeps the unsigned subtraction from wrapping; a room of 8 leaves 5 characters
  // before the dots.
  if (shown.size() > room) shown = shown.substr(0, room > 3 ? room - 3 : 0) + "...";
  return shown;
}

std::string pane_value(const ksy::ksy_template& tpl, const field_node& f) {
  // A note replaces the value, whatever its kind.
  if (!f.note.empty()) return "!" + f.note;
  const value& v = f.val;
  switch (v.k) {
    case value::kind::integer:
      return decimal_of(v) + " (" + hex_of(v) + ")";
    case value::kind::enumerated: {
      const std::string label = ksy::enum_label_of(tpl, v);
      return label.empty() ? decimal_of(v) + " (" + hex_of(v) + ")"
                           : label + " (" + decimal_of(v) + ")";
    }
    case value::kind::bytes: {
      // With a length set, only the preview is at hand, so the dots depend on that length, not on
      // the bytes held.
      const std::string& b = f.length >= 0 ? f.preview : v.text;
      const int64_t length = f.length >= 0 ? f.length : static_cast<int64_t>(b.size());
      std::string out;
      char pair[4];
      for (size_t i = 0; i < b.size() && i < 16; ++i) {
        // The cast stops bytes from 0x80 up from sign-extending past two digits, which would not
        // fit in pair.
        std::snprintf(pair, sizeof pair, "%s%02X", i ? " " : "", static_cast<uint8_t>(b[i]));
        out += pair;
      }
      if (length > 16) out += " ...";
      return out;
    }
    case value::kind::array:
      return count_text(v);
    default:
      return ksy::dump_value(tpl, f);
  }
}

}  // namespace morva
