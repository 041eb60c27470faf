// What the field pane reads: the file's bytes as the screen shows them,
// and arrays of elements of varying size read on as far as they are shown,
// or to their end as work with progress.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/editor_state.h"
#include "input/work_mode.h"
#include "tools/ksy_interp.h"

namespace morva {

// The file's bytes with the typed bytes laid over them, for a tree read
// anew after they changed.
std::shared_ptr<ksy::byte_source> editor_source(editor_state_t& s);

// An array of elements of varying size not yet read to its end.
bool open_ended(const ksy::value& v);
// An array's count, "[12]"; "[12+]" while only so many of its elements
// are read.
std::string count_text(const ksy::value& v);
// Reads an array on through the `rows` elements from `at` and, when the
// window is near what is read, those that start before its end: a frame's
// worth at most.
void read_shown(ksy::ksy_array& a, int64_t at, int rows, int64_t window_start, int64_t window_end);

// An array read on to its end, or until its elements reach past the byte
// `until` (-1: to the end), as work that Esc stops: what was read stays
// read.
class array_reading : public work_mode {
 public:
  array_reading(std::shared_ptr<ksy::ksy_array> a, std::string name, int64_t file_size,
                int64_t until = -1)
      : a_(std::move(a)), name_(std::move(name)), file_size_(file_size), until_(until) {}
  void show_progress() override;

 private:
  bool step() override;
  std::shared_ptr<ksy::ksy_array> a_;
  std::string name_;
  int64_t file_size_;
  int64_t until_;
};

}  // namespace morva
