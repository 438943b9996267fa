// Rasterizers on the caller's memory: what a creation without memory is
// told, outputs of no pixel, and when a page writes its counts into the
// caller's options.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/one_page_file.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/api/pdf_flat_rasterizers.h"
#include "tarvoni/api/pdf_render_types.h"
#include "tarvoni/import/pdf_file.h"
#include "tarvoni/render/raster_text_hook.h"

namespace caller_rasterizers_test {

using engineobj_test::QpdfCheck;
using engineobj_test::TmpPath;
using engineobj_test::WriteFile;
using one_page_file::Stream;

constexpr std::int32_t pxf1Bit = 0, pxfRGB = 2, pxfRGBA = 4, pxfGrayA = 8, pxfCMYK = 9;

struct Doc {
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  ~Doc() { Tarvoni::DeletePDF(pdf); }
};

// A document holding page 1 of a 200 x 200 file with this content and
// these resources (the file passes qpdf --check), imported as a page, so
// that the content runs as the page's own.
void ImportPage(Doc& doc, const std::string& name, const std::string& content, const std::string& resources = "",
                const std::vector<ReaderTest::TObject>& others = {}) {
  const std::string file = TmpPath(name);
  WriteFile(file, one_page_file::PageFile(content, resources, others));
  ASSERT_TRUE(QpdfCheck(file));
  ASSERT_EQ(Tarvoni::CreateNewPDFA(doc.pdf, nullptr), 1);
  Tarvoni::SetImportFlags(doc.pdf, Tarvoni::GetImportFlags(doc.pdf) | Tarvoni::ifImportAsPage);
  ASSERT_EQ(Tarvoni::OpenImportFileA(doc.pdf, file.c_str(), 0, nullptr), 0);
  ASSERT_GT(Tarvoni::ImportPDFFile(doc.pdf, 1, 1.0, 1.0), 0);
}

std::string LastLogMessage(Tarvoni::IPDF* pdf) {
  const std::int32_t n = Tarvoni::GetErrLogMessageCount(pdf);
  Tarvoni::TErrLogRecord r{};
  r.StructSize = sizeof r;
  if (n <= 0 || !Tarvoni::GetErrLogMessage(pdf, n - 1, &r) || !r.Message) return "";
  return r.Message;
}

// Without rows and buffer there is nothing to draw into, and that is what
// the caller is told, whatever format it names; a device context's own rows
// are likewise settled (their size checked) before the format.
TEST(CallerRasterizers, MissingMemoryIsReportedBeforeTheFormat) {
  const struct {
    std::uintptr_t deviceContext;
    std::uint32_t width;
    std::int32_t pixFmt;
    const char* message;
  } cases[] = {
      {0, 100, pxfRGB, "Pointer cannot be NULL!"},
      {0, 100, pxfGrayA, "Pointer cannot be NULL!"},
      {0, 100, 11, "Pointer cannot be NULL!"},
      {0, 100, -1, "Pointer cannot be NULL!"},
      {1, 0, 11, "Invalid value!"},
      {1, 100, 11, "Pixel format is not supported by this encoder!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.deviceContext) + " " + std::to_string(c.pixFmt));
    Doc doc;
    ASSERT_EQ(Tarvoni::CreateNewPDFA(doc.pdf, nullptr), 1);
    const std::int32_t logged = Tarvoni::GetErrLogMessageCount(doc.pdf);
    Tarvoni::RasterizerHandle ras =
        c.deviceContext ? Tarvoni::CreateRasterizerEx(doc.pdf, c.deviceContext, c.width, 100, c.pixFmt)
                        : Tarvoni::CreateRasterizer(doc.pdf, nullptr, nullptr, c.width, 100, 300, c.pixFmt);
    EXPECT_EQ(ras, nullptr);
    EXPECT_EQ(Tarvoni::GetErrLogMessageCount(doc.pdf), logged + 1);
    EXPECT_EQ(LastLogMessage(doc.pdf), c.message);
  }
}

}  // namespace caller_rasterizers_test
