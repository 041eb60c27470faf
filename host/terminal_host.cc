#include "host/terminal_host.h"

#include <curses.h>
#include <langinfo.h>
#include <linux/kd.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <term.h>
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
#include "host/terminal_signals.h"
#include "host/terminfo.h"

namespace morva {

namespace {

// Long enough that an idle program costs nothing, short enough that a
// resize or a signal is handled at once.
constexpr int idle_wait_ms = 250;
constexpr std::chrono::milliseconds peek_interval{4};
constexpr std::chrono::milliseconds busy_present_interval{100};
// The two sounds on the Linux console's speaker: a low buzz and a high
// click.
constexpr unsigned error_buzz_hz = 100;
constexpr unsigned click_hz = 2000;
constexpr unsigned speaker_clock_hz = 1193180;
// DECSCUSR styles: the terminal's own, and a steady block.
constexpr int cursor_style_default = 0;
constexpr int cursor_style_block = 2;

uint64_t now_ms() {
  using namespace std::chrono;
  return static_cast<uint64_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The cursor's colour for the run: bright yellow shows on the black byte
// area and on grey fields alike, whatever colour the terminal's profile
// gives its cursor (urxvt's black cursor on a light profile vanishes on
// black cells).
constexpr char cursor_colour[] = "#ffff55";
constexpr char osc_cursor_colour[] = "\033]12;%s\007";
// How long the terminal may take to answer what it is asked at start.
constexpr int answer_wait_ms = 300;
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
  caps.am = capability_flag("am");
  caps.xenl = capability_flag("xenl");
  caps.bce = capability_flag("bce");
  caps.utf8 = utf8_;
  const int colours = capability_number("colors");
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

  const bool have_settings = save_terminal_settings();

  // What puts the terminal back, at the end and on a signal: the normal
  // screen, the cursor, the attributes, then the cursor's style and colour
  // and xterm's Alt mode. And what sets our modes again after a stop.
  clear_mode_bytes();
  add_restore_bytes(capability_bytes("rmcup").c_str());
  add_restore_bytes(capability_bytes("cnorm").c_str());
  add_restore_bytes(capability_bytes("sgr0").c_str());
  if (colour_) add_restore_bytes(capability_bytes("op").c_str());
  add_enter_bytes(capability_bytes("smcup").c_str());
  // Start from a known state, whatever an earlier program left on: insert
  // mode off, origin mode off with the whole screen to scroll, and G0 as
  // ASCII (cat of a binary file can leave the line set there).
  add_enter_bytes(capability_bytes("rmir").c_str());
  if (const char* csr = capability("csr"); csr != nullptr && std::strncmp(csr, "\033[", 2) == 0) {
    // An ANSI terminal's: insert mode off where the entry has no rmir
    // (vt100's), its region reset to the whole screen whatever its size
    // when this is sent again after a stop.
    if (capability("rmir") == nullptr) add_enter_bytes("\033[4l");
    add_enter_bytes("\033[?6l\033[r");
  }
  add_enter_bytes("\033(B");
  // Some terminals reach their line set only once told where it is.
  if (!utf8_) add_enter_bytes(capability_bytes("enacs").c_str());
  // The cursor's style goes back as the terminal's description says: Se,
  // or nothing at all when the entry has neither Ss nor Se.
  if (!cursor_style_reset_.empty()) add_restore_bytes(cursor_style_reset_.c_str());
  // The cursor's colour changes only where it can be put back: by the
  // entry's own Cs and Cr, or (below, once the keys are raw) to the colour
  // the terminal says it has.
  if (colour_) {
    const char* cs = capability("Cs");
    const char* cr = capability("Cr");
    if (cs != nullptr && cr != nullptr) {
      char set[64];
      std::snprintf(set, sizeof set, "%s", without_padding(tiparm(cs, cursor_colour)).c_str());
      add_enter_bytes(set);
      add_restore_bytes(capability_bytes("Cr").c_str());
      cursor_coloured_ = true;
    }
  }
  if (direct_xterm()) {
    add_restore_bytes(meta_sends_escape_restore);
    add_enter_bytes(meta_sends_escape_on);
  }
  // Pastes come bracketed, so that their text is never taken for keys; and
  // mouse reports, in SGR form, unless the user keeps the terminal's own
  // selection. Terminals that know neither ignore both.
  add_enter_bytes(bracketed_paste_on);
  add_restore_bytes(bracketed_paste_off);
  if (mouse) {
    add_enter_bytes(mouse_reports_on);
    add_restore_bytes(mouse_reports_off);
  }

  // Every way out puts the terminal back from here on.
  watch_signals();
  make_keys_raw();
  decoder_.set_utf8(utf8_);
  decoder_.set_erase_byte(erase_byte());
  decoder_.set_escape_delay(escape_delay_from(std::getenv("ESCDELAY")));
  if (colour_ && !cursor_coloured_ && have_settings && may_be_asked()) ask_cursor_colour();
  started_ = true;
  send_enter_bytes();

  // Only the Linux console has a speaker that answers; elsewhere the bell.
  console_speaker_ = ::ioctl(STDOUT_FILENO, KIOCSOUND, 0) == 0;
  return true;
}

// Asks the terminal for its cursor's colour; only if it says, the colour is
// changed for the run and set back to what it said on every way out.
// Whatever else came meanwhile (keys typed early) goes to the decoder.
void TerminalHost::ask_cursor_colour() {
  write_to_terminal(cursor_colour_query, std::strlen(cursor_colour_query));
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
  add_enter_bytes(set);
  std::snprintf(set, sizeof set, osc_cursor_colour, colour.c_str());
  add_restore_bytes(set);
  cursor_coloured_ = true;
}

void TerminalHost::stop() {
  if (!started_) return;
  present();
  sound_off();
  // The shell's prompt comes on the last line where the terminal has no
  // second screen to go back to.
  const std::string last_line = writer_->address(rows_ - 1, 0);
  write_to_terminal(last_line.data(), last_line.size());
  give_terminal_back();
  started_ = false;
}

void TerminalHost::end_program(int status, const std::string& words) {
  stop();
  if (!words.empty()) std::fprintf(stderr, "morva: %s\n", words.c_str());
  // The one place besides main that ends the program: a device error the
  // user chose not to go on from.
  std::exit(status);
}

bool TerminalHost::shows_colour() {
  return colour_;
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
  write_to_terminal(out_.data(), out_.size());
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
  const bool visible = cursor() != cursor_style::hidden;
  const bool block = cursor() == cursor_style::block;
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
      send_cursor_style(block ? cursor_style_block : cursor_style_default);
    }
  }
  write_out();
  last_present_ = std::chrono::steady_clock::now();
}

void TerminalHost::send_cursor_style(int style) {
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
  bool resized = false;
  bool back = false;
  take_signal_news(&resized, &back);
  if (!resized && !back) return;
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

input_event TerminalHost::read_event() {
  for (;;) {
    if (peek_key()) {
      input_event e;
      e.key = *pending_;
      pending_.reset();
      // What the decoder kept of the last key_unicode, paste and mouse
      // report it decoded: this key's, when it is one of them. (The key
      // names clash with curses' macros here.)
      e.character = decoder_.character();
      e.text = decoder_.paste();
      e.too_long = decoder_.paste_too_long();
      e.mouse = decoder_.mouse();
      return e;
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
  struct pollfd p[2] = {{STDIN_FILENO, POLLIN, 0}, {wake_descriptor(), POLLIN, 0}};
  ::poll(p, wake_descriptor() >= 0 ? 2 : 1, wait_ms);
  last_empty_peek_ = {};  // after a wait, look at once
}

uint64_t TerminalHost::clock_ms() {
  return now_ms();
}

void TerminalHost::sleep_ms(unsigned ms) {
  present();
  struct timespec t = {static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  while (::nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

void TerminalHost::sound_on(sound_kind kind) {
  if (console_speaker_) {
    const unsigned hz = kind == sound_kind::error_buzz ? error_buzz_hz : click_hz;
    ::ioctl(STDOUT_FILENO, KIOCSOUND, static_cast<int>(speaker_clock_hz / hz));
  } else if (kind == sound_kind::error_buzz && started_) {
    // A terminal's bell for the buzz; the click has no counterpart there.
    write_to_terminal(bell_.data(), bell_.size());
  }
}

void TerminalHost::sound_off() {
  if (console_speaker_) ::ioctl(STDOUT_FILENO, KIOCSOUND, 0);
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
  write_to_terminal(out.data(), out.size());
}

}  // namespace morva
