#include "screen/shown_text.h"

#include <gtest/gtest.h>

#include <string>

namespace morva {
namespace {

TEST(ShownText, ValidUtf8AsCharactersAnyOtherByteAsItsGlyph) {
  const struct {
    std::string name;
    std::string cells;
  } cases[] = {
      {"plain.bin", "plain.bin"},
      {"\xC3\xBC.bin", "\x81.bin"},  // ü: one cell, its glyph
      {"\xC5\x82\xC3\xB3"
       "d\xC5\xBA",
       "\xA8\xA2"
       "d\xA8"},                                 // łódź: ł and ź have no glyph
      {"\xF0\x9F\x98\x80", "\xA8"},              // a four-byte character
      {"nl\n", "nl\n"},                          // a control byte: its glyph
      {"\xFF\xFE", "\xFF\xFE"},                  // not UTF-8
      {"\xC0\xAF", "\xC0\xAF"},                  // overlong
      {"\xED\xA0\x80", "\xED\xA0\x80"},          // a surrogate
      {"\xF4\x90\x80\x80", "\xF4\x90\x80\x80"},  // past U+10FFFF
      {"ab\xC3", "ab\xC3"},                      // cut short at the end
      {"\xC3(", "\xC3("},                        // not followed by a continuation
      {"\xF0\x90\x80\xA1", "\xA8"},              // U+10021: no glyph, not '!'
      {"\xF0\x9F\x98\x80x", "\xA8x"},            // four bytes, and no more
      {"\xEF\xBF\xBD", "\xA8"},                  // U+FFFD: the last lead of three
      {"\xF5\x80\x80\x80", "\xF5\x80\x80\x80"},  // no lead byte past F4
      {"\xF1\x28\x80\x80", "\xF1\x28\x80\x80"},  // its second byte no continuation
  };
  for (const auto& c : cases) EXPECT_EQ(shown_text(c.name), c.cells) << c.name;
  EXPECT_EQ(split_characters("a\xC3\xBC\xFF").size(), 3u);
}

TEST(ShownText, Utf8OfEachLength) {
  const std::u32string chars = {U'A',      U'\u00FC', U'\u0142',     U'\u07FF',     U'\u0800',
                                U'\u20AC', U'\uFFFF', U'\U00010000', U'\U0001F600', U'\U0010FFFF'};
  const char* const encoded[] = {"A",
                                 "\xC3\xBC",
                                 "\xC5\x82",
                                 "\xDF\xBF",
                                 "\xE0\xA0\x80",
                                 "\xE2\x82\xAC",
                                 "\xEF\xBF\xBF",
                                 "\xF0\x90\x80\x80",
                                 "\xF0\x9F\x98\x80",
                                 "\xF4\x8F\xBF\xBF"};
  for (size_t i = 0; i < chars.size(); ++i) {
    EXPECT_EQ(utf8_of(chars[i]), encoded[i]);
    EXPECT_EQ(split_characters(encoded[i]).size(), 1u) << encoded[i];
  }
}

}  // namespace
}  // namespace morva
