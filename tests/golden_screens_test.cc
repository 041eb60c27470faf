// Every 80 x 25 screen compared whole, glyph and attribute of each cell and
// the cursor, with a golden screen kept in tests/golden/. The program runs
// from its command line with scripted keys; the screen is the one the user
// has in front of them as the named key is read.
//
// MORVA_WRITE_GOLDENS=1 writes the screens as they are now in place of the
// golden files; check every one against the layout it should have before
// keeping it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host/cp437.h"
#include "tests/editor_fixture.h"

namespace morva {
namespace {

// Each entry of the case table becomes one test: its files are laid out in the fixture's folder,
// its keys are queued on the test host, and the program runs to its end while the host records the
// screen at every key read. The recording at one chosen read is turned into text rows with a
// legend of attribute letters. That text is either written out as the golden file or set against
// it, and the comparison goes back from glyphs and letters to bytes, so the choice of letters does
// not matter. The working folder belongs to the whole process and is put back after each test.
constexpr int cols = 80;
// Also the number by which read_golden tells glyph rows from attribute rows: the first 25 barred
// lines are glyphs, the rest attributes.
constexpr int rows = 25;
// Byte 0 and the blank both show as a blank; the golden tells them apart.
constexpr char32_t nul_glyph = U'\u2400';

// The attributes the screens draw with, each a letter of its own; any other
// is given a free letter in the file's legend.
const std::pair<uint8_t, char> known_attributes[] = {
    {0x07, '.'}, {0x0F, 'B'}, {0x70, 'H'}, {0x00, 'k'},
    {0x30, 'c'}, {0x50, 'm'}, {0x60, 'y'}, {0xF0, 'w'},
};

// The code points of a UTF-8 line.
std::vector<char32_t> decode_utf8(const std::string& s) {
  std::vector<char32_t> out;
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<uint8_t>(s[i]);
    // The lead byte alone gives the length. For E2 94 82 it is 3: E2 leaves 2, then 14 and 02
    // (hex) are shifted in six bits at a time, which makes U+2502.
    const int len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    // The second condition stops at the end of the line, so a sequence cut short there is built
    // from the bytes it has; the step by the full length then ends the outer loop.
    for (int k = 1; k < len && i + k < s.size(); ++k) {
      c = (c << 6) | (static_cast<uint8_t>(s[i + k]) & 0x3F);
    }
    out.push_back(c);
    i += static_cast<size_t>(len);
  }
  return out;
}

// A screen as the golden file holds it: glyph rows, attribute rows (one
// letter a cell, with a legend) and the cursor.
struct screen_text {
  // Either "hidden" or the position and shape in the form cursor_text gives, compared as a plain
  // string.
  std::string cursor;
  // A bar, 80 glyphs and a bar in each string. The glyphs are UTF-8 of varying length, so a cell
  // can't be found by a byte index; row_bytes decodes the row first.
  std::vector<std::string> glyphs;
  // One byte a cell between the bars, so the letter of column col (from 0) is at index col + 1.
  std::vector<std::string> attrs;
  // From letter to attribute, the reverse of the map from_screen assigns letters with. It holds
  // just the attributes that occur on this screen.
  std::map<char, uint8_t> legend;
};

// A hidden cursor gives no position, so where it was left makes no difference to a comparison. A
// shown one gives for example "12,5 block"; a style that is neither hidden nor block is written as
// "text".
std::string cursor_text(std::pair<int, int> at, cursor_style style) {
  if (style == cursor_style::hidden) return "hidden";
  const bool block = style == cursor_style::block;
  return std::to_string(at.first) + "," + std::to_string(at.second) + (block ? " block" : " text");
}

// Takes the cells row by row, two bytes each, glyph first and attribute second. The cell in row 1,
// column 2 (both from 0) is cell 82, so its glyph is at byte 164 and its attribute at 165. The
// caller makes sure that the screen is 80 columns wide, as the index has that width built in.
screen_text from_screen(const std::vector<uint8_t>& cells, const std::string& cursor) {
  screen_text s;
  s.cursor = cursor;
  std::map<uint8_t, char> letters(std::begin(known_attributes), std::end(known_attributes));
  // Has none of the letters known_attributes uses; one in both would stand for two attributes, and
  // the legend would keep only the later one.
  const std::string spare = "abdefgijlnopqrstuvxz0123456789";
  size_t next_spare = 0;
  for (int r = 0; r < rows; ++r) {
    std::string g = "|";
    std::string a = "|";
    for (int c = 0; c < cols; ++c) {
      const uint8_t ch = cells[static_cast<size_t>((r * cols + c) * 2)];
      const uint8_t at = cells[static_cast<size_t>((r * cols + c) * 2 + 1)];
      append_utf8(&g, ch == 0 ? nul_glyph : cp437_glyphs[ch]);
      auto it = letters.find(at);
      // Spare letters go out in the order new attributes are met, so the same attribute may have
      // another letter on another screen. With all 30 given out, at() throws instead of reading
      // past the string.
      if (it == letters.end()) it = letters.emplace(at, spare.at(next_spare++)).first;
      a += it->second;
      s.legend[it->second] = at;
    }
    // The bars keep blanks at the end of a row visible and mark the line as a row for read_golden.
    s.glyphs.push_back(g + "|");
    s.attrs.push_back(a + "|");
  }
  return s;
}

// Starts from the source folder, not the working folder, which SetUp has changed by the time a
// golden file is read or written.
std::string golden_path(const std::string& name) {
  return std::string(MORVA_SOURCE_DIR) + "/tests/golden/" + name + ".screen";
}

// The order of the rows matters: read_golden knows glyph rows from attribute rows only by their
// count, so all glyph rows go first. The "screen:" line is for people; the reader passes over it.
void write_golden(const std::string& name, const std::string& what, const screen_text& s) {
  std::ofstream out(golden_path(name), std::ios::binary);
  out << "screen: " << what << "\n";
  out << "cursor: " << s.cursor << "\n";
  for (const auto& [letter, attr] : s.legend) {
    char hex[8];
    // Always two digits, as read_golden takes exactly two characters from a fixed place in the
    // line.
    std::snprintf(hex, sizeof hex, "%02X", attr);
    out << "attribute: " << letter << " " << hex << "\n";
  }
  for (const auto& g : s.glyphs) out << g << "\n";
  for (const auto& a : s.attrs) out << a << "\n";
}

// The golden file as cells: each row's glyphs back to bytes and letters back
// to attributes, so that the comparison is of what the screen holds.
bool read_golden(const std::string& name, screen_text* s, std::string* error) {
  std::ifstream in(golden_path(name), std::ios::binary);
  if (!in) {
    *error = "no golden file " + golden_path(name);
    return false;
  }
  std::string line;
  while (std::getline(in, line)) {
    // rfind with position 0 can only match at the start of the line, so this asks whether the line
    // begins with the prefix.
    if (line.rfind("cursor: ", 0) == 0) {
      s->cursor = line.substr(8);
    } else if (line.rfind("attribute: ", 0) == 0 && line.size() >= 15) {
      // The prefix is 11 characters, so in "attribute: H 70" the letter is at 11 and the two hex
      // digits at 13 and 14, hence the least length of 15 above. Digits that are not hex make stoi
      // throw.
      s->legend[line[11]] = static_cast<uint8_t>(std::stoi(line.substr(13, 2), nullptr, 16));
    } else if (!line.empty() && line[0] == '|') {
      (s->glyphs.size() < rows ? s->glyphs : s->attrs).push_back(line);
    }
  }
  // Surplus barred lines land among the attribute rows, so a file with too many rows is refused
  // here as well as one with too few. The test can then index both lists by row without a check.
  if (s->glyphs.size() != rows || s->attrs.size() != rows) {
    *error = golden_path(name) + " does not hold 25 glyph rows and 25 attribute rows";
    return false;
  }
  return true;
}

// The bytes a golden glyph row stands for, and whether it holds 80 cells of
// known glyphs.
bool row_bytes(const std::string& row, std::vector<int>* bytes) {
  const std::vector<char32_t> cps = decode_utf8(row);
  // 80 cells and the two bars. The count is of code points, not bytes.
  if (cps.size() != cols + 2) return false;
  for (size_t i = 1; i + 1 < cps.size(); ++i) {
    // The two blanks are settled before the lookup: the NUL glyph is byte 0 and a space is byte
    // 32. A negative result means that the code page has no such glyph, and the row is refused.
    const int b = cps[i] == nul_glyph ? 0 : cps[i] == U' ' ? 32 : cp437_from_unicode(cps[i]);
    if (b < 0) return false;
    // Appends, so the caller hands in an empty vector for each row; after a false return it may be
    // partly filled.
    bytes->push_back(b);
  }
  return true;
}

// In a case's keys: no key for one look at the keyboard, so that a busy
// mode works a step before the next key comes.
constexpr key_code one_look = -32767;
// In a case's keys: the clock moves on by a fifth of a second, so that a
// busy mode's next step shows its progress.
constexpr key_code a_while = -32766;

// The entries below fill these fields by position, so a new field belongs at the end with a
// default, or every entry has to change.
struct golden_case {
  const char* name;
  const char* what;
  std::vector<std::string> args;  // after the program's name
  std::vector<key_code> keys;     // one_look and a_while are not keys read
  // Counts from 0, and the key at this index has not been acted on yet. In "main-view" seven arrow
  // keys are reads 0 to 6, so shot 7 is the screen after all of them, as the first Esc is read. In
  // "standard-input" the first two entries are not reads, so shot 0 is the read of 'x'.
  size_t shot;                    // the screen as the shot-th key is read
  // Handed to the test host before the run; the device-error case sets 1 to have its save fail.
  int failing_writes = 0;
  // The data on standard input: a pipe that holds these bytes and does
  // not end while the case runs.
  const char* piped = nullptr;
};

// A case is named by its screen in the test's output.
void PrintTo(const golden_case& c, std::ostream* os) {
  *os << c.name;
}

// GoogleTest takes only letters, digits and underscores in these names, so "form-empty" becomes
// "form_empty". The golden file keeps the hyphen. Two names that differ only in hyphen and
// underscore would clash.
std::string case_name(const ::testing::TestParamInfo<golden_case>& info) {
  std::string n = info.param.name;
  for (char& c : n) {
    if (c == '-') c = '_';
  }
  return n;
}

// The keys of each entry go on past the shot until the program has ended, as the test fails when
// the program asks for more than the script holds. The keys after the shot therefore have to
// answer whatever question is open and leave each screen in turn. The name is also the golden
// file's name, so it must be unique, and renaming a case means renaming its file.
const golden_case cases[] = {
    {"title", "the title screen, complete", {}, {key_esc}, 0},
    {"form-empty", "the open-file form, empty", {}, {key_enter, key_esc}, 1},
    {"form-name",
     "the open-file form with a name typed",
     {},
     {key_enter, 'd', 'a', 't', 'a', '.', 'b', 'i', 'n', key_esc},
     9},
    {"form-cannot-open",
     "the open-file form after a name that does not open",
     {"missing.bin"},
     {key_esc},
     0},
    {"main-view",
     "the main screen in VIEW mode: Down x3, Right x4",
     {"data.bin"},
     {key_down, key_down, key_down, key_right, key_right, key_right, key_right, key_esc, key_esc},
     7},
    {"main-edit",
     "the main screen in EDIT mode with two typed bytes",
     {"data.bin"},
     {key_f3, 'O', 'K', key_f4, key_f3, key_esc, key_esc},
     3},
    {"no-editing", "a key typed in VIEW mode", {"data.bin"}, {'a', key_esc, key_esc}, 1},
    {"save-question",
     "the save question on leaving with a typed byte",
     {"data.bin"},
     {key_f3, 'Z', key_f3, key_esc, 'n', key_esc},
     4},
    {"help", "the help window", {"data.bin"}, {key_f1, key_esc, key_esc, key_esc}, 1},
    {"checksums",
     "the checksums of the whole file, the third line picked",
     {"data.bin"},
     {key_alt_d, TestHost::no_key_now, key_down, key_down, key_esc, key_esc, key_esc},
     3},
    {"copy-as",
     "the copy-as pop-up over a range of two bytes, the second form picked",
     {"data.bin"},
     {key_alt_m, key_right, key_alt_e, key_down, key_esc, key_esc, key_esc, key_esc},
     4},
    {"help-page-2",
     "the help window's second page",
     {"data.bin"},
     {key_f1, key_pgdn, key_esc, key_esc, key_esc},
     2},
    {"chart",
     "the ASCII chart, moved down two and right",
     {"data.bin"},
     {key_f2, key_down, key_down, key_right, key_esc, key_esc, key_esc},
     4},
    {"search",
     "the search dialog with 17 typed characters, a Tab among them",
     {"data.bin"},
     {key_alt_s, 'F', 'i', 'n', 'd', ' ', 'm', 'e',    key_tab, 'a',    'n',
      'd',       ' ', 'm', 'o', 'r', 'e', '!', key_f1, key_esc, key_esc},
     18},
    {"search-case",
     "the search dialog's case question",
     {"data.bin"},
     {key_alt_s, 'a', 'b', key_f2, key_esc, key_esc, key_esc},
     4},
    {"repetitions",
     "the repetition dialog asking for the key",
     {"data.bin"},
     {key_alt_r, '5', key_enter, key_esc, key_esc, key_esc},
     3},
    {"tab", "the tab dialog", {"data.bin"}, {key_alt_t, key_esc, key_esc, key_esc}, 1},
    {"browser",
     "the directory browser on *.bin",
     {"*.bin"},
     {key_right, key_down, key_esc, key_esc},
     2},
    {"device-error",
     "the device-error prompt after a failed write",
     {"data.bin"},
     {key_f3, 'W', key_f3, key_esc, 'y', 'i', key_enter, key_esc},
     5,
     1},
    {"go-to",
     "the go-to dialog",
     {"data.bin"},
     {key_alt_g, '1', '0', key_esc, key_esc, key_esc},
     3},
    {"hex-search",
     "the hex search dialog with three pairs",
     {"data.bin"},
     {key_alt_h, '4', '1', '4', '2', '0', key_esc, key_esc, key_esc},
     5},
    {"hex-search-wildcards",
     "the hex search dialog with a nibble wildcard, a byte wildcard and a byte",
     {"data.bin"},
     {key_alt_h, '4', '?', '?', '?', '4', '1', key_esc, key_esc, key_esc},
     7},
    {"hex-view",
     "the hex view, cursor in the hex pane on a typed half",
     {"-x", "data.bin"},
     {key_down, key_right, key_f3, key_alt_p, '4', key_f3, key_esc, 'n', key_esc},
     5},
    {"compare-view",
     "two files compared, the cursor on the first difference",
     {"data.bin", "other.dat"},
     {key_ctrl_down, TestHost::no_key_now, key_esc, key_esc},
     1},
    {"compare-edit-hex",
     "two files compared in the hex view, two characters typed in the lower one's glyph pane",
     {"-x", "data.bin", "other.dat"},
     {key_f7, key_f3, key_right, '4', '1', key_f3, key_esc, 'n', key_esc},
     5},
    {"compare-shift",
     "a file compared with a copy that has three bytes inserted at 10: the upper one locked, "
     "the lower moved on three bytes",
     {"data.bin", "inserted.dat"},
     {key_f7, key_f8, key_right, key_right, key_right, key_esc, key_esc},
     5},
    {"inspector",
     "the data inspector",
     {"data.bin"},
     {key_right, key_right, key_alt_i, key_esc, key_esc, key_esc},
     3},
    {"fill",
     "the fill dialog with a pattern of two bytes typed, over a range of four",
     {"data.bin"},
     {key_f3, key_alt_m, key_right, key_right, key_right, key_alt_f, '4', '1', '4', '2', key_esc,
      key_f3, key_esc, key_esc, key_esc},
     10},
    {"fill-question",
     "the fill's question for a range of 20 lines, longer than the screen",
     {"data.bin"},
     {key_f3,    key_alt_m, key_down, key_down, key_down, key_down,  key_down, key_down,
      key_down,  key_down,  key_down, key_down, key_down, key_down,  key_down, key_down,
      key_down,  key_down,  key_down, key_down, key_down, key_alt_f, 'f',      'f',
      key_enter, 'n',       key_f3,   key_esc,  key_esc,  key_esc},
     25},
    {"replace",
     "the replace dialog with two bytes typed, after a hex search",
     {"data.bin"},
     {key_alt_h, '0', '7', '0', 'e', key_enter, TestHost::no_key_now, key_ctrl_pgup, key_f3,
      key_alt_q, '4', '1', '4', '2', key_esc, key_f3, key_esc, key_esc},
     13},
    {"replace-match",
     "a match of the replace marked, with its question",
     {"data.bin"},
     {key_alt_h, '0', '7', '0', 'e', key_enter, TestHost::no_key_now, key_ctrl_pgup, key_f3,
      key_alt_q, '4', '1', '4', '2', key_enter, key_esc, key_f3, key_esc, key_esc},
     14},
    {"replace-all",
     "the count's question before a replace of all",
     {"data.bin"},
     {key_alt_h,
      '0',
      '7',
      '0',
      'e',
      key_enter,
      TestHost::no_key_now,
      key_ctrl_pgup,
      key_f3,
      key_alt_q,
      '4',
      '1',
      '4',
      '2',
      key_enter,
      'a',
      TestHost::no_key_now,
      'n',
      key_f3,
      key_esc,
      key_esc},
     15},
    {"search-utf16le",
     "the search dialog in its UTF-16LE form with two characters typed",
     {"data.bin"},
     {key_alt_s, 'a', 'b', key_f3, key_f1, key_esc, key_esc},
     4},
    {"search-utf16be",
     "the search dialog in its UTF-16BE form with two characters typed",
     {"data.bin"},
     {key_alt_s, 'a', 'b', key_f3, key_f3, key_f1, key_esc, key_esc},
     5},
    {"counted-matches",
     "the matches counted and marked, the cursor after the second",
     {"data.bin"},
     {key_alt_h, '0', '7', '0', 'e', key_enter, TestHost::no_key_now, key_ctrl_pgup, key_alt_n,
      TestHost::no_key_now, key_alt_a, TestHost::no_key_now, key_alt_a, TestHost::no_key_now,
      key_esc, key_esc},
     10},
    {"compare-with",
     "the compare-with dialog with a name typed",
     {"data.bin"},
     {key_alt_o, 'o', 't', 'h', 'e', 'r', '.', 'd', 'a', 't', key_esc, key_esc, key_esc},
     10},
    {"write-range",
     "the write-a-range dialog with a name typed, over a range of two bytes",
     {"data.bin"},
     {key_alt_m, key_right, key_alt_w, 'n', 'o', 't', 'e', 's', '.', 't', 'x', 't', key_esc,
      key_esc, key_esc, key_esc},
     12},
    {"write-range-exists",
     "the write-a-range dialog's question for a file that exists",
     {"data.bin"},
     {key_alt_m, key_right, key_alt_w, 'n', 'o', 't', 'e', 's', '.', 't', 'x', 't', key_enter, 'n',
      key_esc, key_esc, key_esc},
     13},
    {"help-page-3",
     "the help window's third page",
     {"data.bin"},
     {key_f1, key_pgdn, key_pgdn, key_esc, key_esc, key_esc},
     3},
    {"help-page-4",
     "the help window's last page",
     {"data.bin"},
     {key_f1, key_pgdn, key_pgdn, key_pgdn, key_esc, key_esc, key_esc},
     4},
    {"compare-hex-range",
     "two files compared in the hex view, a range of six bytes marked in the upper one",
     {"-x", "data.bin", "other.dat"},
     {key_right, key_right, key_alt_m, key_right, key_right, key_right, key_right, key_right,
      key_esc, key_esc, key_esc},
     8},
    {"count-progress",
     "a count at work, its progress on the status line after a MiB",
     {"big.bin"},
     {key_alt_s, 'a', 'b', key_f2, 'n', key_enter, TestHost::no_key_now, key_alt_n, a_while,
      one_look, 'x', key_esc, key_esc, key_esc},
     7},
    {"standard-input",
     "standard input being read, three bytes come so far",
     {"-"},
     {a_while, one_look, 'x', key_esc, key_esc, key_esc},
     0,
     0,
     "abc"},
    {"take-back",
     "F11's question after a save of one byte",
     {"data.bin"},
     {key_f3, 'X', key_f11, 'y', 'n', key_f3, key_esc, key_esc, key_esc},
     4},
    {"writes",
     "Alt-J's list of two saves, the newest picked",
     {"data.bin"},
     {key_f3, 'X', 'Y', key_f11, 'y', 'n', key_alt_g, '5', '0', '0', key_enter, 'Z', key_f11, 'y',
      'n', key_f3, key_alt_j, key_esc, key_esc, key_esc, key_esc},
     17},
    // The map of a file of five regions: zeros, text, random bytes, small
    // integers, zeros again.
    {"map-first",
     "the map's first picture, from samples, as its exact scan starts",
     {"map.bin"},
     {key_f10, key_esc, key_esc, key_esc, key_esc},
     1},
    {"map-exact",
     "the map's exact picture, the cursor on the editor's first slice",
     {"map.bin"},
     {key_f10, TestHost::no_key_now, key_esc, key_esc, key_esc},
     1},
    {"map-narrowed",
     "the map narrowed to the slice where the text ends and the random bytes start",
     {"map.bin"},
     {key_f10, TestHost::no_key_now, key_pgdn, key_up, key_up, key_up, key_up, key_up, key_up,
      key_up, key_up, key_up, key_up, key_left, key_left, key_left, key_left, key_left, key_left,
      key_left, '+', TestHost::no_key_now, key_esc, key_esc, key_esc},
     20},
    // Bookmarks.
    {"bookmark-name",
     "Shift-F7's name for the bookmark at offset 5, the offset as it opens",
     {"data.bin"},
     {key_right, key_right, key_right, key_right, key_right, key_shift_f7, key_esc, key_esc,
      key_esc},
     6},
    {"bookmark-list",
     "Shift-F8's list of two bookmarks, the second picked",
     {"data.bin"},
     {key_right, key_right, key_right, key_shift_f7, 'h', 'd', 'r', key_enter, key_down, key_down,
      key_shift_f7, key_enter, key_shift_f8, key_down, key_esc, key_esc, key_esc},
     14},
    {"strings-count",
     "the strings' question of the least count, 6 at first",
     {"data.bin"},
     {key_shift_f10, key_esc, key_esc, key_esc},
     1},
    {"strings",
     "the strings from the cursor on, the second picked",
     {"data.bin"},
     {key_right, key_shift_f10, key_enter, key_down, key_esc, key_esc, key_esc},
     4},
    {"strings-filtered",
     "the strings filtered by \"bi\"",
     {"data.bin"},
     {key_shift_f10, key_enter, 'b', 'i', key_esc, key_esc, key_esc},
     4},
    // Structure templates: a PNG-like file read by a template of its own.
    {"field-pane",
     "the field pane over the glyph view, ihdr opened and its color picked",
     {"-t", "pngish.ksy", "picture.bin"},
     {key_shift_f3, key_down, key_right, key_down, key_down, key_down, key_esc, key_esc},
     6},
    {"field-pane-hex",
     "the field pane over the hex view, the chunks opened, the second picked",
     {"-x", "-t", "pngish.ksy", "picture.bin"},
     {key_shift_f3, key_down, key_down, key_right, key_down, key_esc, key_esc},
     5},
    {"field-pane-reading",
     "Ctrl-End's reading of 100,000 chunks to the end, its progress after a step",
     {"-t", "pngish.ksy", "chunks.bin"},
     {key_shift_f3, key_down, key_down, key_right, key_ctrl_end, a_while, one_look, key_esc, key_esc,
      key_esc},
     5},
    {"template-list",
     "Shift-F4's list of templates, the one named first and picked",
     {"-t", "pngish.ksy", "picture.bin"},
     {key_shift_f4, key_esc, key_esc, key_esc},
     1},
};

// Adds to the editor fixture the files the cases name and a working folder in which their short
// names are found.
class GoldenScreens : public EditorTest, public ::testing::WithParamInterface<golden_case> {
 protected:
  // The base goes first, as the lines below use its folder. Small files are made for every case;
  // the large ones and the template only for the cases that open them.
  void SetUp() override {
    EditorTest::SetUp();
    // The times of writes shown as the test host's clock gives them.
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // Kept for TearDown, and taken before the change of folder below.
    ASSERT_NE(::getcwd(cwd_, sizeof cwd_), nullptr);
    // Names on the screens are as typed, so the files lie where the program
    // starts.
    ASSERT_EQ(::chdir(dir_.c_str()), 0);
    make_file(byte_ramp(3000), "data.bin");
    // data.bin with a byte and a run of four changed, and three bytes more.
    std::string other = byte_ramp(3000) + "end";
    // Together with the run below, this puts the first difference at offset 5 and the next at 100
    // to 103; the added "end" makes the file longer.
    other[5] = '@';
    // Four bytes for four, so everything after them stays at its offset.
    other.replace(100, 4, "XXXX");
    make_file(other, "other.dat");
    // Every byte from offset 10 on lies three further along than in data.bin, which is the shift
    // the compare-shift case makes up for with three steps right.
    make_file(byte_ramp(3000).insert(10, "ins"), "inserted.dat");
    // These three give the browser case more names that match *.bin.
    make_file("first", "alpha.bin");
    make_file("second", "beta.bin");
    make_file("third", "gamma.bin");
    // Does not match *.bin, and is the existing file that the write-range-exists case names.
    make_file("text", "notes.txt");
    // The whole argument list is compared, so a case that puts an option before map.bin would not
    // get the file.
    if (GetParam().args == std::vector<std::string>{"map.bin"}) {
      // 12 MiB, more than the samples read: 2 of zeros, 3 of text, 3 of
      // random bytes, 2 of four-byte integers below 100, 2 of zeros.
      std::string map(12 << 20, '\0');
      const std::string line = "Every map has a legend, and this one has five regions.\n";
      for (size_t at = 2 << 20; at < (5 << 20); ++at) map[at] = line[at % line.size()];
      // A fixed start gives the same bytes on every run, without which the map's picture could not
      // be compared with a kept one.
      uint32_t x = 1;
      for (size_t at = 5 << 20; at < (10 << 20); ++at) {
        // Runs modulo 2 to the 32nd through unsigned wraparound. It steps at every byte, even in
        // the last part where only one value in four is used.
        x = x * 1664525 + 1013904223;
        if (at < (8 << 20)) {
          // The top byte, as the low bits of such a generator repeat after short cycles.
          map[at] = static_cast<char>(x >> 24);
        } else if (at % 4 == 0) {
          // Only the lowest byte of each four is set and the rest stay zero, which makes
          // little-endian integers from 0 to 99.
          map[at] = static_cast<char>((x >> 16) % 100);
        }
      }
      make_file(map, "map.bin");
    }
    // The data file is the last argument, after any options and the template, so the last one
    // decides here.
    const bool chunks = !GetParam().args.empty() && GetParam().args.back() == "chunks.bin";
    if (!GetParam().args.empty() && (GetParam().args.back() == "picture.bin" || chunks)) {
      // The spaces inside the literals are the template's YAML nesting, although the literals
      // break in the middle of lines. By this layout the magic is 4 bytes, the header 11 (4 + 4 +
      // 1 + 1 and one byte of bit fields), and a chunk 12 bytes plus its data; the bytes below
      // have to keep to it.
      make_file(
          "meta:\n  id: pngish\n  endian: be\nseq:\n  - id: magic\n    contents: [0x89, 0x50, 0x4e, "
          "0x47]\n  - id: ihdr\n    type: header\n  - id: chunks\n    type: chunk\n    repeat: "
          "eos\ntypes:\n  header:\n    seq:\n      - id: width\n        type: u4\n      - id: "
          "height\n        type: u4\n      - id: depth\n        type: u1\n      - id: color\n  "
          "      type: u1\n        enum: color_type\n      - id: interlaced\n        type: b1\n  "
          "    - id: filter\n        type: b3\n      - id: reserved\n        type: b4\n  chunk:\n "
          "   seq:\n      - id: len\n        type: u4\n      - id: kind\n        type: str\n    "
          "    size: 4\n        encoding: ASCII\n      - id: data\n        size: len\n      - id: "
          "crc\n        type: u4\nenums:\n  color_type:\n    2: rgb\n    6: rgba\n",
          "pngish.ksy");
      std::string png = "\x89PNG";
      // The length is given because the literal holds NUL bytes, at the first of which a plain
      // conversion would stop. The header reads as width 91, height 20, depth 8 and color 6, which
      // is rgba; the last byte, A0, is 1 010 0000 in bits: interlaced 1, filter 2, reserved 0.
      png += std::string("\0\0\0\x5b\0\0\0\x14\x08\x06\xa0", 11);
      // A chunk with len 4, kind "data", the bytes "WXYZ" and a four-byte crc: 16 bytes in all.
      png += std::string("\0\0\0\x04", 4) + "dataWXYZ\xc1\xc2\xc3\xc4";
      // A chunk with len 0, so its crc follows the kind at once. It ends the file, and with it the
      // repeat until the end of the stream.
      png += std::string("\0\0\0\0", 4) + "IEND\xae\x42\x60\x82";
      make_file(png, "picture.bin");
      // The header, then 100,000 chunks of 12 bytes: five steps of Ctrl-End.
      std::string many = png.substr(0, 15);
      // Len 0, kind "none" and a crc whose last byte is the low byte of the chunk's number: 11
      // bytes from the literal and one more.
      for (int i = 0; i < 100000; ++i) many += std::string("\0\0\0\0none\0\0\0", 11) + static_cast<char>(i);
      if (chunks) make_file(many, "chunks.bin");
    }
    if (GetParam().args == std::vector<std::string>{"big.bin"}) {
      // 3 MiB with "ab" every 1000 bytes: a count of it takes three steps.
      std::string big(3 * 1048576, '.');
      // The bound keeps both bytes inside the file. The last pair starts at 3,145,000, so there
      // are 3146 of them.
      for (size_t at = 0; at + 1 < big.size(); at += 1000) big.replace(at, 2, "ab");
      make_file(big, "big.bin");
    }
  }
  void TearDown() override {
    // Goes back before the base's tear-down, so that the process no longer stands in the fixture's
    // folder while the base finishes.
    ASSERT_EQ(::chdir(cwd_), 0);
    EditorTest::TearDown();
  }
  // A path too long for this makes getcwd return null, which SetUp's assertion catches.
  char cwd_[4096] = {};
};

// Queues the script, runs the program to its end, and only then looks up the screen recorded at
// the shot. Checks whose failure would make later indexing invalid are ASSERTs; the others let the
// test go on, so one run reports the cursor and the cells together.
TEST_P(GoldenScreens, AreAsTheLayoutHasThem) {
  const golden_case& c = GetParam();
  host_.real_directories = true;
  host_.failing_writes = c.failing_writes;
  std::vector<std::string> args = {"morva"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  // The two markers become calls on the host instead of keys, made in their place among the keys,
  // so they take effect at that point of the script and do not count towards the shot.
  for (key_code k : c.keys) {
    if (k == one_look) {
      host_.no_key_for_looks(1);
    } else if (k == a_while) {
      // In milliseconds: the fifth of a second that a_while stands for.
      host_.later(200);
    } else {
      host_.keys({k});
    }
  }
  if (c.piped != nullptr) {
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    const size_t n = std::strlen(c.piped);
    // Nothing reads the pipe yet, so the text has to fit the pipe's buffer or this write would
    // block for good; the three bytes in use do.
    ASSERT_EQ(::write(p[1], c.piped, n), static_cast<ssize_t>(n));
    reset_keyboard();
    command_line options;
    options.standard_input = true;
    options.data_source = p[0];
    // The pipe was made by a system call and not through the host, so the host's count of open
    // handles is raised by hand.
    ++host_.open_handles;  // the pipe, handed to the program open
    // The write end stays open until this returns. Closing it earlier would end the input, and the
    // screen of a read still under way could not be taken.
    morva_main(run_state, options);
    ::close(p[1]);
  } else {
    run_program(args, {});
  }
  // Shot is an index, so there must be more recorded screens than its value; the unchecked
  // indexing in the comparison below relies on this.
  ASSERT_GT(host_.screens_at_read.size(), c.shot) << "the program read fewer keys";
  // from_screen and the comparison find cells by a width of 80, so another width must stop the
  // test before either runs.
  ASSERT_EQ(host_.cols_at_read.at(c.shot), cols);
  // Anything above 0 means that the keys ran out before the program had ended, so the case needs
  // more keys after its shot.
  EXPECT_EQ(host_.reads_past_script(), 0) << "the script does not end the program";
  const screen_text now = from_screen(
      host_.screens_at_read.at(c.shot),
      cursor_text(host_.cursors_at_read.at(c.shot), host_.cursor_styles_at_read.at(c.shot)));

  const char* write = std::getenv("MORVA_WRITE_GOLDENS");
  // Only the exact value 1 writes; with any other value the screens are compared as usual.
  if (write != nullptr && std::string(write) == "1") {
    write_golden(c.name, c.what, now);
    // Leaves the test here and reports it as skipped, so that a run that only wrote files does not
    // look like one that compared them.
    GTEST_SKIP() << "written " << golden_path(c.name);
  }
  screen_text want;
  std::string error;
  ASSERT_TRUE(read_golden(c.name, &want, &error)) << error;

  // Gathers every row that differs, so that one failure shows the whole change and not just its
  // first row.
  std::ostringstream diff;
  EXPECT_EQ(now.cursor, want.cursor) << "the cursor";
  for (int r = 0; r < rows; ++r) {
    std::vector<int> bytes;
    ASSERT_TRUE(row_bytes(want.glyphs[static_cast<size_t>(r)], &bytes))
        << "golden glyph row " << r + 1 << " is not 80 code page 437 glyphs";
    bool same = true;
    const std::string& want_attrs = want.attrs[static_cast<size_t>(r)];
    // Makes the index col + 1 below valid for every column.
    ASSERT_EQ(want_attrs.size(), static_cast<size_t>(cols + 2)) << "attribute row " << r + 1;
    for (int col = 0; col < cols; ++col) {
      const size_t i = static_cast<size_t>((r * cols + col) * 2);
      // The letter is looked up in the golden file's own legend, not compared with the letter of
      // the new screen, as spare letters depend on the order in which attributes were met.
      const auto letter = want.legend.find(want_attrs[static_cast<size_t>(col + 1)]);
      // A letter the legend does not list counts as a difference, so a golden file with a missing
      // attribute line fails instead of passing unseen.
      if (host_.screens_at_read[c.shot][i] != bytes[static_cast<size_t>(col)] ||
          letter == want.legend.end() || host_.screens_at_read[c.shot][i + 1] != letter->second) {
        same = false;
      }
    }
    if (!same) {
      // Both pairs of rows are printed with their own letters: the same letter in both may stand
      // for two attributes, which is why the failure message ends with the legend of the screen as
      // it is now.
      diff << "row " << r + 1 << "\n  want " << want.glyphs[static_cast<size_t>(r)] << "\n       "
           << want_attrs << "\n  have " << now.glyphs[static_cast<size_t>(r)] << "\n       "
           << now.attrs[static_cast<size_t>(r)] << "\n";
    }
  }
  EXPECT_EQ(diff.str(), "") << "screen " << c.name << " (" << c.what
                            << "); attribute letters of 'have' as in its own legend:\n"
                            << [&] {
                                 // Built on the spot by a lambda called at once, giving for
                                 // example " .=07 H=70", in the order of the letters.
                                 std::string l;
                                 for (const auto& [letter, attr] : now.legend) {
                                   char hex[16];
                                   std::snprintf(hex, sizeof hex, " %c=%02X", letter, attr);
                                   l += hex;
                                 }
                                 return l;
                               }();
}

// With case_name the tests are called, for example,
// Each/GoldenScreens.AreAsTheLayoutHasThem/form_empty, which is the name to filter by to run one
// screen alone.
INSTANTIATE_TEST_SUITE_P(Each, GoldenScreens, ::testing::ValuesIn(cases), case_name);

}  // namespace
}  // namespace morva
