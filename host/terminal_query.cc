/*
 * Searches the bytes a terminal has sent for the first usable answer, a cursor colour or the
 * device attributes. No state is kept between calls, so the caller passes all its input so far
 * each time, and an answer split across reads is found once its end arrives.
 */
#include "host/terminal_query.h"

#include <cstddef>

namespace morva {

const char cursor_colour_query[] = "\033]12;?\007\033[c";

namespace {

constexpr size_t max_colour_length = 64;

bool colour_character(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == ':' ||
         c == '/' || c == '#' || c == '.';
}

// Whether a whole device attributes answer (CSI ? … c) starts at i.
bool device_attributes_at(const std::string& in, size_t i) {
  if (in.compare(i, 3, "\033[?") != 0) return false;
  for (size_t j = i + 3; j < in.size(); ++j) {
    const char c = in[j];
    if (c == 'c') return true;
    if (!((c >= '0' && c <= '9') || c == ';')) return false;
  }
  return false;
}

}  // namespace

colour_answer find_cursor_colour(const std::string& input, std::string* colour) {
  for (size_t i = 0; i < input.size(); ++i) {
    if (input[i] != '\033') continue;
    if (device_attributes_at(input, i)) return colour_answer::no_colour;
    if (input.compare(i, 5, "\033]12;") != 0) continue;
    // The colour, up to BEL or ST.
    size_t j = i + 5;
    std::string spec;
    // The length is tested before the append, so spec may reach 65 characters, which marks the
    // colour as too long below.
    while (j < input.size() && colour_character(input[j]) && spec.size() <= max_colour_length) {
      spec += input[j++];
    }
    const bool bel = j < input.size() && input[j] == '\007';
    const bool st = j + 1 < input.size() && input[j] == '\033' && input[j + 1] == '\\';
    // A refused colour only moves the scan on, so device attributes after it still give no_colour.
    if ((bel || st) && !spec.empty() && spec.size() <= max_colour_length) {
      *colour = spec;
      return colour_answer::colour;
    }
  }
  return colour_answer::waiting;
}

}  // namespace morva
