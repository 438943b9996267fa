// libFuzzer target: opens the input as an import file and interprets the
// content of its pages (at most 32) with the text extraction, bounding-box,
// empty-page, colour-page, graphics-state and page parsing receivers; then
// imports its first pages into a new document and runs find and replace on
// them (the text stack over the page and its templates, and the rewrite)
// and the conversion of their colours to gray.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/drv_errlog.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/import/pdf_file.h"
#include "tarvoni/interpreter/bbox/pdf_compute_bbox.h"
#include "tarvoni/interpreter/gstate/pdf_parse_gstate.h"
#include "tarvoni/interpreter/imported/imported_page_text.h"
#include "tarvoni/interpreter/imported/imported_resources.h"
#include "tarvoni/interpreter/pagetest/pdf_page_tests.h"
#include "tarvoni/interpreter/parse/pdf_parse_page.h"
#include "tarvoni/interpreter/pdf_content_parser.h"
#include "tarvoni/reader/pdf_file_parser.h"
#include "tarvoni/text/edit/edit_text_engine.h"

namespace {
// Password type flag: the buffer is read where it is, not copied.
constexpr std::int32_t kReadInPlace = 4;

// Reads the contents and builds resources and parser anew for each receiver, because the pieces
// are moved into the parser and cannot serve a second run.
void Interpret(Tarvoni::CPDF& engine, Tarvoni::CPDFFile& file, Tarvoni::TImportPage& page,
               Tarvoni::CBaseAdaptor& receiver) {
  Tarvoni::TContentPieces pieces;
  Tarvoni::CImportedResources::ReadContents(
      file, Tarvoni::CPDFFileParser::FindKeyStr(page.Dict->First, "/Contents"), pieces);
  // Scans the raw bytes for their own sake and drops the result; it has to come before the move
  // below, which gives the pieces away.
  for (const auto& piece : pieces) Tarvoni::HighestMCID(piece.data(), piece.size());
  auto resources = std::make_shared<Tarvoni::CImportedResources>(file, file.Fonts(), page.Resources);
  Tarvoni::CPDFParser parser(&engine.ErrLog(), resources, std::move(pieces), receiver);
  parser.Parse();
  // What the graphics-state receiver reads after a run.
  volatile std::int32_t open = parser.OpenSavesAtEnd();
  (void)open;
}

// A callback table with every entry set: each one reads what it is given.
Tarvoni::TParseInterfaceOps AllCallbacks() {
  using Tarvoni::TParseObj;
  // Value initialisation leaves an entry null unless it is assigned below.
  Tarvoni::TParseInterfaceOps ops{};
  // Using both coordinates in the result keeps them from being ignored; a NaN sum compares false
  // and returns 0.
  ops.MoveTo = [](const void*, TParseObj, double x, double y) { return x + y > 1e300 ? 1 : 0; };
  ops.LineTo = ops.MoveTo;
  ops.BezierTo1 = [](const void*, TParseObj, double, double, double, double) { return 0; };
  ops.BezierTo2 = ops.BezierTo1;
  ops.Rectangle = ops.BezierTo1;
  ops.BezierTo3 = [](const void*, TParseObj, double, double, double, double, double, double) { return 0; };
  ops.ClosePath = [](const void*, TParseObj, std::int32_t) { return 0; };
  ops.ClipPath = [](const void*, TParseObj, std::int32_t, std::int32_t) { return 0; };
  ops.SaveGraphicState = [](const void*) { return 0; };
  ops.RestoreGraphicState = ops.SaveGraphicState;
  // Reads the last of the six matrix elements, so a shorter array shows up as a read past its end.
  ops.MulMatrix = [](const void*, TParseObj, const double* m) { volatile double v = m[5]; (void)v; };
  ops.SetFillColor = [](const void*, TParseObj, const double* v, std::int32_t n, std::int32_t, TParseObj) {
    volatile double sum = 0;
    // The volatile sum keeps these reads from being optimised away, so a count larger than the
    // array reaches the sanitizer; a count of 0 reads nothing.
    for (std::int32_t i = 0; i < n; ++i) sum = sum + v[i];
  };
  ops.SetStrokeColor = ops.SetFillColor;
  ops.SetLineDashPattern = [](const void*, TParseObj, const double* v, std::int32_t n, std::int32_t) {
    volatile double sum = 0;
    for (std::int32_t i = 0; i < n; ++i) sum = sum + v[i];
  };
  // The name may be null; otherwise strlen walks it to its end, which needs a terminating zero.
  ops.SetFont = [](const void*, TParseObj, std::int32_t, std::int32_t, const char* name, std::int32_t, double,
                   TParseObj) { volatile std::size_t n = name ? std::strlen(name) : 0; (void)n; };
  ops.SetExtGState = [](const void*, TParseObj, const Tarvoni::TPDFExtGState2*) {};
  ops.ShowTextArrayW = [](const void*, const Tarvoni::TTextRecord* source, const double*,
                          const Tarvoni::TTextRecordW* records, std::int32_t count, double, std::int32_t) {
    volatile std::uint32_t sum = 0;
    // Both arrays are indexed by the same count, but each record has its own Length. The source
    // text may be null and is then skipped, while the converted text must be readable whenever its
    // Length is not 0.
    for (std::int32_t i = 0; i < count; ++i) {
      for (std::uint32_t k = 0; k < records[i].Length; ++k) sum = sum + records[i].Text[k];
      for (std::uint32_t k = 0; source[i].Text && k < source[i].Length; ++k) sum = sum + source[i].Text[k];
    }
    return 0;
  };
  ops.InsertImage = [](const void*, Tarvoni::TPDFImage* image) {
    volatile std::uint32_t sum = 0;
    const auto* bytes = static_cast<const std::uint8_t*>(image->Buffer);
    // An image without a buffer is skipped whatever its BufSize says.
    for (std::uint32_t k = 0; bytes && k < image->BufSize; ++k) sum = sum + bytes[k];
    return 0;
  };
  ops.BeginTemplate = [](const void*, TParseObj, std::int32_t, const double*, const double*) { return 0; };
  ops.BeginPattern = [](const void*, std::int32_t, std::int32_t, std::int32_t, const double*, const double*,
                        const double*, const double*) { return 0; };
  return ops;
}
// The two types have the same width but are distinct, so u"" literals need this cast; their
// terminating zero stays in place.
const std::uint16_t* Units(const char16_t* text) { return reinterpret_cast<const std::uint16_t*>(text); }

// Opens the input a second time through the flat API, in a document separate from the engine used
// for the receivers.
void FindAndReplace(const std::uint8_t* data, std::size_t size) {
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  if (!pdf) return;
  Tarvoni::SetErrorMode(pdf, 0);
  // The import is opened only if the document was created; when either step fails, control still
  // reaches DeletePDF.
  if (Tarvoni::CreateNewPDFA(pdf, nullptr) &&
      Tarvoni::OpenImportBuffer(pdf, data, static_cast<std::uint32_t>(size), 0, nullptr) >= 0) {
    static const char16_t* const kPatterns[] = {u" ", u"e", u"a b", u"-"};
    // The page limit is tested before Append, so no third page is begun. A successful Append is
    // matched by the EndPage at the end of the body.
    for (std::int32_t p = 1; p <= 2 && Tarvoni::Append(pdf); ++p) {
      if (Tarvoni::ImportPageEx(pdf, static_cast<std::uint32_t>(p), 1.0, 1.0) >= 0) {
        for (const char16_t* pattern : kPatterns) {
          try {
            // A new engine for each pattern, so no match found earlier is reused after a
            // replacement has rewritten the page. An EditTextError ends only this pattern, and the
            // next one is still tried.
            Tarvoni::EditTextEngine engine(pdf);
            if (engine.FindPattern(Units(pattern)) > 0) engine.ReplacePattern(Units(u"xy z"));
          } catch (const Tarvoni::EditTextError&) {
          }
        }
        // The page and the forms it draws, converted to gray in place.
        Tarvoni::ConvertColors(pdf, 1, nullptr);
      }
      // Stands outside the import test, because the page is open even when nothing could be
      // imported into it.
      Tarvoni::EndPage(pdf);
    }
  }
  Tarvoni::DeletePDF(pdf);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Declared before the file, which is built on it, so that it is destroyed after it.
  Tarvoni::CPDF engine;
  Tarvoni::CPDFFile file(engine);
  // Sets the decoded size limit to 16 MiB (16 << 20 bytes) before the file is opened, so that
  // opening already runs under it.
  file.SetMaxDecodedSize(16u << 20);
  // The file reads the fuzzer's buffer in place, so data must stay valid as long as file lives.
  // Input that fails to open here ends the run and does not reach FindAndReplace.
  if (file.OpenBuffer(data, size, kReadInPlace, nullptr, 0, 0) < 0) return 0;
  // Page numbers start at 1.
  for (std::int32_t p = 1; p <= file.ImportPageCount() && p <= 32; ++p) {
    // The try block covers one page: an exception skips the receivers still due for it, and the
    // loop goes on with the next page.
    try {
      Tarvoni::TImportPage* page = file.FindPage(p);
      // Interpret follows page.Dict without a test of its own, so a page lacking a dictionary must
      // be passed over here.
      if (!page || !page->Dict) continue;
      std::vector<std::uint16_t> text;
      Tarvoni::ExtractImportedPageText(file, p, &engine.ErrLog(), text);
      Tarvoni::TBoxF clip;
      // A fixed US Letter box, 612 by 792 points (8.5 by 11 inches at 72 points an inch), whatever
      // size the page itself has.
      clip.x1 = 0, clip.y1 = 0, clip.x2 = 612, clip.y2 = 792;
      Tarvoni::CComputeBBox bbox(Tarvoni::cbfIgnoreWhiteAreas, clip);
      Interpret(engine, file, *page, bbox);
      Tarvoni::CEmptyPage empty;
      Interpret(engine, file, *page, empty);
      Tarvoni::CColorPage colour(true);
      Interpret(engine, file, *page, colour);
      Tarvoni::CParseGState gstate;
      Interpret(engine, file, *page, gstate);
      // The table is built afresh for each page; its lambdas capture nothing, so they convert to
      // plain function pointers and keep no state between pages.
      Tarvoni::CParsePage parse(nullptr, AllCallbacks(), 0);
      Interpret(engine, file, *page, parse);
    } catch (const DOCDRV::CDrvException&) {
    }
  }
  // Runs once per input after the receivers, even if every page above ended in a CDrvException.
  FindAndReplace(data, size);
  return 0;
}
