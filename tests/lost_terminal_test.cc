// The real program on a terminal that goes away without a hang-up: a
// pseudo-terminal that is not the program's controlling terminal, so that
// closing its other end only makes reads fail. The program must end, not
// keep reading a dead terminal for ever.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Reads what the program sends until it has been quiet for quiet_ms.
std::string drain(int fd, int quiet_ms) {
  std::string got;
  char buffer[4096];
  for (;;) {
    pollfd p = {fd, POLLIN, 0};
    if (::poll(&p, 1, quiet_ms) <= 0) return got;
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return got;
    got.append(buffer, static_cast<size_t>(n));
  }
}

TEST(LostTerminal, AProgramWhoseTerminalGoesAwayWithoutAHangUpEnds) {
  char path[] = "/tmp/morva-lost-XXXXXX";
  const int file = ::mkstemp(path);
  ASSERT_GE(file, 0);
  ASSERT_EQ(::write(file, "hello, gone", 11), 11);
  ::close(file);

  winsize size = {};
  size.ws_col = 80;
  size.ws_row = 25;
  int master = -1, slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, &size), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::setsid();  // a session of its own, with no controlling terminal
    ::dup2(slave, 0);
    ::dup2(slave, 1);
    ::dup2(slave, 2);
    ::close(master);
    ::close(slave);
    ::setenv("TERM", "xterm-256color", 1);
    ::setenv("LANG", "C.UTF-8", 1);
    ::execl(MORVA_BINARY, "morva", path, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(slave);
  EXPECT_NE(drain(master, 500).find("hello, gone"), std::string::npos);
  ::close(master);

  int status = 0;
  bool ended = false;
  for (int i = 0; i < 100 && !ended; ++i) {
    ended = ::waitpid(pid, &status, WNOHANG) == pid;
    if (!ended) ::usleep(50 * 1000);
  }
  if (!ended) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  ::unlink(path);
  ASSERT_TRUE(ended) << "still running 5 s after its terminal went away";
  // It ends as a hang-up would have ended it.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP) << status;
}

}  // namespace
