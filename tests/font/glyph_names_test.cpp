/*
 * Checks the lookups between glyph names, Unicode values and the Standard, Mac and Dingbats codes
 * against fixed expectations. The forward lookup is tried with suffixed and uniXXXX names and
 * compared with the exact lookup, which refuses suffixes. The reverse lookup is proved by a round
 * trip, and the tables behind it all are checked for order.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "font/drv_glyph_names.h"

namespace glyph_names_test {

namespace {

using namespace DRV_FONT;

TEST(GlyphNames, KnownNamesGiveTheirUnicode) {
  struct Case {
    const char* name;
    std::uint16_t value;
  } cases[] = {
      {"A", 0x41},         {"Euro", 0x20AC},     {"fi", 0xFB01},      {"space", 0x20},
      {".notdef", 0},      {"A.sc", 0x41},       {"A_alt", 0x41},     {"uni0041.sc", 0},
      {"uni20ac", 0},      {"uni20AC", 0x20AC},  {"uni20A", 0},       {"uni00410042", 0x41},
      {"u20AC", 0x20AC},   {"u20AC0", 0},        {"dalethatafpatah", 0x05D3},
      {"AEsmall", 0xF7E6}, {"commaaccent", 0xF6C3}, {"nosuchglyph", 0},
  };
  // Hex digits must be upper case ("uni20ac" gives 0), "uni00410042" yields its first four digits,
  // and "u20AC0" gives 0 because 0x20AC0 does not fit 16 bits.
  for (const Case& c : cases) EXPECT_EQ(GlyphNameToUnicode(c.name), c.value) << c.name;
}

TEST(GlyphNames, ExactLookupIgnoresSuffixes) {
  EXPECT_EQ(GlyphNameToUnicodeExact("A.sc"), 0);
  EXPECT_EQ(GlyphNameToUnicodeExact("A"), 0x41);
  EXPECT_EQ(GlyphNameToUnicodeExact("uni0041"), 0x41);
  EXPECT_EQ(GlyphNameToUnicodeExact("uni0041.alt"), 0);
}

TEST(GlyphNames, TablesAreSortedAndConsistent) {
  // The strict comparison rules out duplicate names as well as a wrong order.
  for (int i = 1; i < GlyphNameData::kGlyphNameCount; ++i)
    ASSERT_LT(std::strcmp(GlyphNameData::kNames[i - 1], GlyphNameData::kNames[i]), 0) << i;
  for (int i = 1; i < GlyphNameData::kDingbatsCount; ++i)
    ASSERT_LT(std::strcmp(GlyphNameData::kDingbats[i - 1].Name, GlyphNameData::kDingbats[i].Name), 0);
}

TEST(GlyphNames, EncodingsAndOrders) {
  EXPECT_STREQ(StandardEncodingName(65), "A");
  EXPECT_EQ(StandardEncodingName(127), nullptr);
  EXPECT_STREQ(StandardEncodingName(39), "quoteright");
  EXPECT_STREQ(StandardEncodingName(96), "quoteleft");
  EXPECT_STREQ(StandardEncodingName(164), "fraction");
  EXPECT_STREQ(StandardEncodingName(251), "germandbls");
  // 256 + 65 = 321 gives the same name as 65, so just the low byte of the code counts.
  EXPECT_STREQ(StandardEncodingName(256 + 65), "A");
  EXPECT_STREQ(MacGlyphName(3), "space");
  EXPECT_STREQ(MacGlyphName(1), ".notdef");
  EXPECT_STREQ(MacGlyphName(151), "mu1");
  EXPECT_STREQ(MacGlyphName(257), "dmacron");
  EXPECT_EQ(MacGlyphName(258), nullptr);
  EXPECT_EQ(DingbatsNameToCode("a1"), 33);
  EXPECT_EQ(DingbatsNameToCode("a10"), 65);
  EXPECT_EQ(DingbatsNameToCode("a100"), 126);
  EXPECT_EQ(DingbatsNameToCode("a101"), 161);
  EXPECT_EQ(DingbatsNameToCode("space"), 32);
  EXPECT_EQ(DingbatsNameToCode("A"), 0);
}

TEST(GlyphNames, ReverseLookupFindsANameWithThatValue) {
  for (std::uint32_t v : {0x41u, 0x20ACu, 0xFB01u, 0x3B1u}) {
    const char* name = UnicodeToGlyphName(v);
    ASSERT_NE(name, nullptr) << v;
    // Comparing the value and not the name accepts whichever of several names for a character the
    // lookup picks.
    EXPECT_EQ(GlyphNameToUnicodeExact(name), v) << name;
  }
  EXPECT_EQ(UnicodeToGlyphName(0xE000), nullptr);
}

}  // namespace

}  // namespace glyph_names_test
