// Alt-S and Alt-A: the dialog, the scan and where the view lands.
#include "tools/search.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "criterr/critical.h"
#include "tests/editor_fixture.h"

namespace morva {
namespace {

class SearchTest : public EditorTest {
 protected:
  // The file offset under the cursor when the n-th key was read.
  int64_t offset_at(size_t n) const { return header_at(n).offset; }
};

const char* const no_match = "No Match found, press any key to continue.";
// Keys typed ahead abort a search; a pause lets one run to its end.
constexpr key_code pause = TestHost::no_key_now;

TEST_F(SearchTest, DialogEchoesAndShowsHex) {
  const std::string path = make_file("abc");
  run_loop(path, {key_alt_s, 'A', key_esc, key_alt_z, key_tab, key_enter, key_f11, key_f1,
                  key_alt_s, key_f1, key_esc});
  const auto& s = host_.screens_at_read[7];  // as F1 is read
  EXPECT_EQ(TestHost::text_at(s, 28, 7, 23), " Search for ASCII Data ");
  // The box's corners: columns 15 and 63, rows 7 and 18.
  EXPECT_EQ(TestHost::text_at(s, 15, 7, 1), "╔");
  EXPECT_EQ(TestHost::text_at(s, 63, 7, 1), "╗");
  EXPECT_EQ(TestHost::text_at(s, 63, 18, 1), "╝");
  EXPECT_EQ(TestHost::text_at(s, 17, 8, 35), "Enter search string (ASCII Format):");
  EXPECT_EQ(TestHost::text_at(s, 17, 9, 6), "A← ○♪ ");  // NUL a blank; F11 no character
  EXPECT_EQ(TestHost::attr_at(s, 17, 9), colours.bright);
  EXPECT_EQ(TestHost::text_at(s, 17, 12, 15), "41 1B  0  9  D ");
  EXPECT_EQ(TestHost::text_at(s, 18, 18, 43), " F1 - Exit  F2 - Search  Alt B - Backspace ");
  // The string is kept: the dialog opens on it again.
  EXPECT_EQ(TestHost::text_at(host_.screens_at_read[9], 17, 12, 16), "41 1B  0  9  D  ");
  // F1 leaves without searching, the screen as it was, the loop going on.
  EXPECT_EQ(TestHost::row_text(host_.screens_at_read[8], 9),
            TestHost::row_text(host_.screens_at_read[0], 9));
}

TEST_F(SearchTest, FortySixthCharacterIgnoredAndBackspaceStopsAtZero) {
  const std::string path = make_file("abc");
  host_.keys({key_alt_s});
  for (int i = 0; i < 46; ++i) host_.keys({static_cast<key_code>('a' + i % 26)});
  host_.keys({key_f1, key_alt_s, key_alt_b, key_alt_b, key_f1});
  run_loop(path, {key_alt_s, key_f1, key_esc});
  std::string kept;
  for (int i = 0; i < 43; ++i) kept += static_cast<char>('a' + i % 26);
  EXPECT_EQ(TestHost::text_at(host_.screens_at_read[last_read() - 1], 17, 9, 44), kept + " ");

  host_.keys({key_alt_s});
  for (int i = 0; i < 50; ++i) host_.keys({key_alt_b});
  host_.keys({'x', key_f1});
  run_loop(path, {key_alt_s, key_f1, key_esc});
  EXPECT_EQ(TestHost::text_at(host_.screens_at_read[last_read() - 1], 17, 9, 2), "x ");
  EXPECT_EQ(TestHost::text_at(host_.screens_at_read[last_read() - 1], 17, 12, 4), "78  ");

  // Backspace takes the character off the echo and off the hex line.
  host_.forget_reads();
  run_loop(path, {key_alt_s, key_alt_b, 'a', 'b', key_alt_b, key_f1, key_esc});
  const auto& erased = host_.screens_at_read.at(5);  // as F1 is read
  EXPECT_EQ(TestHost::text_at(erased, 17, 9, 3), "a  ");
  EXPECT_EQ(TestHost::text_at(erased, 17, 12, 6), "61    ");

  // Fifteen characters' hex to a line: the sixteenth starts the next.
  host_.forget_reads();
  host_.keys({key_alt_s, key_alt_b});  // the a left above
  for (int i = 0; i < 16; ++i) host_.keys({static_cast<key_code>('a' + i)});
  run_loop(path, {key_f1, key_esc});
  const auto& sixteen = host_.screens_at_read.at(18);  // as F1 is read
  EXPECT_EQ(TestHost::text_at(sixteen, 17, 12, 3), "61 ");
  EXPECT_EQ(TestHost::text_at(sixteen, 17 + 42, 12, 3), "6F ");
  EXPECT_EQ(TestHost::text_at(sixteen, 17, 13, 3), "70 ");
}

TEST_F(SearchTest, ReopeningShowsThePreviousString) {
  const std::string path = make_file("..AB..");
  run_loop(path, {key_alt_s, 'A', 'B', key_f1, key_alt_s, 'C', key_f1, key_alt_s, key_f1, key_esc});
  const auto& reopened = host_.screens_at_read[5];  // as C is read
  EXPECT_EQ(TestHost::text_at(reopened, 17, 9, 3), "AB ");
  EXPECT_EQ(TestHost::text_at(reopened, 17, 12, 6), "41 42 ");
  EXPECT_EQ(TestHost::text_at(host_.screens_at_read[8], 17, 9, 4), "ABC ");  // and again
}

TEST_F(SearchTest, FindsAndPlacesTheCursorAfterTheMatch) {
  std::string bytes(300, '.');
  bytes.replace(197, 3, "xyz");
  const std::string path = make_file(bytes);
  run_loop(path, {key_alt_s, 'x', 'y', 'z', key_f2, key_enter, pause, key_esc}, 10);
  EXPECT_EQ(view_at(last_read()).window, 190);
  EXPECT_EQ(cursor_at(last_read()), std::make_pair(2, 6));
  EXPECT_EQ(view_at(last_read()).scroll, 0);
  EXPECT_EQ(offset_at(6), 200);

  set_defaults(run_state);  // a new run: the dialog opens empty
  std::string wide(300, '.');
  wide.replace(87, 3, "end");
  run_loop(make_file(wide, "wide.bin"),
           {key_alt_s, 'e', 'n', 'd', key_f2, key_enter, pause, key_esc}, 100);
  EXPECT_EQ(view_at(last_read()).window, 0);
  EXPECT_EQ(cursor_at(last_read()), std::make_pair(79, 5));
  EXPECT_EQ(view_at(last_read()).scroll, 13);
}

TEST_F(SearchTest, TheByteUnderTheCursorIsTriedFirst) {
  const std::string path = make_file("xyzxyz");
  run_loop(path, {key_alt_s, 'x', 'y', key_f2, key_enter, pause, key_esc});
  EXPECT_EQ(offset_at(5), 2);
}

TEST_F(SearchTest, RepeatSkipsOverlappingOccurrences) {
  const std::string path = make_file("aaaa");
  run_loop(path, {key_alt_s, 'a', 'a', key_f2, key_enter, pause, key_alt_a, pause, key_alt_a, pause,
                  'k', key_esc});
  EXPECT_EQ(offset_at(5), 2);
  EXPECT_EQ(offset_at(6), 4);
  EXPECT_EQ(status_at_read(7), no_match);  // the third finds nothing
  EXPECT_EQ(offset_at(8), 4);              // and leaves the view
}

TEST_F(SearchTest, CaseFoldingOnlyForLetters) {
  const std::string bytes = std::string("..aBc..\x90.") + "[" + ".";
  const std::string path = make_file(bytes);
  run_loop(path, {key_alt_s, 'A', 'b', 'C', key_f2, 'y', key_enter, pause, key_esc});
  EXPECT_EQ(offset_at(7), 5);
  // Alt-A in the next file folds the case too: AbC finds ABC.
  host_.forget_reads();
  run_loop(make_file("xyz.ABC.", "folded.bin"), {key_alt_a, pause, key_esc});
  EXPECT_EQ(offset_at(1), 7);

  // Without folding the letters must match exactly; byte 0x82 never matches
  // 0x90, nor { its neighbour [.
  for (auto keys : {std::initializer_list<key_code>{key_alt_s, 'A', 'b', 'C', key_f2, 'n',
                                                    key_enter, pause, 'k', key_esc},
                    std::initializer_list<key_code>{key_alt_s, 0x82, key_f2, 'y', key_enter, pause,
                                                    'k', key_esc},
                    std::initializer_list<key_code>{key_alt_s, '{', key_f2, 'y', key_enter, pause,
                                                    'k', key_esc}}) {
    host_.screens_at_read.clear();
    set_defaults(run_state);  // a new run: the dialog opens empty
    run_loop(path, keys);
    EXPECT_EQ(status_at_read(host_.screens_at_read.size() - 2), no_match);
  }
}

TEST_F(SearchTest, OccurrenceAcrossAWindowBoundary) {
  std::string bytes = pattern_bytes(30000);
  for (char& c : bytes) {
    if (c == 'Q') c = '.';
  }
  const std::string needle(45, 'Q');
  bytes.replace(9470, 45, needle);  // 30 bytes before the first window's end
  const std::string path = make_file(bytes);
  host_.keys({key_alt_s});
  for (int i = 0; i < 45; ++i) host_.keys({'Q'});
  run_loop(path, {key_f2, key_enter, pause, key_esc});
  EXPECT_EQ(offset_at(host_.screens_at_read.size() - 1), 9470 + 45);
}

// A 45-byte match whose last byte lies just past each window's end, and
// one across the end of the first block the search reads: each is found,
// and the cursor stands after it.
TEST_F(SearchTest, LongMatchesStraddlingEveryEdge) {
  const std::string needle = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHI";
  ASSERT_EQ(needle.size(), 45u);
  for (const int64_t at : {int64_t{9456}, int64_t{9400 + 9456}, int64_t{3 * 9400 + 9456},
                           int64_t{65536 - 44}, int64_t{65536 - 1}}) {
    SCOPED_TRACE(at);
    std::string bytes(100000, '.');
    bytes.replace(static_cast<size_t>(at), needle.size(), needle);
    const std::string path = make_file(bytes, "straddle" + std::to_string(at));
    host_.screens_at_read.clear();
    host_.keys({key_alt_s});
    host_.text(needle);
    run_loop(path, {key_f2, key_enter, pause, key_esc});
    EXPECT_EQ(offset_at(last_read()), at + 45);
  }
}

// A match lies wholly inside the file: one that ends on its last byte is
// found, and the zeros a window holds past the end take no part.
TEST_F(SearchTest, MatchesEndAtTheFilesEnd) {
  std::string a_to_q;
  for (char c = 'A'; c <= 'Q'; ++c) a_to_q += c;
  const struct {
    const char* what;
    std::string bytes;
    std::vector<key_code> keys;  // up to the search and the pause after it
    int64_t offset;              // where the cursor then stands; -1: no match
  } cases[] = {
      {"ZZ on the last bytes", "....ZZ", {key_alt_s, 'Z', 'Z', key_f2, key_enter}, 6},
      {"Z and two zeros", "....ZZ", {key_alt_s, 'Z', key_alt_z, key_alt_z, key_f2, key_enter}, -1},
      {"hex 00 00 after Q", a_to_q, {key_alt_h, '0', '0', '0', '0', key_enter}, -1},
      {"Q and a zero", a_to_q, {key_alt_s, 'Q', key_alt_z, key_f2, key_enter}, -1},
      {"hex 00 in an empty file", "", {key_alt_h, '0', '0', key_enter}, -1},
      {"hex 00 in an empty file, again",
       "",
       {key_alt_h, '0', '0', key_enter, pause, 'k', key_alt_a},
       -1},
      {"backward from past the end",
       a_to_q,
       {key_pgdn, key_alt_s, key_alt_z, key_f2, key_enter, pause, 'k', key_alt_b},
       -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = make_file(c.bytes);
    set_defaults(run_state);  // a new run: the dialog opens empty
    host_.forget_reads();
    for (key_code k : c.keys) host_.keys({k});
    run_loop(path, {pause, 'k', key_esc});
    const size_t after = host_.screens_at_read.size() - 2;  // as 'k' is read
    if (c.offset < 0) {
      EXPECT_EQ(status_at_read(after), no_match);
    } else {
      EXPECT_EQ(status_at_read(after), "");
      EXPECT_EQ(offset_at(after), c.offset);
    }
  }
}

TEST_F(SearchTest, NoMatchLeavesTheViewAndEmptyFindsNothing) {
  const std::string path = make_file(pattern_bytes(5000));
  run_loop(path, {key_down, key_right, key_alt_s, key_f2, key_enter, pause, 'k', key_esc});
  EXPECT_EQ(status_at_read(5), no_match);
  EXPECT_EQ(offset_at(6), 79);
  EXPECT_EQ(host_.cursors_at_read[6], std::make_pair(3, 6));
  EXPECT_EQ(buzzes(), 1);
  EXPECT_EQ(TestHost::row_text(host_.screens_at_read[6], 9),
            TestHost::row_text(host_.screens_at_read[0], 9));  // the dialog is gone
}

TEST_F(SearchTest, AKeyDuringTheSearchAbortsIt) {
  std::string bytes(200000, '.');
  bytes.replace(150000, 3, "hit");
  const std::string path = make_file(bytes);
  // The key after the case answer is already waiting when the search starts.
  run_loop(path, {key_alt_s, 'h', 'i', 't', key_f2, key_enter, 'x', 'k', key_esc});
  EXPECT_EQ(status_at_read(7), no_match);
  EXPECT_EQ(view_at(last_read()).window, 0);
  EXPECT_EQ(host_.keys_left(), 0u);
}

// The block cursor is back on the byte area however the dialog ends: left
// with F1, Esc at the case question, a search that finds, one that does not.
TEST_F(SearchTest, TheCursorComesBackAfterTheDialog) {
  const std::string path = make_file("..ab..");
  const struct {
    const char* how;
    std::vector<key_code> keys;
  } cases[] = {
      {"F1", {key_alt_s, key_f1}},
      {"Esc at the case question", {key_alt_s, 'a', key_f2, key_esc}},
      {"found", {key_alt_s, 'a', key_f2, key_enter, pause}},
      {"not found", {key_alt_s, 'z', key_f2, key_enter, pause, key_enter}},
  };
  for (const auto& c : cases) {
    host_.forget_reads();
    set_defaults(run_state);  // a new run: the dialog opens empty
    for (key_code k : c.keys) host_.keys({k});
    run_loop(path, {key_right, key_esc});
    EXPECT_EQ(host_.cursor_styles_at_read.back(), cursor_style::block) << c.how;
    EXPECT_EQ(host_.cursor_styles_at_read.at(host_.cursor_styles_at_read.size() - 2),
              cursor_style::block)
        << c.how;
  }
}

// A paste into a dialog's field is typed into it, a character at a time,
// up to the first the field refuses; a line end in it ends nothing. A
// question still drops a paste.
TEST_F(SearchTest, PastesAreTypedIntoTheDialogs) {
  const struct {
    const char* what;
    std::vector<key_code> before;
    const char* pasted;
    std::vector<key_code> after;  // up to the pause after the search or move
    int64_t offset;               // where the cursor then stands
    const char* message;          // on the status line then
    int open = 0;                 // dialogs still open then
  } cases[] = {
      {"go to", {key_alt_g}, "0x7", {key_enter}, 7, ""},
      {"search", {key_alt_s}, "wor", {key_f2, key_enter}, 10, ""},
      {"hex search", {key_alt_h}, "77 6f\n72", {key_enter}, 10, ""},
      {"hex search, run on", {key_alt_h}, "776f72", {key_enter}, 10, ""},
      {"hex search, a letter",
       {key_alt_h},
       "77 q",
       {},
       0,
       "Error, only hex digits 0-9 and A-F, and blanks, are allowed.",
       1},
      {"repetitions", {key_alt_r}, "5x", {}, 0, "Bad entry 'x', only '0123456789' allowed.", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = make_file("Hello, world! 0123");
    set_defaults(run_state);
    host_.forget_reads();
    for (key_code k : c.before) host_.keys({k});
    host_.paste(c.pasted);
    for (key_code k : c.after) host_.keys({k});
    host_.keys({pause, 'k'});
    const size_t read = c.before.size() + 1 + c.after.size();  // as 'k' is read
    // Esc from each dialog still open, and from the editor.
    for (int i = 0; i < c.open; ++i) host_.keys({key_esc});
    run_loop(path, {key_esc});
    EXPECT_EQ(host_.keys_left(), 0u);
    EXPECT_EQ(status_at_read(read), c.message);
    if (c.message[0] == '\0') {
      EXPECT_EQ(offset_at(read), c.offset);
    }
  }

  // At the save question a paste is no answer: the key after it is.
  const std::string path = make_file("abc");
  host_.forget_reads();
  host_.keys({key_f3, 'Q', key_f3, key_esc});
  host_.paste("y");
  run_loop(path, {'n'});
  EXPECT_EQ(status_at_read(5), "Save changes made to the file? Y/N :");  // as n is read
  EXPECT_EQ(read_file(path), "abc");
}

TEST_F(SearchTest, EscAtTheCaseQuestionCancels) {
  const std::string path = make_file("..ab..");
  run_loop(path, {key_alt_s, 'a', 'b', key_f2, key_esc, key_esc});
  EXPECT_EQ(offset_at(5), 0);
  EXPECT_TRUE(host_.writes.empty());
}

// A search reloads the window, so typed bytes are offered for saving first,
// whether the search then finds its string or not.
TEST_F(SearchTest, SearchesOfferToSaveFirst) {
  const char* const question = "Save changes made to the file? Y/N :";
  const std::string found = make_file("abcabc", "found.bin");
  run_loop(found, {key_f3, 'X', key_alt_s, 'c', key_f2, key_enter, 'y', pause, key_f3, key_esc});
  EXPECT_EQ(status_at_read(6), question);
  EXPECT_EQ(read_file(found), "Xbcabc");
  EXPECT_EQ(host_.keys_left(), 0u);  // nothing pending afterwards: no question at Esc
  EXPECT_EQ(offset_at(7), 3);

  host_.screens_at_read.clear();
  const std::string none = make_file("abcabc", "none.bin");
  run_loop(none, {key_f3, 'X', key_alt_s, 'z', key_f2, key_enter, 'n', pause, key_enter, key_f3,
                  key_esc});
  EXPECT_EQ(status_at_read(6), question);
  EXPECT_EQ(status_at_read(7), no_match);
  EXPECT_EQ(TestHost::text_at(host_.screens_at_read.at(8), 2, 5, 1), "a");  // the typed X is gone
  EXPECT_EQ(host_.keys_left(), 0u);
  EXPECT_EQ(read_file(none), "abcabc");

  host_.screens_at_read.clear();
  // cz emptied, c to search for, the dialog left without a search.

  run_loop(found, {key_alt_s, key_alt_b, key_alt_b, 'c', key_f1, key_f3, 'Y', key_alt_a, 'y', pause,
                   key_f3, key_esc});
  EXPECT_EQ(status_at_read(8), question);
  EXPECT_EQ(read_file(found), "Ybcabc");
  EXPECT_EQ(host_.keys_left(), 0u);
}

// What comes while a search runs and is no key leaves it running: a mouse
// report and a paste are dropped, a change of size is laid out once the
// search has put its match on the screen. The next key then acts (Right
// moves on from the match), and the search's line is gone.
TEST_F(SearchTest, AMousePasteOrResizeDuringASearchLeavesItRunning) {
  const std::string path = make_file(std::string(3000, '.') + "NEEDLE" + std::string(100, '.'));
  for (int way = 0; way < 3; ++way) {
    SCOPED_TRACE(way);
    // The dialog opens on the last string: it is emptied first.
    host_.keys({key_alt_s, key_alt_b, key_alt_b, key_alt_b, key_alt_b, key_alt_b, key_alt_b});
    host_.text("NEEDLE");
    host_.keys({key_f2, key_enter});
    if (way == 0) host_.mouse(0, 10, 7);
    if (way == 1) host_.paste("xyz");
    if (way == 2) host_.resize(100, 30);
    host_.keys({pause, key_right, key_esc});
    host_.forget_reads();
    run_loop(path, {});
    EXPECT_EQ(host_.keys_left(), 0u);
    const size_t right = last_read() - 1;  // as Right is read
    EXPECT_EQ(offset_at(right), 3006);
    EXPECT_EQ(offset_at(last_read()), 3007);
    EXPECT_EQ(host_.row_at_read(last_read(), way == 2 ? 30 : 25), "");
    EXPECT_EQ(host_.cols_at_read.at(right), way == 2 ? 100 : 80);
    EXPECT_TRUE(host_.writes.empty());
    host_.terminal_cols = 80;
    host_.terminal_rows = 25;
  }
}

// A search run by a repeated Alt-A lets the repetition go on: Alt-R 3
// Alt-A finds the third match after the cursor.
TEST_F(SearchTest, ARepeatedSearchFindsMatchAfterMatch) {
  const std::string path = make_file("..ab..ab..ab..ab..ab..");
  run_loop(path, {key_alt_s, 'a', 'b', key_f2, key_enter, pause, key_alt_r, '3', key_enter,
                  key_alt_a, pause, key_esc});
  EXPECT_EQ(host_.keys_left(), 0u);
  EXPECT_EQ(offset_at(last_read()), 16);  // after the matches at 2, 6, 10 and 14
}

// A match far past the first blocks read (from 64 KiB up to 1 MiB) is
// found: the search goes on block after block.
TEST_F(SearchTest, AMatchFarPastTheFirstBlockIsFound) {
  const std::string path = make_file(std::string(3000000, '.') + "FAR" + std::string(10, '.'));
  host_.keys({key_alt_s});
  host_.text("FAR");
  host_.keys({key_f2, key_enter, pause, key_esc});
  run_loop(path, {});
  EXPECT_EQ(host_.keys_left(), 0u);
  EXPECT_EQ(offset_at(last_read()), 3000003);
}

// The bytes a UTF-16 search looks for: a code unit a character, in the
// form's order, ASCII letters folded when asked, a code-page glyph as its
// code point (the glyphs of bytes 1 to 31 and 127 too, but for the keys
// typed as control codes); the bytes form is the bytes themselves.
TEST(TextPattern, Utf16OfTypedText) {
  using text_form = session_record::text_form;
  // a, e acute, tab, a box line (U+2500), a smiling face (U+263A), a house
  // (U+2302), Enter
  const uint8_t typed[] = {'a', 0x82, '\t', 0xC4, 1, 127, '\r'};
  const struct {
    text_form form;
    bool fold;
    std::vector<std::pair<int, int>> want;  // value, mask
  } cases[] = {
      {text_form::utf16le,
       false,
       {{0x61, 0},
        {0, 0},
        {0xE9, 0},
        {0, 0},
        {9, 0},
        {0, 0},
        {0x00, 0},
        {0x25, 0},
        {0x3A, 0},
        {0x26, 0},
        {0x02, 0},
        {0x23, 0},
        {13, 0},
        {0, 0}}},
      {text_form::utf16le,
       true,
       {{0x61, 0x20},
        {0, 0},
        {0xE9, 0},
        {0, 0},
        {9, 0},
        {0, 0},
        {0x00, 0},
        {0x25, 0},
        {0x3A, 0},
        {0x26, 0},
        {0x02, 0},
        {0x23, 0},
        {13, 0},
        {0, 0}}},
      {text_form::utf16be,
       true,
       {{0, 0},
        {0x61, 0x20},
        {0, 0},
        {0xE9, 0},
        {0, 0},
        {9, 0},
        {0x25, 0},
        {0x00, 0},
        {0x26, 0},
        {0x3A, 0},
        {0x23, 0},
        {0x02, 0},
        {0, 0},
        {13, 0}}},
      {text_form::bytes,
       true,
       {{0x61, 0x20}, {0x82, 0}, {9, 0}, {0xC4, 0}, {1, 0}, {127, 0}, {13, 0}}},
  };
  for (const auto& c : cases) {
    std::vector<std::pair<int, int>> got;
    for (const pattern_byte& b : text_pattern(typed, 7, c.form, c.fold)) {
      got.emplace_back(b.value, b.mask);
    }
    EXPECT_EQ(got, c.want) << static_cast<int>(c.form) << " fold " << c.fold;
  }
  EXPECT_EQ(most_characters(text_form::utf16be), 22);
}

// F3 in the text dialog looks for the string as UTF-16, little-endian then
// big-endian (the box says which), with the case question as ever; Alt-A
// repeats it; a string too long for UTF-16 keeps the bytes form.
TEST_F(SearchTest, Utf16TextSearch) {
  std::string bytes(300, '.');
  const std::string le("h\0e\0l\0l\0o\0", 10), be("\0H\0E\0L\0L\0O", 10);
  bytes.replace(40, 5, "hello");
  bytes.replace(100, 10, le);
  bytes.replace(200, 10, be);
  bytes.replace(250, 10, le);
  const std::string path = make_file(bytes);
  host_.keys({key_alt_s});
  host_.text("hello");
  host_.keys({key_f3, key_f2, 'n', key_enter, pause, key_alt_a, pause, key_alt_s, key_f3, key_f2,
              'y', key_enter, pause, 'k', key_alt_s, key_f3});
  host_.text(std::string(18, 'x'));
  host_.keys({key_f3, key_f1, key_esc});
  run_loop(path, {});
  const auto& box = host_.screens_at_read.at(7);  // as F2 is read
  EXPECT_EQ(TestHost::text_at(box, 26, 7, 26), " Search for UTF-16LE Text ");
  EXPECT_EQ(TestHost::text_at(box, 17, 8, 38), "Enter search string (UTF-16LE Format):");
  EXPECT_EQ(offset_at(10), 110);                   // after the first little-endian hello
  EXPECT_EQ(offset_at(11), 260);                   // Alt-A: the next
  const auto& big = host_.screens_at_read.at(13);  // the second F2
  EXPECT_EQ(TestHost::text_at(big, 26, 7, 26), " Search for UTF-16BE Text ");
  // Folded, big-endian, from the cursor at 260: the HELLO at 200 is behind.
  EXPECT_EQ(status_at_read(16), no_match);
  // F3 back to the bytes form, 23 characters: too many for UTF-16.
  EXPECT_EQ(TestHost::text_at(host_.screens_at_read.at(19), 28, 7, 23), " Search for ASCII Data ");
  EXPECT_EQ(status_at_read(38), "Error, UTF-16 takes 22 characters at most.");
}

// Alt-N counts the last search's matches, each starting where the one
// before ends (as Alt-A finds them), marks them in the window while the
// search stands, and Alt-A and Alt-B then say which match they found; with
// a range marked it counts in the range.
TEST_F(SearchTest, CountAndMarkTheMatches) {
  std::string bytes(300, '.');
  bytes.replace(10, 5, "ababa");  // ab at 10 and 12; aba at 10 and 12 overlap
  bytes.replace(100, 2, "ab");
  bytes.replace(250, 2, "ab");
  const std::string path = make_file(bytes);
  host_.keys({key_alt_n, key_alt_s, 'a', 'b', key_f2, 'n', key_enter, pause, key_alt_n, pause,
              key_alt_a, pause, key_alt_a, pause, key_alt_b, pause, key_alt_s, key_f1, key_esc});
  run_loop(path, {});
  EXPECT_EQ(status_at_read(1), "Nothing to count: no search yet, Alt-S or Alt-H first!!");
  EXPECT_EQ(status_at_read(7), "");  // found at 10, nothing counted
  EXPECT_EQ(status_at_read(8), "4 matches in the file, marked");
  const uint8_t mark = 0x60, plain = colours.normal;
  const auto attr = [this](size_t read, int64_t offset) {
    return TestHost::attr_at(host_.screens_at_read.at(read), 2 + static_cast<int>(offset % 78),
                             5 + static_cast<int>(offset / 78));
  };
  EXPECT_EQ(attr(8, 10), mark);
  EXPECT_EQ(attr(8, 13), mark);
  EXPECT_EQ(attr(8, 14), plain);  // the a after the last ab
  EXPECT_EQ(attr(8, 101), mark);
  EXPECT_EQ(attr(8, 9), plain);
  EXPECT_EQ(status_at_read(9), "match 2 of 4");   // Alt-A from 12
  EXPECT_EQ(status_at_read(10), "match 3 of 4");  // at 100
  EXPECT_EQ(status_at_read(11), "match 2 of 4");  // Alt-B: back to 12
  // A new search: the marks go.
  EXPECT_EQ(attr(last_read(), 10), plain);

  // In a range: 11 to 150 holds two of them, the ab at 12 and at 100;
  // the one at 10 starts before it.
  host_.forget_reads();
  host_.keys({key_alt_g, '1', '1', key_enter, key_alt_m, key_alt_g, '1', '5', '0', key_enter,
              key_alt_n, pause, key_esc});
  run_loop(path, {});
  EXPECT_EQ(status_at_read(11), "2 matches in the range, marked");
  EXPECT_EQ(attr(11, 100), mark);
  EXPECT_EQ(attr(11, 10), plain);
  EXPECT_EQ(attr(11, 250), plain);
}

// Esc stops a count and gives the count so far; a file without the
// search's bytes has none.
TEST_F(SearchTest, ACountStoppedOrEmpty) {
  std::string bytes(3 * 1048576, '.');
  for (size_t at = 0; at + 1 < bytes.size(); at += 1000) bytes.replace(at, 2, "ab");
  const std::string path = make_file(bytes);
  host_.keys({key_alt_s, 'a', 'b', key_f2, 'n', key_enter, pause, key_alt_n});
  host_.no_key_for_looks(1);
  host_.keys({key_esc, key_alt_a, pause, key_esc});
  run_loop(path, {});
  // One MiB read: the matches that start in it, all but one byte of it.
  EXPECT_EQ(status_at_read(8), "Stopped: 1049 matches in the first 1048575 bytes of the file");
  EXPECT_EQ(status_at_read(9), "match 2 of 1049");  // Alt-A from 2: the ab at 1000

  // Counted to the end, the match in the third MiB is named by reading from
  // the count's last step before it, not from the start.
  host_.forget_reads();
  host_.keys({key_alt_n, pause, key_alt_g});
  host_.text("3000000");
  host_.keys({key_enter});
  int64_t before = 0;
  host_.key_source = [&]() -> std::optional<key_code> {
    host_.key_source = nullptr;
    before = host_.bytes_read;
    host_.keys({key_alt_a, pause, key_esc});
    return std::nullopt;
  };
  run_loop(path, {});
  EXPECT_EQ(status_at_read(last_read()), "match 3001 of 3146");
  EXPECT_LT(host_.bytes_read - before, 1536 * 1024);  // not the 3 MB before it
  host_.forget_reads();
  run_loop(make_file("xyz", "none.bin"), {key_alt_n, pause, key_esc});
  EXPECT_EQ(status_at_read(1), "No match in the file");
}

// Up and Down in the search fields bring back the run's earlier searches
// of their kind, then what was typed; past either end the buzz.
TEST_F(SearchTest, EarlierSearchesComeBack) {
  const std::string path = make_file("........");
  host_.keys({key_alt_s});
  host_.text("one");
  host_.keys({key_f2, 'n', key_enter, pause, 'k', key_alt_s, key_alt_b, key_alt_b, key_alt_b});
  host_.text("two");
  host_.keys({key_f2, 'n', key_enter, pause, 'k', key_alt_h});
  host_.text("41?2");
  host_.keys({key_enter, pause, 'k', key_alt_s, key_alt_b});
  // Up, Up, Up (none left), Down, Down (what was typed), Down (none).
  host_.keys({key_up, key_up, key_up, key_down, key_down, key_down, key_f1, key_alt_h, key_alt_b,
              key_alt_b, key_up, key_esc, key_esc});
  run_loop(path, {});
  const auto echo = [this](size_t read) {
    return TestHost::text_at(host_.screens_at_read.at(read), 17, 9, 4);
  };
  ASSERT_EQ(echo(28), "A   ");  // the hex search's bytes, one taken back
  EXPECT_EQ(echo(29), "two ");
  EXPECT_EQ(echo(30), "one ");
  EXPECT_EQ(echo(31), "one ");
  EXPECT_EQ(echo(32), "two ");
  EXPECT_EQ(echo(33), "A   ");
  EXPECT_EQ(echo(34), "A   ");
  EXPECT_EQ(host_.tones.size(), 5u);  // three searches found nothing; the third Up, Down
  // The hex field brings back 41 ?2, emptied first.
  EXPECT_EQ(TestHost::text_at(host_.screens_at_read.at(39), 17, 12, 6), "41 ?2 ");
}

// Alt-Q replaces the last search's matches from the cursor, asking at each:
// Y makes typed bytes (bright, Alt-U takes them back, written after the
// save question), N skips, Esc stops; A asks once with the count and writes
// the rest straight to the file with one flush. ?? keeps a byte.
TEST_F(SearchTest, ReplaceTheMatches) {
  const std::string bytes = "xx abc yy abc zz abc ww abc";
  const auto search_abc = [this] {
    set_defaults(run_state);  // a new run: the dialog opens empty
    host_.keys(
        {key_alt_s, 'a', 'b', 'c', key_f2, 'n', key_enter, pause, key_home, key_f3, key_alt_q});
  };
  // Y, N, Y, Esc; then the save question's Y.
  std::string path = make_file(bytes, "ynye.bin");
  search_abc();
  host_.text("414243");
  host_.keys({key_enter, 'y', 'n', 'y', key_esc, key_f3, key_esc, 'y'});
  run_loop(path, {});
  EXPECT_EQ(read_file(path), "xx ABC yy abc zz ABC ww abc");
  EXPECT_EQ(host_.writes, (std::vector<int64_t>{3, 3}));
  bool said = false;
  for (size_t i = 0; i < host_.screens_at_read.size(); ++i) {
    said |= status_at_read(i) == "Replaced 2 matches";
  }
  EXPECT_TRUE(said);

  // Y, then Alt-U three times: nothing is left to write.
  host_.writes.clear();
  path = make_file(bytes, "undo.bin");
  search_abc();
  host_.text("414243");
  host_.keys({key_enter, 'y', key_esc, key_alt_u, key_alt_u, key_alt_u, key_f3, key_esc});
  run_loop(path, {});
  EXPECT_EQ(read_file(path), bytes);
  EXPECT_TRUE(host_.writes.empty());

  // A at the first: the count asked about, all written with one flush; ??
  // keeps the b.
  host_.writes.clear();
  host_.syncs = 0;
  host_.forget_reads();
  path = make_file(bytes, "all.bin");
  search_abc();
  host_.text("41??43");
  host_.keys({key_enter, 'a', pause, 'y', pause, key_f3, key_esc});
  run_loop(path, {});
  EXPECT_EQ(read_file(path), "xx AbC yy AbC zz AbC ww AbC");
  EXPECT_EQ(host_.syncs, 1);
  EXPECT_EQ(host_.writes, (std::vector<int64_t>{3, 3, 3, 3}));
  bool asked = false, done = false;
  for (size_t i = 0; i < host_.screens_at_read.size(); ++i) {
    asked |= TestHost::row_text(host_.screens_at_read[i], 25)
                 .find("Replace 4 matches in the file? Y/N :") != std::string::npos;
    done |= status_at_read(i) == "Replaced 4 matches";
  }
  EXPECT_TRUE(asked);
  EXPECT_TRUE(done);
  // The first match was marked as a range while it was asked about; the
  // window shows the bytes written.
  bool marked = false;
  for (size_t i = 0; i < host_.screens_at_read.size(); ++i) {
    marked |= host_.row_at_read(i, 1).find(" Sel 3+3 ") != std::string::npos;
  }
  EXPECT_TRUE(marked);
  EXPECT_EQ(TestHost::text_at(host_.screens_at_read.at(last_read()), 2, 5, 27),
            "xx AbC yy AbC zz AbC ww AbC");
}

// A replacement of another length, no search yet, VIEW mode: refused.
TEST_F(SearchTest, ReplaceRefusals) {
  const std::string path = make_file("xx abc yy");
  host_.keys({key_f3, key_alt_q, key_f3, key_alt_s, 'a', 'b', 'c', key_f2, 'n', key_enter, pause,
              key_alt_q, key_f3, key_alt_q});
  host_.text("4142");
  host_.keys({key_enter, key_ctrl_pgup, key_alt_q});
  host_.text("414243");
  host_.keys({key_enter, 'a', pause, 'n', key_f3, key_esc});
  run_loop(path, {});
  EXPECT_EQ(status_at_read(2), "Nothing to replace: no search yet, Alt-S or Alt-H first!!");
  EXPECT_EQ(status_at_read(11), "No editing allowed in VIEW mode!!");
  EXPECT_EQ(status_at_read(18), "Error, the replacement must be 3 bytes, as long as the matches!!");
  // A, then N at the count's question: nothing written.
  EXPECT_EQ(status_at_read(last_read() - 1), "Replaced 0 matches");
  EXPECT_EQ(read_file(path), "xx abc yy");
}

// A search started with a range marked looks in it from then on: the range
// is unmarked, the frame's edge shows it, Alt-A stays in it and says so; a
// search started without one looks in the whole file again.
TEST_F(SearchTest, ASearchInARangeLooksOnlyThere) {
  std::string bytes(300, '.');
  for (const size_t at : {10, 100, 250}) bytes.replace(at, 2, "ab");
  const std::string path = make_file(bytes);
  host_.keys({key_alt_g, '5',       '0',       key_enter, key_alt_m, key_alt_g, '2',
              '0',       '0',       key_enter, key_alt_s, 'a',       'b',       key_f2,
              'n',       key_enter, pause,     key_alt_a, pause,     'k',       key_alt_s,
              key_f2,    'n',       key_enter, pause,     key_esc});
  run_loop(path, {});
  EXPECT_EQ(offset_at(16), 102);  // the ab at 100, inside 50..200
  EXPECT_NE(host_.row_at_read(16, 1).find(" In 50+151 "), std::string::npos)
      << host_.row_at_read(16, 1);
  EXPECT_EQ(status_at_read(17), "No Match found in the range, press any key to continue.");
  EXPECT_EQ(offset_at(last_read()), 252);  // the whole file again
  EXPECT_EQ(host_.row_at_read(last_read(), 1).find(" In "), std::string::npos);

  // Alt-A with a range marked looks in it too, from its start.
  host_.forget_reads();
  host_.keys({key_alt_g, '9', '0', key_enter, key_alt_m, key_alt_g, '1', '2', '0', key_enter,
              key_alt_a, pause, key_esc});
  run_loop(path, {});
  EXPECT_EQ(offset_at(last_read()), 102);
}

// Matches across the edges of the blocks read and at the file's last byte
// are counted and replaced; an empty file has none; a write that fails
// while all are written stops the replace and says where.
TEST_F(SearchTest, CountAndReplaceAllAtTheEdges) {
  std::string bytes(3 * 1048576, '.');
  const std::vector<size_t> at = {0, 1048574, 2097150, 3 * 1048576 - 4};
  for (const size_t a : at) bytes.replace(a, 4, "abcd");
  std::string path = make_file(bytes);
  host_.keys({key_alt_h});
  host_.text("61626364");
  host_.keys({key_enter, pause, key_alt_n, pause, key_ctrl_pgup, key_f3, key_alt_q});
  host_.text("41424344");
  host_.keys({key_enter, 'a', pause, 'y', pause, key_f3, key_esc});
  run_loop(path, {});
  std::string want = bytes;
  for (const size_t a : at) want.replace(a, 4, "ABCD");
  EXPECT_TRUE(read_file(path) == want);
  EXPECT_EQ(status_at_read(11), "4 matches in the file, marked");

  host_.forget_reads();
  host_.keys({key_alt_n, pause, key_f3, key_alt_q});
  host_.text("41424344");
  host_.keys({key_enter, pause, key_f3, key_esc});
  run_loop(make_file("", "empty.bin"), {});
  EXPECT_EQ(status_at_read(1), "No match in the file");
  EXPECT_EQ(status_at_read(last_read() - 1), "No more matches: 0 replaced");

  // More matches than a replace keeps between its count and its writes:
  // those past them are found again; adjacent ones go in one write.
  host_.writes.clear();
  set_defaults(run_state);
  path = make_file(std::string(1048576 + 100, 'a'), "many.bin");
  host_.keys({key_alt_h, '6', '1', key_enter, pause, key_ctrl_pgup, key_f3, key_alt_q, '6', '2',
              key_enter, 'a', pause, 'y', pause, key_f3, key_esc});
  run_loop(path, {});
  EXPECT_TRUE(read_file(path) == std::string(1048576 + 100, 'b'));
  EXPECT_LE(host_.writes.size(), 3u);

  // A write fails while all are written, and is ignored at the prompt.
  set_defaults(run_state);
  install_critical_handler();
  host_.forget_reads();
  path = make_file("xx abcd yy abcd", "failing.bin");
  host_.keys({key_alt_h});
  host_.text("61626364");
  host_.keys({key_enter, pause, key_ctrl_pgup, key_f3, key_alt_q});
  host_.text("41424344");
  host_.keys({key_enter, 'a', pause, 'y', pause, 'i', key_enter, key_f3, key_esc});
  host_.failing_writes = 1;
  run_loop(path, {});
  set_critical_handler(nullptr);
  EXPECT_EQ(status_at_read(last_read() - 1),
            "The write stopped: the write to the file failed at offset 3!!");
  EXPECT_EQ(read_file(path), "xx abcd yy abcd");
}

// A's count of the matches left shows its progress; a key other than Esc
// is refused and answers no question, and Esc stops the count with nothing
// written.
TEST_F(SearchTest, TheCountBeforeReplacingAllShowsItsProgressAndStopsAtEsc) {
  std::string bytes(3 * 1048576, '.');
  for (size_t at = 0; at + 1 < bytes.size(); at += 1000) bytes.replace(at, 2, "ab");
  const std::string path = make_file(bytes);
  host_.keys(
      {key_alt_s, 'a', 'b', key_f2, 'n', key_enter, pause, key_ctrl_pgup, key_f3, key_alt_q});
  host_.text("4142");
  host_.keys({key_enter, 'a'});
  host_.no_key_for_looks(1);
  host_.keys({'y', key_esc, key_f3, key_esc});
  run_loop(path, {});
  EXPECT_TRUE(read_file(path) == bytes);
  EXPECT_TRUE(host_.writes.empty());
  // The y, refused while the count works.
  size_t asked = 0;
  while (asked < host_.screens_at_read.size() &&
         status_at_read(asked) != "Replace this match? Y/N/A (all the rest), Esc stops :") {
    ++asked;
  }
  ASSERT_LT(asked, host_.screens_at_read.size());
  const auto buzzes = std::count_if(host_.tones.begin(), host_.tones.end(), [&](const auto& t) {
    return t.kind == sound_kind::error_buzz && t.start_ms >= host_.times_at_read.at(asked);
  });
  EXPECT_EQ(buzzes, 1);
  // The y and the Esc come after the first MiB's step.
  EXPECT_EQ(status_at_read(last_read() - 2),
            "Counting matches: 1048575 of 3145728 bytes, Esc stops");
  EXPECT_EQ(status_at_read(last_read() - 1), "Replaced 0 matches");
}

// Leaving at the device-error prompt while all are written keeps the
// matches before the failing write replaced, says where the write stopped,
// and leaves its journal for the next start to offer the old bytes back.
TEST_F(SearchTest, ExitAtADeviceErrorDuringAReplaceOfAllSaysHowFarItGot) {
  const std::string path = make_file("xx abcd yy abcd zz abcd");
  EXPECT_EXIT(
      {
        install_critical_handler();
        host_.keys({key_alt_h});
        host_.text("61626364");
        host_.keys({key_enter, pause, key_ctrl_pgup, key_f3, key_alt_q});
        host_.text("41424344");
        host_.keys({key_enter, 'a', pause, 'y', pause, 'e', key_enter});
        host_.writes_before_failing = 1;
        host_.failing_writes = 1;
        run_loop(path, {});
      },
      ::testing::ExitedWithCode(exit_device_abort),
      "morva: the replace stopped at a device error in the matches from offset 3: the next "
      "start offers the old bytes back\n");
  EXPECT_EQ(read_file(path), "xx ABCD yy abcd zz abcd");
}

// A search limited to a range limits the replace too: one by one or all,
// started before the range or inside it, no match outside it is offered,
// counted or written.
TEST_F(SearchTest, AReplaceKeepsToTheRangeTheSearchLooksIn) {
  struct replace_case {
    const char* start;  // the cursor's offset when Alt-Q comes
    bool all;           // A at the first match offered, else Y at each
    std::vector<size_t> replaced;
  };
  const replace_case cases[] = {
      {"0", false, {30, 50}},
      {"0", true, {30, 50}},
      {"40", false, {50}},
      {"40", true, {50}},
  };
  for (const auto& c : cases) {
    std::string bytes(100, '.');
    for (const size_t at : {10, 30, 50, 70}) bytes.replace(at, 2, "ab");
    const std::string path = make_file(bytes, std::string("range_") + c.start + ".bin");
    set_defaults(run_state);
    host_.forget_reads();
    // The range 25..55, searched: the search stands in it from then on.
    host_.keys({key_alt_g, '2', '5', key_enter, key_alt_m, key_alt_g, '5', '5', key_enter,
                key_alt_s, 'a', 'b', key_f2, 'n', key_enter, pause, key_alt_g});
    host_.text(c.start);
    host_.keys({key_enter, key_f3, key_alt_q, '4', '1', '4', '2', key_enter});
    if (c.all) {
      host_.keys({'a', pause, 'y', pause});
    } else {
      for (size_t i = 0; i < c.replaced.size(); ++i) host_.keys({'y'});
    }
    host_.keys({key_f3, key_esc, 'y'});
    run_loop(path, {});
    std::string want = bytes;
    for (const size_t at : c.replaced) want.replace(at, 2, "AB");
    EXPECT_EQ(read_file(path), want) << "from " << c.start << (c.all ? ", all" : ", one by one");
    bool asked = false;
    for (size_t i = 0; i < host_.screens_at_read.size(); ++i) {
      asked |= TestHost::row_text(host_.screens_at_read[i], 25)
                   .find("Replace " + std::to_string(c.replaced.size()) +
                         " matches in the file? Y/N :") != std::string::npos;
      EXPECT_EQ(host_.row_at_read(i, 1).find(" Sel 10+2 "), std::string::npos);
      EXPECT_EQ(host_.row_at_read(i, 1).find(" Sel 70+2 "), std::string::npos);
    }
    EXPECT_EQ(asked, c.all);
  }
}

// Replacements typed with Y and then given up at the save question are not
// counted as replaced; those the save wrote are.
TEST_F(SearchTest, TheReplaceCountsWhatTheFileHolds) {
  for (const char save : {'n', 'y'}) {
    std::string bytes(6000, '.');
    for (const size_t at : {10, 20, 5000}) bytes.replace(at, 2, "ab");
    const std::string path = make_file(bytes, std::string("count_") + save + ".bin");
    set_defaults(run_state);
    host_.forget_reads();
    // Y at the two matches on the screen; the third lies off it, so the
    // save question comes; then N at the third.
    host_.keys({key_alt_s, 'a',       'b',   key_f2, 'n',   key_enter, pause,     key_ctrl_pgup,
                key_f3,    key_alt_q, '4',   '1',    '4',   '2',       key_enter, 'y',
                'y',       save,      pause, 'n',    pause, key_f3,    key_esc});
    run_loop(path, {});
    std::string want = bytes;
    if (save == 'y') {
      want.replace(10, 2, "AB");
      want.replace(20, 2, "AB");
    }
    EXPECT_EQ(read_file(path), want);
    EXPECT_EQ(status_at_read(last_read() - 1),
              save == 'y' ? "No more matches: 2 replaced" : "No more matches: 0 replaced");
  }
}

// With the matches counted, Alt-B steps back through the matches the count
// counted, each starting where the one before it ends, as Alt-A steps
// forward through them: overlapping ones are not stepped on, "match k of
// n" is true for each, and a stretch of the file without a match is
// passed.
TEST_F(SearchTest, BackwardStepsThroughTheCountedMatches) {
  struct back_case {
    const char* what;
    std::string bytes;
    const char* hex;    // the search
    const char* range;  // "FIRST LAST" marked before the search, or none
    bool count;
    int64_t counted;             // the count's matches
    int64_t number;              // the first Alt-B's match's
    std::vector<int64_t> found;  // each Alt-B's match, from the file's end
    std::string after;           // what the Alt-B after the last says
  };
  std::string sparse(3 * 1048576, '.');
  for (const size_t at : {100u, 200u, 3 * 1048576u - 100}) sparse.replace(at, 2, "ab");
  const std::string as = "xx" + std::string(10, 'A') + "yy";
  const std::string none = "No Match found, press any key to continue.";
  const std::string none_in_range = "No Match found in the range, press any key to continue.";
  const back_case cases[] = {
      {"overlapping, counted", as, "414141", nullptr, true, 3, 3, {8, 5, 2}, none},
      // The cursor on the last byte follows the match at 6: it is skipped.
      {"to the file's first byte",
       std::string(10, 'A'),
       "414141",
       nullptr,
       true,
       3,
       2,
       {3, 0},
       none},
      {"steps with no match passed",
       sparse,
       "6162",
       nullptr,
       true,
       3,
       3,
       {3 * 1048576 - 100, 200, 100},
       none},
      {"counted in a range, to its first byte",
       as,
       "414141",
       "2 9",
       true,
       2,
       2,
       {5, 2},
       none_in_range},
      {"not counted: the nearest, overlapping", as, "414141", nullptr, false, 0, 0, {9, 8, 7}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = make_file(c.bytes, "back.bin");
    set_defaults(run_state);
    host_.forget_reads();
    if (c.range != nullptr) {
      const std::string r = c.range;
      host_.keys({key_alt_g});
      host_.text(r.substr(0, r.find(' ')));
      host_.keys({key_enter, key_alt_m, key_alt_g});
      host_.text(r.substr(r.find(' ') + 1));
      host_.keys({key_enter});
    }
    host_.keys({key_alt_h});
    host_.text(c.hex);
    host_.keys({key_enter, pause});
    if (c.count) host_.keys({key_alt_n, pause});
    host_.keys({key_ctrl_pgdn});
    const size_t steps = c.found.size() + (c.after.empty() ? 0 : 1);
    for (size_t i = 0; i < steps; ++i) host_.keys({key_alt_b, pause, key_enter});
    host_.keys({key_esc});
    run_loop(path, {});
    const int64_t length = static_cast<int64_t>(std::strlen(c.hex) / 2);
    // Each Alt-B's result is on the screen as the Enter after it is read.
    size_t read = last_read() - 2 * steps + 1;
    for (size_t k = 0; k < c.found.size(); ++k, read += 2) {
      EXPECT_EQ(offset_at(read), c.found[k] + length) << "Alt-B " << k + 1;
      const int64_t number = c.number - static_cast<int64_t>(k);
      EXPECT_EQ(
          status_at_read(read),
          c.count ? "match " + std::to_string(number) + " of " + std::to_string(c.counted) : "");
    }
    if (!c.after.empty()) {
      EXPECT_EQ(status_at_read(read), c.after);
    }
  }
}

// A glyph of bytes 1 to 31 or 127 typed or pasted into the UTF-16 search
// stands for the character it shows, not for the control code.
TEST_F(SearchTest, AGlyphTypedInTheUtf16SearchIsTheCharacterItShows) {
  std::string bytes(100, '.');
  bytes.replace(20, 2, std::string("\x01\x00", 2));  // U+0001
  bytes.replace(50, 2, "\x3A\x26");                  // U+263A, the smiling face
  const std::string path = make_file(bytes);
  for (const bool pasted : {false, true}) {
    set_defaults(run_state);
    host_.forget_reads();
    host_.keys({key_alt_s});
    if (pasted) {
      host_.paste("\u263A");
    } else {
      host_.typed("\u263A");
    }
    host_.keys({key_f3, key_f2, 'n', key_enter, pause, key_esc});
    run_loop(path, {});
    EXPECT_EQ(offset_at(last_read()), 52) << (pasted ? "pasted" : "typed");
  }
}

}  // namespace
}  // namespace morva
