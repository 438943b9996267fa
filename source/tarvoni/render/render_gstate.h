#pragma once

// The graphics state of the page renderer: colours and alphas, line
// parameters, dash, clip, blend mode, rendering intent, the transformation
// from user space to device pixels and the text render mode. Copying a
// state shares its clip record; the rasterizer's clip operations copy a
// shared record before they change it.

#include <cstdint>
#include <memory>
#include <vector>

#include "quelmir/clip/qlm_clip_polygons.h"
#include "tarvoni/colour/pdf_color_value.h"
#include "tarvoni/interpreter/content_resources.h"

namespace DRV_FONT {
class IFont;
}
namespace DOCDRV {
class CBaseResource;
}

namespace Tarvoni {

// Draw flags of the text render modes 0..7 (fill, stroke, fill and stroke,
// invisible, and the same adding the glyphs to the clip).
enum TTextDrawFlags : std::int32_t {
  tdFill = 1, tdStroke = 2, tdFillStroke = 4, tdInvisible = 8, tdClip = 16
};

// A tiling pattern selected as fill or stroke colour: its cell content and,
// for uncoloured patterns, the device colour the cell is painted in.
struct TTilingPattern {
  TNestedContent Content;
  std::uint32_t Color = 0;
};

// A soft mask rendered for the output: one byte per output pixel.
struct TSoftMaskPixels {
  std::vector<std::uint8_t> Bytes;
  std::vector<std::uint8_t*> Rows;
};

// The text state (font, size, spacing) is not part of it: the receiver
// that draws the text keeps it and owns what it points to. A font held
// here would outlive the content that set it: the renderer restores its
// saved states after the receiver and its interpreter have ended.
struct CRenderGState {
  static constexpr float kEmptyLow = 3.4028235e37f;
  static constexpr float kEmptyHigh = -3.4028235e37f;

  std::int32_t BlendMode = 1;  // bmNormal
  ras::CClipState Clip;
  std::vector<float> Dash;  // device units, dash and gap pairs
  float DashPhase = 0.0f;
  std::uint8_t FillAlpha = 255;
  TColorValue FillColor;
  const void* FillPattern = nullptr;
  // The document's pattern objects behind the patterns, when known.
  const DOCDRV::CBaseResource* FillPatternObject = nullptr;
  const DOCDRV::CBaseResource* StrokePatternObject = nullptr;
  // Shading patterns without a document object: their values.
  CImportedValue FillShadingPattern;
  CImportedValue StrokeShadingPattern;
  // Shading patterns: the graphics state of their /ExtGState, or null.
  std::shared_ptr<const TContentExtGState> FillPatternState;
  std::shared_ptr<const TContentExtGState> StrokePatternState;
  std::int32_t LineCap = 0;
  std::int32_t LineJoin = 0;
  float LineWidth = 1.0f;
  double CTM[6] = {1, 0, 0, 1, 0, 0};
  float MiterLimit = 10.0f;
  std::int32_t RenderingIntent = 2;
  std::uint8_t StrokeAlpha = 255;
  TColorValue StrokeColor;
  const void* StrokePattern = nullptr;
  std::shared_ptr<const TTilingPattern> FillTiling;
  std::shared_ptr<const TTilingPattern> StrokeTiling;
  // The default space of the content being run (page or form) in device
  // pixels: pattern matrices map pattern space into it.
  double PatternSpace[6] = {1, 0, 0, 1, 0, 0};
  std::int32_t TextRenderFlags = tdFill;
  std::shared_ptr<TSoftMaskPixels> SoftMask;

  CRenderGState() { Init(); }
  // The initial values; the clip rectangle is empty.
  void Init();
};

// r = a x b for matrices [a b c d e f] (a applied first).
void ConcatMatrix(const double* a, const double* b, double* r) noexcept;
inline void TransformPoint(const double* m, double x, double y, double& ox, double& oy) noexcept {
  ox = x * m[0] + y * m[2] + m[4];
  oy = x * m[1] + y * m[3] + m[5];
}

} // namespace Tarvoni
