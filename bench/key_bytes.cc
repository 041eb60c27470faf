// The bytes the terminal receives for each key: runs the real program in a
// pseudo-terminal of 80 x 25 (xterm-256color) on a file, waits for its
// first screen, then sends a table of keys one at a time and counts what
// comes back after each, until the program has been quiet for a while.
//
//   key_bytes MORVA_BINARY FILE [glyph|hex]
//
// Prints, for each kind of key, the median and the range of the bytes per
// key.
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Reads until the program has sent nothing for quiet_ms; the count.
size_t drain(int fd, int quiet_ms) {
  size_t total = 0;
  char buffer[65536];
  for (;;) {
    pollfd p = {fd, POLLIN, 0};
    if (::poll(&p, 1, quiet_ms) <= 0) return total;
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return total;
    total += static_cast<size_t>(n);
  }
}

struct step {
  const char* kind;
  const char* bytes;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s MORVA_BINARY FILE [glyph|hex]\n", argv[0]);
    return 2;
  }
  const bool hex = argc > 3 && std::strcmp(argv[3], "hex") == 0;
  winsize size = {};
  size.ws_col = 80;
  size.ws_row = 25;
  int fd = -1;
  const pid_t pid = ::forkpty(&fd, nullptr, nullptr, &size);
  if (pid < 0) {
    std::perror("forkpty");
    return 1;
  }
  if (pid == 0) {
    ::setenv("TERM", "xterm-256color", 1);
    ::setenv("LANG", "C.UTF-8", 1);
    ::unsetenv("NO_COLOR");
    ::execl(argv[1], argv[1], argv[2], static_cast<char*>(nullptr));
    std::_Exit(127);
  }
  const int quiet_ms = 150;
  const size_t first = drain(fd, 500);
  if (hex) {
    ::write(fd, "\x1bx", 2);
    drain(fd, quiet_ms);
  }
  // Down to the middle of the byte area first, so that Up and Down move the
  // cursor alone; then right, left, up and down keys, pages, and Down on the
  // last line, which scrolls the window by one line.
  std::vector<step> steps;
  for (int i = 0; i < 8; ++i) steps.push_back({"(to the middle)", "\x1b[B"});
  for (int i = 0; i < 10; ++i) steps.push_back({"Right", "\x1b[C"});
  for (int i = 0; i < 10; ++i) steps.push_back({"Left", "\x1b[D"});
  for (int i = 0; i < 5; ++i) steps.push_back({"Down", "\x1b[B"});
  for (int i = 0; i < 5; ++i) steps.push_back({"Up", "\x1b[A"});
  for (int i = 0; i < 5; ++i) steps.push_back({"PgDn", "\x1b[6~"});
  for (int i = 0; i < 5; ++i) steps.push_back({"PgUp", "\x1b[5~"});
  for (int i = 0; i < 20; ++i) steps.push_back({"(to the last line)", "\x1b[B"});
  for (int i = 0; i < 5; ++i) steps.push_back({"Down, one-line scroll", "\x1b[B"});
  std::map<std::string, std::vector<size_t>> counts;
  std::vector<std::string> order;
  for (const step& s : steps) {
    ::write(fd, s.bytes, std::strlen(s.bytes));
    const size_t n = drain(fd, quiet_ms);
    if (s.kind[0] == '(') continue;
    if (counts.find(s.kind) == counts.end()) order.push_back(s.kind);
    counts[s.kind].push_back(n);
  }
  ::write(fd, "\x1b", 1);
  drain(fd, 300);
  ::write(fd, "\x1b", 1);
  drain(fd, 300);
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);

  std::printf("%s view, 80 x 25: first screen %zu bytes\n", hex ? "hex" : "glyph", first);
  std::printf("%-24s %8s %8s %8s\n", "key", "median", "least", "most");
  for (const std::string& kind : order) {
    std::vector<size_t> v = counts[kind];
    std::sort(v.begin(), v.end());
    std::printf("%-24s %8zu %8zu %8zu\n", kind.c_str(), v[v.size() / 2], v.front(), v.back());
  }
  return 0;
}
