// The built-in standard-font tables against the AFM metrics of the
// metric-compatible URW fonts they were made from.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>

#include "font/drv_glyph_names.h"
#include "foundation/drv_stream.h"
#include "tarvoni/fonts/pdf_std_font.h"
#include "tarvoni/fonts/pdf_std_font_data.h"
#include "test_requirements.h"
#include "font_files.h"

namespace std_font_afm_test {

namespace {

// The metrics lie beside the Type 1 programs.
const std::string kAfmDir = std::string(test_fonts::FontFolder("Nimbus Sans:style=Regular", ".t1")) + "/";
// The position in this list is the font index used for kStdFontData and kStdFontRows, so the order
// must match theirs: four fixed-width, four sans, four roman, then the two symbolic fonts.
const char* const kAfmFiles[Tarvoni::kStdFontCount] = {
    "NimbusMonoPS-Regular", "NimbusMonoPS-Bold", "NimbusMonoPS-Italic", "NimbusMonoPS-BoldItalic",
    "NimbusSans-Regular", "NimbusSans-Bold", "NimbusSans-Italic", "NimbusSans-BoldItalic",
    "NimbusRoman-Regular", "NimbusRoman-Bold", "NimbusRoman-Italic", "NimbusRoman-BoldItalic",
    "StandardSymbolsPS", "D050000L"};

// One parsed AFM file. Widths and kerning are keyed by glyph name, as the built-in tables also
// carry names. Kerning keys are ordered, so left and right must not be swapped.
struct Afm {
  std::map<std::string, int> Widths;
  std::map<std::pair<std::string, std::string>, int> Kerning;
  std::map<int, std::string> Codes;  // the font's own encoding
};

// Returns false only if the file cannot be opened. Lines with other keys than C and KPX are
// skipped.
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
      int width = -1, code = -1;
      fields >> code;
      // In a line such as "C 65 ; WX 667 ; N A ; B ..." the semicolons and unknown fields are read
      // as tokens and passed over. This gives Widths["A"] = 667 and Codes[65] = "A".
      while (fields >> token) {
        if (token == "WX") fields >> width;
        else if (token == "N") fields >> name;
      }
      afm.Widths[name] = width;
      // Code -1 marks a glyph outside the font's own encoding. Its width is kept, but it gets no
      // code.
      if (code >= 0) afm.Codes[code] = name;
    } else if (key == "KPX") {
      std::string left, right;
      int value = 0;
      fields >> left >> right >> value;
      afm.Kerning[{left, right}] = value;
    }
  }
  return true;
}

// The parameter is the index of the font in the built-in tables.
class StdFontAfm : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(StdFontAfm, EveryGlyphWidthAndKerningPairMatchesTheAfm) {
  const std::uint32_t index = GetParam();
  Afm afm;
  ASSERT_INSTALLED(ReadAfm(kAfmDir + kAfmFiles[index] + ".afm", afm),
                   "fonts-urw-base35 (AFM files)");
  const Tarvoni::TStdFontData& font = Tarvoni::kStdFontData[index];
  // The twelve text fonts share a glyph count of 230, and the two symbolic fonts have 224.
  ASSERT_EQ(font.GlyphCount, index < 12 ? 230 : 224);
  for (std::uint16_t g = 0; g < font.GlyphCount; ++g) {
    const std::string name = font.GlyphNames[g];
    if (name == ".notdef") continue;
    // This must come before the lookup below, because operator[] would quietly insert a width of 0
    // for a missing name.
    ASSERT_TRUE(afm.Widths.count(name)) << name;
    EXPECT_EQ(font.Widths[g], afm.Widths[name]) << Tarvoni::kStdFontRows[index].FontName << " " << name;
  }
  std::size_t pairsInSet = 0;
  // Going through all ordered pairs, 230 * 230 = 52900 for a text font, also proves that pairs
  // absent from the AFM file give 0.
  for (std::uint16_t l = 0; l < font.GlyphCount; ++l) {
    for (std::uint16_t r = 0; r < font.GlyphCount; ++r) {
      auto it = afm.Kerning.find({font.GlyphNames[l], font.GlyphNames[r]});
      const int expected = it == afm.Kerning.end() ? 0 : it->second;
      if (expected != 0) ++pairsInSet;
      ASSERT_EQ(Tarvoni::StdFontKerning(index, l, r), expected) << font.GlyphNames[l] << " " << font.GlyphNames[r];
    }
  }
  // Only nonzero pairs with both glyphs in the table were counted, so the table may hold no zero,
  // repeated or stray entries beyond them.
  EXPECT_EQ(pairsInSet, font.KernCount);
}

// The end of Range is excluded, so the indexes run from 0 to 13. Both TEST_P bodies of this
// fixture are run, including the one further down.
INSTANTIATE_TEST_SUITE_P(AllFourteen, StdFontAfm, ::testing::Range(0u, Tarvoni::kStdFontCount));

TEST(StdFontTables, WidthsAgreeWithThePublishedExamples) {
  // Gives -1 for a character without a glyph, which cannot be mistaken for a real width.
  auto width = [](std::uint32_t font, std::uint32_t unicode) {
    const int glyph = Tarvoni::StdFontGlyphOf(font, unicode);
    return glyph < 0 ? -1 : Tarvoni::kStdFontData[font].Widths[glyph];
  };
  EXPECT_EQ(width(4, 0x20), 278);
  EXPECT_EQ(width(4, 'A'), 667);
  EXPECT_EQ(width(4, 0x2022), 350);
  EXPECT_EQ(width(8, 0x20), 250);
  EXPECT_EQ(width(8, 'A'), 722);
  EXPECT_EQ(width(5, 0xFB02), 611);
  // In the four fixed-width fonts every slot must be 600 wide, the .notdef one included.
  for (std::uint32_t font = 0; font < 4; ++font)
    for (std::uint16_t g = 0; g < 230; ++g) {
      ASSERT_EQ(Tarvoni::kStdFontData[font].Widths[g], 600);
    }
}

TEST(StdFontTables, TextGlyphSetIsSortedAndNamedAfterItsUnicodeValues) {
  const Tarvoni::TStdFontData& font = Tarvoni::kStdFontData[4];
  for (std::uint16_t g = 0; g < font.GlyphCount; ++g) {
    // Strictly rising values rule out duplicates as well as disorder.
    if (g > 0) {
      ASSERT_LT(font.GlyphUnicodes[g - 1], font.GlyphUnicodes[g]);
    }
    // Slot 107 holds the soft hyphen, 0xAD, under the name .notdef, from which no Unicode value
    // can be derived. It has already passed the order check above.
    if (g == 107) {
      EXPECT_STREQ(font.GlyphNames[g], ".notdef");
      EXPECT_EQ(font.GlyphUnicodes[g], 0xAD);
      continue;
    }
    EXPECT_EQ(DRV_FONT::GlyphNameToUnicode(font.GlyphNames[g]), font.GlyphUnicodes[g]) << font.GlyphNames[g];
  }
  EXPECT_STREQ(font.GlyphNames[Tarvoni::kStdBulletGlyph], "bullet");
  // The lookups at the edges: a character the font lacks gives -1, the last of Symbol's 224 glyphs
  // is reached through 0xF020 + 223 = 0xF0FF, and a font index out of range gives -1.
  EXPECT_EQ(Tarvoni::StdFontGlyphOf(4, 0x4E00), -1);
  EXPECT_EQ(Tarvoni::StdFontGlyphOf(12, 0xF020 + 223), 223);
  EXPECT_EQ(Tarvoni::StdFontGlyphOf(99, 0x20), -1);
}

// Measured text against widths and pairs summed from the AFM files, per
// font: plain ASCII for the text fonts (whose encodings agree there apart
// from the quotes), the fonts' own codes for Symbol and ZapfDingbats.
TEST_P(StdFontAfm, MeasuredStringsMatchTheAfmSums) {
  const std::uint32_t index = GetParam();
  Afm afm;
  ASSERT_INSTALLED(ReadAfm(kAfmDir + kAfmFiles[index] + ".afm", afm),
                   "fonts-urw-base35 (AFM files)");
  // These avoid the apostrophe and the grave accent, where the AFM encoding differs from ASCII.
  const char* const textStrings[] = {
      "Hello World",
      "AVATAR To Wa LT P. y, Yo r. F, Ty",
      "The quick brown fox jumps over the lazy dog 0123456789",
      "WAVE: \"Ko-Ko\" (AWAY) [LYNX] {Tea} ~#$%&*+/<=>?@^_|",
  };
  const char* const symbolStrings[] = {"abgd ABGD", "!#%&()*+,-./0123456789:;<=>?", "~}|{zyx WVU"};
  const bool symbolic = index >= Tarvoni::kStdSymbol;
  Tarvoni::CPDFStdFont font(0, nullptr);
  ASSERT_EQ(font.LoadStdMetrics(Tarvoni::slmPageFont, static_cast<std::int32_t>(index), 0, 2), 0);
  font.SetFontSize(1000);  // one unit per thousandth of an em
  std::vector<const char*> strings;
  if (symbolic) strings.assign(std::begin(symbolStrings), std::end(symbolStrings));
  else strings.assign(std::begin(textStrings), std::end(textStrings));
  for (const char* text : strings) {
    long plain = 0, kerned = 0;
    std::string previous;
    for (const char* p = text; *p; ++p) {
      const auto it = afm.Codes.find(static_cast<unsigned char>(*p));
      ASSERT_NE(it, afm.Codes.end()) << *p;
      plain += afm.Widths[it->second];
      // The first character has no left neighbour, so a text of n characters has n - 1 pairs.
      // Until the loop ends, kerned holds only the pair adjustments.
      if (!previous.empty()) {
        const auto pair = afm.Kerning.find({previous, it->second});
        if (pair != afm.Kerning.end()) kerned += pair->second;
      }
      previous = it->second;
    }
    kerned += plain;
    const auto length = static_cast<std::uint32_t>(std::strlen(text));
    const char* fontName = Tarvoni::kStdFontRows[index].FontName;
    EXPECT_NEAR(font.GetTextWidthA(text, length, 0, 0, 100), plain, 0.01) << fontName << ": " << text;
    EXPECT_NEAR(font.GetKernedTextWidthA(text, length, 0, 0, 100), kerned, 0.01) << fontName << ": " << text;
    // The symbolic fonts are addressed at 0xF000 plus the code, so 'a' becomes 0xF061, while ASCII
    // text already equals its Unicode values. There is one unit per byte, so length holds for both
    // forms.
    std::vector<std::uint16_t> wide;
    for (const char* p = text; *p; ++p)
      wide.push_back(symbolic ? static_cast<std::uint16_t>(0xF000 + static_cast<unsigned char>(*p))
                              : static_cast<unsigned char>(*p));
    EXPECT_NEAR(font.GetKernedTextWidthW(wide.data(), length, 0, 0, 100), kerned, 0.01) << fontName << ": " << text;
    // Writing gives the same width as measuring (with the spacing on every character).
    DOCDRV::CStream out(256);
    std::uint32_t written = length, spaces = 0;
    double width = 0;
    ASSERT_GE(font.WriteTextA(out, text, written, width, 0, 0, 100, spaces), 0);
    // The width is compared with plain, not kerned, since WriteTextA applies no pair kerning.
    EXPECT_NEAR(width, plain, 0.01) << fontName << ": " << text;
  }
}

} // namespace

}  // namespace std_font_afm_test
