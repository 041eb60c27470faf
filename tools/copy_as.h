// A range's bytes as text to paste elsewhere: hex pairs, a C array, a
// Python bytes literal, base64, or a dump that xxd -r reads back.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/editor_state.h"
#include "core/intent.h"

namespace morva {

enum class copy_form { hex_pairs, c_array, python, base64, xxd_dump };

// The bytes as the form writes them; `name` names the C array (made into
// an identifier).
std::string copy_as_text(copy_form form, const std::vector<uint8_t>& bytes,
                         const std::string& name);
// An identifier made of a file's name: its last part, every character that
// may not stand in one made '_', "data" for none.
std::string c_identifier(const std::string& file_name);

// The pop-up that picks a form (Up, Down and Enter, or its digit), a mode
// the editor shows; what `chosen` wants of the form is worked out then,
// nothing at Esc.
intent copy_form_dialog(std::function<intent(editor_state_t&, copy_form)> chosen);

}  // namespace morva
