// What a terminal is sent so that its screen shows a new frame of cells:
// only the cells that changed, each run reached by the cheapest movement
// the terminal's description offers, attributes kept from one frame to the
// next, and lines that moved scrolled by the terminal itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morva {

// A cell of a frame: the code page 437 character in bits 0-7 and the PC
// attribute in bits 8-15. With `plain_cell` set the cell is in the
// terminal's own colours and the attribute is not used (the margin around a
// screen smaller than the terminal, the notice of a terminal too small).
constexpr uint32_t plain_cell = 1u << 16;
constexpr uint32_t plain_blank = plain_cell | ' ';
constexpr uint32_t frame_cell(uint8_t character, uint8_t attribute) {
  return static_cast<uint32_t>(character) | static_cast<uint32_t>(attribute) << 8;
}

// The terminal's capabilities as its terminfo entry spells them (padding
// marks and all); an empty string is one the terminal lacks.
struct terminal_caps {
  std::string cup, hpa, vpa, cuf, cub, cuf1, cub1, cuu, cuu1, cud, cr;
  std::string sgr0, bold, blink, rev, smul, setaf, setab;
  std::string csr, ind, indn, ri, rin, clear, el;
  std::string civis, cnorm, smacs, rmacs, acsc;
  std::string ich;    // insert blanks: how the last cell is drawn without am's scroll
  bool am = false;    // writing the last column wraps
  bool xenl = false;  // ... only when the next character comes
  bool bce = false;   // erasing fills with the background colour set
  // 0: attributes alone; 8: colours, bright as bold; 16 or more: the bright
  // colours too.
  int colours = 0;
  // Glyphs as UTF-8; otherwise ASCII, with lines from the terminal's line set.
  bool utf8 = true;
};

// Whether a parametrised terminfo string asks only for numbers, and for no
// more than `given` of them: one that asks for a string (%s, %l) or for a
// parameter past those passed would make its expansion read what was never
// passed.
bool takes_numbers(const std::string& cap, int given);

// A terminfo string without its padding marks ("$<5>"): padding is for
// terminals that needed time, and none of today's do.
std::string without_padding(const std::string& s);

class ScreenWriter {
 public:
  explicit ScreenWriter(const terminal_caps& caps);

  // Whether the terminal's cursor can be placed: without that no frame
  // can be shown.
  bool can_address() const;
  // What puts the cursor at row, col.
  std::string address(int row, int col) const;

  // The terminal's size. What it shows is unknown: the next frame clears it.
  void set_size(int cols, int rows);
  // Something else wrote to the terminal: the next frame clears it.
  void forget();

  // Appends to *out the bytes that make the terminal show `cells` (its
  // columns times its rows, row by row) with the cursor at row, col
  // (counted from 0; a place past the edge stands at the edge), shown or
  // hidden.
  void frame(const std::vector<uint32_t>& cells, int row, int col, bool show_cursor,
             std::string* out);

 private:
  struct pen {
    bool known = false;
    int fg = -1;  // -1: the terminal's own
    int bg = -1;
    bool bold = false;
    bool blink = false;
    bool reverse = false;
    bool underline = false;
    bool operator==(const pen&) const = default;
  };
  struct glyph {
    std::string bytes;
    bool line_set = false;  // drawn from the terminal's line set
  };

  pen pen_of(uint32_t cell) const;
  void set_pen(const pen& want);
  void set_line_set(bool on);
  void put(int row, int col, uint32_t cell);
  std::string movement(int row, int col) const;
  void move_to(int row, int col);
  bool gap_is_cheaper(const std::vector<uint32_t>& cells, int row, int col);
  bool erases_rest_of_line(const std::vector<uint32_t>& cells, int row, int col);
  void scroll_moved_lines(const std::vector<uint32_t>& cells);
  void emit(const std::string& s);
  void flush_attributes();

  terminal_caps caps_;
  glyph glyphs_[256];
  int cols_ = 0;
  int rows_ = 0;
  // The cells as the terminal shows them, when known_.
  std::vector<uint32_t> shown_;
  bool known_ = false;
  int at_row_ = -1;  // the terminal's cursor; -1 when not known
  int at_col_ = -1;
  pen pen_;
  bool line_set_ = false;
  int cursor_shown_ = -1;   // -1: not known
  std::string attributes_;  // parameters of attribute changes not yet sent
  std::string* out_ = nullptr;
};

}  // namespace morva
