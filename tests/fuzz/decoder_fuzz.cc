// The key decoder on arbitrary terminal input. The first byte picks one of
// two runs:
// - raw: arbitrary bytes in pieces with arbitrary pauses; no key is out of
//   range, what is held stays bounded, and once input stops for the escape
//   delay nothing is left half-read;
// - built: typed letters between sequences that are not keys (CSI and SS3 of
//   any shape, strings, mouse reports), each sent in pieces with pauses
//   shorter than the delay; exactly the letters come out, in order, with at
//   most one (non-character) key from each sequence: a bracketed paste
//   (whatever its text holds, Esc sequences too) and a mouse report are one
//   key each, none of their bytes typed.
// Both runs also give the bytes to the reader of the terminal's answers at
// start: a cursor colour taken from them holds only the characters a colour
// is written with, never a control byte, and is at most 64 long.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/key_decoder.h"
#include "host/terminal_query.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

using morva::key_code;
using morva::KeyDecoder;

using morva_fuzz::reader;

void check(bool ok) {
  if (!ok) std::abort();
}

void raw_run(reader& in) {
  KeyDecoder d;
  d.set_utf8(in.byte() & 1);
  uint64_t t = 0;
  std::vector<uint8_t> piece;
  while (in.more()) {
    t += in.byte();  // a pause of 0 to 255 ms
    const size_t n = in.byte() % 64;
    piece.clear();
    for (size_t i = 0; i < n && in.more(); ++i) piece.push_back(in.byte());
    d.feed(piece.data(), piece.size(), t);
    while (auto k = d.next(t)) check(*k > -256 && *k < 256);
    check(d.held_bytes() <= 32);
  }
  // A paste's end may be waited for longer than a key's.
  t += static_cast<uint64_t>(std::max(d.escape_delay(), morva::paste_wait_ms));
  while (auto k = d.next(t)) check(*k > -256 && *k < 256);
  check(!d.deadline().has_value());
}

// One token of the built stream: its bytes, and the letter it types (0 for a
// sequence, which may give one key that is not a character).
struct token {
  std::string bytes;
  char letter;
};

// A bracketed paste's text: any bytes, Esc sequences too, but its end.
std::string paste_text(reader& in) {
  std::string text;
  const size_t n = in.byte() * 2u;
  for (size_t i = 0; i < n; ++i) text += static_cast<char>(in.byte());
  for (size_t at; (at = text.find("\033[201~")) != std::string::npos;) text[at] = 'x';
  return text;
}

token build_sequence(reader& in) {
  std::string s = "\033";
  switch (in.byte() % 6) {
    case 0:
    case 1: {  // CSI or SS3 with any parameters and intermediates
      s += (in.byte() & 1) ? '[' : 'O';
      const size_t n = in.byte() % 48;
      for (size_t i = 0; i < n; ++i) s += static_cast<char>(0x20 + in.byte() % 0x20);
      const char final = static_cast<char>(0x40 + in.byte() % 0x3F);
      s += final;
      if (s == "\033[[") s += 'A';
      if (s == "\033[M") {
        for (int i = 0; i < 3; ++i) s += static_cast<char>(in.byte());
      }
      if (s == "\033OM") s = "\033O1M";  // keypad Enter is a key with a character
      // A paste begun must end: its text then follows.
      if (s == "\033[200~") s += paste_text(in) + "\033[201~";
      break;
    }
    case 4:  // a bracketed paste
      s += "[200~" + paste_text(in) + "\033[201~";
      break;
    case 5:  // an SGR mouse report
      s += "[<" + std::to_string(in.byte()) + ";" + std::to_string(in.byte() * 3) + ";" +
           std::to_string(in.byte()) + ((in.byte() & 1) ? "M" : "m");
      break;
    case 2: {  // OSC, DCS, SOS, PM or APC, ended by BEL or ST
      static const char introducers[] = "]PX^_";
      s += introducers[in.byte() % 5];
      const size_t n = in.byte() * 4u;
      for (size_t i = 0; i < n; ++i) {
        uint8_t b = in.byte();
        if (b == 0x07 || b == 0x1B || b == 0x18 || b == 0x1A) b = 'x';
        s += static_cast<char>(b);
      }
      s += (in.byte() & 1) ? "\a" : "\033\\";
      break;
    }
    default:  // an old-style mouse report
      s += "[M";
      for (int i = 0; i < 3; ++i) s += static_cast<char>(in.byte());
      break;
  }
  return {s, 0};
}

void built_run(reader& in) {
  KeyDecoder d;
  d.set_utf8(true);
  const uint64_t most_pause = static_cast<uint64_t>(d.escape_delay()) - 1;
  std::vector<token> tokens;
  while (in.more()) {
    if (in.byte() & 1) {
      tokens.push_back({std::string(1, static_cast<char>('a' + in.byte() % 26)), 0});
      tokens.back().letter = tokens.back().bytes[0];
    } else {
      tokens.push_back(build_sequence(in));
    }
  }
  std::vector<key_code> keys;
  uint64_t t = 0;
  for (const auto& tk : tokens) {
    // Each token in pieces, the pauses between them under the delay.
    size_t at = 0;
    while (at < tk.bytes.size()) {
      const size_t n = 1 + in.byte() % 16;
      const size_t take = n < tk.bytes.size() - at ? n : tk.bytes.size() - at;
      d.feed(reinterpret_cast<const uint8_t*>(tk.bytes.data() + at), take, t);
      at += take;
      while (auto k = d.next(t)) keys.push_back(*k);
      t += in.byte() % (most_pause + 1);
      while (auto k = d.next(t)) keys.push_back(*k);
    }
  }
  t += most_pause + 1;
  while (auto k = d.next(t)) keys.push_back(*k);

  size_t k = 0;
  for (const auto& tk : tokens) {
    if (tk.letter != 0) {
      check(k < keys.size() && keys[k] == tk.letter);
      ++k;
    } else if (k < keys.size() && keys[k] < 0) {
      ++k;  // the key the sequence was, if it was one
    }
  }
  check(k == keys.size());
}

void answer_run(const uint8_t* data, size_t size) {
  std::string colour;
  const std::string input(reinterpret_cast<const char*>(data), size);
  if (morva::find_cursor_colour(input, &colour) != morva::colour_answer::colour) {
    check(colour.empty());
    return;
  }
  check(!colour.empty() && colour.size() <= 64);
  for (char c : colour) {
    check((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == ':' ||
          c == '/' || c == '#' || c == '.');
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  answer_run(data, size);
  reader in{data + 1, size - 1};
  if (data[0] & 1) {
    built_run(in);
  } else {
    raw_run(in);
  }
  return 0;
}
