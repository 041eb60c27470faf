// The real host: the screen memory shown in a terminal as its terminfo entry
// (ncursesw's terminfo library) says to drive it, keys decoded from what
// the terminal sends, the monotonic clock, the bell or the console speaker,
// and the operating system's files.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/key_decoder.h"
#include "host/screen_writer.h"

namespace morva {

class TerminalHost : public Host {
 public:
  // Takes over the terminal. On failure says why in *error and leaves the
  // terminal as it was.
  bool start(std::string* error, bool mouse = true);
  // Shows the last screen and puts the terminal back as it was.
  void stop();

  bool shows_colour() override;
  void terminal_size(int* cols, int* rows) override;
  void present_now() override;
  std::optional<key_code> peek_key() override;
  input_event read_event() override;
  void idle() override;
  void sleep_ms(unsigned ms) override;
  uint64_t clock_ms() override;
  void sound_on(sound_kind kind) override;
  void sound_off() override;
  void set_terminal_clipboard(const std::string& text) override;
  [[noreturn]] void end_program(int status, const std::string& words) override;

  // Copies the screen memory and the cursor to the terminal.
  void present();

 private:
  // Feeds the decoder whatever the terminal has sent.
  void take_input();
  void handle_resize();
  bool fits() const;
  void show_too_small();
  void write_out();
  void send_cursor_style(int style);
  void ask_cursor_colour();

  bool started_ = false;
  bool utf8_ = true;
  bool colour_ = false;
  bool colours16_ = false;
  bool console_speaker_ = false;
  bool too_small_shown_ = false;
  // The terminal's size, and what it is sent.
  int cols_ = 0;
  int rows_ = 0;
  std::unique_ptr<ScreenWriter> writer_;
  std::vector<uint32_t> frame_;
  std::string out_;
  std::string bell_;
  bool block_cursor_shown_ = false;
  // The cursor's colour is ours for the run (and put back at the end).
  bool cursor_coloured_ = false;
  bool can_hide_cursor_ = false;
  std::string cursor_style_;        // the terminal's "set cursor style" (Ss), if any
  std::string cursor_style_reset_;  // and its "reset cursor style" (Se)
  std::optional<key_code> pending_;
  std::chrono::steady_clock::time_point last_empty_peek_{};
  std::chrono::steady_clock::time_point last_present_{};
  KeyDecoder decoder_;
};

}  // namespace morva
