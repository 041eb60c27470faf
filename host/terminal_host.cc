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
#include "host/terminal_query.h"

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
// Bytes kept where a signal handler may reach them.
struct byte_store {
  char bytes[512];
  size_t length = 0;
};
struct termios raw_termios;
byte_store restore_store;  // undoes our modes
byte_store enter_store;    // sets them again after a stop
// Set when the program comes back from a stop: the terminal shows
// whatever the shell left there.
volatile sig_atomic_t redraw_wanted = 0;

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

void write_all(const char* bytes, size_t length) {
  size_t done = 0;
  while (done < length) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes + done, length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the terminal is gone
    done += static_cast<size_t>(n);
  }
}

void write_store(const byte_store& store) {
  write_all(store.bytes, store.length);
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

std::string capability_string(const char* name) {
  const char* s = capability(name);
  return s == nullptr ? std::string() : std::string(s);
}

// Appends a terminfo string without its padding marks ("$<5>").
void append_bytes(byte_store* store, const char* s) {
  for (; *s != '\0' && store->length + 1 < sizeof store->bytes; ++s) {
    store->bytes[store->length++] = *s;
  }
}

void append_capability(byte_store* store, const char* name) {
  const char* s = capability(name);
  if (s != nullptr) append_bytes(store, without_padding(s).c_str());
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
constexpr char osc_cursor_colour[] = "\033]12;%s\007";
// How long the terminal may take to answer what it is asked at start.
constexpr int answer_wait_ms = 300;
// Terminals that may not know OSC at all, and could show the question as
// text: they are not asked.
bool may_be_asked() {
  const char* term = std::getenv("TERM");
  if (term == nullptr) return false;
  for (const char* name : {"linux", "cons", "vt", "ansi", "dumb"}) {
    if (std::strncmp(term, name, std::strlen(name)) == 0) return false;
  }
  return true;
}

// xterm's own 8-bit meta makes Alt-A look like a typed "á"; asking it to
// send Esc first keeps the two apart. tmux and screen do that themselves.
bool direct_xterm() {
  const char* term = std::getenv("TERM");
  return term != nullptr && std::strncmp(term, "xterm", 5) == 0 && std::getenv("TMUX") == nullptr &&
         std::getenv("STY") == nullptr;
}
constexpr char meta_sends_escape_on[] = "\033[?1036s\033[?1036h";
constexpr char meta_sends_escape_restore[] = "\033[?1036r";
constexpr char bracketed_paste_on[] = "\033[?2004h";
constexpr char bracketed_paste_off[] = "\033[?2004l";
// Clicks (1000), moves with a button held (1002), in SGR form (1006).
constexpr char mouse_reports_on[] = "\033[?1000h\033[?1002h\033[?1006h";
constexpr char mouse_reports_off[] = "\033[?1006l\033[?1002l\033[?1000l";
// What a terminal takes on its clipboard at once (OSC 52): the base64 of the
// text, at most this long; xterm and tmux take far more.
constexpr size_t osc52_most = 100000;

// The terminal's size, from the terminal itself or else its description.
void terminal_size_now(int* cols, int* rows) {
  struct winsize size = {};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    *cols = size.ws_col;
    *rows = size.ws_row;
    return;
  }
  const int c = tigetnum(const_cast<char*>("cols"));
  const int r = tigetnum(const_cast<char*>("lines"));
  *cols = c > 0 ? c : 80;
  *rows = r > 0 ? r : 24;
}

}  // namespace

bool TerminalHost::start(std::string* error, bool mouse) {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
    *error = "morva needs a terminal on its standard input and output";
    return false;
  }
  std::setlocale(LC_ALL, "");
  const char* codeset = nl_langinfo(CODESET);
  utf8_ = codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;

  int setup_error = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &setup_error) != OK) {
    *error = "morva cannot use this terminal (is TERM set?)";
    return false;
  }
  terminal_caps caps;
  const std::pair<std::string*, const char*> strings[] = {
      {&caps.cup, "cup"},     {&caps.hpa, "hpa"},     {&caps.vpa, "vpa"},
      {&caps.cuf, "cuf"},     {&caps.cub, "cub"},     {&caps.cuf1, "cuf1"},
      {&caps.cub1, "cub1"},   {&caps.cuu, "cuu"},     {&caps.cuu1, "cuu1"},
      {&caps.cud, "cud"},     {&caps.cr, "cr"},       {&caps.sgr0, "sgr0"},
      {&caps.bold, "bold"},   {&caps.blink, "blink"}, {&caps.rev, "rev"},
      {&caps.smul, "smul"},   {&caps.setaf, "setaf"}, {&caps.setab, "setab"},
      {&caps.csr, "csr"},     {&caps.ind, "ind"},     {&caps.indn, "indn"},
      {&caps.ri, "ri"},       {&caps.rin, "rin"},     {&caps.clear, "clear"},
      {&caps.el, "el"},       {&caps.civis, "civis"}, {&caps.cnorm, "cnorm"},
      {&caps.smacs, "smacs"}, {&caps.rmacs, "rmacs"}, {&caps.acsc, "acsc"},
      {&caps.ich, "ich"}};
  for (const auto& [field, name] : strings) *field = capability_string(name);
  caps.am = tigetflag(const_cast<char*>("am")) > 0;
  caps.xenl = tigetflag(const_cast<char*>("xenl")) > 0;
  caps.bce = tigetflag(const_cast<char*>("bce")) > 0;
  caps.utf8 = utf8_;
  const int colours = tigetnum(const_cast<char*>("colors"));
  colour_ = !no_colour_asked() && colours >= 8 && !caps.setaf.empty() && !caps.setab.empty();
  colours16_ = colour_ && colours >= 16;
  caps.colours = colour_ ? (colours16_ ? 16 : 8) : 0;
  bell_ = capability_string("bel");
  if (bell_.empty()) bell_ = capability_string("flash");
  bell_ = without_padding(bell_);
  cursor_style_ = capability_string("Ss");
  if (!takes_numbers(cursor_style_, 1)) cursor_style_.clear();
  cursor_style_reset_ = without_padding(capability_string("Se"));
  can_hide_cursor_ = capability("civis") != nullptr;
  writer_ = std::make_unique<ScreenWriter>(caps);
  // A terminal that cannot place its cursor cannot show a screen.
  if (!writer_->can_address()) {
    del_curterm(cur_term);
    writer_.reset();
    *error = "morva needs a terminal that can move its cursor; TERM=" +
             std::string(std::getenv("TERM") != nullptr ? std::getenv("TERM") : "") + " cannot";
    return false;
  }
  terminal_size_now(&cols_, &rows_);
  writer_->set_size(cols_, rows_);

  have_saved_termios = ::tcgetattr(STDIN_FILENO, &saved_termios) == 0;
  if (wake_pipe[0] < 0 && ::pipe2(wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    wake_pipe[0] = wake_pipe[1] = -1;
  }
  set_handler(SIGWINCH, on_resize);

  // What puts the terminal back, at the end and on a signal: the normal
  // screen, the cursor, the attributes, then the cursor's style and colour
  // and xterm's Alt mode. And what sets our modes again after a stop.
  restore_store.length = 0;
  enter_store.length = 0;
  append_capability(&restore_store, "rmcup");
  append_capability(&restore_store, "cnorm");
  append_capability(&restore_store, "sgr0");
  if (colour_) append_capability(&restore_store, "op");
  append_capability(&enter_store, "smcup");
  // Start from a known state, whatever an earlier program left on: insert
  // mode off, origin mode off with the whole screen to scroll, and G0 as
  // ASCII (cat of a binary file can leave the line set there).
  append_capability(&enter_store, "rmir");
  if (const char* csr = capability("csr"); csr != nullptr && std::strncmp(csr, "\033[", 2) == 0) {
    // An ANSI terminal's: insert mode off where the entry has no rmir
    // (vt100's), its region reset to the whole screen whatever its size
    // when this is sent again after a stop.
    if (capability("rmir") == nullptr) append_bytes(&enter_store, "\033[4l");
    append_bytes(&enter_store, "\033[?6l\033[r");
  }
  append_bytes(&enter_store, "\033(B");
  // Some terminals reach their line set only once told where it is.
  if (!utf8_) append_capability(&enter_store, "enacs");
  // The cursor's style goes back as the terminal's description says: Se,
  // or nothing at all when the entry has neither Ss nor Se.
  if (!cursor_style_reset_.empty()) append_capability(&restore_store, "Se");
  // The cursor's colour changes only where it can be put back: by the
  // entry's own Cs and Cr, or (below, once the keys are raw) to the colour
  // the terminal says it has.
  if (colour_) {
    const char* cs = capability("Cs");
    const char* cr = capability("Cr");
    if (cs != nullptr && cr != nullptr) {
      char set[64];
      std::snprintf(set, sizeof set, "%s", without_padding(tiparm(cs, cursor_colour)).c_str());
      append_bytes(&enter_store, set);
      append_capability(&restore_store, "Cr");
      cursor_coloured_ = true;
    }
  }
  if (direct_xterm()) {
    append_bytes(&restore_store, meta_sends_escape_restore);
    append_bytes(&enter_store, meta_sends_escape_on);
  }
  // Pastes come bracketed, so that their text is never taken for keys; and
  // mouse reports, in SGR form, unless the user keeps the terminal's own
  // selection. Terminals that know neither ignore both.
  append_bytes(&enter_store, bracketed_paste_on);
  append_bytes(&restore_store, bracketed_paste_off);
  if (mouse) {
    append_bytes(&enter_store, mouse_reports_on);
    append_bytes(&restore_store, mouse_reports_off);
  }

  // Every way out puts the terminal back from here on.
  for_each_fatal_signal([](int sig) { set_handler(sig, on_fatal_signal); });
  struct sigaction was = {};
  if (::sigaction(SIGTSTP, nullptr, &was) == 0 && was.sa_handler == SIG_DFL) {
    set_handler(SIGTSTP, on_suspend);
  }

  // Raw keys: no echo, no line editing, no signals from keys (Ctrl-C,
  // Ctrl-Z, Ctrl-\ are keys), no flow control (Ctrl-S, Ctrl-Q), Enter as CR.
  if (have_saved_termios) {
    raw_termios = saved_termios;
    raw_termios.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR |
                                                  IGNCR | ICRNL | IXON | IXOFF);
    raw_termios.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw_termios.c_cc[VMIN] = 1;
    raw_termios.c_cc[VTIME] = 0;
    ::tcsetattr(STDIN_FILENO, TCSADRAIN, &raw_termios);
  }
  decoder_.set_utf8(utf8_);
  decoder_.set_erase_byte(have_saved_termios ? saved_termios.c_cc[VERASE] : 127);
  decoder_.set_escape_delay(escape_delay_from(std::getenv("ESCDELAY")));
  if (colour_ && !cursor_coloured_ && have_saved_termios && may_be_asked()) ask_cursor_colour();
  started_ = true;
  write_store(enter_store);

  // Only the Linux console has a speaker that answers; elsewhere the bell.
  console_speaker_ = ::ioctl(STDOUT_FILENO, KIOCSOUND, 0) == 0;
  return true;
}

// Asks the terminal for its cursor's colour; only if it says, the colour is
// changed for the run and set back to what it said on every way out.
// Whatever else came meanwhile (keys typed early) goes to the decoder.
void TerminalHost::ask_cursor_colour() {
  write_all(cursor_colour_query, std::strlen(cursor_colour_query));
  std::string input;
  std::string colour;
  colour_answer answer = colour_answer::waiting;
  const uint64_t until = now_ms() + answer_wait_ms;
  while (answer == colour_answer::waiting) {
    const uint64_t now = now_ms();
    if (now >= until) break;
    struct pollfd p = {STDIN_FILENO, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(until - now));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    uint8_t bytes[256];
    const ssize_t n = ::read(STDIN_FILENO, bytes, sizeof bytes);
    if (n <= 0) break;
    input.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n));
    answer = find_cursor_colour(input, &colour);
  }
  // The answers themselves are dropped by the decoder, as every answer is.
  decoder_.feed(reinterpret_cast<const uint8_t*>(input.data()), input.size(), now_ms());
  if (answer != colour_answer::colour) return;
  char set[96];
  std::snprintf(set, sizeof set, osc_cursor_colour, cursor_colour);
  append_bytes(&enter_store, set);
  std::snprintf(set, sizeof set, osc_cursor_colour, colour.c_str());
  append_bytes(&restore_store, set);
  cursor_coloured_ = true;
}

void TerminalHost::stop() {
  if (!started_) return;
  present();
  tone_off();
  // The shell's prompt comes on the last line where the terminal has no
  // second screen to go back to.
  const std::string last_line = writer_->address(rows_ - 1, 0);
  write_all(last_line.data(), last_line.size());
  write_store(restore_store);
  if (have_saved_termios) ::tcsetattr(STDIN_FILENO, TCSADRAIN, &saved_termios);
  for_each_fatal_signal([](int sig) { set_handler(sig, SIG_DFL); });
  struct sigaction was = {};
  if (::sigaction(SIGTSTP, nullptr, &was) == 0 && was.sa_handler == on_suspend) {
    set_handler(SIGTSTP, SIG_DFL);
  }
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
  return rows_ >= min_rows && cols_ >= min_cols;
}

void TerminalHost::terminal_size(int* cols, int* rows) {
  *cols = cols_;
  *rows = rows_;
}

void TerminalHost::present_now() {
  present();
}

void TerminalHost::write_out() {
  write_all(out_.data(), out_.size());
  out_.clear();
}

void TerminalHost::show_too_small() {
  if (too_small_shown_) return;
  char message[160];
  std::snprintf(message, sizeof message,
                "Morva needs a terminal of at least %d x %d; this one is %d x %d. "
                "Make it larger to go on.",
                min_cols, min_rows, cols_, rows_);
  frame_.assign(static_cast<size_t>(cols_) * static_cast<size_t>(rows_), plain_blank);
  const auto put_line = [&](int row, const std::string& text) {
    for (size_t i = 0; i < text.size() && static_cast<int>(i) < cols_; ++i) {
      frame_[static_cast<size_t>(row) * static_cast<size_t>(cols_) + i] =
          plain_cell | static_cast<uint8_t>(text[i]);
    }
  };
  // Word by word, as many lines as the terminal has; a word never split.
  int row = 0;
  std::string line;
  const char* p = message;
  while (*p != '\0' && row < rows_) {
    const char* end = std::strchr(p, ' ');
    const std::string word = end == nullptr ? std::string(p) : std::string(p, end);
    p = end == nullptr ? p + word.size() : end + 1;
    const std::string longer = line.empty() ? word : line + " " + word;
    if (static_cast<int>(longer.size()) <= cols_) {
      line = longer;
      continue;
    }
    if (!line.empty()) put_line(row++, line);
    line = static_cast<int>(word.size()) <= cols_ ? word : "";
  }
  if (!line.empty() && row < rows_) put_line(row, line);
  writer_->frame(frame_, 0, 0, false, &out_);
  write_out();
  too_small_shown_ = true;
}

void TerminalHost::present() {
  if (!started_) return;
  if (!fits()) {
    show_too_small();
    return;
  }
  too_small_shown_ = false;
  // A screen smaller than the terminal (the fixed 80 x 25, for the title and the
  // form) stands in its middle, in the terminal's own colours around it.
  const int top = rows_ > screen_rows ? (rows_ - screen_rows) / 2 : 0;
  const int left = cols_ > screen_cols ? (cols_ - screen_cols) / 2 : 0;
  frame_.assign(static_cast<size_t>(cols_) * static_cast<size_t>(rows_), plain_blank);
  const int cells = screen_cells();
  for (int i = 0; i < cells; ++i) {
    const int row = top + i / screen_cols;
    const int col = left + i % screen_cols;
    if (row >= rows_ || col >= cols_) continue;  // a screen not yet laid out anew
    frame_[static_cast<size_t>(row) * static_cast<size_t>(cols_) + static_cast<size_t>(col)] =
        frame_cell(video_memory[i * 2], video_memory[i * 2 + 1]);
  }

  int col = cursor_col();
  int row = cursor_row();
  col = col < 1 ? 1 : (col > screen_cols ? screen_cols : col);
  row = row < 1 ? 1 : (row > screen_rows ? screen_rows : row);
  const uint16_t shape = cursor_shape();
  const bool visible = (shape & cursor_hidden_bit) == 0;
  // A shape starting at scan line 0..3 fills most of the cell: a block.
  const bool block = ((shape >> 8) & 0x1F) <= 3;
  bool show = visible;
  if (visible && block && !cursor_coloured_ && top + row - 1 < rows_ && left + col - 1 < cols_) {
    // Where the cursor keeps the profile's colour (black on a light
    // profile vanishes on the black byte area, and urxvt paints its block
    // in that colour over whatever the cell is), the byte under it is
    // drawn in reverse instead, and the terminal's own cursor is hidden
    // where it can be; text fields keep the terminal's cursor.
    show = !can_hide_cursor_;
    const size_t i = static_cast<size_t>((row - 1) * screen_cols + col - 1);
    const uint8_t a = video_memory[i * 2 + 1];
    const auto reversed = static_cast<uint8_t>((a & 0x07) << 4 | (a >> 4 & 0x07));
    frame_[static_cast<size_t>(top + row - 1) * static_cast<size_t>(cols_) +
           static_cast<size_t>(left + col - 1)] = frame_cell(video_memory[i * 2], reversed);
  }
  writer_->frame(frame_, top + row - 1, left + col - 1, show, &out_);
  if (visible) {
    if (block != block_cursor_shown_) {
      block_cursor_shown_ = block;
      set_cursor_style(block ? cursor_style_block : cursor_style_default);
    }
  }
  write_out();
  last_present_ = std::chrono::steady_clock::now();
}

void TerminalHost::set_cursor_style(int style) {
  // Style 0 asks for the shape the user configured, which fields and forms
  // use during the run; Se, which some entries make a steady block, is for
  // the way out only.
  if (!cursor_style_.empty()) {
    out_ += without_padding(tiparm(cursor_style_.c_str(), style));
  } else if (style == cursor_style_default && !cursor_style_reset_.empty()) {
    out_ += cursor_style_reset_;
  }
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
  bool resized = winch_seen != 0;
  const bool back = redraw_wanted != 0;
  if (!resized && !back) return;
  // The flags first, then the pipe: a signal between the two leaves its flag
  // for the next look, and one after them wakes the next wait; a byte left
  // in the pipe would keep every wait from blocking.
  winch_seen = 0;
  redraw_wanted = 0;
  char drain[64];
  while (wake_pipe[0] >= 0 && ::read(wake_pipe[0], drain, sizeof drain) > 0) {
  }
  if (back) {
    // Back from a stop: the screen is drawn anew, at the size it has now.
    block_cursor_shown_ = false;
    writer_->forget();
    int cols = 0, rows = 0;
    terminal_size_now(&cols, &rows);
    resized = resized || cols != cols_ || rows != rows_;
    too_small_shown_ = false;
    if (!resized) present();
  }
  if (!resized) return;
  terminal_size_now(&cols_, &rows_);
  writer_->set_size(cols_, rows_);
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
      // The character of the last key_unicode decoded: this one, when it is
      // one; so too a paste's text and a mouse report.
      set_key_character(decoder_.character());
      // (The key names clash with curses' macros here: the last of each is
      // passed on whatever the key.)
      set_paste_text(decoder_.paste());
      set_mouse(decoder_.mouse());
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
    write_all(bell_.data(), bell_.size());
  }
}

void TerminalHost::tone_off() {
  if (console_speaker_) ::ioctl(STDOUT_FILENO, KIOCSOUND, 0);
}

bool TerminalHost::names_file(const char* name) {
  return os_names_file(name);
}

int TerminalHost::save_new_file(const char* name, const uint8_t* data, size_t count, bool replace) {
  return os_save_new_file(name, data, count, replace);
}

void TerminalHost::set_terminal_clipboard(const std::string& text) {
  static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out = "\033]52;c;";
  for (size_t i = 0; i < text.size(); i += 3) {
    const size_t n = std::min<size_t>(3, text.size() - i);
    uint32_t v = 0;
    for (size_t k = 0; k < 3; ++k) {
      v = v << 8 | (k < n ? static_cast<uint8_t>(text[i + k]) : 0);
    }
    for (size_t k = 0; k < 4; ++k) out += k <= n ? digits[(v >> (18 - 6 * k)) & 0x3F] : '=';
  }
  if (out.size() > osc52_most) return;
  out += "\007";
  write_all(out.data(), out.size());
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
