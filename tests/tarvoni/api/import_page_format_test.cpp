// The page format after page imports: a page imported into the open page,
// and a file imported page by page, leave the format of the page they end
// on as the one later pages get; the empty pages a file import appends in
// front of its first page have the format the document had.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/render_util.h"
#include "tarvoni/document/pdf_template.h"
#include "tarvoni/reader/reader_test_support.h"

namespace import_page_format_test {

using namespace engineobj_test;
using Tarvoni::CPDF;

namespace {

constexpr std::uint32_t kImportAllAsPage = 0x8FFFFFFEu;   // ifImportAll | ifImportAsPage
constexpr std::uint32_t kImportAllAsForm = 0x0FFFFFFEu;   // ifImportAll

// A file of one page with the media box and the further entries given.
std::string SourceFile(const std::string& name, const std::string& mediaBox, const std::string& entries = "") {
  const std::string content = "0 0 m 100 100 l S";
  const std::string path = TmpPath(name);
  WriteFile(path, ReaderTest::MakePdf({
                      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
                      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                      {3, "<< /Type /Page /Parent 2 0 R /MediaBox " + mediaBox + " /Contents 4 0 R " + entries + " >>"},
                      {4, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"},
                  }));
  return path;
}

// "width x height" of a box, and its crop box (or "-") as pikepdf reads it.
std::string PageBoxes(const std::string& path) {
  return RunTool("/usr/bin/python3 -c \"import sys, pikepdf\n"
                 "pdf = pikepdf.open(sys.argv[1])\n"
                 "box = lambda b: '%gx%g' % (float(b[2]) - float(b[0]), float(b[3]) - float(b[1]))\n"
                 "print(' '.join(box(p.obj.MediaBox) + ('/' + box(p.obj.CropBox) if '/CropBox' in p.obj else '')"
                 " for p in pdf.pages))\" '" +
                 path + "' 2>&1");
}

struct TCase {
  const char* Name;
  const char* MediaBox;    // of the imported page
  const char* Entries;     // further entries of the imported page
  std::uint32_t Flags;     // import flags
  // What the document does before and with the import.
  std::function<void(CPDF&)> Prepare;
  std::function<void(CPDF&)> Import;
  // The format afterwards, the crop box a new page gets ("-" for none), and
  // the pages of the written file, the new one last.
  double Width, Height;
  const char* NewCropBox;
  const char* Pages;
};

void SquareFormat(CPDF& pdf) {
  ASSERT_EQ(pdf.SetPageWidth(200), 0);
  ASSERT_EQ(pdf.SetPageHeight(200), 0);
}

void IntoOpenPage(CPDF& pdf, double scale) {
  ASSERT_EQ(pdf.Append(), 0);
  ASSERT_GE(pdf.ImportPageEx(1, scale, scale), 0);
  ASSERT_EQ(pdf.EndPageEx("EndPage", true), 0);
}

}  // namespace

TEST(ImportPageFormat, ThePageAnImportEndsOnGivesTheFormat) {
  const TCase cases[] = {
      {"open page, as page", "[0 0 300 400]", "", kImportAllAsPage, SquareFormat,
       [](CPDF& pdf) { IntoOpenPage(pdf, 1.0); }, 300, 400, "-", "300x400 300x400"},
      {"open page, as page, with a crop box", "[0 0 300 400]", "/CropBox [10 20 290 380]", kImportAllAsPage,
       SquareFormat, [](CPDF& pdf) { IntoOpenPage(pdf, 1.0); }, 300, 400, "280x360",
       "300x400/280x360 300x400/280x360"},
      {"open page, as form, scaled", "[0 0 300 400]", "", kImportAllAsForm, SquareFormat,
       [](CPDF& pdf) { IntoOpenPage(pdf, 0.5); }, 150, 200, "-", "150x200 150x200"},
      {"no open page", "[0 0 300 400]", "", kImportAllAsPage, SquareFormat,
       [](CPDF& pdf) { ASSERT_GE(pdf.ImportPageEx(1, 1.0, 1.0), 0); }, 200, 200, "-", "200x200"},
      {"file", "[0 0 250 150]", "", kImportAllAsForm, SquareFormat,
       [](CPDF& pdf) { ASSERT_EQ(pdf.ImportPDFFile(1, 1.0, 1.0), 1); }, 250, 150, "-", "250x150 250x150"},
      // The document's crop box of its old format does not cut the new one.
      {"file without crop box", "[0 0 250 150]", "", kImportAllAsPage,
       [](CPDF& pdf) {
         SquareFormat(pdf);
         ASSERT_EQ(pdf.SetBBox(Tarvoni::pbCropBox, 5, 5, 150, 150), 0);
       },
       [](CPDF& pdf) { ASSERT_EQ(pdf.ImportPDFFile(1, 1.0, 1.0), 1); }, 250, 150, "-", "250x150 250x150"},
      {"file after empty pages", "[0 0 250 150]", "", kImportAllAsForm, SquareFormat,
       [](CPDF& pdf) { ASSERT_EQ(pdf.ImportPDFFile(3, 1.0, 1.0), 3); }, 250, 150, "-",
       "200x200 200x200 250x150 250x150"},
      // The format is the document's last page's, not the imported one's.
      {"file into the first of two pages", "[0 0 250 150]", "", kImportAllAsPage,
       [](CPDF& pdf) {
         SquareFormat(pdf);
         for (int i = 0; i < 2; ++i) {
           ASSERT_EQ(pdf.Append(), 0);
           ASSERT_EQ(pdf.EndPageEx("EndPage", true), 0);
         }
         ASSERT_EQ(pdf.SetPageWidth(100), 0);
       },
       [](CPDF& pdf) { ASSERT_EQ(pdf.ImportPDFFile(1, 1.0, 1.0), 1); }, 200, 200, "-",
       "250x150 200x200 200x200"},
  };
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string source = SourceFile("source" + std::to_string(n) + ".pdf", c.MediaBox, c.Entries);
    const std::string output = TmpPath("format" + std::to_string(n++) + ".pdf");
    CPDF pdf;
    pdf.SetImportFlags(c.Flags);
    ASSERT_EQ(pdf.CreateNewPDFA(output.c_str()), 0);
    c.Prepare(pdf);
    ASSERT_EQ(pdf.OpenImportFileA(source.c_str(), 0, ""), 0);
    c.Import(pdf);
    EXPECT_EQ(pdf.GetPageWidth(), c.Width);
    EXPECT_EQ(pdf.GetPageHeight(), c.Height);
    ASSERT_EQ(pdf.Append(), 0);
    Tarvoni::TPDFBoxRect crop{};
    const std::int32_t hasCrop = pdf.GetBBox(Tarvoni::pbCropBox, &crop);
    EXPECT_EQ(hasCrop < 0 ? std::string("-")
                          : std::to_string(static_cast<int>(crop.Right - crop.Left)) + "x" +
                                std::to_string(static_cast<int>(crop.Top - crop.Bottom)),
              c.NewCropBox);
    ASSERT_EQ(pdf.EndPageEx("EndPage", true), 0);
    ASSERT_EQ(pdf.CloseFile(), 0);
    std::string report;
    EXPECT_TRUE(QpdfCheck(output, &report)) << report;
    EXPECT_EQ(PageBoxes(output), std::string(c.Pages) + "\n");
  }
}

// A page imported while a template is open is drawn in that template, which
// takes the page's size; the page the template is placed on keeps its own.
TEST(ImportPageFormat, AnOpenTemplateTakesTheImportedPage) {
  const std::string source = SourceFile("source.pdf", "[0 0 300 400]");
  const std::string output = TmpPath("into_template.pdf");
  CPDF pdf;
  pdf.SetImportFlags(kImportAllAsForm);
  ASSERT_EQ(pdf.CreateNewPDFA(output.c_str()), 0);
  SquareFormat(pdf);
  ASSERT_EQ(pdf.OpenImportFileA(source.c_str(), 0, ""), 0);
  ASSERT_EQ(pdf.Append(), 0);
  const std::int32_t holder = pdf.BeginTemplate(50, 50);
  ASSERT_GE(holder, 0);
  EXPECT_GT(pdf.ImportPageEx(1, 1.0, 1.0), holder);
  EXPECT_EQ(pdf.GetTemplHandle(), holder);
  ASSERT_EQ(pdf.EndTemplate(), 0);
  EXPECT_EQ(pdf.GetTemplWidth(holder), 300);
  EXPECT_EQ(pdf.GetTemplHeight(holder), 400);
  // The template, and so the imported line, starts at (50, 50).
  ASSERT_EQ(pdf.PlaceTemplate(holder, 50, 50, 0, 0), 0);
  ASSERT_EQ(pdf.EndPageEx("EndPage", true), 0);
  ASSERT_EQ(pdf.CloseFile(), 0);
  std::string report;
  ASSERT_TRUE(QpdfCheck(output, &report)) << report;
  EXPECT_EQ(PageBoxes(output), "200x200\n");
  const GrayPage page = RenderGray(output, 1, "into_template");
  ASSERT_EQ(page.width, 200);
  // Dark somewhere near a point of the line, in top-down pixels.
  const auto inked = [&](int x, int y) {
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx)
        if (page.Dark(x + dx, y + dy)) return true;
    return false;
  };
  EXPECT_TRUE(inked(125, 200 - 125));
  EXPECT_FALSE(inked(25, 200 - 25));
}

}  // namespace import_page_format_test
