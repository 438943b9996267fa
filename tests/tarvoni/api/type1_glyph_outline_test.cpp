// GetGlyphOutline on Type 1 and standard fonts: the points of a packaged URW
// program's glyphs, as t1disasm lists its charstrings, and the same points
// as the OpenType form of the same design gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_test_util.h"
#include "test_requirements.h"
#include "font_files.h"

namespace type1_glyph_outline_test {

namespace {

using Tarvoni::CPDF;
using Tarvoni::TGlyphOutline;
using Tarvoni::TGlyphOutlinePoint;

const char* const kType1Folder = test_fonts::FontFolder("Nimbus Sans:style=Regular", ".t1");
const char* const kOpenTypeFolder = test_fonts::FontFolder("Nimbus Sans:style=Regular:fontformat=CFF");
constexpr std::int32_t cp1252 = 2;

// Tagged point of a glyph point in 1/1000 em: 1/64 units times 4, the kind
// in the low bits of x (1 contour start, 2 line end).
constexpr std::int32_t Tag(std::int32_t units, std::int32_t kind) { return units * 64 * 4 | kind; }

std::vector<TGlyphOutlinePoint> Outline(CPDF& pdf, std::uint32_t glyph, TGlyphOutline& record) {
  const std::int32_t count = pdf.GetGlyphOutline(glyph, nullptr);
  EXPECT_GT(count, 0);
  std::vector<TGlyphOutlinePoint> points(count > 0 ? static_cast<std::size_t>(count) : 0);
  record = TGlyphOutline{};
  record.Outline = points.data();
  record.OutlineCount = static_cast<std::uint32_t>(points.size());
  EXPECT_EQ(pdf.GetGlyphOutline(glyph, &record), count);
  return points;
}

// The outline of a character in the font a folder gives for the name (a
// standard font without folder).
std::vector<TGlyphOutlinePoint> CharOutline(const char* folder, std::uint16_t ch,
                                            TGlyphOutline& record,
                                            const char* name = "Nimbus Sans") {
  CPDF pdf;
  EXPECT_EQ(pdf.CreateNewPDFA(nullptr), 0);
  if (folder) {
    EXPECT_GT(pdf.AddFontSearchPathA(folder, false), 0);
  }
  EXPECT_EQ(pdf.Append(), 0);
  EXPECT_GE(pdf.SetFontA(name, 0, 12, folder != nullptr, cp1252), 0);
  // Glyph indexes follow the order of the program's glyphs ("A" comes first
  // in the URW Type 1 programs).
  const std::int32_t glyph = pdf.GetGlyphIndex(ch);
  EXPECT_GE(glyph, 0);
  return glyph >= 0 ? Outline(pdf, static_cast<std::uint32_t>(glyph), record)
                    : std::vector<TGlyphOutlinePoint>{};
}

}  // namespace

// NimbusSans-Regular "A": 17 667 hsbw, 457 219 rmoveto, then seven lines;
// the counter starts at 448 297. Helvetica, a standard font, draws the same
// glyph of its installed substitute.
TEST(Type1GlyphOutline, PointsOfTheCharstring) {
  ASSERT_INSTALLED(engineobj_test::FileExists(std::string(kType1Folder) + "/NimbusSans-Regular.t1"),
                   "fonts-urw-base35");
  for (const char* folder : {kType1Folder, static_cast<const char*>(nullptr)}) {
    TGlyphOutline record{};
    const std::vector<TGlyphOutlinePoint> points =
        CharOutline(folder, 'A', record, folder ? "Nimbus Sans" : "Helvetica");
    ASSERT_EQ(points.size(), 11u);
    const std::int32_t expected[][2] = {
        {Tag(474, 1), Tag(219, 0)}, {Tag(549, 2), 0},           {Tag(653, 2), 0},
        {Tag(397, 2), Tag(729, 0)}, {Tag(277, 2), Tag(729, 0)}, {Tag(17, 2), 0},
        {Tag(116, 2), 0},           {Tag(193, 2), Tag(219, 0)}, {Tag(448, 1), Tag(297, 0)},
        {Tag(216, 2), Tag(297, 0)}, {Tag(336, 2), Tag(629, 0)}};
    for (std::size_t i = 0; i < points.size(); ++i) {
      EXPECT_EQ(points[i].x, expected[i][0]) << i;
      EXPECT_EQ(points[i].y, expected[i][1]) << i;
    }
    EXPECT_EQ(record.AdvanceX, 667.0f);
    EXPECT_EQ(record.Lsb, 17);
  }
}

// Curved glyphs: the Type 1 program and the OpenType-CFF program of the same
// design give the same points and advances.
TEST(Type1GlyphOutline, AgreesWithTheOpenTypeForm) {
  ASSERT_INSTALLED(
      engineobj_test::FileExists(std::string(kOpenTypeFolder) + "/NimbusSans-Regular.otf"),
      "fonts-urw-base35");
  for (std::uint16_t ch : {u'O', u'g', u'&', u'5'}) {
    TGlyphOutline type1{};
    TGlyphOutline openType{};
    const std::vector<TGlyphOutlinePoint> a = CharOutline(kType1Folder, ch, type1);
    const std::vector<TGlyphOutlinePoint> b = CharOutline(kOpenTypeFolder, ch, openType);
    ASSERT_EQ(a.size(), b.size()) << char(ch);
    std::size_t cubic = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
      // Within one 1/64 unit: the two forms round their fractions alike.
      EXPECT_NEAR(a[i].x >> 2, b[i].x >> 2, 1) << char(ch) << " point " << i;
      EXPECT_NEAR(a[i].y >> 2, b[i].y >> 2, 1) << char(ch) << " point " << i;
      EXPECT_EQ(a[i].x & 3, b[i].x & 3) << char(ch) << " point " << i;
      EXPECT_EQ(a[i].y & 3, b[i].y & 3) << char(ch) << " point " << i;
      cubic += (a[i].y & 3) == 1 ? 1 : 0;
    }
    EXPECT_EQ(cubic % 3, 0u);
    EXPECT_EQ(type1.AdvanceX, openType.AdvanceX) << char(ch);
  }
}

}  // namespace type1_glyph_outline_test
