/*
 * Draws framed windows on top of the video calls, recolours rectangles of cells, and copies the
 * whole screen out and back. draw_window works in layers: the fill, an optional shadow, the
 * border, then the title over the top edge, so a later step may overwrite an earlier one. Text
 * goes through put_text, while paint_attr writes attribute bytes straight into video_memory.
 * Colours come from the shared scheme, which has to be set up before a window is drawn.
 */
#include "screen/window.h"

#include <cstring>
#include <string>

#include "screen/text_util.h"
#include "screen/video.h"

namespace morva {

const uint8_t border_styles[6][7] = {
    {0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0},  // shaded
    {0xDA, 0xC0, 0xB3, 0xC4, 0xBF, 0xD9, 0},  // single line
    {0xC9, 0xC8, 0xBA, 0xCD, 0xBB, 0xBC, 0},  // double line
    {'+', '+', '|', '-', '+', '+', 0},       {'+', '+', '|', '=', '+', '+', 0},
    {'*', '*', '*', '*', '*', '*', 0},
};

namespace {

// These values index a row of border_styles, so their order must stay that of its bytes.
enum border_part { top_left, bottom_left, vertical, horizontal, top_right, bottom_right };

// Longest title and border that the work buffers hold.
constexpr int work_buffer = 100;

uint8_t letter_attr(char letter) {
  switch (letter) {
    case 'H':
    case 'h':
      return colours.bright;
    case 'R':
    case 'r':
      return colours.highlight;
    default:
      return colours.normal;
  }
}

void put_char(int col, int row, uint8_t attr, uint8_t c) {
  const char text[2] = {static_cast<char>(c), '\0'};
  put_text(col, row, attr, text);
}

// A border as wide as the window, however wide the screen.
void put_edge(int left, int row, int width, uint8_t attr, const uint8_t* style, border_part first,
              border_part last) {
  // Two corners need two cells; a negative width would also turn into a huge size_t below.
  if (width < 2) return;
  std::string line(static_cast<size_t>(width), static_cast<char>(style[horizontal]));
  line.front() = static_cast<char>(style[first]);
  line.back() = static_cast<char>(style[last]);
  put_text(left, row, attr, line.c_str());
}

}  // namespace

void draw_window(int left, int top, int width, int height, int style, const char* letters,
                 const char* title, uint8_t fill) {
  fill_area(fill, left + 1, top + 1, width - 2, height - 2);
  if (style < 0) {
    // The shadow starts one row down and stops two columns short of the right border: a 20 x 6
    // window at 10, 5 shades column 9 in rows 6 to 11 and row 11 in columns 10 to 27. Style 0
    // cannot ask for one, having no negative.
    paint_attr(shadow_attr, left - 1, top + 1, 1, height);
    paint_attr(shadow_attr, left, top + height, width - 2, 1);
    style = -style;
  }
  // Limited after the sign is gone, so -9 also ends as style 5.
  if (style > 5) style = 5;
  const uint8_t* s = border_styles[style];

  const size_t letter_count = std::strlen(letters);
  uint8_t border = letter_attr(letter_count > 0 ? letters[0] : 'N');
  const uint8_t title_attr = letter_attr(letter_count > 1 ? letters[1] : 'N');
  const char place = letter_count > 2 ? letters[2] : 'C';
  // The frame keeps its foreground and takes the fill's background: 0x0F on a fill of 0x30 becomes
  // 0x3F. The title's attribute stays as it was.
  if (colours.colour) border = static_cast<uint8_t>((border & 0x0F) | fill);

  put_edge(left, top, width, border, s, top_left, top_right);
  put_edge(left, top + height - 1, width, border, s, bottom_left, bottom_right);
  for (int row = top + 1; row <= top + height - 2; ++row) {
    put_char(left, row, border, s[vertical]);
    put_char(left + width - 1, row, border, s[vertical]);
  }

  char trimmed[work_buffer];
  // strncpy adds no NUL when the title fills the space, hence the one set by hand; titles are cut
  // to 99 characters. The label then needs at most 99 + 2 blanks + NUL = 102 bytes.
  std::strncpy(trimmed, title, work_buffer - 1);
  trimmed[work_buffer - 1] = '\0';
  trim_trailing(trimmed);
  trim_leading(trimmed);
  if (trimmed[0] == '\0') return;
  char label[work_buffer + 2];
  const int k = static_cast<int>(std::strlen(trimmed)) + 2;
  centre_text(trimmed, label, k);
  int col;
  if (place == 'L' || place == 'l') {
    col = left + 2;
  } else if (place == 'R' || place == 'r') {
    // The label ends at left + width - 3, leaving one border cell before the corner, as 'L' does
    // on its side.
    col = left + width - 2 - k;
  } else {
    col = left + (width - k) / 2;
  }
  put_text(col, top, title_attr, label);
}

void paint_attr(uint8_t attr, int col, int row, int width, int height) {
  for (int r = row; r < row + height; ++r) {
    // Skipping cells off the screen lets a window at column 1 ask for a shadow in column 0.
    if (r < 1 || r > screen_rows) continue;
    for (int c = col; c < col + width; ++c) {
      if (c < 1 || c > screen_cols) continue;
      video_memory[((r - 1) * screen_cols + (c - 1)) * 2 + 1] = attr;
    }
  }
}

void save_screen(uint8_t* buffer) {
  video_move(video_memory, buffer, static_cast<size_t>(screen_bytes()));
}
// The size is taken afresh here, so the screen must have the same dimensions as when the buffer
// was saved. The cursor and window_attr are not part of it.
void restore_screen(const uint8_t* buffer) {
  video_move(buffer, video_memory, static_cast<size_t>(screen_bytes()));
}

}  // namespace morva
