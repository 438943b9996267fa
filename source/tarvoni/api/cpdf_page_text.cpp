// The text stack of the open page or template: InitStack starts a walk over
// its content, each GetPageText delivers the next text-showing operator.
#include <memory>
#include <new>

#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_errors.h"
#include "tarvoni/document/pdf_template.h"
#include "tarvoni/interpreter/document/template_resources.h"
#include "tarvoni/interpreter/text/page_text_walk.h"

namespace Tarvoni {

namespace {
constexpr std::int32_t kStackNotInitialized = DOCDRV::MakeErrCode(DOCDRV::E_VALUE_ERROR, 231);
constexpr std::int32_t kOpenPath = DOCDRV::MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 123);
} // namespace

void CPageTextWalkDeleter::operator()(CPageTextWalk* walk) const noexcept { delete walk; }

std::int32_t CPDF::InitStack(TPDFStack* stack) {
  if (!stack) return SetError(EngineErr::kNullPointer, "InitStack");
  if (!m_OpenPage) return SetError(EngineErr::kNoOpenPage, "InitStack");
  CPDFTemplate* target = OpenTarget();
  try {
    if (m_Writer.Attached() && m_WriterPage == target && m_Writer.SegmentCount() > 0) {
      // An unpainted path is dropped; the caller learns about it.
      m_Writer.DiscardPath();
      const std::int32_t rc = SetError(kOpenPath, "InitStack");
      if (!m_OpenPage) return rc;  // the report ended the document
    }
    // The content written so far becomes readable: every "q" gets its "Q".
    FinishDrawing();
    CPageTextWalk::ResetRecord(*stack);
    m_TextWalk.reset();
    TContentPieces pieces;
    CTemplateResources::ReadContents(*target, pieces);
    m_TextWalk.reset(new CPageTextWalk(&ErrLog(), std::make_shared<CTemplateResources>(*target), std::move(pieces),
                                       target));
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), "InitStack");
  } catch (const std::bad_alloc&) {
    return SetError(DOCDRV::E_OUT_OF_MEMORY, "InitStack");
  } catch (...) {
    return SetError(DOCDRV::E_UNKNOWN_ERROR, "InitStack");
  }
  return 0;
}

std::int32_t CPDF::GetPageText(TPDFStack* stack) {
  if (!stack) return SetError(EngineErr::kNullPointer, "GetPageText");
  if (!m_TextWalk || !m_OpenPage || m_TextWalk->Owner() != OpenTarget())
    return SetError(kStackNotInitialized, "GetPageText");
  const std::int32_t rc = m_TextWalk->Step(*stack);
  if (rc < -1) return SetError(rc, "GetPageText");
  return rc;
}

} // namespace Tarvoni
