#include "host/cp437.h"

#include <gtest/gtest.h>

namespace morva {
namespace {

TEST(Cp437, GlyphsOfControlAndHighBytes) {
  EXPECT_EQ(cp437_glyphs[0x00], U' ');
  EXPECT_EQ(cp437_glyphs[0x01], U'\u263A');
  EXPECT_EQ(cp437_glyphs[0x1B], U'\u2190');
  EXPECT_EQ(cp437_glyphs[0x7F], U'\u2302');
  EXPECT_EQ(cp437_glyphs[0xB0], U'\u2591');
  EXPECT_EQ(cp437_glyphs[0xDC], U'\u2584');
  EXPECT_EQ(cp437_glyphs[0xFF], U'\u00A0');
  // No glyph is a control character, so no byte reaches a terminal raw.
  for (int b = 0; b < 256; ++b) {
    const char32_t g = cp437_glyphs[b];
    EXPECT_FALSE(g < 0x20 || (g >= 0x7F && g < 0xA0)) << b;
  }
}

TEST(Cp437, TypedCharactersBecomeBytes) {
  EXPECT_EQ(cp437_from_unicode(U'\u00E9'), 130);  // é
  EXPECT_EQ(cp437_from_unicode(U'\u00FC'), 0x81);
  EXPECT_EQ(cp437_from_unicode(U'\u00DF'), 0xE1);
  EXPECT_EQ(cp437_from_unicode(U'\u2591'), 0xB0);
  EXPECT_EQ(cp437_from_unicode(U' '), 0x20);
  EXPECT_EQ(cp437_from_unicode(U'\u20AC'), -1);  // € is not in the code page
  for (int b = 1; b < 256; ++b) EXPECT_EQ(cp437_from_unicode(cp437_glyphs[b]), b);
}

}  // namespace
}  // namespace morva
