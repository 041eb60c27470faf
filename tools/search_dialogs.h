// The search's dialogs: a string, bytes as hex pairs, and bytes for the
// tools that take them as the hex search does (fill, replace).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/editor_state.h"
#include "core/intent.h"

namespace morva {

// The box of the hex search, with a title, a prompt and keys of its own,
// over bytes of its own; with wildcards a ? digit matches any (its mask
// bits set). `then` gets what was typed (perhaps nothing), unless the box
// was left.
intent hex_bytes_dialog(const char* title, const std::string& prompt, const char* keys,
                        bool wildcards,
                        std::function<intent(editor_state_t&, const std::vector<uint8_t>& bytes,
                                             const std::vector<uint8_t>& masks)>
                            then);

}  // namespace morva
