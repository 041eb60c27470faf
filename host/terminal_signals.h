// What gives the user's terminal back on every way out, and the signals
// that call for it: the settings found at start, the one table of bytes
// that turn the program's modes on and off, and the handlers of the ending
// signals, of a stop and of a resize. It lives where a signal handler may
// reach it, and the handlers make only async-signal-safe calls.
#pragma once

#include <cstddef>

namespace morva {

// Reads the terminal's settings at start; false when there are none.
bool save_terminal_settings();
// The erase character the settings name (127 when none were read).
unsigned char erase_byte();
// Keys raw from now on: no echo, no line editing, no signals from keys
// (Ctrl-C, Ctrl-Z, Ctrl-\ are keys), no flow control, Enter as CR.
void make_keys_raw();

// The table of the program's modes: the bytes that set them (at start and
// again after a stop) and those that undo them (on every way out).
void clear_mode_bytes();
void add_enter_bytes(const char* bytes);
void add_restore_bytes(const char* bytes);
void send_enter_bytes();
// The program's end: the bytes that undo its modes, the settings found at
// start, and the signals' own actions back.
void give_terminal_back();

// From now on every ending signal gives the terminal back and ends the
// program by that signal, a stop gives it back while stopped, and a resize
// is noted.
void watch_signals();

// Whether a resize came, and whether the program came back from a stop,
// since they were last asked; asking ends the wake-up they caused.
void take_signal_news(bool* resized, bool* came_back);
// A descriptor that becomes readable when a signal wants a wait for input
// to end; -1 when there is none.
int wake_descriptor();

// Writes the bytes to the terminal, as many as it takes (none once it is
// gone).
void write_to_terminal(const char* bytes, size_t length);

}  // namespace morva
