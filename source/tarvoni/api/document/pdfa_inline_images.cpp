// Inline images compressed with LZW in PDF/A output written without a
// conversion: the file claims PDF/A all the same, which allows no LZW.
#include <cstdint>

#include "foundation/drv_exception.h"
#include "foundation/drv_object_types.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/document/conformance_checks.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_errors.h"
#include "tarvoni/document/pdf_version.h"
#include "tarvoni/rewriter/content_parser.h"

namespace Tarvoni::conformance {

namespace {

// The content is re-written with its LZW inline images stored anew with
// Flate, as a conversion stores them; content that keeps one (data that
// cannot be decoded, content the re-writer leaves as it was) is refused.
void RecodeObject(CPDF& pdf, CPDFTemplate* object) {
  // A PostScript XObject's program is no content: what looks like an
  // inline image in it is none.
  if (!object || object->IsWritten() || object->GetTypeCode() == DOCDRV::otPostScriptXObj ||
      !ContentLimits(*object).LZWInlineImage)
    return;
  const std::int32_t rc = pdf.RewriteObjectContent(*object, CPDFContentParser::kRecodeLZWImages, 0);
  if (rc < 0 || ContentLimits(*object).LZWInlineImage) throw DOCDRV::CDrvException(kErrLZWInlineImage);
}

} // namespace

void RecodeLZWInlineImages(CPDF& pdf, CPDFDocument& doc, std::int32_t endPage) {
  if (!IsPDFAVersion(doc.Version)) return;
  for (std::int32_t i = doc.PagesFlushed; i < endPage && i < doc.Pages.Count(); ++i) RecodeObject(pdf, doc.Pages[i]);
  for (std::int32_t i = 0; i < doc.Templates.Count(); ++i) RecodeObject(pdf, doc.Templates[i]);
  for (std::int32_t i = 0; i < doc.Patterns.Count(); ++i) RecodeObject(pdf, doc.Patterns[i]);
}

} // namespace Tarvoni::conformance
