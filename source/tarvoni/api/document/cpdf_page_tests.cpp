// IsEmptyPage and IsColorPage: questions about what the open page paints.
#include <new>

#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/document/pdf_template.h"
#include "tarvoni/interpreter/document/template_resources.h"
#include "tarvoni/interpreter/pagetest/pdf_page_tests.h"
#include "tarvoni/interpreter/pdf_content_parser.h"

namespace Tarvoni {

// Runs the open page's content through a parser that reports to the given receiver, and returns
// the parser's code for the two tests below to turn into 1 or 0.
std::int32_t CPDF::RunPageTest(CBaseAdaptor& receiver, const char* operation) {
  if (!m_OpenPage) return SetError(EngineErr::kNoOpenPage, operation);
  CPDFTemplate* target = OpenTarget();
  std::int32_t rc = 0;
  try {
    FinishDrawing();  // the content written so far becomes readable
    TContentPieces pieces;
    TContentStreams streams;
    CTemplateResources::ReadContents(*target, pieces, &streams);
    // Both containers are moved into the parser, so neither may be used after this line.
    CPDFParser parser(&ErrLog(), std::make_shared<CTemplateResources>(*target), std::move(pieces), receiver,
                      std::move(streams));
    rc = parser.Parse();
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), operation);
  } catch (const std::bad_alloc&) {
    return SetError(DOCDRV::E_OUT_OF_MEMORY, operation);
  }
  // A code of -1 is a finding, not an error, so it passes through unrecorded; callers must check
  // for less than -1, not less than 0.
  if (rc < -1) return SetError(rc, operation);
  return rc;
}

std::int32_t CPDF::IsEmptyPage() {
  CEmptyPage receiver;
  const std::int32_t rc = RunPageTest(receiver, "IsEmptyPage");
  if (rc < -1) return rc;
  // A parse ending in 0 means empty; -1 gives 0.
  return rc == 0 ? 1 : 0;
}

std::int32_t CPDF::IsColorPage(bool grayIsColor) {
  CColorPage receiver(grayIsColor);
  const std::int32_t rc = RunPageTest(receiver, "IsColorPage");
  if (rc < -1) return rc;
  // The reverse of IsEmptyPage: here -1 gives 1 and 0 gives 0.
  return rc == -1 ? 1 : 0;
}

} // namespace Tarvoni
