// The directory browser: lists the files and subdirectories that a name
// with wildcards matches and lets the user pick one or walk down.
#pragma once

#include <cstddef>

namespace morva {

constexpr int page_entries = 20;
constexpr int page_columns = 4;
constexpr int entry_slot = 13;

// How a listing ended: nothing could be listed; left with Esc (or any key
// when nothing was there to pick), the name as it came; a file picked, to
// be opened as it is named even when the name holds * or ?; a subdirectory
// picked, the name now a pattern for its every entry.
enum class browse_result { not_listed, left, picked_file, picked_directory };

// name: the caller's buffer of size bytes, holding a pattern such as
// /data/*.txt; it holds the picked name after a pick. The screen and the
// cursor shape are given back.
browse_result browse_directory(char* name, size_t size);

}  // namespace morva
