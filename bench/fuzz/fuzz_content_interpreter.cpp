// libFuzzer target: the input is the content stream of a page. It is run
// through the content interpreter with the bounding-box, empty-page,
// graphics-state and text receivers, then placed as the content of a
// one-page file (with a font, a colour space, a graphics state and an
// optional-content group to name) that is imported, its text read and the
// page rendered at a low resolution. Inline images (BI ... ID ... EI) are
// the main concern: their dictionaries are read by hand, so the seeds
// should hold some (see -dict=fuzz_content_interpreter.dict).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/drv_errlog.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/import/pdf_file.h"
#include "tarvoni/interpreter/bbox/pdf_compute_bbox.h"
#include "tarvoni/interpreter/gstate/pdf_parse_gstate.h"
#include "tarvoni/interpreter/imported/imported_page_text.h"
#include "tarvoni/interpreter/pagetest/pdf_page_tests.h"
#include "tarvoni/interpreter/pdf_content_parser.h"
#include "tarvoni/interpreter/text/page_text_walk.h"

namespace {

// Password type flag: the buffer is read where it is, not copied.
constexpr std::int32_t kReadInPlace = 4;

void Interpret(const std::uint8_t* data, std::size_t size, Tarvoni::CBaseAdaptor& receiver) {
  Tarvoni::TContentPieces pieces;
  pieces.emplace_back(data, data + size);
  DOCDRV::CErrLog log;
  Tarvoni::CPDFParser parser(&log, nullptr, std::move(pieces), receiver);
  parser.Parse();
}

std::string OnePageFile(const std::uint8_t* data, std::size_t size) {
  const std::string content(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [5 0 R] /D << /OFF [5 0 R] >> >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Resources << "
      "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> "
      "/ColorSpace << /CS0 [/Indexed /DeviceRGB 1 <FF000000FF00>] >> "
      "/ExtGState << /GS0 << /ca 0.5 /CA 0.5 /BM /Multiply >> >> /Properties << /OC0 5 0 R >> >> >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      "<< /Type /OCG /Name (Hidden) >>",
  };
  std::string file = "%PDF-1.7\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(file.size());
    file += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = file.size();
  file += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    char row[24];
    std::snprintf(row, sizeof row, "%010zu 00000 n \n", offset);
    file += row;
  }
  file += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
          std::to_string(xref) + "\n%%EOF\n";
  return file;
}

void ImportReadAndRender(const std::string& file) {
  {
    Tarvoni::CPDF engine;
    Tarvoni::CPDFFile source(engine);
    if (source.OpenBuffer(reinterpret_cast<const std::uint8_t*>(file.data()), file.size(), kReadInPlace, nullptr, 0,
                          0) >= 0) {
      std::vector<std::uint16_t> text;
      Tarvoni::ExtractImportedPageText(source, 1, &engine.ErrLog(), text);
    }
  }
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  if (!pdf) return;
  Tarvoni::SetErrorMode(pdf, 0);
  if (Tarvoni::CreateNewPDFA(pdf, nullptr) &&
      Tarvoni::OpenImportBuffer(pdf, file.data(), static_cast<std::uint32_t>(file.size()), 0, nullptr) >= 0 &&
      Tarvoni::ImportPDFFile(pdf, 1, 1.0, 1.0) > 0)
    Tarvoni::RenderPageToImage(pdf, 1, "/dev/null", 18, 0, 0, 0, 2, 0, 4);
  Tarvoni::DeletePDF(pdf);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 16)) return 0;
  try {
    Tarvoni::TBoxF clip;
    clip.x1 = 0, clip.y1 = 0, clip.x2 = 200, clip.y2 = 200;
    Tarvoni::CComputeBBox bbox(Tarvoni::cbfIgnoreWhiteAreas, clip);
    Interpret(data, size, bbox);
    Tarvoni::CEmptyPage empty;
    Interpret(data, size, empty);
    Tarvoni::CParseGState gstate;
    Interpret(data, size, gstate);
    Tarvoni::TContentPieces pieces;
    pieces.emplace_back(data, data + size);
    DOCDRV::CErrLog log;
    Tarvoni::CPageTextWalk walk(&log, nullptr, std::move(pieces), data);
    Tarvoni::TPDFStack stack;
    Tarvoni::CPageTextWalk::ResetRecord(stack);
    for (int steps = 0; steps < 100000 && walk.Step(stack) == -1; ++steps) {
    }
  } catch (const DOCDRV::CDrvException&) {
  }
  ImportReadAndRender(OnePageFile(data, size));
  return 0;
}
