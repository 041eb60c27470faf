// Answers a terminal sends to what the program asks it at start, read from
// what the terminal sent: the cursor's colour (OSC 12 with "?"), with the
// primary device attributes (DA1) asked after it, which every terminal
// answers, so that a terminal that keeps the colour to itself is known at
// once instead of after a wait.
#pragma once

#include <string>

namespace morva {

// What we ask: the cursor's colour, then the device attributes.
extern const char cursor_colour_query[];

enum class colour_answer {
  waiting,    // neither answer has come yet
  colour,     // the colour came (before the device attributes)
  no_colour,  // the device attributes came first: the terminal will not say
};

// Looks through the bytes the terminal has sent since the question. The
// colour is taken only as a terminal writes one (rgb:…/…/…, #hex, or a
// name of letters and digits, at most 64 characters), so that what is sent
// back to the terminal at the end can hold nothing else.
colour_answer find_cursor_colour(const std::string& input, std::string* colour);

}  // namespace morva
