// The texts of the field pane: a field's value, offset and size as its rows
// show them.
#pragma once

#include <cstddef>
#include <string>

#include "tools/ksy_interp.h"

namespace morva {

// An integer in hex ("0x5B", "-0x1") and in decimal.
std::string hex_of(const ksy::value& v);
std::string decimal_of(const ksy::value& v);
// "B" or "B.K" inside a byte; "-" for none. Bytes, or "Nb" for bits.
std::string offset_text(const ksy::field_node& f);
std::string size_text(const ksy::field_node& f);
// The text as the screen shows it, cut to `room` cells with "...".
std::string fitted(const std::string& text, size_t room);
// A field's value as the pane shows it: integers in decimal and hex,
// enums by name, text as text.
std::string pane_value(const ksy::ksy_template& tpl, const ksy::field_node& f);

}  // namespace morva
