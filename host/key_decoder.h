// Turns the bytes a terminal sends into PC key codes. A pure state machine:
// bytes go in with the time they arrived, keys come out, and the time is
// passed in, so that the Esc timing can be tested without a terminal.
//
// Sequences are matched against a fixed table, so the result does not depend
// on the terminfo entry in use. Anything that is not a key (an unknown CSI or
// SS3 sequence, an OSC, DCS, SOS, PM or APC string, a mouse or focus report)
// is consumed whole and gives nothing: its bytes are never typed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "host/host.h"

namespace morva {

// The most a paste may hold; a longer one is dropped whole (it comes as a
// paste that says so, with no text), as is one whose end never comes
// (nothing for paste_wait_ms).
constexpr size_t max_paste_bytes = 1 << 20;
constexpr int paste_wait_ms = 5000;

// How long the rest of a sequence may take to arrive, when ESCDELAY does not
// say: long enough that an arrow key split in two packets over a slow link
// stays one key.
constexpr int default_escape_delay_ms = 100;

// ESCDELAY in milliseconds as curses programs read it; the default when it is
// unset or not a number from 0 to 10000.
int escape_delay_from(const char* value);

class KeyDecoder {
 public:
  // The byte that the terminal's erase character is (8 or 127): Backspace.
  // The other of the two is Ctrl-Backspace.
  void set_erase_byte(int byte) { erase_byte_ = byte == 8 ? 8 : 127; }
  // Outside a UTF-8 locale bytes from 128 up are not characters and are
  // dropped; every ASCII key and every sequence still decodes.
  void set_utf8(bool on) { utf8_ = on; }
  void set_escape_delay(int ms) { escape_delay_ms_ = ms < 0 ? 0 : ms; }
  int escape_delay() const { return escape_delay_ms_; }

  // Bytes from the terminal that arrived at now_ms.
  void feed(const uint8_t* bytes, size_t count, uint64_t now_ms);
  // The next key: those completed by the bytes fed, and a sequence left
  // unfinished once nothing more has come for the escape delay (a lone Esc
  // then is the Esc key; an unfinished sequence is dropped).
  std::optional<key_code> next(uint64_t now_ms);
  // The character of the last key_unicode that next() gave.
  char32_t character() const { return character_; }
  // The text of the last key_paste, and what the last key_mouse reported.
  const std::string& paste() const { return paste_; }
  // Whether the last key_paste was too long to keep, its text dropped.
  bool paste_too_long() const { return paste_dropped_; }
  const mouse_event& mouse() const { return mouse_; }
  // When an unfinished sequence will be settled if nothing more arrives;
  // nothing while none is held.
  std::optional<uint64_t> deadline() const;
  // Forgets everything held: keys not yet taken and a sequence under way.
  void clear();

  // Bytes kept from a sequence under way: bounded whatever arrives.
  size_t held_bytes() const { return held_length_; }

 private:
  enum class state {
    ground,
    escape,         // after Esc
    csi,            // Esc [ and its parameter and intermediate bytes
    csi_bracket,    // Esc [ [: one more byte (the Linux console's F1 to F5)
    mouse,          // Esc [ M: three bytes of an old-style mouse report
    ss3,            // Esc O and its parameter bytes
    string,         // OSC, DCS, SOS, PM or APC: up to BEL or ST
    string_escape,  // an Esc inside a string: ST if a backslash follows
    nf_escape,      // Esc and intermediate bytes, up to a final byte
    utf8,           // the continuation bytes of a character
    paste,          // between Esc [ 200 ~ and Esc [ 201 ~
  };

  void step(uint8_t b);
  void ground_byte(uint8_t b);
  void escape_byte(uint8_t b);
  void begin(state s, uint8_t introducer);
  void finish_sequence();
  void emit(key_code k) { keys_.push_back(k); }
  // Esc before the key when an Esc came just before the sequence.
  void emit_after_escape(key_code k);
  void settle();
  // Esc P and Esc X with nothing after them: the Alt letter typed with
  // Shift or Caps Lock, not the start of a DCS or SOS string.
  bool alt_letter_string() const;
  key_code backspace_key(uint8_t b) const { return b == erase_byte_ ? 8 : 127; }

  static constexpr size_t max_held = 32;

  int erase_byte_ = 127;
  bool utf8_ = true;
  int escape_delay_ms_ = default_escape_delay_ms;
  state state_ = state::ground;
  bool escape_prefix_ = false;  // an Esc came before the current sequence
  bool overlong_ = false;       // the sequence outgrew what is kept of it
  bool string_empty_ = false;   // a string under way holds nothing yet
  uint8_t held_[max_held] = {};
  size_t held_length_ = 0;
  int mouse_left_ = 0;
  char32_t code_point_ = 0;
  int utf8_left_ = 0;
  uint64_t last_byte_ms_ = 0;
  std::deque<key_code> keys_;
  // The characters of the key_unicode keys in keys_, in order.
  std::deque<char32_t> characters_;
  char32_t character_ = 0;
  // Pastes and mouse reports decoded and not yet taken, and the last taken.
  std::deque<std::string> pastes_;
  std::deque<bool> pastes_dropped_;
  std::string paste_;
  bool paste_dropped_ = false;
  std::string pasting_;  // the paste under way, its end marker included
  bool paste_too_long_ = false;
  std::deque<mouse_event> mice_;
  mouse_event mouse_;
};

}  // namespace morva
