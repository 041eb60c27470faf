#include "host/screen_writer.h"

#include <curses.h>
#include <term.h>

#include <algorithm>
#include <cstring>

#include "host/cp437.h"

namespace morva {

namespace {

std::string expand(const std::string& cap, int a) {
  if (cap.empty()) return {};
  const char* s = tiparm(cap.c_str(), a);
  return s == nullptr ? std::string() : std::string(s);
}

std::string expand(const std::string& cap, int a, int b) {
  if (cap.empty()) return {};
  const char* s = tiparm(cap.c_str(), a, b);
  return s == nullptr ? std::string() : std::string(s);
}

std::string repeated(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

void keep_shorter(std::string* best, std::string candidate) {
  if (!candidate.empty() && candidate.size() < best->size()) *best = std::move(candidate);
}

// PC colour numbers have blue and red the other way round from ANSI.
int ansi_colour(int pc) {
  return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2);
}

// Without UTF-8: the line-set character (VT100's letters) that draws a
// box-drawing byte, or 0 for any other byte.
char line_set_letter(uint8_t c) {
  switch (c) {
    case 0xB3:
    case 0xBA:
      return 'x';
    case 0xC4:
    case 0xCD:
      return 'q';
    case 0xDA:
    case 0xC9:
    case 0xD5:
    case 0xD6:
      return 'l';
    case 0xBF:
    case 0xBB:
    case 0xB7:
    case 0xB8:
      return 'k';
    case 0xC0:
    case 0xC8:
    case 0xD3:
    case 0xD4:
      return 'm';
    case 0xD9:
    case 0xBC:
    case 0xBD:
    case 0xBE:
      return 'j';
    case 0xC3:
    case 0xC6:
    case 0xC7:
    case 0xCC:
      return 't';
    case 0xB4:
    case 0xB5:
    case 0xB6:
    case 0xB9:
      return 'u';
    case 0xC2:
    case 0xD1:
    case 0xD2:
    case 0xCB:
      return 'w';
    case 0xC1:
    case 0xCF:
    case 0xD0:
    case 0xCA:
      return 'v';
    case 0xC5:
    case 0xD7:
    case 0xD8:
    case 0xCE:
      return 'n';
    case 0xB0:
    case 0xB1:
    case 0xB2:
      return 'a';
    case 0xDB:
    case 0xDC:
    case 0xDD:
    case 0xDE:
    case 0xDF:
    case 0xFE:
      return '0';
    default:
      return 0;
  }
}

// What a line-set letter looks like in plain ASCII, for a terminal without one.
char ascii_for_letter(char letter) {
  switch (letter) {
    case 'x':
      return '|';
    case 'q':
      return '-';
    case 'a':
      return ':';
    case '0':
      return '#';
    default:
      return '+';
  }
}

uint64_t row_hash(const uint32_t* row, int cols) {
  uint64_t h = 1469598103934665603ull;
  for (int i = 0; i < cols; ++i) h = (h ^ row[i]) * 1099511628211ull;
  return h;
}

// Never equal to a cell: a place whose content the terminal has lost.
constexpr uint32_t lost_cell = 0xFFFFFFFFu;

}  // namespace

std::string without_padding(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '$' && i + 1 < s.size() && s[i + 1] == '<') {
      const size_t end = s.find('>', i);
      if (end != std::string::npos) {
        i = end;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

bool takes_numbers(const std::string& cap, int given) {
  for (size_t i = 0; i + 1 < cap.size(); ++i) {
    if (cap[i] != '%') continue;
    if (cap[i + 1] == '%') {  // a percent sign
      ++i;
      continue;
    }
    if (cap[i + 1] == 'p' &&
        (i + 2 >= cap.size() || cap[i + 2] < '1' || cap[i + 2] - '0' > given)) {
      return false;
    }
    // A string's length (%l) or a printed string: %[:][flags][width[.precision]]s.
    size_t j = i + 1;
    if (cap[j] == ':') ++j;
    while (j < cap.size() && std::strchr("-+# .0123456789", cap[j]) != nullptr) ++j;
    if (j < cap.size() && (cap[j] == 's' || cap[j] == 'l')) return false;
  }
  return true;
}

ScreenWriter::ScreenWriter(const terminal_caps& caps) : caps_(caps) {
  for (std::string* s :
       {&caps_.cup,  &caps_.hpa,   &caps_.vpa,   &caps_.cuf,   &caps_.cub,   &caps_.cuf1,
        &caps_.cub1, &caps_.cuu,   &caps_.cuu1,  &caps_.cud,   &caps_.cr,    &caps_.sgr0,
        &caps_.bold, &caps_.blink, &caps_.rev,   &caps_.smul,  &caps_.setaf, &caps_.setab,
        &caps_.csr,  &caps_.ind,   &caps_.indn,  &caps_.ri,    &caps_.rin,   &caps_.clear,
        &caps_.el,   &caps_.civis, &caps_.cnorm, &caps_.smacs, &caps_.rmacs, &caps_.ich}) {
    *s = without_padding(*s);
  }
  for (std::string* s : {&caps_.cup, &caps_.csr}) {
    if (!takes_numbers(*s, 2)) s->clear();
  }
  for (std::string* s : {&caps_.hpa, &caps_.vpa, &caps_.cuf, &caps_.cub, &caps_.cuu, &caps_.cud,
                         &caps_.setaf, &caps_.setab, &caps_.indn, &caps_.rin, &caps_.ich}) {
    if (!takes_numbers(*s, 1)) s->clear();
  }
  // The line set's letters as this terminal maps them (acsc pairs).
  char line_set[128] = {};
  if (!caps_.smacs.empty() && !caps_.rmacs.empty()) {
    for (size_t i = 0; i + 1 < caps_.acsc.size(); i += 2) {
      const auto k = static_cast<unsigned char>(caps_.acsc[i]);
      if (k < 128) line_set[k] = caps_.acsc[i + 1];
    }
  }
  for (int c = 0; c < 256; ++c) {
    glyph& g = glyphs_[c];
    if (caps_.utf8) {
      append_utf8(&g.bytes, c == 0 ? U' ' : cp437_glyphs[c]);
    } else if (c >= 32 && c < 127) {
      g.bytes = std::string(1, static_cast<char>(c));
    } else if (const char letter = line_set_letter(static_cast<uint8_t>(c))) {
      const char mapped = line_set[static_cast<unsigned char>(letter)];
      g.line_set = mapped != 0;
      g.bytes = std::string(1, mapped != 0 ? mapped : ascii_for_letter(letter));
    } else {
      g.bytes.assign(1, c == 0 || c == 0xFF ? ' ' : '.');
    }
  }
}

bool ScreenWriter::can_address() const {
  return !caps_.cup.empty();
}

std::string ScreenWriter::address(int row, int col) const {
  return expand(caps_.cup, row, col);
}

void ScreenWriter::set_size(int cols, int rows) {
  cols_ = cols;
  rows_ = rows;
  shown_.assign(static_cast<size_t>(cols) * static_cast<size_t>(rows), lost_cell);
  forget();
}

void ScreenWriter::forget() {
  known_ = false;
  at_row_ = at_col_ = -1;
  pen_ = pen{};
  line_set_ = false;
  cursor_shown_ = -1;
}

ScreenWriter::pen ScreenWriter::pen_of(uint32_t cell) const {
  pen p;
  p.known = true;
  if (cell & plain_cell) return p;
  const int a = static_cast<int>(cell >> 8) & 0xFF;
  const int fg = a & 0x0F;
  const int bg = (a >> 4) & 0x07;
  p.blink = (a & 0x80) != 0;
  // Bold as well as bright: a bright grey alone hardly differs from grey on
  // most terminals' palettes, and typed bytes must stand out.
  p.bold = (fg & 8) != 0;
  if (caps_.colours >= 8) {
    p.fg = ansi_colour(fg & 7) + (caps_.colours >= 16 && (fg & 8) ? 8 : 0);
    p.bg = ansi_colour(bg);
    if (caps_.colours < 16 && (fg & 8) && (fg & 7) == bg) {
      // A bright colour on its own dark one (grey on black) is only bold
      // there, which many terminals draw in the same colour: invisible.
      // White is the nearest that stays readable.
      p.fg = ansi_colour(bg == 7 ? 0 : 7);
      p.bold = false;
    }
  } else {
    p.reverse = bg != 0;
    p.underline = bg == 0 && (fg & 7) == 1;
  }
  return p;
}

// Attribute changes that the terminal spells as SGR sequences go out as one
// sequence with all their parameters; anything else as it is.
void ScreenWriter::emit(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    if (s[i] == '\033' && i + 1 < s.size() && s[i + 1] == '[') {
      size_t j = i + 2;
      while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == ';')) ++j;
      if (j < s.size() && s[j] == 'm') {
        const std::string params = j == i + 2 ? "0" : s.substr(i + 2, j - i - 2);
        if (!attributes_.empty()) attributes_ += ';';
        attributes_ += params;
        i = j + 1;
        continue;
      }
    }
    flush_attributes();
    *out_ += s[i++];
  }
}

void ScreenWriter::flush_attributes() {
  if (attributes_.empty()) return;
  *out_ += "\033[" + attributes_ + "m";
  attributes_.clear();
}

void ScreenWriter::set_line_set(bool on) {
  if (on == line_set_) return;
  flush_attributes();
  *out_ += on ? caps_.smacs : caps_.rmacs;
  line_set_ = on;
}

void ScreenWriter::set_pen(const pen& want) {
  if (want == pen_) return;
  const bool lose = !pen_.known || (pen_.bold && !want.bold) || (pen_.blink && !want.blink) ||
                    (pen_.reverse && !want.reverse) || (pen_.underline && !want.underline) ||
                    (want.fg < 0 && pen_.fg >= 0) || (want.bg < 0 && pen_.bg >= 0);
  if (lose) {
    set_line_set(false);
    emit(caps_.sgr0);
    pen_ = pen{};
    pen_.known = true;
  }
  if (want.bold && !pen_.bold) emit(caps_.bold);
  if (want.blink && !pen_.blink) emit(caps_.blink);
  if (want.reverse && !pen_.reverse) emit(caps_.rev);
  if (want.underline && !pen_.underline) emit(caps_.smul);
  if (want.fg >= 0 && want.fg != pen_.fg) emit(expand(caps_.setaf, want.fg));
  if (want.bg >= 0 && want.bg != pen_.bg) emit(expand(caps_.setab, want.bg));
  pen_ = want;
}

void ScreenWriter::put(int row, int col, uint32_t cell) {
  set_pen(pen_of(cell));
  const glyph& g = glyphs_[cell & 0xFF];
  set_line_set(g.line_set);
  flush_attributes();
  *out_ += g.bytes;
  shown_[static_cast<size_t>(row) * static_cast<size_t>(cols_) + static_cast<size_t>(col)] = cell;
  // After the last column the cursor waits to wrap, or has wrapped: where
  // it stands depends on the terminal.
  at_col_ = col + 1 < cols_ ? col + 1 : -1;
  if (at_col_ < 0) at_row_ = -1;
}

std::string ScreenWriter::movement(int row, int col) const {
  std::string best = expand(caps_.cup, row, col);
  if (at_row_ < 0 || at_col_ < 0) return best;
  if (row == at_row_) {
    keep_shorter(&best, expand(caps_.hpa, col));
    if (col > at_col_) {
      const int n = col - at_col_;
      keep_shorter(&best, expand(caps_.cuf, n));
      if (n <= 4) keep_shorter(&best, repeated(caps_.cuf1, n));
    } else {
      const int n = at_col_ - col;
      keep_shorter(&best, expand(caps_.cub, n));
      if (n <= 4) keep_shorter(&best, repeated(caps_.cub1, n));
    }
    if (col == 0) keep_shorter(&best, caps_.cr);
  } else if (col == at_col_) {
    keep_shorter(&best, expand(caps_.vpa, row));
    if (row < at_row_) {
      keep_shorter(&best, expand(caps_.cuu, at_row_ - row));
      if (at_row_ - row <= 4) keep_shorter(&best, repeated(caps_.cuu1, at_row_ - row));
    } else {
      keep_shorter(&best, expand(caps_.cud, row - at_row_));
    }
  }
  return best;
}

void ScreenWriter::move_to(int row, int col) {
  if (row == at_row_ && col == at_col_) return;
  flush_attributes();
  *out_ += movement(row, col);
  at_row_ = row;
  at_col_ = col;
}

// Rewriting the few unchanged cells between the cursor and the next change
// costs less than moving over them when they need no change of attribute.
bool ScreenWriter::gap_is_cheaper(const std::vector<uint32_t>& cells, int row, int col) {
  if (row != at_row_ || at_col_ < 0 || at_col_ >= col || col - at_col_ > 4) return false;
  size_t bytes = 0;
  for (int c = at_col_; c < col; ++c) {
    const uint32_t cell =
        cells[static_cast<size_t>(row) * static_cast<size_t>(cols_) + static_cast<size_t>(c)];
    const glyph& g = glyphs_[cell & 0xFF];
    if (!(pen_of(cell) == pen_) || g.line_set != line_set_) return false;
    bytes += g.bytes.size();
  }
  return bytes < movement(row, col).size();
}

// Blanks from a change to the end of its line are one erase, where the
// terminal can erase in their colours.
bool ScreenWriter::erases_rest_of_line(const std::vector<uint32_t>& cells, int row, int col) {
  if (caps_.el.empty() || col + 1 >= cols_) return false;
  const uint32_t* line = cells.data() + static_cast<size_t>(row) * static_cast<size_t>(cols_);
  const uint32_t blank = line[col];
  if ((blank & 0xFF) != ' ' && (blank & 0xFF) != 0) return false;
  const pen p = pen_of(blank);
  if (p.reverse || p.underline || p.blink || (p.bg >= 0 && !caps_.bce)) return false;
  for (int c = col + 1; c < cols_; ++c) {
    if (line[c] != blank) return false;
  }
  move_to(row, col);
  set_pen(p);
  flush_attributes();
  *out_ += caps_.el;
  std::fill_n(shown_.begin() +
                  static_cast<ptrdiff_t>(static_cast<size_t>(row) * static_cast<size_t>(cols_)) +
                  col,
              cols_ - col, blank);
  return true;
}

// Lines of the new frame that the terminal shows elsewhere (a window
// scrolled by a line or a few) are moved there by scrolling a region of
// the screen, when that saves more lines than it exposes.
void ScreenWriter::scroll_moved_lines(const std::vector<uint32_t>& cells) {
  const bool up = !caps_.ind.empty() || !caps_.indn.empty();
  const bool down = !caps_.ri.empty() || !caps_.rin.empty();
  if (caps_.csr.empty() || (!up && !down) || rows_ < 4) return;
  const auto line = [&](const std::vector<uint32_t>& v, int r) {
    return v.data() + static_cast<size_t>(r) * static_cast<size_t>(cols_);
  };
  std::vector<uint64_t> now(static_cast<size_t>(rows_));
  std::vector<uint64_t> was(static_cast<size_t>(rows_));
  int changed = 0;
  for (int r = 0; r < rows_; ++r) {
    now[static_cast<size_t>(r)] = row_hash(line(cells, r), cols_);
    was[static_cast<size_t>(r)] = row_hash(line(shown_, r), cols_);
    changed += now[static_cast<size_t>(r)] != was[static_cast<size_t>(r)];
  }
  if (changed < 3) return;
  const auto same = [&](int r, int from) {
    return now[static_cast<size_t>(r)] == was[static_cast<size_t>(from)] &&
           std::memcmp(line(cells, r), line(shown_, from),
                       static_cast<size_t>(cols_) * sizeof(uint32_t)) == 0;
  };
  const auto differing = [&](int r, int from) {
    int n = 0;
    for (int c = 0; c < cols_; ++c) n += line(cells, r)[c] != line(shown_, from)[c];
    return n;
  };
  const auto closer_moved = [&](int r, int from) {
    const int moved = differing(r, from);
    return moved * 2 < cols_ && moved < differing(r, r);
  };
  const auto unchanged = [&](int r) {
    return now[static_cast<size_t>(r)] == was[static_cast<size_t>(r)];
  };
  // The best shift d (new line r shows what line r + d shows now) over the
  // run of lines first..last.
  int best_score = 1;
  int best_d = 0, best_first = 0, best_last = 0;
  for (int d = -(rows_ - 1); d < rows_; ++d) {
    if (d == 0 || (d > 0 && !up) || (d < 0 && !down)) continue;
    const int lo = d < 0 ? -d : 0;
    const int hi = d > 0 ? rows_ - 1 - d : rows_ - 1;
    for (int r = lo; r <= hi;) {
      if (!same(r, r + d)) {
        ++r;
        continue;
      }
      int first = r;
      int gained = 0;
      while (r <= hi && same(r, r + d)) gained += !unchanged(r++);
      int last = r - 1;
      // A line beside the run that changed a little on its way (a cursor's
      // mark) moves with it when that leaves fewer cells to draw.
      while (first > lo && closer_moved(first - 1, first - 1 + d)) {
        --first;
        ++gained;
      }
      while (last < hi && closer_moved(last + 1, last + 1 + d)) {
        ++last;
        ++gained;
      }
      r = last + 1;
      int lost = 0;
      const int exposed_from = d > 0 ? last + 1 : first + d;
      for (int e = exposed_from; e < exposed_from + (d > 0 ? d : -d); ++e) lost += unchanged(e);
      if (gained - lost > best_score) {
        best_score = gained - lost;
        best_d = d;
        best_first = first;
        best_last = last;
      }
    }
  }
  if (best_d == 0) return;
  const int d = best_d;
  const int top = d > 0 ? best_first : best_first + d;
  const int bottom = d > 0 ? best_last + d : best_last;
  flush_attributes();
  *out_ += expand(caps_.csr, top, bottom);
  if (d > 0) {
    *out_ += expand(caps_.cup, bottom, 0);
    *out_ += d > 1 && !caps_.indn.empty() ? expand(caps_.indn, d)
             : !caps_.ind.empty()         ? repeated(caps_.ind, d)
                                          : expand(caps_.indn, d);
  } else {
    *out_ += expand(caps_.cup, top, 0);
    *out_ += -d > 1 && !caps_.rin.empty() ? expand(caps_.rin, -d)
             : !caps_.ri.empty()          ? repeated(caps_.ri, -d)
                                          : expand(caps_.rin, -d);
  }
  *out_ += expand(caps_.csr, 0, rows_ - 1);
  at_row_ = at_col_ = -1;
  // The terminal's lines moved; the ones scrolled in are blank in whatever
  // colours it fills them with, and are drawn in full.
  const size_t width = static_cast<size_t>(cols_);
  if (d > 0) {
    for (int r = top; r <= bottom - d; ++r) {
      std::memcpy(&shown_[static_cast<size_t>(r) * width], line(shown_, r + d),
                  width * sizeof(uint32_t));
    }
    for (int r = bottom - d + 1; r <= bottom; ++r) {
      std::fill_n(shown_.begin() + static_cast<ptrdiff_t>(static_cast<size_t>(r) * width), width,
                  lost_cell);
    }
  } else {
    for (int r = bottom; r >= top - d; --r) {
      std::memcpy(&shown_[static_cast<size_t>(r) * width], line(shown_, r + d),
                  width * sizeof(uint32_t));
    }
    for (int r = top; r < top - d; ++r) {
      std::fill_n(shown_.begin() + static_cast<ptrdiff_t>(static_cast<size_t>(r) * width), width,
                  lost_cell);
    }
  }
}

void ScreenWriter::frame(const std::vector<uint32_t>& cells, int row, int col, bool show_cursor,
                         std::string* out) {
  out_ = out;
  if (cells.size() != shown_.size()) return;  // a frame of another size than the terminal's
  if (!show_cursor && cursor_shown_ != 0) {
    *out_ += caps_.civis;
    cursor_shown_ = 0;
  }
  if (!known_) {
    // The terminal's own colours first, so that it clears to them.
    set_line_set(false);
    emit(caps_.sgr0);
    flush_attributes();
    pen_ = pen{};
    pen_.known = true;
    // Without a way to clear, every cell is drawn.
    *out_ += caps_.clear;
    std::fill(shown_.begin(), shown_.end(), caps_.clear.empty() ? lost_cell : plain_blank);
    at_row_ = at_col_ = caps_.clear.empty() ? -1 : 0;
    known_ = true;
  } else {
    scroll_moved_lines(cells);
  }
  const bool skip_last_cell = caps_.am && !caps_.xenl;
  for (int r = 0; r < rows_; ++r) {
    const size_t base = static_cast<size_t>(r) * static_cast<size_t>(cols_);
    for (int c = 0; c < cols_; ++c) {
      const uint32_t cell = cells[base + static_cast<size_t>(c)];
      if (cell == shown_[base + static_cast<size_t>(c)]) continue;
      if (skip_last_cell && r == rows_ - 1 && c == cols_ - 1) {
        // Writing there would scroll the whole screen up: the cell is
        // written one to the left and pushed into place by an inserted
        // blank, then its neighbour written again; without a way to insert
        // it stays as it is.
        if (!caps_.ich.empty() && c > 0) {
          move_to(r, c - 1);
          put(r, c - 1, cell);
          move_to(r, c - 1);
          *out_ += expand(caps_.ich, 1);
          put(r, c - 1, cells[base + static_cast<size_t>(c - 1)]);
        }
        shown_[base + static_cast<size_t>(c)] = cell;
        continue;
      }
      if (erases_rest_of_line(cells, r, c)) break;
      if (gap_is_cheaper(cells, r, c)) {
        for (int g = at_col_; g < c; ++g) put(r, g, cells[base + static_cast<size_t>(g)]);
      }
      move_to(r, c);
      put(r, c, cell);
    }
  }
  if (show_cursor) {
    // A terminal stops a cursor sent past its edge at the edge; the writer
    // must know where it really stands, or its next relative moves miss.
    move_to(std::clamp(row, 0, rows_ - 1), std::clamp(col, 0, cols_ - 1));
    if (cursor_shown_ != 1) {
      *out_ += caps_.cnorm;
      cursor_shown_ = 1;
    }
  } else if (caps_.civis.empty()) {
    // A cursor that cannot be hidden waits in one place, whether the frame
    // was drawn whole or by changes: the status line's last cell.
    move_to(rows_ - 1, cols_ - 1);
  }
  flush_attributes();
  out_ = nullptr;
}

}  // namespace morva
