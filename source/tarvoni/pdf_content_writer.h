#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tarvoni/pdf_color_value.h"
#include "tarvoni/pdf_text_object.h"

namespace DOCDRV {
class CStream;
}

namespace Tarvoni {

// The graphics state the drawing operations ask for. The content writer
// compares it with what the stream already establishes and writes only the
// operators of values that differ.
struct TDrawState {
  double UserMatrix[6] = {1, 0, 0, 1, 0, 0};
  double LineWidth = 1.0;
  std::int32_t LineCap = 0;
  std::int32_t LineJoin = 0;
  double MiterLimit = 10.0;
  std::vector<float> Dash;  // empty: solid
  std::int32_t DashPhase = 0;
  TColorValue Fill;
  TColorValue Stroke;
};

// The state the content written so far establishes.
struct TStreamState {
  double LineWidth = 1.0;
  std::int32_t LineCap = 0;
  std::int32_t LineJoin = 0;
  double MiterLimit = 10.0;
  std::string Dash = "[] 0 d\n";
  std::string Fill = "0 g\n";
  std::string Stroke = "0 G\n";
  TWrittenTextState Text;
};

// Writes paths and graphics-state operators into one content stream.
// Points arrive in user space and are mapped by the writer matrix; the
// writer keeps the path state, writes state operators only before a path
// begins and only when they change, and keeps "q" and "Q" balanced.
class CContentWriter {
 public:
  // Starts on a stream whose content so far leaves the initial graphics state.
  // Content already in the stream leaves an unknown state: every value is
  // written again before the first path.
  void Attach(DOCDRV::CStream* out);
  // Ends an open path and closes every open save level; detaches.
  void Finish();
  bool Attached() const noexcept { return m_Out != nullptr; }

  // Writer matrix (PDF order a b c d e f) and whether arcs flip their y offsets.
  void SetMatrix(const double* m, bool topDown) noexcept;
  // The length of the image of the unit diagonal under the writer matrix.
  double LineScale() const noexcept;

  TDrawState& State() noexcept { return m_State; }
  std::int32_t DrawDirection = 0;  // 0 counter-clockwise, 1 clockwise

  // Path state.
  bool HasStartPoint() const noexcept { return m_HasStart; }
  std::int32_t SegmentCount() const noexcept { return m_Segments; }
  void SetNewSubpath() noexcept { m_NewSubpath = true; }

  void MoveTo(double x, double y) noexcept;
  void LineTo(double x, double y);
  void Bezier_1_2_3(double x1, double y1, double x2, double y2, double x3, double y3);
  void Bezier_1_3(double x1, double y1, double x3, double y3);
  void Bezier_2_3(double x2, double y2, double x3, double y3);
  void Rectangle(double x, double y, double w, double h);
  // Arcs from angle a0 to a1 in degrees as Bezier pieces of at most 90 degrees.
  void EllipticArcPath(double cx, double cy, double w, double h, double a0, double a1);
  void CircularArcPath(double cx, double cy, double r, double a0, double a1);
  void PaintShape(std::int32_t fillMode);
  void ClosePath(std::int32_t fillMode);
  void StrokePath();
  void ClipPath(bool evenOdd, std::int32_t fillMode);

  void SaveGraphicState();
  // False when no save level is open (nothing changes then).
  bool RestoreGraphicState();
  std::int32_t SaveDepth() const noexcept { return static_cast<std::int32_t>(m_Saved.size()); }

  // ---------------------------------------------------------------------
  // Text objects (pdf_content_text.cpp). Shown text is collected in one
  // text object and written when graphics follow or the content ends.
  // Each show returns 0 or a negative engine error code.
  TTextRequest& TextState() noexcept { return m_TextRequest; }
  std::int32_t WriteTextA(ITextShowFont& font, double x, double y, const char* text, std::uint32_t length,
                          bool topDown);
  std::int32_t WriteTextW(ITextShowFont& font, double x, double y, const std::uint16_t* text,
                          std::uint32_t length, bool topDown);
  // m: a b c d e f in user space.
  std::int32_t WriteTextMatrixA(ITextShowFont& font, const double* m, const char* text, std::uint32_t length);
  std::int32_t WriteTextMatrixW(ITextShowFont& font, const double* m, const std::uint16_t* text,
                                std::uint32_t length);
  // Text already placed by the caller (m in user space), encoded through
  // the font's 8-bit show; a failure is thrown as an engine error.
  void ShowText(ITextShowFont& font, const double* m, const char* text, std::uint32_t length);
  // Text already encoded and escaped by the caller, with its advance width.
  std::int32_t ShowTextRaw(ITextShowFont& font, const double* m, const char* bytes, std::uint32_t length,
                           double width);
  // Writes the open text object and the pending decoration lines.
  void EndText();
  // Ends an unfinished path without painting it.
  void DiscardPath();
  // Page-space end of the last show and its advance in text space.
  double LastShowWidth() const noexcept { return m_Text.LastWidth; }
  double TextPosX() const noexcept { return m_Text.TextPos[0]; }
  double TextPosY() const noexcept { return m_Text.TextPos[1]; }
  // The writer matrix (user space to page space).
  const double* Matrix() const noexcept { return m_M; }

 private:
  struct TSaved {
    TDrawState Requested;
    TStreamState Written;
    bool TextClip = false;  // opened for a clipping text object
  };

  // Text object steps.
  template <class Show>
  std::int32_t ShowCommon(ITextShowFont& font, const double* m, Show&& show);
  std::int32_t PlaceText(ITextShowFont& font, double x, double y, bool topDown, double* m) const noexcept;
  void TextWrite(const char* bytes, std::uint32_t length);
  void TextFormat(const char* format, ...);
  void CloseTJ();
  void BeginTextObject();
  void WriteTextStateOps(ITextShowFont& font);
  void WriteTextColor(bool stroke, const TColorValue& color);
  void PositionText(ITextShowFont& font, double* m);
  void AddDecorations(ITextShowFont& font, const double* m, double width);
  void StrokeDecorations();

  void Write(const char* bytes, std::int32_t length);
  void Format(const char* format, ...);
  void Transform(double x, double y, double& tx, double& ty) const noexcept;
  // Writes the changed state before a path begins, and a pending move.
  void BeginSegment();
  void FlushState();
  void WritePoint(double x, double y, const char* op);
  void ArcPath(double cx, double cy, double rx, double ry, double a0, double a1);
  void EndPath() noexcept;

  DOCDRV::CStream* m_Out = nullptr;
  double m_M[6] = {1, 0, 0, 1, 0, 0};
  bool m_TopDown = false;
  TDrawState m_State;
  TStreamState m_Written;
  std::vector<TSaved> m_Saved;
  double m_StartX = 0, m_StartY = 0;
  double m_CurX = 0, m_CurY = 0;
  bool m_HasStart = false;
  bool m_PendingMove = false;
  bool m_NewSubpath = false;
  bool m_IsRect = false;
  std::int32_t m_Segments = 0;
  TTextRequest m_TextRequest;
  TTextObject m_Text;
  TStreamState m_WrittenText;  // state inside the open text object
};

} // namespace Tarvoni
