/*
 * Keeps the searches of both kinds in one session list, oldest first, and lets a field walk
 * through those of its own kind. A history_walk holds pointers into that list, so build it after
 * the last remember_search and drop it before the next.
 */
#include "tools/search_history.h"

#include <algorithm>

namespace morva {

// The most searches the run remembers.
constexpr size_t most_remembered = 50;

void remember_search(editor_state_t& s, const typed_bytes& t, bool hex) {
  auto& history = s.session.search_history;
  session_record::search_memory m{std::vector<uint8_t>(t.bytes, t.bytes + t.length),
                                  std::vector<uint8_t>(t.masks, t.masks + t.length), hex};
  // The same search again is not remembered twice in a row.
  for (auto it = history.rbegin(); it != history.rend(); ++it) {
    // Entries of the other kind are passed over: A, a hex B, then A again adds nothing.
    if (it->hex != hex) continue;
    if (it->bytes == m.bytes && it->masks == m.masks) return;
    break;
  }
  history.push_back(std::move(m));
  if (history.size() > most_remembered) history.erase(history.begin());
}

history_walk::history_walk(const editor_state_t& s, bool hex) {
  for (const auto& m : s.session.search_history) {
    if (m.hex == hex) entries_.push_back(&m);
  }
  at_ = entries_.size();
}

bool history_walk::step(bool up, typed_bytes& t, int most) {
  if (up ? at_ == 0 : at_ >= entries_.size()) return false;
  // Saved only when leaving the newest place, so edits to a recalled search are lost at the next
  // step.
  if (at_ == entries_.size()) typed_before_ = t;
  // Erased while t still has its old length, or a shorter entry would leave the old tail on
  // screen.
  for (int n = t.length; n >= 1; --n) erase_character(n);
  at_ += up ? -1 : 1;
  if (at_ == entries_.size()) {
    t = typed_before_;
  } else {
    const auto& m = *entries_[at_];
    t = typed_bytes{};
    t.length = std::min(static_cast<int>(m.bytes.size()), most);
    std::copy_n(m.bytes.begin(), t.length, t.bytes);
    std::copy_n(m.masks.begin(), t.length, t.masks);
  }
  for (int n = 1; n <= t.length; ++n) show_character(t, n);
  return true;
}

}  // namespace morva
