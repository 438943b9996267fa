#pragma once

// The content-stream interpreter: reads the content of a page, form,
// tiling pattern or Type 3 glyph procedure, keeps the operands of the next
// operator (a stack of numbers and two name slots) and reports every
// operator to a receiver. Forms, patterns and glyph procedures run in
// nested interpreters, bounded in depth and guarded against recursion.
// Damaged content is logged to the document's error log and skipped where
// the receiver tolerates it; what cannot be skipped ends the run with an
// engine error code. Bytes repaired while reading (always of the same
// length) go back into the content streams they were read from when the
// receiver may change the content.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tarvoni/interpreter/content_resources.h"
#include "tarvoni/interpreter/pdf_base_adaptor.h"
#include "tarvoni/interpreter/pdf_str_stream.h"

namespace DOCDRV {
class CErrLog;
class CStreamObj;
}

namespace Tarvoni {

// One string of a text operator with the adjustment before it.
struct TTextRecord {
  float Advance = 0.0f;               // the TJ number before it, times the font's adjustment scale
  const std::uint8_t* Text = nullptr;  // into the interpreter's string buffer; null for an adjustment alone
  std::uint32_t Length = 0;
};

class CPDFParser {
 public:
  static constexpr std::uint32_t kMaxOperands = 32;
  static constexpr std::int32_t kMaxMarkedContent = 127;
  // Forms, patterns and glyph procedures nested deeper end the run.
  static constexpr int kMaxNesting = 28;

  // Flags of the flags word.
  enum : std::uint32_t {
    pfModified = 0x10000,
    pfInArray = 0x20000,
    pfInText = 0x40000,
    pfCompatibility = 0x100000,
    pfArrayClosed = 0x1000000,
    pfWholeContent = 0x4000000,
    pfInlineDict = 0x10000000,
    pfUncolouredGlyph = 0x20000000,
  };

  // pieces: the decoded content streams, read as one content in order;
  // streams: where each piece's repaired bytes go back to (none: repairs
  // stay in the interpreter's copy).
  CPDFParser(DOCDRV::CErrLog* log, std::shared_ptr<IContentResources> resources, TContentPieces pieces,
             CBaseAdaptor& receiver, TContentStreams streams = {});
  ~CPDFParser();
  CPDFParser(const CPDFParser&) = delete;
  CPDFParser& operator=(const CPDFParser&) = delete;

  // Runs until the content ends (0), an operator returns non-zero (negative:
  // an engine error that stops the run; positive: a pause, the next call
  // continues after that operator) or an exception ends it.
  std::int32_t Parse();
  // The first byte of the text the run reads (the non-blank pieces joined);
  // receivers that rewrite operators measure their positions from here.
  const std::uint8_t* ContentStart() const noexcept { return m_Start; }
  // Before each step of a paused run: the receiver's text output and the
  // pending strings are emptied.
  void ResetTextStep();

  std::uint32_t Flags = 0;
  // The offset of the cursor in the content.
  std::uint32_t CursorOffset() const noexcept;
  const CPDFStrStream& Strings() const noexcept { return m_Strings; }
  const std::vector<TTextRecord>& TextRecords() const noexcept { return m_Records; }
  std::int32_t SaveDepth() const noexcept { return m_SaveDepth; }
  // The saves the receiver still held when the content ended.
  std::int32_t OpenSavesAtEnd() const noexcept { return m_OpenSavesAtEnd; }

  // Text replacement while a text walk is paused after a text operator:
  // the content up to that operator's text goes to out, then text (a
  // complete string operand) with "Tj", or nothing (length 0: the text is
  // deleted), or, for a TJ array and no text, the array cut after its
  // first length strings. 0 or an engine error code.
  std::int32_t ReplaceText(std::vector<std::uint8_t>& out, const std::uint8_t* text, std::uint32_t length);
  // The content not yet copied by ReplaceText goes to out, which then ends
  // in whitespace.
  void FlushRemainder(std::vector<std::uint8_t>& out) const;
  // Up to here the content has been copied by ReplaceText.
  std::uint32_t CopyPosition() const noexcept { return m_CopyPos; }
  double GlyphWidth() const noexcept { return m_GlyphWidth; }

 private:
  std::int32_t Run();
  std::int32_t Dispatch(std::uint8_t c);
  bool Prepare();
  void Log(int line, const char* message, bool withOffset);
  // The offset logged with an error: the cursor's, in its content stream.
  std::int32_t LogOffset() const noexcept;
  // Logs and goes on (0) when the receiver ignores errors, else the code.
  std::int32_t Tolerate(int line, const char* message, bool withOffset, std::int32_t code);

  // Tokenizer.
  void SkipSpace() noexcept;
  void SkipSpaceAndComments() noexcept;
  static bool IsDelimiter(std::uint8_t c) noexcept;
  bool AtDelimiterOrEnd(const std::uint8_t* p) const noexcept { return p >= m_End || IsDelimiter(*p); }
  std::int32_t ReadNumberOperand();
  bool ReadNumber(double& value);
  std::int32_t ReadNames();
  bool ReadName(std::string& out);
  void SkipInlineDictionary();
  void DropOperands() noexcept { m_Count = 0; }
  void ClearNames() noexcept {
    m_Name1.clear();
    m_Name2.clear();
  }
  // Logs an unknown operator and skips it: one byte, or the whole token
  // for a known first letter whose next byte makes no operator (inside
  // BX ... EX always the whole token, and the operands are kept there).
  std::int32_t UndefinedOperator(bool wholeToken = false);

  // Content streams. The pieces are read as one text with a line end
  // between two of them (a seam), so a piece end ends numbers, names and
  // comments. An operator of the families C, c, D, d, E, R, r, S, s, T and
  // W whose first byte ends a piece goes on with the first non-blank byte
  // of the next: that byte, or null when the operator is not split.
  const std::uint8_t* SplitOperatorRest(std::uint8_t c) const noexcept;
  bool AtSeam(const std::uint8_t* p) const noexcept;
  std::size_t PieceAt(std::size_t offset) const noexcept;
  // Repairs overwrite bytes in place with `with` (seams are left out) and
  // mark the pieces they change; the pieces the run has passed are written
  // back to their streams when the receiver may change the content.
  void Repair(const std::uint8_t* from, const std::uint8_t* to, std::uint8_t with);
  // The bytes of the operator being read, up to end, become spaces.
  void BlankOperator(const std::uint8_t* end);
  void RepairDanglingName(const std::uint8_t* slash);
  void WriteBackRepairs();

  // Operator families by first byte.
  std::int32_t OpB();
  std::int32_t OpC(bool stroke);  // c / C family: curves, cm, cs, CS
  std::int32_t OpD();
  std::int32_t Opd();
  std::int32_t OpE();
  std::int32_t OpPaint(std::int32_t mode, std::uint32_t length, bool starAllowed, std::int32_t starMode);
  std::int32_t OpClip();
  std::int32_t OpG(bool stroke);
  std::int32_t OpK(bool stroke);
  std::int32_t OpR(bool lower);
  std::int32_t OpS(bool stroke);
  std::int32_t OpT();
  std::int32_t Opi();
  std::int32_t OpQ(bool save);
  std::int32_t Opw();
  std::int32_t OpJ(bool join);
  std::int32_t OpM();
  std::int32_t OpPath(std::uint8_t op);
  std::int32_t OpQuote(bool doubleQuote);

  // Colour. While rendering, a device space stands for the resources'
  // default space of its family (/DefaultGray, /DefaultRGB, /DefaultCMYK)
  // when they have one.
  std::int32_t SelectDeviceSpace(std::int32_t kind, bool stroke);
  void ReadDefaultSpaces();
  std::int32_t ColorOperator(std::int32_t kind, std::uint32_t operands, bool stroke, std::uint32_t length);
  std::int32_t SelectColorSpace(bool stroke);
  // A colour space named by cs or CS prepares its conversion for the
  // receiver's intent and colour model: a fatal error ends the run, any
  // other is logged and the run goes on.
  std::int32_t PrepareColorSpace(IPDFColorSpace& space, std::int32_t model);
  std::int32_t SetColorValues(bool stroke, bool named);
  std::int32_t PaintPattern(bool fill);

  // Text.
  std::int32_t ReadStringOperand();
  std::int32_t ShowText(bool tj);
  std::int32_t SelectFont();
  std::int32_t RunType3Glyphs();
  float AdjustmentFactor() const;

  // Marked content and XObjects.
  std::int32_t BeginMarkedContent(bool optional);
  // end: one past the operator's last byte (a surplus EMC is blanked).
  std::int32_t EndMarkedContent(const std::uint8_t* end);
  std::int32_t PaintXObject();
  std::int32_t RunNested(TNestedContent& content);

  // Inline images.
  std::int32_t ParseInlineImage();

  DOCDRV::CErrLog* m_Log;
  std::shared_ptr<IContentResources> m_Resources;
  TContentPieces m_Pieces;
  CBaseAdaptor& m_Receiver;
  TContentStreams m_Streams;
  std::vector<std::uint8_t> m_Content;  // the pieces read as one
  // Where each non-blank piece lies in m_Content, in order.
  struct TPieceSpan {
    std::size_t Start = 0;
    std::size_t Size = 0;
    TRepairTarget Target;
    bool Repaired = false;  // bytes changed, not yet written back
  };
  std::vector<TPieceSpan> m_Spans;
  // The operator being read: its first byte and its second (the first
  // non-blank byte of the next piece when the operator is split).
  const std::uint8_t* m_OpFirst = nullptr;
  const std::uint8_t* m_OpSecond = nullptr;
  // While a split operator runs, its first byte is lent to the byte just
  // before its second one and blank in its own place; both are given back
  // afterwards, so receivers see the operator whole and the pieces keep
  // their bytes.
  struct TLentByte {
    std::uint8_t* At = nullptr;
    std::uint8_t Saved = 0;
    std::uint8_t* First = nullptr;
    std::uint8_t FirstSaved = 0;
  } m_Lent;
  class CJoinedOperator;
  const std::uint8_t* m_Start = nullptr;
  const std::uint8_t* m_Cur = nullptr;
  const std::uint8_t* m_End = nullptr;
  const std::uint8_t* m_OperandStart = nullptr;
  bool m_Prepared = false;
  DRV_FONT::IFont* m_Font = nullptr;
  std::string m_Name1, m_Name2;
  double m_Stack[kMaxOperands] = {};
  std::uint32_t m_Count = 0;
  std::int32_t m_SaveDepth = 0;
  std::int32_t m_OpenSavesAtEnd = 0;
  std::uint8_t m_Visibility[16];
  std::int32_t m_MarkedDepth = 0;
  bool m_Visible = true;
  std::vector<TTextRecord> m_Records;
  CPDFStrStream m_Strings{256};
  std::uint32_t m_LastStringOffset = 0;
  std::uint32_t m_CopyPos = 0;  // ReplaceText has copied the content up to here
  double m_GlyphWidth = 0.0;
  int m_Nesting = 0;  // nesting level of this interpreter (0 for the top)
  // Forms, patterns and glyph procedures being run by this interpreter and
  // its parents; one of them met again is not run a second time.
  std::vector<const void*> m_Active;
  TContentImage m_InlineImage;
  // The default colour spaces by device kind (RGB, CMYK, gray); Kind -1
  // where the resources have none. Read at the first device colour.
  TContentColorSpace m_Defaults[3];
  bool m_DefaultsRead = false;
};

} // namespace Tarvoni
