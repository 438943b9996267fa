// ParseContent: the content of the open page reported to the caller's
// callback table, operator by operator.
#include <new>

#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/document/pdf_optional_content.h"
#include "tarvoni/document/pdf_template.h"
#include "tarvoni/interpreter/document/template_resources.h"
#include "tarvoni/interpreter/parse/pdf_parse_page.h"
#include "tarvoni/interpreter/pdf_content_parser.h"

namespace Tarvoni {

namespace {
// "Operation canceled!": a callback asked the parser to stop.
using Tarvoni::EngineErr::kCanceled;
static_assert(static_cast<std::uint32_t>(kCanceled) == 0xFDFFFF28u, "error code layout");
// Engine error codes lie below this; other non-zero results are answers
// of the caller's callbacks.
constexpr std::int32_t kLowestAnswer = -0x04000063;
} // namespace

std::int32_t CPDF::ParseContent(const void* data, const TParseInterfaceOps* ops, std::int32_t flags) {
  if (!ops) return SetError(EngineErr::kNullPointer, "ParseContent");
  if (!m_OpenPage) return SetError(EngineErr::kNoOpenPage, "ParseContent");
  CPDFTemplate* target = OpenTarget();
  std::int32_t rc = 0;
  const std::int32_t errorBefore = m_LastError;
  try {
    // An open text object ends first: its operators belong to the content
    // read, and drawing done by the callbacks must not land inside it.
    if (m_Writer.Attached() && m_WriterPage == target) m_TextWriter.EndText();
    FinishDrawing();  // the content written so far becomes readable
    // Layers are reported on or off as the document's default configuration
    // says (states set without saving since it was applied stay, as they do
    // for rendering).
    Layers().ApplyConfig(Layers().DefaultConfig());
    TContentPieces pieces;
    CTemplateResources::ReadContents(*target, pieces);
    CParsePage receiver(data, *ops, flags);
    receiver.EngineObjects = true;
    CPDFParser parser(&ErrLog(), std::make_shared<CTemplateResources>(*target), std::move(pieces), receiver);
    rc = parser.Parse();
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), "ParseContent");
  } catch (const std::bad_alloc&) {
    return SetError(DOCDRV::E_OUT_OF_MEMORY, "ParseContent");
  }
  if (rc == 0) return 0;
  // An engine operation that failed in a callback stopped the parse: its
  // error is the answer. An error stored before the call says nothing
  // about this parse and is not repeated.
  if (m_LastError != 0 && m_LastError != errorBefore) return SetError(m_LastError, "ParseContent");
  return SetError(rc < kLowestAnswer ? rc : kCanceled, "ParseContent");
}

} // namespace Tarvoni
