#pragma once
// Argument values of the drawing, colour and page-setup operations.

#include <cstdint>

namespace Tarvoni {

// Fill rule of ClipPath (ClipMode).
enum TClippingMode : std::int32_t { cmEvenOdd = 0, cmWinding = 1 };

// Which colour a pattern or colour operation sets.
enum TColorMode : std::int32_t { cmFill = 0, cmStroke = 1, cmFillStroke = 2 };

// Order in which RoundRect, RoundRectEx and Triangle visit their points.
enum TDrawDirection : std::int32_t { ddCounterClockwise = 0, ddClockwise = 1 };

// Text rendering modes of SetTextDrawMode (the PDF Tr operand).
enum TDrawMode : std::int32_t {
  dmNormal = 0, dmStroke = 1, dmFillStroke = 2, dmInvisible = 3, dmFillClip = 4, dmStrokeClip = 5,
  dmFillStrokeClip = 6, dmClipping = 7,
};

// Line caps of SetLineCapStyle and joins of SetLineJoinStyle.
enum TLineCapStyle : std::int32_t { csButtCap = 0, csRoundCap = 1, csSquareCap = 2 };
enum TLineJoinStyle : std::int32_t { jsMiterJoin = 0, jsRoundJoin = 1, jsBevelJoin = 2 };

// Hatch patterns of CreateStdPattern.
enum TStdPattern : std::int32_t {
  spHorizontal = 0, spVertical = 1, spRDiagonal = 2, spLDiagonal = 3, spCross = 4, spDiaCross = 5,
};

// Soft-mask types of CreateSoftMask; any non-zero value means luminosity.
enum TSoftMaskType : std::int32_t { smtAlpha = 0, smtLuminosity = 1 };

// Page coordinate systems (SetPageCoords): origin at the bottom or top.
enum TPageCoord : std::int32_t { pcBottomUp = 0, pcTopDown = 1 };

// Where text output places its start point (SetFontOrigin).
enum TOrigin : std::int32_t { orDownLeft = 0, orTopLeft = 1 };

// Graphics-state flags of SetGStateFlags not named elsewhere (the others
// sit with the objects they steer: images, document, text).
enum TGStateFlags : std::uint32_t {
  gfCompatible = 0, gfRestorePageCoords = 1, gfRealTopDownCoords = 2, gfNativeBlackWhite = 4,
};

// Page formats of SetPageFormat.
enum TPageFormat : std::int32_t {
  pfDIN_A3 = 0, pfDIN_A4 = 1, pfDIN_A5 = 2, pfDIN_B4 = 3, pfDIN_B5 = 4, pfDIN_B6 = 5, pfDIN_C3 = 6,
  pfDIN_C4 = 7, pfDIN_C5 = 8, pfDIN_C6 = 9, pfDIN_C65 = 10, pfDIN_DL = 11, pfDIN_E4 = 12, pfDIN_E5 = 13,
  pfDIN_E6 = 14, pfDIN_E65 = 15, pfDIN_M5 = 16, pfDIN_M65 = 17, pfUS_Legal = 18, pfUS_Letter = 19,
};

} // namespace Tarvoni
