/*
 * Spools a pipe into a file of its own, so that the editor can show it read-only like any file.
 * open_standard_input makes the spool and runs the spooling mode, whose steps move bytes across
 * until the source ends, an error comes or the user stops it. Only then does the record get the
 * spool's handle and length.
 */
#include "app/standard_input.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/drawing.h"
#include "core/file_window.h"
#include "editor/commands.h"
#include "host/file_layer.h"
#include "host/files.h"
#include "input/event_loop.h"
#include "input/status_line.h"
#include "input/work_mode.h"

namespace morva {

namespace {

// Reads while nothing is typed.
class spooling : public work_mode {
 public:
  spooling(int source, int spool) : source_(source), spool_(spool) {}

  void show_progress() override {
    char message[96];
    std::snprintf(message, sizeof message, "Reading standard input: %" PRId64 " bytes, Esc stops",
                  spooled);
    status_line(message);
  }

  int64_t spooled = 0;
  int error = 0;

 private:
  bool step() override {
    // A short wait, so that a key is heard at once while the pipe is idle.
    const int64_t n = files().spool_some(source_, spool_, 50);
    // Tested before the sign, so that the end mark is not taken for an error whatever its value.
    // Other negative results are a negated errno: -5 gives error 5.
    if (n == spool_source_ended) return true;
    if (n < 0) {
      error = static_cast<int>(-n);
      return true;
    }
    spooled += n;
    return false;
  }
  int source_, spool_;
};

}  // namespace

bool open_standard_input(editor_state_t& s, int source) {
  const int spool = files().begin_spool();
  if (spool < 0) {
    files().close_file(source);
    const std::string message =
        std::string("Standard input cannot be kept: ") + std::strerror(-spool) + "!!";
    error_message(message.c_str());
    return false;
  }
  s.file.name = standard_input_name;
  s.file.size = 0;
  s.file.read_only = 1;
  s.file.piped = true;
  draw_header(s, standard_input_name);
  spooling reading(source, spool);
  run_mode(reading, mode_screen::over);
  files().close_file(source);
  s.file.handle = spool;
  // The length is asked of the spool itself, not taken from the running count, and the messages
  // below quote it.
  s.file.size = file_length(spool);
  // Clears the last progress count, which would stay after a normal end, when no message follows.
  status_line("");
  char message[160];
  if (reading.error != 0) {
    std::snprintf(message, sizeof message, "Standard input stopped after %" PRId64 " bytes: %s!!",
                  s.file.size, std::strerror(reading.error));
    error_message(message);
  } else if (reading.stopped()) {
    std::snprintf(message, sizeof message,
                  "Stopped reading standard input: the first %" PRId64 " bytes are shown",
                  s.file.size);
    notice_message(message);
  }
  return true;
}

}  // namespace morva
