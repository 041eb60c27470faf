// A question answered by one letter: a mode that waits for one of its
// letters, Enter or Esc, and can be put up from inside a key.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "host/keys.h"
#include "input/event_loop.h"

namespace morva {

// What answered it: the letter (upper case; nothing for Enter or Esc) and
// the key that ended the question, Enter or, when it was left, Esc.
struct letter_answer {
  char letter = '\0';
  key_code end = 0;
  bool yes() const { return letter == 'Y'; }
  bool left() const { return end == key_esc; }
};

class letter_question : public mode {
 public:
  // The prompt at (col, row) in attr, the answer's cell after it; row 0 is
  // the screen's last row, wherever a resize puts it. The cell shows
  // `shown` until a letter answers.
  letter_question(int col, int row, uint8_t attr, std::string prompt, std::string accepted,
                  char shown = '\0');
  void draw() override;
  void take_key(key_code k) override;
  const letter_answer& answer() const { return answer_; }

 private:
  int col_, row_;
  uint8_t attr_;
  std::string prompt_, accepted_;
  char shown_;
  letter_answer answer_;
  int answer_col_ = 0;
  int answer_row_ = 0;
  bool refused_ = false;
};

// Puts the question up on the status line, over what is shown, and returns
// at once; `answered` gets the answer once it is given. Without `accepted`,
// any printable character up to Z answers it.
void ask_letter(const char* prompt, const char* accepted, uint8_t attr,
                std::function<void(letter_answer)> answered);

}  // namespace morva
