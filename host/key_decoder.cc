#include "host/key_decoder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/cp437.h"
#include "host/keys.h"

namespace morva {

namespace {

constexpr uint8_t esc = 0x1B;
constexpr uint8_t bel = 0x07;
// Cancel and substitute end a sequence unfinished, as terminals treat them.
constexpr uint8_t can = 0x18;
constexpr uint8_t sub = 0x1A;
constexpr int longest_escape_delay_ms = 10000;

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
  // Shift with the keys that move: xterm's modifier 2, and rxvt's arrows.
  const std::pair<const char*, key_code> shifted[] = {
      {"1;2A", key_shift_up},   {"1;2B", key_shift_down}, {"1;2C", key_shift_right},
      {"1;2D", key_shift_left}, {"1;2H", key_shift_home}, {"1;2F", key_shift_end},
      {"5;2~", key_shift_pgup}, {"6;2~", key_shift_pgdn}, {"a", key_shift_up},
      {"b", key_shift_down},    {"c", key_shift_right},   {"d", key_shift_left}};
  for (auto [seq, k] : shifted) add(csi + seq, k);
  add(ss3 + "M", key_enter);  // keypad Enter
  return t;
}

// The table sorted by its bytes, for a binary search.
const std::vector<key_sequence>& sequences() {
  static const std::vector<key_sequence> table = [] {
    auto t = make_sequences();
    std::sort(t.begin(), t.end(),
              [](const key_sequence& a, const key_sequence& b) { return a.bytes < b.bytes; });
    return t;
  }();
  return table;
}

std::optional<key_code> find_sequence(const std::string& bytes) {
  const auto& table = sequences();
  const auto it =
      std::lower_bound(table.begin(), table.end(), bytes,
                       [](const key_sequence& s, const std::string& b) { return s.bytes < b; });
  if (it == table.end() || it->bytes != bytes) return std::nullopt;
  return it->key;
}

bool is_function_key(key_code k) {
  return k <= key_f1 && k > key_f1 - 10;
}

bool is_parameter(uint8_t b) {
  return b >= 0x30 && b <= 0x3F;
}
bool is_intermediate(uint8_t b) {
  return b >= 0x20 && b <= 0x2F;
}

}  // namespace

int escape_delay_from(const char* value) {
  if (value == nullptr || *value == '\0') return default_escape_delay_ms;
  char* end = nullptr;
  const long ms = std::strtol(value, &end, 10);
  if (*end != '\0' || ms < 0 || ms > longest_escape_delay_ms) return default_escape_delay_ms;
  return static_cast<int>(ms);
}

void KeyDecoder::feed(const uint8_t* bytes, size_t count, uint64_t now_ms) {
  if (count == 0) return;
  last_byte_ms_ = now_ms;
  for (size_t i = 0; i < count; ++i) step(bytes[i]);
}

std::optional<key_code> KeyDecoder::next(uint64_t now_ms) {
  if (keys_.empty() && state_ != state::ground && now_ms >= *deadline()) settle();
  if (keys_.empty()) return std::nullopt;
  const key_code k = keys_.front();
  keys_.pop_front();
  if (k == key_unicode) {
    character_ = characters_.front();
    characters_.pop_front();
  } else if (k == key_paste) {
    paste_ = std::move(pastes_.front());
    pastes_.pop_front();
    paste_dropped_ = pastes_dropped_.front();
    pastes_dropped_.pop_front();
  } else if (k == key_mouse) {
    mouse_ = mice_.front();
    mice_.pop_front();
  }
  return k;
}

std::optional<uint64_t> KeyDecoder::deadline() const {
  if (state_ == state::ground) return std::nullopt;
  // A paste may pause longer than a key's bytes (a slow link, a big paste).
  const int wait =
      state_ == state::paste ? std::max(paste_wait_ms, escape_delay_ms_) : escape_delay_ms_;
  return last_byte_ms_ + static_cast<uint64_t>(wait);
}

void KeyDecoder::clear() {
  keys_.clear();
  characters_.clear();
  pastes_.clear();
  pastes_dropped_.clear();
  mice_.clear();
  pasting_.clear();
  state_ = state::ground;
  escape_prefix_ = false;
  held_length_ = 0;
}

void KeyDecoder::begin(state s, uint8_t introducer) {
  state_ = s;
  held_[0] = introducer;
  held_length_ = 1;
  overlong_ = false;
  string_empty_ = true;
}

bool KeyDecoder::alt_letter_string() const {
  return (state_ == state::string || state_ == state::string_escape) && string_empty_ &&
         (held_[0] == 'P' || held_[0] == 'X');
}

void KeyDecoder::emit_after_escape(key_code k) {
  if (escape_prefix_) emit(key_esc);
  escape_prefix_ = false;
  emit(k);
}

// Nothing more came for the escape delay: a lone Esc is the key; whatever
// else was under way is dropped, since its bytes were never typed.
void KeyDecoder::settle() {
  if (state_ == state::paste) {
    // A paste whose end never came is dropped whole: none of it is typed.
    // (An Esc before its bracket was a key of its own when the paste began.)
    pasting_.clear();
    state_ = state::ground;
    held_length_ = 0;
    return;
  }
  if (alt_letter_string()) {
    emit_after_escape(alt_letter_key(held_[0]));
    if (state_ == state::string_escape) emit(key_esc);  // a lone Esc after it
  } else if (escape_prefix_) {
    emit(key_esc);
  }
  if (state_ == state::escape) emit(key_esc);
  state_ = state::ground;
  escape_prefix_ = false;
  held_length_ = 0;
}

// An SGR mouse report, Esc [ < button ; col ; row and M (down, or a move)
// or m (up): the report, or nothing when the bytes are not one.
static std::optional<mouse_event> mouse_report(const uint8_t* held, size_t length) {
  if (length < 4 || held[0] != '[' || held[1] != '<') return std::nullopt;
  const uint8_t final = held[length - 1];
  if (final != 'M' && final != 'm') return std::nullopt;
  int values[3] = {0, 0, 0};
  int n = 0;
  bool digit = false;
  for (size_t i = 2; i + 1 < length; ++i) {
    if (held[i] >= '0' && held[i] <= '9') {
      if (values[n] > 100000) return std::nullopt;
      values[n] = values[n] * 10 + (held[i] - '0');
      digit = true;
    } else if (held[i] == ';' && digit && n < 2) {
      ++n;
      digit = false;
    } else {
      return std::nullopt;
    }
  }
  if (n != 2 || !digit) return std::nullopt;
  return mouse_event{values[0], values[1], values[2], final == 'm'};
}

void KeyDecoder::finish_sequence() {
  std::optional<key_code> k;
  if (!overlong_) {
    if (held_length_ == 5 && std::memcmp(held_, "[200~", 5) == 0) {
      // A bracketed paste begins: what follows is text, not keys.
      state_ = state::paste;
      pasting_.clear();
      paste_too_long_ = false;
      if (escape_prefix_) emit(key_esc);
      escape_prefix_ = false;
      held_length_ = 0;
      return;
    }
    if (const auto m = mouse_report(held_, held_length_)) {
      mice_.push_back(*m);
      emit_after_escape(key_mouse);
      state_ = state::ground;
      held_length_ = 0;
      return;
    }
    // Appended, not concatenated: GCC 12 warns falsely (-Wrestrict) about
    // a literal plus a string here.
    std::string bytes(1, '\033');
    bytes.append(reinterpret_cast<const char*>(held_), held_length_);
    k = find_sequence(bytes);
  }
  if (k && escape_prefix_ && is_function_key(*k)) {
    // Esc before an F-key is how rxvt sends Alt with it.
    emit(static_cast<key_code>(key_alt_f1 - (key_f1 - *k)));
  } else if (k) {
    emit_after_escape(*k);
  } else if (escape_prefix_) {
    emit(key_esc);
  }
  state_ = state::ground;
  escape_prefix_ = false;
  held_length_ = 0;
}

void KeyDecoder::ground_byte(uint8_t b) {
  if (b == esc) {
    state_ = state::escape;
    return;
  }
  if (b == 8 || b == 127) {
    emit(backspace_key(b));
  } else if (b < 0x80) {
    emit(b);
  } else if (utf8_) {
    // The lead byte says how many continuation bytes follow; a byte that
    // cannot lead a character is dropped.
    if (b >= 0xC2 && b <= 0xDF) {
      utf8_left_ = 1;
      code_point_ = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      utf8_left_ = 2;
      code_point_ = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      utf8_left_ = 3;
      code_point_ = b & 0x07;
    } else {
      return;
    }
    state_ = state::utf8;
  }
}

void KeyDecoder::escape_byte(uint8_t b) {
  switch (b) {
    case '[':
      begin(state::csi, b);
      return;
    case 'O':
      begin(state::ss3, b);
      return;
    case ']':
    case 'P':
    case 'X':
    case '^':
    case '_':
      begin(state::string, b);
      return;
    case esc:
      // Esc Esc: the first is a key of its own, unless what follows the
      // second is an F-key (rxvt's Alt).
      if (escape_prefix_) emit(key_esc);
      escape_prefix_ = true;
      return;
    default:
      break;
  }
  if (is_intermediate(b)) {
    begin(state::nf_escape, b);
    return;
  }
  if (const key_code alt = alt_letter_key(b); alt != 0) {
    state_ = state::ground;
    emit_after_escape(alt);
    return;
  }
  // Esc and then a key that makes no Alt key here: both as typed.
  if (escape_prefix_) emit(key_esc);
  emit(key_esc);
  escape_prefix_ = false;
  state_ = state::ground;
  ground_byte(b);
}

void KeyDecoder::step(uint8_t b) {
  switch (state_) {
    case state::ground:
      ground_byte(b);
      return;
    case state::escape:
      escape_byte(b);
      return;
    case state::utf8:
      if ((b & 0xC0) == 0x80) {
        code_point_ = (code_point_ << 6) | (b & 0x3F);
        if (--utf8_left_ > 0) return;
        state_ = state::ground;
        const int byte = cp437_from_unicode(code_point_);
        if (byte >= 0) {
          emit_after_escape(static_cast<key_code>(byte));
        } else if (code_point_ >= 0x80 && (code_point_ < 0xD800 || code_point_ > 0xDFFF) &&
                   code_point_ <= 0x10FFFF) {
          // No glyph for it: typed into a name as itself.
          characters_.push_back(code_point_);
          emit_after_escape(key_unicode);
        } else {
          escape_prefix_ = false;
        }
        return;
      }
      // A character cut short: dropped, and this byte starts afresh.
      state_ = state::ground;
      escape_prefix_ = false;
      ground_byte(b);
      return;
    case state::paste: {
      static constexpr char end_marker[] = "\033[201~";
      constexpr size_t end_length = sizeof end_marker - 1;
      if (pasting_.size() >= max_paste_bytes + end_length) {
        // Too long to keep: only enough to see the end marker come.
        paste_too_long_ = true;
        pasting_.erase(0, pasting_.size() - (end_length - 1));
      }
      pasting_.push_back(static_cast<char>(b));
      if (pasting_.size() >= end_length &&
          pasting_.compare(pasting_.size() - end_length, end_length, end_marker) == 0) {
        pasting_.resize(pasting_.size() - end_length);
        // One too long to keep still comes, without its text, so that it
        // can be refused with a word instead of vanishing.
        if (paste_too_long_) pasting_.clear();
        pastes_.push_back(std::move(pasting_));
        pastes_dropped_.push_back(paste_too_long_);
        emit(key_paste);
        pasting_.clear();
        state_ = state::ground;
      }
      return;
    }
    case state::mouse:
      // Three raw bytes, whatever their values.
      if (--mouse_left_ == 0) finish_sequence();
      return;
    case state::string:
      if (b == esc) {
        state_ = state::string_escape;
        return;
      }
      string_empty_ = false;
      if (b == bel || b == can || b == sub) finish_sequence();
      return;
    case state::string_escape:
      if (b == '\\') {
        finish_sequence();
        return;
      }
      if (alt_letter_string()) {
        // Esc P, then another key's Esc: the Alt letter came first.
        emit_after_escape(alt_letter_key(held_[0]));
        held_length_ = 0;
        state_ = state::escape;
        escape_byte(b);
        return;
      }
      // An Esc that is not the string terminator ends the string and starts
      // a sequence of its own.
      finish_sequence();
      state_ = state::escape;
      escape_byte(b);
      return;
    case state::csi:
    case state::csi_bracket:
    case state::ss3:
    case state::nf_escape:
      break;
  }

  // The sequences made of parameter, intermediate and final bytes.
  if (b == esc) {
    finish_sequence();
    state_ = state::escape;
    return;
  }
  if (b == can || b == sub) {
    finish_sequence();
    return;
  }
  if (b < 0x20) {
    // A control byte cannot belong to a sequence: the sequence was cut off,
    // and the byte is a key.
    finish_sequence();
    ground_byte(b);
    return;
  }
  if (b >= 0x7F) return;  // not part of any sequence; dropped with it

  auto hold = [this](uint8_t c) {
    if (held_length_ < max_held) {
      held_[held_length_++] = c;
    } else {
      overlong_ = true;
    }
  };
  const bool parameter = is_parameter(b);
  const bool intermediate = is_intermediate(b);
  switch (state_) {
    case state::csi:
      if (parameter || intermediate) {
        hold(b);
      } else if (held_length_ == 1 && b == '[') {
        hold(b);
        state_ = state::csi_bracket;
      } else if (held_length_ == 1 && b == 'M') {
        hold(b);
        state_ = state::mouse;
        mouse_left_ = 3;
      } else {
        hold(b);
        finish_sequence();
      }
      return;
    case state::csi_bracket:
      hold(b);
      finish_sequence();
      return;
    case state::ss3:
      hold(b);
      if (!parameter && !intermediate) finish_sequence();
      return;
    case state::nf_escape:
      if (!intermediate) {
        overlong_ = true;  // no key is an nF sequence
        finish_sequence();
      }
      return;
    default:
      return;
  }
}

}  // namespace morva
