/*
 * Tries a file for update first and falls back to reading when the failure concerns writing, so
 * the caller learns the mode from a flag. A failure travels up as an errno value and ends as one
 * line of text cut to the screen's width. The handle's sign decides which of the two happens.
 */
#include "core/open_file.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "host/file_layer.h"
#include "input/status_line.h"
#include "screen/shown_text.h"
#include "screen/video.h"

namespace morva {

int open_for_editing(const char* name, bool read_only_run, int* read_only, int* error) {
  *read_only = 1;
  if (read_only_run) return file_open(name, file_mode::read_only, error);
  const int h = file_open(name, file_mode::read_update, error);
  if (h >= 0) {
    *read_only = 0;
    return h;
  }
  // The second open reports into its own variable: if it fails too, *error still tells why the
  // update failed.
  if (*error == EACCES || *error == EPERM || *error == EROFS || *error == ETXTBSY) {
    int read_error = 0;
    const int r = file_open(name, file_mode::read_only, &read_error);
    if (r >= 0) return r;
  }
  return -1;
}

namespace {

// Why a file did not open, as the system words it.
std::string reason(int error) {
  // A FIFO, a socket or a terminal: there are no bytes to look through.
  if (error == EINVAL) return "Not a file or a block device";
  return std::strerror(error);
}

}  // namespace

std::string open_error(const std::string& name, int error) {
  const std::string head = "Cannot open the file ";
  const std::string tail = "! (" + reason(error) + ")";
  std::string shown = shown_text(name);
  const size_t room = static_cast<size_t>(screen_cols);
  // The second test keeps the unsigned subtraction below from wrapping. With 80 columns and a
  // 25-character reason, 80 - 21 - 29 - 3 leaves the name's last 27 characters.
  if (head.size() + shown.size() + tail.size() > room && head.size() + tail.size() + 3 < room) {
    shown = "..." + shown.substr(shown.size() - (room - head.size() - tail.size() - 3));
  }
  return head + shown + tail;
}

bool open_named_file(const char* name, bool read_only_run, open_file* out) {
  int error = 0;
  out->handle = open_for_editing(name, read_only_run, &out->read_only, &error);
  if (out->handle < 0) {
    // The flag was set to 1 before the attempt, so a failure clears it.
    out->read_only = 0;
    error_message(open_error(name, error).c_str());
    return false;
  }
  out->size = file_length(out->handle);
  out->name = name;
  return true;
}

}  // namespace morva
