// Searches of the document's fonts by name, style, code page, text and file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "foundation/drv_crc32.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/fonts/pdf_font_matching.h"
#include "tarvoni/fonts/pdf_truetype.h"
#include "test_requirements.h"
#include "font_files.h"

namespace font_matching_test {

using namespace Tarvoni;
using DRV_FONT::IFont;

namespace {

const std::string kDejaVuSans = test_fonts::FontFile("DejaVu Sans:style=Book");
const std::string kDejaVuSansBold = test_fonts::FontFile("DejaVu Sans:style=Bold");
const char* kZenHei = test_fonts::FontFile("WenQuanYi Zen Hei");

std::uint32_t Key(std::int32_t kind, const char* name) {
  std::uint32_t state = 0xFFFFFFFFu;
  return DOCDRV::CRC32Str(state, kind, name);
}

class FontMatching : public ::testing::Test {
 protected:
  void SetUp() override {
    struct stat st;
    ASSERT_INSTALLED(
        stat(kDejaVuSans.c_str(), &st) == 0 && stat(kZenHei, &st) == 0,
        "fonts-dejavu-core or fonts-wqy-zenhei");
    Add(kDejaVuSans, 2);
    Add(kDejaVuSansBold, 2);
    Add(kDejaVuSans, 39);
    Add(kZenHei, 39);
  }
  IFont* Add(const std::string& path, std::int32_t cp) {
    auto font = std::make_unique<CPDFTrueType>(static_cast<std::int32_t>(owned.size()), &pdf);
    EXPECT_EQ(font->LoadFromFile(path.c_str(), 0, fltSubset, DRV_FONT::fsRegular, true, cp), 0) << path;
    fonts.push_back(font.get());
    owned.push_back(std::move(font));
    return fonts.back();
  }
  CPDF pdf;
  std::vector<std::unique_ptr<CPDFTrueType>> owned;
  std::vector<IFont*> fonts;
  CandidateSet set;
  std::uint32_t n() const { return static_cast<std::uint32_t>(fonts.size()); }
};

} // namespace

TEST_F(FontMatching, FamilyWithStyleAndCodePage) {
  const std::uint32_t family = Key(3, "dejavusans");
  EXPECT_EQ(CFontMatcher::FindFont(set, fonts.data(), n(), 3, family, 400u << 20, 2, 0), fonts[0]);
  EXPECT_EQ(CFontMatcher::FindFont(set, fonts.data(), n(), 3, family, 700u << 20 | 2, 2, 0), fonts[1]);
  // Unicode text needs two-byte codes: the CID font of the same program.
  EXPECT_EQ(CFontMatcher::FindFont(set, fonts.data(), n(), 3, family, 400u << 20, 39, 0), fonts[2]);
  // No italic face: the near matches are weighed, the regular one wins.
  EXPECT_EQ(CFontMatcher::FindFont(set, fonts.data(), n(), 3, family, 400u << 20 | 1, 2, 0), nullptr);
  EXPECT_EQ(set.Best, fonts[0]);
  EXPECT_EQ(set.Count, 1u);  // the bold face is too heavy for weight 400
  EXPECT_EQ(CFontMatcher::FindFont(set, fonts.data(), n(), 3, family, 600u << 20 | 1, 2, 0), nullptr);
  EXPECT_EQ(set.Count, 2u);
  EXPECT_EQ(set.Best, fonts[1]);  // 700 lies nearer to 600 than 400
}

TEST_F(FontMatching, FullNameAndPostScriptKey) {
  EXPECT_EQ(CFontMatcher::FindFont(set, fonts.data(), n(), 0, Key(0, "DejaVu Sans Bold"), 0, 2, 2), fonts[1]);
  EXPECT_EQ(CFontMatcher::FindFont(set, fonts.data(), n(), 0, Key(0, "DejaVu Sans Bold"), 0, 39, 2), nullptr);
  EXPECT_EQ(CFontMatcher::FindFont(set, fonts.data(), n(), 2, Key(2, "wenquanyizenhei"), 0, 39, 1), fonts[3]);
  fonts[3]->SetExcludedFromReuse();
  EXPECT_EQ(CFontMatcher::FindFont(set, fonts.data(), n(), 2, Key(2, "wenquanyizenhei"), 0, 39, 1), nullptr);
}

TEST_F(FontMatching, FontForTextNeedsEveryCharacter) {
  const std::uint16_t arabic[] = {0x633, 0x644};  // not in the CJK font
  const std::uint16_t chinese[] = {0x4E2D, 0x6587};
  const std::uint32_t none[4] = {0, 0, 0, 0};
  EXPECT_EQ(CFontMatcher::FindFontForText(set, fonts.data(), n(), 400u << 20, 400, arabic, 2, none), fonts[2]);
  EXPECT_EQ(CFontMatcher::FindFontForText(set, fonts.data(), n(), 400u << 20, 400, chinese, 2, none), fonts[3]);
  // The range masks pass over fonts without CJK coverage before any glyph test.
  const std::uint32_t cjk[4] = {0, 1u << 27, 0, 0};
  EXPECT_EQ(CFontMatcher::FindFontForText(set, fonts.data(), n(), 400u << 20, 400, arabic, 2, cjk), nullptr);
  EXPECT_EQ(set.Count, 0u);
}

TEST_F(FontMatching, FontFileComparesPathsWithoutCase) {
  std::string upper = kDejaVuSansBold;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(CFontMatcher::FindFontByFile(fonts.data(), n(), upper.c_str(), 0, 2), fonts[1]);
  EXPECT_EQ(CFontMatcher::FindFontByFile(fonts.data(), n(), upper.c_str(), 1, 2), nullptr);
  std::u16string wide(upper.begin(), upper.end());
  EXPECT_EQ(CFontMatcher::FindFontByFileW(fonts.data(), n(), reinterpret_cast<const std::uint16_t*>(wide.c_str()), 0, 2),
            fonts[1]);
  EXPECT_EQ(CFontMatcher::FindFontByFile(fonts.data(), n(), kZenHei, 0, 39), fonts[3]);
  EXPECT_EQ(CFontMatcher::FindFontByFile(fonts.data(), n(), kZenHei, 0, 2), nullptr);
}

// A document font serves a later request for the face it is: one whose
// style differs from the first only in bits that do not tell faces apart
// (a width class other than 0x200, bit 0x2000), and one that names exactly
// the face a near request was given (Liberation Sans Narrow Bold, width
// class 3, for weight 600). The file holds each face once.
TEST(FontReuse, RequestsForTheSameFaceReuseTheDocumentFont) {
  const struct {
    const char* family;
    std::uint32_t first;
    std::vector<std::uint32_t> later;
    const char* listed;  // the face's name in pdffonts, after the subset tag
  } kCases[] = {
      {"DejaVu Sans", DRV_FONT::fsRegular, {DRV_FONT::fsRegular | DRV_FONT::fsUltraExpanded, DRV_FONT::fsRegular | 0x2000u},
       "+DejaVuSans "},
      {"Liberation Sans Narrow", 600u << 20, {DRV_FONT::fsBold}, "+LiberationSansNarrow-Bold "},
  };
  int number = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.family);
    const std::string path = engineobj_test::TmpPath("reuse" + std::to_string(++number) + ".pdf");
    CPDF pdf;
    ASSERT_GE(pdf.CreateNewPDFA(path.c_str()), 0);
    ASSERT_GE(pdf.AddFontSearchPathA(test_fonts::TrueTypeFamiliesFolder(), true), 0);
    ASSERT_GE(pdf.Append(), 0);
    const std::int32_t first = pdf.SetFontA(c.family, static_cast<std::int32_t>(c.first), 12, true, 2);
    ASSERT_GE(first, 0);
    ASSERT_EQ(pdf.WriteTextA(50, 700, "First", 5), 0);
    for (const std::uint32_t style : c.later) {
      SCOPED_TRACE(style);
      EXPECT_EQ(pdf.SetFontA(c.family, static_cast<std::int32_t>(style), 12, true, 2), first);
      ASSERT_EQ(pdf.WriteTextA(50, 680, "Same face", 9), 0);
    }
    ASSERT_GE(pdf.EndPage(), 0);
    ASSERT_GE(pdf.CloseFile(), 0);
    std::string check;
    EXPECT_TRUE(engineobj_test::QpdfCheck(path, &check)) << check;
    const std::string fonts = engineobj_test::RunTool("pdffonts '" + path + "'");
    std::size_t count = 0;
    for (std::size_t at = fonts.find(c.listed); at != std::string::npos; at = fonts.find(c.listed, at + 1)) ++count;
    EXPECT_EQ(count, 1u) << fonts;
  }
}

}  // namespace font_matching_test
