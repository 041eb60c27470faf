#include "criterr/critical.h"

#include <cstdint>
#include <string>

#include "input/event_loop.h"
#include "input/status_line.h"
#include "screen/timing.h"
#include "screen/video.h"

namespace morva {

const char* const critical_messages[critical_codes] = {
    "Diskette is write-protected:",
    "Unknown unit:",
    "Drive not ready:",
    "Unknown command:",
    "Data Error (CRC):",
    "Bad request structure length:",
    "Seek error:",
    "Unknown media type:",
    "Sector not found:",
    "Printer off-line:",
    "Write fault:",
    "Read fault:",
    "General failure:",
};

const char* const critical_choices[3] = {"Try again", "Exit to DOS", "Ignore error"};

namespace {

constexpr int alarm_pairs = 6;
constexpr int first_choice_col = 39;
constexpr int choice_step = 15;

enum choice { try_again = 0, leave = 1, ignore_error = 2 };

}  // namespace

void install_critical_handler() {
  set_critical_handler(critical_error_handler);
}

namespace {

// The prompt on the status line, over whatever is up: the error's message
// and the three choices, the selected one highlighted.
class critical_prompt : public mode {
 public:
  explicit critical_prompt(int code)
      : code_(code), labels_{critical_choices[0], critical_choices[1], critical_choices[2]} {}

  void draw() override {
    put_text(1, status_row(), colours.normal,
             std::string(static_cast<size_t>(screen_cols), ' ').c_str());
    put_text(1, status_row(), colours.bright, critical_messages[code_]);
    for (int k = 0; k < 3; ++k) show(k);
  }

  // The alarm sounds once the prompt is up, before any key is read, also
  // one typed ahead.
  void refresh() override {
    if (alarmed_) return;
    alarmed_ = true;
    for (int i = 0; i < alarm_pairs; ++i) {
      error_buzz();
      click();
    }
  }

  void take_key(key_code k) override {
    const int was = selected_;
    if (k == key_right && selected_ < ignore_error) ++selected_;
    if (k == key_left && selected_ > try_again) --selected_;
    if (k == 'T' || k == 't') selected_ = try_again;
    if (k == 'E' || k == 'e' || k == 'S' || k == 's') selected_ = leave;
    if (k == 'I' || k == 'i') selected_ = ignore_error;
    show(was);
    show(selected_);
    if (k == key_enter) finish();
  }

  int selected() const { return selected_; }

 private:
  void show(int k) const {
    put_text(first_choice_col + choice_step * k, status_row(),
             k == selected_ ? colours.highlight : colours.bright, labels_[k]);
  }

  int code_;
  const char* labels_[3];
  int selected_ = try_again;
  bool alarmed_ = false;
};

}  // namespace

critical_answer critical_error_handler(int code) {
  // A code the table does not know is a general failure.
  if (code < 0 || code >= critical_codes) code = error_general_failure;
  // Asked in the middle of any work: the cursor it found is given back.
  const cursor_style kept = shown_cursor_style();
  // The keyboard itself answers: a repetition running ends here.
  critical_prompt prompt(code);
  run_mode(prompt, mode_screen::popup);
  show_cursor_style(kept);

  if (prompt.selected() == try_again) return critical_answer::retry;
  return prompt.selected() == leave ? critical_answer::abort : critical_answer::ignore;
}

}  // namespace morva
