// Where the user works on an open file: the editor's mode, which works out
// what each key wants done and asks the save question before typed bytes
// would be lost.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/drawing.h"
#include "core/editor_state.h"
#include "core/intent.h"
#include "input/event_loop.h"

namespace morva {

// What shares the screen with the editor of the file the cursor is in (a
// second file compared with it): it draws the screen, works out the keys of
// its own before the editor's commands do, and follows whatever the editor
// did, after every key and every answer.
class editor_companion {
 public:
  virtual ~editor_companion() = default;
  virtual void draw(const std::vector<key_bar_key>& bar) = 0;
  virtual std::optional<intent> command(const input_event& e) = 0;
  virtual void follow() = 0;
  // The save question for the cursor's file, which names it.
  virtual std::string save_prompt() = 0;
};

// The editor's mode for the file open in the record, to run on the whole
// terminal: it finishes at Esc in VIEW mode, once typed bytes were offered
// for saving.
// Once it ends, `to_compare` holds the file Alt-O opened to compare the
// open one with next, if it did.
class file_editor : public mode {
 public:
  std::optional<open_file> to_compare;
};
std::unique_ptr<file_editor> editor_mode_for(editor_state_t& s,
                                             editor_companion* companion = nullptr);

}  // namespace morva
