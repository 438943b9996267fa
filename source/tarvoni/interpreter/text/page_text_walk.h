#pragma once

// The text stack of the engine: an interpreter and its text extraction
// receiver kept between calls, advanced by one text operator per step.

#include <cstdint>
#include <memory>

#include "tarvoni/interpreter/pdf_content_parser.h"
#include "tarvoni/interpreter/text/pdf_parse_text.h"

namespace DOCDRV {
class CErrLog;
}

namespace Tarvoni {

class CPageTextWalk {
 public:
  // owner: the page or template whose content is walked (not dereferenced;
  // it identifies the walk).
  CPageTextWalk(DOCDRV::CErrLog* log, std::shared_ptr<IContentResources> resources, TContentPieces pieces,
                const void* owner);

  const void* Owner() const noexcept { return m_Owner; }
  // Delivers the next text operator into the record: -1 when one was
  // delivered, 0 at the end of the content, or a negative engine error.
  std::int32_t Step(TPDFStack& stack);
  // The forms the content drew so far, in the order first drawn.
  std::vector<TNestedContent>& Forms() noexcept { return m_Receiver.Forms; }

  // Text replacement of the operator last delivered (see
  // CPDFParser::ReplaceText); the edited content collects in the walk.
  std::int32_t Replace(const std::uint8_t* operand, std::uint32_t length);
  // The reading position after the operator last delivered.
  std::uint32_t Position() const noexcept { return m_Parser->CursorOffset(); }
  DRV_FONT::IFont* Font() const { return m_Receiver.GetFont(); }
  bool Edited() const noexcept { return m_Edited; }
  // The edited content: the copy so far and the rest of the content.
  std::vector<std::uint8_t> TakeEditedContent();
  // The size of the content the walk reads, as it was read.
  std::size_t ContentSize() const noexcept { return m_ContentSize; }

  // Initial values of a record before its first step.
  static void ResetRecord(TPDFStack& stack);

 private:
  const void* m_Owner;
  CParseText m_Receiver;
  std::unique_ptr<CPDFParser> m_Parser;
  std::vector<std::uint8_t> m_Output;
  bool m_Edited = false;
  std::size_t m_ContentSize = 0;
};

} // namespace Tarvoni
