#include "host/terminal_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace morva {

namespace {

// The settings found at start, and the raw ones of the run.
struct termios saved_termios;
struct termios raw_termios;
bool have_saved_termios = false;

// Bytes kept where a signal handler may reach them.
struct byte_store {
  char bytes[512];
  size_t length = 0;
};
byte_store restore_store;  // undoes our modes
byte_store enter_store;    // sets them again after a stop

// Set when the program comes back from a stop: the terminal shows
// whatever the shell left there.
volatile sig_atomic_t redraw_wanted = 0;
// A resize is noted by its handler and wakes the wait for input.
volatile sig_atomic_t winch_seen = 0;
int wake_pipe[2] = {-1, -1};

// Every signal whose default action ends the process; the real-time ones
// are added.
const int fatal_signals[] = {SIGTERM, SIGHUP,    SIGQUIT, SIGINT,   SIGSEGV, SIGBUS,
                             SIGFPE,  SIGILL,    SIGABRT, SIGPIPE,  SIGUSR1, SIGUSR2,
                             SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,  SIGXFSZ, SIGSYS,
                             SIGTRAP, SIGIO,     SIGPWR,  SIGSTKFLT};

template <typename F>
void for_each_fatal_signal(F f) {
  for (int sig : fatal_signals) f(sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) f(sig);
}

void append(byte_store* store, const char* s) {
  for (; *s != '\0' && store->length + 1 < sizeof store->bytes; ++s) {
    store->bytes[store->length++] = *s;
  }
}

void write_store(const byte_store& store) {
  write_to_terminal(store.bytes, store.length);
}

void wake_up() {
  if (wake_pipe[1] >= 0) {
    const char b = 0;
    [[maybe_unused]] const ssize_t n = ::write(wake_pipe[1], &b, 1);
  }
}

void on_resize(int) {
  const int saved_errno = errno;
  winch_seen = 1;
  wake_up();
  errno = saved_errno;
}

void set_handler(int sig, void (*handler)(int)) {
  struct sigaction act = {};
  act.sa_handler = handler;
  ::sigfillset(&act.sa_mask);
  ::sigaction(sig, &act, nullptr);
}

void restore_terminal_now() {
  // Type-ahead must not become signals (Ctrl-Z, Ctrl-C, Ctrl-\) once the
  // saved modes are back, nor reach the shell: it is dropped first.
  ::tcflush(STDIN_FILENO, TCIFLUSH);
  write_store(restore_store);
  if (have_saved_termios) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_termios);
}

// Only async-signal-safe calls: write the prepared bytes, put the settings
// back, then die of the same signal so that the parent sees why. Every other
// signal stays blocked meanwhile (the handler's mask), so that a job-control
// signal raised by the restored terminal cannot stop or re-enter it, and the
// handler runs once: it never returns.
void on_fatal_signal(int sig) {
  restore_terminal_now();
  set_handler(sig, SIG_DFL);
  sigset_t only;
  ::sigfillset(&only);
  ::sigdelset(&only, sig);
  ::sigprocmask(SIG_SETMASK, &only, nullptr);
  ::raise(sig);
}

// A stop from outside (kill -TSTP; Ctrl-Z is a key) gives the shell its
// terminal for as long as the program is stopped, and takes it back when
// the program goes on.
void on_suspend(int sig) {
  const int saved_errno = errno;
  write_store(restore_store);
  if (have_saved_termios) ::tcsetattr(STDIN_FILENO, TCSADRAIN, &saved_termios);
  set_handler(sig, SIG_DFL);
  sigset_t only;
  ::sigemptyset(&only);
  ::sigaddset(&only, sig);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(sig);
  // Sent on in the background (the shell's bg), the terminal is still the
  // shell's: stopped again until fg. A few tries only, for where no shell
  // can bring the program back (an orphaned group) a stop is not carried out.
  for (int tries = 0;
       tries < 20 && ::tcgetpgrp(STDIN_FILENO) >= 0 && ::tcgetpgrp(STDIN_FILENO) != ::getpgrp();
       ++tries) {
    ::raise(sig);
    struct timespec pause = {0, 50 * 1000 * 1000};
    ::nanosleep(&pause, nullptr);
  }
  // Going on.
  ::sigprocmask(SIG_BLOCK, &only, nullptr);
  set_handler(sig, on_suspend);
  if (have_saved_termios) ::tcsetattr(STDIN_FILENO, TCSADRAIN, &raw_termios);
  write_store(enter_store);
  redraw_wanted = 1;
  wake_up();
  errno = saved_errno;
}

}  // namespace

bool save_terminal_settings() {
  have_saved_termios = ::tcgetattr(STDIN_FILENO, &saved_termios) == 0;
  return have_saved_termios;
}

unsigned char erase_byte() {
  return have_saved_termios ? saved_termios.c_cc[VERASE] : 127;
}

void make_keys_raw() {
  if (!have_saved_termios) return;
  raw_termios = saved_termios;
  raw_termios.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                                ICRNL | IXON | IXOFF);
  raw_termios.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw_termios.c_cc[VMIN] = 1;
  raw_termios.c_cc[VTIME] = 0;
  ::tcsetattr(STDIN_FILENO, TCSADRAIN, &raw_termios);
}

void clear_mode_bytes() {
  restore_store.length = 0;
  enter_store.length = 0;
}

void add_enter_bytes(const char* bytes) {
  append(&enter_store, bytes);
}

void add_restore_bytes(const char* bytes) {
  append(&restore_store, bytes);
}

void send_enter_bytes() {
  write_store(enter_store);
}

void give_terminal_back() {
  write_store(restore_store);
  if (have_saved_termios) ::tcsetattr(STDIN_FILENO, TCSADRAIN, &saved_termios);
  for_each_fatal_signal([](int sig) { set_handler(sig, SIG_DFL); });
  struct sigaction was = {};
  if (::sigaction(SIGTSTP, nullptr, &was) == 0 && was.sa_handler == on_suspend) {
    set_handler(SIGTSTP, SIG_DFL);
  }
}

void watch_signals() {
  if (wake_pipe[0] < 0 && ::pipe2(wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    wake_pipe[0] = wake_pipe[1] = -1;
  }
  set_handler(SIGWINCH, on_resize);
  for_each_fatal_signal([](int sig) { set_handler(sig, on_fatal_signal); });
  // A shell without job control leaves a stop ignored: so it stays.
  struct sigaction was = {};
  if (::sigaction(SIGTSTP, nullptr, &was) == 0 && was.sa_handler == SIG_DFL) {
    set_handler(SIGTSTP, on_suspend);
  }
}

void take_signal_news(bool* resized, bool* came_back) {
  *resized = winch_seen != 0;
  *came_back = redraw_wanted != 0;
  if (!*resized && !*came_back) return;
  // The flags first, then the pipe: a signal between the two leaves its flag
  // for the next look, and one after them wakes the next wait; a byte left
  // in the pipe would keep every wait from blocking.
  winch_seen = 0;
  redraw_wanted = 0;
  char drain[64];
  while (wake_pipe[0] >= 0 && ::read(wake_pipe[0], drain, sizeof drain) > 0) {
  }
}

int wake_descriptor() {
  return wake_pipe[0];
}

void write_to_terminal(const char* bytes, size_t length) {
  size_t done = 0;
  while (done < length) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes + done, length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the terminal is gone
    done += static_cast<size_t>(n);
  }
}

}  // namespace morva
