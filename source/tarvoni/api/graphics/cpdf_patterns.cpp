// Tiling patterns (drawn like templates, or made in one call as hatch
// patterns), transparency groups and the soft masks made of them.
#include <cmath>
#include <limits>
#include <memory>
#include <new>

#include "foundation/drv_exception.h"
#include "tarvoni/api/pdf_graphics_types.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/colour/pdf_colorspace.h"
#include "tarvoni/content/pdf_group.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_ext_gstate.h"
#include "tarvoni/document/pdf_pattern.h"
#include "tarvoni/interpreter/pdf_base_adaptor.h"

namespace Tarvoni {

namespace {

using DOCDRV::MakeErrCode;
constexpr std::int32_t kNoOpenPattern = MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 156);
constexpr std::int32_t kLineTooWide = MakeErrCode(DOCDRV::E_VALUE_ERROR, 253);
constexpr std::int32_t kBadBaseSpace = MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 359);
constexpr std::uint32_t kNoColor = 0xFFFFFFF1u;  // -15: no background
constexpr std::int32_t kPatternTypeCode = 77;
constexpr std::int32_t kOpenTagInPattern = MakeErrCode(DOCDRV::E_FATAL_ERROR, 377);  // "Open tag found! ..."


// 17 parallel lines 2D apart along x (diagonals) or D apart (straight ones)
// across a cell of 16 D.
void HatchLines(CContentWriter& w, std::int32_t kind, double d, double lw) {
  const double l = 16.0 * d;
  for (int k = 0; k <= 16; ++k) {
    const double a = (k + 0.5) * d;
    const double s = 2.0 * k * d;
    switch (kind) {
      case spHorizontal:
        w.MoveTo(0, a);
        w.LineTo(l, a);
        break;
      case spVertical:
        w.MoveTo(a, 0);
        w.LineTo(a, l);
        break;
      case spRDiagonal:
        w.MoveTo(-lw - l + s, lw + l);
        w.LineTo(lw + s, -lw);
        break;
      default:  // rising diagonals
        w.MoveTo(-lw - l + s, -lw);
        w.LineTo(lw + s, lw + l);
        break;
    }
  }
}

} // namespace

// ---------------------------------------------------------------------------
// Tiling patterns

CPDFPattern* CPDF::BeginPatternObj(std::int32_t patternType, std::int32_t tilingType, double width, double height) {
  CPDFDocument& doc = Doc();
  auto* pattern = new CPDFPattern(doc.Patterns.Count());
  if (!doc.Patterns.AddOwned(pattern)) throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
  const std::int32_t rc = pattern->SetRandomName("PT");
  if (rc < 0) throw DOCDRV::CDrvException(rc);
  pattern->SetTiling(patternType, tilingType, static_cast<float>(width), static_cast<float>(height));
  if (patternType == ptUnColored) {
    // The pattern paints in the current fill colour space: one pattern
    // colour space per base space serves every such pattern.
    const TColorValue& fill = m_Writer.State().Fill;
    IPDFColorSpace* base = fill.Kind >= esDeviceRGB && fill.Kind <= esDeviceGray ? m_ColorSpaces.Device(fill.Kind)
                                                                                : fill.ColorSpace;
    if (!base) base = m_ColorSpaces.Device(esDeviceRGB);
    IPDFColorSpace* space = nullptr;
    for (std::int32_t i = 0; i < m_ColorSpaces.Count() && !space; ++i) {
      IPDFColorSpace* candidate = m_ColorSpaces.At(i);
      if (candidate->Kind() == esPattern && candidate->GetAlternate() == base) space = candidate;
    }
    if (!space) space = m_ColorSpaces.At(m_ColorSpaces.Add(std::make_unique<CPatternColorSpace>(base)));
    pattern->SetColorSpace(space);
  }
  PushTarget(pattern, patternType == ptUnColored);
  DrawingTarget();
  return pattern;
}

std::int32_t CPDF::BeginPattern(std::int32_t patternType, std::int32_t tilingType, double width, double height) {
  // Only coloured and uncoloured tiling patterns have a paint type a
  // reader accepts; any other value would write a pattern no reader draws.
  if (patternType != ptColored && patternType != ptUnColored)
    return SetError(EngineErr::kEnumUndefined, "BeginPattern");
  try {
    return BeginPatternObj(patternType, tilingType, width, height)->Handle();
  } catch (const std::bad_alloc&) {
    return SetError(EngineErr::kOutOfMemory, "BeginPattern");
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), "BeginPattern");
  } catch (...) {
    return SetError(EngineErr::kUnknown, "BeginPattern");
  }
}

std::int32_t CPDF::EndPattern() {
  if (!m_OpenTemplate || m_OpenTemplate->GetTypeCode() != kPatternTypeCode)
    return SetError(kNoOpenPattern, "EndPattern");
  // Ending the content would close a tag behind the caller's back and cut
  // its structure element short: the pattern stays open until it is closed.
  if (m_Writer.Attached() && m_WriterPage == m_OpenTemplate && m_Writer.TagLevel() > 0)
    return SetError(kOpenTagInPattern, "EndPattern");
  // A path that was never painted stays with the open pattern, so the
  // caller can still paint it.
  if (m_Writer.Attached() && m_WriterPage == m_OpenTemplate && m_Writer.SegmentCount() > 0)
    return SetError(EngineErr::kOpenPath, "EndPattern");
  return PopTarget("EndPattern");
}

std::int32_t CPDF::CreateShadingPattern(std::int32_t shadHandle, const TPDFMatrix* matrix) {
  const char* op = "CreateShadingPattern";
  if (!m_OutStream) return SetError(EngineErr::kNoPDFInMemory, op);
  DOCDRV::CBaseResource* shading = Doc().Shadings.At(shadHandle);
  if (!shading) return SetError(EngineErr::kInvalidHandle, op);
  if (matrix) {
    const double m[6] = {matrix->a, matrix->b, matrix->c, matrix->d, matrix->x, matrix->y};
    for (const double v : m)
      if (!std::isfinite(v)) return SetError(EngineErr::kInvalidValue, op);
  }
  try {
    CPDFDocument& doc = Doc();
    auto* pattern = new CPDFPattern(doc.Patterns.Count());
    if (!doc.Patterns.AddOwned(pattern)) throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
    const std::int32_t rc = pattern->SetRandomName("PT");
    if (rc < 0) throw DOCDRV::CDrvException(rc);
    // The shading's coordinates are those of the default space of the
    // page it paints on, moved by the matrix.
    pattern->SetShading(shading, nullptr);
    if (matrix) {
      const double m[6] = {matrix->a, matrix->b, matrix->c, matrix->d, matrix->x, matrix->y};
      pattern->SetMatrix(m);
    }
    return pattern->Handle();
  } catch (const std::bad_alloc&) {
    return SetError(EngineErr::kOutOfMemory, op);
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), op);
  }
}

std::int32_t CPDF::ApplyPattern(std::int32_t handle, std::int32_t colorMode, std::uint32_t color) {
  if (!OpenTarget()) return SetError(EngineErr::kNoOpenPage, "ApplyPattern");
  CPDFPattern* pattern = m_Doc ? m_Doc->Patterns.At(handle) : nullptr;
  // Tiling patterns only: a shading pattern has no cell to paint in a colour.
  if (!pattern || pattern->Kind() == ptShadingPattern) return SetError(EngineErr::kInvalidHandle, "ApplyPattern");
  return SelectPattern("ApplyPattern", pattern, colorMode, color);
}

std::int32_t CPDF::ApplyShadingPattern(std::int32_t handle, std::int32_t colorMode) {
  if (!OpenTarget()) return SetError(EngineErr::kNoOpenPage, "ApplyShadingPattern");
  CPDFPattern* pattern = m_Doc ? m_Doc->Patterns.At(handle) : nullptr;
  if (!pattern || pattern->Kind() != ptShadingPattern)
    return SetError(EngineErr::kInvalidHandle, "ApplyShadingPattern");
  return SelectPattern("ApplyShadingPattern", pattern, colorMode, 0);
}

std::int32_t CPDF::SelectPattern(const char* operation, CPDFPattern* pattern, std::int32_t colorMode,
                                 std::uint32_t color) {
  // A pattern cannot paint its own cell.
  for (CPDFTemplate* open = OpenTarget(); open; open = open->Parent())
    if (open == pattern) return SetError(EngineErr::kInvalidHandle, operation);
  try {
    CContentWriter* writer = DrawingTarget();
    if (!writer) return SetError(EngineErr::kNoOpenPage, operation);
    writer->SetPattern(pattern, static_cast<IPDFColorSpace*>(pattern->ColorSpace()), colorMode, color);
    return 0;
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), operation);
  }
}

std::int32_t CPDF::CreateStdPattern(std::int32_t pattern, double lineWidth, double distance, std::uint32_t lineColor,
                                    std::uint32_t backColor) {
  return CreateStdPatternIn(esDeviceRGB, pattern, lineWidth, distance, lineColor, backColor);
}

std::int32_t CPDF::CreateStdPatternIn(std::int32_t colorSpace, std::int32_t pattern, double lineWidth, double distance,
                                      std::uint32_t lineColor, std::uint32_t backColor) {
  if (colorSpace != esDeviceRGB && colorSpace != esDeviceCMYK && colorSpace != esDeviceGray)
    return SetError(EngineErr::kInvalidValue, "CreateStdPattern");
  if (static_cast<std::uint32_t>(pattern) > spDiaCross) return SetError(EngineErr::kEnumUndefined, "CreateStdPattern");
  if (!(distance > 0)) return SetError(EngineErr::kInvalidValue, "CreateStdPattern");
  if (!(lineWidth < distance * 0.5)) return SetError(kLineTooWide, "CreateStdPattern");
  // The cell box is kept in single precision: a cell of 16 distances beyond
  // its range would be written as an infinite number no reader can parse.
  if (!(distance <= std::numeric_limits<float>::max() / 16.0))
    return SetError(EngineErr::kInvalidValue, "CreateStdPattern");
  const double cell = 16.0 * distance;
  const std::int32_t handle = BeginPattern(ptColored, ttNoDistortion, cell, cell);
  if (handle < 0) return handle;
  const std::int32_t pageCoords = m_PageCoords;
  const bool topDown = m_TopDown;
  try {
    // The cell is drawn bottom-up whatever the caller's mode.
    m_PageCoords = 0;
    m_TopDown = false;
    ApplyPageCoords(0);
    CContentWriter* w = DrawingTarget();
    TDrawState& s = w->State();
    s.Stroke.SetPacked(colorSpace, lineColor);
    s.StrokePattern = nullptr;
    // A negative width is no line width a file may hold; the thinnest
    // line is drawn instead (the line ends still use the value given).
    s.LineWidth = lineWidth < 0 ? 0 : lineWidth;
    m_LineWidth = s.LineWidth;
    if (backColor != kNoColor) {
      s.Fill.SetPacked(colorSpace, backColor);
      s.FillPattern = nullptr;
      w->Rectangle(0, 0, cell, cell);
      w->PaintShape(fmFill);
    }
    if (pattern == spCross || pattern == spDiaCross) {
      HatchLines(*w, pattern == spCross ? spHorizontal : spRDiagonal, distance, lineWidth);
      w->StrokePath();
      HatchLines(*w, pattern == spCross ? spVertical : spLDiagonal, distance, lineWidth);
    } else {
      HatchLines(*w, pattern, distance, lineWidth);
    }
    w->StrokePath();
  } catch (const std::bad_alloc&) {
    m_PageCoords = pageCoords;
    m_TopDown = topDown;
    return SetError(EngineErr::kOutOfMemory, "CreateStdPattern");
  } catch (const DOCDRV::CDrvException& e) {
    m_PageCoords = pageCoords;
    m_TopDown = topDown;
    return SetError(e.Code(), "CreateStdPattern");
  }
  m_PageCoords = pageCoords;
  m_TopDown = topDown;
  const std::int32_t rc = EndPattern();
  return rc < 0 ? rc : handle;
}

// ---------------------------------------------------------------------------
// Transparency groups and soft masks

std::int32_t CPDF::BeginTransparencyGroup(double x1, double y1, double x2, double y2, bool isolated, bool knockout,
                                          std::int32_t colorSpace, std::int32_t csHandle) {
  const char* op = "BeginTransparencyGroup";
  IPDFColorSpace* space = nullptr;
  switch (colorSpace) {
    case esDeviceRGB:
    case esDeviceCMYK:
    case esDeviceGray:
      space = m_ColorSpaces.Device(colorSpace);
      break;
    case esCalGray:
    case esCalRGB:
    case esICCBased:
      space = m_ColorSpaces.At(csHandle);
      if (!space) return SetError(EngineErr::kInvalidHandle, op);
      // The blending space must be the kind asked for and not rest on Lab.
      if (space->Kind() != colorSpace || space->GetAlternateType() == esLab) return SetError(kBadBaseSpace, op);
      break;
    default:
      return SetError(kBadBaseSpace, op);
  }
  if (!m_OutStream) return SetError(EngineErr::kNoPDFInMemory, op);
  try {
    if (!space->IsDeviceSpace()) space->SetUsed();
    CPDFTemplate* tpl = NewTemplate();
    const std::int32_t iso = isolated ? 1 : 0, ko = knockout ? 1 : 0;
    CPDFGroup* group = nullptr;
    CPDFDocument& doc = Doc();
    for (std::int32_t i = 0; i < doc.Objects.Count() && !group; ++i) {
      DOCDRV::CBaseObject* object = doc.Objects[i];
      if (object->GetTypeCode() != CPDFGroup::kTypeCode) continue;
      auto* candidate = static_cast<CPDFGroup*>(object);
      if (candidate->Matches(space, iso, ko)) group = candidate;
    }
    if (!group) group = static_cast<CPDFGroup*>(AdoptObject(new CPDFGroup(space, iso, ko)));
    tpl->SetGroup(group);
    // The corners may come in any order; they are page coordinates of the
    // current mode.
    const bool topDown = m_PageCoords == 1;
    const double ax = x1 + m_OriginX, bx = x2 + m_OriginX;
    const double ay = topDown ? m_OriginY - y1 : y1 + m_OriginY;
    const double by = topDown ? m_OriginY - y2 : y2 + m_OriginY;
    tpl->SetBoundingBox(TPDFRect{static_cast<float>(std::fmin(ax, bx)), static_cast<float>(std::fmin(ay, by)),
                                 static_cast<float>(std::fmax(ax, bx)), static_cast<float>(std::fmax(ay, by))});
    PushTarget(tpl, false);
    m_UserTarget = true;  // a group is placed like a template
    DrawingTarget();
    return tpl->Handle();
  } catch (const std::bad_alloc&) {
    return SetError(EngineErr::kOutOfMemory, op);
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), op);
  }
}

void* CPDF::CreateSoftMask(std::int32_t transpGroup, std::int32_t maskType, std::uint32_t backColor) {
  CPDFTemplate* tpl = TemplateAt(transpGroup);
  if (!tpl || !tpl->Group() || tpl->Group()->GetTypeCode() != CPDFGroup::kTypeCode) {
    SetError(EngineErr::kInvalidHandle, "CreateSoftMask");
    return nullptr;
  }
  try {
    std::unique_ptr<CPDFSoftMask> mask(new CPDFSoftMask());
    mask->SetUsed();
    mask->Group = tpl;
    mask->Luminosity = maskType != smtAlpha;
    const IPDFColorSpace* space = static_cast<const CPDFGroup*>(tpl->Group())->ColorSpace();
    if (maskType == smtLuminosity && space) {
      auto byte = [backColor](int shift) { return static_cast<float>((backColor >> shift) & 0xFFu) / 255.0f; };
      switch (space->GetNumComponents()) {
        case 3:
          mask->Backdrop = {byte(0), byte(8), byte(16)};
          break;
        case 4:
          mask->Backdrop = {byte(24), byte(16), byte(8), byte(0)};
          break;
        default:
          mask->Backdrop = {static_cast<float>(backColor < 255u ? backColor : 255u) / 255.0f};
          break;
      }
      mask->HasBackdrop = true;
    }
    return AdoptObject(mask.release());  // the document owns it from here, also when adopting fails
  } catch (const std::bad_alloc&) {
    SetError(EngineErr::kOutOfMemory, "CreateSoftMask");
  } catch (const DOCDRV::CDrvException& e) {
    SetError(e.Code(), "CreateSoftMask");
  }
  return nullptr;
}

} // namespace Tarvoni
