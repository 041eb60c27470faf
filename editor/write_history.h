// The run's writes to the open file, from their journals: the last taken
// back and written again, listed, and every change of the run written as a
// patch that `xxd -r PATCH FILE` applies to another copy.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/editor_state.h"
#include "core/intent.h"
#include "host/journal.h"

namespace morva {

// F11: the last write of the run put back, after a question.
intent take_back_command(editor_state_t& s);
// F12: the last write taken back written again, after a question.
intent write_again_command(editor_state_t& s);
// Alt-J: the run's writes in a pop-up; Enter goes to one, P writes the
// patch.
intent writes_command(editor_state_t& s);

// The stretches [first, end) of the file the writes changed, in order,
// those that touch or overlap joined.
std::vector<std::pair<int64_t, int64_t>> changed_stretches(const std::vector<journal_write>& w);

// The patch of the stretches, a line of an xxd dump for each 16 bytes of
// them from the stretch's start, made as it is asked for: `bytes(at, n)`
// gives the file's bytes. Ask for its text in order, from 0 to size().
class xxd_patch {
 public:
  // False when the bytes cannot be had.
  using file_bytes = std::function<bool(int64_t at, uint8_t* out, int64_t n)>;
  xxd_patch(std::vector<std::pair<int64_t, int64_t>> stretches, file_bytes bytes);
  int64_t size() const { return size_; }
  // The next `n` characters of the text, which must start at `at`; none
  // when the file's bytes cannot be had.
  std::optional<std::vector<uint8_t>> text(int64_t at, int64_t n);

 private:
  // The line of the bytes of the file at `offset`, as xxd writes it.
  static std::string line(int64_t offset, const uint8_t* bytes, int n);
  static int64_t line_size(int64_t offset, int n);

  std::vector<std::pair<int64_t, int64_t>> stretches_;
  file_bytes bytes_;
  int64_t size_ = 0;
  // Where the text stands: the stretch and the file offset of the next
  // line, what is made but not yet given, and how much was given.
  size_t stretch_ = 0;
  int64_t next_ = 0;
  std::string made_;
  int64_t given_ = 0;
};

}  // namespace morva
