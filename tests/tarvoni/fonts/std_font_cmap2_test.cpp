// The glyph map of the standard fonts: segments built from code records.
#include <gtest/gtest.h>

#include "font/drv_std_font_cmap2.h"

namespace std_font_cmap2_test {

namespace {

using DRV_FONT::CStdFontCMAP2;
using DRV_FONT::TGlyph;

TEST(StdFontGlyphMap, SegmentsMapValuesToGlyphsAndBack) {
  std::uint16_t widths[256] = {};
  for (int g = 0; g < 256; ++g) widths[g] = static_cast<std::uint16_t>(100 + g);
  // Sorted by Unicode: a delta run 0x41..0x43, a scattered run 0x61..0x63
  // and a single value.
  const TGlyph records[] = {
      {0, 0, 0, 0, 0},  // code 0 without character: skipped
      {1, 0, 0x41, 0, 0x41},   {2, 0, 0x42, 0, 0x42},   {3, 0, 0x43, 0, 0x43},
      {6, 0, 0x61, 0, 0x61},   {4, 0, 0x62, 0, 0x62},   {5, 0, 0x63, 0, 0x63},
      {7, 0, 0x80, 0, 0x2022}, {9, 0, 0x81, 0, 0x2023},
  };
  CStdFontCMAP2 map(4, widths);
  ASSERT_EQ(map.SetGlyphRecords(records, 9), 0);
  EXPECT_EQ(map.NumGlyphs(), 9);  // the record count bounds the glyphs
  EXPECT_EQ(map.GetGlyph(0x42), 2);
  EXPECT_EQ(map.GetGlyph(0x62), 4);
  EXPECT_EQ(map.GetGlyph(0x61), 6);
  EXPECT_EQ(map.GetGlyph(0x2023), 0);  // glyph 9 is not below the count: the default
  EXPECT_EQ(map.GetGlyph(0x2022), 7);
  EXPECT_EQ(map.GetGlyph(0x44), 0);  // between segments
  EXPECT_EQ(map.GetGlyph(0x10000), 0);
  EXPECT_EQ(map.GetGlyphWidth(7), 107);
  EXPECT_EQ(map.GetGlyphWidth(300), 0);
  EXPECT_EQ(map.GetCodeOfGlyph(7), 0x2022u);
  EXPECT_EQ(map.GetCodeOfGlyph(4), 0x62u);  // through the glyph array
  EXPECT_EQ(map.GetCodeOfGlyph(3), 0x43u);  // through a delta
  EXPECT_EQ(map.GetCodeOfGlyph(200), 0u);   // no segment reaches it
  std::uint16_t offset = 9;
  EXPECT_FALSE(map.IsSymbolFont(offset));
  EXPECT_EQ(offset, 0);
  EXPECT_FALSE(map.SetGlyphWidth(7, 1));
}

TEST(StdFontGlyphMap, LoadGlyphsAddsOneRecordPerReachableGlyph) {
  std::uint16_t widths[256] = {};
  for (int g = 0; g < 256; ++g) widths[g] = static_cast<std::uint16_t>(g * 2);
  TGlyph records[40] = {};
  for (std::uint16_t i = 0; i < 40; ++i)
    records[i] = TGlyph{i, 0, i, 0, static_cast<std::uint32_t>(0x20 + i)};
  CStdFontCMAP2 map(12, widths);
  ASSERT_EQ(map.SetGlyphRecords(records, 40), 0);
  map.LoadGlyphs(nullptr);
  EXPECT_EQ(map.Count(), 40u);
  const TGlyph* g5 = map.FindByGlyph(5);
  ASSERT_NE(g5, nullptr);
  EXPECT_EQ(g5->Unicode, 0x25u);
  EXPECT_EQ(g5->Width, 10);
  EXPECT_EQ(g5->Code, 5);
  std::uint16_t offset = 9;
  EXPECT_TRUE(map.IsSymbolFont(offset));
}

}  // namespace

}  // namespace std_font_cmap2_test
