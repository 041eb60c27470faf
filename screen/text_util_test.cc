/*
 * Checks the string operations mostly through tables of inputs and wanted results, which a loop
 * runs and labels when one fails. Operations that edit in place get a fresh copy for each table
 * case, while the trimming test hands one buffer from call to call, so the order of its calls
 * matters.
 */
#include "screen/text_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace morva {
namespace {

// The three justifying functions share one signature, so op lets a single table and loop drive
// them all.
struct layout_case {
  const char* name;
  char* (*op)(const char*, char*, int);
  const char* src;
  int width;
  const char* want;
};

TEST(TextUtil, LayoutInAWidth) {
  const layout_case cases[] = {
      {"centre odd blank goes right", centre_text, "abc", 8, "  abc   "},
      {"centre cut to width", centre_text, "abc", 2, "ab"},
      {"centre exact", centre_text, "abc", 3, "abc"},
      {"centre title label", centre_text, "X", 3, " X "},
      {"left pads", left_justify, "ab", 4, "ab  "},
      {"left keeps first", left_justify, "abcde", 3, "abc"},
      {"right pads", right_justify, "ab", 4, "  ab"},
      {"right keeps last", right_justify, "abcde", 3, "cde"},
      {"right of empty", right_justify, "", 4, "    "},
  };
  for (const auto& c : cases) {
    // Must hold the widest case plus its NUL, 8 + 1 bytes here.
    char dst[32];
    EXPECT_STREQ(c.op(c.src, dst, c.width), c.want) << c.name;
  }
}

TEST(TextUtil, RepeatAndSubstring) {
  char dst[32];
  EXPECT_STREQ(repeat_text("ab", dst, 3), "ababab");
  EXPECT_STREQ(repeat_text("ab", dst, 0), "");
  EXPECT_STREQ(repeat_text("", dst, 5), "");

  const struct {
    int start, count;
    const char* want;
  } cases[] = {
      {1, 99, "hello"}, {2, 3, "ell"}, {5, 3, "o"}, {6, 1, ""}, {9, 1, ""}, {2, 0, ""},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(substring("hello", c.start, c.count, dst), c.want) << c.start << "," << c.count;
  }
}

TEST(TextUtil, TrimmingTreatsControlBytesAsBlanksAndKeepsHighBytes) {
  // The literal is split after \x01 because a and b are hex digits and would be read into the
  // escape.
  char s[32] =
      " \t\x01"
      "ab\xB0 c\t \x1F";
  EXPECT_STREQ(trim_trailing(s),
               " \t\x01"
               "ab\xB0 c");
  // Starts from what trim_trailing left in s; the blank before c is inside the text and stays
  // until remove_blanks.
  EXPECT_STREQ(trim_leading(s), "ab\xB0 c");
  EXPECT_STREQ(remove_blanks(s),
               "ab\xB0"
               "c");

  char blanks[8] = " \t \n";
  EXPECT_STREQ(trim_trailing(blanks), "");
  char blanks2[8] = " \t \n";
  EXPECT_STREQ(trim_leading(blanks2), "");
  char empty[4] = "";
  EXPECT_STREQ(trim_trailing(empty), "");
}

TEST(TextUtil, HasTextAndCharPos) {
  EXPECT_EQ(has_text(" \t  \t"), 0);
  EXPECT_EQ(has_text(""), 0);
  EXPECT_EQ(has_text("\xB0"), 1);
  EXPECT_EQ(has_text("  x "), 1);
  EXPECT_EQ(char_pos('c', "abcabc"), 3);
  EXPECT_EQ(char_pos('z', "abc"), 0);
  EXPECT_EQ(char_pos('\0', "abc"), 0);
  EXPECT_EQ(char_pos('a', ""), 0);
}

// Cases on both sides of the end: in "abcd" position 4 still deletes, 5 changes nothing, and a
// count of 9 from 3 stops at the end.
TEST(TextUtil, DeleteAt) {
  const struct {
    const char* s;
    int pos, count;
    const char* want;
  } cases[] = {
      {"abcdef", 2, 2, "adef"}, {"abcd", 1, 4, ""},  // all of it
      {"abcd", 3, 9, "ab"},                          // to the end and beyond
      {"abcd", 5, 1, "abcd"},   {"abcd", 9, 1, "abcd"}, {"abcd", 4, 1, "abc"},
  };
  for (const auto& c : cases) {
    char s[16];
    std::strcpy(s, c.s);
    delete_at(s, c.pos, c.count);
    EXPECT_STREQ(s, c.want) << c.s << " " << c.pos << " " << c.count;
  }
}

// Position 5 is one past "abcd", where both append; at 7 insert_at falls back to 5 while
// overlay_at first writes two blanks.
TEST(TextUtil, InsertAndOverlay) {
  const struct {
    const char* src;
    const char* dst;
    int pos;
    const char* insert_want;
    const char* overlay_want;
  } cases[] = {
      {"XY", "abcd", 1, "XYabcd", "XYcd"},     {"XY", "abcd", 3, "abXYcd", "abXY"},
      {"XY", "abcd", 4, "abcXYd", "abcXY"},    {"XY", "abcd", 5, "abcdXY", "abcdXY"},
      {"XY", "abcd", 7, "abcdXY", "abcd  XY"},  // insert appends; overlay pads
      {"X", "abcd", 2, "aXbcd", "aXcd"},
  };
  for (const auto& c : cases) {
    char s[32];
    std::strcpy(s, c.dst);
    insert_at(c.src, s, c.pos);
    EXPECT_STREQ(s, c.insert_want) << "insert at " << c.pos;
    // insert_at has changed s, so the overlay needs dst copied in again.
    std::strcpy(s, c.dst);
    EXPECT_STREQ(overlay_at(c.src, s, c.pos), c.overlay_want) << "overlay at " << c.pos;
  }
}

// "aab" in "aaab" fails on the third letter of the first try and must start again one letter on,
// giving 2.
TEST(TextUtil, FindText) {
  const struct {
    const char* pattern;
    const char* text;
    int fold;
    int want;
  } cases[] = {
      {"abc", "xxABCabc", 0, 6},
      {"abc", "xxABCabc", 1, 3},
      {"abc", "xxABCabc", 0x100, 6},  // only the low byte of fold counts
      {"aab", "aaab", 0, 2},
      {"long", "lon", 0, 0},
      {"", "text", 0, 0},
      {"a", "", 0, 0},
      {"\x82", "\x90\x82", 1, 2},  // bytes above 127 are not folded
      {"[", "{", 1, 0},            // nor anything but letters
      {"end", "the end", 0, 5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(find_text(c.pattern, c.text, c.fold), c.want) << c.pattern << " in " << c.text;
  }
}

// The characters just outside the ranges are tried, '/' and ':' around the digits and those before
// A and a, where a wrong bound would show.
TEST(TextUtil, HexDigitValues) {
  const std::pair<int, int> cases[] = {{'0', 0},  {'9', 9},   {'a', 10}, {'f', 15}, {'A', 10},
                                       {'F', 15}, {'g', -1},  {'G', -1}, {'/', -1}, {':', -1},
                                       {'@', -1}, {'`', -1},  {' ', -1}, {0, -1},   {0xE0, -1}};
  for (auto [c, want] : cases) EXPECT_EQ(hex_digit_value(c), want) << c;
}

}  // namespace
}  // namespace morva
