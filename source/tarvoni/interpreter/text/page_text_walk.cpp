/*
 * Drives a content parser one text operator at a time and fills the caller's record from the
 * receiver, which writes state into it during the parse. Step and Replace work on the same parser,
 * so a replacement follows the step that delivered its operator; edited bytes gather in one buffer
 * until they are taken.
 */
#include "tarvoni/interpreter/text/page_text_walk.h"

namespace Tarvoni {

CPageTextWalk::CPageTextWalk(DOCDRV::CErrLog* log, std::shared_ptr<IContentResources> resources,
                             TContentPieces pieces, const void* owner)
    : m_Owner(owner) {
  for (const auto& piece : pieces) m_ContentSize += piece.size();
  m_Parser = std::make_unique<CPDFParser>(log, std::move(resources), std::move(pieces), m_Receiver);
}

std::int32_t CPageTextWalk::Replace(const std::uint8_t* operand, std::uint32_t length) {
  const std::int32_t rc = m_Parser->ReplaceText(m_Output, operand, length);
  if (rc == 0) m_Edited = true;
  return rc;
}

std::vector<std::uint8_t> CPageTextWalk::TakeEditedContent() {
  m_Parser->FlushRemainder(m_Output);
  m_Edited = false;
  return std::move(m_Output);
}

void CPageTextWalk::ResetRecord(TPDFStack& stack) { stack = TPDFStack(); }

// The record must be attached before parsing, since the receiver writes through it. Its text and
// kerning pointers refer to walk-owned buffers that the next step refills.
std::int32_t CPageTextWalk::Step(TPDFStack& stack) {
  m_Receiver.Stack = &stack;
  m_Parser->ResetTextStep();
  const std::int32_t rc = m_Parser->Parse();
  stack.RawKern = m_Receiver.RawRecords().empty() ? nullptr : m_Receiver.RawRecords().data();
  stack.Kerning = m_Receiver.Records().empty() ? nullptr : m_Receiver.Records().data();
  stack.KerningCount = static_cast<std::uint32_t>(m_Receiver.Records().size());
  stack.Text = stack.KerningCount ? m_Parser->Strings().Data() : nullptr;
  stack.TextLen = stack.KerningCount ? m_Parser->Strings().GetSize() : 0;
  stack.ContentPos = m_Parser->CursorOffset();
  return rc;
}

} // namespace Tarvoni
