// The directory browser: lists the files and subdirectories that a name
// with wildcards matches and lets the user pick one or walk down.
#pragma once

#include <cstddef>

namespace morva {

constexpr int page_entries = 20;
constexpr int page_columns = 4;
constexpr int entry_slot = 13;

// name: the caller's buffer of size bytes, holding a pattern such as
// /data/*.txt. Returns 1 when the listing ended with Enter (last_key 13, the
// buffer holds the picked file, or a pattern for every entry of the picked
// subdirectory) or Esc (last_key 27, the name as it came); 0 when nothing
// could be listed. The screen and the cursor shape are given back. With
// picked_file, *picked_file tells whether the buffer holds a picked file, to
// be opened as it is named even when the name holds * or ?.
int browse_directory(char* name, size_t size, bool* picked_file = nullptr);

}  // namespace morva
