/*
 * Wraps the curses lookups so that a missing string capability comes back as a null pointer or an
 * empty string, and a missing flag as false. The lookups need the terminfo entry set up
 * beforehand. The size and the environment rules are worked out afresh on each call.
 */
#include "host/terminfo.h"

#include <curses.h>
#include <sys/ioctl.h>
#include <term.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "host/screen_writer.h"

namespace morva {

const char* capability(const char* name) {
  const char* s = tigetstr(const_cast<char*>(name));
  // tigetstr answers -1 cast to a pointer for a name that is no string capability; reading through
  // it would crash, so it counts as absent.
  return s == nullptr || s == reinterpret_cast<char*>(-1) ? nullptr : s;
}

std::string capability_string(const char* name) {
  const char* s = capability(name);
  return s == nullptr ? std::string() : std::string(s);
}

std::string capability_bytes(const char* name) {
  return without_padding(capability_string(name));
}

int capability_number(const char* name) {
  // Negative when there is no value: -1 when absent, -2 when the name is not numeric.
  return tigetnum(const_cast<char*>(name));
}

bool capability_flag(const char* name) {
  return tigetflag(const_cast<char*>(name)) > 0;
}

void terminal_size_now(int* cols, int* rows) {
  struct winsize size = {};
  // A terminal may report 0 x 0, which is taken as unknown.
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    *cols = size.ws_col;
    *rows = size.ws_row;
    return;
  }
  const int c = capability_number("cols");
  const int r = capability_number("lines");
  *cols = c > 0 ? c : 80;
  *rows = r > 0 ? r : 24;
}

bool no_colour_asked() {
  const char* v = std::getenv("NO_COLOR");
  return v != nullptr && v[0] != '\0';
}

bool may_be_asked() {
  const char* term = std::getenv("TERM");
  if (term == nullptr) return false;
  for (const char* name : {"linux", "cons", "vt", "ansi", "dumb"}) {
    // Compared as prefixes: "vt" also rules out vt100 and vt220.
    if (std::strncmp(term, name, std::strlen(name)) == 0) return false;
  }
  return true;
}

bool direct_xterm() {
  const char* term = std::getenv("TERM");
  return term != nullptr && std::strncmp(term, "xterm", 5) == 0 && std::getenv("TMUX") == nullptr &&
         std::getenv("STY") == nullptr;
}

}  // namespace morva
