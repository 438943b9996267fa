// libFuzzer target: opens the input as an import file and interprets the
// content of its pages (at most 32) with the text extraction, bounding-box,
// empty-page and colour-page receivers.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/drv_errlog.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/import/pdf_file.h"
#include "tarvoni/interpreter/bbox/pdf_compute_bbox.h"
#include "tarvoni/interpreter/imported/imported_page_text.h"
#include "tarvoni/interpreter/imported/imported_resources.h"
#include "tarvoni/interpreter/pagetest/pdf_page_tests.h"
#include "tarvoni/interpreter/pdf_content_parser.h"
#include "tarvoni/reader/pdf_file_parser.h"

namespace {
// Password type flag: the buffer is read where it is, not copied.
constexpr std::int32_t kReadInPlace = 4;

void Interpret(Tarvoni::CPDF& engine, Tarvoni::CPDFFile& file, Tarvoni::TImportPage& page,
               Tarvoni::CBaseAdaptor& receiver) {
  Tarvoni::TContentPieces pieces;
  Tarvoni::CImportedResources::ReadContents(
      file, Tarvoni::CPDFFileParser::FindKeyStr(page.Dict->First, "/Contents"), pieces);
  auto resources = std::make_shared<Tarvoni::CImportedResources>(file, file.Fonts(), page.Resources);
  Tarvoni::CPDFParser parser(&engine.ErrLog(), resources, std::move(pieces), receiver);
  parser.Parse();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Tarvoni::CPDF engine;
  Tarvoni::CPDFFile file(engine);
  file.SetMaxDecodedSize(16u << 20);
  if (file.OpenBuffer(data, size, kReadInPlace, nullptr, 0, 0) < 0) return 0;
  for (std::int32_t p = 1; p <= file.ImportPageCount() && p <= 32; ++p) {
    try {
      Tarvoni::TImportPage* page = file.FindPage(p);
      if (!page || !page->Dict) continue;
      std::vector<std::uint16_t> text;
      Tarvoni::ExtractImportedPageText(file, p, &engine.ErrLog(), text);
      Tarvoni::TBoxF clip;
      clip.x1 = 0, clip.y1 = 0, clip.x2 = 612, clip.y2 = 792;
      Tarvoni::CComputeBBox bbox(Tarvoni::cbfIgnoreWhiteAreas, clip);
      Interpret(engine, file, *page, bbox);
      Tarvoni::CEmptyPage empty;
      Interpret(engine, file, *page, empty);
      Tarvoni::CColorPage colour(true);
      Interpret(engine, file, *page, colour);
    } catch (const DOCDRV::CDrvException&) {
    }
  }
  return 0;
}
