#include "core/drawing.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "core/editor_state.h"
#include "core/file_window.h"
#include "core/hex_view.h"
#include "core/search_pattern.h"
#include "input/status_line.h"
#include "screen/shown_text.h"
#include "screen/text_util.h"
#include "screen/video.h"
#include "screen/window.h"

namespace morva {

namespace {

constexpr char frame_title[] = " Morva : The Binary File Utility ";
constexpr uint8_t rule_left = 199;
constexpr uint8_t rule_line = 196;
constexpr uint8_t rule_right = 182;
constexpr int shown_name_length = 12;
constexpr char read_only_badge[] = " READ-ONLY ";

// The mode badge keeps its distance from the right edge (column 69 on 80
// columns).
int badge_col() {
  return screen_cols - 11;
}

void put_number(int col, int row, const char* format, int64_t value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  put_text(col, row, colours.bright, text);
}

}  // namespace

byte_class class_of(uint8_t byte) {
  if (byte == 0) return byte_class::nul;
  if (byte == ' ' || (byte >= '\t' && byte <= '\r')) return byte_class::whitespace;
  if (byte < ' ' || byte == 0x7F) return byte_class::control;
  if (byte < 0x80) return byte_class::printable;
  return byte_class::high;
}

uint8_t byte_attr(const editor_state_t& s, uint8_t byte, bool typed) {
  if (!s.session.classes) return typed ? colours.bright : colours.normal;
  // Dark grey, cyan, green, magenta, brown; a typed byte in the bright
  // colour of its class (white for NUL, whose grey is already the bright
  // black).
  static const uint8_t class_colours[] = {0x08, 0x03, 0x02, 0x05, 0x06};
  const uint8_t colour = class_colours[static_cast<int>(class_of(byte))];
  if (!typed) return colour;
  return colour == 0x08 ? 0x0F : static_cast<uint8_t>(colour | 0x08);
}

namespace {

// The size's field is 8 wide; a longer size moves the display width along.
int display_width_shift(const editor_state_t& s) {
  char text[32];
  const int len = std::snprintf(text, sizeof text, "%8" PRId64, s.file.size);
  return std::max(0, 36 + len + 1 - 51);
}

}  // namespace

void show_position_row(int64_t column, int64_t line, int64_t offset, int byte) {
  struct item {
    const char* label;
    int label_col;  // where label and value stand when every value fits
    int value_col;
    int field;
    std::string text;
  };
  auto number = [](const char* format, int64_t value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return std::string(text);
  };
  std::string bits(8, '0');
  for (int i = 0; i < 8; ++i) {
    if (byte & (128 >> i)) bits[static_cast<size_t>(i)] = '1';
  }
  const item items[] = {
      {"Column:", 3, 10, 3, number("%3" PRId64, column)},
      {"Line:", 16, 21, 10, number("%7" PRId64, line)},
      {"OffSet:", 31, 38, 10, number("%8" PRId64, offset)},
      {"Dec:", 49, 53, 3, number("%3" PRId64, byte)},
      {"Hex:", 58, 62, 2, number("%2" PRIX64, byte)},
      {"Bin:", 67, 71, 8, bits},
  };
  constexpr int count = static_cast<int>(std::size(items));
  fill_area(colours.normal, 2, 3, screen_cols - 2, 1);
  // A value longer than its field widens it and moves what follows, one
  // blank apart; what then no longer fits before the frame is left out,
  // never a digit of a value shown.
  int next_col = 0;
  bool moved = false;
  for (int i = 0; i < count; ++i) {
    const item& it = items[i];
    const int label_col = std::max(it.label_col, next_col);
    moved = moved || label_col > it.label_col;
    const int value_col = label_col + (it.value_col - it.label_col);
    const int len = static_cast<int>(it.text.size());
    const int field = std::max(it.field, len);
    if (value_col + field - 1 > screen_cols - 1) return;
    put_text(label_col, 3, colours.normal, it.label);
    // Only the value's own width is bright: the room a field keeps for
    // longer values stays a blank in the label's colour.
    put_text(value_col, 3, colours.bright, it.text.c_str());
    const int usual_gap =
        (i + 1 < count ? items[i + 1].label_col : screen_cols) - (it.value_col + it.field);
    next_col = value_col + field + (len > it.field || moved ? 1 : usual_gap);
  }
}

uint8_t selected_attr(bool typed) {
  // Black on cyan, or bright white on it for typed bytes; reverse on a
  // screen without colour.
  if (!colours.colour) return typed ? 0x7F : 0x70;
  return typed ? 0x3F : 0x30;
}

uint8_t match_attr(bool typed) {
  if (!colours.colour) return typed ? 0x09 : 0x01;
  return typed ? 0x6F : 0x60;
}

uint8_t field_attr(uint8_t shade, bool typed) {
  if (!colours.colour) {
    const uint8_t mono = shade == 0 ? 0x01 : shade == 1 ? 0x07 : 0x70;
    return typed ? static_cast<uint8_t>(mono | 0x08) : mono;
  }
  const uint8_t back = shade == 1 ? 0x20 : 0x10;
  if (typed) return static_cast<uint8_t>(back | 0x0E);
  return static_cast<uint8_t>(back | (shade == 2 ? 0x0F : 0x07));
}

std::vector<uint8_t> field_shades(const editor_state_t& s) {
  std::vector<uint8_t> shades;
  if (s.marks.fields.empty()) return shades;
  shades.assign(static_cast<size_t>(window_size(s)), 0);
  const int64_t start = s.window.offset, stop = start + window_size(s);
  for (const auto& f : s.marks.fields) {
    const int64_t from = std::max(f.first, start), to = std::min(f.end, stop);
    for (int64_t at = from; at < to; ++at) shades[static_cast<size_t>(at - start)] = f.shade + 1;
  }
  return shades;
}

std::vector<uint8_t> counted_matches(const editor_state_t& s) {
  const auto& count = s.marks.count;
  std::vector<uint8_t> marked;
  if (!count.counted || count.matches == 0) return marked;
  marked.assign(static_cast<size_t>(window_size(s)), 0);
  const std::vector<pattern_byte> pattern = search_pattern(s.session);
  const matcher m(pattern.data(), static_cast<int>(pattern.size()));
  // Only what the count covered, and what the file holds.
  const int64_t from = std::max<int64_t>(count.first - s.window.offset, 0);
  const int64_t to =
      std::min<int64_t>({std::min(count.end, s.file.size) - s.window.offset, window_size(s)});
  for (int64_t p = m.find_forward(s.window.bytes.data(), to, from); p >= 0;
       p = m.find_forward(s.window.bytes.data(), to, p + 1)) {
    std::fill_n(marked.begin() + p, m.length(), 1);
  }
  return marked;
}

namespace {

// The selection over the glyph view's cells; the first offset and length in
// the frame's top edge (cut to the room left of the title).
void paint_selection(const editor_state_t& s) {
  int64_t first = 0, last = 0;
  if (!selected_range(s, &first, &last) || s.view.hex) return;
  const int w = s.view.display_width;
  const int shown = std::min(w, s.view.visible_width);
  for (int line = 0; line < s.view.display_lines; ++line) {
    for (int c = 0; c < shown; ++c) {
      const int index = line * w + s.view.scroll_col + c;
      if (index >= window_size(s)) break;
      const int64_t offset = s.window.offset + index;
      if (offset < first || offset > last) continue;
      paint_attr(selected_attr(s.window.pending[static_cast<size_t>(index)] != 0),
                 byte_area_left + c, area_top(s) + line, 1, 1);
    }
  }
}

}  // namespace

void show_selection(const editor_state_t& s) {
  constexpr int col = 3;
  // Up to the title, which stands at column 24 on 80 columns and further
  // right on wider screens.
  const int room = 20 + (screen_cols - fixed_cols) / 2;
  int64_t first = 0, last = 0;
  char text[64] = "";
  if (selected_range(s, &first, &last)) {
    // The bytes the range holds of the file: the tools act on no more.
    const int64_t length = std::max<int64_t>(std::min(last, s.file.size - 1) - first + 1, 0);
    std::snprintf(text, sizeof text, " Sel %" PRId64 "+%" PRId64 " ", first, length);
    if (static_cast<int>(std::strlen(text)) > room) {
      std::snprintf(text, sizeof text, " %" PRId64 "+%" PRId64 " ", first, length);
    }
    // Too long even so, it runs over the title while the range is marked
    // rather than lose a digit.
  } else if (s.marks.scope.on) {
    // The range the searches look in.
    const auto& scope = s.marks.scope;
    std::snprintf(text, sizeof text, " In %" PRId64 "+%" PRId64 " ", scope.first,
                  scope.end - scope.first);
    if (static_cast<int>(std::strlen(text)) > room) {
      std::snprintf(text, sizeof text, " %" PRId64 "+%" PRId64 " ", scope.first,
                    scope.end - scope.first);
    }
  }
  std::string edge(static_cast<size_t>(room), '\xCD');  // the frame's double line
  put_text(col, 1, colours.normal, edge.c_str());
  if (text[0] != '\0') put_text(col, 1, colours.highlight, text);
}

void paint_window(const editor_state_t& s) {
  put_number(66 + display_width_shift(s), 2, "%3" PRId64, line_bytes(s));
  if (s.view.hex) {
    paint_hex_window(s);
    return;
  }
  const int shown =
      s.view.display_width < s.view.visible_width ? s.view.display_width : s.view.visible_width;
  const std::vector<uint8_t> marked = counted_matches(s);
  const std::vector<uint8_t> shades = field_shades(s);
  for (int row = area_top(s); row <= byte_area_bottom(s); ++row) {
    const int first = (row - area_top(s)) * s.view.display_width + s.view.scroll_col;
    // The image ends with the window; a view scrolled past a line's end may
    // ask for more, and gets blanks.
    const int cells = first + shown <= window_size(s) ? shown : window_size(s) - first;
    if (cells > 0) {
      // Each cell from the byte, whether it was typed and whether a counted
      // match covers it.
      uint8_t line[2 * max_display_width];
      for (int x = 0; x < cells; ++x) {
        const size_t i = static_cast<size_t>(first + x);
        const bool typed = s.window.typed[i] != 0;
        line[2 * x] = s.window.bytes[i];
        line[2 * x + 1] = !marked.empty() && marked[i]   ? match_attr(typed)
                          : !shades.empty() && shades[i] ? field_attr(shades[i] - 1, typed)
                                                         : byte_attr(s, s.window.bytes[i], typed);
      }
      copy_to_screen(byte_area_left, row, cells, 1, line);
    }
    if (cells < shown) {
      fill_area(colours.normal, byte_area_left + (cells > 0 ? cells : 0), row,
                shown - (cells > 0 ? cells : 0), 1);
    }
  }
  if (shown < s.view.visible_width) {
    fill_area(colours.normal, shown + byte_area_left, area_top(s), s.view.visible_width - shown,
              s.view.display_lines);
  }
  paint_selection(s);
}

void show_position(const editor_state_t& s) {
  // The byte under the cursor as the window holds it (typed or read), not
  // as the screen happens to show it.
  const int i = cursor_index(s);
  const int b = i >= 0 && i < window_size(s) ? s.window.bytes[static_cast<size_t>(i)] : 0;
  const screen_cell c = cursor_cell(s);
  put_text_cursor(c.col, c.row, colours.normal, "");
  const int w = line_bytes(s);
  show_position_row(i % w + 1, s.window.offset / w + i / w + 1, cursor_offset(s), b);
  show_selection(s);
}

void draw_editor_screen(editor_state_t& s, const std::vector<key_bar_key>& bar) {
  view_state& v = s.view;
  const int kept_lines = v.display_lines;
  const int kept_visible = v.visible_width;
  // The window as it stands, in as many of its lines as the screen has now;
  // the command loop fits it to the screen when it next reads a key.
  const int window_lines = static_cast<int>(s.window.bytes.size()) / max_display_width;
  v.display_lines = std::min(lines_for_screen(s), window_lines);
  v.visible_width = visible_width_for_screen();
  // Hex lines as wide as they will be once whatever is over them closes.
  fit_hex_width(s);
  draw_main_frame(s, bar);
  show_mode(s);
  draw_header(s, s.file.name.c_str());
  paint_window(s);
  show_position(s);
  v.display_lines = kept_lines;
  v.visible_width = kept_visible;
  redraw_status_line();
}

void draw_header(const editor_state_t& s, const char* name) {
  fill_area(colours.normal, 2, 2, screen_cols - 2, 2);
  // Data piped in is named whole, the size moved on to make room.
  const int size_shift = s.file.piped ? 2 : 0;
  put_text(3, 2, colours.normal, "File Name:");
  put_text(30 + size_shift, 2, colours.normal, "Size:");
  put_text(51 + display_width_shift(s), 2, colours.normal, "Display Width:    ");
  put_text(3, 3, colours.normal, "Column:      Line:          OffSet:");
  put_text(49, 3, colours.normal, "Dec:     Hex:     Bin:");
  // The name's end, where names differ most; one cell a character.
  const std::string shown = shown_text(name);
  const size_t len = shown.size();
  const size_t room = s.file.piped ? len : shown_name_length;
  put_text(14, 2, colours.bright, shown.c_str() + (len > room ? len - room : 0));
  put_number(36 + size_shift, 2, "%8" PRId64, s.file.size);
  put_number(66 + display_width_shift(s), 2, "%3" PRId64, line_bytes(s));
}

void show_mode(const editor_state_t& s) {
  put_text(badge_col(), 1, colours.highlight, s.edit_mode ? " EDIT " : " VIEW ");
}

void draw_main_frame(const editor_state_t& s, const std::vector<key_bar_key>& bar) {
  draw_window(1, 1, screen_cols, screen_rows - 1, 2, "NR", frame_title, colours.normal);
  std::string rule(static_cast<size_t>(screen_cols), static_cast<char>(rule_line));
  rule.front() = static_cast<char>(rule_left);
  rule.back() = static_cast<char>(rule_right);
  put_text(1, 4, colours.normal, rule.c_str());
  put_text(badge_col(), 1, colours.highlight, " VIEW ");
  if (s.file.read_only) put_text(badge_col() - 12, 1, colours.highlight, read_only_badge);
  // The keys of the mode, each its name in bright and what it does, a
  // frame line apart, from the left; those marked so at the right end.
  const bool edit = s.edit_mode != 0;
  const auto width = [](const key_bar_key& k, const std::string& label) {
    return static_cast<int>(k.key.size() + label.size()) + 3;
  };
  int left = 2;
  int right_width = 0;
  for (const key_bar_key& k : bar) {
    const std::string& label = edit ? k.edit_label : k.view_label;
    if (k.right && !label.empty()) right_width += width(k, label);
  }
  int right = screen_cols - right_width;
  for (const key_bar_key& k : bar) {
    const std::string& label = edit ? k.edit_label : k.view_label;
    if (label.empty()) continue;
    int& col = k.right ? right : left;
    put_text(col, key_bar_row(), colours.bright, (" " + k.key).c_str());
    put_text(col + static_cast<int>(k.key.size()) + 1, key_bar_row(), colours.normal,
             ("-" + label + " ").c_str());
    col += width(k, label) + (k.right ? 0 : 1);
  }
}

}  // namespace morva
