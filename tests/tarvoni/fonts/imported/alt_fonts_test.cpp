// Imported fonts without a program bind a host font as their alternate
// font: by the family and style their name gives, else by the host family
// of a common PostScript name; CIDFonts by the language of their character
// collection. The engine's substitute font list answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imported/imported_font_test_util.h"
#include "run_tool.h"
#include "tarvoni/fonts/imported/pdf_ansi_font_base.h"
#include "tarvoni/fonts/imported/pdf_cid_font_base.h"
#include "tarvoni/fonts/imported/pdf_host_font_finder.h"
#include "tarvoni/fonts/imported/pdf_type0.h"
#include "tarvoni/fonts/pdf_system_fonts.h"
#include "test_requirements.h"

namespace alt_fonts_test {

using namespace impfont_test;

namespace {

constexpr std::uint32_t kType1First = 0x01000204;

// Records each search and answers the one at AnswerAt with Answer.
class RecordingFinder : public Tarvoni::IHostFontFinder {
 public:
  virtual ~RecordingFinder() = default;
  struct TSearch {
    std::uint32_t Order;
    std::string Name, Family, Language;
    std::uint32_t Style;
    bool Split;
  };
  DRV_FONT::IFont* FindHostFont(std::uint32_t order, const char* name, const char* family, std::uint32_t style,
                                bool split, std::int32_t) override {
    Searches.push_back({order, name ? name : "", family ? family : "", "", style, split});
    return Searches.size() - 1 == AnswerAt ? Answer : nullptr;
  }
  DRV_FONT::IFont* FindHostFontForLanguage(std::uint32_t order, const char* language, const char* generic,
                                           std::uint32_t style, std::int32_t) override {
    Searches.push_back({order, "", generic ? generic : "", language ? language : "", style, false});
    return Searches.size() - 1 == AnswerAt ? Answer : nullptr;
  }
  std::vector<TSearch> Searches;
  std::size_t AnswerAt = 99;
  DRV_FONT::IFont* Answer = nullptr;
};

std::string Simple(const std::string& subtype, const std::string& baseFont) {
  return "<< /Type /Font /Subtype /" + subtype + " /BaseFont /" + baseFont +
         " /FirstChar 32 /LastChar 32 /Widths [250] /Encoding /WinAnsiEncoding /FontDescriptor 5 0 R >>";
}
std::string Descriptor(const std::string& name, int flags = 32) {
  return "<< /Type /FontDescriptor /FontName /" + name + " /Flags " + std::to_string(flags) +
         " /FontBBox [-50 -250 1000 900] /ItalicAngle 0 /Ascent 900 /Descent -250 /CapHeight 700 /StemV 80 >>";
}

// A name no host font matches is looked up again as the host family of
// the common PostScript name, in its style (case ignored); a subset tag
// keeps the name out of that table.
TEST_F(ImportedFonts, HostFontIsSearchedByNameThenByThePostScriptNameTable) {
  struct TCase {
    const char* baseFont;
    std::size_t searches;
    const char* family;  // of the second search
    std::uint32_t style;
  } kCases[] = {
      {"helvetica-boldoblique", 2, "Arial", (700u << 20) | DRV_FONT::fsItalic},
      {"NewCenturySchlbk-Roman", 2, "Century Schoolbook", 400u << 20},
      {"ABCDEF+Helvetica-BoldOblique", 1, "", 0},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.baseFont);
    Open(PageWithFont(Simple("Type1", c.baseFont), {Descriptor(c.baseFont)}));
    auto* font = dynamic_cast<Tarvoni::CPDFAnsiFontBase*>(PageFont());
    ASSERT_NE(font, nullptr);
    RecordingFinder finder;
    finder.AnswerAt = 1;
    finder.Answer = font;  // any font object will do: it is only kept
    EXPECT_EQ(font->LoadHostFont(finder, kType1First), c.searches == 2);
    ASSERT_EQ(finder.Searches.size(), c.searches);
    EXPECT_EQ(finder.Searches[0].Order, kType1First);
    if (c.searches < 2) {
      EXPECT_EQ(font->AltFont(), nullptr);
      continue;
    }
    EXPECT_EQ(finder.Searches[1].Order, 0x00020104u);
    EXPECT_EQ(finder.Searches[1].Family, c.family);
    EXPECT_EQ(finder.Searches[1].Style, c.style);
    EXPECT_EQ(font->AltFont(), font);
    // Bound once: a second request searches no more.
    EXPECT_TRUE(font->LoadHostFont(finder, kType1First));
    EXPECT_EQ(finder.Searches.size(), c.searches);
  }
}

// The family and style the name gives are searched first.
TEST_F(ImportedFonts, HostFontSearchTakesFamilyAndStyleFromTheName) {
  Open(PageWithFont(Simple("TrueType", "Georgia,BoldItalic"), {Descriptor("Georgia,BoldItalic")}));
  auto* font = dynamic_cast<Tarvoni::CPDFAnsiFontBase*>(PageFont());
  ASSERT_NE(font, nullptr);
  RecordingFinder finder;
  finder.AnswerAt = 0;
  finder.Answer = font;
  ASSERT_TRUE(font->LoadHostFont(finder, 0x00020104));
  ASSERT_EQ(finder.Searches.size(), 1u);
  EXPECT_EQ(finder.Searches[0].Family, "Georgia");
  EXPECT_EQ(finder.Searches[0].Name, "Georgia,BoldItalic");
  EXPECT_TRUE(finder.Searches[0].Split);
  EXPECT_EQ(finder.Searches[0].Style, (700u << 20) | DRV_FONT::fsItalic);
}

// Through the engine: a Type 1 font named Palatino is drawn with the
// installed font fontconfig gives for Palatino (URW's P052), a standard
// font's name keeps the standard font, and an unknown name that the table
// knows finds the table's family.
TEST_F(ImportedFonts, EngineBindsTheInstalledFontOfTheName) {
  Tarvoni::TSystemFontRequest palatino;
  palatino.Family = "Palatino";
  palatino.KnownFamilyOnly = true;
  const Tarvoni::TSystemFontFile expected = Tarvoni::FindSystemFont(palatino);
  ASSERT_INSTALLED(expected.Found(), "fonts-urw-base35");
  struct TCase {
    const char* baseFont;
    const char* family;  // the fontconfig family the file must be of; null: no alternate font
  } kCases[] = {{"Palatino-Roman", "Palatino"},
                {"NewCenturySchlbk-Roman", "Century Schoolbook"},
                {"Helvetica", nullptr},
                // Installed fonts by their PostScript name and by their
                // family as written.
                {"DejaVuSans", "DejaVu Sans"},
                {"ABCDEF+DejaVuSans", "DejaVu Sans"},
                {"DejaVu#20Sans", "DejaVu Sans"}};
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.baseFont);
    Open(PageWithFont(Simple("Type1", c.baseFont), {Descriptor(c.baseFont, 34)}));
    auto* font = dynamic_cast<Tarvoni::CPDFAnsiFontBase*>(PageFont());
    ASSERT_NE(font, nullptr);
    const Tarvoni::TSystemFontFile file = engine.AltFontFile(*font);
    if (!c.family) {
      EXPECT_FALSE(file.Found());
      EXPECT_EQ(font->AltFont(), nullptr);
      continue;
    }
    Tarvoni::TSystemFontRequest request;
    request.Family = c.family;
    const Tarvoni::TSystemFontFile installed = Tarvoni::FindSystemFont(request);
    ASSERT_TRUE(file.Found());
    ASSERT_NE(font->AltFont(), nullptr);
    EXPECT_EQ(font->GetRenderFont(), font->AltFont());
    EXPECT_EQ(file.Path, installed.Path);
    EXPECT_NE(file.Format, Tarvoni::TSystemFontFormat::Any);
    // The alternate font lives in the substitute list, not among the
    // document's fonts.
    EXPECT_GE(engine.SubstFonts().FontCount(), 1);
  }
}

// A CIDFont of the Japan1 collection without program binds a host font
// that covers Japanese: of the family its name gives, then of the
// descriptor's kind, then any sans-serif font; without any the log says so.
TEST_F(ImportedFonts, CIDFontWithoutProgramBindsAFontOfItsLanguage) {
  Open(PageWithFont("<< /Type /Font /Subtype /Type0 /BaseFont /Ryumin-Light /Encoding /Identity-H "
                    "/DescendantFonts [5 0 R] >>",
                    {"<< /Type /Font /Subtype /CIDFontType0 /BaseFont /Ryumin-Light /CIDSystemInfo << /Registry "
                     "(Adobe) /Ordering (Japan1) /Supplement 2 >> /FontDescriptor 6 0 R >>",
                     Descriptor("Ryumin-Light", 6)}));
  auto* font = dynamic_cast<Tarvoni::CPDFType0*>(PageFont());
  ASSERT_NE(font, nullptr);
  ASSERT_NE(font->Descendant, nullptr);
  // Through the engine: an installed TrueType font that covers Japanese,
  // although no light face of it is installed.
  const std::string japanese = test_tools::RunTool("fc-list :lang=ja file");
  ASSERT_INSTALLED(!japanese.empty(), "fonts-wqy-zenhei");
  const Tarvoni::TSystemFontFile file = engine.AltFontFile(*font);
  ASSERT_TRUE(file.Found());
  EXPECT_EQ(file.Format, Tarvoni::TSystemFontFormat::TrueType);
  EXPECT_NE(japanese.find(file.Path), std::string::npos) << file.Path;
  EXPECT_NE(font->Descendant->AltFont, nullptr);
  font->Descendant->AltFont = nullptr;

  RecordingFinder none;
  Tarvoni::CPDFCIDFontBase& cid = *font->Descendant;
  EXPECT_FALSE(cid.LoadAltFont(none, &engine.ErrLog(), 0x00020404, 6));
  // The name's family, then the descriptor's kind (serif), then sans-serif,
  // each for Japanese.
  ASSERT_EQ(none.Searches.size(), 3u);
  for (const auto& s : none.Searches) EXPECT_EQ(s.Language, "ja");
  EXPECT_EQ(none.Searches[1].Family, "serif");
  EXPECT_EQ(none.Searches[2].Family, "sans-serif");
  EXPECT_TRUE(Logged("No alternate font for non-embedded CID font available!"));
}

} // namespace

} // namespace alt_fonts_test
