// The directory browser: lists the files and subdirectories that a name
// with wildcards matches and lets the user pick one or walk down.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "input/event_loop.h"

namespace morva {

constexpr int page_entries = 20;
constexpr int page_columns = 4;
constexpr int entry_slot = 13;

// How a listing ended: nothing could be listed; left with Esc (or any key
// when nothing was there to pick), the name as it came; a file picked, to
// be opened as it is named even when the name holds * or ?; a subdirectory
// picked, the name now a pattern for its every entry.
enum class browse_result { not_listed, left, picked_file, picked_directory };

// The listing of what a pattern such as /data/*.txt matches, as a pop-up
// mode: Enter picks, Esc leaves, a page key turns the page. Nothing to list
// says so until a key. A picked name is at most size - 1 bytes.
class directory_browser : public mode {
 public:
  directory_browser(const std::string& pattern, size_t size);
  ~directory_browser() override;
  void draw() override;
  void refresh() override;
  void take_key(key_code key) override;
  browse_result result() const { return result_; }
  // The name picked, when one was.
  const std::string& name() const { return name_; }

 private:
  struct list_state;
  void collect_once();
  bool collected_ = false;
  std::string given_, prefix_;
  size_t size_;
  std::unique_ptr<list_state> list_;
  bool list_up_ = false;
  bool out_of_memory_ = false;
  browse_result result_ = browse_result::not_listed;
  std::string name_;
};

// The same, run where the caller waits. name: the caller's buffer of size
// bytes, holding the pattern; it holds the picked name after a pick. The
// screen and the cursor shape are given back.
browse_result browse_directory(char* name, size_t size);

}  // namespace morva
