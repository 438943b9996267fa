// Type 3 fonts of imported pages: the glyph procedures their codes find,
// the name they go by and that they carry their own glyphs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "imported_font_test_util.h"
#include "tarvoni/fonts/imported/pdf_type3.h"

namespace type3_font_test {

using namespace impfont_test;

namespace {

// A page whose /F1 is a Type 3 font with the given /Encoding and further
// entries; every procedure it names draws the same square.
std::string Type3Page(const std::string& encoding, const std::string& entries = "") {
  return PageWithFont("<< /Type /Font /Subtype /Type3 " + entries +
                          " /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
                          "/CharProcs << /space 5 0 R /hyphen 5 0 R /A 5 0 R /dagger 5 0 R >> /Encoding " +
                          encoding + " /FirstChar 32 /LastChar 32 /Widths [1000] >>",
                      {Stream("", "1000 0 0 0 1000 1000 d1 0 0 1000 1000 re f")});
}

} // namespace

// The encoding tables of PDF give space and hyphen a second code (WinAnsi
// 240 and 255 octal, MacRoman 312 octal): those codes find the /space and
// /hyphen procedures, as other readers draw them.
TEST_F(ImportedFonts, Type3BaseEncodingsFindTheSecondCodesOfSpaceAndHyphen) {
  struct Case {
    const char* base;
    std::uint32_t code;
    bool found;
  } cases[] = {
      {"/WinAnsiEncoding", 0xA0, true},  {"/WinAnsiEncoding", 0xAD, true}, {"/WinAnsiEncoding", 'A', true},
      {"/WinAnsiEncoding", 0xCA, false}, {"/MacRomanEncoding", 0xCA, true}, {"/MacRomanEncoding", 0xA0, true},
      {"/MacRomanEncoding", 0xAD, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.base) + " " + std::to_string(c.code));
    Open(Type3Page(std::string("<< /BaseEncoding ") + c.base + " /Differences [200 /A] >>"));
    auto* font = dynamic_cast<Tarvoni::CPDFType3*>(PageFont());
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->FindCharProc(c.code), c.found);
    EXPECT_EQ(font->CharProcOf(c.code) != nullptr, c.found);
  }
}

// A Type 3 font has no /BaseFont: its /Name names it, for the font list
// and where the descriptor gives no FontName.
TEST_F(ImportedFonts, Type3FontsGoByTheirName) {
  Open(Type3Page("/WinAnsiEncoding", "/Name /FA"));
  auto* named = dynamic_cast<Tarvoni::CPDFType3*>(PageFont());
  ASSERT_NE(named, nullptr);
  ASSERT_NE(named->GetBaseFontName(), nullptr);
  EXPECT_STREQ(named->GetBaseFontName(), "FA");
  EXPECT_EQ(named->GetBaseFontNameLength(), 2u);
  ASSERT_NE(named->GetDescriptorFontName(), nullptr);
  EXPECT_STREQ(named->GetDescriptorFontName(), "FA");
  Open(Type3Page("/WinAnsiEncoding"));
  auto* unnamed = dynamic_cast<Tarvoni::CPDFType3*>(PageFont());
  ASSERT_NE(unnamed, nullptr);
  EXPECT_EQ(unnamed->GetBaseFontName(), nullptr);
  EXPECT_EQ(unnamed->GetBaseFontNameLength(), 0u);
}

// The glyph procedures are the font's program and come with the file: the
// font counts as embedded, as the font list reports it.
TEST_F(ImportedFonts, Type3FontsCarryTheirGlyphs) {
  Open(Type3Page("/WinAnsiEncoding", "/Name /FA"));
  DRV_FONT::IFont* font = PageFont();
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->GetFontDescriptor(), nullptr);
  EXPECT_TRUE(font->HasFontFile());
}

// Preparing a Type 3 font for editing has nothing to make: its glyph
// procedures are its program. The call succeeds and makes no font.
TEST_F(ImportedFonts, Type3FontsNeedNoPreparationForEditing) {
  Open(Type3Page("/WinAnsiEncoding", "/Name /FA"));
  DRV_FONT::IFont* font = PageFont();
  ASSERT_NE(font, nullptr);
  EXPECT_NO_THROW(font->LoadForEditing());
  EXPECT_EQ(font->GetDelegateFont(), nullptr);
  EXPECT_EQ(font->GetFontType(), DRV_FONT::ftType3);
}

}  // namespace type3_font_test
