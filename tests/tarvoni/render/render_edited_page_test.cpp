// A page closed and reopened with EditPage: text written before and after
// the reopening is drawn by the renderer once the page is closed again, as
// poppler draws it from the written file.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "imported_render.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/pdf_flat.h"

namespace render_edited_page_test {

using namespace engineobj_test;

constexpr std::int32_t kCp1252 = 2, kUnicode = 39;

// Dark pixels in the rows of a band of the page (points from the top of a
// 72 dpi rendering; any channel layout).
int DarkPixels(const render_compare::Picture& p, int top, int bottom) {
  int dark = 0;
  for (int y = top; y < bottom && y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const unsigned char* px = &p.data[(static_cast<std::size_t>(y) * p.width + x) * p.channels];
      if (px[0] < 128) ++dark;
    }
  return dark;
}

struct TEditCase {
  const char* Name;
  bool Imported;         // the page was imported from another file first
  std::int32_t CodePage;  // of the font used after EditPage
  bool Embed;
};

// The page before EditPage: text in Helvetica, on a page made here or
// imported from a file of the same content.
void WriteFirstPage(Tarvoni::IPDF* pdf) {
  ASSERT_EQ(Tarvoni::SetPageWidth(pdf, 300), 1);
  ASSERT_EQ(Tarvoni::SetPageHeight(pdf, 300), 1);
  ASSERT_EQ(Tarvoni::Append(pdf), 1);
  ASSERT_GE(Tarvoni::SetFontA(pdf, "Helvetica", 0, 24, false, kCp1252), 0);
  ASSERT_EQ(Tarvoni::WriteTextA(pdf, 20, 250, "Written first"), 1);
  ASSERT_EQ(Tarvoni::EndPage(pdf), 1);
}

class RenderEditedPage : public ::testing::TestWithParam<TEditCase> {};

TEST_P(RenderEditedPage, TextWrittenAfterEditPageIsDrawn) {
  const TEditCase& c = GetParam();
  const std::string stem = TmpPath(std::string("render_edited_page_") + c.Name);
  const std::string path = stem + ".pdf";
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  if (c.Imported) {
    ASSERT_EQ(Tarvoni::CreateNewPDFA(pdf, (stem + "_source.pdf").c_str()), 1);
    WriteFirstPage(pdf);
    ASSERT_EQ(Tarvoni::CloseFile(pdf), 1);
    ASSERT_EQ(Tarvoni::CreateNewPDFA(pdf, path.c_str()), 1);
    ASSERT_EQ(Tarvoni::OpenImportFileA(pdf, (stem + "_source.pdf").c_str(), 0, nullptr), 0);
    ASSERT_GT(Tarvoni::ImportPDFFile(pdf, 1, 1.0, 1.0), 0);
    ASSERT_EQ(Tarvoni::CloseImportFile(pdf), 1);
  } else {
    ASSERT_EQ(Tarvoni::CreateNewPDFA(pdf, path.c_str()), 1);
    WriteFirstPage(pdf);
  }

  ASSERT_EQ(Tarvoni::EditPage(pdf, 1), 1);
  ASSERT_GE(Tarvoni::SetFontA(pdf, "Times", 0, 24, c.Embed, c.CodePage), 0);
  if (c.CodePage == kUnicode) {
    const std::u16string later = u"Written later";
    ASSERT_EQ(Tarvoni::WriteTextW(pdf, 20, 130, reinterpret_cast<const std::uint16_t*>(later.c_str())), 1);
  } else {
    ASSERT_EQ(Tarvoni::WriteTextA(pdf, 20, 130, "Written later"), 1);
  }
  ASSERT_EQ(Tarvoni::EndPage(pdf), 1);
  const std::string png = stem + ".png";
  ASSERT_EQ(Tarvoni::RenderPageToImage(pdf, 1, png.c_str(), 72, 0, 0, 0, 2, 0, 2), 1) << Tarvoni::GetErrorMessage(pdf);
  ASSERT_EQ(Tarvoni::CloseFile(pdf), 1) << Tarvoni::GetErrorMessage(pdf);
  Tarvoni::DeletePDF(pdf);
  EXPECT_TRUE(QpdfCheck(path));
  EXPECT_NE(RunTool("pdftotext '" + path + "' -").find("Written later"), std::string::npos);

  // The first line's glyphs lie in rows 30..60 of the picture (the page is
  // 300 points high), the later one's in rows 150..180; nothing between.
  const render_compare::Picture ours = render_compare::ReadPNG(png);
  ASSERT_EQ(ours.height, 300);
  EXPECT_GT(DarkPixels(ours, 28, 62), 300) << "the text written first";
  EXPECT_GT(DarkPixels(ours, 148, 182), 300) << "the text written after EditPage";
  EXPECT_EQ(DarkPixels(ours, 70, 140), 0);
  const rendered_page::Raster poppler = imported_render::PopplerPage(path, 72);
  render_compare::Picture theirs;
  theirs.width = poppler.width, theirs.height = poppler.height, theirs.channels = 3;
  theirs.data.assign(poppler.data.begin(), poppler.data.end());
  EXPECT_GT(DarkPixels(theirs, 148, 182), 300) << "poppler";
}

// RenderPageToImage draws the page as RenderPage does: a text field added
// to the reopened page shows its value and border, as in poppler.
TEST(RenderEditedPageFields, FieldOfTheReopenedPageIsDrawn) {
  const std::string path = TmpPath("render_edited_page_field.pdf"), png = TmpPath("render_edited_page_field.png");
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  ASSERT_EQ(Tarvoni::CreateNewPDFA(pdf, path.c_str()), 1);
  WriteFirstPage(pdf);
  ASSERT_EQ(Tarvoni::EditPage(pdf, 1), 1);
  ASSERT_GE(Tarvoni::SetFontA(pdf, "Helvetica", 0, 20, false, kCp1252), 0);
  const std::int32_t field = Tarvoni::CreateTextField(pdf, "Reviewer", -1, false, 0, 20, 130, 260, 40);
  ASSERT_GE(field, 0) << Tarvoni::GetErrorMessage(pdf);
  ASSERT_EQ(Tarvoni::SetTextFieldValueExA(pdf, field, "Field value"), 1);
  ASSERT_EQ(Tarvoni::EndPage(pdf), 1);
  ASSERT_EQ(Tarvoni::RenderPageToImage(pdf, 1, png.c_str(), 72, 0, 0, 0, 2, 0, 2), 1) << Tarvoni::GetErrorMessage(pdf);
  ASSERT_EQ(Tarvoni::CloseFile(pdf), 1) << Tarvoni::GetErrorMessage(pdf);
  Tarvoni::DeletePDF(pdf);
  EXPECT_TRUE(QpdfCheck(path));

  // The field covers rows 130..170 of the picture; its value lies inside.
  const render_compare::Picture ours = render_compare::ReadPNG(png);
  ASSERT_EQ(ours.height, 300);
  const rendered_page::Raster poppler = imported_render::PopplerPage(path, 72);
  render_compare::Picture theirs;
  theirs.width = poppler.width, theirs.height = poppler.height, theirs.channels = 3;
  theirs.data.assign(poppler.data.begin(), poppler.data.end());
  const int inPoppler = DarkPixels(theirs, 133, 168);
  ASSERT_GT(inPoppler, 200) << "poppler draws the field's value";
  const int inOurs = DarkPixels(ours, 133, 168);
  EXPECT_GT(inOurs, inPoppler / 2) << "the field's value";
  EXPECT_LT(inOurs, inPoppler * 2);
  EXPECT_GT(DarkPixels(ours, 28, 62), 300) << "the page's own text";
}

INSTANTIATE_TEST_SUITE_P(Cases, RenderEditedPage,
                         ::testing::Values(TEditCase{"own_page", false, kCp1252, false},
                                           TEditCase{"own_page_unicode", false, kUnicode, true},
                                           TEditCase{"imported_page", true, kCp1252, false},
                                           TEditCase{"imported_page_unicode", true, kUnicode, true}),
                         [](const ::testing::TestParamInfo<TEditCase>& param) { return std::string(param.param.Name); });

} // namespace render_edited_page_test
