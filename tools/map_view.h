// F10: the map of the whole file over the byte area, a cell a slice, each
// drawn by what its slice holds; the cursor moves over the slices, narrows
// the map to one and widens it back, and Enter takes the editor there.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/editor_state.h"
#include "core/intent.h"
#include "tools/file_map.h"

namespace morva {

// What the editor knows that the map cannot see for itself: the bookmarks'
// offsets, and whether the bytes of [first, end) differ from the file they
// are compared with (empty: no comparison).
struct map_marks {
  std::vector<int64_t> bookmarks;
  std::function<bool(int64_t first, int64_t end)> differs;
};

// The glyph (code page 437) and the name a slice is drawn and told by: its
// class, or unread while nothing is known of it (or its read failed).
struct slice_look {
  uint8_t glyph;
  const char* name;
};
slice_look look_of(const slice_summary& s, bool unread);

// The first picture comes from samples read in the command's own time, up
// to this long; the rest of the sample and the exact scan are work with its
// progress.
constexpr uint64_t map_sample_ms = 50;

// F10: the map of the file, a first picture from samples at once, then
// the exact one as work that Esc stops (what is known stays, drawn as
// such). Enter wants the cursor on the first byte of the slice under the
// map's cursor; Esc leaves the editor as it was.
intent map_command(editor_state_t& s, map_marks marks);

}  // namespace morva
