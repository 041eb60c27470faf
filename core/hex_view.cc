/*
 * Lays out and paints the byte area as offset, hex pairs and glyphs. The column functions fix
 * where each part stands, and the width search, hex_line, the painter and cell_of_index build on
 * them, so a change of spacing belongs there alone. fit_hex_width stores the width;
 * paint_hex_window then turns each row of the window into text, puts that on the screen in the
 * normal colour, and recolours the bytes one by one. Nothing here changes the editor state.
 */
#include "core/hex_view.h"

#include <algorithm>

#include "core/drawing.h"
#include "core/editor_state.h"
#include "core/file_window.h"
#include "screen/video.h"
#include "screen/window.h"

namespace morva {

namespace {

constexpr char hex_digits[] = "0123456789ABCDEF";
// Two blanks after the offset, one before the glyphs.
constexpr int offset_gap = 2;
constexpr int glyph_gap = 1;

}  // namespace

// Sized by the last offset, not the length: a file of 0x100000000 bytes ends at 0xFFFFFFFF and
// keeps 8 digits, one byte more takes 9. An empty file counts as last offset 0, since -1 made
// unsigned would give 16.
int hex_offset_digits(int64_t file_size) {
  int digits = 8;
  uint64_t last = file_size > 0 ? static_cast<uint64_t>(file_size - 1) : 0;
  last >>= 32;
  while (last != 0) {
    ++digits;
    last >>= 4;
  }
  return digits;
}

// With 8 digits, byte 0 stands at column 10, byte 7 at 31 and byte 8 at 35, j / 8 adding the extra
// blank.
int hex_digit_col(int digits, int j) {
  return digits + offset_gap + 3 * j + j / 8;
}

int glyph_col(int digits, int width, int j) {
  // The last pair's blank, then the gap.
  return hex_digit_col(digits, width - 1) + 3 + glyph_gap + j;
}

// The column a glyph one past the last would take is the length: 76 for 8 digits and 16 bytes.
int hex_line_length(int digits, int width) {
  return glyph_col(digits, width, width);
}

// Each further byte lengthens the line, so the first width that does not fit ends the search. With
// 8 digits and 78 columns, 16 bytes take 76 and 17 take 81, giving 16. The result is 1 even where
// a single byte does not fit.
int widest_hex_width(int digits, int room) {
  int width = 1;
  while (width < max_display_width && hex_line_length(digits, width + 1) <= room) ++width;
  return width;
}

int start_hex_width(int digits, int room) {
  const int widest = widest_hex_width(digits, room);
  return widest >= 8 ? widest / 8 * 8 : widest;
}

std::string hex_line(int64_t offset, int digits, const uint8_t* bytes, int count, int width) {
  std::string line(static_cast<size_t>(hex_line_length(digits, width)), ' ');
  // Filled from the right, lowest digit first, which leaves leading zeros.
  for (int d = digits - 1; d >= 0; --d) {
    line[static_cast<size_t>(d)] = hex_digits[offset & 0x0F];
    offset >>= 4;
  }
  for (int j = 0; j < count && j < width; ++j) {
    const size_t at = static_cast<size_t>(hex_digit_col(digits, j));
    line[at] = hex_digits[bytes[j] >> 4];
    line[at + 1] = hex_digits[bytes[j] & 0x0F];
    line[static_cast<size_t>(glyph_col(digits, width, j))] = static_cast<char>(bytes[j]);
  }
  return line;
}

// The window's arrays are indexed unchecked, so they must already hold display_lines * hex_width
// bytes.
void paint_hex_window(const editor_state_t& s) {
  const int width = s.view.hex_width;
  const int digits = hex_offset_digits(s.file.size);
  const int length = hex_line_length(digits, width);
  const int room = s.view.visible_width;
  const int cursor = cursor_index(s);
  int64_t first_selected = 0, last_selected = 0;
  const bool has_range = selected_range(s, &first_selected, &last_selected);
  const std::vector<uint8_t> matches = counted_matches(s);
  const std::vector<uint8_t> shades = field_shades(s);
  for (int line = 0; line < s.view.display_lines; ++line) {
    const int first = line * width;
    const int row = area_top(s) + line;
    // Bytes past the file's end are blank in both panes, unless typed there
    // (in the glyph view, which keeps them until the save drops them).
    const auto shown = [&](int j) {
      return s.window.offset + first + j < s.file.size ||
             s.window.pending[static_cast<size_t>(first + j)] != 0;
    };
    int count = 0;
    // Searched from the right because a typed byte can lie beyond a gap: with the file ending at j
    // = 2 and a byte typed at j = 5, count is 6, and bytes 3 and 4 are blanked below.
    for (int j = width - 1; j >= 0; --j) {
      if (shown(j)) {
        count = j + 1;
        break;
      }
    }
    // A line wholly past the file's end is blank, its offset too.
    std::string text = count > 0 ? hex_line(s.window.offset + first, digits,
                                            s.window.bytes.data() + first, count, width)
                                 : std::string(static_cast<size_t>(length), ' ');
    for (int j = 0; j < count; ++j) {
      if (shown(j)) continue;
      const auto at = static_cast<size_t>(hex_digit_col(digits, j));
      text[at] = text[at + 1] = ' ';
      text[static_cast<size_t>(glyph_col(digits, width, j))] = ' ';
    }
    // Cell by cell: a NUL byte is a glyph like any other, not the text's end.
    for (int x = 0; x < length && x < room; ++x) {
      const uint8_t cell[2] = {static_cast<uint8_t>(text[static_cast<size_t>(x)]), colours.normal};
      copy_to_screen(byte_area_left + x, row, 1, 1, cell);
    }
    if (length < room) fill_area(colours.normal, byte_area_left + length, row, room - length, 1);
    for (int j = 0; j < count; ++j) {
      if (!shown(j)) continue;
      const int i = first + j;
      const int64_t offset = s.window.offset + i;
      const bool typed = s.window.typed[static_cast<size_t>(i)] != 0;
      // The first that applies wins: selection, match, field, plain byte. The selection goes by
      // pending, the others by typed, which forget_typed_bytes leaves set. A shade of 0 means no
      // field, so field numbers are stored one higher.
      const uint8_t attr = has_range && offset >= first_selected && offset <= last_selected
                               ? selected_attr(s.window.pending[static_cast<size_t>(i)] != 0)
                           : !matches.empty() && matches[static_cast<size_t>(i)]
                               ? match_attr(typed)
                           : !shades.empty() && shades[static_cast<size_t>(i)]
                               ? field_attr(shades[static_cast<size_t>(i)] - 1, typed)
                               : byte_attr(s, s.window.bytes[static_cast<size_t>(i)], typed);
      const bool marked = i == cursor;
      // The cursor's own pane shows the terminal's cursor; the other marks
      // the byte.
      const uint8_t hex_attr = marked && s.view.glyph_pane ? colours.highlight : attr;
      const uint8_t glyph_attr = marked && !s.view.glyph_pane ? colours.highlight : attr;
      paint_attr(hex_attr, byte_area_left + hex_digit_col(digits, j), row, 2, 1);
      paint_attr(glyph_attr, byte_area_left + glyph_col(digits, width, j), row, 1, 1);
    }
  }
}

}  // namespace morva
