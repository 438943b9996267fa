#pragma once

#include <cstdint>

#include "foundation/drv_stream.h"
#include "tarvoni/colour/pdf_color_value.h"

namespace Tarvoni {

// What the content writer needs of the font that text is shown in. The
// engine binds its active font to this view for the length of one show, so
// the writer does not depend on the font classes.
class ITextShowFont {
 public:
  virtual ~ITextShowFont() = default;

  // Identity of the font object: a different key writes "Tf" again.
  virtual const void* Key() const noexcept = 0;
  // The name the content selects the font by, with its leading "/"; asking
  // for it puts the font into use.
  virtual const char* ResourceName() = 0;
  virtual double Size() const noexcept = 0;
  // The style word asked for (weight in bits 20-29, fsUnderlined 4,
  // fsStriked 8) and the weight of the font program itself.
  virtual std::uint32_t RequestedStyle() const noexcept = 0;
  virtual std::int32_t ProgramWeight() const noexcept = 0;
  // Distances and thickness of the decoration lines at the current size.
  virtual double UnderlinePosition() const noexcept = 0;
  virtual double StrikeoutPosition() const noexcept = 0;
  virtual double LineThickness() const noexcept = 0;
  virtual bool IsVertical() const noexcept = 0;
  virtual bool IsRightToLeft() const noexcept = 0;
  virtual std::int32_t CodePage() const noexcept = 0;
  // Encode the text, escape it for a literal string and append it to the
  // stream (inside an open "(" of a TJ array); character spacing, word
  // spacing and horizontal scaling (per cent) give the advance width in text
  // space, returned in `width`. 0 or a negative engine error code.
  virtual std::int32_t ShowA(DOCDRV::CStream& out, const char* text, std::uint32_t length, double cs, double ws,
                             double hs, double& width) = 0;
  virtual std::int32_t ShowW(DOCDRV::CStream& out, const std::uint16_t* text, std::uint32_t length, double cs,
                             double ws, double hs, double& width) = 0;
};

// The text state a show asks for (the engine's text settings).
struct TTextRequest {
  double CharSpacing = 0;
  double WordSpacing = 0;
  double HorzScaling = 100;
  double TextRise = 0;          // baseline shift in text space units
  std::int32_t RenderMode = 0;  // dmNormal 0 .. dmClipping 7
  std::int32_t FontOrigin = 0;  // 0 baseline at the point, 1 top left
  bool EmulateBold = false;     // the font lacks the weight asked for
  bool EmulateItalic = false;   // the font lacks the slant asked for
};

// The text state the content written so far establishes (part of the
// content writer's written state, so that save levels restore it). A
// negative scaling or render mode means "not known"; the render mode
// starts so, and the first text object of a content writes its mode.
struct TWrittenTextState {
  double CharSpacing = 0;
  double WordSpacing = 0;
  double HorzScaling = 100;
  double TextRise = 0;
  std::int32_t RenderMode = -1;
  const void* FontKey = nullptr;
  double FontSize = -1;

  void Invalidate() noexcept {
    CharSpacing = WordSpacing = TextRise = -1e30;
    HorzScaling = -1;
    RenderMode = -1;
    FontKey = nullptr;
    FontSize = -1;
  }
};

// A line drawn after a text object: underline or strike-out, in page space.
struct TTextDecoration {
  TColorValue Color;
  double Width = 0;
  double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};

} // namespace Tarvoni
