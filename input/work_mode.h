// Work done a step at a time while the loop looks at the keyboard between
// steps (a search, a count, a checksum, a long write, reading a pipe): its
// progress on the status line about ten times a second, Esc stops it (any
// key, for a work that says so), any other key is refused with the buzz. A
// paste or a mouse report is no key to it, and a change of size lays the
// screen out with the work going on.
#pragma once

#include <cstdint>
#include <string>

#include "input/event_loop.h"

namespace morva {

class work_mode : public mode {
 public:
  bool busy() const override { return !finished(); }
  void take_key(key_code k) override;
  void work() override;
  void draw() final;
  // The progress, on the status line.
  virtual void show_progress() = 0;
  // Whether Esc stopped the work before it was done.
  bool stopped() const { return stopped_; }

 protected:
  // One step; true once the work is over.
  virtual bool step() = 0;
  // Esc: what stopping leaves to undo.
  virtual void stopping() {}
  // Whether any key stops it, and is thrown away (a search's, a skip's):
  // not Esc alone.
  virtual bool any_key_stops() const { return false; }
  // What stays drawn beneath its progress (a dialog's box).
  virtual void draw_under() {}

 private:
  void clear_progress();
  bool stopped_ = false;
  uint64_t shown_ms_ = 0;
  std::string progress_;  // the status line as the progress last left it
};

}  // namespace morva
