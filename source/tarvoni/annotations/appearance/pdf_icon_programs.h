#pragma once
// The built-in icons of notes and file attachments: each a small drawing
// program of one-byte operation codes with a separate list of operands,
// drawn at a fixed size in points.

#include <cstdint>
#include <vector>

#include "tarvoni/annotations/pdf_base_annot.h"

namespace DOCDRV {
class CStream;
}

namespace Tarvoni {

// Operation codes and their operands.
enum TIconOp : std::uint8_t {
  ioCurveToEnd = 0,       // curve, end point as second control point (x1 y1 x3 y3)
  ioCurveFromCurrent,     // curve, current point as first control point (x2 y2 x3 y3)
  ioCurve,                // curve (x1 y1 x2 y2 x3 y3)
  ioClosePath,            // close the subpath
  ioFill,                 // fill
  ioCloseFillStroke,      // close, fill and stroke
  ioLineTo,               // line to (x y)
  ioMoveTo,               // move to (x y)
  ioFillAnnotColor,       // fill colour: the annotation's
  ioFillGray,             // fill gray (level)
  ioStrokeGray,           // stroke gray (level)
  ioLineCap,              // line cap (v)
  ioLineJoin,             // line join (v)
  ioLineWidth,            // line width (v)
  ioTransform,            // point transformation (a b c d e f), replacing the one before
  ioStroke,               // stroke
};

struct TIconProgram {
  float Width = 0, Height = 0;
  std::vector<std::uint8_t> Ops;
  std::vector<float> Args;
};

// The icon of a note (aiComment to aiParagraph; other values: aiComment).
const TIconProgram& TextIconProgram(std::int32_t icon);
// The icon of a file attachment (faiGraph to faiTag; other values: faiGraph).
const TIconProgram& FileAttachIconProgram(std::int32_t icon);

// Draws the program into the box, scaled from its own size to the box's;
// `fill` is the colour of ioFillAnnotColor. An unknown operation code, or a
// program whose operands run short, throws "Unknown error!".
void RunIconProgram(DOCDRV::CStream& out, const TIconProgram& program, const TAppearanceBox& box,
                    const TAnnotColor& fill);

} // namespace Tarvoni
