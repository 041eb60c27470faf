/*
 * Runs find_cursor_colour over whole input strings, with answers that are complete, cut short,
 * malformed or absent. Each malformed colour is followed by device attributes, so no_colour there
 * also shows that the scan goes on past what it refused.
 */
#include "host/terminal_query.h"

#include <gtest/gtest.h>

#include <string>

namespace morva {
namespace {

TEST(TerminalQuery, TheCursorColourOrTheDeviceAttributesFirst) {
  const struct {
    const char* what;
    std::string input;
    colour_answer want;
    // Empty where no colour is to be taken: the output string must then stay untouched.
    const char* colour;
  } cases[] = {
      {"nothing yet", "", colour_answer::waiting, ""},
      {"xterm's answer, BEL", "\033]12;rgb:0000/0000/0000\007\033[?64;1c", colour_answer::colour,
       "rgb:0000/0000/0000"},
      {"ST, keys typed before", "ab\033]12;rgb:ffff/ffff/ffff\033\\\033[?6c", colour_answer::colour,
       "rgb:ffff/ffff/ffff"},
      {"a # colour", "\033]12;#ffaa00\007", colour_answer::colour, "#ffaa00"},
      {"a name", "\033]12;Azure.z9\007", colour_answer::colour, "Azure.z9"},
      {"device attributes only", "\033[?1;2c", colour_answer::no_colour, ""},
      {"device attributes cut short", "\033[?1;2", colour_answer::waiting, ""},
      {"the colour cut short", "\033]12;rgb:0000/00", colour_answer::waiting, ""},
      // Nothing that could act on the terminal is taken to send back.
      {"a control in the colour", "\033]12;rgb:00\033[2J\007\033[?6c", colour_answer::no_colour,
       ""},
      {"a blank in the colour", "\033]12;dark red\007\033[?6c", colour_answer::no_colour, ""},
      {"an empty colour", "\033]12;\007\033[?6c", colour_answer::no_colour, ""},
      {"a colour too long", "\033]12;" + std::string(65, 'a') + "\007\033[?6c",
       colour_answer::no_colour, ""},
      {"another OSC", "\033]11;rgb:0000/0000/0000\007\033[?6c", colour_answer::no_colour, ""},
  };
  for (const auto& c : cases) {
    // Fresh for each case, so a colour stored by an earlier one cannot hide a wrong write or a
    // missing one.
    std::string colour;
    EXPECT_EQ(find_cursor_colour(c.input, &colour), c.want) << c.what;
    EXPECT_EQ(colour, c.colour) << c.what;
  }
  // The longest colour accepted: 64 characters pass here, while the table's 65 are refused, which
  // pins the limit from both sides.
  std::string colour;
  EXPECT_EQ(find_cursor_colour("\033]12;" + std::string(64, 'a') + "\007", &colour),
            colour_answer::colour);
  EXPECT_EQ(colour.size(), 64u);
}

}  // namespace
}  // namespace morva
