// The one place that waits for input, and the modes it hands keys to.
//
// Every screen that reads keys is a mode: it draws itself from its own state
// at whatever size the terminal has, takes one key at a time, and hears when
// the terminal changed size. Opening a dialog runs its mode over the ones
// below; the call returns when the mode finishes, with the dialog's result
// as a value. A change of size lays out every mode that is up, bottom first,
// before any key is read, so a key always answers the screen it was read on.
#pragma once

#include <functional>
#include <memory>

#include "host/keys.h"
#include "screen/video.h"

namespace morva {

// How a mode takes the screen: as the lowest screen in the fixed 80 x 25
// layout or on the whole terminal, drawn over the screens below, or as a
// pop-up whose cells below come back when it closes.
enum class mode_screen { fixed, terminal, over, popup };

class mode {
 public:
  virtual ~mode() = default;
  // Draws the whole screen or pop-up from the mode's own state, at the
  // current size.
  virtual void draw() = 0;
  virtual void take_key(key_code key) = 0;
  // What the loop hands the mode: the key alone, unless the mode wants what
  // it carries (a character, a paste's text, a mouse report).
  virtual void take_input(const input_event& e) { take_key(e.key); }
  // The terminal changed size, and every mode that is up (this one too) was
  // drawn again at it: whatever the mode keeps that depends on the size is
  // fitted to it here.
  virtual void resized() {}
  // Called before each wait for a key: brings what the mode shows up to date
  // with what the last key did.
  virtual void refresh() {}
  // Only the editor takes the keys of a repetition, pastes and mouse
  // reports; to any other mode they are no input, dropped whole.
  virtual bool takes_repetition() const { return false; }
  // What the cursor shows while the mode waits for a key; the mode places
  // it as it draws.
  virtual cursor_style cursor() const { return cursor_style::hidden; }
  virtual bool takes_pastes() const { return false; }
  // A mode at work (a search): the loop does not wait for input while it is
  // busy, it looks at the keyboard and, when nothing came, lets it work a
  // step. Such a mode leaves a running repetition alone: the repeated keys
  // are the editor's, and none reaches it.
  virtual bool busy() const { return false; }
  virtual void work() {}

  bool finished() const { return finished_; }

 protected:
  void finish() { finished_ = true; }
  // Draws the mode again after a change of its own; a pop-up first puts
  // back what it covered, since it may now cover less.
  void redraw();

 private:
  friend struct mode_access;
  bool finished_ = false;
  struct mode_frame* frame_ = nullptr;  // while it is up
};

// Draws the mode and hands it keys until it finishes. A mode that takes no
// repetition ends any that runs: repeated keys never reach a dialog or a
// question.
void run_mode(mode& m, mode_screen screen);

// Puts a mode up over the ones that are up, from inside a mode's key, and
// returns at once: the loop that runs them hands it the input until it
// finishes, takes it down (what it covered comes back), then calls `then`,
// which may push the next.
void push_mode(std::unique_ptr<mode> m, mode_screen screen, std::function<void()> then = {});

// Runs what `start` puts up with push_mode until it calls the function it
// is given, and returns the key it was given: a pushed edit, run where a
// caller waits for its end.
key_code run_until_done(std::function<void(std::function<void(key_code)>)> start);

// A screen that any key ends, which does nothing else: what `draw` draws.
class until_key : public mode {
 public:
  explicit until_key(std::function<void()> draw, cursor_style cursor = cursor_style::hidden)
      : draw_(std::move(draw)), cursor_(cursor) {}
  void draw() override { draw_(); }
  cursor_style cursor() const override { return cursor_; }
  void take_key(key_code k) override {
    key = k;
    finish();
  }
  key_code key = 0;

 private:
  std::function<void()> draw_;
  cursor_style cursor_;
};

// What a caller that waits draws beneath the modes it runs (a form under
// its fields): up, as the lowest screen or over those up, while it lives,
// and drawn with them at every layout.
class drawn_beneath {
 public:
  drawn_beneath(mode_screen screen, std::function<void()> draw);
  ~drawn_beneath();
  drawn_beneath(const drawn_beneath&) = delete;
  drawn_beneath& operator=(const drawn_beneath&) = delete;

 private:
  std::unique_ptr<mode> drawing_;
};

// Work to do while the loop waits for a key and no mode is busy (each task
// quick, and a no-op when it has nothing to do): run before each wait.
void on_idle(void (*task)());

// Shows what `draw` draws until any key, which does nothing else.
void show_until_key(mode_screen screen, std::function<void()> draw,
                    cursor_style cursor = cursor_style::hidden);

// Waits for one key over what is shown, and returns it.
key_code read_one_key(cursor_style cursor = cursor_style::hidden);

// A key repeated `count` times in all, fed to the editor before the
// keyboard is read; it ends at any key the editor refuses or does not act
// on, and at any mode run over the editor.
void start_repetition(key_code key, int count);
void end_repetition();
// How many of a repetition's keys are still to come.
int repetitions_left();

}  // namespace morva
