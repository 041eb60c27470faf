#include "host/key_decoder.h"

#include <string>
#include <vector>

#include "host/cp437.h"
#include "host/keys.h"

namespace morva {

namespace {

// Our own ncurses key numbers start here: above every KEY_* value and every
// number ncurses hands out for extended terminfo keys.
constexpr int own_code_base = 0x4000;

// A lone Esc is told from the start of a sequence by this pause.
constexpr int escape_delay_ms = 25;
// How long the rest of an unknown sequence may take to arrive.
constexpr int sequence_rest_ms = 25;

struct key_sequence {
  std::string bytes;
  key_code key;
};

std::vector<key_sequence> make_sequences() {
  std::vector<key_sequence> t;
  auto add = [&t](std::string s, int key) {
    t.push_back({std::move(s), static_cast<key_code>(key)});
  };
  const std::string csi = "\033[";
  const std::string ss3 = "\033O";

  // xterm, VTE, tmux and st. Modifier parameter: 2 Shift, 5 Ctrl, 3 Alt.
  const int modifiers[3][2] = {{2, key_shift_f1}, {5, key_ctrl_f1}, {3, key_alt_f1}};
  for (int i = 0; i < 4; ++i) {
    const std::string final(1, static_cast<char>('P' + i));
    add(ss3 + final, key_f1 - i);
    for (auto [m, base] : modifiers) add(csi + "1;" + std::to_string(m) + final, base - i);
  }
  const int tilde_f5_to_f10[6] = {15, 17, 18, 19, 20, 21};
  for (int i = 0; i < 6; ++i) {
    const std::string n = std::to_string(tilde_f5_to_f10[i]);
    add(csi + n + "~", key_f1 - 4 - i);
    for (auto [m, base] : modifiers) add(csi + n + ";" + std::to_string(m) + "~", base - 4 - i);
  }
  add(csi + "23~", key_f11);
  add(csi + "24~", key_f12);

  // rxvt: F1..F4, Ctrl-F1..F10 with "^", Shift-F3..F10.
  for (int i = 0; i < 4; ++i) add(csi + std::to_string(11 + i) + "~", key_f1 - i);
  const int caret_f1_to_f10[10] = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21};
  for (int i = 0; i < 10; ++i) add(csi + std::to_string(caret_f1_to_f10[i]) + "^", key_ctrl_f1 - i);
  const int rxvt_shift_f3_to_f10[8] = {25, 26, 28, 29, 31, 32, 33, 34};
  for (int i = 0; i < 8; ++i)
    add(csi + std::to_string(rxvt_shift_f3_to_f10[i]) + "~", key_shift_f1 - 2 - i);

  // Linux console F1..F5.
  for (int i = 0; i < 5; ++i)
    add(csi + "[" + std::string(1, static_cast<char>('A' + i)), key_f1 - i);

  for (const auto& s : {csi + "H", ss3 + "H", csi + "1~", csi + "7~"}) add(s, key_home);
  for (const auto& s : {csi + "F", ss3 + "F", csi + "4~", csi + "8~"}) add(s, key_end);
  const std::pair<char, key_code> arrows[4] = {
      {'A', key_up}, {'B', key_down}, {'C', key_right}, {'D', key_left}};
  const std::pair<char, key_code> ctrl_arrows[4] = {
      {'A', key_ctrl_up}, {'B', key_ctrl_down}, {'C', key_ctrl_right}, {'D', key_ctrl_left}};
  for (auto [c, k] : arrows) {
    add(csi + c, k);
    add(ss3 + c, k);
  }
  for (auto [c, k] : ctrl_arrows) {
    add(csi + "1;5" + c, k);
    add(ss3 + static_cast<char>(c - 'A' + 'a'), k);  // rxvt
  }
  add(csi + "5~", key_pgup);
  add(csi + "6~", key_pgdn);
  add(csi + "2~", key_ins);
  add(csi + "3~", key_del);
  add(csi + "4h", key_ins);  // st before keypad mode
  add(csi + "P", key_del);
  add(csi + "5;5~", key_ctrl_pgup);
  add(csi + "5^", key_ctrl_pgup);
  add(csi + "6;5~", key_ctrl_pgdn);
  add(csi + "6^", key_ctrl_pgdn);
  add(csi + "1;5H", key_ctrl_home);
  add(csi + "7^", key_ctrl_home);
  add(csi + "1;5F", key_ctrl_end);
  add(csi + "8^", key_ctrl_end);
  add(csi + "Z", key_shift_tab);
  add(ss3 + "M", key_enter);  // keypad Enter
  return t;
}

const std::vector<key_sequence>& sequences() {
  static const std::vector<key_sequence> table = make_sequences();
  return table;
}

bool is_function_key(key_code k) {
  return k <= key_f1 && k > key_f1 - 10;
}

// Keys that terminfo may still deliver as ncurses' own codes.
std::optional<key_code> from_ncurses_key(int code) {
  if (code >= KEY_F(1) && code <= KEY_F(10))
    return static_cast<key_code>(key_f1 - (code - KEY_F(1)));
  switch (code) {
    case KEY_F(11):
      return key_f11;
    case KEY_F(12):
      return key_f12;
    case KEY_BTAB:
      return key_shift_tab;
    case KEY_ENTER:
      return key_enter;
    case KEY_HOME:
      return key_home;
    case KEY_END:
      return key_end;
    case KEY_UP:
      return key_up;
    case KEY_DOWN:
      return key_down;
    case KEY_LEFT:
      return key_left;
    case KEY_RIGHT:
      return key_right;
    case KEY_PPAGE:
      return key_pgup;
    case KEY_NPAGE:
      return key_pgdn;
    case KEY_IC:
      return key_ins;
    case KEY_DC:
      return key_del;
    default:
      return std::nullopt;
  }
}

}  // namespace

void KeyDecoder::bind(WINDOW* win) {
  win_ = win;
  set_escdelay(escape_delay_ms);
  // Single control bytes are keys of their own here (Ctrl-Z is byte 26, not
  // "suspend"; Backspace is told by the erase character), and a mouse report
  // is not a key: drop whatever terminfo binds to them, so that they arrive
  // as bytes and an unwanted report is skipped whole like any sequence.
  for (int c = 1; c < 32; ++c) {
    const char one[2] = {static_cast<char>(c), '\0'};
    if (c != 27) define_key(one, 0);
  }
  define_key("\x7f", 0);
  const char* kmous = tigetstr(const_cast<char*>("kmous"));
  if (kmous != nullptr && kmous != reinterpret_cast<char*>(-1)) define_key(kmous, 0);
  define_key("\033[M", 0);
  define_key("\033[<", 0);

  const auto& table = sequences();
  for (size_t i = 0; i < table.size(); ++i) {
    define_key(table[i].bytes.c_str(), own_code_base + static_cast<int>(i));
  }
  int erase = erasechar();
  if (erase == 8 || erase == 127) erase_byte_ = erase;
  const char* kbs = tigetstr(const_cast<char*>("kbs"));
  if (kbs != nullptr && kbs != reinterpret_cast<char*>(-1) && (kbs[0] == 8 || kbs[0] == 127)) {
    kbs_byte_ = kbs[0];
  }
}

key_code KeyDecoder::backspace_key(int byte) const {
  return byte == erase_byte_ ? key_backspace : key_ctrl_backspace;
}

std::optional<key_code> KeyDecoder::next(int timeout_ms, bool* resized) {
  for (;;) {
    bool read_something = false;
    const auto key = decode_one(timeout_ms, resized, &read_something);
    // Input that gave no key (an unknown sequence) may be followed at once by
    // a real key; do not make the caller wait for the next poll to see it.
    if (key || !read_something || (resized != nullptr && *resized)) return key;
    timeout_ms = 0;
  }
}

std::optional<key_code> KeyDecoder::decode_one(int timeout_ms, bool* resized,
                                               bool* read_something) {
  wtimeout(win_, timeout_ms);
  wint_t ch = 0;
  int r = wget_wch(win_, &ch);
  if (r == ERR) return std::nullopt;
  *read_something = true;
  if (r == KEY_CODE_YES) {
    const int code = static_cast<int>(ch);
    if (code == KEY_RESIZE) {
      if (resized != nullptr) *resized = true;
      return std::nullopt;
    }
    const auto& table = sequences();
    if (code >= own_code_base && code < own_code_base + static_cast<int>(table.size())) {
      return table[code - own_code_base].key;
    }
    if (code == KEY_BACKSPACE) return backspace_key(kbs_byte_);
    return from_ncurses_key(code);
  }
  if (ch == 27) return after_escape();
  if (ch == 8 || ch == 127) return backspace_key(static_cast<int>(ch));
  if (ch < 128) return static_cast<key_code>(ch);
  const int byte = cp437_from_unicode(static_cast<char32_t>(ch));
  if (byte < 0) return std::nullopt;
  return static_cast<key_code>(byte);
}

// After an Esc: what follows at once tells a lone Esc from Alt with a key or
// from a sequence that the table does not know.
std::optional<key_code> KeyDecoder::after_escape() {
  wtimeout(win_, 0);
  wint_t ch = 0;
  int r = wget_wch(win_, &ch);
  if (r == ERR) return key_esc;
  if (r == KEY_CODE_YES) {
    const int code = static_cast<int>(ch);
    const auto& table = sequences();
    if (code >= own_code_base && code < own_code_base + static_cast<int>(table.size())) {
      const key_code k = table[code - own_code_base].key;
      if (is_function_key(k)) return static_cast<key_code>(key_alt_f1 - (key_f1 - k));
    }
    ungetch(code);
    return key_esc;
  }
  if (ch == '[') {
    skip_control_sequence(true);
    return std::nullopt;
  }
  if (ch == 'O') {
    // An SS3 sequence: parameters, then one final byte. A lone "Esc O" is
    // Alt-O, which nothing here uses.
    skip_control_sequence(false);
    return std::nullopt;
  }
  if (const key_code alt = alt_letter_key(static_cast<int>(ch)); alt != 0) return alt;
  unget_wch(ch);
  return key_esc;
}

// Consumes the rest of a control sequence: parameter and (for CSI)
// intermediate bytes up to the final byte, and the three bytes of an
// old-style mouse report.
void KeyDecoder::skip_control_sequence(bool csi) {
  wtimeout(win_, sequence_rest_ms);
  constexpr int longest_sequence = 64;
  bool has_parameters = false;
  for (int i = 0; i < longest_sequence; ++i) {
    wint_t ch = 0;
    const int r = wget_wch(win_, &ch);
    if (r == ERR) return;
    if (r == KEY_CODE_YES) continue;
    const bool parameter = ch >= 0x30 && ch <= 0x3F;
    const bool intermediate = csi && ch >= 0x20 && ch <= 0x2F;
    if (parameter || intermediate) {
      has_parameters = true;
      continue;
    }
    if (csi && ch == 'M' && !has_parameters) {
      for (int j = 0; j < 3 && wget_wch(win_, &ch) != ERR; ++j) {
      }
    }
    // The final byte, or a byte that cannot be part of a sequence; either
    // way the sequence ends here.
    return;
  }
}

}  // namespace morva
