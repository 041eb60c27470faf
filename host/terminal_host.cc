#include "host/terminal_host.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <linux/kd.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/cp437.h"
#include "host/dir_search.h"
#include "host/os_files.h"

namespace morva {

namespace {

// Long enough that an idle program costs nothing, short enough that a
// resize or a signal is handled at once.
constexpr int idle_wait_ms = 250;
constexpr std::chrono::milliseconds peek_interval{4};
constexpr std::chrono::milliseconds busy_present_interval{100};
// Tones below this are the error buzz; above it the click, which has no
// counterpart on a terminal bell.
constexpr unsigned bell_below_hz = 1000;
constexpr unsigned speaker_clock_hz = 1193180;
// DECSCUSR styles: the terminal's own, and a steady block.
constexpr int cursor_style_default = 0;
constexpr int cursor_style_block = 2;

// What puts the terminal back, kept where a signal handler may reach it:
// the settings found at start and the bytes that undo our modes.
struct termios saved_termios;
bool have_saved_termios = false;
char restore_bytes[512];
size_t restore_length = 0;
volatile sig_atomic_t restoring = 0;

// Every signal whose default action ends the process; the real-time ones
// are added at start.
const int fatal_signals[] = {SIGTERM, SIGHUP,    SIGQUIT, SIGINT,   SIGSEGV, SIGBUS,
                             SIGFPE,  SIGILL,    SIGABRT, SIGPIPE,  SIGUSR1, SIGUSR2,
                             SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,  SIGXFSZ, SIGSYS,
                             SIGTRAP, SIGIO,     SIGPWR,  SIGSTKFLT};

template <typename F>
void for_each_fatal_signal(F f) {
  for (int sig : fatal_signals) f(sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) f(sig);
}

// A resize is noted by its handler and wakes the wait for input.
volatile sig_atomic_t winch_seen = 0;
int wake_pipe[2] = {-1, -1};

void on_resize(int) {
  const int saved_errno = errno;
  winch_seen = 1;
  if (wake_pipe[1] >= 0) {
    const char b = 0;
    [[maybe_unused]] const ssize_t n = ::write(wake_pipe[1], &b, 1);
  }
  errno = saved_errno;
}

void restore_terminal_now() {
  // Type-ahead must not become signals (Ctrl-Z, Ctrl-C, Ctrl-\) once the
  // saved modes are back, nor reach the shell: it is dropped first.
  ::tcflush(STDIN_FILENO, TCIFLUSH);
  if (restore_length > 0) {
    size_t done = 0;
    while (done < restore_length) {
      ssize_t n = ::write(STDOUT_FILENO, restore_bytes + done, restore_length - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
  }
  if (have_saved_termios) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_termios);
}

// Only async-signal-safe calls: write the prepared bytes, put the settings
// back, then die of the same signal so that the parent sees why. Every other
// signal stays blocked meanwhile (the handler's mask), so that a job-control
// signal raised by the restored terminal cannot stop or re-enter it.
void on_fatal_signal(int sig) {
  if (!restoring) {
    restoring = 1;
    restore_terminal_now();
  }
  struct sigaction dfl = {};
  dfl.sa_handler = SIG_DFL;
  ::sigaction(sig, &dfl, nullptr);
  sigset_t only;
  ::sigfillset(&only);
  ::sigdelset(&only, sig);
  ::sigprocmask(SIG_SETMASK, &only, nullptr);
  ::raise(sig);
}

void set_handler(int sig, void (*handler)(int)) {
  struct sigaction act = {};
  act.sa_handler = handler;
  ::sigfillset(&act.sa_mask);
  ::sigaction(sig, &act, nullptr);
}

uint64_t now_ms() {
  using namespace std::chrono;
  return static_cast<uint64_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// A terminfo string capability, or nothing when the entry has none.
const char* capability(const char* name) {
  const char* s = tigetstr(const_cast<char*>(name));
  return s == nullptr || s == reinterpret_cast<char*>(-1) ? nullptr : s;
}

// Appends a terminfo string without its padding marks ("$<5>").
void append_capability(const char* name) {
  const char* s = capability(name);
  if (s == nullptr) return;
  for (const char* p = s; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end != nullptr) {
        p = end;
        continue;
      }
    }
    if (restore_length + 1 < sizeof restore_bytes) restore_bytes[restore_length++] = *p;
  }
}

void append_bytes(const char* s) {
  for (; *s != '\0' && restore_length + 1 < sizeof restore_bytes; ++s) {
    restore_bytes[restore_length++] = *s;
  }
}

// NO_COLOR set and not empty: no colour at all, as colour-capable
// command-line tools agree.
bool no_colour_asked() {
  const char* v = std::getenv("NO_COLOR");
  return v != nullptr && v[0] != '\0';
}

// The cursor's colour for the run: bright yellow shows on the black byte
// area and on grey fields alike, whatever colour the terminal's profile
// gives its cursor (urxvt's black cursor on a light profile vanishes on
// black cells).
constexpr char cursor_colour[] = "#ffff55";
// Terminals that take OSC 12 and OSC 112 though their terminfo entry may
// not say so; any other (the Linux console, screen) gets neither.
bool takes_cursor_colour_osc() {
  const char* term = std::getenv("TERM");
  if (term == nullptr) return false;
  for (const char* name :
       {"xterm", "rxvt", "st", "vte", "tmux", "gnome", "konsole", "alacritty", "foot", "kitty"}) {
    const size_t n = std::strlen(name);
    if (std::strncmp(term, name, n) == 0 && (term[n] == '\0' || term[n] == '-')) return true;
  }
  return false;
}
constexpr char osc_cursor_colour[] = "\033]12;%s\007";
constexpr char osc_cursor_colour_reset[] = "\033]112\007";

// xterm's own 8-bit meta makes Alt-A look like a typed "á"; asking it to
// send Esc first keeps the two apart. tmux and screen do that themselves.
bool direct_xterm() {
  const char* term = std::getenv("TERM");
  return term != nullptr && std::strncmp(term, "xterm", 5) == 0 && std::getenv("TMUX") == nullptr &&
         std::getenv("STY") == nullptr;
}
constexpr char meta_sends_escape_on[] = "\033[?1036s\033[?1036h";
constexpr char meta_sends_escape_restore[] = "\033[?1036r";

// PC colour numbers have blue and red the other way round from ANSI.
short ansi_colour(int pc) {
  return static_cast<short>(((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2));
}

// Without a UTF-8 locale: ASCII as itself, lines from the terminal's line
// set, everything else a dot. Never a raw control byte.
chtype ascii_fallback(uint8_t c) {
  if (c >= 32 && c < 127) return c;
  switch (c) {
    case 0xB3:
    case 0xBA:
      return ACS_VLINE;
    case 0xC4:
    case 0xCD:
      return ACS_HLINE;
    case 0xDA:
    case 0xC9:
    case 0xD5:
    case 0xD6:
      return ACS_ULCORNER;
    case 0xBF:
    case 0xBB:
    case 0xB7:
    case 0xB8:
      return ACS_URCORNER;
    case 0xC0:
    case 0xC8:
    case 0xD3:
    case 0xD4:
      return ACS_LLCORNER;
    case 0xD9:
    case 0xBC:
    case 0xBD:
    case 0xBE:
      return ACS_LRCORNER;
    case 0xC3:
    case 0xC6:
    case 0xC7:
    case 0xCC:
      return ACS_LTEE;
    case 0xB4:
    case 0xB5:
    case 0xB6:
    case 0xB9:
      return ACS_RTEE;
    case 0xC2:
    case 0xD1:
    case 0xD2:
    case 0xCB:
      return ACS_TTEE;
    case 0xC1:
    case 0xCF:
    case 0xD0:
    case 0xCA:
      return ACS_BTEE;
    case 0xC5:
    case 0xD7:
    case 0xD8:
    case 0xCE:
      return ACS_PLUS;
    case 0xB0:
    case 0xB1:
    case 0xB2:
      return ACS_CKBOARD;
    case 0xDB:
    case 0xDC:
    case 0xDD:
    case 0xDE:
    case 0xDF:
    case 0xFE:
      return ACS_BLOCK;
    case 0x00:
    case 0x20:
    case 0xFF:
      return ' ';
    default:
      return '.';
  }
}

}  // namespace

bool TerminalHost::start(std::string* error) {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
    *error = "morva needs a terminal on its standard input and output";
    return false;
  }
  std::setlocale(LC_ALL, "");
  const char* codeset = nl_langinfo(CODESET);
  utf8_ = codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;

  // A terminal that cannot place its cursor cannot show a screen.
  int setup_error = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &setup_error) != OK) {
    *error = "morva cannot use this terminal (is TERM set?)";
    return false;
  }
  const char* cup = tigetstr(const_cast<char*>("cup"));
  const bool addressable = cup != nullptr && cup != reinterpret_cast<char*>(-1);
  del_curterm(cur_term);
  if (!addressable) {
    *error = "morva needs a terminal that can move its cursor; TERM=" +
             std::string(std::getenv("TERM") != nullptr ? std::getenv("TERM") : "") + " cannot";
    return false;
  }

  have_saved_termios = ::tcgetattr(STDIN_FILENO, &saved_termios) == 0;
  // Ours before ncurses looks, so that it leaves resizing to us.
  if (wake_pipe[0] < 0 && ::pipe2(wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    wake_pipe[0] = wake_pipe[1] = -1;
  }
  set_handler(SIGWINCH, on_resize);
  if (newterm(nullptr, stdout, stdin) == nullptr) {
    *error = "morva cannot use this terminal (is TERM set?)";
    return false;
  }
  started_ = true;
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  // Keys are read from the terminal here, not by ncurses: it must not hold
  // back output because input is waiting.
  typeahead(-1);
  decoder_.set_utf8(utf8_);
  decoder_.set_erase_byte(have_saved_termios ? saved_termios.c_cc[VERASE] : 127);
  decoder_.set_escape_delay(escape_delay_from(std::getenv("ESCDELAY")));

  const bool no_colour = no_colour_asked();
  if (!no_colour && has_colors() && start_color() == OK) {
    colour_ = COLORS >= 8 && COLOR_PAIRS >= 65;
    colours16_ = COLORS >= 16 && COLOR_PAIRS >= 129;
    if (colour_) {
      const int foregrounds = colours16_ ? 16 : 8;
      for (int f = 0; f < foregrounds; ++f) {
        for (int b = 0; b < 8; ++b) {
          const short fg = static_cast<short>(ansi_colour(f & 7) + (f & 8));
          init_pair(static_cast<short>(1 + f * 8 + b), fg, ansi_colour(b));
        }
      }
    }
  }

  // What puts the terminal back: on a signal all of it at once; at a normal
  // end endwin does the first part and stop() the rest (exit_bytes_).
  restore_length = 0;
  append_capability("rmcup");
  append_capability("cnorm");
  append_capability("sgr0");
  if (colour_) append_capability("op");
  const size_t endwin_part = restore_length;
  // The cursor's style goes back as the terminal's description says: Se,
  // or nothing at all when the entry has neither Ss nor Se.
  if (const char* ss = capability("Ss")) cursor_style_ = ss;
  if (const char* se = capability("Se")) cursor_style_reset_ = se;
  if (!cursor_style_reset_.empty()) append_capability("Se");
  if (colour_) {
    char set[64];
    const char* cs = capability("Cs");
    const char* cr = capability("Cr");
    if (cs != nullptr && cr != nullptr) {
      std::snprintf(set, sizeof set, "%s", tiparm(cs, cursor_colour));
      putp(set);
      append_capability("Cr");
    } else if (takes_cursor_colour_osc()) {
      std::snprintf(set, sizeof set, osc_cursor_colour, cursor_colour);
      putp(set);
      append_bytes(osc_cursor_colour_reset);
    }
  }
  if (direct_xterm()) {
    append_bytes(meta_sends_escape_restore);
    putp(meta_sends_escape_on);
  }
  fflush(stdout);
  exit_bytes_.assign(restore_bytes + endwin_part, restore_bytes + restore_length);
  for_each_fatal_signal([](int sig) { set_handler(sig, on_fatal_signal); });

  // Only the Linux console has a speaker that answers; elsewhere the bell.
  console_speaker_ = ::ioctl(STDOUT_FILENO, KIOCSOUND, 0) == 0;
  full_redraw_ = true;
  return true;
}

void TerminalHost::stop() {
  if (!started_) return;
  present();
  tone_off();
  endwin();
  // The cursor's style and colour, and xterm's Alt mode, as they were.
  std::fwrite(exit_bytes_.data(), 1, exit_bytes_.size(), stdout);
  fflush(stdout);
  for_each_fatal_signal([](int sig) { set_handler(sig, SIG_DFL); });
  started_ = false;
}

void TerminalHost::end_program(int status) {
  stop();
  // The one place besides main that ends the program: a device error the
  // user chose not to go on from.
  std::exit(status);
}

int TerminalHost::video_mode() {
  return colour_ ? 3 : 7;
}

bool TerminalHost::fits() const {
  return LINES >= min_rows && COLS >= min_cols;
}

void TerminalHost::terminal_size(int* cols, int* rows) {
  *cols = COLS;
  *rows = LINES;
}

void TerminalHost::present_now() {
  present();
}

void TerminalHost::show_too_small() {
  if (too_small_shown_) return;
  erase();
  char message[160];
  std::snprintf(message, sizeof message,
                "Morva needs a terminal of at least %d x %d; this one is %d x %d. "
                "Make it larger to go on.",
                min_cols, min_rows, COLS, LINES);
  // Word by word, as many lines as the terminal has; a word never split.
  int row = 0;
  std::string line;
  const char* p = message;
  while (*p != '\0' && row < LINES) {
    const char* end = std::strchr(p, ' ');
    const std::string word = end == nullptr ? std::string(p) : std::string(p, end);
    p = end == nullptr ? p + word.size() : end + 1;
    const std::string longer = line.empty() ? word : line + " " + word;
    if (static_cast<int>(longer.size()) <= COLS) {
      line = longer;
      continue;
    }
    if (!line.empty()) mvaddnstr(row++, 0, line.c_str(), COLS);
    line = static_cast<int>(word.size()) <= COLS ? word : "";
  }
  if (!line.empty() && row < LINES) mvaddnstr(row, 0, line.c_str(), COLS);
  curs_set(0);
  refresh();
  too_small_shown_ = true;
}

void TerminalHost::draw_cell(int index, int top, int left) {
  const uint8_t c = video_memory[index * 2];
  const uint8_t a = video_memory[index * 2 + 1];
  const int row = top + index / screen_cols;
  const int col = left + index % screen_cols;
  if (row >= LINES || col >= COLS) return;  // a screen not yet laid out anew
  attr_t attrs = A_NORMAL;
  short pair = 0;
  const int fg = a & 0x0F;
  const int bg = (a >> 4) & 0x07;
  if (colour_) {
    if (colours16_) {
      pair = static_cast<short>(1 + fg * 8 + bg);
    } else {
      pair = static_cast<short>(1 + (fg & 7) * 8 + bg);
    }
    // Bold as well as bright: a bright grey alone hardly differs from grey
    // on most terminals' palettes, and typed bytes must stand out.
    if (fg & 8) attrs |= A_BOLD;
  } else {
    if (bg != 0) attrs |= A_REVERSE;
    if (fg & 8) attrs |= A_BOLD;
    if (bg == 0 && (fg & 7) == 1) attrs |= A_UNDERLINE;
  }
  if (a & 0x80) attrs |= A_BLINK;
  if (utf8_) {
    const wchar_t text[2] = {static_cast<wchar_t>(cp437_glyphs[c]), L'\0'};
    cchar_t cell;
    setcchar(&cell, text, attrs, pair, nullptr);
    mvadd_wch(row, col, &cell);
  } else {
    mvaddch(row, col, ascii_fallback(c) | attrs | COLOR_PAIR(pair));
  }
}

void TerminalHost::present() {
  if (!started_) return;
  if (!fits()) {
    show_too_small();
    return;
  }
  const int cells = screen_cells();
  if (too_small_shown_ || shown_cols_ != screen_cols || shown_rows_ != screen_rows ||
      shown_.size() != static_cast<size_t>(cells)) {
    too_small_shown_ = false;
    full_redraw_ = true;
  }
  if (full_redraw_) {
    shown_.assign(static_cast<size_t>(cells), 0);
    shown_cols_ = screen_cols;
    shown_rows_ = screen_rows;
    erase();
    clearok(curscr, TRUE);
  }
  // A screen smaller than the terminal (the fixed 80 x 25, for the title and the
  // form) stands in its middle.
  const int top = LINES > screen_rows ? (LINES - screen_rows) / 2 : 0;
  const int left = COLS > screen_cols ? (COLS - screen_cols) / 2 : 0;
  for (int i = 0; i < cells; ++i) {
    const uint16_t cell = static_cast<uint16_t>(video_memory[i * 2] | video_memory[i * 2 + 1] << 8);
    if (!full_redraw_ && shown_[static_cast<size_t>(i)] == cell) continue;
    shown_[static_cast<size_t>(i)] = cell;
    draw_cell(i, top, left);
  }
  full_redraw_ = false;

  int col = cursor_col();
  int row = cursor_row();
  col = col < 1 ? 1 : (col > screen_cols ? screen_cols : col);
  row = row < 1 ? 1 : (row > screen_rows ? screen_rows : row);
  move(top + row - 1 < LINES ? top + row - 1 : LINES - 1,
       left + col - 1 < COLS ? left + col - 1 : COLS - 1);
  const uint16_t shape = cursor_shape();
  const bool visible = (shape & cursor_hidden_bit) == 0;
  // The plain "visible" capability: some terminals' "very visible" one does
  // not undo "invisible". The shape is set on its own, where the terminal
  // knows how.
  curs_set(visible ? 1 : 0);
  refresh();
  if (visible) {
    // A shape starting at scan line 0..3 fills most of the cell: a block.
    const bool block = ((shape >> 8) & 0x1F) <= 3;
    if (block != block_cursor_shown_) {
      block_cursor_shown_ = block;
      set_cursor_style(block ? cursor_style_block : cursor_style_default);
    }
  }
  last_present_ = std::chrono::steady_clock::now();
}

void TerminalHost::set_cursor_style(int style) {
  if (style == cursor_style_default && !cursor_style_reset_.empty()) {
    // The terminal's own style is what its description resets to, which is
    // not always what style 0 means (xterm takes 0 as a blinking block).
    putp(cursor_style_reset_.c_str());
  } else if (!cursor_style_.empty()) {
    putp(tiparm(cursor_style_.c_str(), style));
  }
  fflush(stdout);
}

void TerminalHost::take_input() {
  // Asked first, so the read never blocks; the terminal itself is left in
  // blocking mode, as the shell expects it back.
  uint8_t bytes[4096];
  for (;;) {
    struct pollfd p = {STDIN_FILENO, POLLIN, 0};
    const int ready = ::poll(&p, 1, 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return;
    const ssize_t n = ::read(STDIN_FILENO, bytes, sizeof bytes);
    if (n > 0) {
      decoder_.feed(bytes, static_cast<size_t>(n), now_ms());
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // The terminal is gone (end of input or an error): as a hang-up would.
    ::raise(SIGHUP);
    return;
  }
}

void TerminalHost::handle_resize() {
  if (!winch_seen) return;
  winch_seen = 0;
  char drain[64];
  while (wake_pipe[0] >= 0 && ::read(wake_pipe[0], drain, sizeof drain) > 0) {
  }
  struct winsize size = {};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    resize_term(size.ws_row, size.ws_col);
  }
  full_redraw_ = true;
  too_small_shown_ = false;
  set_resize_pending(true);
  present();
}

std::optional<key_code> TerminalHost::peek_key() {
  if (pending_) return pending_;
  // A long search asks after every window whether a key waits; asking the
  // terminal at most every few milliseconds keeps that from costing a system
  // call a window, and no person can tell the difference.
  const auto now = std::chrono::steady_clock::now();
  // Work that asks for keys as it goes (a search) shows its progress too.
  if (now - last_present_ > busy_present_interval) present();
  handle_resize();
  if (now - last_empty_peek_ < peek_interval) return std::nullopt;
  take_input();
  if (!fits()) {
    // Keys typed at a screen the user cannot see act on nothing.
    while (decoder_.next(now_ms())) {
    }
    last_empty_peek_ = now;
    return std::nullopt;
  }
  pending_ = decoder_.next(now_ms());
  if (!pending_) last_empty_peek_ = now;
  return pending_;
}

key_code TerminalHost::read_key() {
  for (;;) {
    if (peek_key()) {
      const key_code k = *pending_;
      pending_.reset();
      // The character of the last key_unicode decoded: this one, when it is one.
      set_key_character(decoder_.character());
      return k;
    }
    idle();
  }
}

void TerminalHost::idle() {
  present();
  // Wait for input, a resize, or the moment an unfinished sequence is due.
  int wait_ms = idle_wait_ms;
  if (const auto due = decoder_.deadline()) {
    const uint64_t now = now_ms();
    wait_ms = *due <= now ? 0 : static_cast<int>(std::min<uint64_t>(*due - now, idle_wait_ms));
  }
  struct pollfd p[2] = {{STDIN_FILENO, POLLIN, 0}, {wake_pipe[0], POLLIN, 0}};
  ::poll(p, wake_pipe[0] >= 0 ? 2 : 1, wait_ms);
  last_empty_peek_ = {};  // after a wait, look at once
}

void TerminalHost::sleep_ms(unsigned ms) {
  present();
  struct timespec t = {static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  while (::nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

void TerminalHost::tone_on(unsigned hz) {
  if (hz == 0) return;
  if (console_speaker_) {
    ::ioctl(STDOUT_FILENO, KIOCSOUND, static_cast<int>(speaker_clock_hz / hz));
  } else if (hz < bell_below_hz && started_) {
    beep();
  }
}

void TerminalHost::tone_off() {
  if (console_speaker_) ::ioctl(STDOUT_FILENO, KIOCSOUND, 0);
}

bool TerminalHost::names_file(const char* name) {
  return os_names_file(name);
}

int TerminalHost::open_file(const char* name, file_mode mode) {
  return os_open_file(name, mode);
}
int64_t TerminalHost::file_size(int handle) {
  return os_file_size(handle);
}
int TerminalHost::seek_file(int handle, int64_t offset) {
  return os_seek_file(handle, offset);
}
int64_t TerminalHost::read_file(int handle, void* buffer, int64_t count) {
  return os_read_file(handle, buffer, count);
}
int64_t TerminalHost::write_file(int handle, const void* buffer, int64_t count) {
  return os_write_file(handle, buffer, count);
}
int TerminalHost::sync_file(int handle) {
  return os_sync_file(handle);
}
void TerminalHost::close_file(int handle) {
  os_close_file(handle);
}

}  // namespace morva

namespace morva {

bool TerminalHost::list_directory(const std::string& dir, const std::string& name_pattern,
                                  std::vector<dir_entry>* entries) {
  return os_list_directory(dir, name_pattern, entries);
}

}  // namespace morva
