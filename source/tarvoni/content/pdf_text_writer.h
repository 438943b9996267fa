#pragma once

#include <cstdint>
#include <vector>

#include "foundation/drv_stream.h"
#include "tarvoni/content/pdf_content_writer.h"
#include "tarvoni/content/pdf_text_object.h"

namespace Tarvoni {

// The text objects of a content writer. Shown text is gathered into one
// BT ... ET object, which reaches the stream when graphics follow (the
// content writer asks for it), a clipping object must end, or the content
// ends. Inside it the text state is written only where it changes, and
// each show is placed with the shortest exact operator: a kerning number
// inside the running TJ array, or a full Tm. Bold and italic that the font
// lacks are emulated, and underline and strike-out lines are stroked after
// the object.
class CTextObjectWriter {
 public:
  CTextObjectWriter() = default;
  CTextObjectWriter(const CTextObjectWriter&) = delete;
  CTextObjectWriter& operator=(const CTextObjectWriter&) = delete;

  // Makes the content writer close this object before its graphics.
  void Bind(CContentWriter& writer) noexcept;

  TTextRequest& TextState() noexcept { return m_Request; }
  // The engine's bidirectional mode: WriteTextA and WriteTextW put
  // right-to-left text into display order by it.
  void SetBidiMode(std::int32_t mode) noexcept { m_BidiMode = mode; }

  // Each show returns 0 or a negative engine error code; the object stays
  // open with what was written before a failure.
  std::int32_t WriteTextA(ITextShowFont& font, double x, double y, const char* text, std::uint32_t length,
                          bool topDown);
  std::int32_t WriteTextW(ITextShowFont& font, double x, double y, const std::uint16_t* text,
                          std::uint32_t length, bool topDown);
  // m: a b c d e f in user space.
  std::int32_t WriteTextMatrixA(ITextShowFont& font, const double* m, const char* text, std::uint32_t length);
  std::int32_t WriteTextMatrixW(ITextShowFont& font, const double* m, const std::uint16_t* text,
                                std::uint32_t length);
  // Text already placed by the caller, encoded through the font's 8-bit
  // show; a failure is thrown as an engine error.
  void ShowText(ITextShowFont& font, const double* m, const char* text, std::uint32_t length);
  // Text already encoded and escaped by the caller, with its advance width.
  std::int32_t ShowTextRaw(ITextShowFont& font, const double* m, const char* bytes, std::uint32_t length,
                           double width);
  // Writes the open text object and the pending decoration lines.
  void EndText();
  // Forgets an open object without writing it (its document is gone).
  void Reset() noexcept;

  // Advance of the last show (text space) and its page-space end.
  double LastShowWidth() const noexcept { return m_LastWidth; }
  double TextPosX() const noexcept { return m_TextPos[0]; }
  double TextPosY() const noexcept { return m_TextPos[1]; }

 private:
  static void CloseFromWriter(CContentWriter& writer, void* self);

  template <class Show>
  std::int32_t ShowCommon(ITextShowFont& font, const double* m, Show&& show);
  void PlaceText(ITextShowFont& font, double x, double y, bool topDown, double* m) const noexcept;
  void BeginObject();
  void TextWrite(const char* bytes, std::size_t length);
  void TextFormat(const char* format, ...);
  // Appends state operators; an open TJ array is closed first.
  void AppendOps(const std::string& ops);
  void CloseTJ();
  void WriteTextStateOps(ITextShowFont& font);
  void PositionText(ITextShowFont& font, double* m);
  void AddDecorations(ITextShowFont& font, const double* m, double width);
  void StrokeDecorations();

  CContentWriter* m_Writer = nullptr;
  TTextRequest m_Request;
  DOCDRV::CStream m_Buffer{256};          // the object's operators without BT and ET
  DOCDRV::CStream* m_Target = nullptr;    // the stream the open object belongs to
  TWrittenState m_Start;                  // written state before the object
  std::string m_Ops;                      // scratch for state operators
  bool m_TJOpen = false;
  // The open object shows text already, not only the state of the show
  // being begun.
  bool m_HasText = false;
  std::int32_t m_BidiMode = 2;
  bool m_InShow = false;
  bool m_MatrixDirty = true;
  double m_LastTextPos[2] = {0, 0};       // origin of the last full Tm
  std::int32_t m_LastTmKind = -1;         // baseline class of the last show, -1 after a TJ closed
  double m_LastTm[4] = {1, 0, 0, 1};
  double m_TextPos[2] = {0, 0};
  double m_LastWidth = 0;
  std::vector<TTextDecoration> m_Decorations;
};

} // namespace Tarvoni
