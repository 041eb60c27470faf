// What one block of the strings scan finds on its own, on whichever
// thread scans it: the strings wholly in it, and the runs at its two ends
// for the main thread to join with the blocks around it.
#pragma once

#include <cstdint>
#include <vector>

#include "host/file_layer.h"
#include "host/files.h"
#include "tools/strings_scan.h"

namespace morva {

inline bool printable(int c) {
  return (c >= 0x20 && c <= 0x7E) || c == '\t';
}

// The strings' order: by offset, ASCII first at the same offset.
inline bool earlier(const found_string& a, const found_string& b) {
  return a.offset != b.offset ? a.offset < b.offset : a.form < b.form;
}

// A block of the file (or the zeros that stand for a hole), and what
// scanning it on its own found: the strings that begin and end in it, and
// for each of the three kinds of run (ASCII, UTF-16LE at even and at odd
// offsets) the run at its start, which may go on from the block before,
// and the run still open at its end.
struct strings_scan::work {
  int64_t at = 0, n = 0;
  int64_t next = 0;  // where the block after it begins: past a hole, its end
  // Read by the thread that scans it; failed, to be read again on the main
  // thread.
  bool to_read = false, read_failed = false;
  const uint8_t* bytes = nullptr;
  read_buffer buffer;

  struct head_run {
    int64_t chars = 0;
    bool ended = true;
  };
  head_run heads[3];
  open_run tails[3];
  std::vector<found_string> strings;
  size_t expected = 0;

  void read_and_scan(int handle, int shortest) {
    if (to_read) {
      uint8_t* room = buffer.room(at, static_cast<size_t>(n));
      read_failed = files().read_at_any_thread(handle, at, room, n) != n;
      if (read_failed) return;
      bytes = room;
    }
    scan(shortest);
  }
  // Scans the bytes on their own (strings_block.cc).
  void scan(int shortest);
};

}  // namespace morva
