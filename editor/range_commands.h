// A range of bytes: marked, copied to Morva's clipboard and the terminal's,
// pasted, filled with a pattern, written to a file of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/editor_state.h"
#include "core/intent.h"

namespace morva {

// The most a range may hold to be copied to Morva's clipboard, and to the
// terminal's (OSC 52, which terminals cap: xterm and tmux at about 100,000
// characters of base64, which 16 KiB as hex pairs stays under).
constexpr int64_t max_clipboard_bytes = 1 << 20;
constexpr int64_t max_terminal_clipboard_bytes = 16 * 1024;

// Alt-M: the mark at the cursor, or (again) nothing marked.
intent mark_command(editor_state_t& s);
// Ends the selection, if there is one: true when there was.
bool clear_mark(editor_state_t& s);
// Alt-K: the range to Morva's clipboard and the terminal's.
intent copy_command(editor_state_t& s);
// Alt-E: the range copied as the form picked in a pop-up: hex pairs, a C
// array, a Python literal, base64, an xxd dump.
intent copy_as_command(editor_state_t& s);
// Alt-V: Morva's clipboard written at the cursor, as typed bytes.
intent paste_clipboard_command(editor_state_t& s);
// A bracketed paste: hex pairs in the hex pane, the text's bytes elsewhere.
intent paste_text_command(editor_state_t& s, const input_event& e);
// Alt-F: the range filled with a pattern of bytes.
intent fill_command(editor_state_t& s);
// Alt-D: the checksums of the range, or of the whole file without one.
intent checksum_command(editor_state_t& s);
// Alt-W: the range written to a new file.
intent write_range_command(editor_state_t& s);
// The `count` bytes that `bytes(at, n)` gives, `n` at a time from `at` 0
// on, written to a new file named in a dialog with the title, by Alt-W's
// rules: never a file open here nor one that is not a regular file, an
// existing one replaced only after a question, long ones as work. Bytes
// that cannot be had leave no new file.
using new_file_bytes = std::function<std::optional<std::vector<uint8_t>>(int64_t at, int64_t n)>;
intent new_file_dialog(const char* title, int64_t count, new_file_bytes bytes);

// The bytes of a hex paste: runs of hex digits, two to a byte ("dead",
// a hash, the lines of xxd -p), with blanks, commas, 0x and line ends
// between them. On anything else, false and *bad the first character that
// is not allowed (the last digit of a run of odd length).
bool parse_hex_paste(const std::string& text, std::vector<uint8_t>* bytes, char* bad);
// The bytes of a paste into the glyph pane, as typing it writes them: a
// character below 128 its own byte, any other the byte whose glyph it is.
// False, with *bad the character that has none (U+FFFD for text that is
// not UTF-8).
bool parse_glyph_paste(const std::string& text, std::vector<uint8_t>* bytes, char32_t* bad);

}  // namespace morva
