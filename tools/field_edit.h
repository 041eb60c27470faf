// A field of the field pane edited as a value: the text typed turned into
// the field's own bytes, never more than the field holds.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/editor_state.h"
#include "core/intent.h"
#include "tools/ksy_interp.h"

namespace morva {

// The bytes a field takes for its new value: from `offset` on, `bytes`.
struct field_bytes {
  int64_t offset = 0;
  std::vector<uint8_t> bytes;
};

// The encoding of `text` as the value of field `f`: a number in decimal or
// 0x hex (an integer, a float, a bit field's bits; true or false for one
// bit), an enum's name, text of the field's size, hex pairs for bytes. A bit
// field's bytes keep their other bits, read by `read_bytes` (offset, count,
// out). False with the message in *error when the value does not fit, or
// the field is no value of the file's bytes.
bool encode_field(const ksy::ksy_template& tpl, const ksy::field_node& f, const std::string& text,
                  const std::function<bool(int64_t, int64_t, uint8_t*)>& read_bytes,
                  field_bytes* out, std::string* error);

// Enter on a field in EDIT mode: its new value asked for, then written as
// typed bytes.
intent edit_field_command(editor_state_t& s, const ksy::field_node& f,
                          std::shared_ptr<const ksy::ksy_template> tpl);

}  // namespace morva
