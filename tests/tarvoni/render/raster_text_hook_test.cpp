// The rasterizer's text hook: each drawn text operator reaches the
// installed procedure once, after its glyphs, with the text-to-device
// matrices before and after it, its records and its advance; no hook, no
// calls.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/interpreter/pdf_content_parser.h"
#include "tarvoni/render/raster_text_hook.h"
#include "font_files.h"

namespace raster_text_hook_test {

using namespace engineobj_test;

struct SeenRun {
  double before[6], after[6];
  std::string text;
  float width;
  bool vertical, font;
  float scaling;
};
std::vector<SeenRun> gRuns;

void Collect(const Tarvoni::TRasterTextRun& run) {
  SeenRun seen{};
  for (int i = 0; i < 6; ++i) seen.before[i] = run.MatrixBefore[i], seen.after[i] = run.MatrixAfter[i];
  for (std::uint32_t i = 0; i < run.Count; ++i)
    if (run.Records[i].Text) seen.text.append(reinterpret_cast<const char*>(run.Records[i].Text), run.Records[i].Length);
  seen.width = run.Width;
  seen.vertical = run.Vertical;
  seen.font = run.Font != nullptr;
  seen.scaling = run.TextScale;
  gRuns.push_back(seen);
}

TEST(RasterTextHook, EachTextOperatorOnceWithItsPositionAndAdvance) {
  const std::string path = TmpPath("raster_text_hook.pdf");
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  ASSERT_EQ(Tarvoni::CreateNewPDFA(pdf, path.c_str()), 1);
  ASSERT_GT(Tarvoni::AddFontSearchPathA(pdf, test_fonts::FontFolder("DejaVu Sans:style=Book"), false), 0);
  ASSERT_EQ(Tarvoni::Append(pdf), 1);
  ASSERT_GE(Tarvoni::SetFontA(pdf, "DejaVu Sans", 0, 20, true, 2), 0) << Tarvoni::GetErrorMessage(pdf);
  ASSERT_EQ(Tarvoni::WriteTextA(pdf, 100, 700, "Hook"), 1);
  ASSERT_EQ(Tarvoni::WriteTextA(pdf, 100, 650, "second"), 1);
  const double width = Tarvoni::GetTextWidthA(pdf, "Hook");
  ASSERT_EQ(Tarvoni::EndPage(pdf), 1);

  gRuns.clear();
  Tarvoni::SetRasterShowTextProc(&Collect);
  ASSERT_EQ(Tarvoni::RenderPageToImage(pdf, 1, nullptr, 72, 0, 0, 0, 2, 0, 2), 1) << Tarvoni::GetErrorMessage(pdf);
  Tarvoni::SetRasterShowTextProc(nullptr);
  ASSERT_EQ(gRuns.size(), 2u);
  const SeenRun& run = gRuns[0];
  EXPECT_EQ(run.text, "Hook");
  EXPECT_EQ(gRuns[1].text, "second");
  EXPECT_TRUE(run.font);
  EXPECT_FALSE(run.vertical);
  EXPECT_FLOAT_EQ(run.scaling, 100.0f);
  // At 72 dpi a point is a pixel; device space runs top-down, so the
  // baseline 700 of the 842-point (A4) page is row 142 and the size flips.
  EXPECT_NEAR(run.before[0], 20.0, 1e-6);
  EXPECT_NEAR(run.before[3], -20.0, 1e-6);
  EXPECT_NEAR(run.before[4], 100.0, 1e-6);
  EXPECT_NEAR(run.before[5], 142.0, 1e-6);
  // The advance is the text's width, and the matrix after it moved that far.
  EXPECT_NEAR(run.width, width, 0.01);
  EXPECT_NEAR(run.after[4] - run.before[4], width, 0.01);
  EXPECT_NEAR(run.after[5], run.before[5], 1e-9);

  // Without the hook nothing is reported.
  gRuns.clear();
  ASSERT_EQ(Tarvoni::RenderPageToImage(pdf, 1, nullptr, 72, 0, 0, 0, 2, 0, 2), 1);
  EXPECT_TRUE(gRuns.empty());
  ASSERT_EQ(Tarvoni::CloseFile(pdf), 1);
  Tarvoni::DeletePDF(pdf);
}

// A one-page file whose content is given, with Helvetica as /F1.
std::string PageFile(const std::string& content) {
  const std::vector<std::string> bodies = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> "
      ">> >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
  };
  std::string pdf = "%PDF-1.7\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(bodies.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t o : offsets) {
    char row[24];
    std::snprintf(row, sizeof(row), "%010zu 00000 n \n", o);
    pdf += row;
  }
  return pdf + "trailer\n<< /Size " + std::to_string(bodies.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
}

// Text shown before any font is set draws nothing, and the hook hears of
// it as a run without records and without font.
TEST(RasterTextHook, ARunWithoutFontIsReportedEmpty) {
  const std::string file = PageFile("BT 10 10 Td (Hi) Tj /F1 12 Tf (Ok) Tj ET");
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  ASSERT_EQ(Tarvoni::CreateNewPDFA(pdf, nullptr), 1);
  ASSERT_GE(Tarvoni::OpenImportBuffer(pdf, file.data(), static_cast<std::uint32_t>(file.size()), 0, nullptr), 0)
      << Tarvoni::GetErrorMessage(pdf);
  ASSERT_EQ(Tarvoni::Append(pdf), 1);
  ASSERT_GE(Tarvoni::ImportPageEx(pdf, 1, 1.0, 1.0), 0) << Tarvoni::GetErrorMessage(pdf);
  ASSERT_EQ(Tarvoni::EndPage(pdf), 1);
  gRuns.clear();
  Tarvoni::SetRasterShowTextProc(&Collect);
  Tarvoni::RenderPageToImage(pdf, 1, nullptr, 72, 0, 0, 0, 2, 0, 2);
  Tarvoni::SetRasterShowTextProc(nullptr);
  ASSERT_EQ(gRuns.size(), 2u);
  EXPECT_FALSE(gRuns[0].font);
  EXPECT_EQ(gRuns[0].text, "");
  EXPECT_EQ(gRuns[0].width, 0.0f);
  EXPECT_TRUE(gRuns[1].font);
  EXPECT_EQ(gRuns[1].text, "Ok");
  Tarvoni::DeletePDF(pdf);
}

} // namespace raster_text_hook_test
