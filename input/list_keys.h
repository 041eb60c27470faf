// The moves of a pop-up's list of rows: one row, a page, the first or the
// last, kept within the list.
#pragma once

#include <algorithm>
#include <optional>

#include "host/keys.h"

namespace morva {

// The row picked after the key, from `at` in a list of `count` rows shown
// `page` at a time; none when the key is no move of a list.
inline std::optional<int> list_move(key_code key, int at, int count, int page) {
  int to;
  switch (key) {
    case key_up:
      to = at - 1;
      break;
    case key_down:
      to = at + 1;
      break;
    case key_pgup:
      to = at - page;
      break;
    case key_pgdn:
      to = at + page;
      break;
    case key_home:
      to = 0;
      break;
    case key_end:
      to = count - 1;
      break;
    default:
      return std::nullopt;
  }
  return std::clamp(to, 0, std::max(count - 1, 0));
}

}  // namespace morva
