#include "tarvoni/interpreter/text/page_text_walk.h"

namespace Tarvoni {

CPageTextWalk::CPageTextWalk(DOCDRV::CErrLog* log, std::shared_ptr<IContentResources> resources,
                             TContentPieces pieces, const void* owner)
    : m_Owner(owner) {
  m_Parser = std::make_unique<CPDFParser>(log, std::move(resources), std::move(pieces), m_Receiver);
}

void CPageTextWalk::ResetRecord(TPDFStack& stack) { stack = TPDFStack(); }

std::int32_t CPageTextWalk::Step(TPDFStack& stack) {
  m_Receiver.Stack = &stack;
  m_Parser->ResetTextStep();
  const std::int32_t rc = m_Parser->Parse();
  stack.RawKern = m_Parser->TextRecords().empty() ? nullptr : m_Parser->TextRecords().data();
  stack.Kerning = m_Receiver.Records().empty() ? nullptr : m_Receiver.Records().data();
  stack.KerningCount = static_cast<std::uint32_t>(m_Receiver.Records().size());
  stack.Text = stack.KerningCount ? m_Parser->Strings().Data() : nullptr;
  stack.TextLen = stack.KerningCount ? m_Parser->Strings().GetSize() : 0;
  stack.ContentPos = m_Parser->CursorOffset();
  return rc;
}

} // namespace Tarvoni
