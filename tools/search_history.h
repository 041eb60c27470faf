// The searches of the run, remembered for Up and Down in the dialogs.
#pragma once

#include <cstddef>
#include <vector>

#include "core/editor_state.h"
#include "tools/search_parts.h"

namespace morva {

// The search typed last, unless the one before of its kind was the same.
void remember_search(editor_state_t& s, const typed_bytes& t, bool hex);

// Up and Down in a search field: the earlier and later searches of its
// kind, then back to what was typed before the first Up.
class history_walk {
 public:
  history_walk(const editor_state_t& s, bool hex);

  // Puts the earlier (later) one in the field, at most `most` bytes of it;
  // false when there is none.
  bool step(bool up, typed_bytes& t, int most);

 private:
  std::vector<const session_record::search_memory*> entries_;
  size_t at_;
  typed_bytes typed_before_;
};

}  // namespace morva
