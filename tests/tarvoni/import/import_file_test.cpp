// The engine's import files: queries about the file, page lookup with
// inherited attributes, templates, scaling, copied entries and the
// duplicate check, through the flat entry points.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/reader/reader_test_support.h"
#include "test_build.h"
#include "import_fixture.h"
#include "script_facts.h"

namespace import_file_test {

using namespace Tarvoni;
using engineobj_test::QpdfCheck;
using engineobj_test::RunTool;

namespace {

constexpr std::int32_t kNoImportFile = static_cast<std::int32_t>(0xBFFFFF45u);
constexpr std::int32_t kPageNotFound = static_cast<std::int32_t>(0xBFFFFF44u);
constexpr std::int32_t kCannotOpen = static_cast<std::int32_t>(0xBFFFFF96u);
constexpr std::int32_t kNoDocument = static_cast<std::int32_t>(0xDFFFFF9Au);
constexpr std::int32_t kOpenPage = static_cast<std::int32_t>(0xFBFFFF99u);
constexpr std::int32_t kScaleFactor = static_cast<std::int32_t>(0xBFFFFF43u);

std::string TmpPath(const std::string& name) { return std::string(test_build::OutputRoot()) + "/import_" + name; }

std::string BuildPdf(const std::string& version, const std::vector<std::string>& bodies) {
  std::string pdf = "%PDF-" + version + "\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(bodies.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    char row[24];
    std::snprintf(row, sizeof(row), "%010zu 00000 n \n", offset);
    pdf += row;
  }
  pdf += "trailer\n<< /Size " + std::to_string(bodies.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

using import_fixture::Stream;

// Three pages: boxes and rotation inherited from the tree, overridden on
// page 2; page 3 has a negative rotation and entries no class knows.
std::string ThreePages() {
  return BuildPdf("1.6", {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 3 /MediaBox [0 0 400 300] /CropBox [10 10 390 290] /Rotate 90 >>",
      "<< /Type /Page /Parent 2 0 R /Contents 6 0 R >>",
      "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 7 0 R] /Count 2 /MediaBox [300 200 0 0] >>",
      "<< /Type /Page /Parent 4 0 R /Contents 6 0 R /TrimBox [20 20 200 150] /Rotate 180 >>",
      Stream("", "0 0 1 rg 20 20 100 100 re f"),
      "<< /Type /Page /Parent 4 0 R /Contents 6 0 R /Rotate -90 /PieceInfo << /Tool << /Private (kept) >> >> "
      "/PieceInfo (second is dropped) >>",
  });
}

class ImportFile : public ::testing::Test {
 protected:
  void SetUp() override {
    pdf = NewPDF();
    SetImportFlags(pdf, 0x8FFFFFFE);
  }
  void TearDown() override { DeletePDF(pdf); }
  std::int32_t OpenBuffer(const std::string& bytes) {
    return OpenImportBuffer(pdf, bytes.data(), static_cast<std::uint32_t>(bytes.size()), 0, nullptr);
  }
  IPDF* pdf = nullptr;
};

TEST_F(ImportFile, OperationsWithoutAnImportFileReportIt) {
  TPDFBoxRect box{};
  EXPECT_EQ(GetInPageCount(pdf), kNoImportFile);
  EXPECT_EQ(GetInPDFVersion(pdf), kNoImportFile);
  EXPECT_EQ(GetInOrientation(pdf, 1), kNoImportFile);
  EXPECT_EQ(GetInBBox(pdf, 1, 4, &box), 0);
  EXPECT_EQ(ImportPage(pdf, 1), kNoImportFile);
  EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), kNoImportFile);
  EXPECT_EQ(OpenImportFileA(pdf, TmpPath("does-not-exist.pdf").c_str(), 0, nullptr), kCannotOpen);
  EXPECT_EQ(GetInPageCount(pdf), kNoImportFile);
  EXPECT_EQ(CloseImportFile(pdf), 1);
}

TEST_F(ImportFile, PagesInheritBoxesAndRotationFromTheTree) {
  ASSERT_EQ(OpenBuffer(ThreePages()), 0);
  EXPECT_EQ(GetInPageCount(pdf), 3);
  EXPECT_EQ(GetInPDFVersion(pdf), 6);
  struct {
    std::int32_t page, box;
    bool found;
    TPDFBoxRect rect;
  } const cases[] = {
      {1, 4, true, {0, 0, 400, 300}},   {1, 2, true, {10, 10, 390, 290}}, {1, 3, false, {}},
      {2, 4, true, {300, 200, 0, 0}},   {2, 2, true, {10, 10, 390, 290}}, {2, 3, true, {20, 20, 200, 150}},
      {3, 4, true, {300, 200, 0, 0}},
  };
  for (const auto& c : cases) {
    TPDFBoxRect rect{};
    EXPECT_EQ(GetInBBox(pdf, c.page, c.box, &rect), c.found ? 1 : 0) << c.page << "/" << c.box;
    if (!c.found) continue;
    EXPECT_EQ(rect.Left, c.rect.Left) << c.page << "/" << c.box;
    EXPECT_EQ(rect.Bottom, c.rect.Bottom) << c.page << "/" << c.box;
    EXPECT_EQ(rect.Right, c.rect.Right) << c.page << "/" << c.box;
    EXPECT_EQ(rect.Top, c.rect.Top) << c.page << "/" << c.box;
  }
  EXPECT_EQ(GetInOrientation(pdf, 1), 90);
  EXPECT_EQ(GetInOrientation(pdf, 2), 180);
  EXPECT_EQ(GetInOrientation(pdf, 3), -90);
  EXPECT_EQ(GetInOrientation(pdf, 4), kPageNotFound);
  EXPECT_EQ(ImportPage(pdf, 0), kPageNotFound);
  EXPECT_EQ(ImportPage(pdf, 4), kPageNotFound);
}

// A page turn is read modulo 360; one that is no multiple of 90 leaves the
// page upright, as readers show it.
TEST_F(ImportFile, TurnsThatAreNoQuarterTurnsLeaveThePageUpright) {
  const struct {
    const char* Rotate;
    std::int32_t Expected;
  } cases[] = {{"450", 90}, {"-90", 270}, {"45", 0}, {"135", 0}, {"-200", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Rotate);
    DeletePDF(pdf);
    pdf = NewPDF();
    SetImportFlags(pdf, 0x8FFFFFFE);
    ASSERT_EQ(OpenBuffer(BuildPdf("1.4", {"<< /Type /Catalog /Pages 2 0 R >>",
                                          "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                          std::string("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Rotate ") +
                                              c.Rotate + " >>"})),
              0);
    const std::string output = TmpPath(std::string("turn") + c.Rotate + ".pdf");
    ASSERT_EQ(CreateNewPDFA(pdf, output.c_str()), 1);
    EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
    EXPECT_EQ(CloseFile(pdf), 1);
    std::string report;
    EXPECT_TRUE(QpdfCheck(output, &report)) << report;
    const std::string info = RunTool("pdfinfo '" + output + "'");
    EXPECT_NE(info.find("Page rot:        " + std::to_string(c.Expected) + "\n"), std::string::npos) << info;
  }
}

// The queries give the file's values: a rotation as written (modulo 360,
// its sign kept; below -360 it is an error, as the answer would pass for an
// error code otherwise), no crop box where neither the page nor the tree has
// one, and an error where a box is no rectangle.
TEST_F(ImportFile, PageQueriesGiveTheValuesTheFileHas) {
  ASSERT_EQ(OpenBuffer(BuildPdf("1.4", {
                "<< /Type /Catalog /Pages 2 0 R >>",
                "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R] /Count 4 /MediaBox [0 0 100 100] >>",
                "<< /Type /Page /Parent 2 0 R /Rotate 450 >>",
                "<< /Type /Page /Parent 2 0 R /Rotate -45 /TrimBox [1 2 3] >>",
                "<< /Type /Page /Parent 2 0 R /Rotate 180 /CropBox /None >>",
                "<< /Type /Page /Parent 2 0 R /Rotate -450 >>",
            })),
            0);
  constexpr std::int32_t kAbsent = -1;
  constexpr std::int32_t kNoRectangle = static_cast<std::int32_t>(0xBFFFFF3Eu);
  constexpr std::int32_t kDamaged = kNoRectangle;  // "Error reading object!"
  struct {
    std::int32_t page, rotation, cropBox, trimBox;
  } const cases[] = {{1, 90, kAbsent, kAbsent},
                     {2, -45, kAbsent, kNoRectangle},
                     {3, 180, kNoRectangle, kAbsent},
                     {4, kDamaged, kAbsent, kAbsent}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    EXPECT_EQ(GetInOrientation(pdf, c.page), c.rotation);
    TPDFBoxRect rect{1, 1, 1, 1};
    EXPECT_EQ(pdf->GetInBBox(c.page, 2, &rect), c.cropBox);
    EXPECT_EQ(rect.Right, 0.0);
    EXPECT_EQ(pdf->GetInBBox(c.page, 3, &rect), c.trimBox);
    ASSERT_EQ(pdf->GetInBBox(c.page, 4, &rect), 0);
    EXPECT_EQ(rect.Right, 100.0);
  }
}

// A box of the page's own that is no rectangle is an error for the caller
// alone: nothing is logged, and no US Letter is assumed for a media box.
TEST_F(ImportFile, APageBoxThatIsNoRectangleIsAnErrorWithoutALogEntry) {
  ASSERT_EQ(OpenBuffer(BuildPdf("1.4", {
                "<< /Type /Catalog /Pages 2 0 R >>",
                "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 100 100] >>",
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612] >>",
            })),
            0);
  TPDFBoxRect rect{1, 1, 1, 1};
  EXPECT_EQ(pdf->GetInBBox(1, 4, &rect), static_cast<std::int32_t>(0xBFFFFF3Eu));
  EXPECT_EQ(rect.Right, 0.0);
  EXPECT_EQ(rect.Top, 0.0);
  EXPECT_EQ(pdf->GetErrLogMessageCount(), 0);
}

// An imported page takes what it lacks from the nodes its /Parent chain
// leads to. A turn that is no number, and a chain that loops where the page
// needs its turn or its resources from it, end the import of the page; a
// loop costs an inherited crop box nothing more, and a missing media box
// becomes US Letter.
TEST_F(ImportFile, ImportedPagesInheritAlongTheirParentChain) {
  constexpr std::int32_t kPageTree = static_cast<std::int32_t>(0xBFFFFF48u);
  constexpr std::int32_t kNoResources = static_cast<std::int32_t>(0xBFFFFF3Fu);
  constexpr std::int32_t kValue = static_cast<std::int32_t>(0xF7FFFF8Du);
  // Page 3 is listed by the root; its /Parent is node 4, which leads on to 5.
  const char* const kRoot = "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 500 600] /Rotate 90 >>";
  const char* const kLoop4 = "<< /Type /Pages /Parent 5 0 R /Kids [3 0 R] /Count 1 >>";
  const char* const kLoop5 = "<< /Type /Pages /Parent 4 0 R /Kids [4 0 R] /Count 1 >>";
  const struct {
    const char* Name;
    const char* Page;
    const char* Node4;
    const char* Node5;
    std::int32_t Result, Rotation;
    float Width;
    bool Letter;
  } cases[] = {
      {"turn from the parent", "/Parent 4 0 R /Resources << >>",
       "<< /Type /Pages /Parent 5 0 R /Kids [3 0 R] /Count 1 /Rotate 180 /MediaBox [0 0 300 200] >>",
       "<< /Type /Pages /Kids [4 0 R] /Count 1 /CropBox [0 0 100 100] >>", 0, 180, 300, false},
      {"loop, turn needed", "/Parent 4 0 R /MediaBox [0 0 100 100] /Resources << >>", kLoop4, kLoop5, kPageTree, 0, 0,
       false},
      {"loop, resources needed", "/Parent 4 0 R /MediaBox [0 0 100 100] /Rotate 90", kLoop4, kLoop5, kNoResources, 0, 0,
       false},
      {"loop, media box needed", "/Parent 4 0 R /Rotate -90 /Resources << >>", kLoop4, kLoop5, 0, -90, 612, true},
      {"turn no number", "/Parent 4 0 R /MediaBox [0 0 100 100] /Rotate /Foo", "<< /Type /Pages /Kids [3 0 R] >>",
       "null", kValue, 0, 0, false},
      {"inherited turn no number", "/Parent 4 0 R /MediaBox [0 0 100 100]",
       "<< /Type /Pages /Kids [3 0 R] /Count 1 /Rotate /Foo >>", "null", kValue, 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    DeletePDF(pdf);
    pdf = NewPDF();
    SetImportFlags(pdf, 0x0FFFFFFE);
    ASSERT_EQ(OpenBuffer(BuildPdf("1.4", {"<< /Type /Catalog /Pages 2 0 R >>", kRoot,
                                          std::string("<< /Type /Page ") + c.Page + " /Contents 6 0 R >>", c.Node4,
                                          c.Node5, Stream("", "0 0 1 rg 10 10 50 50 re f")})),
              0);
    const std::string output = TmpPath(std::string("parent_chain_") + std::to_string(&c - cases) + ".pdf");
    ASSERT_EQ(CreateNewPDFA(pdf, output.c_str()), 1);
    ASSERT_EQ(Append(pdf), 1);
    EXPECT_EQ(ImportPageEx(pdf, 1, 1.0, 1.0), c.Result);
    if (c.Result == 0) {
      EXPECT_EQ(GetOrientation(pdf), c.Rotation);
      TPDFBoxRect rect{};
      EXPECT_EQ(pdf->GetBBox(4, &rect), 0);
      EXPECT_EQ(rect.Right, c.Width);
      // The crop box comes along the chain too; a loop leaves the page without.
      EXPECT_EQ(pdf->GetBBox(2, &rect), c.Letter ? -1 : 0);
      bool letter = false;
      for (std::int32_t i = 0; i < GetErrLogMessageCount(pdf); ++i) {
        TErrLogRecord record{};
        record.StructSize = sizeof(record);
        if (GetErrLogMessage(pdf, i, &record) && record.Message &&
            std::string(record.Message) == "Media box not found! Assuming US Letter.")
          letter = true;
      }
      EXPECT_EQ(letter, c.Letter);
    }
    ASSERT_EQ(EndPage(pdf), 1);
    EXPECT_EQ(CloseFile(pdf), 1);
    std::string report;
    EXPECT_TRUE(QpdfCheck(output, &report)) << report;
  }
}

// The page queries read a page's boxes as the file writes them, corners
// unswapped, and take what the page lacks from the nodes its /Parent chain
// leads to, whichever node lists the page: a media box that cannot be read
// there is US Letter, a chain that loops ends the crop-box lookup with an
// error, a /Parent that is no dictionary ends the rotation lookup with one,
// and the rotation is sought at most 20 nodes up.
TEST_F(ImportFile, PageQueriesFollowTheParentChain) {
  constexpr std::int32_t kAbsent = -1;
  constexpr std::int32_t kPageTree = static_cast<std::int32_t>(0xBFFFFF48u);
  constexpr std::int32_t kReadFile = static_cast<std::int32_t>(0xBFFFFF5Eu);
  ASSERT_EQ(OpenBuffer(BuildPdf("1.4", {
                "<< /Type /Catalog /Pages 2 0 R >>",
                "<< /Type /Pages /Kids [3 0 R 4 0 R 6 0 R 8 0 R 10 0 R] /Count 5 /MediaBox [0 0 500 600] "
                "/CropBox [10 10 400 500] /Rotate 90 >>",
                "<< /Type /Page /Parent 2 0 R /MediaBox [612 792 0 0] >>",
                // Listed by the root, its /Parent is node 5, which lists nothing.
                "<< /Type /Page /Parent 5 0 R >>",
                "<< /Type /Pages /Kids [] /Count 0 /MediaBox [0 0 300 300] /CropBox [0 0 100 100] /Rotate 180 >>",
                "<< /Type /Pages /Parent 2 0 R /Kids [7 0 R] /Count 1 /MediaBox [0 0 (x) 5] >>",
                "<< /Type /Page /Parent 6 0 R >>",
                // A node that is its own parent.
                "<< /Type /Pages /Parent 8 0 R /Kids [9 0 R] /Count 1 >>",
                "<< /Type /Page /Parent 8 0 R /MediaBox [0 0 50 50] >>",
                "<< /Type /Page /Parent 42 /MediaBox [0 0 20 20] >>",
            })),
            0);
  const struct {
    std::int32_t Page, Media;
    TPDFBoxRect MediaBox;
    std::int32_t Crop;
    TPDFBoxRect CropBox;
    std::int32_t Rotation;
    bool Letter;
  } cases[] = {
      {1, 0, {612, 792, 0, 0}, 0, {10, 10, 400, 500}, 90, false},
      {2, 0, {0, 0, 300, 300}, 0, {0, 0, 100, 100}, 180, false},
      {3, 0, {0, 0, 612, 792}, 0, {10, 10, 400, 500}, 90, true},
      {4, 0, {0, 0, 50, 50}, kPageTree, {}, 0, false},
      {5, 0, {0, 0, 20, 20}, kAbsent, {}, kReadFile, false},
  };
  auto same = [](const TPDFBoxRect& a, const TPDFBoxRect& b) {
    return a.Left == b.Left && a.Bottom == b.Bottom && a.Right == b.Right && a.Top == b.Top;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Page);
    pdf->ClearErrorLog();
    TPDFBoxRect rect{1, 1, 1, 1};
    EXPECT_EQ(pdf->GetInBBox(c.Page, 4, &rect), c.Media);
    EXPECT_TRUE(same(rect, c.MediaBox)) << rect.Left << " " << rect.Bottom << " " << rect.Right << " " << rect.Top;
    bool letter = false;
    for (std::int32_t i = 0; i < GetErrLogMessageCount(pdf); ++i) {
      TErrLogRecord record{};
      record.StructSize = sizeof(record);
      if (GetErrLogMessage(pdf, i, &record) && record.Message &&
          std::string(record.Message) == "Media box not found! Assuming US Letter.")
        letter = true;
    }
    EXPECT_EQ(letter, c.Letter);
    rect = TPDFBoxRect{1, 1, 1, 1};
    EXPECT_EQ(pdf->GetInBBox(c.Page, 2, &rect), c.Crop);
    EXPECT_TRUE(same(rect, c.CropBox)) << rect.Left << " " << rect.Bottom << " " << rect.Right << " " << rect.Top;
    EXPECT_EQ(pdf->GetInOrientation(c.Page), c.Rotation);
  }
  // Only the root turns the page: found 20 nodes up, not 21.
  for (const int levels : {20, 21}) {
    SCOPED_TRACE(levels);
    std::vector<std::string> bodies{"<< /Type /Catalog /Pages 2 0 R >>"};
    for (int i = 0; i < levels; ++i) {
      const int self = 2 + i;
      bodies.push_back("<< /Type /Pages /Kids [" + std::to_string(self + 1) + " 0 R] /Count 1" +
                       (i == 0 ? std::string(" /Rotate 90 /MediaBox [0 0 200 200]")
                               : " /Parent " + std::to_string(self - 1) + " 0 R") +
                       " >>");
    }
    bodies.push_back("<< /Type /Page /Parent " + std::to_string(1 + levels) + " 0 R >>");
    DeletePDF(pdf);
    pdf = NewPDF();
    ASSERT_EQ(OpenBuffer(BuildPdf("1.4", bodies)), 0);
    EXPECT_EQ(pdf->GetInOrientation(1), levels == 20 ? 90 : 0);
  }
}

TEST_F(ImportFile, ImportPDFFileChecksTheDocumentAndTheScale) {
  const std::string bytes = ThreePages();
  ASSERT_EQ(OpenBuffer(bytes), 0);
  EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), kNoDocument);
  ASSERT_EQ(CreateNewPDFA(pdf, nullptr), 1);
  ASSERT_EQ(Append(pdf), 1);
  EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), kOpenPage);
  ASSERT_EQ(EndPage(pdf), 1);
  SetImportFlags(pdf, 0x0FFFFFFE);
  EXPECT_EQ(ImportPDFFile(pdf, 1, 0.0, 1.0), kScaleFactor);
}

// Writes the document into memory and opens the result as the import file.
std::string CloseIntoFile(IPDF* pdf, const std::string& name) {
  EXPECT_EQ(CloseFile(pdf), 1);
  std::uint32_t size = 0;
  const std::uint8_t* data = GetBuffer(pdf, &size);
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  // The memory document is given up before the next one is made.
  FreePDF(pdf);
  const std::string path = TmpPath(name);
  engineobj_test::WriteFile(path, bytes);
  return path;
}

TEST_F(ImportFile, PagesAsTemplatesAreScaledAndKeepTheirRotation) {
  ASSERT_EQ(OpenBuffer(ThreePages()), 0);
  ASSERT_EQ(CreateNewPDFA(pdf, nullptr), 1);
  SetImportFlags(pdf, 0x0FFFFFFE);  // template mode
  // Into a document of one page: page 1 is reused, two pages are added.
  ASSERT_EQ(Append(pdf), 1);
  ASSERT_EQ(EndPage(pdf), 1);
  EXPECT_EQ(ImportPDFFile(pdf, 0, 0.5, 2.0), 3);
  EXPECT_EQ(GetPageCount(pdf), 3);
  const std::string path = CloseIntoFile(pdf, "scaled.pdf");
  std::string report;
  ASSERT_TRUE(QpdfCheck(path, &report)) << report;
  ASSERT_EQ(OpenImportFileA(pdf, path.c_str(), 0, nullptr), 0);
  TPDFBoxRect rect{};
  ASSERT_EQ(GetInBBox(pdf, 2, 4, &rect), 1);
  EXPECT_EQ(rect.Right, 150.0);
  EXPECT_EQ(rect.Top, 400.0);
  ASSERT_EQ(GetInBBox(pdf, 2, 3, &rect), 1);
  EXPECT_EQ(rect.Left, 10.0);
  EXPECT_EQ(rect.Top, 300.0);
  EXPECT_EQ(GetInOrientation(pdf, 1), 90);
  // A negative turn keeps its sign.
  EXPECT_EQ(GetInOrientation(pdf, 3), -90);
}

// A kid of the page tree that names an object the file does not hold is an
// empty page in its place, as qpdf, mutool and poppler count it: the pages
// after it keep their numbers, and the queries about it report the page
// object as unreadable.
TEST_F(ImportFile, AKidNamingNoObjectKeepsItsPlace) {
  constexpr std::int32_t kReadPageObject = static_cast<std::int32_t>(0xFDFFFE5Au);
  ASSERT_EQ(OpenBuffer(ReaderTest::MakePdf({
                {1, "<< /Type /Catalog /Pages 2 0 R >>"},
                {2, "<< /Type /Pages /Kids [3 0 R 9 0 R 5 0 R] /Count 3 >>"},
                {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>"},
                {5, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] >>"},
                {8, "<< >>"},
            })),
            0);
  EXPECT_EQ(GetInPageCount(pdf), 3);
  TPDFBoxRect rect{};
  EXPECT_EQ(pdf->GetInBBox(2, 4, &rect), kReadPageObject);
  EXPECT_EQ(pdf->GetInOrientation(2), kReadPageObject);
  ASSERT_EQ(pdf->GetInBBox(3, 4, &rect), 0);
  EXPECT_EQ(rect.Right, 300.0);
  ASSERT_EQ(CreateNewPDFA(pdf, nullptr), 1);
  EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 3);
  const std::string path = CloseIntoFile(pdf, "missing_kid.pdf");
  std::string report;
  ASSERT_TRUE(QpdfCheck(path, &report)) << report;
  const std::string info = RunTool("pdfinfo -f 1 -l 3 '" + path + "' 2>/dev/null");
  EXPECT_NE(info.find("Page    2 size:  612 x 792 pts"), std::string::npos) << info;
  EXPECT_NE(info.find("Page    3 size:  300 x 300 pts"), std::string::npos) << info;
}

TEST_F(ImportFile, UnknownPageEntriesAreCopiedFirstKeyWins) {
  ASSERT_EQ(OpenBuffer(ThreePages()), 0);
  ASSERT_EQ(CreateNewPDFA(pdf, nullptr), 1);
  EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 3);
  const std::string path = CloseIntoFile(pdf, "entries.pdf");
  std::string report;
  ASSERT_TRUE(QpdfCheck(path, &report)) << report;
  const std::string qdf = RunTool("qpdf --qdf --object-streams=disable '" + path + "' - 2>/dev/null");
  EXPECT_NE(qdf.find("/Private (kept)"), std::string::npos);
  EXPECT_EQ(qdf.find("second is dropped"), std::string::npos);
}

TEST_F(ImportFile, TheDuplicateCheckKeepsEqualStreamsOnce) {
  const std::string image(8 * 8, '\x40');
  const std::string bytes = BuildPdf("1.4", {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 100 100] >>",
      "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /XObject << /A 5 0 R /B 6 0 R >> >> >>",
      Stream("", "q 40 0 0 40 5 5 cm /A Do Q q 40 0 0 40 55 55 cm /B Do Q"),
      Stream("/Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceGray /BitsPerComponent 8", image),
      Stream("/Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceGray /BitsPerComponent 8", image),
  });
  for (const std::uint32_t flags2 : {0u, 0x10u}) {
    IPDF* engine = NewPDF();
    SetImportFlags(engine, 0x8FFFFFFE);
    SetImportFlags2(engine, flags2);
    ASSERT_EQ(OpenImportBuffer(engine, bytes.data(), static_cast<std::uint32_t>(bytes.size()), 0, nullptr), 0);
    ASSERT_EQ(CreateNewPDFA(engine, nullptr), 1);
    EXPECT_EQ(ImportPDFFile(engine, 1, 1.0, 1.0), 1);
    const std::string path = CloseIntoFile(engine, "duplicates.pdf");
    DeletePDF(engine);
    std::string report;
    ASSERT_TRUE(QpdfCheck(path, &report)) << report;
    const std::string qdf = RunTool("qpdf --qdf --object-streams=disable '" + path + "' - 2>/dev/null");
    int images = 0;
    for (std::size_t at = qdf.find("/Subtype /Image"); at != std::string::npos; at = qdf.find("/Subtype /Image", at + 1))
      ++images;
    EXPECT_EQ(images, flags2 ? 1 : 2) << flags2;
  }
}

TEST_F(ImportFile, TheDuplicateCheckKeepsStreamsOfEqualBytesAndOtherDictionariesApart) {
  // The same stored bytes, once hexadecimal text under /ASCIIHexDecode, once
  // plain: two streams of other data, which must not become one.
  const std::string bytes = BuildPdf("1.4", {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 100 100] >>",
      "<< /Type /Page /Parent 2 0 R /Contents 4 0 R "
      "/PieceInfo << /A << /LastModified (D:2026) /Private 5 0 R >> /B << /LastModified (D:2026) /Private 6 0 R >> >> >>",
      Stream("", "0 0 1 rg 10 10 80 80 re f"),
      Stream("/Filter /ASCIIHexDecode", "7A7A7A7A>"),
      Stream("", "7A7A7A7A>"),
  });
  IPDF* engine = NewPDF();
  SetImportFlags(engine, 0x8FFFFFFE);
  SetImportFlags2(engine, 0x10);  // duplicate check
  ASSERT_EQ(OpenImportBuffer(engine, bytes.data(), static_cast<std::uint32_t>(bytes.size()), 0, nullptr), 0);
  ASSERT_EQ(CreateNewPDFA(engine, nullptr), 1);
  EXPECT_EQ(ImportPDFFile(engine, 1, 1.0, 1.0), 1);
  const std::string path = CloseIntoFile(engine, "duplicate_dicts.pdf");
  DeletePDF(engine);
  std::string report;
  ASSERT_TRUE(QpdfCheck(path, &report)) << report;
  // qpdf's QDF form writes streams decoded: "zzzz" from the first, the
  // hexadecimal text itself from the second.
  const std::string qdf = RunTool("qpdf --qdf --object-streams=disable '" + path + "' - 2>/dev/null");
  EXPECT_NE(qdf.find("\nzzzz\n"), std::string::npos);
  EXPECT_NE(qdf.find("\n7A7A7A7A>\n"), std::string::npos);
}

// A page with a font whose widths and descriptor are objects of their own.
std::string PageWithFont() {
  return BuildPdf("1.4", {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 200 100] >>",
      "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
      Stream("", "BT /F1 20 Tf 10 40 Td (Font) Tj ET"),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 32 /LastChar 33 /Widths 6 0 R >>",
      "[278 278]",
  });
}

TEST_F(ImportFile, FontsOfPagesWrittenEarlyAreWrittenAtTheClose) {
  const std::string path = TmpPath("flushed.pdf");
  ASSERT_EQ(CreateNewPDFA(pdf, path.c_str()), 1);
  ASSERT_EQ(OpenBuffer(PageWithFont()), 0);
  EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
  ASSERT_EQ(FlushPages(pdf, 0), 1);
  EXPECT_EQ(ImportPDFFile(pdf, 2, 1.0, 1.0), 2);
  ASSERT_EQ(CloseFile(pdf), 1);
  std::string report;
  ASSERT_TRUE(QpdfCheck(path, &report)) << report;
  const std::string text = RunTool("pdftotext '" + path + "' - 2>/dev/null");
  int shown = 0;
  for (std::size_t at = text.find("Font"); at != std::string::npos; at = text.find("Font", at + 1)) ++shown;
  EXPECT_EQ(shown, 2) << text;
}

// With global import files the import file serves one document after the
// other; without them it ends with the first (document output tests).
TEST_F(ImportFile, AGlobalImportFileOutlivesTheDocumentsItWasImportedInto) {
  SetUseGlobalImpFiles(pdf, true);
  ASSERT_EQ(OpenBuffer(PageWithFont()), 0);
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(CreateNewPDFA(pdf, nullptr), 1);
    EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
    const std::string path = CloseIntoFile(pdf, "round" + std::to_string(round) + ".pdf");
    std::string report;
    ASSERT_TRUE(QpdfCheck(path, &report)) << report;
    EXPECT_NE(RunTool("pdftotext '" + path + "' - 2>/dev/null").find("Font"), std::string::npos);
  }
}

TEST_F(ImportFile, DocumentInformationIsReadAndTakenOver) {
  std::string title = "\xFE\xFF";
  for (char16_t c : std::u16string(u"Gr\u00FC\u00DFe \u263A")) title += {static_cast<char>(c >> 8), static_cast<char>(c & 0xFF)};
  std::string bytes = BuildPdf("1.4", {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 100 100] >>",
      "<< /Type /Page /Parent 2 0 R >>",
      "<< /Title <" + [&] {
        std::string hex;
        for (unsigned char c : title) {
          char two[3];
          std::snprintf(two, sizeof(two), "%02X", c);
          hex += two;
        }
        return hex;
      }() + "> /Author (Ann \\200 Bee) /Department (Sales) /CreationDate (D:20200101000000Z) /Trapped /True "
            "/GTS_PDFXVersion (PDF/X-3:2002) >>",
  });
  // The information dictionary is object 4.
  bytes.replace(bytes.find("/Root 1 0 R"), 11, "/Root 1 0 R /Info 4 0 R");
  bytes.replace(bytes.find("startxref\n") + 10, bytes.size(), std::to_string(bytes.find("xref\n0 ")) + "\n%%EOF\n");
  ASSERT_EQ(OpenBuffer(bytes), 0);
  EXPECT_EQ(GetInDocInfoCount(pdf), 5);
  const std::uint16_t* text = nullptr;
  ASSERT_EQ(GetInDocInfo(pdf, 5, &text), 7);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(text), 7), u"Gr\u00FC\u00DFe \u263A");
  ASSERT_EQ(GetInDocInfo(pdf, 0, &text), 9);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(text), 9), u"Ann \u2022 Bee");
  EXPECT_EQ(GetInDocInfo(pdf, 4, &text), 0);
  EXPECT_EQ(text, nullptr);
  ASSERT_EQ(CreateNewPDFA(pdf, nullptr), 1);
  ASSERT_EQ(ImportDocInfo(pdf), 1);
  // The dates and the PDF/X entries come in as entries as well: the file's
  // creation date is the one the document is written with.
  ASSERT_EQ(pdf->GetDocInfo(7, &text), 12);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(text), 12), u"PDF/X-3:2002");
  EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
  const std::string path = CloseIntoFile(pdf, "info.pdf");
  std::string report;
  ASSERT_TRUE(QpdfCheck(path, &report)) << report;
  EXPECT_EQ(RunTool("/usr/bin/python3 -c \"import pikepdf,sys; print(pikepdf.open(sys.argv[1]).trailer.Info.CreationDate)\" '" +
                    path + "' 2>&1"),
            "D:20200101000000Z\n");
  const std::string info = RunTool("pdfinfo '" + path + "' 2>/dev/null");
  EXPECT_NE(info.find("Grüße ☺"), std::string::npos) << info;
  EXPECT_NE(info.find("Ann • Bee"), std::string::npos) << info;
  EXPECT_NE(RunTool("pdfinfo -custom '" + path + "' 2>/dev/null").find("Sales"), std::string::npos);
}

// Entries the document has keep their values, an empty text deletes none
// of them, /Trapped stays the document's own name, and a key of the file's
// own keeps a value that is no text, with a log entry.
TEST_F(ImportFile, ImportedInformationLeavesTheDocumentsOwnEntries) {
  ASSERT_EQ(OpenBuffer(ReaderTest::MakePdf(
                {
                    {1, "<< /Type /Catalog /Pages 2 0 R >>"},
                    {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 100 100] >>"},
                    {3, "<< /Type /Page /Parent 2 0 R >>"},
                    {4, "<< /Title (Imported) /Author () /Subject 5 0 R /Copies 7 /Trapped (True) >>"},
                    {5, "(Referenced)"},
                },
                "/Root 1 0 R /Info 4 0 R")),
            0);
  ASSERT_EQ(CreateNewPDFA(pdf, nullptr), 1);
  ASSERT_EQ(SetDocInfoA(pdf, 5, "Own title"), 1);
  ASSERT_EQ(SetDocInfoA(pdf, 0, "Own author"), 1);
  ASSERT_EQ(ImportDocInfo(pdf), 1);
  std::vector<std::string> log;
  for (std::int32_t i = 0; i < GetErrLogMessageCount(pdf); ++i) {
    TErrLogRecord record{};
    record.StructSize = sizeof(record);
    if (GetErrLogMessage(pdf, i, &record) && record.Message) log.push_back(record.Message);
  }
  EXPECT_EQ(log, std::vector<std::string>{"User defined document info keys require a string value!"});
  EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
  const std::string path = CloseIntoFile(pdf, "own_info.pdf");
  std::string report;
  ASSERT_TRUE(QpdfCheck(path, &report)) << report;
  const char* script =
      "import pikepdf,sys\n"
      "info=pikepdf.open(sys.argv[1]).trailer.Info\n"
      "print(sorted((k, str(v)) for k, v in info.items() if k not in ('/CreationDate', '/ModDate', '/Producer')))\n";
  EXPECT_EQ(RunTool("/usr/bin/python3 -c " + script_facts::Quote(script) + " " + script_facts::Quote(path) + " 2>&1"),
            "[('/Author', 'Own author'), ('/Copies', '7'), ('/Subject', 'Referenced'), ('/Title', 'Own title')]\n");
}

// Asked for by name, the document information comes without ifDocInfo too.
TEST_F(ImportFile, ImportDocInfoTakesTheInformationWhateverTheFlags) {
  SetImportFlags(pdf, 0);
  ASSERT_EQ(OpenBuffer(ReaderTest::MakePdf(
                {
                    {1, "<< /Type /Catalog /Pages 2 0 R >>"},
                    {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 100 100] >>"},
                    {3, "<< /Type /Page /Parent 2 0 R >>"},
                    {4, "<< /Title (Taken) /Author (Ann) >>"},
                },
                "/Root 1 0 R /Info 4 0 R")),
            0);
  ASSERT_EQ(CreateNewPDFA(pdf, nullptr), 1);
  ASSERT_EQ(ImportDocInfo(pdf), 1);
  ASSERT_EQ(Append(pdf), 1);
  ASSERT_EQ(EndPage(pdf), 1);
  const std::string path = CloseIntoFile(pdf, "info_without_flag.pdf");
  std::string report;
  ASSERT_TRUE(QpdfCheck(path, &report)) << report;
  const char* script =
      "import pikepdf,sys\n"
      "info=pikepdf.open(sys.argv[1]).trailer.Info\n"
      "print(str(info.get('/Title')), str(info.get('/Author')))\n";
  EXPECT_EQ(RunTool("/usr/bin/python3 -c " + script_facts::Quote(script) + " " + script_facts::Quote(path) + " 2>&1"),
            "Taken Ann\n");
}

// ImportPDFFileEx takes the whole file whatever the caller's flags say: the
// pages with their annotations, the document information and the catalog's
// entries (outline, page labels, language).
TEST_F(ImportFile, ImportPDFFileExTakesTheWholeFileWhateverTheFlags) {
  SetImportFlags(pdf, 0);
  ASSERT_EQ(OpenBuffer(ReaderTest::MakePdf(
                {
                    {1, "<< /Type /Catalog /Pages 2 0 R /Outlines 5 0 R /PageLabels << /Nums [0 << /S /r >>] >> "
                        "/Lang (de) >>"},
                    {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 100 100] >>"},
                    {3, "<< /Type /Page /Parent 2 0 R /Annots [7 0 R] >>"},
                    {4, "<< /Title (Whole) >>"},
                    {5, "<< /Type /Outlines /First 6 0 R /Last 6 0 R /Count 1 >>"},
                    {6, "<< /Title (Chapter) /Parent 5 0 R /Dest [3 0 R /Fit] >>"},
                    {7, "<< /Type /Annot /Subtype /Text /Rect [10 10 30 30] /Contents (note) >>"},
                },
                "/Root 1 0 R /Info 4 0 R")),
            0);
  ASSERT_EQ(CreateNewPDFA(pdf, nullptr), 1);
  EXPECT_EQ(ImportPDFFileEx(pdf), 1);
  const std::string path = CloseIntoFile(pdf, "whole_without_flags.pdf");
  std::string report;
  ASSERT_TRUE(QpdfCheck(path, &report)) << report;
  const char* script =
      "import pikepdf,sys\n"
      "pdf=pikepdf.open(sys.argv[1])\n"
      "r=pdf.Root\n"
      "print(str(r.Outlines.First.Title), r.Outlines.First.Dest[0].objgen == pdf.pages[0].obj.objgen,"
      " str(r.PageLabels.Nums[1].S), str(r.Lang), str(pdf.trailer.Info.Title), len(pdf.pages[0].Annots))\n";
  EXPECT_EQ(RunTool("/usr/bin/python3 -c " + script_facts::Quote(script) + " " + script_facts::Quote(path) + " 2>&1"),
            "Chapter True /r de Whole 1\n");
}

TEST_F(ImportFile, ChainsTooDeepToWriteAreCutAndTheRestIsWritten) {
  // A graphics state at the head of a chain of 400 dictionaries, and an
  // array nested 200 levels deep.
  std::vector<std::string> bodies = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 100 100] >>",
      "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /ExtGState << /G0 5 0 R >> >> >>",
      Stream("", "/G0 gs 0 0 1 rg 10 10 50 50 re f"),
      "<< /Type /ExtGState /CA 1 /Chain 6 0 R /Deep " + std::string(200, '[') + std::string(200, ']') + " >>",
  };
  for (int i = 6; i < 406; ++i) bodies.push_back("<< /Next " + std::to_string(i + 1) + " 0 R >>");
  bodies.push_back("<< /End true >>");
  ASSERT_EQ(OpenBuffer(BuildPdf("1.4", bodies)), 0);
  ASSERT_EQ(CreateNewPDFA(pdf, nullptr), 1);
  EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
  const std::string path = CloseIntoFile(pdf, "deep.pdf");
  std::string report;
  ASSERT_TRUE(QpdfCheck(path, &report)) << report;
  const std::string qdf = RunTool("qpdf --qdf --object-streams=disable '" + path + "' - 2>/dev/null");
  EXPECT_NE(qdf.find("/Next"), std::string::npos);
  EXPECT_EQ(qdf.find("/End true"), std::string::npos);
}

TEST_F(ImportFile, ValuesNestedPastTheCopyLimitFailTheImport) {
  // An unknown page entry nested 1023 levels deep is copied (written cut,
  // as readers take no values that deep); one of 1024 levels fails the page.
  constexpr std::int32_t kTooDeep = static_cast<std::int32_t>(0xBFFFFE44u);
  const struct {
    int Levels;
    std::int32_t Result;
  } cases[] = {{1023, 0}, {1024, kTooDeep}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Levels);
    DeletePDF(pdf);
    pdf = NewPDF();
    const std::string deep = std::string(static_cast<std::size_t>(c.Levels), '[') +
                             std::string(static_cast<std::size_t>(c.Levels), ']');
    ASSERT_EQ(OpenBuffer(BuildPdf("1.4", {"<< /Type /Catalog /Pages 2 0 R >>",
                                          "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Deep " + deep +
                                              " /Contents 4 0 R >>",
                                          Stream("", "0 0 1 rg 10 10 50 50 re f")})),
              0);
    const std::string output = TmpPath("nested_" + std::to_string(c.Levels) + ".pdf");
    ASSERT_EQ(CreateNewPDFA(pdf, output.c_str()), 1);
    ASSERT_EQ(Append(pdf), 1);
    EXPECT_EQ(ImportPageEx(pdf, 1, 1.0, 1.0), c.Result);
    ASSERT_EQ(EndPage(pdf), 1);
    EXPECT_EQ(CloseFile(pdf), 1);
    std::string report;
    EXPECT_TRUE(QpdfCheck(output, &report)) << report;
  }
}

} // namespace

}  // namespace import_file_test
