// The hex view: each line of the byte area shows the offset of its first
// byte in hex, the line's bytes as pairs of hex digits (one more blank after
// every 8), then the same bytes as glyphs. Its lines never scroll sideways:
// the hex view has its own width, as many bytes as fit at most.
#pragma once

#include <cstdint>
#include <string>

#include "core/editor_state.h"

namespace morva {

// Hex digits of the offset column: as many as the file's last offset needs,
// at least 8.
int hex_offset_digits(int64_t file_size);
// Where things stand on a line of `width` bytes, in columns from the byte
// area's left edge (0-based): the high digit of byte j, byte j's glyph, and
// the line's whole length.
int hex_digit_col(int digits, int j);
int glyph_col(int digits, int width, int j);
int hex_line_length(int digits, int width);
// The most bytes a line shows in `room` columns, and the width the view
// starts at: the largest multiple of 8 that fits (fewer only when not even
// 8 fit).
int widest_hex_width(int digits, int room);
int start_hex_width(int digits, int room);
// A line as text, one character a cell, glyphs as code page 437 bytes: the
// bytes [0, count) of a line of `width` that starts at `offset`; bytes past
// count are blank.
std::string hex_line(int64_t offset, int digits, const uint8_t* bytes, int count, int width);
// Paints the byte area in the hex view, typed bytes bright, the cursor's
// byte marked in the pane the cursor is not in.
void paint_hex_window(const editor_state_t& s);

}  // namespace morva
