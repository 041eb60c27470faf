// How long a long work takes as a user meets it: runs the real program in a
// pseudo-terminal of 80 x 25 (xterm-256color) on its files, waits for the
// first screen, sends one key, and times until the terminal has been sent
// the text that shows the result.
//
//   key_to_result MORVA_BINARY KEY TEXT FILE [FILE2]
//
// KEY: alt-d (the checksums), ctrl-down (the next difference), ctrl-right
// (past the run), f9 (every difference counted). TEXT: bytes the screen
// gets once the result is drawn (the pop-up's title, an offset in the
// header). Prints the milliseconds.
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Reads until the program has sent nothing for quiet_ms, or until `until`
// has come (true then).
bool read_until(int fd, int quiet_ms, const std::string& until, std::string* seen) {
  char buffer[65536];
  for (;;) {
    pollfd p = {fd, POLLIN, 0};
    if (::poll(&p, 1, quiet_ms) <= 0) return false;
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return false;
    seen->append(buffer, static_cast<size_t>(n));
    if (!until.empty() && seen->find(until) != std::string::npos) return true;
  }
}

const char* key_bytes(const char* key) {
  if (std::strcmp(key, "alt-d") == 0)
    return "\x1b"
           "d";
  if (std::strcmp(key, "ctrl-down") == 0) return "\x1b[1;5B";
  if (std::strcmp(key, "ctrl-right") == 0) return "\x1b[1;5C";
  if (std::strcmp(key, "f9") == 0) return "\x1b[20~";
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  const char* key = argc >= 5 ? key_bytes(argv[2]) : nullptr;
  if (key == nullptr) {
    std::fprintf(stderr, "usage: %s MORVA_BINARY alt-d|ctrl-down|ctrl-right|f9 TEXT FILE [FILE2]\n",
                 argv[0]);
    return 2;
  }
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
    ::execl(argv[1], argv[1], "--no-mouse", argv[4], argc > 5 ? argv[5] : nullptr,
            static_cast<char*>(nullptr));
    std::_Exit(127);
  }
  std::string seen;
  read_until(fd, 500, "", &seen);  // the first screen
  seen.clear();
  const auto start = std::chrono::steady_clock::now();
  ::write(fd, key, std::strlen(key));
  const bool shown = read_until(fd, 30000, argv[3], &seen);
  const auto end = std::chrono::steady_clock::now();
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
  if (!shown) {
    std::fprintf(stderr, "key_to_result: \"%s\" never came\n", argv[3]);
    return 1;
  }
  std::printf("%.0f\n", std::chrono::duration<double, std::milli>(end - start).count());
  return 0;
}
