#include "host/screen_writer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "host/cp437.h"

namespace morva {
namespace {

// Capabilities as xterm's terminfo entry spells them.
terminal_caps xterm_caps() {
  terminal_caps t;
  t.cup = "\033[%i%p1%d;%p2%dH";
  t.hpa = "\033[%i%p1%dG";
  t.vpa = "\033[%i%p1%dd";
  t.cuf = "\033[%p1%dC";
  t.cub = "\033[%p1%dD";
  t.cuf1 = "\033[C";
  t.cub1 = "\b";
  t.cuu = "\033[%p1%dA";
  t.cuu1 = "\033[A";
  t.cud = "\033[%p1%dB";
  t.cr = "\r";
  t.sgr0 = "\033(B\033[m";
  t.bold = "\033[1m";
  t.blink = "\033[5m";
  t.rev = "\033[7m";
  t.smul = "\033[4m";
  t.setaf = "\033[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";
  t.setab = "\033[%?%p1%{8}%<%t4%p1%d%e%p1%{16}%<%t10%p1%{8}%-%d%e48;5;%p1%d%;m";
  t.csr = "\033[%i%p1%d;%p2%dr";
  t.ind = "\n";
  t.indn = "\033[%p1%dS";
  t.ri = "\033M";
  t.rin = "\033[%p1%dT";
  t.clear = "\033[H\033[2J";
  t.el = "\033[K";
  t.bce = true;
  t.civis = "\033[?25l";
  t.cnorm = "\033[?12l\033[?25h";
  t.smacs = "\033(0";
  t.rmacs = "\033(B";
  t.acsc = "``aaffggjjkkllmmnnooppqqrrssttuuvvwwyyzz{{||}}~~xx";
  t.am = true;
  t.xenl = true;
  t.colours = 256;
  return t;
}

// The least a terminal may have: an address for the cursor, no colour, no
// scrolling region, padding in its strings, and a last column that wraps at once.
terminal_caps bare_caps() {
  terminal_caps t;
  t.cup = "\033[%i%p1%d;%p2%dH$<2>";
  t.sgr0 = "\033[m";
  t.bold = "\033[1m";
  t.blink = "\033[5m";
  t.rev = "\033[7m";
  t.smul = "\033[4m";
  t.clear = "\033[H\033[2J$<50>";
  t.am = true;
  t.xenl = false;
  t.colours = 0;
  return t;
}

// A line set the terminal can enter but never leave is no line set.
terminal_caps no_way_out_of_line_set_caps() {
  terminal_caps t = xterm_caps();
  t.utf8 = false;
  t.rmacs.clear();
  return t;
}

// ansi's: a last column that wraps at once, a way to insert blanks, and no
// way to hide the cursor.
terminal_caps ansi_caps() {
  terminal_caps t = bare_caps();
  t.ich = "\033[%p1%d@";
  t.cub1 = "\b";
  t.civis.clear();
  t.cnorm.clear();
  return t;
}

terminal_caps no_clear_caps() {
  terminal_caps t = bare_caps();
  t.clear.clear();
  return t;
}

terminal_caps eight_colour_ascii_caps() {
  terminal_caps t = xterm_caps();
  t.colours = 8;
  t.utf8 = false;
  t.indn.clear();
  t.rin.clear();
  t.hpa.clear();
  return t;
}

// What a cell looks like on a screen: the character, drawn from the line
// set or not, in a pen.
struct shown_cell {
  char32_t ch = U' ';
  bool line_set = false;
  int fg = -1, bg = -1;
  bool bold = false, blink = false, reverse = false, underline = false;
  bool operator==(const shown_cell&) const = default;
};

// A terminal that understands the sequences of the capabilities above, and
// nothing else: any other control byte or sequence is a fault.
class Emulator {
 public:
  Emulator(int cols, int rows, bool am, bool xenl)
      : cols_(cols),
        rows_(rows),
        am_(am),
        xenl_(xenl),
        bottom_(rows - 1),
        cells_(static_cast<size_t>(cols * rows)) {}

  void feed(const std::string& s) {
    for (size_t i = 0; i < s.size();) i = step(s, i);
  }

  const shown_cell& at(int r, int c) const { return cells_[static_cast<size_t>(r * cols_ + c)]; }
  int row() const { return row_; }
  int col() const { return col_; }
  bool cursor_visible() const { return visible_; }
  int scrolled_whole_screen() const { return whole_screen_scrolls_; }
  std::string fault;

 private:
  size_t step(const std::string& s, size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b == 033) return escape(s, i + 1);
    if (b == '\n') {
      index();
      return i + 1;
    }
    if (b == '\r') {
      col_ = 0;
      pending_ = false;
      return i + 1;
    }
    if (b == '\b') {
      if (col_ > 0) --col_;
      pending_ = false;
      return i + 1;
    }
    if (b < 0x20 || b == 0x7F) {
      fault += "raw control byte " + std::to_string(b) + "; ";
      return i + 1;
    }
    char32_t c = b;
    size_t n = 1;
    if (b >= 0xF0) {
      fault += "4-byte UTF-8; ";
    } else if (b >= 0xE0) {
      c = b & 0x0F;
      n = 3;
    } else if (b >= 0xC0) {
      c = b & 0x1F;
      n = 2;
    } else if (b >= 0x80) {
      fault += "stray continuation byte; ";
    }
    for (size_t k = 1; k < n && i + k < s.size(); ++k) c = c << 6 | (s[i + k] & 0x3F);
    put(c);
    return i + n;
  }

  size_t escape(const std::string& s, size_t i) {
    if (i >= s.size()) {
      fault += "Esc at the end; ";
      return i;
    }
    if (s[i] == 'M') {
      reverse_index();
      return i + 1;
    }
    if (s[i] == '(' && i + 1 < s.size()) {
      line_set_ = s[i + 1] == '0';
      return i + 2;
    }
    if (s[i] != '[') {
      fault += "unknown escape; ";
      return i + 1;
    }
    size_t j = i + 1;
    const bool private_mode = j < s.size() && s[j] == '?';
    if (private_mode) ++j;
    std::vector<int> p;
    int v = -1;
    for (; j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == ';'); ++j) {
      if (s[j] == ';') {
        p.push_back(v);
        v = -1;
      } else {
        v = (v < 0 ? 0 : v * 10) + (s[j] - '0');
      }
    }
    p.push_back(v);
    if (j >= s.size()) {
      fault += "unfinished sequence; ";
      return j;
    }
    const auto arg = [&](size_t k, int dflt) { return k < p.size() && p[k] >= 0 ? p[k] : dflt; };
    const char f = s[j];
    if (private_mode) {
      if (arg(0, 0) == 25) visible_ = f == 'h';
      return j + 1;
    }
    pending_ = f == 'm' && pending_;
    switch (f) {
      case 'H':
        row_ = clamp_row(arg(0, 1) - 1);
        col_ = clamp_col(arg(1, 1) - 1);
        break;
      case 'G':
        col_ = clamp_col(arg(0, 1) - 1);
        break;
      case 'd':
        row_ = clamp_row(arg(0, 1) - 1);
        break;
      case 'C':
        col_ = clamp_col(col_ + arg(0, 1));
        break;
      case 'D':
        col_ = clamp_col(col_ - arg(0, 1));
        break;
      case 'A':
        row_ = clamp_row(row_ - arg(0, 1));
        break;
      case 'B':
        row_ = clamp_row(row_ + arg(0, 1));
        break;
      case 'r':
        top_ = arg(0, 1) - 1;
        bottom_ = arg(1, rows_) - 1;
        row_ = col_ = 0;
        break;
      case 'S':
        for (int k = arg(0, 1); k > 0; --k) scroll_up();
        break;
      case 'T':
        for (int k = arg(0, 1); k > 0; --k) scroll_down();
        break;
      case 'K':
        if (arg(0, 0) != 0) fault += "erase of another part of the line; ";
        for (int c = col_; c < cols_; ++c) cells_[static_cast<size_t>(row_ * cols_ + c)] = blank();
        break;
      case 'J':
        if (arg(0, 0) != 2) fault += "partial erase; ";
        for (shown_cell& c : cells_) c = blank();
        break;
      case 'm':
        sgr(p);
        break;
      case '@':
        for (int c = cols_ - 1; c >= col_; --c) {
          cells_[static_cast<size_t>(row_ * cols_ + c)] =
              c - arg(0, 1) >= col_ ? cells_[static_cast<size_t>(row_ * cols_ + c - arg(0, 1))]
                                    : blank();
        }
        break;
      default:
        fault += std::string("unknown sequence ") + f + "; ";
    }
    return j + 1;
  }

  void sgr(const std::vector<int>& p) {
    for (int v : p) {
      if (v <= 0)
        pen_ = shown_cell{};
      else if (v == 1)
        pen_.bold = true;
      else if (v == 4)
        pen_.underline = true;
      else if (v == 5)
        pen_.blink = true;
      else if (v == 7)
        pen_.reverse = true;
      else if (v >= 30 && v <= 37)
        pen_.fg = v - 30;
      else if (v >= 90 && v <= 97)
        pen_.fg = v - 90 + 8;
      else if (v >= 40 && v <= 47)
        pen_.bg = v - 40;
      else
        fault += "unknown attribute " + std::to_string(v) + "; ";
    }
  }

  int clamp_row(int r) const { return r < 0 ? 0 : r >= rows_ ? rows_ - 1 : r; }
  int clamp_col(int c) const { return c < 0 ? 0 : c >= cols_ ? cols_ - 1 : c; }
  // What scrolling and erasing leave: blanks in the current background.
  shown_cell blank() const {
    shown_cell c;
    c.bg = pen_.bg;
    return c;
  }

  void put(char32_t ch) {
    if (pending_) {
      col_ = 0;
      wrap();
    }
    shown_cell& cell = cells_[static_cast<size_t>(row_ * cols_ + col_)];
    cell = pen_;
    cell.ch = ch;
    cell.line_set = line_set_;
    if (col_ + 1 < cols_) {
      ++col_;
    } else if (am_ && xenl_) {
      pending_ = true;
    } else if (am_) {
      col_ = 0;
      wrap();
    }
  }

  // Text that runs off the last line scrolls the screen: never wanted.
  void wrap() {
    if (row_ == bottom_ && top_ == 0 && bottom_ == rows_ - 1) ++whole_screen_scrolls_;
    index();
  }

  void index() {
    pending_ = false;
    if (row_ == bottom_) {
      scroll_up();
    } else if (row_ < rows_ - 1) {
      ++row_;
    }
  }
  void reverse_index() {
    pending_ = false;
    if (row_ == top_)
      scroll_down();
    else if (row_ > 0)
      --row_;
  }
  void scroll_up() {
    for (int r = top_; r < bottom_; ++r) {
      for (int c = 0; c < cols_; ++c) cells_[static_cast<size_t>(r * cols_ + c)] = at(r + 1, c);
    }
    for (int c = 0; c < cols_; ++c) cells_[static_cast<size_t>(bottom_ * cols_ + c)] = blank();
  }
  void scroll_down() {
    for (int r = bottom_; r > top_; --r) {
      for (int c = 0; c < cols_; ++c) cells_[static_cast<size_t>(r * cols_ + c)] = at(r - 1, c);
    }
    for (int c = 0; c < cols_; ++c) cells_[static_cast<size_t>(top_ * cols_ + c)] = blank();
  }

  int cols_, rows_;
  bool am_, xenl_;
  int top_ = 0, bottom_;
  std::vector<shown_cell> cells_;
  int row_ = 0, col_ = 0;
  bool pending_ = false;
  bool line_set_ = false;
  bool visible_ = true;
  shown_cell pen_;
  int whole_screen_scrolls_ = 0;
};

// How a frame's cell should look on a terminal with these capabilities.
shown_cell expected(uint32_t cell, const terminal_caps& caps) {
  shown_cell s;
  const uint8_t ch = cell & 0xFF;
  if (caps.utf8) {
    s.ch = cp437_glyphs[ch];
  } else if (ch >= 32 && ch < 127) {
    s.ch = ch;
  } else if (ch == 0xC4 || ch == 0xCD || ch == 0xB3 || ch == 0xBA) {
    // From the line set where the terminal can go in and out of it.
    const bool line_set = !caps.smacs.empty() && !caps.rmacs.empty();
    const bool across = ch == 0xC4 || ch == 0xCD;
    s.ch = line_set ? (across ? U'q' : U'x') : (across ? U'-' : U'|');
    s.line_set = line_set;
  } else {
    s.ch = U'\uFFFF';  // another glyph: only "never raw" is checked
  }
  if (cell & plain_cell) return s;
  const int a = (cell >> 8) & 0xFF;
  const int fg = a & 15, bg = (a >> 4) & 7;
  static const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  s.bold = (fg & 8) != 0;
  s.blink = (a & 0x80) != 0;
  if (caps.colours >= 8) {
    s.fg = ansi[fg & 7] + (caps.colours >= 16 && (fg & 8) ? 8 : 0);
    s.bg = ansi[bg];
    if (caps.colours < 16 && (fg & 8) && (fg & 7) == bg) {
      s.fg = ansi[bg == 7 ? 0 : 7];  // readable: white, or black on white
      s.bold = false;
    }
  } else {
    s.reverse = bg != 0;
    s.underline = bg == 0 && (fg & 7) == 1;
  }
  return s;
}

// Draws frames through a writer into an emulator and checks each.
struct Bench {
  Bench(const terminal_caps& c, int cols, int rows)
      : caps(c), writer(c), emulator(cols, rows, c.am, c.xenl), cols(cols), rows(rows) {
    writer.set_size(cols, rows);
  }

  std::string draw(const std::vector<uint32_t>& cells, int row, int col, bool visible) {
    std::string out;
    writer.frame(cells, row, col, visible, &out);
    emulator.feed(out);
    EXPECT_EQ(emulator.fault, "");
    EXPECT_EQ(emulator.scrolled_whole_screen(), 0);
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < cols; ++c) {
        if (caps.am && !caps.xenl && caps.ich.empty() && r == rows - 1 && c == cols - 1) continue;
        shown_cell want = expected(cells[static_cast<size_t>(r * cols + c)], caps);
        const shown_cell& got = emulator.at(r, c);
        if (want.ch == U'\uFFFF') {
          EXPECT_TRUE(got.ch == U'.' || got.ch == U' ' || got.ch == U'+' || got.ch == U'#' ||
                      got.ch == U':' || got.line_set)
              << r << "," << c;
          continue;
        }
        // A blank shows no foreground: an erased cell has the terminal's.
        if (want.ch == U' ' && got.ch == U' ') {
          want.fg = got.fg;
          want.bold = got.bold;
        }
        if (!(got == want)) {
          ADD_FAILURE() << "cell " << r << "," << c << ": got U+" << std::hex
                        << static_cast<uint32_t>(got.ch) << std::dec << " fg " << got.fg << " bg "
                        << got.bg << " bold " << got.bold << ", want U+" << std::hex
                        << static_cast<uint32_t>(want.ch) << std::dec << " fg " << want.fg << " bg "
                        << want.bg << " bold " << want.bold;
          return out;
        }
      }
    }
    if (!caps.civis.empty()) {
      EXPECT_EQ(emulator.cursor_visible(), visible);
    }
    if (visible) {
      EXPECT_EQ(emulator.row(), row);
      EXPECT_EQ(emulator.col(), col);
    }
    return out;
  }

  terminal_caps caps;
  ScreenWriter writer;
  Emulator emulator;
  int cols, rows;
};

uint32_t random_cell(std::mt19937& rng) {
  // Few attributes, so that neighbours often share one; now and then a
  // cell in the terminal's own colours.
  static const uint8_t attrs[] = {0x07, 0x0F, 0x70, 0x1E, 0x8F, 0x01, 0x4F, 0x30};
  if (rng() % 16 == 0) return plain_cell | (32 + rng() % 95);
  return frame_cell(static_cast<uint8_t>(rng()), attrs[rng() % 8]);
}

// Frames one after another as a program makes them: a few cells, a line,
// the lines of a region moved up or down, everything anew.
void run_frames(const terminal_caps& caps, int cols, int rows, unsigned seed) {
  std::mt19937 rng(seed);
  Bench bench(caps, cols, rows);
  std::vector<uint32_t> cells(static_cast<size_t>(cols * rows));
  for (uint32_t& c : cells) c = random_cell(rng);
  for (int f = 0; f < 60 && !::testing::Test::HasFailure(); ++f) {
    switch (rng() % 5) {
      case 0:
        for (int k = static_cast<int>(rng() % 6); k >= 0; --k) {
          cells[rng() % cells.size()] = random_cell(rng);
        }
        break;
      case 1: {
        const int r = static_cast<int>(rng() % static_cast<unsigned>(rows));
        for (int c = 0; c < cols; ++c) {
          if (rng() % 3) cells[static_cast<size_t>(r * cols + c)] = random_cell(rng);
        }
        break;
      }
      case 2: {
        const int top = static_cast<int>(rng() % static_cast<unsigned>(rows / 2));
        const int bottom =
            top + 3 + static_cast<int>(rng() % static_cast<unsigned>(rows - top - 3));
        const int d = 1 + static_cast<int>(rng() % 3);
        const bool up = rng() % 2;
        std::vector<uint32_t> was = cells;
        for (int r = top; r <= bottom; ++r) {
          const int from = up ? r + d : r - d;
          for (int c = 0; c < cols; ++c) {
            cells[static_cast<size_t>(r * cols + c)] =
                from >= top && from <= bottom ? was[static_cast<size_t>(from * cols + c)]
                                              : random_cell(rng);
          }
        }
        break;
      }
      case 3: {
        // A line ending in blanks, as a message or a pop-up leaves it.
        const int r = static_cast<int>(rng() % static_cast<unsigned>(rows));
        const uint32_t blank =
            rng() % 3 == 0
                ? plain_blank
                : frame_cell(rng() % 2 ? ' ' : 0, static_cast<uint8_t>(random_cell(rng) >> 8));
        for (int c = static_cast<int>(rng() % static_cast<unsigned>(cols)); c < cols; ++c) {
          cells[static_cast<size_t>(r * cols + c)] = blank;
        }
        break;
      }
      default:
        if (rng() % 4 == 0) {
          for (uint32_t& c : cells) c = random_cell(rng);
        }
    }
    const int row = static_cast<int>(rng() % static_cast<unsigned>(rows));
    const int col = static_cast<int>(rng() % static_cast<unsigned>(cols));
    bench.draw(cells, row, col, rng() % 5 != 0);
    if (rng() % 20 == 0) bench.writer.forget();
  }
}

TEST(ScreenWriter, EveryFrameReachesTheTerminalExactly) {
  struct terminal {
    const char* name;
    terminal_caps caps;
  };
  const terminal terminals[] = {{"xterm", xterm_caps()},
                                {"bare", bare_caps()},
                                {"eight colours, ASCII", eight_colour_ascii_caps()},
                                {"no way out of the line set", no_way_out_of_line_set_caps()},
                                {"no clear", no_clear_caps()}};
  for (const terminal& t : terminals) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
      SCOPED_TRACE(std::string(t.name) + ", seed " + std::to_string(seed));
      run_frames(t.caps, 23, 9, seed);
      run_frames(t.caps, 80, 25, seed + 100);
    }
  }
}

TEST(ScreenWriter, EveryByteValueIsAGlyphNeverAControl) {
  for (const terminal_caps& caps :
       {xterm_caps(), eight_colour_ascii_caps(), no_way_out_of_line_set_caps()}) {
    Bench bench(caps, 16, 17);
    std::vector<uint32_t> cells(16 * 17, plain_blank);
    for (int b = 0; b < 256; ++b)
      cells[static_cast<size_t>(b)] = frame_cell(static_cast<uint8_t>(b), 0x07);
    bench.draw(cells, 16, 0, true);
  }
}

TEST(ScreenWriter, SendsOnlyWhatChangedAndKeepsAttributesBetweenFrames) {
  Bench bench(xterm_caps(), 40, 6);
  std::vector<uint32_t> cells(40 * 6, frame_cell(' ', 0x07));
  for (int c = 0; c < 40; ++c) {
    cells[40 + static_cast<size_t>(c)] = frame_cell('0', 0x0F);
    cells[80 + static_cast<size_t>(c)] = frame_cell(0xB0, 0x07);
  }
  bench.draw(cells, 4, 3, true);
  EXPECT_EQ(bench.draw(cells, 4, 3, true), "");
  // Bright digits changed near each other: the cursor goes there, a
  // one-cell gap is written over rather than stepped across, a far one is
  // stepped across, and the bright attribute is set once.
  cells[40 + 5] = frame_cell('7', 0x0F);
  cells[40 + 7] = frame_cell('8', 0x0F);
  cells[40 + 30] = frame_cell('9', 0x0F);
  EXPECT_EQ(bench.draw(cells, 4, 3, true), "\033[2;6H\033[1;97m708\033[31G9\033[5;4H");
  // The next frame's bright digit needs no attribute: the terminal has it still.
  cells[40 + 6] = frame_cell('1', 0x0F);
  EXPECT_EQ(bench.draw(cells, 4, 3, true), "\033[2;7H1\033[5;4H");
  // A cell back on the same line, left of the cursor, and a hidden cursor
  // that is not moved.
  cells[40 + 1] = frame_cell('2', 0x07);
  EXPECT_EQ(bench.draw(cells, 4, 2, false), "\033[?25l\033[2;2H\033(B\033[0;37;40m2");
  // Only the background changes: only the background is set.
  cells[40 + 2] = frame_cell('3', 0x17);
  EXPECT_EQ(bench.draw(cells, 4, 2, false), "\033[44m3");
  // Two glyphs of three bytes each between changes cost more than a step.
  cells[80 + 20] = frame_cell('a', 0x07);
  cells[80 + 23] = frame_cell('b', 0x07);
  EXPECT_EQ(bench.draw(cells, 4, 2, false), "\033[3;21H\033[40ma\033[2Cb");
}

// Every attribute the screens use stays readable with 8 colours too: no
// cell's foreground is its background (byte classes' grey NUL on black was
// bold black on black).
TEST(ScreenWriter, EveryAttributeReadableOnEightColours) {
  for (int colours : {8, 16}) {
    for (int a = 0; a < 0x80; ++a) {
      if ((a & 0x0F) == ((a >> 4) & 0x07)) continue;  // drawn so on purpose: a blank fill
      Bench bench(colours == 8 ? eight_colour_ascii_caps() : xterm_caps(), 4, 2);
      std::vector<uint32_t> cells(8, frame_cell(' ', 0x07));
      cells[0] = frame_cell('x', static_cast<uint8_t>(a));
      bench.draw(cells, 0, 0, true);
      const shown_cell& c = bench.emulator.at(0, 0);
      EXPECT_NE(c.fg, c.bg) << colours << " colours, attribute " << a;
    }
  }
  // Only where it would vanish: 16 colours keep their grey, and a fill of
  // one colour on itself stays as drawn.
  terminal_caps sixteen = xterm_caps();
  sixteen.colours = 16;
  for (const auto& [caps, attr, fg] :
       {std::tuple{sixteen, 0x08, 8}, std::tuple{eight_colour_ascii_caps(), 0x11, 4}}) {
    Bench bench(caps, 4, 2);
    std::vector<uint32_t> cells(8, frame_cell(' ', 0x07));
    cells[0] = frame_cell('x', static_cast<uint8_t>(attr));
    bench.draw(cells, 0, 0, true);
    EXPECT_EQ(bench.emulator.at(0, 0).fg, fg) << attr;
  }
}

// On a terminal whose last column wraps at once, the last cell is drawn
// all the same where blanks can be inserted, and nothing scrolls.
TEST(ScreenWriter, TheLastCellIsDrawnWhereBlanksCanBeInserted) {
  Bench bench(ansi_caps(), 10, 3);
  std::vector<uint32_t> cells(30, frame_cell(' ', 0x07));
  cells[28] = frame_cell('y', 0x07);
  cells[29] = frame_cell('!', 0x07);
  bench.draw(cells, 0, 0, true);
  EXPECT_EQ(bench.emulator.at(2, 9).ch, U'!');
  EXPECT_EQ(bench.emulator.at(2, 8).ch, U'y');
  cells[29] = frame_cell('?', 0x07);
  bench.draw(cells, 0, 0, true);
  EXPECT_EQ(bench.emulator.at(2, 9).ch, U'?');
  EXPECT_EQ(bench.emulator.at(2, 8).ch, U'y');
}

// A cursor that cannot be hidden waits in one place while it is hidden,
// however the frame was drawn.
TEST(ScreenWriter, ACursorThatCannotHideWaitsInOnePlace) {
  Bench bench(ansi_caps(), 10, 3);
  std::vector<uint32_t> cells(30, frame_cell('.', 0x07));
  bench.draw(cells, 1, 1, false);
  EXPECT_EQ(std::make_pair(bench.emulator.row(), bench.emulator.col()), std::make_pair(2, 9));
  cells[12] = frame_cell('x', 0x07);
  bench.draw(cells, 1, 1, false);
  EXPECT_EQ(std::make_pair(bench.emulator.row(), bench.emulator.col()), std::make_pair(2, 9));
  bench.draw(cells, 1, 4, true);
  EXPECT_EQ(std::make_pair(bench.emulator.row(), bench.emulator.col()), std::make_pair(1, 4));
}

TEST(ScreenWriter, MovesTheCursorTheShortestWayTheTerminalKnows) {
  terminal_caps no_vpa = xterm_caps();
  no_vpa.vpa.clear();
  struct move {
    const char* terminal;
    terminal_caps caps;
    int row, col;
    const char* sent;
  };
  const move moves[] = {
      {"xterm", xterm_caps(), 3, 5, "\033[4d"},   {"no vpa", no_vpa, 3, 5, "\033[2B"},
      {"xterm", xterm_caps(), 0, 5, "\033[A"},    {"xterm", xterm_caps(), 1, 3, "\b\b"},
      {"xterm", xterm_caps(), 1, 0, "\r"},        {"xterm", xterm_caps(), 1, 9, "\033[4C"},
      {"xterm", xterm_caps(), 1, 6, "\033[C"},    {"xterm", xterm_caps(), 1, 30, "\033[31G"},
      {"xterm", xterm_caps(), 4, 8, "\033[5;9H"}, {"bare", bare_caps(), 3, 5, "\033[4;6H"},
  };
  for (const move& m : moves) {
    SCOPED_TRACE(std::string(m.terminal) + " to " + std::to_string(m.row) + "," +
                 std::to_string(m.col));
    Bench bench(m.caps, 40, 6);
    const std::vector<uint32_t> cells(40 * 6, frame_cell('.', 0x07));
    bench.draw(cells, 1, 5, true);
    EXPECT_EQ(bench.draw(cells, m.row, m.col, true), m.sent);
  }
}

// A screen still laid out for a larger terminal may put the cursor past
// the edge: it stands on the edge, and the next frame's moves start there.
TEST(ScreenWriter, ACursorPastTheEdgeStandsOnIt) {
  const int cols = 40, rows = 12;
  Bench bench(xterm_caps(), cols, rows);
  std::vector<uint32_t> cells(cols * rows, frame_cell('.', 0x07));
  bench.draw(cells, 0, 0, true);
  // A row past the bottom, then a column past the right edge; each time the
  // next change is reached by a relative step from where the cursor stands.
  const struct {
    int row, col, change_row, change_col;
  } cases[] = {{rows, 39, 9, 39}, {5, cols, 5, 37}};
  for (const auto& c : cases) {
    std::string out;
    bench.writer.frame(cells, c.row, c.col, true, &out);
    bench.emulator.feed(out);
    EXPECT_EQ(bench.emulator.row(), std::min(c.row, rows - 1));
    EXPECT_EQ(bench.emulator.col(), std::min(c.col, cols - 1));
    cells[static_cast<size_t>(c.change_row * cols + c.change_col)] = frame_cell('x', 0x07);
    bench.draw(cells, c.change_row, c.change_col, true);
  }
}

TEST(ScreenWriter, ScrollsMovedLinesInsteadOfRedrawingThem) {
  // A frame around a region of lines, as the editor's byte area is.
  // On xterm, and on a terminal that scrolls one line at a time only.
  terminal_caps one_at_a_time = xterm_caps();
  one_at_a_time.indn.clear();
  one_at_a_time.rin.clear();
  for (const terminal_caps& caps : {xterm_caps(), one_at_a_time}) {
    const int cols = 80, rows = 25;
    std::mt19937 rng(7);
    std::vector<uint32_t> cells(cols * rows);
    for (uint32_t& c : cells) c = frame_cell(static_cast<uint8_t>(rng()), 0x07);
    Bench bench(caps, cols, rows);
    const std::string first = bench.draw(cells, 10, 10, true);
    const size_t per_line = first.size() / rows;
    for (int d : {1, -1, 3}) {
      SCOPED_TRACE(std::to_string(d) + (caps.indn.empty() ? ", one at a time" : ""));
      std::vector<uint32_t> moved = cells;
      for (int r = 4; r <= 22; ++r) {
        const int from = r + d;
        for (int c = 0; c < cols; ++c) {
          moved[static_cast<size_t>(r * cols + c)] =
              from >= 4 && from <= 22 ? cells[static_cast<size_t>(from * cols + c)]
                                      : frame_cell(static_cast<uint8_t>(rng()), 0x07);
        }
      }
      // The first moved line lost a mark on the way: it moves all the same.
      const int marked = d > 0 ? 4 : 4 - d;
      moved[static_cast<size_t>(marked * cols + 12)] = frame_cell('m', 0x70);
      moved[static_cast<size_t>(marked * cols + 13)] = frame_cell('m', 0x70);
      cells = moved;
      const std::string out = bench.draw(cells, 10, 10, true);
      EXPECT_NE(out.find("\033[5;23r"), std::string::npos) << out.substr(0, 20);
      EXPECT_LT(out.size(), (static_cast<size_t>(d < 0 ? -d : d) + 1) * per_line);
    }
  }
}

TEST(ScreenWriter, ANewSizeOrALostScreenIsClearedAndDrawnWhole) {
  Bench bench(xterm_caps(), 10, 3);
  std::vector<uint32_t> cells(30, frame_cell('x', 0x07));
  bench.draw(cells, 0, 0, true);
  bench.writer.forget();
  bench.emulator.feed("\033[2Jjunk");
  const std::string out = bench.draw(cells, 0, 0, true);
  EXPECT_EQ(out.rfind("\033(B\033[0m\033[H\033[2J", 0), 0u) << out;
  // A frame of another size than the terminal's is not drawn at all.
  std::string other;
  bench.writer.frame(std::vector<uint32_t>(12, plain_blank), 0, 0, true, &other);
  EXPECT_EQ(other, "");
}

// A broken or hostile terminfo entry must not make an expansion read
// arguments that were never passed: such a string counts as missing.
TEST(ScreenWriter, ParametrisedStringsThatAskForMoreAreNotUsed) {
  const struct {
    const char* cap;
    int given;
    bool usable;
  } cases[] = {
      {"\033[%i%p1%d;%p2%dH", 2, true},
      {"\033[%i%p1%d;%p2%dH", 1, false},
      {"\033[%p1%s", 1, false},
      {"\033[%p1%l%d", 1, false},
      {"\033[%p0%d", 1, false},
      {"100%%s done", 1, true},
      {"\033[m", 0, true},
      {"\033[%p1%5l%d", 1, false},
      {"\033[%p1%:-10s", 1, false},
      {"\033[%p1%{8}%+%p1%d", 1, true},
  };
  for (const auto& c : cases) EXPECT_EQ(takes_numbers(c.cap, c.given), c.usable) << c.cap;
  // A terminal whose cursor address asks for a string cannot be addressed.
  terminal_caps bad = xterm_caps();
  bad.cup = "\033[%p1%s;%p2%dH";
  EXPECT_FALSE(ScreenWriter(bad).can_address());
  EXPECT_TRUE(ScreenWriter(xterm_caps()).can_address());
}

}  // namespace
}  // namespace morva
