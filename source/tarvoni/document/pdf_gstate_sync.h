#pragma once

#include <cstdint>

namespace Tarvoni {

class IObjectWriter;
class CPDFExtGState;
class CPDFTemplate;

// A value that never equals a requested one, so that the content writer
// writes its operator again.
constexpr float kInvalidGStateValue = -3.4028233462973677e30f;
constexpr double kInvalidLineWidth = -3.4028233462973677e30;

// The graphics state that the content written so far establishes (the
// written-state record of the content writer), as far as a page or
// template brings it back to a neutral state.
struct TWrittenGState {
  const void* Font = nullptr;
  float CharSpacing = 0;
  std::int32_t DashCount = 0;
  std::int32_t FillColorKind = -1;    // -1: matches no colour a content stream sets
  std::int32_t StrokeColorKind = -1;
  std::int32_t LineCap = 0;
  std::int32_t LineJoin = 0;
  double LineWidth = 1;
  float MiterLimit = 10;
  std::int32_t TextRenderMode = 0;
  float HorzScaling = 100;
  float WordSpacing = 0;
};

// What interpreting existing content found at its end.
struct TContentEndState {
  std::int32_t OpenSaves = 0;      // "q" without "Q"
  bool Clipped = false;            // a clipping path was set
  bool DashSet = false;
  std::int32_t PathState = 0;      // non-zero: the content ends inside a path; bit 0: after a moveto
  double Matrix[6] = {1, 0, 0, 1, 0, 0};
  std::int32_t MaxMCID = -1;       // highest marked-content identifier, -1 none
  bool Overprint = false;
  bool FillAlpha = false;          // fill alpha below 1
  bool StrokeAlpha = false;        // stroke alpha below 1
  bool BlendMode = false;
  bool SoftMask = false;
  TWrittenGState State;            // the state reached
};

// Interprets the content streams of a page or template; 0 or an engine
// error code. Installed by the content-stream interpreter; without one,
// existing content is wrapped in "q" ... "Q" instead.
using TContentStateReader = std::int32_t (*)(IObjectWriter& pdf, CPDFTemplate& content, TContentEndState& end);

// Object flags of a page or template.
constexpr std::uint32_t kGSFlushed = 0x8;             // flushed for this drawing pass
constexpr std::uint32_t kGSBlendMode = 0x10;
constexpr std::uint32_t kGSCharSpacing = 0x20;
constexpr std::uint32_t kGSDash = 0x40;
constexpr std::uint32_t kGSFillAlpha = 0x80;
constexpr std::uint32_t kGSLineCap = 0x100;
constexpr std::uint32_t kGSLineJoin = 0x200;
constexpr std::uint32_t kGSLineWidth = 0x400;
constexpr std::uint32_t kGSMiterLimit = 0x800;
constexpr std::uint32_t kGSSoftMask = 0x1000;
constexpr std::uint32_t kGSStrokeAlpha = 0x2000;
constexpr std::uint32_t kGSTextRenderMode = 0x4000;
constexpr std::uint32_t kGSHorzScaling = 0x8000;
constexpr std::uint32_t kGSWordSpacing = 0x10000;
constexpr std::uint32_t kGSSynchronised = 0x20000;    // a synchronisation has run
constexpr std::uint32_t kGSEndStateKnown = 0x40000;
constexpr std::uint32_t kGSUseMask = 0x3FFF8;

// One content stream as it was when the state its content leaves was
// recorded: a later change of any of them makes that record stale.
struct TContentStamp {
  const void* Stream = nullptr;
  std::uint64_t Size = 0;
  std::uint64_t Checksum = 0;
};

} // namespace Tarvoni
