#pragma once

// Record types of enhanced metafiles and the converter's own error codes.

#include <cstdint>

#include "foundation/drv_exception.h"

namespace Tarvoni {

enum TEMFRecordType : std::uint32_t {
  emrHeader = 1,
  emrPolyBezier = 2,
  emrPolygon = 3,
  emrPolyline = 4,
  emrPolyBezierTo = 5,
  emrPolylineTo = 6,
  emrPolyPolyline = 7,
  emrPolyPolygon = 8,
  emrSetWindowExtEx = 9,
  emrSetWindowOrgEx = 10,
  emrSetViewportExtEx = 11,
  emrSetViewportOrgEx = 12,
  emrSetBrushOrgEx = 13,
  emrEOF = 14,
  emrSetPixelV = 15,
  emrSetMapMode = 17,
  emrSetBkMode = 18,
  emrSetPolyFillMode = 19,
  emrSetROP2 = 20,
  emrSetStretchBltMode = 21,
  emrSetTextAlign = 22,
  emrSetTextColor = 24,
  emrSetBkColor = 25,
  emrOffsetClipRgn = 26,
  emrMoveToEx = 27,
  emrSetMetaRgn = 28,
  emrExcludeClipRect = 29,
  emrIntersectClipRect = 30,
  emrScaleViewportExtEx = 31,
  emrScaleWindowExtEx = 32,
  emrSaveDC = 33,
  emrRestoreDC = 34,
  emrSetWorldTransform = 35,
  emrModifyWorldTransform = 36,
  emrSelectObject = 37,
  emrCreatePen = 38,
  emrCreateBrushIndirect = 39,
  emrDeleteObject = 40,
  emrAngleArc = 41,
  emrEllipse = 42,
  emrRectangle = 43,
  emrRoundRect = 44,
  emrArc = 45,
  emrChord = 46,
  emrPie = 47,
  emrSelectPalette = 48,
  emrCreatePalette = 49,
  emrLineTo = 54,
  emrArcTo = 55,
  emrPolyDraw = 56,
  emrSetArcDirection = 57,
  emrSetMiterLimit = 58,
  emrBeginPath = 59,
  emrEndPath = 60,
  emrCloseFigure = 61,
  emrFillPath = 62,
  emrStrokeAndFillPath = 63,
  emrStrokePath = 64,
  emrFlattenPath = 65,
  emrWidenPath = 66,
  emrSelectClipPath = 67,
  emrAbortPath = 68,
  emrGdiComment = 70,
  emrFillRgn = 71,
  emrFrameRgn = 72,
  emrPaintRgn = 74,
  emrExtSelectClipRgn = 75,
  emrBitBlt = 76,
  emrStretchBlt = 77,
  emrMaskBlt = 78,
  emrPlgBlt = 79,
  emrSetDIBitsToDevice = 80,
  emrStretchDIBits = 81,
  emrExtCreateFontIndirectW = 82,
  emrExtTextOutA = 83,
  emrExtTextOutW = 84,
  emrPolyBezier16 = 85,
  emrPolygon16 = 86,
  emrPolyline16 = 87,
  emrPolyBezierTo16 = 88,
  emrPolylineTo16 = 89,
  emrPolyPolyline16 = 90,
  emrPolyPolygon16 = 91,
  emrPolyDraw16 = 92,
  emrCreateMonoBrush = 93,
  emrCreateDIBPatternBrushPt = 94,
  emrExtCreatePen = 95,
  emrExtEscape = 106,
  emrSmallTextOut = 108,
  emrAlphaBlend = 114,
  emrTransparentBlt = 116,
  emrGradientFill = 118,
};

// Row-vector product of two matrices (a, b, c, d, e, f): r = a x b, a
// applied first; r may be either of them.
void Multiply(const double* a, const double* b, double* r) noexcept;

// "Stack overflow!": more nested SaveDC records than the converter keeps.
constexpr std::int32_t kSaveOverflow = DOCDRV::MakeErrCode(DOCDRV::E_FONT_ERROR, 304);
// "Buffer length is shorter than expected!": a record or an array it
// announces reaches past the end of its data.
constexpr std::int32_t kRecordTruncated = DOCDRV::MakeErrCode(DOCDRV::E_VALUE_ERROR, 149);
// A PolyDraw record ended inside a Bezier curve (fewer than three points
// after its last whole curve). Positive: a note that does not end the
// conversion.
constexpr std::int32_t kUnfinishedCurve = 0x17FFFF04;

} // namespace Tarvoni
