// The glyphs of a document's fonts kept from page to page: each program is
// read once for all pages, pages drawn with glyphs kept from earlier pages
// equal pages drawn afresh, and the glyphs go with the document.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "font_files.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/api/pdf_flat_rasterizers.h"
#include "tarvoni/api/pdf_render_types.h"
#include "tarvoni/fonts/pdf_font_sources.h"
#include "tarvoni/render/document_glyph_cache.h"

namespace render_document_glyphs_test {

constexpr std::uint32_t kWidth = 300, kHeight = 200;

// Three pages of small text in an embedded Type 1 program (family) and,
// on the last page, a second font; written and closed.
std::string WriteTextPages(const std::string& name, const char* family) {
  const std::string path = engineobj_test::TmpPath(name);
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  EXPECT_EQ(Tarvoni::CreateNewPDFA(pdf, path.c_str()), 1);
  EXPECT_GT(Tarvoni::AddFontSearchPathA(pdf, test_fonts::FontFolder("Nimbus Sans:style=Regular", ".t1"), false), 0);
  for (int page = 1; page <= 3; ++page) {
    Tarvoni::SetPageWidth(pdf, kWidth);
    Tarvoni::SetPageHeight(pdf, kHeight);
    EXPECT_EQ(Tarvoni::Append(pdf), 1);
    EXPECT_GE(Tarvoni::SetFontA(pdf, family, 0, 9 + page, true, 2), 0) << Tarvoni::GetErrorMessage(pdf);
    for (int line = 0; line < 8; ++line)
      Tarvoni::WriteTextA(pdf, 10.3 + line * 0.37, 180 - line * 11.1,
                          ("Page " + std::to_string(page) + ": the quick brown fox, jumps; 0123").c_str());
    if (page == 3) {
      EXPECT_GE(Tarvoni::SetFontA(pdf, "Nimbus Sans", 0, 12, true, 2), 0);
      Tarvoni::WriteTextA(pdf, 10, 40, "Another font on the last page");
    }
    EXPECT_EQ(Tarvoni::EndPage(pdf), 1);
  }
  EXPECT_EQ(Tarvoni::CloseFile(pdf), 1) << Tarvoni::GetErrorMessage(pdf);
  Tarvoni::DeletePDF(pdf);
  return path;
}

Tarvoni::IPDF* Imported(const std::string& path) {
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  EXPECT_EQ(Tarvoni::CreateNewPDFA(pdf, nullptr), 1);
  EXPECT_EQ(Tarvoni::OpenImportFileA(pdf, path.c_str(), 0, nullptr), 0);
  EXPECT_GT(Tarvoni::ImportPDFFile(pdf, 1, 1.0, 1.0), 0);
  return pdf;
}

// The page drawn into a fresh RGB buffer at 1.7 times its size (glyph
// origins between pixels), with the render flags given.
std::vector<std::uint8_t> Render(Tarvoni::IPDF* pdf, int page, std::uint32_t flags = 0) {
  const std::uint32_t w = kWidth * 17 / 10, h = kHeight * 17 / 10, stride = w * 3;
  std::vector<std::uint8_t> pixels(std::size_t(stride) * h, 0x55);
  Tarvoni::RasterizerHandle ras = Tarvoni::CreateRasterizer(pdf, nullptr, pixels.data(), w, h, stride, 2);
  EXPECT_NE(ras, nullptr);
  if (!ras) return {};
  Tarvoni::TRasterImageRecord o;
  o.Flags = flags;
  o.InitWhite = 1;
  EXPECT_EQ(Tarvoni::RenderPage(pdf, Tarvoni::GetPageObject(pdf, page), ras, &o), 1) << Tarvoni::GetErrorMessage(pdf);
  Tarvoni::DeleteRasterizer(&ras);
  return pixels;
}

// The glyphs the engine keeps for the document (made by its first page).
Tarvoni::CDocumentGlyphCache& Glyphs(Tarvoni::IPDF* pdf) {
  return *static_cast<Tarvoni::CPDF*>(pdf)->FontSources().RenderGlyphs;
}

TEST(DocumentGlyphs, EachFontIsReadOnceForAllPagesAndItsCoverageKept) {
  const std::string path = WriteTextPages("document_glyphs.pdf", "Nimbus Roman");
  Tarvoni::IPDF* pdf = Imported(path);
  const std::vector<std::uint8_t> first = Render(pdf, 1);
  const std::size_t glyphs = Glyphs(pdf).Coverage().Count();
  EXPECT_GT(glyphs, 20u);
  // The same page again draws every glyph from the kept coverage.
  EXPECT_EQ(Render(pdf, 1), first);
  EXPECT_EQ(Glyphs(pdf).Coverage().Count(), glyphs);
  Render(pdf, 2);
  Render(pdf, 3);
  // Nimbus Roman and, on page 3, Nimbus Sans: two programs read once each.
  EXPECT_EQ(Glyphs(pdf).Outlines().FontsRead(), 2u);
  EXPECT_EQ(Glyphs(pdf).Outlines().FontCount(), 2u);
  EXPECT_GT(Glyphs(pdf).Outlines().Bytes(), 0u);
  Tarvoni::DeletePDF(pdf);
}

TEST(DocumentGlyphs, PagesDrawnWithKeptGlyphsEqualPagesDrawnAfresh) {
  const std::string path = WriteTextPages("document_glyphs_equal.pdf", "Nimbus Roman");
  struct Case {
    int page;
    std::uint32_t flags;
  } cases[] = {{2, 0}, {3, 0}, {1, Tarvoni::rfDisableAAText}, {3, Tarvoni::rfDisableAntiAliasing}};
  Tarvoni::IPDF* warm = Imported(path);
  for (int page = 1; page <= 3; ++page) Render(warm, page);
  for (const Case& c : cases) {
    Tarvoni::IPDF* fresh = Imported(path);
    const std::vector<std::uint8_t> expected = Render(fresh, c.page, c.flags);
    Tarvoni::DeletePDF(fresh);
    EXPECT_EQ(Render(warm, c.page, c.flags), expected) << "page " << c.page << ", flags " << c.flags;
  }
  Tarvoni::DeletePDF(warm);
}

TEST(DocumentGlyphs, GlyphsGoWithTheDocument) {
  const std::string roman = WriteTextPages("document_glyphs_roman.pdf", "Nimbus Roman");
  const std::string sans = WriteTextPages("document_glyphs_sans.pdf", "Nimbus Sans");
  Tarvoni::IPDF* fresh = Imported(sans);
  const std::vector<std::uint8_t> expected = Render(fresh, 1);
  Tarvoni::DeletePDF(fresh);
  // One engine object, one document after the other: fonts of the second
  // may take the places of the first's.
  Tarvoni::IPDF* pdf = Imported(roman);
  Render(pdf, 1);
  ASSERT_EQ(Tarvoni::FreePDF(pdf), 1);
  ASSERT_EQ(Tarvoni::CreateNewPDFA(pdf, nullptr), 1);
  ASSERT_EQ(Tarvoni::OpenImportFileA(pdf, sans.c_str(), 0, nullptr), 0);
  ASSERT_GT(Tarvoni::ImportPDFFile(pdf, 1, 1.0, 1.0), 0);
  EXPECT_EQ(Render(pdf, 1), expected);
  EXPECT_EQ(Glyphs(pdf).Outlines().FontsRead(), 1u);
  Tarvoni::DeletePDF(pdf);
}

} // namespace render_document_glyphs_test
