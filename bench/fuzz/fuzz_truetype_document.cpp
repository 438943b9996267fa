// Fuzz target: a font program loaded as a TrueType font for new text (simple
// and CID), text written with it and the document with its subset saved.
#include <cstdint>

#include "foundation/drv_exception.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/fonts/pdf_truetype.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 12 || size > (1u << 22)) return 0;
  for (std::int32_t cp : {2, 39}) {
    Tarvoni::CPDF pdf;
    Tarvoni::CPDFPage* page = pdf.AppendPage();
    page->SetBox(Tarvoni::pbMediaBox, Tarvoni::TPDFRect{0, 0, 200, 200});
    if (page->BeginContent(pdf, 1024) != 0) return 0;
    Tarvoni::CPDFTrueType font(0, &pdf);
    if (font.LoadFromBuffer(data, static_cast<std::uint32_t>(size), 0, Tarvoni::fltSubset, DRV_FONT::fsRegular, true,
                            cp) < 0)
      continue;
    page->AddResource(&font);
    DOCDRV::CStream& out = *page->CurrentStream();
    const std::uint16_t text[] = {'A', 'g', 0xE9, ' ', 0x3A9, 0x416, 0x4E2D, 0x633};
    std::uint32_t length = 8, spaces = 0;
    double width = 0;
    font.SetFontSize(10);
    try {
      font.WriteTextW(out, text, length, width, 0, 0, 100, spaces);
      DOCDRV::CStream file(4096);
      pdf.WriteDocument(file);
    } catch (const DOCDRV::CDrvException&) {
    }
  }
  return 0;
}
