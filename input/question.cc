#include "input/question.h"

#include <cstdio>
#include <memory>
#include <utility>

#include "input/status_line.h"
#include "input/text_field.h"
#include "screen/text_util.h"
#include "screen/timing.h"
#include "screen/video.h"

namespace morva {

namespace {

// The answer stays in sight a moment before the question goes.
constexpr int answer_pause_ms = 250;

char upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c;
}

}  // namespace

letter_question::letter_question(int col, int row, uint8_t attr, std::string prompt,
                                 std::string accepted, char shown)
    : col_(col),
      row_(row),
      attr_(attr),
      prompt_(std::move(prompt)),
      accepted_(std::move(accepted)),
      shown_(shown) {}

void letter_question::draw() {
  const field_place place{col_, row_, false, attr_};
  put_text_cursor(place.screen_col(), place.screen_row(), attr_, prompt_.c_str());
  answer_col_ = get_cursor_col();
  answer_row_ = get_cursor_row();
  const char shown[2] = {shown_ != '\0' ? shown_ : ' ', '\0'};
  put_text(answer_col_, answer_row_, colours.highlight, shown);
  // A refusal stands on the status line, over a question there, until the
  // next key.
  if (refused_ && place.screen_row() == status_row()) redraw_status_line();
}

void letter_question::take_key(key_code k) {
  refused_ = false;
  const char candidate = k > 0 ? upper(static_cast<char>(k & 0xFF)) : '\0';
  if (k == key_esc || k == key_enter ||
      (candidate != '\0' && char_pos(candidate, accepted_.c_str()) != 0)) {
    answer_.end = k == key_esc ? key_esc : key_enter;
    answer_.letter = answer_.end == key_enter && k != key_enter ? candidate : '\0';
    const char shown[2] = {candidate, '\0'};
    put_text(answer_col_, answer_row_, colours.bright, shown);
    delay_ms(answer_pause_ms);
    finish();
    return;
  }
  // A key without a character is shown as a blank, not as the end of the
  // message.
  char message[320];
  std::snprintf(message, sizeof message, "Invalid input '%c' only '%s' allowed",
                candidate != '\0' ? candidate : ' ', accepted_.c_str());
  error_message(message);
  refused_ = true;
}

void ask_letter(const char* prompt, const char* accepted, uint8_t attr,
                std::function<void(letter_answer)> answered) {
  // Without a set of its own, the printable characters up to Z.
  std::string letters;
  if (accepted != nullptr) {
    letters = accepted;
  } else {
    for (char c = ' '; c <= 'Z'; ++c) letters += c;
  }
  auto question = std::make_unique<letter_question>(1, status_line_row, attr, prompt, letters);
  const letter_question* asked = question.get();
  push_mode(std::move(question), mode_screen::over,
            [asked, answered = std::move(answered)] { answered(asked->answer()); });
}

}  // namespace morva
