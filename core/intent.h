// What a command of the byte area wants done. A command asks nothing and
// moves no window itself: the editor works the intent out, asks the save
// question first where the window would move past typed bytes, and then
// works the intent out again for the screen as it stands after the answer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "core/editor_state.h"
#include "core/view.h"
#include "input/event_loop.h"
#include "input/question.h"

namespace morva {

struct intent;

// The kinds of intent, each a small record of its own.
namespace wants {

// Nothing more than what the command changed itself.
struct nothing {};
// A move of the byte area, `times` over (the wheel's three lines).
struct move {
  view_move direction;
  int times = 1;
};
// The cursor to `offset`; the window moves to the page that holds it only
// when it does not show it. What `then` wants, when given, is worked out in
// turn, on the screen as it is then.
struct go_to {
  int64_t offset;
  std::function<intent(editor_state_t&)> then = {};
};
// The view placed as a search places a match it found: the cursor just
// past the match's last byte, `match_end`, the window read again.
struct place {
  int64_t match_end;
};
// The cursor to `offset`, the window read again from its page whatever it
// showed (the start, the end): typed bytes are always asked about.
struct jump {
  int64_t offset;
};
// `bytes` written as typed bytes from `offset` on, as far as the file goes;
// the window moves on past what the screen shows.
struct write {
  int64_t offset;
  std::vector<uint8_t> bytes;
};
// `bytes` pasted from `offset` on: a write, but one that runs past what the
// screen shows is asked about once, for all of it, its first screen shown
// bright, and written straight to the file after Y.
struct paste {
  int64_t offset;
  std::vector<uint8_t> bytes;
};
// The `length` bytes from `offset` on filled with `pattern`, the cursor and
// the range kept: as typed bytes when the screen shows all of them,
// otherwise after one question, straight to the file.
struct fill {
  int64_t offset;
  int64_t length;
  std::vector<uint8_t> pattern;
};
// The file is left; with `compare`, for the comparison of the open file
// with that one, open.
struct leave {
  std::optional<open_file> compare;
};
// Typed bytes settled first (the question, when there are any), then `next`
// run, and what it wants worked out in turn: a search reads the file as it
// is on the device.
struct settle_then {
  std::function<intent(editor_state_t&)> next;
};
// A question of one letter on the status line, `prompt`, with the error
// buzz; what `answered` wants, given the answer, is worked out in turn.
struct ask {
  const char* prompt;
  std::function<intent(editor_state_t&, letter_answer)> answered;
  // The letters that answer it (any printable one without).
  const char* letters = nullptr;
};
// A mode that `make` makes (a dialog, a pop-up, work that takes a while),
// put up over the editor on `screen`; once it is done, what `then` wants,
// given the mode, is worked out in turn.
struct show {
  std::function<std::unique_ptr<mode>()> make;
  std::function<intent(editor_state_t&, mode&)> then;
  mode_screen screen = mode_screen::over;
};

}  // namespace wants

struct intent {
  using kind = std::variant<wants::nothing, wants::move, wants::go_to, wants::place, wants::jump,
                            wants::write, wants::paste, wants::fill, wants::leave,
                            wants::settle_then, wants::ask, wants::show>;
  kind what;

  intent() = default;
  // Built by name: `return wants::go_to{offset};`.
  intent(wants::nothing w) : what(w) {}
  intent(wants::move w) : what(w) {}
  intent(wants::go_to w) : what(std::move(w)) {}
  intent(wants::place w) : what(w) {}
  intent(wants::jump w) : what(w) {}
  intent(wants::write w) : what(std::move(w)) {}
  intent(wants::paste w) : what(std::move(w)) {}
  intent(wants::fill w) : what(std::move(w)) {}
  intent(wants::leave w) : what(std::move(w)) {}
  intent(wants::settle_then w) : what(std::move(w)) {}
  intent(wants::ask w) : what(std::move(w)) {}
  intent(wants::show w) : what(std::move(w)) {}

  static intent moving(view_move m, int times = 1) { return wants::move{m, times}; }
  static intent going_to(int64_t offset) { return wants::go_to{offset}; }
  static intent jumping_to(int64_t offset) { return wants::jump{offset}; }
  static intent writing(int64_t offset, std::vector<uint8_t> bytes) {
    return wants::write{offset, std::move(bytes)};
  }
  static intent pasting(int64_t offset, std::vector<uint8_t> bytes) {
    return wants::paste{offset, std::move(bytes)};
  }
  static intent filling(int64_t offset, int64_t length, std::vector<uint8_t> pattern) {
    return wants::fill{offset, length, std::move(pattern)};
  }
  static intent leaving() { return wants::leave{}; }
  static intent settling_then(std::function<intent(editor_state_t&)> next) {
    return wants::settle_then{std::move(next)};
  }
  static intent asking(const char* prompt,
                       std::function<intent(editor_state_t&, letter_answer)> answered,
                       const char* letters = nullptr) {
    return wants::ask{prompt, std::move(answered), letters};
  }
  // The mode of type M that `make` makes; `then` gets it once it is done.
  template <class M>
  static intent showing(std::function<std::unique_ptr<M>()> make,
                        std::function<intent(editor_state_t&, M&)> then,
                        mode_screen screen = mode_screen::over) {
    return wants::show{[make = std::move(make)]() -> std::unique_ptr<mode> { return make(); },
                       [then = std::move(then)](editor_state_t& s, mode& m) {
                         return then ? then(s, static_cast<M&>(m)) : intent{};
                       },
                       screen};
  }
  // Work that takes a while, as the mode `start` makes: put up over the
  // editor until it is done, nothing wanted after it.
  static intent working(std::function<std::unique_ptr<mode>()> start) {
    return wants::show{std::move(start), nullptr, mode_screen::over};
  }
};

}  // namespace morva
