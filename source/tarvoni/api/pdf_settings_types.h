#pragma once
// Settings records exchanged with the caller: an extended graphics state met
// while parsing page content, and the parameters of document optimisation.

#include <cstdint>

namespace Tarvoni {

// An extended graphics state as the content parser reports it. BlendMode
// points to BlendModeCount blend modes owned by the parser.
struct TPDFExtGState2 {
  std::int32_t AlphaIsShape;
  std::int32_t AutoStrokeAdjust;
  std::int32_t BlackGen;
  std::int32_t BlackGen2;
  const std::int32_t* BlendMode;
  std::int32_t BlendModeCount;
  float FillAlpha;
  float FlatnessTol;
  std::int32_t Halftone;
  std::int32_t OverPrintFill;
  std::int32_t OverPrintStroke;
  std::int32_t OverPrintMode;
  std::int32_t RenderingIntent;
  float SmoothnessTol;
  std::int32_t SoftMask;
  float StrokeAlpha;
  std::int32_t Reserved[7];
  std::uint8_t SoftMaskNone;
};

// Resolutions (dots per inch) and the thinnest line width of optimisation.
struct TOptimizeParams {
  std::int32_t Min1BitRes;
  std::int32_t Min8BitRes;
  std::int32_t MinLutRes;
  std::int32_t MinColorRes;
  std::int32_t Res1BitImages;
  std::int32_t Res8BitImages;
  std::int32_t ResLutImages;
  std::int32_t ResColorImages;
  float MinLineWidth;
};

}  // namespace Tarvoni
