// The glyph procedures of Type 3 fonts, run while a page taken over from a
// file is rendered: they draw with the font's own resources, and a glyph
// whose procedure is missing is logged and still takes its width.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/drv_errlog.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/one_page_file.h"
#include "tarvoni/render/render_compare.h"

namespace type3_glyphs_test {

namespace {

using one_page_file::Stream;

// A Type 3 font /T3 (object 5) of 1000 units to the em: glyph /sq a filled
// square, glyph /im a coloured glyph that draws the image /GI of the font's
// own resources (a black pixel scaled over the em), glyph /gone a
// procedure that is not in the file; codes 65, 66 and 67 in that order.
std::string Type3File(const std::string& content) {
  return one_page_file::PageFile(
      content, "/Font << /T3 5 0 R >>",
      {{5, "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
           "/CharProcs << /sq 6 0 R /im 7 0 R /gone 99 0 R >> /Encoding << /Differences [65 /sq /im /gone] >> "
           "/FirstChar 65 /LastChar 67 /Widths [1000 1000 1000] /Resources << /XObject << /GI 8 0 R >> >> >>"},
       {6, Stream("", "1000 0 0 0 1000 1000 d1 0 0 1000 1000 re f")},
       {7, Stream("", "1000 0 d0 q 1000 0 0 1000 0 0 cm /GI Do Q")},
       {8, Stream("/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8",
                  std::string(1, '\0'))}});
}

struct TRendered {
  render_compare::Picture Picture;
  std::vector<std::string> InterpreterLog;  // messages the interpreter logged while rendering
};

// Renders page 1 of the file at 72 dpi through import; the log holds what
// rendering added.
TRendered Render(const std::string& path, const std::string& tag) {
  TRendered out;
  Tarvoni::CPDF pdf;
  EXPECT_EQ(pdf.CreateNewPDFA(nullptr), 0);
  EXPECT_GE(pdf.OpenImportFileA(path.c_str(), 0, ""), 0);
  EXPECT_GT(pdf.ImportPDFFile(1, 1.0, 1.0), 0);
  pdf.CloseImportFile();
  pdf.ClearErrorLog();
  const std::string png = engineobj_test::TmpPath(tag + ".png");
  EXPECT_EQ(pdf.RenderPageToImage(1, png.c_str(), 72, 0, 0, 0, 2, 0, 2), 0) << pdf.GetErrorMessage();
  const DOCDRV::CErrLog& log = pdf.ErrLog();
  for (std::int32_t i = 0; i < log.Count(); ++i)
    if (log.Entry(i)->Message && log.Entry(i)->SrcFile && std::string(log.Entry(i)->SrcFile) == "pdf_parser")
      out.InterpreterLog.push_back(log.Entry(i)->Message);
  out.Picture = render_compare::ReadPNG(png);
  return out;
}

// The gray level of pixel (x, y) from the top; -1 outside the picture.
int Gray(const render_compare::Picture& p, int x, int y) {
  if (x < 0 || y < 0 || x >= p.width || y >= p.height || p.channels < 1) return -1;
  return p.data[static_cast<std::size_t>((y * p.width + x) * p.channels)];
}

int Gray(const rendered_page::Raster& r, int x, int y) {
  if (x < 0 || y < 0 || x >= r.width || y >= r.height) return -1;
  return static_cast<unsigned char>(r.data[static_cast<std::size_t>((y * r.width + x) * 3)]);
}

TEST(Type3Glyphs, AGlyphDrawsWithTheFontsOwnResources) {
  const std::string path = engineobj_test::TmpPath("type3_own_resources.pdf");
  ASSERT_TRUE(one_page_file::WriteFile(path, Type3File("BT /T3 40 Tf 20 100 Td (B) Tj ET")));
  std::string check;
  ASSERT_TRUE(engineobj_test::QpdfCheck(path, &check)) << check;
  const TRendered ours = Render(path, "type3_own_resources");
  ASSERT_EQ(ours.Picture.width, 200);
  const rendered_page::Raster theirs = render_compare::PopplerPage(path, 1, 72);
  ASSERT_EQ(theirs.width, 200);
  // The glyph covers x 20..60 and y 100..140 of the page (60..100 from the top).
  EXPECT_LT(Gray(theirs, 40, 80), 64);
  EXPECT_LT(Gray(ours.Picture, 40, 80), 64);
  EXPECT_GT(Gray(ours.Picture, 80, 80), 192);
  EXPECT_TRUE(ours.InterpreterLog.empty()) << ours.InterpreterLog.front();
}

TEST(Type3Glyphs, AMissingProcedureIsLoggedAndTheGlyphStillAdvances) {
  const std::string path = engineobj_test::TmpPath("type3_missing_procedure.pdf");
  ASSERT_TRUE(one_page_file::WriteFile(path, Type3File("BT /T3 40 Tf 20 100 Td (ACA) Tj ET")));
  std::string check;
  ASSERT_TRUE(engineobj_test::QpdfCheck(path, &check)) << check;
  const TRendered ours = Render(path, "type3_missing_procedure");
  ASSERT_EQ(ours.Picture.width, 200);
  EXPECT_EQ(ours.InterpreterLog, (std::vector<std::string>{"Missing charproc stream!"}));
  // Squares at x 20..60 and 100..140, where poppler draws them; nothing
  // between them.
  const rendered_page::Raster theirs = render_compare::PopplerPage(path, 1, 72);
  ASSERT_EQ(theirs.width, 200);
  for (const int x : {40, 80, 120}) {
    const bool inked = x != 80;
    EXPECT_EQ(Gray(theirs, x, 80) < 64, inked) << x;
    EXPECT_EQ(Gray(ours.Picture, x, 80) < 64, inked) << x;
  }
}

} // namespace

}  // namespace type3_glyphs_test
