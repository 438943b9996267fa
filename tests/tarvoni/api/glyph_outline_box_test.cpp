// GetGlyphOutline fills the whole metrics part of the caller's record: the
// origin, and the glyph's box where the font program states one (the
// header of a TrueType glyph; fontTools reads the same values), in the
// 1000-unit em of the other metrics.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "tarvoni/api/cpdf.h"
#include "font_files.h"

namespace glyph_outline_box_test {

namespace {

using Tarvoni::CPDF;
using Tarvoni::TGlyphOutline;
using Tarvoni::TGlyphOutlinePoint;
constexpr std::int32_t cp1252 = 2;

TEST(GlyphOutlineBox, OriginAndBoxAreWrittenOverWhatTheRecordHeld) {
  const struct {
    const char* font;
    std::uint8_t ch;
    std::uint8_t haveBox;
    std::int16_t box[4];
  } cases[] = {
      // DejaVu Sans, 2048 units: "A" 16 0 1384 1493, the composite "Aacute"
      // 16 0 1384 1899, "g" 113 -426 1114 1147.
      {"DejaVu Sans:style=Book", 'A', 1, {7, 0, 675, 729}},
      {"DejaVu Sans:style=Book", 0xC1, 1, {7, 0, 675, 927}},
      {"DejaVu Sans:style=Book", 'g', 1, {55, -208, 543, 560}},
      // A CFF charstring states no box.
      {"Nimbus Sans:style=Regular:fontformat=CFF", 'A', 0, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    CPDF pdf;
    ASSERT_EQ(pdf.CreateNewPDFA(nullptr), 0);
    ASSERT_EQ(pdf.Append(), 0);
    ASSERT_GE(pdf.LoadFontExA(test_fonts::FontFile(c.font), 0, 0, 12, true, cp1252), 0) << c.font;
    const std::int32_t glyph = pdf.GetGlyphIndex(c.ch);
    ASSERT_GT(glyph, 0) << c.font << " " << int(c.ch);
    const std::int32_t count = pdf.GetGlyphOutline(static_cast<std::uint32_t>(glyph), nullptr);
    ASSERT_GT(count, 0) << c.font << " " << int(c.ch);
    std::vector<TGlyphOutlinePoint> points(static_cast<std::size_t>(count));
    TGlyphOutline record;
    std::memset(&record, 0x55, sizeof record);
    record.Outline = points.data();
    record.OutlineCount = static_cast<std::uint32_t>(count);
    ASSERT_EQ(pdf.GetGlyphOutline(static_cast<std::uint32_t>(glyph), &record), count);
    EXPECT_EQ(record.OriginX, 0.0f) << c.font << " " << int(c.ch);
    EXPECT_EQ(record.OriginY, 0.0f) << c.font << " " << int(c.ch);
    EXPECT_EQ(record.HaveBBox, c.haveBox) << c.font << " " << int(c.ch);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(record.BBox[i], c.box[i]) << c.font << " " << int(c.ch) << " [" << i << "]";
  }
}

// A caller that reads the record by its published layout finds the box flag
// as a 32-bit word at byte 20 and the box right after it at byte 24.
TEST(GlyphOutlineBox, CallersFindTheBoxWhereTheLayoutPutsIt) {
  CPDF pdf;
  ASSERT_EQ(pdf.CreateNewPDFA(nullptr), 0);
  ASSERT_EQ(pdf.Append(), 0);
  ASSERT_GE(pdf.LoadFontExA(test_fonts::FontFile("DejaVu Sans:style=Book"), 0, 0, 12, true, cp1252), 0);
  const std::int32_t glyph = pdf.GetGlyphIndex('A');
  const std::int32_t count = pdf.GetGlyphOutline(static_cast<std::uint32_t>(glyph), nullptr);
  ASSERT_GT(count, 0);
  std::vector<TGlyphOutlinePoint> points(static_cast<std::size_t>(count));
  TGlyphOutline record;
  std::memset(&record, 0x55, sizeof record);
  record.Outline = points.data();
  record.OutlineCount = static_cast<std::uint32_t>(count);
  ASSERT_EQ(pdf.GetGlyphOutline(static_cast<std::uint32_t>(glyph), &record), count);
  unsigned char bytes[sizeof record];
  std::memcpy(bytes, &record, sizeof record);
  std::int32_t haveBox = 0;
  std::memcpy(&haveBox, bytes + 20, sizeof haveBox);
  EXPECT_EQ(haveBox, 1);
  const std::int16_t expected[4] = {7, 0, 675, 729};
  for (int i = 0; i < 4; ++i) {
    std::int16_t value = 0;
    std::memcpy(&value, bytes + 24 + 2 * i, sizeof value);
    EXPECT_EQ(value, expected[i]) << i;
  }
}

}  // namespace

}  // namespace glyph_outline_box_test
