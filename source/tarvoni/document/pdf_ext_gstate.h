#pragma once

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/drv_base_object.h"
#include "foundation/drv_stream.h"

namespace Tarvoni {

class IObjectWriter;
class CPDFSoftMask;
class CPDFTemplate;

// Blend modes (host constants bm*); 0 is not set.
enum TBlendMode : std::int32_t {
  bmNotSet = 0, bmNormal = 1, bmColor, bmColorBurn, bmColorDodge, bmDarken, bmDifference, bmExclusion,
  bmHardLight, bmHue, bmLighten, bmLuminosity, bmMultiply, bmOverlay, bmSaturation, bmScreen, bmSoftLight,
};

// The caller's parameter record of an ExtGState. CPDF::InitExtGState marks
// every field as not set.
struct TPDFExtGState {
  std::int32_t AutoStrokeAdjust = INT_MAX;
  std::int32_t BlendMode = bmNotSet;
  float FlatnessTol = -1.0f;
  std::int32_t OverPrintFill = INT_MAX;
  std::int32_t OverPrintStroke = INT_MAX;
  std::int32_t OverPrintMode = INT_MAX;
  std::int32_t RenderingIntent = 4;
  float SmoothnessTol = -1.0f;
  float FillAlpha = -1.0f;
  float StrokeAlpha = -1.0f;
  std::int32_t AlphaIsShape = INT_MAX;
  std::int32_t TextKnockout = INT_MAX;
  std::int32_t SoftMaskNone = 0;
  CPDFSoftMask* SoftMask = nullptr;
};

// A function object or a name (/Identity, /Default ...) in a graphics state.
struct TFuncOrName {
  std::string Name;                          // without "/"; empty with a function
  DOCDRV::CBaseObject* Function = nullptr;   // owned by the document

  bool IsSet() const noexcept { return Function || !Name.empty(); }
};

constexpr std::uint32_t kExtGStateEmpty = 0x1;

// The extended graphics state resource (/ExtGState).
class CPDFExtGState : public DOCDRV::CBaseResource {
 public:
  CPDFExtGState();
  ~CPDFExtGState() override;
  CPDFExtGState(const CPDFExtGState&) = delete;
  CPDFExtGState& operator=(const CPDFExtGState&) = delete;

  std::int32_t SetFromParams(const TPDFExtGState& params);
  void CheckEmpty();
  bool NeedsTransparency() const noexcept;
  bool IsEqual(const CPDFExtGState& other) const noexcept;
  bool EqualsParams(const TPDFExtGState& params) const noexcept;

  std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) override;
  void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out);

  // Fields, with the values that mean not set.
  std::int32_t AlphaIsShape = INT_MAX;
  std::int32_t AutoStrokeAdjust = INT_MAX;
  TFuncOrName BlackGeneration;
  TFuncOrName BlackGeneration2;
  std::int32_t BlendMode = bmNotSet;
  float FillAlpha = -1.0f;
  float Flatness = -1.0f;
  DOCDRV::CBaseObject* Font = nullptr;  // with FontSize
  float FontSize = 0;
  // Content re-written by the engine selects the font with Tf instead of
  // through this state, which then writes no /Font, unless content that
  // was kept as it was still relies on it.
  bool FontSelectedByContent = false;
  bool FontNeededByContent = false;
  std::string HalftoneName;                  // or HalftoneObject
  DOCDRV::CBaseObject* HalftoneObject = nullptr;
  std::int32_t LineCap = INT_MAX;
  bool HasDash = false;
  std::vector<float> DashArray;
  std::int32_t DashPhase = 0;
  std::int32_t LineJoin = INT_MAX;
  float LineWidth = -1.0f;
  float MiterLimit = -1.0f;
  std::int32_t OverPrintFill = INT_MAX;
  std::int32_t OverPrintMode = INT_MAX;
  std::int32_t OverPrintStroke = INT_MAX;
  std::int32_t RenderingIntent = 4;
  float Smoothness = -1.0f;
  CPDFSoftMask* SoftMask = nullptr;
  bool SoftMaskNone = false;
  float StrokeAlpha = -1.0f;
  std::int32_t TextKnockout = INT_MAX;
  std::vector<TFuncOrName> Transfer;
  std::vector<TFuncOrName> Transfer2;
  TFuncOrName UnderColorRemoval;
  TFuncOrName UnderColorRemoval2;
  std::int32_t BlackPointComp = INT_MAX;
};

// A soft-mask dictionary.
class CPDFSoftMask : public DOCDRV::CBaseObject {
 public:
  CPDFSoftMask();
  ~CPDFSoftMask() override;

  std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) override;
  void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out);

  bool HasBackdrop = false;
  std::vector<float> Backdrop;
  TFuncOrName TransferFunction;
  CPDFTemplate* Group = nullptr;  // owned by the document
  bool Luminosity = true;
};

} // namespace Tarvoni
