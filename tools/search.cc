#include "tools/search.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <functional>
#include <memory>

#include "core/editor_state.h"
#include "core/file_window.h"
#include "input/event_loop.h"
#include "input/status_line.h"
#include "screen/video.h"
#include "tools/match_count.h"
#include "tools/search_parts.h"

namespace morva {

namespace {

// The search from the cursor, forward or back, as modes the editor shows:
// the search at work, then, when nothing is found, the message until a
// key; `under` draws what stays up beneath them (the dialog's box).
intent run_search(editor_state_t& s, bool backward, cursor_style waiting,
                  std::function<void()> under) {
  // Typed bytes were settled before: the search reads the file as the
  // device has it, and reloads the window.
  auto& scope = s.marks.scope;
  const bool scoped = scope.on;
  // A range just marked is searched from its start (back: its end).
  const int64_t cursor = scope.fresh ? (backward ? scope.end + 1 : scope.first) : cursor_offset(s);
  scope.fresh = false;

  auto m = std::make_shared<const matcher>(current_matcher(s));
  const mode_screen screen = under ? mode_screen::popup : mode_screen::over;
  const auto found = [m, scoped, waiting, under, screen](editor_state_t& t, search_result r,
                                                         int64_t at) -> intent {
    if (r != search_result::found) {
      error_message(scoped ? no_match_in_scope : no_match);
      // The message stands until a key, the cursor where the screen left it.
      const int col = get_cursor_col(), row = get_cursor_row();
      return intent::showing<until_key>(
          [under, waiting, col, row] {
            return std::make_unique<until_key>(
                [under, col, row] {
                  if (under) under();
                  goto_xy(col, row);
                },
                waiting);
          },
          [](editor_state_t& u, until_key&) -> intent {
            status_line("");
            // The window as the file has it: bytes typed before the search
            // and given up at the question are gone from it.
            load_window(u);
            return {};
          },
          screen);
    }
    status_line("");
    // With the matches counted, which one this is.
    if (const int64_t number = match_number(t, *m, at); number > 0) {
      char message[64];
      std::snprintf(message, sizeof message, "match %" PRId64 " of %" PRId64, number,
                    t.marks.count.matches);
      notice_message(message);
    }
    return wants::place{at + m->length() - 1};
  };
  // Backward, the match the cursor follows is skipped: a match must start
  // before the cursor's offset less the string's length. A match lies
  // wholly inside the file: the bytes past its end are not in it. An empty
  // string finds nothing, without reading the file.
  const int64_t from = backward ? std::min(cursor - 1, s.file.size) : cursor;
  const int64_t at =
      backward ? counted_match_before(s, *m, std::min(from, bounds_of_search(s).high)) : -2;
  if (at != -2) return found(s, at >= 0 ? search_result::found : search_result::none, at);
  return intent::showing<search_run>(
      [&s, m, backward, from, waiting, under] {
        return std::make_unique<search_run>(s, *m, backward, from, waiting, under);
      },
      [found](editor_state_t& t, search_run& run) { return found(t, run.result, run.at); }, screen);
}

}  // namespace

intent search_file(editor_state_t& s, cursor_style waiting, std::function<void()> under) {
  take_scope(s);
  return run_search(s, false, waiting, std::move(under));
}

intent search_file_backward(editor_state_t& s, cursor_style waiting) {
  take_scope(s);
  return run_search(s, true, waiting, {});
}

}  // namespace morva
