// libFuzzer target: imports the pages of the input file into a document
// and renders the first pages into a small RGB picture each, so that
// hostile content, fonts, images and their masks reach the renderer and
// the image reader.

#include <cstddef>
#include <cstdint>

#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/pdf_template.h"
#include "tarvoni/render/renderer.h"

namespace {
// Password type flag: the buffer is read where it is, not copied.
constexpr std::int32_t kReadInPlace = 4;
constexpr std::int32_t kMaxPages = 4;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Tarvoni::CPDF pdf;
  pdf.SetImportFlags(0x8FFFFFFE);
  if (pdf.CreateNewPDFA(nullptr) < 0) return 0;
  if (pdf.OpenImportBuffer(data, static_cast<std::uint32_t>(size), kReadInPlace, nullptr) < 0) return 0;
  pdf.ImportPDFFile(1, 1.0, 1.0);
  const std::int32_t pages = pdf.GetPageCount();
  for (std::int32_t p = 1; p <= pages && p <= kMaxPages; ++p) {
    Tarvoni::CPDFPage* page = pdf.GetPageObject(p);
    if (!page) continue;
    try {
      Tarvoni::CRenderer renderer(&pdf.ErrLog());
      renderer.CreateRasterizer(2);
      renderer.AllocateOutput(120, 160, 120 * 3);
      Tarvoni::TRasterImageRecord options;
      options.InitWhite = 1;
      // Content, text (fonts, their glyphs and the coverage cache),
      // annotations and fields, as the host's RenderPage draws them.
      pdf.RenderPage(page, &renderer, &options);
    } catch (const DOCDRV::CDrvException&) {
    }
  }
  return 0;
}
