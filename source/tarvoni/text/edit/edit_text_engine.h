#pragma once

// Find and replace over the text of the open page or template and the
// templates its content draws. The engine works only through the public
// operations: the text stack delivers the text records, the template
// operations walk the templates, and the replacement deletes the records
// that hold an occurrence and writes their text again as new text objects,
// with the new text in each occurrence's place and the rest of the line
// shifted by the difference in width.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "tarvoni/api/ipdf.h"
#include "tarvoni/api/pdf_operation_types.h"
#include "tarvoni/interpreter/text/pdf_parse_text.h"

namespace DRV_FONT {
class IFont;
}

namespace Tarvoni {

// One occurrence of the search text, in the order found.
struct TextMatch {
  std::int32_t TemplateHandle = -1;  // -1: the page content
  std::int32_t StartRecord = 0;      // text records counted from 0 in delivery order
  std::int32_t EndRecord = 0;
  std::int32_t StartKerning = -1;    // -1: at the gap before the start record
  std::int32_t StartChar = -1;       // -1: at a gap
  std::uint8_t FirstOnLine = 0;      // no occurrence before it on the same line
};

// A failure of a search or a replacement: a message for the caller's
// report, and -1 when an engine operation failed.
class EditTextError : public std::runtime_error {
 public:
  EditTextError(std::int32_t code, const std::string& message) : std::runtime_error(message), m_Code(code) {}
  std::int32_t Code() const noexcept { return m_Code; }

 private:
  std::int32_t m_Code;
};

// Raised before each piece of text is written: the matrix the piece is
// written at (text space without font size to page space) and its UTF-16
// units. True when the caller wrote the piece itself (or wants it left out).
using TPrepareWriteProc = bool (*)(void* data, const TPDFMatrix& matrix, const std::uint16_t* text,
                                   std::uint32_t length);

class EditTextEngine {
 public:
  // pdf may be null: every search then fails at its first engine call.
  explicit EditTextEngine(IPDF* pdf) noexcept : m_Pdf(pdf) {}
  EditTextEngine(const EditTextEngine&) = delete;
  EditTextEngine& operator=(const EditTextEngine&) = delete;

  void SetPrepareWrite(TPrepareWriteProc proc, void* data) noexcept {
    m_PrepareWrite = proc;
    m_PrepareWriteData = data;
  }

  // Finds every occurrence of the zero-terminated pattern in the open
  // page's content and the templates it draws; the number found. A template
  // searched once is passed over by every later search of this object.
  // Throws EditTextError.
  std::uint32_t FindPattern(const std::uint16_t* pattern);
  // Replaces the occurrences of the last search with the zero-terminated
  // new text (null or empty removes them). Every piece is first measured
  // with the font it would be written in: a character no font can show
  // fails the call before the content changes. Throws EditTextError.
  void ReplacePattern(const std::uint16_t* newText);

  const std::vector<TextMatch>& Matches() const noexcept { return m_Matches; }

 private:
  // Search.
  void SearchContent();
  void SearchTemplates(std::uint32_t depth);
  void GapAsSpace();
  void MatchRecordText();
  void AddMatch();
  bool Expects(std::uint16_t c) const noexcept { return m_Pattern[m_Pos] == c; }
  bool Complete() const noexcept { return m_Pattern[m_Pos] == 0; }
  void BeginAttempt(std::int32_t kerning, std::int32_t character) noexcept;

  // Replacement.
  // The font a piece is written in: the font of its record (asked for by
  // name), or the fallback that stands in when that font cannot be had or
  // lacks a glyph of the piece.
  struct FontChoice {
    const DRV_FONT::IFont* font = nullptr;
    bool fallback = false;
    bool operator==(const FontChoice& o) const noexcept { return font == o.font && fallback == o.fallback; }
  };
  // One piece of text to write, with the state of the record it comes from.
  struct Piece {
    TPDFMatrix matrix{};
    std::size_t text = 0;  // offset into m_PieceText
    std::uint32_t length = 0;
    FontChoice font;
    std::uint32_t fontFlags = 0;
    double fontSize = 0;
    std::int32_t drawMode = 0, fillSpace = 0, strokeSpace = 0;
    std::uint32_t fillColor = 0, strokeColor = 0;
  };
  void RewriteLine(std::size_t index);
  bool ReadRecord();
  std::int32_t CurrentRecord() const noexcept { return static_cast<std::int32_t>(m_RecordCounter) - 1; }
  bool StartsHere(std::int32_t kerning, std::int32_t character) const noexcept;
  void SkipPassedMatches() noexcept;
  void DeleteRecord(std::int32_t fromKerning);
  void RewriteRecord(std::uint32_t firstKerning);
  void BeginOccurrence();
  void AddPiece(const std::uint16_t* text, std::uint32_t length);
  void WritePieces();
  FontChoice ChooseFont(const std::uint16_t* text, std::uint32_t length);
  bool ActivateFont(const FontChoice& choice, std::uint32_t fontFlags);
  void Require(std::int32_t ok, const char* operation) const;

  IPDF* m_Pdf;
  TPrepareWriteProc m_PrepareWrite = nullptr;
  void* m_PrepareWriteData = nullptr;

  // Search state.
  std::int32_t m_Angle = 0;
  std::int32_t m_Template = -1;
  std::int32_t m_StartRecord = -1;
  std::int32_t m_LastRead = 0;
  std::int32_t m_StartKerning = 0;
  std::int32_t m_StartChar = 0;
  double m_EndX = 0, m_EndY = 0;
  double m_HalfSpace = 0;
  TPDFMatrix m_LineMatrix{1, 0, 0, 1, 0, 0};
  std::uint8_t m_LineStart = 1;
  std::uint32_t m_RecordCounter = 0;
  std::vector<TextMatch> m_Matches;
  std::vector<std::uint16_t> m_Pattern{0};  // zero-terminated
  std::size_t m_Pos = 0;                    // position in m_Pattern
  TPDFStack m_Stack;
  std::vector<std::int32_t> m_Visited;

  // Replacement state.
  const std::uint16_t* m_NewText = nullptr;
  std::uint32_t m_NewLength = 0;
  std::size_t m_Next = 0;  // the next occurrence not yet begun
  bool m_InOccurrence = false;
  TPDFMatrix m_Write{1, 0, 0, 1, 0, 0};  // where the next piece goes
  FontChoice m_Active;                    // the font selected last
  bool m_HaveActive = false;
  // The pieces of the open content, written when its records are all
  // rewritten.
  std::vector<Piece> m_Pieces;
  std::vector<std::uint16_t> m_PieceText;
};

}  // namespace Tarvoni
