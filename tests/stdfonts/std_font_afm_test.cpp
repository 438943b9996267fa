// The built-in standard-font tables against the AFM metrics of the
// metric-compatible URW fonts they were made from.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>

#include "font/drv_glyph_names.h"
#include "tarvoni/pdf_std_font_data.h"

namespace {

const char* const kAfmDir = "/usr/share/fonts/type1/urw-base35/";
// Indexed by the font numbers of kStdFontData, so the order must match: four monospaced, four
// sans, four roman, then the two symbol fonts.
const char* const kAfmFiles[Tarvoni::kStdFontCount] = {
    "NimbusMonoPS-Regular", "NimbusMonoPS-Bold", "NimbusMonoPS-Italic", "NimbusMonoPS-BoldItalic",
    "NimbusSans-Regular", "NimbusSans-Bold", "NimbusSans-Italic", "NimbusSans-BoldItalic",
    "NimbusRoman-Regular", "NimbusRoman-Bold", "NimbusRoman-Italic", "NimbusRoman-BoldItalic",
    "StandardSymbolsPS", "D050000L"};

// The metrics of one AFM file keyed by glyph name, as the names are what the file and the built-in
// tables have in common.
struct Afm {
  std::map<std::string, int> Widths;
  std::map<std::pair<std::string, std::string>, int> Kerning;
};

// Reads the glyph and kerning lines and skips the rest. In a line such as "C 65 ; WX 600 ; N A ;"
// the semicolons are read as tokens and ignored, leaving width 600 under the name A. False means
// the file could not be opened.
bool ReadAfm(const std::string& path, Afm& afm) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string key;
    fields >> key;
    if (key == "C") {
      std::string token, name;
      int width = -1;
      while (fields >> token) {
        if (token == "WX") fields >> width;
        else if (token == "N") fields >> name;
      }
      afm.Widths[name] = width;
    } else if (key == "KPX") {
      std::string left, right;
      int value = 0;
      fields >> left >> right >> value;
      afm.Kerning[{left, right}] = value;
    }
  }
  return true;
}

class StdFontAfm : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(StdFontAfm, EveryGlyphWidthAndKerningPairMatchesTheAfm) {
  const std::uint32_t index = GetParam();
  Afm afm;
  if (!ReadAfm(std::string(kAfmDir) + kAfmFiles[index] + ".afm", afm)) GTEST_SKIP() << "URW AFM files missing";
  const Tarvoni::TStdFontData& font = Tarvoni::kStdFontData[index];
  ASSERT_EQ(font.GlyphCount, index < 12 ? 230 : 224);
  for (std::uint16_t g = 0; g < font.GlyphCount; ++g) {
    const std::string name = font.GlyphNames[g];
    if (name == ".notdef") continue;
    // Checked before the lookup below, since operator[] would add a missing name with width 0.
    ASSERT_TRUE(afm.Widths.count(name)) << name;
    EXPECT_EQ(font.Widths[g], afm.Widths[name]) << Tarvoni::kStdFontRows[index].FontName << " " << name;
  }
  // Counts the nonzero pairs whose two glyphs are both in the font's set. Comparing the total with
  // KernCount catches table entries that no lookup reaches.
  std::size_t pairsInSet = 0;
  for (std::uint16_t l = 0; l < font.GlyphCount; ++l) {
    for (std::uint16_t r = 0; r < font.GlyphCount; ++r) {
      auto it = afm.Kerning.find({font.GlyphNames[l], font.GlyphNames[r]});
      // A pair the file does not list must give 0 from the table as well.
      const int expected = it == afm.Kerning.end() ? 0 : it->second;
      if (expected != 0) ++pairsInSet;
      ASSERT_EQ(Tarvoni::StdFontKerning(index, l, r), expected) << font.GlyphNames[l] << " " << font.GlyphNames[r];
    }
  }
  EXPECT_EQ(pairsInSet, font.KernCount);
}

// The range excludes its end, so the indices run from 0 to kStdFontCount - 1.
INSTANTIATE_TEST_SUITE_P(AllFourteen, StdFontAfm, ::testing::Range(0u, Tarvoni::kStdFontCount));

TEST(StdFontTables, WidthsAgreeWithThePublishedExamples) {
  auto width = [](std::uint32_t font, std::uint32_t unicode) {
    // A character without a glyph gives a negative index, which must not reach the width array.
    const int glyph = Tarvoni::StdFontGlyphOf(font, unicode);
    return glyph < 0 ? -1 : Tarvoni::kStdFontData[font].Widths[glyph];
  };
  EXPECT_EQ(width(4, 0x20), 278);
  EXPECT_EQ(width(4, 'A'), 667);
  EXPECT_EQ(width(4, 0x2022), 350);
  EXPECT_EQ(width(8, 0x20), 250);
  EXPECT_EQ(width(8, 'A'), 722);
  EXPECT_EQ(width(5, 0xFB02), 611);
  for (std::uint32_t font = 0; font < 4; ++font)
    for (std::uint16_t g = 0; g < 230; ++g) {
      ASSERT_EQ(Tarvoni::kStdFontData[font].Widths[g], 600);
    }
}

TEST(StdFontTables, TextGlyphSetIsSortedAndNamedAfterItsUnicodeValues) {
  const Tarvoni::TStdFontData& font = Tarvoni::kStdFontData[4];
  for (std::uint16_t g = 0; g < font.GlyphCount; ++g) {
    if (g > 0) {
      // Strictly ascending, so no character appears twice in the set.
      ASSERT_LT(font.GlyphUnicodes[g - 1], font.GlyphUnicodes[g]);
    }
    // Slot 107 holds .notdef under U+00AD, a name that does not lead back to that character, so it
    // is checked on its own.
    if (g == 107) {
      EXPECT_STREQ(font.GlyphNames[g], ".notdef");
      EXPECT_EQ(font.GlyphUnicodes[g], 0xAD);
      continue;
    }
    EXPECT_EQ(DRV_FONT::GlyphNameToUnicode(font.GlyphNames[g]), font.GlyphUnicodes[g]) << font.GlyphNames[g];
  }
  EXPECT_STREQ(font.GlyphNames[Tarvoni::kStdBulletGlyph], "bullet");
  EXPECT_EQ(Tarvoni::StdFontGlyphOf(4, 0x4E00), -1);
  // Symbol fonts are also reached through 0xF020 plus the glyph index; 223 is the last of the 224
  // glyphs.
  EXPECT_EQ(Tarvoni::StdFontGlyphOf(12, 0xF020 + 223), 223);
  // Font 99 lies past the fourteen and must give -1 without indexing the table.
  EXPECT_EQ(Tarvoni::StdFontGlyphOf(99, 0x20), -1);
}

} // namespace
