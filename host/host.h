// The seam between the program logic and the terminal: screen memory,
// cursor, keyboard, clock and speaker (files are the other half of the
// seam, host/files.h). The logic above never touches the terminal or the
// operating system except through here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace morva {

// The fixed layout of the title screen and the form, and the smallest
// screen that holds every part of the editor's layout.
constexpr int fixed_cols = 80;
constexpr int fixed_rows = 25;
constexpr int min_cols = 80;
constexpr int min_rows = 24;

// The screen's size in cells: state of the seam, by which the logic lays
// itself out. 80 x 25 at start.
extern int screen_cols;
extern int screen_rows;
inline int screen_cells() {
  return screen_cols * screen_rows;
}
inline int screen_bytes() {
  return screen_cells() * 2;
}

// The screen's memory: cells of (code page 437 character, PC attribute),
// row-major. Every output operation writes here; a host shows it.
extern uint8_t* video_memory;
// Gives the screen a new size; every cell is then (0, 0).
void set_screen_size(int cols, int rows);

// A key as the PC keyboard gives it: the character (1..255), minus the scan
// code for keys without one, or 0 for the null key.
using key_code = int16_t;

// What the cursor shows: nothing, the text cursor the terminal had at start
// (the user's own, for fields), or a block (the byte area).
enum class cursor_style { hidden, text, block };

// A mouse report: which button (0 left, 1 middle, 2 right, 64 and 65 the
// wheel up and down; 32 added while the mouse moves with a button held),
// the cell (1-based), and whether the button went up.
struct mouse_event {
  int button = 0;
  int col = 0;
  int row = 0;
  bool release = false;
};

// What the terminal sent that the program acts on: a key in the key codes,
// with what it carries.
struct input_event {
  key_code key = 0;
  // Of key_unicode: the character, one that code page 437 has no glyph for.
  char32_t character = 0;
  // Of key_paste: the text pasted (a bracketed paste), and whether it was
  // longer than Morva takes (its text then dropped, none of it kept).
  std::string text = {};
  bool too_long = false;
  // Of key_mouse: the report.
  mouse_event mouse = {};
};

// The sounds the program makes: kinds, not frequencies.
enum class sound_kind { error_buzz, click };

// Abstract so that the whole program can run against a test double.
class Host {
 public:
  virtual ~Host() = default;

  // Whether the terminal shows colours (and the user wants them).
  virtual bool shows_colour() = 0;

  // The terminal's size in cells. The screen may be smaller (the host then
  // shows it centred) but never smaller than min_cols x min_rows.
  virtual void terminal_size(int* cols, int* rows) = 0;
  // Whether the terminal's size changed since the logic last laid the
  // screen out for it.
  bool resize_pending() const { return resize_pending_; }
  void set_resize_pending(bool pending) { resize_pending_ = pending; }
  // Shows the screen now: before work that may take long.
  virtual void present_now() = 0;

  // The cursor is plain state; a host shows it when it presents the screen.
  cursor_style cursor() const { return cursor_; }
  void show_cursor(cursor_style style) { cursor_ = style; }
  int cursor_col() const { return cursor_col_; }
  int cursor_row() const { return cursor_row_; }
  void set_cursor_position(int col, int row) {
    cursor_col_ = col;
    cursor_row_ = row;
  }

  // The key waiting to be read, left in place; nothing when none is.
  virtual std::optional<key_code> peek_key() = 0;
  // Removes the next input, waiting for it as long as needed.
  virtual input_event read_event() = 0;
  // Called between polls for a key: shows the screen and waits briefly for
  // input in the operating system, so that waiting never spins.
  virtual void idle() = 0;

  // Shows the screen (so a step of an animation is seen), then sleeps.
  virtual void sleep_ms(unsigned ms) = 0;
  // The clock: milliseconds from any start, never going back.
  virtual uint64_t clock_ms() = 0;

  // The program's two signals, from their start to sound_off: the error
  // buzz (the terminal's bell, or the Linux console's speaker) and the
  // click (the console's speaker only).
  virtual void sound_on(sound_kind kind) = 0;
  virtual void sound_off() = 0;

  // Puts the text on the terminal's clipboard, where the terminal has one.
  virtual void set_terminal_clipboard(const std::string& text) = 0;

  // Ends the program at once with the status, the terminal put back: the
  // way out that a device error's prompt offers. `words`, when there are
  // any, go to standard error after the terminal is back: what the work
  // cut short had done.
  virtual void end_program(int status, const std::string& words) = 0;

 private:
  bool resize_pending_ = false;
  cursor_style cursor_ = cursor_style::text;
  int cursor_col_ = 1;
  int cursor_row_ = 1;
};

// The host the program runs on. Set once by the executable or a test.
Host& host();
void set_host(Host* h);

}  // namespace morva
