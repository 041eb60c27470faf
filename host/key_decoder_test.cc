// What real terminals send, byte by byte and with the time it arrived: each
// key gives its one PC key code, and nothing else ever gives a typed byte.
#include "host/key_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "host/keys.h"

namespace morva {
namespace {

constexpr uint64_t delay = default_escape_delay_ms;

// Feeds the pieces, each `gap` ms after the one before, taking keys as a
// host does; then lets every deadline pass.
std::vector<key_code> decode_pieces(KeyDecoder& d, const std::vector<std::string>& pieces,
                                    uint64_t gap = 0) {
  std::vector<key_code> keys;
  uint64_t t = 1000;
  auto take = [&](uint64_t now) {
    while (auto k = d.next(now)) keys.push_back(*k);
  };
  for (const auto& piece : pieces) {
    d.feed(reinterpret_cast<const uint8_t*>(piece.data()), piece.size(), t);
    take(t);
    t += gap;
    take(t);
  }
  take(t + 100000);
  return keys;
}

std::vector<key_code> decode(const std::string& bytes, bool utf8 = true) {
  KeyDecoder d;
  d.set_utf8(utf8);
  return decode_pieces(d, {bytes});
}

using keys = std::vector<key_code>;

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
    {"Shift-F7", "\033[18;2~", key_shift_f7},
    {"Shift-F8", "\033[19;2~", key_shift_f8},
    {"Shift-F7 rxvt", "\033[31~", key_shift_f7},
    {"Shift-F8 rxvt", "\033[32~", key_shift_f8},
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

TEST(KeyDecoder, EveryKeyGivesItsOneCode) {
  for (const auto& c : key_cases) EXPECT_EQ(decode(c.bytes), keys{c.want}) << c.what;
}

// A sequence may reach us in pieces (over ssh, in two packets): split at
// every point, with pauses shorter than the escape delay, it is one key.
// rxvt's function keys with Ctrl (a caret) and with Shift (their own
// numbers), and Ctrl-End.
TEST(KeyDecoder, EveryRxvtFunctionKey) {
  const int caret[10] = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21};
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(decode("\033[" + std::to_string(caret[i]) + "^"),
              keys{static_cast<key_code>(key_ctrl_f1 - i)})
        << i;
  }
  const int shifted[8] = {25, 26, 28, 29, 31, 32, 33, 34};  // Shift-F3 to Shift-F10
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(decode("\033[" + std::to_string(shifted[i]) + "~"),
              keys{static_cast<key_code>(key_shift_f1 - 2 - i)})
        << i;
  }
  EXPECT_EQ(decode("\033[1;5F"), keys{key_ctrl_end});
  // Esc Esc before a key that is no F-key: both Escs, and the next F-key is
  // itself, not taken for Alt with it.
  EXPECT_EQ(decode("\033\0331\033[15~"), (keys{key_esc, key_esc, '1', key_f5}));
}

TEST(KeyDecoder, SplitSequencesStayOneKey) {
  for (const auto& c : key_cases) {
    for (size_t cut = 1; cut < c.bytes.size(); ++cut) {
      KeyDecoder d;
      EXPECT_EQ(decode_pieces(d, {c.bytes.substr(0, cut), c.bytes.substr(cut)}, delay - 1),
                keys{c.want})
          << c.what << " cut at " << cut;
    }
  }
  KeyDecoder d;
  EXPECT_EQ(decode_pieces(d, {"\033", "[", "C"}, 60), keys{key_right});
}

TEST(KeyDecoder, EscapeDelayComesFromEscdelay) {
  const struct {
    const char* value;
    int want;
  } cases[] = {{nullptr, 100},   {"", 100},      {"60", 60},   {"0", 0},
               {"250", 250},     {"x", 100},     {"-5", 100},  {"99999", 100},
               {"10000", 10000}, {"10001", 100}, {"12ms", 100}};
  for (const auto& c : cases) EXPECT_EQ(escape_delay_from(c.value), c.want) << c.value;

  // With a short delay, a pause longer than it ends the sequence: the part
  // before is dropped, never typed.
  KeyDecoder d;
  d.set_escape_delay(25);
  EXPECT_EQ(decode_pieces(d, {"\033[", "1~x"}, 60), (keys{'1', '~', 'x'}));
  EXPECT_EQ(decode_pieces(d, {"\033", "r"}, 60), (keys{key_esc, 'r'}));
  EXPECT_EQ(decode_pieces(d, {"\033", "r"}, 20), keys{key_alt_r});
}

TEST(KeyDecoder, EscAndAltKeys) {
  const struct {
    const char* what;
    std::vector<std::string> pieces;
    keys want;
  } cases[] = {
      {"lone Esc", {"\033"}, {key_esc}},
      {"Esc then a key later", {"\033", "r"}, {key_esc, 'r'}},
      {"two Escs", {"\033\033"}, {key_esc, key_esc}},
      {"three Escs", {"\033\033\033"}, {key_esc, key_esc, key_esc}},
      {"Esc then Alt-R", {"\033\033r"}, {key_esc, key_alt_r}},
      {"Esc then an arrow", {"\033\033[A"}, {key_esc, key_up}},
      {"Esc then a digit", {"\0331"}, {key_esc, '1'}},
      {"Esc then Ctrl-C", {"\033\003"}, {key_esc, 3}},
      {"Esc then e acute", {"\033\xc3\xa9"}, {key_esc, 130}},
      // Alt with Shift or Caps Lock: Esc P and Esc X open no string when
      // nothing follows, or another key does.
      {"Alt-Shift-P", {"\033P"}, {key_alt_p}},
      {"Alt-Shift-X", {"\033X"}, {key_alt_x}},
      {"Alt-Shift-S", {"\033S"}, {key_alt_s}},
      {"Alt-Shift-P twice", {"\033P\033P"}, {key_alt_p, key_alt_p}},
      {"Alt-Shift-X then an arrow", {"\033X\033[A"}, {key_alt_x, key_up}},
      {"Alt-Shift-P then Esc", {"\033P\033"}, {key_alt_p, key_esc}},
      {"Esc then Alt-Shift-X", {"\033\033X"}, {key_esc, key_alt_x}},
      {"an empty DCS string", {"\033P\033\\"}, {}},
  };
  for (const auto& c : cases) {
    KeyDecoder d;
    EXPECT_EQ(decode_pieces(d, c.pieces, delay + 1), c.want) << c.what;
  }
}

TEST(KeyDecoder, BackspaceFollowsTheEraseCharacter) {
  KeyDecoder d;
  d.set_erase_byte(8);  // a terminal whose erase character is Ctrl-H
  EXPECT_EQ(decode_pieces(d, {"\x08\x7f"}), (keys{key_backspace, key_ctrl_backspace}));
}

// Terminal input that is not a key: reports, strings and sequences of any
// length are consumed whole; only the marker typed after each comes out.
TEST(KeyDecoder, InputThatIsNotAKeyIsNeverTyped) {
  const std::string long_csi = "\033[" + std::string(600, '1') + "~";
  const std::string long_osc = "\033]" + std::string(100000, 'A') + "\a";
  const std::string ignored[] = {
      "\033[99;9~",                        // a CSI key no table knows
      "\033[<0;;5M",                       // a mouse report without a column
      "\033[<0;1;2;3M",                    // ... with a number too many
      "\033[<0;12;5Q",                     // ... with another final byte
      "\033[201~",                         // a paste's end alone
      "\033[M !!",                         // an old-style mouse report
      "\033[M\xff\xfe\xfd",                // ... with bytes past 127
      "\033[I",                            // focus in
      "\033[O",                            // focus out
      "\033[?1;2c",                        // a device attributes answer
      "\033[12;40R",                       // a cursor position report
      long_csi,                            // 600 parameter bytes
      "\033[1;2;3 !\"#$%&'()*+,-./q",      // intermediate bytes
      "\033O1;5Q",                         // SS3 with parameters
      "\033]0;title\a",                    // OSC to BEL
      "\033]11;rgb:0000/0000/0000\033\\",  // OSC to ST
      long_osc,                            // an OSC string far past any sane length
      "\033P1$r0m\033\\",                  // DCS
      "\033_APC string\033\\",             // APC
      "\033^privacy message\033\\",        // PM
      "\033Xstart of string\033\\",        // SOS
      "\033(B",                            // a character-set designation
      "\033[1;2\x18",                      // cancelled by CAN
      "\033[1;2\x1a",                      // cancelled by SUB
      "\033]0;tit\x18",                    // a string cancelled by CAN
      "\033Pq#0;2\x1a",                    // a string cancelled by SUB
      "\xc3",                              // a character cut short
      "\xff",                              // not UTF-8 at all
  };
  for (const auto& seq : ignored) {
    EXPECT_EQ(decode(seq + "x"), keys{'x'}) << seq.substr(0, 40);
    // Also when the sequence comes in a great many small pieces.
    KeyDecoder d;
    std::vector<std::string> pieces;
    for (size_t i = 0; i < seq.size(); i += 7) pieces.push_back(seq.substr(i, 7));
    pieces.push_back("x");
    EXPECT_EQ(decode_pieces(d, pieces, 10), keys{'x'}) << seq.substr(0, 40);
    EXPECT_LE(d.held_bytes(), 32u);
  }
}

// A bracketed paste is one key whose text is kept, Esc sequences and all;
// one never closed, or too long, is dropped whole. Pieces of any size, at
// any cut.
TEST(KeyDecoder, PastesAreOneKeyAndNeverTyped) {
  const std::string paste = "\033[200~de ad\n\033[Ab\033[201~x";
  for (size_t cut = 0; cut <= paste.size(); ++cut) {
    KeyDecoder d;
    std::vector<std::string> pieces = {paste.substr(0, cut), paste.substr(cut)};
    std::vector<key_code> got;
    uint64_t t = 1000;
    for (const auto& p : pieces) {
      d.feed(reinterpret_cast<const uint8_t*>(p.data()), p.size(), t);
      t += 50;
      while (auto k = d.next(t)) {
        got.push_back(*k);
        if (*k == key_paste) {
          EXPECT_EQ(d.paste(), "de ad\n\033[Ab") << cut;
        }
      }
    }
    EXPECT_EQ(got, (keys{key_paste, 'x'})) << cut;
  }
  // Never closed: nothing, however long it waits; then keys again.
  KeyDecoder d;
  EXPECT_EQ(decode_pieces(d, {"\033[200~abc\033[A"}), keys{});
  EXPECT_EQ(decode_pieces(d, {"x"}), keys{'x'});
  // A pause in a paste shorter than the paste wait keeps it one paste.
  EXPECT_EQ(decode_pieces(d, {"\033[200~ab", "cd\033[201~"}, paste_wait_ms - 1), keys{key_paste});
  EXPECT_EQ(d.paste(), "abcd");
  EXPECT_FALSE(d.paste_too_long());
  // Too long: its text dropped whole, the paste still said, and what
  // follows is a key again.
  const std::string big = "\033[200~" + std::string(max_paste_bytes + 1, 'a') + "\033[201~x";
  EXPECT_EQ(decode_pieces(d, {big}), (keys{key_paste, 'x'}));
  EXPECT_TRUE(d.paste_too_long());
  EXPECT_EQ(d.paste(), "");
  EXPECT_LE(d.held_bytes(), 32u);
  const std::string most = "\033[200~" + std::string(max_paste_bytes, 'a') + "\033[201~";
  EXPECT_EQ(decode_pieces(d, {most}), keys{key_paste});
  EXPECT_FALSE(d.paste_too_long());
  EXPECT_EQ(d.paste().size(), max_paste_bytes);
}

// SGR mouse reports are mouse keys with their report; malformed ones are
// nothing.
TEST(KeyDecoder, MouseReports) {
  const struct {
    const char* bytes;
    mouse_event want;
  } cases[] = {
      {"\033[<0;12;5M", {0, 12, 5, false}},
      {"\033[<0;12;5m", {0, 12, 5, true}},
      {"\033[<32;200;60M", {32, 200, 60, false}},  // a drag
      {"\033[<65;3;4M", {65, 3, 4, false}},        // the wheel down
  };
  for (const auto& c : cases) {
    KeyDecoder d;
    EXPECT_EQ(decode_pieces(d, {c.bytes, "x"}), (keys{key_mouse, 'x'})) << c.bytes;
    EXPECT_EQ(d.mouse().button, c.want.button) << c.bytes;
    EXPECT_EQ(d.mouse().col, c.want.col) << c.bytes;
    EXPECT_EQ(d.mouse().row, c.want.row) << c.bytes;
    EXPECT_EQ(d.mouse().release, c.want.release) << c.bytes;
  }
  // Cut short: nothing once the escape delay has passed.
  KeyDecoder d;
  EXPECT_EQ(decode_pieces(d, {"\033[<0;12"}), keys{});
  EXPECT_EQ(decode("\033[<0;12;5Mx\033[<1;1;1m"), (keys{key_mouse, 'x', key_mouse}));
}

// Shift with the keys that move, as xterm and rxvt send them.
TEST(KeyDecoder, ShiftWithTheKeysThatMove) {
  const std::pair<const char*, key_code> cases[] = {
      {"\033[1;2A", key_shift_up},   {"\033[1;2B", key_shift_down}, {"\033[1;2C", key_shift_right},
      {"\033[1;2D", key_shift_left}, {"\033[1;2H", key_shift_home}, {"\033[1;2F", key_shift_end},
      {"\033[5;2~", key_shift_pgup}, {"\033[6;2~", key_shift_pgdn}, {"\033[a", key_shift_up},
      {"\033[d", key_shift_left}};
  for (auto [bytes, k] : cases) EXPECT_EQ(decode(bytes), keys{k}) << bytes + 1;
}

// A character without a glyph in the code page is a key of its own, for
// names; the decoder tells which character it was. Those with a glyph are
// their byte.
TEST(KeyDecoder, CharactersWithoutAGlyphComeAsThemselves) {
  KeyDecoder d;
  const std::string typed = "\xe2\x82\xac\xc3\xbc\xc5\x82\xf0\x9f\x98\x80";  // €, ü, ł, 😀
  d.feed(reinterpret_cast<const uint8_t*>(typed.data()), typed.size(), 0);
  std::vector<std::pair<key_code, char32_t>> got;
  while (auto k = d.next(0)) got.emplace_back(*k, *k == key_unicode ? d.character() : 0);
  const std::vector<std::pair<key_code, char32_t>> want = {
      {key_unicode, U'\u20AC'}, {0x81, 0}, {key_unicode, U'\u0142'}, {key_unicode, U'\U0001F600'}};
  EXPECT_EQ(got, want);
  // Outside a UTF-8 locale they are not characters at all.
  EXPECT_EQ(decode(typed + "x", false), keys{'x'});
  // Surrogates, the first and the last, are no characters: nothing comes.
  EXPECT_EQ(decode("\xed\xa0\x80\xed\xbf\xbfx"), keys{'x'});
}

// A sequence that stops arriving is dropped once the escape delay has
// passed; what comes after is read afresh.
TEST(KeyDecoder, AnUnfinishedSequenceIsDropped) {
  KeyDecoder d;
  EXPECT_EQ(decode_pieces(d, {"\033[12;", "x"}, delay + 1), keys{'x'});
  EXPECT_EQ(decode_pieces(d, {"\033]0;tit", "x"}, delay + 1), keys{'x'});
  EXPECT_EQ(decode_pieces(d, {"\033O", "x"}, delay + 1), keys{'x'});
  EXPECT_FALSE(d.deadline().has_value());
}

// Whatever control sequence arrives, it gives at most one key and never
// spills its bytes as typed characters: a marker typed after it comes next.
TEST(KeyDecoder, RandomControlSequencesNeverBecomeTypedBytes) {
  std::mt19937 rng(7);
  const std::string params = "0123456789;:<=>?";
  for (int i = 0; i < 5000; ++i) {
    std::string seq = rng() % 4 == 0 ? "\033O" : "\033[";
    const int n = static_cast<int>(rng() % 8);
    for (int j = 0; j < n; ++j) seq += params[rng() % params.size()];
    if (rng() % 3 == 0) seq += static_cast<char>(0x20 + rng() % 0x10);
    seq += static_cast<char>(0x40 + rng() % 0x3F);
    if (seq == "\033[M") seq += " !!";      // an old-style mouse report has three more bytes
    const auto got = decode(seq + "\x01");  // Ctrl-A: no sequence ends with it
    ASSERT_FALSE(got.empty()) << seq.substr(1);
    EXPECT_EQ(got.back(), 1) << seq.substr(1);
    ASSERT_LE(got.size(), 2u) << seq.substr(1);
    if (got.size() == 2 && seq != "\033OM") {  // keypad Enter is the one key with a byte
      EXPECT_LT(got[0], 0) << "a typed byte from " << seq.substr(1);
    }
  }
}

// Outside a UTF-8 locale every plain ASCII key and every sequence still
// decodes; bytes from 128 up are dropped.
TEST(KeyDecoder, PlainLocale) {
  for (const auto& c : key_cases) {
    if (static_cast<unsigned char>(c.bytes[0]) >= 0x80) {
      EXPECT_EQ(decode(c.bytes + "x", false), keys{'x'}) << c.what;
    } else {
      EXPECT_EQ(decode(c.bytes, false), keys{c.want}) << c.what;
    }
  }
}

}  // namespace
}  // namespace morva
