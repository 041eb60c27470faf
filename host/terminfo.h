// The terminal's description: terminfo strings, numbers and flags of the
// entry set up for the run (padding marks stripped in one place), the
// terminal's size, and the rules that go by the TERM name or the
// environment.
#pragma once

#include <string>

namespace morva {

// A string capability as the entry has it, or nullptr when it has none.
const char* capability(const char* name);
// The same as a string, empty when the entry has none.
std::string capability_string(const char* name);
// The bytes to send for a capability without parameters: its string
// without padding marks ("$<5>").
std::string capability_bytes(const char* name);
int capability_number(const char* name);
bool capability_flag(const char* name);

// The terminal's size, from the terminal itself or else its description.
void terminal_size_now(int* cols, int* rows);

// NO_COLOR set and not empty: no colour at all, as colour-capable
// command-line tools agree.
bool no_colour_asked();
// Terminals that may not know OSC at all, and could show a question as
// text: they are not asked anything.
bool may_be_asked();
// xterm itself, not a multiplexer inside it: its own 8-bit meta makes
// Alt-A look like a typed "á" unless it is asked to send Esc first.
bool direct_xterm();

}  // namespace morva
