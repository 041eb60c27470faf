// Turns what a terminal sends into PC key codes. ncurses' keypad decoding
// does the matching, but over a fixed table of sequences bound to our own
// codes, so that the result does not depend on the terminfo entry in use.
#pragma once

#include <curses.h>

#include <optional>

#include "host/host.h"

namespace morva {

class KeyDecoder {
 public:
  // Binds the sequence table into the current ncurses screen and learns the
  // terminal's erase character. Call after keypad() is on.
  void bind(WINDOW* win);

  // The next key, or nothing when none arrives within timeout_ms (0: do not
  // wait, -1: wait as long as needed). Sets *resized when the terminal's
  // size changed. Sequences the table does not know are consumed whole and
  // give nothing, so they never turn into typed bytes.
  std::optional<key_code> next(int timeout_ms, bool* resized);

 private:
  std::optional<key_code> decode_one(int timeout_ms, bool* resized, bool* read_something);
  std::optional<key_code> after_escape();
  void skip_control_sequence(bool csi);
  key_code backspace_key(int byte) const;

  WINDOW* win_ = nullptr;
  int erase_byte_ = 127;
  int kbs_byte_ = 127;
};

}  // namespace morva
