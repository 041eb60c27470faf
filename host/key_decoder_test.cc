// What real terminals send, fed through a pseudo-terminal into ncurses and
// the decoder, under several terminfo entries: each sequence must give its
// one PC key code and nothing more.
#include "host/key_decoder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <random>
#include <string>

#include "host/keys.h"

namespace morva {
namespace {

class PtyTerminal {
 public:
  explicit PtyTerminal(const char* term, const char* locale = "C.UTF-8") {
    std::setlocale(LC_ALL, locale);
    if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) return;
    ::fcntl(master_, F_SETFL, O_NONBLOCK);
    in_ = ::fdopen(slave_, "r");
    out_ = ::fdopen(::dup(slave_), "w");
    screen_ = newterm(term, out_, in_);
    if (screen_ == nullptr) return;
    raw();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    decoder_.bind(stdscr);
    drain();
  }
  ~PtyTerminal() {
    if (screen_ != nullptr) {
      endwin();
      delscreen(screen_);
    }
    if (in_ != nullptr) std::fclose(in_);
    if (out_ != nullptr) std::fclose(out_);
    if (master_ >= 0) ::close(master_);
  }
  bool ok() const { return screen_ != nullptr; }

  void send(const std::string& bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  std::optional<key_code> next(int timeout_ms) {
    const auto k = decoder_.next(timeout_ms, nullptr);
    drain();
    return k;
  }

 private:
  // ncurses writes to the terminal too; what it writes is read and dropped
  // so that it never fills the pseudo-terminal and blocks.
  void drain() {
    char buf[4096];
    while (::read(master_, buf, sizeof buf) > 0) {
    }
  }
  int master_ = -1;
  int slave_ = -1;
  FILE* in_ = nullptr;
  FILE* out_ = nullptr;
  SCREEN* screen_ = nullptr;
  KeyDecoder decoder_;
};

struct key_case {
  const char* what;
  std::string bytes;
  key_code want;
};

const key_case key_cases[] = {
    {"F1 xterm", "\033OP", key_f1},
    {"F2 xterm", "\033OQ", key_f2},
    {"F3 xterm", "\033OR", key_f3},
    {"F4 xterm", "\033OS", key_f4},
    {"F1 rxvt", "\033[11~", key_f1},
    {"F4 rxvt", "\033[14~", key_f4},
    {"F1 console", "\033[[A", key_f1},
    {"F5 console", "\033[[E", key_f5},
    {"F5", "\033[15~", key_f5},
    {"F6", "\033[17~", key_f6},
    {"F10", "\033[21~", static_cast<key_code>(-68)},
    {"Shift-F1", "\033[1;2P", key_shift_f1},
    {"Shift-F5", "\033[15;2~", key_shift_f5},
    {"Shift-F6", "\033[17;2~", key_shift_f6},
    {"Shift-F5 rxvt", "\033[28~", key_shift_f5},
    {"Shift-F6 rxvt", "\033[29~", key_shift_f6},
    {"Ctrl-F1", "\033[1;5P", key_ctrl_f1},
    {"Ctrl-F5", "\033[15;5~", static_cast<key_code>(-98)},
    {"Ctrl-F5 rxvt", "\033[15^", static_cast<key_code>(-98)},
    {"Alt-F1", "\033[1;3P", key_alt_f1},
    {"Alt-F5", "\033[15;3~", static_cast<key_code>(-108)},
    {"Alt-F5 rxvt", "\033\033[15~", static_cast<key_code>(-108)},
    {"Ctrl-PgUp", "\033[5;5~", key_ctrl_pgup},
    {"Ctrl-PgDn", "\033[6;5~", key_ctrl_pgdn},
    {"Ctrl-PgUp rxvt", "\033[5^", key_ctrl_pgup},
    {"Ctrl-PgDn rxvt", "\033[6^", key_ctrl_pgdn},
    {"Shift-Tab", "\033[Z", key_shift_tab},
    {"Alt-R", "\033r", key_alt_r},
    {"Alt-Shift-R", "\033R", key_alt_r},
    {"Alt-T", "\033t", key_alt_t},
    {"Alt-A", "\033a", key_alt_a},
    {"Alt-S", "\033s", key_alt_s},
    {"Alt-Z", "\033z", key_alt_z},
    {"Alt-B", "\033b", key_alt_b},
    {"Home", "\033[H", key_home},
    {"Home keypad mode", "\033OH", key_home},
    {"Home tmux", "\033[1~", key_home},
    {"Home rxvt", "\033[7~", key_home},
    {"End", "\033[F", key_end},
    {"End keypad mode", "\033OF", key_end},
    {"End tmux", "\033[4~", key_end},
    {"End rxvt", "\033[8~", key_end},
    {"Ins", "\033[2~", key_ins},
    {"Del", "\033[3~", key_del},
    {"Up", "\033[A", key_up},
    {"Down", "\033[B", key_down},
    {"Right", "\033[C", key_right},
    {"Left", "\033[D", key_left},
    {"Up keypad mode", "\033OA", key_up},
    {"Down keypad mode", "\033OB", key_down},
    {"Right keypad mode", "\033OC", key_right},
    {"Left keypad mode", "\033OD", key_left},
    {"PgUp", "\033[5~", key_pgup},
    {"PgDn", "\033[6~", key_pgdn},
    {"Esc", "\033", key_esc},
    {"Enter", "\r", key_enter},
    {"keypad Enter", "\033OM", key_enter},
    {"Tab", "\t", key_tab},
    {"Backspace", "\x7f", key_backspace},
    {"Ctrl-Backspace", "\x08", key_ctrl_backspace},
    {"letter", "a", 'a'},
    {"tilde", "~", '~'},
    {"blank", " ", ' '},
    {"Ctrl-C", "\x03", 3},
    {"Ctrl-Z", "\x1a", 26},
    {"Ctrl-S", "\x13", 19},
    {"Ctrl-Q", "\x11", 17},
    {"Ctrl-backslash", "\x1c", 28},
    {"Ctrl-Space", std::string(1, '\0'), key_null},
    {"e acute", "\xc3\xa9", 130},
    {"u umlaut", "\xc3\xbc", 0x81},
    {"light shade", "\xe2\x96\x91", 0xB0},
    {"smiley", "\xe2\x98\xba", 0x01},
    {"no-break space", "\xc2\xa0", 0xFF},
};

class KeyDecoderTest : public ::testing::TestWithParam<const char*> {};

TEST_P(KeyDecoderTest, EveryKeyGivesItsOneCode) {
  PtyTerminal t(GetParam());
  ASSERT_TRUE(t.ok()) << "no terminfo entry for " << GetParam();
  for (const auto& c : key_cases) {
    t.send(c.bytes);
    EXPECT_EQ(t.next(2000), std::optional<key_code>(c.want)) << c.what;
    EXPECT_EQ(t.next(60), std::nullopt) << "more than one key from " << c.what;
  }
}

TEST_P(KeyDecoderTest, UnknownSequencesAndCharactersGiveNothing) {
  PtyTerminal t(GetParam());
  ASSERT_TRUE(t.ok());
  const std::string ignored[] = {
      "\033[99;9~",     // a CSI key no table knows
      "\033[200~",      // start of a bracketed paste
      "\033[<0;12;5M",  // an SGR mouse report
      "\033[M !!",      // an old-style mouse report
      "\xe2\x82\xac",   // the euro sign is not in the code page
  };
  for (size_t i = 0; i < std::size(ignored); ++i) {
    t.send(ignored[i]);
    t.send("x");
    EXPECT_EQ(t.next(2000), std::optional<key_code>('x')) << i;
    EXPECT_EQ(t.next(60), std::nullopt) << i;
  }
}

// Whatever control sequence arrives, it gives at most one key and never
// spills its bytes as typed characters: a marker typed after it comes next.
TEST_P(KeyDecoderTest, RandomControlSequencesNeverBecomeTypedBytes) {
  PtyTerminal t(GetParam());
  ASSERT_TRUE(t.ok());
  std::mt19937 rng(7);
  const std::string params = "0123456789;:<=>?";
  for (int i = 0; i < 150; ++i) {
    std::string seq = rng() % 4 == 0 ? "\033O" : "\033[";
    const int n = static_cast<int>(rng() % 6);
    for (int j = 0; j < n; ++j) seq += params[rng() % params.size()];
    seq += static_cast<char>(0x40 + rng() % 0x3F);
    if (seq == "\033[M") seq += " !!";  // an old-style mouse report has three more bytes
    t.send(seq + "\x01");               // Ctrl-A as the marker: no sequence ends with it
    auto first = t.next(2000);
    if (first != std::optional<key_code>(1)) {
      ASSERT_TRUE(first.has_value()) << "nothing at all after " << seq.substr(1);
      EXPECT_LT(*first, 0) << "a typed byte from " << seq.substr(1);
      EXPECT_EQ(t.next(2000), std::optional<key_code>(1)) << "after " << seq.substr(1);
    }
    EXPECT_EQ(t.next(40), std::nullopt) << "after " << seq.substr(1);
  }
}

TEST_P(KeyDecoderTest, EscThenAKeyLaterIsTwoKeys) {
  PtyTerminal t(GetParam());
  ASSERT_TRUE(t.ok());
  t.send("\033");
  EXPECT_EQ(t.next(2000), std::optional<key_code>(key_esc));
  t.send("r");
  EXPECT_EQ(t.next(2000), std::optional<key_code>('r'));
  t.send("\033\033");
  EXPECT_EQ(t.next(2000), std::optional<key_code>(key_esc));
  EXPECT_EQ(t.next(2000), std::optional<key_code>(key_esc));
}

// Outside a UTF-8 locale every plain ASCII key and every sequence still
// decodes.
TEST(KeyDecoderPlainLocale, AsciiKeysAndSequences) {
  PtyTerminal t("xterm-256color", "C");
  ASSERT_TRUE(t.ok());
  for (const auto& c : key_cases) {
    if (static_cast<unsigned char>(c.bytes[0]) >= 0x80) continue;
    t.send(c.bytes);
    EXPECT_EQ(t.next(2000), std::optional<key_code>(c.want)) << c.what;
    EXPECT_EQ(t.next(60), std::nullopt) << "more than one key from " << c.what;
  }
  std::setlocale(LC_ALL, "C.UTF-8");
}

INSTANTIATE_TEST_SUITE_P(Terminals, KeyDecoderTest,
                         ::testing::Values("xterm-256color", "tmux-256color", "screen-256color",
                                           "rxvt-unicode-256color", "linux", "vt220"),
                         [](const auto& info) {
                           std::string name = info.param;
                           for (char& ch : name) {
                             if (ch == '-') ch = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace morva
