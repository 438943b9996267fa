// Optimize: the content of imported and engine-made pages is written again
// in compact, balanced form; resources the new content does not name leave
// the page; the files pass qpdf --check and render as before.
#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "foundation/drv_flate_compress.h"
#include "rendered_page.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/pdf_settings_types.h"
#include "tarvoni/reader/reader_test_support.h"

namespace optimize_test {

namespace {

using engineobj_test::QpdfCheck;
using engineobj_test::RunTool;
using engineobj_test::TmpPath;

constexpr std::int32_t ofInMemory = 1, ofDeleteInvPaths = 64, ofFlattenLayers = 128;

// One page with the content and resources given, imported from a file.
std::string SourceWith(const std::string& name, const std::string& content, const std::string& resources) {
  const std::string path = TmpPath(name);
  engineobj_test::WriteFile(
      path, ReaderTest::MakePdf({
                {1, "<< /Type /Catalog /Pages 2 0 R >>"},
                {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Resources " + resources +
                        " >>"},
                {4, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"},
                {5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
                {6, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>"},
                {7, "<< /Type /ExtGState /CA 0.5 >>"},
                {8, "<< /Type /OCG /Name (Hidden) >>"},
            }));
  return path;
}

// The decoded content of the form that shows the imported page (the
// import draws it as a form XObject).
std::string PageContent(const std::string& path) { return engineobj_test::FirstFormContent(path); }

// Imports the source, optimises with the flags and writes the result.
std::string Optimized(const std::string& source, const std::string& name, std::int32_t flags) {
  const std::string out = TmpPath(name);
  Tarvoni::CPDF pdf;
  EXPECT_EQ(pdf.CreateNewPDFA(out.c_str()), 0);
  EXPECT_GE(pdf.OpenImportFileA(source.c_str(), 0, ""), 0);
  EXPECT_GT(pdf.ImportPDFFile(1, 1.0, 1.0), 0);
  pdf.CloseImportFile();
  EXPECT_EQ(pdf.Optimize(flags, nullptr), 0);
  EXPECT_EQ(pdf.CloseFile(), 0);
  std::string report;
  EXPECT_TRUE(QpdfCheck(out, &report)) << report;
  return out;
}

} // namespace

TEST(Optimize, RefusesAnOpenPageAndIgnoresAnEmptyDocument) {
  Tarvoni::CPDF pdf;
  EXPECT_EQ(pdf.Optimize(ofInMemory, nullptr), 0);  // no document
  ASSERT_EQ(pdf.CreateNewPDFA(nullptr), 0);
  EXPECT_EQ(pdf.Optimize(ofInMemory, nullptr), 0);  // no pages
  ASSERT_EQ(pdf.Append(), 0);
  EXPECT_EQ(static_cast<std::uint32_t>(pdf.Optimize(ofInMemory, nullptr)), 0xFBFFFF99u);
  ASSERT_EQ(pdf.EndPage(), 0);
  EXPECT_EQ(pdf.Optimize(ofInMemory, nullptr), 0);
}

// Content in, the exact content written by Optimize out.
TEST(Optimize, WritesCompactBalancedContent) {
  const std::string resources = "<< /Font << /F1 5 0 R /F2 6 0 R >> /ExtGState << /G1 7 0 R >> "
                                "/Properties << /P1 8 0 R >> >>";
  const struct {
    const char* Name;
    const char* Content;
    std::int32_t Flags;
    const char* Expected;
  } kCases[] = {
      // Unbalanced q, two cm in a row, a colour set twice, an empty BT/ET.
      {"balance", "q 1 0 0 1 10 10 cm 2 0 0 2 0 0 cm 1 0 0 rg 1 0 0 rg 0 0 10 10 re f BT ET", ofInMemory,
       "q\n2 0 0 2 10 10 cm\n1 0 0 rg\n0 0 10 10 re\nf\nQ\n"},
      // A path never painted is dropped with ofDeleteInvPaths and kept without it.
      {"invisible", "0 0 m 10 10 l n 0 0 5 5 re f", ofInMemory | ofDeleteInvPaths, "0 0 5 5 re\nf\n"},
      {"invisible_kept", "0 0 m 10 10 l n 0 0 5 5 re f", ofInMemory, "0 0 m\n10 10 l\nn\n0 0 5 5 re\nf\n"},
      // Text: the font set once, the operators in compact form.
      {"text", "BT /F1 12 Tf /F1 12 Tf 10 10 Td (Hi) Tj ET", ofInMemory, "BT\n/F1 12 Tf\n10 10 Td\n(Hi)Tj\nET\n"},
  };
  for (const auto& c : kCases) {
    const std::string source = SourceWith(std::string("opt_src_") + c.Name + ".pdf", c.Content, resources);
    const std::string out = Optimized(source, std::string("opt_") + c.Name + ".pdf", c.Flags);
    EXPECT_EQ(PageContent(out), c.Expected) << c.Name;
  }
}

TEST(Optimize, DropsResourcesTheContentDoesNotName) {
  const std::string source =
      SourceWith("opt_src_unused.pdf", "BT /F1 12 Tf 10 10 Td (Hi) Tj ET",
                 "<< /Font << /F1 5 0 R /F2 6 0 R >> /ExtGState << /G1 7 0 R >> >>");
  const std::string out = Optimized(source, "opt_unused.pdf", ofInMemory);
  const std::string fonts = RunTool("pdffonts '" + out + "' 2>&1");
  EXPECT_NE(fonts.find("Helvetica"), std::string::npos) << fonts;
  EXPECT_EQ(fonts.find("Courier"), std::string::npos) << fonts;
  const std::string json = RunTool("qpdf --json --json-key=pages '" + out + "' 2>&1");
  EXPECT_EQ(RunTool("qpdf --show-object=7 '" + out + "' 2>&1").find("/CA 0.5"), std::string::npos);
  EXPECT_NE(RunTool("pdftotext '" + out + "' -").find("Hi"), std::string::npos);
}

// New names count from one: the font drawn as /F2 becomes /F1, and the
// unused font that was /F1 goes; it is not listed twice under /F1.
TEST(Optimize, NewLinkNamesDoNotKeepAnUnusedNamesake) {
  constexpr std::int32_t ofNewLinkNames = 32;
  const std::string source =
      SourceWith("opt_src_names.pdf", "BT /F2 12 Tf 10 10 Td (Hi) Tj ET", "<< /Font << /F1 5 0 R /F2 6 0 R >> >>");
  const std::string out = Optimized(source, "opt_names.pdf", ofInMemory | ofNewLinkNames);
  EXPECT_EQ(RunTool("qpdf --check '" + out + "' 2>&1").find("duplicated key"), std::string::npos);
  const std::string fonts = RunTool("pdffonts '" + out + "' 2>&1");
  EXPECT_NE(fonts.find("Courier"), std::string::npos) << fonts;
  EXPECT_EQ(fonts.find("Helvetica"), std::string::npos) << fonts;
  EXPECT_NE(PageContent(out).find("/F1 12 Tf"), std::string::npos) << PageContent(out);
}

// The page content of an engine-made page with a layer that is off.
std::string LayerPageContent(const std::string& name, std::int32_t flags) {
  const std::string path = TmpPath(name);
  Tarvoni::CPDF pdf;
  EXPECT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
  EXPECT_EQ(pdf.Append(), 0);
  const std::int32_t layer = pdf.CreateOCGA("Off", true, false, 0);
  EXPECT_GE(layer, 0);
  EXPECT_EQ(pdf.SetOCGState(static_cast<std::uint32_t>(layer), false, true), 0);
  EXPECT_EQ(pdf.BeginLayer(static_cast<std::uint32_t>(layer)), 0);
  pdf.Rectangle(0, 0, 50, 50, 3);
  EXPECT_EQ(pdf.EndLayer(), 0);
  pdf.Rectangle(100, 100, 20, 20, 3);
  EXPECT_EQ(pdf.EndPage(), 0);
  EXPECT_EQ(pdf.Optimize(flags, nullptr), 0);
  EXPECT_EQ(pdf.CloseFile(), 0);
  std::string report;
  EXPECT_TRUE(QpdfCheck(path, &report)) << report;
  const std::string pages = RunTool("qpdf --show-pages '" + path + "' 2>&1");
  const std::size_t ref = pages.find_first_of("0123456789", pages.find("content:"));
  const std::string object = pages.substr(ref, pages.find(' ', ref) - ref);
  return RunTool("qpdf --show-object=" + object + " --filtered-stream-data '" + path + "' 2>/dev/null");
}

TEST(Optimize, FlattenLayersRemovesHiddenContent) {
  const std::string kept = LayerPageContent("opt_layers_kept.pdf", ofInMemory);
  EXPECT_NE(kept.find("/OC"), std::string::npos) << kept;
  EXPECT_NE(kept.find("100 100 20 20 re"), std::string::npos) << kept;
  const std::string flat = LayerPageContent("opt_layers_flat.pdf", ofInMemory | ofFlattenLayers);
  EXPECT_EQ(flat.find("/OC"), std::string::npos) << flat;
  EXPECT_NE(flat.find("100 100 20 20 re"), std::string::npos) << flat;
  EXPECT_EQ(std::count(flat.begin(), flat.end(), 'f'), 1) << flat;
}

// Without ofInMemory the pages are written to the output file at once.
TEST(Optimize, WritesPagesToTheFileWhenNotInMemory) {
  const std::string out = TmpPath("opt_flushed.pdf");
  Tarvoni::CPDF pdf;
  ASSERT_EQ(pdf.CreateNewPDFA(out.c_str()), 0);
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(pdf.Append(), 0);
    pdf.SetLineWidth(2);
    pdf.SetLineWidth(2);
    pdf.Rectangle(10 + i, 10, 50, 50, 4);
    ASSERT_EQ(pdf.EndPage(), 0);
  }
  EXPECT_EQ(pdf.Optimize(0, nullptr), 0);
  ASSERT_EQ(pdf.CloseFile(), 0);
  std::string report;
  EXPECT_TRUE(QpdfCheck(out, &report)) << report;
  EXPECT_EQ(engineobj_test::InfoField(RunTool("pdfinfo '" + out + "'"), "Pages"), "3");
}

// A page whose content is written again beyond the size of one content
// stream (50 MiB less 40 bytes) gets several content streams, each
// compressed, that hold the content in its order.
TEST(Optimize, LargePageContentIsWrittenAsSeveralCompressedStreams) {
  constexpr std::uint32_t ifImportAsPage = 0x80000000u;
  constexpr std::size_t kStreamLimit = 52428760;
  // Inline images of a million samples each, written again as they stand.
  const std::string image = "BI /W 1000 /H 1000 /CS /G /BPC 8 ID " + std::string(1000000, '\x80') + "\nEI\n";
  constexpr int kImages = 55;
  std::string content;
  for (int i = 0; i < kImages; ++i) content += image;
  std::uint8_t* packed = nullptr;
  std::uint32_t packedSize = 0, capacity = 0;
  ASSERT_GE(DOCDRV::FlateCompressBuffer(reinterpret_cast<const std::uint8_t*>(content.data()),
                                       static_cast<std::uint32_t>(content.size()), 1, &packed, &packedSize, &capacity),
            0);
  const std::string stream(reinterpret_cast<const char*>(packed), packedSize);
  std::free(packed);
  const std::string source = TmpPath("opt_src_large.pdf");
  engineobj_test::WriteFile(
      source, ReaderTest::MakePdf({
                  {1, "<< /Type /Catalog /Pages 2 0 R >>"},
                  {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                  {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>"},
                  {4, "<< /Length " + std::to_string(stream.size()) + " /Filter /FlateDecode >>\nstream\n" + stream +
                          "\nendstream"},
              }));
  const std::string out = TmpPath("opt_large.pdf");
  {
    Tarvoni::CPDF pdf;
    ASSERT_EQ(pdf.CreateNewPDFA(out.c_str()), 0);
    pdf.SetImportFlags(pdf.GetImportFlags() | ifImportAsPage);
    ASSERT_GE(pdf.OpenImportFileA(source.c_str(), 0, ""), 0);
    ASSERT_GT(pdf.ImportPDFFile(1, 1.0, 1.0), 0);
    pdf.CloseImportFile();
    ASSERT_EQ(pdf.Optimize(0, nullptr), 0);
    ASSERT_EQ(pdf.CloseFile(), 0);
  }
  std::string report;
  EXPECT_TRUE(QpdfCheck(out, &report)) << report;
  // The first stream ends with the image that takes it past the limit.
  const std::size_t first = (kStreamLimit / image.size() + 1) * image.size();
  const std::string sizes = "/FlateDecode " + std::to_string(first) + "\n/FlateDecode " +
                            std::to_string(content.size() - first) + "\n";
  // Per content stream its filter and decoded size; then whether the
  // streams together hold the images.
  EXPECT_EQ(RunTool("/usr/bin/python3 -c \"import pikepdf,sys\n"
                    "image = b'BI /W 1000 /H 1000 /CS /G /BPC 8 ID ' + b'\\\\x80' * 1000000 + b'\\\\nEI\\\\n'\n"
                    "with pikepdf.open(sys.argv[1]) as p:\n"
                    " c = p.pages[0].obj.Contents\n"
                    " c = list(c) if isinstance(c, pikepdf.Array) else [c]\n"
                    " data = [s.read_bytes() for s in c]\n"
                    " for s, d in zip(c, data): print(s.get('/Filter'), len(d))\n"
                    " print(b''.join(data) == image * int(sys.argv[2]))\" '" +
                    out + "' " + std::to_string(kImages)),
            sizes + "True\n");
}

// A form XObject is drawn in the graphics state of its Do: the black fill,
// black stroke and 1-point line it sets for itself stay, although they are
// the values of the initial state, and the page's red colour and 20-point
// line do not leak into it. Optimize and a conversion re-write the form.
TEST(Optimize, FormKeepsItsSettingsEqualToTheInitialState) {
  const std::string form = "0 g 0 G 1 w 20 20 60 60 re f 10 150 m 190 150 l S";
  const std::string page = "1 0 0 rg 1 0 0 RG 20 w /Fm1 Do";
  const std::string source = TmpPath("opt_src_form_state.pdf");
  engineobj_test::WriteFile(
      source, ReaderTest::MakePdf({
                  {1, "<< /Type /Catalog /Pages 2 0 R >>"},
                  {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                  {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
                      "/Resources << /XObject << /Fm1 5 0 R >> >> >>"},
                  {4, "<< /Length " + std::to_string(page.size()) + " >>\nstream\n" + page + "\nendstream"},
                  {5, "<< /Type /XObject /Subtype /Form /BBox [0 0 200 200] /Length " +
                          std::to_string(form.size()) + " >>\nstream\n" + form + "\nendstream"},
              }));
  const struct {
    const char* Name;
    std::function<void(Tarvoni::CPDF&)> Rewrite;
  } kCases[] = {
      {"optimize", [](Tarvoni::CPDF& pdf) { EXPECT_EQ(pdf.Optimize(ofInMemory, nullptr), 0); }},
      {"conversion",
       [](Tarvoni::CPDF& pdf) {
         constexpr std::int32_t ctPDFA_2b = 2, coDefault = 0x10FFFF, coAllowDeviceSpaces = 0x40000000;
         EXPECT_EQ(pdf.CheckConformance(ctPDFA_2b, coDefault | coAllowDeviceSpaces, nullptr, nullptr, nullptr), 0);
       }},
  };
  for (const auto& c : kCases) {
    const std::string out = TmpPath(std::string("opt_form_state_") + c.Name + ".pdf");
    Tarvoni::CPDF pdf;
    ASSERT_EQ(pdf.CreateNewPDFA(out.c_str()), 0);
    ASSERT_GE(pdf.OpenImportFileA(source.c_str(), 0, ""), 0);
    ASSERT_GT(pdf.ImportPDFFile(1, 1.0, 1.0), 0);
    pdf.CloseImportFile();
    c.Rewrite(pdf);
    ASSERT_EQ(pdf.CloseFile(), 0);
    std::string report;
    EXPECT_TRUE(QpdfCheck(out, &report)) << report;
    const auto pictures = rendered_page::RenderFirstPageInBoth(out);
    const rendered_page::Raster& picture = pictures.front().second;
    EXPECT_TRUE(rendered_page::Near(picture.At(50, 50), {0, 0, 0}, 8)) << c.Name << rendered_page::Str(picture.At(50, 50));
    // The 1-point line at y = 150 falls on one pixel row on either side.
    EXPECT_TRUE(rendered_page::Near(picture.At(100, 149), {0, 0, 0}, 60) ||
                rendered_page::Near(picture.At(100, 150), {0, 0, 0}, 60))
        << c.Name << rendered_page::Str(picture.At(100, 149)) << rendered_page::Str(picture.At(100, 150));
    EXPECT_TRUE(rendered_page::Near(picture.At(100, 156), {255, 255, 255}, 8))
        << c.Name << " line wider than 1 point: " << rendered_page::Str(picture.At(100, 156));
  }
}

// Forms drawn inside forms are followed 50 deep: one more ends Optimize
// with "Stack overflow!".
TEST(Optimize, FormsNestedDeeperThanFiftyEndIt) {
  for (const int depth : {50, 51}) {
    const std::string out = TmpPath("opt_nested_" + std::to_string(depth) + ".pdf");
    Tarvoni::CPDF pdf;
    ASSERT_EQ(pdf.CreateNewPDFA(out.c_str()), 0);
    std::int32_t form = pdf.BeginTemplate(100, 100);
    ASSERT_GE(form, 0);
    ASSERT_EQ(pdf.MoveTo(0, 0), 0);
    ASSERT_EQ(pdf.LineTo(100, 100), 0);
    ASSERT_EQ(pdf.StrokePath(), 0);
    ASSERT_EQ(pdf.EndTemplate(), 0);
    for (int i = 1; i < depth; ++i) {
      const std::int32_t outer = pdf.BeginTemplate(100, 100);
      ASSERT_GE(outer, 0);
      ASSERT_EQ(pdf.PlaceTemplate(form, 0, 0, 100, 100), 0);
      ASSERT_EQ(pdf.EndTemplate(), 0);
      form = outer;
    }
    ASSERT_EQ(pdf.Append(), 0);
    ASSERT_EQ(pdf.PlaceTemplate(form, 10, 10, 100, 100), 0);
    ASSERT_EQ(pdf.EndPage(), 0);
    const std::int32_t rc = pdf.Optimize(ofInMemory, nullptr);
    if (depth > 50) {
      EXPECT_EQ(static_cast<std::uint32_t>(rc), 0xEFFFFED0u);
      EXPECT_NE(std::string(pdf.GetErrorMessage()).find("Stack overflow!"), std::string::npos)
          << pdf.GetErrorMessage();
      continue;
    }
    EXPECT_EQ(rc, 0) << pdf.GetErrorMessage();
    ASSERT_EQ(pdf.CloseFile(), 0);
    std::string report;
    EXPECT_TRUE(QpdfCheck(out, &report)) << report;
  }
}

// A form that three pages draw is read once for all of them: the defect it
// holds is logged once.
TEST(Optimize, AFormDrawnByManyPagesIsReportedOnce) {
  const std::string form = "0 0 m 50 50 l S xyzzy 60 60 m 90 90 l S";
  const std::string page = "q 1 0 0 1 10 10 cm /Fm0 Do Q";
  const std::string source = TmpPath("opt_src_shared_form.pdf");
  const std::string pageObject = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 6 0 R "
                                 "/Resources << /XObject << /Fm0 7 0 R >> >> >>";
  engineobj_test::WriteFile(
      source, ReaderTest::MakePdf({
                  {1, "<< /Type /Catalog /Pages 2 0 R >>"},
                  {2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>"},
                  {3, pageObject},
                  {4, pageObject},
                  {5, pageObject},
                  {6, "<< /Length " + std::to_string(page.size()) + " >>\nstream\n" + page + "\nendstream"},
                  {7, "<< /Type /XObject /Subtype /Form /BBox [0 0 200 200] /Length " +
                          std::to_string(form.size()) + " >>\nstream\n" + form + "\nendstream"},
              }));
  const std::string out = TmpPath("opt_shared_form.pdf");
  Tarvoni::CPDF pdf;
  ASSERT_EQ(pdf.CreateNewPDFA(out.c_str()), 0);
  ASSERT_GE(pdf.OpenImportFileA(source.c_str(), 0, ""), 0);
  ASSERT_EQ(pdf.ImportPDFFile(1, 1.0, 1.0), 3);
  pdf.CloseImportFile();
  ASSERT_EQ(pdf.Optimize(ofInMemory, nullptr), 0);
  int reports = 0;
  for (std::int32_t i = 0; i < pdf.GetErrLogMessageCount(); ++i) {
    Tarvoni::TErrLogRecord record{};
    record.StructSize = sizeof(record);
    pdf.GetErrLogMessage(i, &record);
    if (record.Message && std::string(record.Message).find("Unknown operator xyzzy!") != std::string::npos) ++reports;
  }
  EXPECT_EQ(reports, 1);
  ASSERT_EQ(pdf.CloseFile(), 0);
  std::string report;
  EXPECT_TRUE(QpdfCheck(out, &report)) << report;
}

// The content of an imported page is read once, for the page that shows
// it: a defect it holds is logged once, not skipped as if read before.
TEST(Optimize, AnImportedPageWithADefectIsReportedOnce) {
  const std::string source = SourceWith("opt_src_page_defect.pdf", "0 0 m 10 10 l Sx 0 0 m 5 5 l S", "<< >>");
  const std::string out = TmpPath("opt_page_defect.pdf");
  Tarvoni::CPDF pdf;
  ASSERT_EQ(pdf.CreateNewPDFA(out.c_str()), 0);
  ASSERT_GE(pdf.OpenImportFileA(source.c_str(), 0, ""), 0);
  ASSERT_EQ(pdf.ImportPDFFile(1, 1.0, 1.0), 1);
  pdf.CloseImportFile();
  ASSERT_EQ(pdf.Optimize(ofInMemory, nullptr), 0);
  int reports = 0;
  for (std::int32_t i = 0; i < pdf.GetErrLogMessageCount(); ++i) {
    Tarvoni::TErrLogRecord record{};
    record.StructSize = sizeof(record);
    pdf.GetErrLogMessage(i, &record);
    if (record.Message && std::string(record.Message).find("Unknown operator Sx!") != std::string::npos) ++reports;
  }
  EXPECT_EQ(reports, 1);
  ASSERT_EQ(pdf.CloseFile(), 0);
  std::string report;
  EXPECT_TRUE(QpdfCheck(out, &report)) << report;
  EXPECT_EQ(PageContent(out).find("Sx"), std::string::npos);
}

} // namespace optimize_test
