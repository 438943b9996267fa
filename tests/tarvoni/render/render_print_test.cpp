// Printing hands every page, rendered with its annotations into a picture
// of the sheet's printable area, to the print target; without one the
// engine reports that printing is not supported.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "render_compare.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/render/print_target.h"

namespace render_print_test {

using namespace engineobj_test;

// A print target that keeps the sheets it is given.
class RecordingTarget : public Tarvoni::IPrintTarget {
 public:
  RecordingTarget(std::int32_t w, std::int32_t h) : width(w), height(h) {}
  bool BeginJob(const char* docName, std::int32_t& w, std::int32_t& h, std::int32_t& dpi) override {
    name = docName;
    w = width, h = height, dpi = 72;
    return true;
  }
  bool PrintPage(const std::uint8_t* const* rows, std::uint32_t w, std::uint32_t h, std::int32_t) override {
    std::vector<std::uint8_t> sheet;
    for (std::uint32_t y = 0; y < h; ++y) sheet.insert(sheet.end(), rows[y], rows[y] + w * 3);
    sheets.push_back(std::move(sheet));
    return true;
  }
  void EndJob(bool completed) override { ended = completed ? 1 : -1; }

  std::int32_t width, height;
  std::string name;
  std::vector<std::vector<std::uint8_t>> sheets;
  int ended = 0;
};

void MakeDocument(Tarvoni::IPDF* pdf, const std::string& path) {
  ASSERT_EQ(Tarvoni::CreateNewPDFA(pdf, path.c_str()), 1);
  for (std::uint32_t color : {0x0000C8u, 0xA00000u}) {
    ASSERT_EQ(Tarvoni::SetPageWidth(pdf, 200), 1);
    ASSERT_EQ(Tarvoni::SetPageHeight(pdf, 150), 1);
    ASSERT_EQ(Tarvoni::Append(pdf), 1);
    Tarvoni::SetFillColor(pdf, color);
    Tarvoni::Rectangle(pdf, 20, 20, 100, 80, 0);
    ASSERT_EQ(Tarvoni::EndPage(pdf), 1);
  }
}

TEST(PrintPDFFile, EveryPageReachesThePrintTargetAsTheEngineRendersIt) {
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  MakeDocument(pdf, TmpPath("print_doc.pdf"));
  // Without a print target nothing prints.
  EXPECT_EQ(Tarvoni::PrintPDFFileA(pdf, nullptr, "doc", 0, 0, nullptr, nullptr), 0);
  EXPECT_STREQ(Tarvoni::GetErrorMessage(pdf), "Printing is not supported on this operating system!");
  RecordingTarget target(200, 150);
  dynamic_cast<Tarvoni::CPDF*>(pdf)->SetPrintTarget(&target);
  ASSERT_EQ(Tarvoni::PrintPDFFileA(pdf, nullptr, "doc", 0, 0, nullptr, nullptr), 1) << Tarvoni::GetErrorMessage(pdf);
  EXPECT_EQ(target.name, "doc");
  EXPECT_EQ(target.ended, 1);
  ASSERT_EQ(target.sheets.size(), 2u);
  for (std::uint32_t page = 1; page <= 2; ++page) {
    const std::string png = TmpPath("print_page" + std::to_string(page) + ".png");
    ASSERT_EQ(Tarvoni::RenderPageToImage(pdf, page, png.c_str(), 72, 0, 0, 0, 2, 0, 2), 1);
    const render_compare::Picture file = render_compare::ReadPNG(png);
    ASSERT_EQ(file.data.size(), target.sheets[page - 1].size());
    EXPECT_EQ(file.data, target.sheets[page - 1]) << "page " << page;
  }
  // Margins of 20 pixels leave white edges and put the page inside them.
  target.sheets.clear();
  const Tarvoni::TRectL margin{20, 20, 20, 20};
  ASSERT_EQ(Tarvoni::PrintPDFFileA(pdf, nullptr, "doc", 0, 0, &margin, nullptr), 1);
  ASSERT_EQ(target.sheets.size(), 2u);
  const std::vector<std::uint8_t>& sheet = target.sheets[0];
  const auto at = [&](int x, int y) { return sheet.data() + (std::size_t(y) * 200 + std::size_t(x)) * 3; };
  EXPECT_EQ(at(5, 75)[0], 255);     // left margin
  EXPECT_EQ(at(100, 146)[2], 255);  // bottom margin
  EXPECT_GT(at(60, 90)[0], 150);    // the red rectangle, scaled into the area
  EXPECT_LT(at(60, 90)[1], 80);
  // Margins that leave nothing are refused.
  const Tarvoni::TRectL tooWide{100, 0, 100, 0};
  EXPECT_EQ(Tarvoni::PrintPDFFileA(pdf, nullptr, "doc", 0, 0, &tooWide, nullptr), 0);
  EXPECT_EQ(target.ended, -1);
  Tarvoni::DeletePDF(pdf);
}

// Without a print target the answer is always that printing is not
// supported, also without a document or with an open page.
TEST(PrintPDFFile, WithoutAPrintTargetAlwaysReportsNoPrinting) {
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  constexpr std::int32_t kNoPrinting = static_cast<std::int32_t>(0xFBFFFE28u);
  auto& engine = *static_cast<Tarvoni::CPDF*>(pdf);
  EXPECT_EQ(engine.PrintPDFFileA(nullptr, "doc", 0, 0, nullptr, nullptr), kNoPrinting);
  ASSERT_EQ(Tarvoni::CreateNewPDFA(pdf, nullptr), 1);
  ASSERT_EQ(Tarvoni::Append(pdf), 1);
  EXPECT_EQ(engine.PrintPDFFileA(nullptr, "doc", 0, 0, nullptr, nullptr), kNoPrinting);
  EXPECT_STREQ(Tarvoni::GetErrorMessage(pdf), "Printing is not supported on this operating system!");
  ASSERT_EQ(Tarvoni::EndPage(pdf), 1);
  Tarvoni::DeletePDF(pdf);
}

} // namespace render_print_test
