// What a command of the byte area wants done. A command asks nothing and
// moves no window itself: the editor works the intent out, asks the save
// question first where the window would move past typed bytes, and then
// works the intent out again for the screen as it stands after the answer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "editor/editor_state.h"
#include "editor/view.h"
#include "input/event_loop.h"
#include "input/question.h"

namespace morva {

struct intent {
  enum class kind {
    // Nothing more than what the command changed itself.
    none,
    // A move of the byte area, `times` over (the wheel's three lines).
    move,
    // The cursor to `offset`; the window moves to the page that holds it
    // only when it does not show it.
    go_to,
    // The cursor to `offset`, the window read again from its page whatever
    // it showed (the start, the end): typed bytes are always asked about.
    jump,
    // `bytes` written as typed bytes from `offset` on, as far as the file
    // goes; the window moves on past what the screen shows.
    write,
    // `bytes` pasted from `offset` on: a write, but one that runs past what
    // the screen shows is asked about once, for all of it, its first screen
    // shown bright, and written straight to the file after Y.
    paste,
    // The `length` bytes from `offset` on filled with the pattern `bytes`,
    // the cursor and the range kept: as typed bytes when the screen shows
    // all of them, otherwise after one question, straight to the file.
    fill,
    // The file is left.
    leave,
    // Typed bytes settled first (the question, when there are any), then
    // `next` run, and what it wants worked out in turn: a search reads the
    // file as it is on the device.
    settle_then,
    // A question of one letter on the status line, `prompt`, with the error
    // buzz; what `answered` wants, given the answer, is worked out in turn.
    ask,
    // Work that takes a while, as the mode `start` makes: put up over the
    // editor until it is done.
    work,
  };
  kind what = kind::none;
  view_move move = view_move::up;
  int times = 1;
  int64_t offset = 0;
  std::vector<uint8_t> bytes = {};
  std::function<intent(editor_state_t&)> next = {};
  const char* prompt = nullptr;
  std::function<intent(editor_state_t&, letter_answer)> answered = {};
  int64_t length = 0;
  std::function<std::unique_ptr<mode>()> start = {};
  // The letters that answer the question (any printable one without).
  const char* letters = nullptr;

  static intent moving(view_move m, int times = 1) { return {kind::move, m, times}; }
  static intent going_to(int64_t offset) { return {kind::go_to, view_move::up, 1, offset}; }
  static intent jumping_to(int64_t offset) { return {kind::jump, view_move::up, 1, offset}; }
  static intent writing(int64_t offset, std::vector<uint8_t> bytes) {
    return {kind::write, view_move::up, 1, offset, std::move(bytes)};
  }
  static intent pasting(int64_t offset, std::vector<uint8_t> bytes) {
    return {kind::paste, view_move::up, 1, offset, std::move(bytes)};
  }
  static intent filling(int64_t offset, int64_t length, std::vector<uint8_t> pattern) {
    intent i{kind::fill, view_move::up, 1, offset, std::move(pattern)};
    i.length = length;
    return i;
  }
  static intent working(std::function<std::unique_ptr<mode>()> start) {
    intent i{kind::work};
    i.start = std::move(start);
    return i;
  }
  static intent leaving() { return {kind::leave}; }
  static intent settling_then(std::function<intent(editor_state_t&)> next) {
    return {kind::settle_then, view_move::up, 1, 0, {}, std::move(next)};
  }
  static intent asking(const char* prompt,
                       std::function<intent(editor_state_t&, letter_answer)> answered,
                       const char* letters = nullptr) {
    intent i{kind::ask, view_move::up, 1, 0, {}, {}, prompt, std::move(answered)};
    i.letters = letters;
    return i;
  }
};

}  // namespace morva
