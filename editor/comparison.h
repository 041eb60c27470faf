// Two files compared: the byte area shared by a window of each, the first
// above, the second below, a line between them with each one's name, size
// and offset. The cursor is in one of them, whose file the editor works on
// as on any file; the other follows every move, its bytes side by side with
// the cursor's file's, `shift` bytes on. Bytes that differ are marked in
// both windows; a byte only one file has differs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/editor_state.h"
#include "editor/commands.h"
#include "editor/editor_mode.h"

namespace morva {

class comparison : public editor_companion {
 public:
  // `s` holds the first file, open, the record the editor works on;
  // `second` the second file, open. The cursor starts in the first.
  comparison(editor_state_t& s, open_file second);
  ~comparison() override;
  comparison(const comparison&) = delete;
  comparison& operator=(const comparison&) = delete;

  void draw(const std::vector<key_bar_key>& bar) override;
  std::optional<intent> command(const input_event& e) override;
  void follow() override;
  std::string save_prompt() override;

  // The files as they are now, upper first, and the shift: the second
  // file's offset less the first's for bytes shown side by side.
  const editor_state_t& upper() const { return upper_active_ ? s_ : other_; }
  const editor_state_t& lower() const { return upper_active_ ? other_ : s_; }
  int64_t shift() const { return shift_; }
  // Differing bytes in the upper window as the screen shows it.
  int64_t differing_on_screen() const;
  // The comparison's own keys, which it takes before the editor's does,
  // acting on `c` (none: for their names and help lines alone).
  static std::vector<command_row> rows(comparison* c);

 private:
  editor_state_t& s_;
  editor_state_t other_;
  bool upper_active_ = true;
  int64_t shift_ = 0;
  // The other file stays where it is while the cursor's moves.
  bool locked_ = false;
  // The two names are one file (the same device and inode).
  bool same_file_ = false;
  // A 1 for each byte of a window that differs from its counterpart: the
  // cursor's file's window first.
  std::vector<uint8_t> differs_[2];
  std::vector<command_row> rows_;

  // The other file's offset less the cursor's file's.
  int64_t delta() const { return upper_active_ ? shift_ : -shift_; }
  void switch_files();
  intent next_difference(bool back);
  void line_up();
  intent take_theirs();
  intent count_differences();
  // F10 here: the map of the cursor's file with the other's differences
  // marked.
  intent map_with_differences();
  void draw_divider() const;
};

// Alt-O: asks for a second file's name (a name with * or ? through the
// directory browser), opens it, and leaves the editor for the comparison of
// the open file with it.
// Alt-O: a second file's name asked for (a name with * or ? through the
// directory browser), and the editor left for the comparison of the open
// file with it.
extern const command_row compare_row;

}  // namespace morva
