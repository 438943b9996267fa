// Fill and stroke colours and the selection of their colour spaces. Setting
// a colour only changes the requested graphics state; the content writer
// writes the colour space and the colour operator before the next painting
// that uses them, and only when they differ from what the stream holds.
#include "foundation/drv_exception.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"

namespace Tarvoni {

namespace {
using Tarvoni::EngineErr::kComponentCount;

// The transparent colour is the white of the space the fill colour uses.
bool TransparentWhiteOf(const IPDFColorSpace& space, std::uint32_t& white) {
  // Light-based spaces are white at full component values, which makes each component byte 255,
  // while ink-based ones are white with no ink, which is 0. A kind without an entry returns false
  // and leaves white as it was, so the caller must test the result before using it.
  switch (space.GetColorSpaceType()) {
    case esDeviceRGB:
    case esCalRGB:
      white = 0xFFFFFF;
      return true;
    case esDeviceCMYK:
    case esSeparation:
    case esDeviceN:
    case esNChannel:
      white = 0;
      return true;
    case esDeviceGray:
    case esCalGray:
      white = 255;
      return true;
    case esLab:
      white = 0x808064;
      return true;
    case esICCBased:
      // The kind alone does not say how an ICC-based space mixes colour, so the component count
      // decides: one is treated like gray, three like RGB and four like CMYK. A two-component
      // profile gets no answer.
      switch (space.GetNumComponents()) {
        case 1:
          white = 255;
          return true;
        case 3:
          white = 0xFFFFFF;
          return true;
        case 4:
          white = 0;
          return true;
        default:
          return false;
      }
    default:
      return false;
  }
}
} // namespace

void CPDF::ResetPageGraphicsState() noexcept {
  // The line cap and join are held both here and in the writer's state, so the two copies have to
  // be reset together.
  m_LineCap = m_LineJoin = 0;
  TDrawState& s = m_Writer.State();
  s.LineCap = s.LineJoin = 0;
  s.LineWidth = 1.0;
  s.MiterLimit = 10.0;
  // Both colours start as black in DeviceRGB. The patterns are cleared along with them, because a
  // pattern left over from earlier content would otherwise still be selected.
  s.Fill.SetPacked(esDeviceRGB, 0);
  s.Stroke.SetPacked(esDeviceRGB, 0);
  s.FillPattern = s.StrokePattern = nullptr;
  s.FillPatternSpace = s.StrokePatternSpace = nullptr;
  s.FillPatternColor = s.StrokePatternColor = 0;
}

std::int32_t CPDF::SetFillColor(std::uint32_t color) {
  TColorValue& c = m_Writer.State().Fill;
  // A packed 32-bit colour has room for four one-byte components. A space with six is refused
  // here, and its colours have to come through SetFillColorEx or SetFillColorF.
  if (c.NumComps > 4) return SetError(kComponentCount, "SetFillColor");
  c.SetPackedForSpace(color);
  m_Writer.State().FillPattern = nullptr;  // a colour replaces a pattern
  return 0;
}

std::int32_t CPDF::SetStrokeColor(std::uint32_t color) {
  TColorValue& c = m_Writer.State().Stroke;
  if (c.NumComps > 4) return SetError(kComponentCount, "SetStrokeColor");
  c.SetPackedForSpace(color);
  m_Writer.State().StrokePattern = nullptr;  // a colour replaces a pattern
  return 0;
}

std::int32_t CPDF::SetColors(std::uint32_t color) {
  const std::int32_t rc = SetFillColor(color);
  // Error codes are negative. If the fill colour is accepted and the stroke space has more than
  // four components, the new fill colour stays in force although the call returns an error.
  if (rc < 0) return rc;
  return SetStrokeColor(color);
}

std::int32_t CPDF::SetFillColorEx(const std::uint8_t* values, std::int32_t numComps) {
  TColorValue& c = m_Writer.State().Fill;
  // The count must equal that of the current fill space exactly, since it tells how many values
  // are read from the caller's array. It is tested before the pointer, so a wrong count with a
  // null array reports the count.
  if (numComps != c.NumComps) return SetError(kComponentCount, "SetFillColorEx");
  if (!values) return SetError(EngineErr::kNullPointer, "SetFillColorEx");
  c.SetFromBytes(values);
  m_Writer.State().FillPattern = nullptr;  // a colour replaces a pattern
  return 0;
}

std::int32_t CPDF::SetStrokeColorEx(const std::uint8_t* values, std::int32_t numComps) {
  TColorValue& c = m_Writer.State().Stroke;
  if (numComps != c.NumComps) return SetError(kComponentCount, "SetStrokeColorEx");
  if (!values) return SetError(EngineErr::kNullPointer, "SetStrokeColorEx");
  c.SetFromBytes(values);
  m_Writer.State().StrokePattern = nullptr;  // a colour replaces a pattern
  return 0;
}

std::int32_t CPDF::SetFillColorF(const float* values, std::int32_t numComps) {
  TColorValue& c = m_Writer.State().Fill;
  if (numComps != c.NumComps) return SetError(kComponentCount, "SetFillColorF");
  if (!values) return SetError(EngineErr::kNullPointer, "SetFillColorF");
  c.SetComponentsN(values, numComps);
  m_Writer.State().FillPattern = nullptr;  // a colour replaces a pattern
  return 0;
}

std::int32_t CPDF::SetStrokeColorF(const float* values, std::int32_t numComps) {
  TColorValue& c = m_Writer.State().Stroke;
  if (numComps != c.NumComps) return SetError(kComponentCount, "SetStrokeColorF");
  if (!values) return SetError(EngineErr::kNullPointer, "SetStrokeColorF");
  c.SetComponentsN(values, numComps);
  m_Writer.State().StrokePattern = nullptr;  // a colour replaces a pattern
  return 0;
}

std::int32_t CPDF::SetFillColorSpace(std::int32_t colorSpace) {
  // Indexed by the same number that Device() takes below, so the entries must keep that order: 0
  // gives 0xFFFFFF, 1 gives 0 and 2 gives 255.
  static constexpr std::uint32_t kTransparent[3] = {0xFFFFFF, 0, 255};
  if (colorSpace < 0 || colorSpace > 2) return SetError(EngineErr::kEnumUndefined, "SetFillColorSpace");
  m_Writer.State().Fill.InitFromColorSpace(m_ColorSpaces.Device(colorSpace));
  m_Writer.State().FillPattern = nullptr;  // a colour space replaces a pattern
  m_TransparentColor = kTransparent[colorSpace];
  return 0;
}

std::int32_t CPDF::SetStrokeColorSpace(std::int32_t colorSpace) {
  if (colorSpace < 0 || colorSpace > 2) return SetError(EngineErr::kEnumUndefined, "SetStrokeColorSpace");
  // The transparent colour follows the fill space, so selecting a stroke space leaves it alone.
  m_Writer.State().Stroke.InitFromColorSpace(m_ColorSpaces.Device(colorSpace));
  m_Writer.State().StrokePattern = nullptr;  // a colour space replaces a pattern
  return 0;
}

std::int32_t CPDF::SetColorSpace(std::int32_t colorSpace) {
  const std::int32_t rc = SetFillColorSpace(colorSpace);
  if (rc < 0) return rc;
  return SetStrokeColorSpace(colorSpace);
}

std::int32_t CPDF::BindColorSpace(const char* operation, std::int32_t handle, bool fill, bool stroke) {
  // Unlike the device-space setters above, selecting a space by handle needs an open target. This
  // is tested before the handle, so a bad handle without a page reports the missing page.
  if (!OpenTarget()) return SetError(EngineErr::kNoOpenPage, operation);
  IPDFColorSpace* space = m_ColorSpaces.At(handle);
  if (!space) return SetError(EngineErr::kInvalidHandle, operation);
  // A colour space replaces a pattern.
  if (fill) {
    m_Writer.State().Fill.InitFromColorSpace(space);
    m_Writer.State().FillPattern = nullptr;
    std::uint32_t white = 0;
    // For a space without a known white, such as a two-component ICC profile, the previous
    // transparent colour stays in force.
    if (TransparentWhiteOf(*space, white)) m_TransparentColor = white;
  }
  if (stroke) {
    m_Writer.State().Stroke.InitFromColorSpace(space);
    m_Writer.State().StrokePattern = nullptr;
  }
  return 0;
}

std::int32_t CPDF::SetExtFillColorSpace(std::int32_t handle) {
  return BindColorSpace("SetExtFillColorSpace", handle, true, false);
}

std::int32_t CPDF::SetExtStrokeColorSpace(std::int32_t handle) {
  return BindColorSpace("SetExtStrokeColorSpace", handle, false, true);
}

std::int32_t CPDF::SetExtColorSpace(std::int32_t handle) { return BindColorSpace("SetExtColorSpace", handle, true, true); }

// Only the fill side is reported; a different stroke space does not show in the result.
std::int32_t CPDF::GetColorSpace() { return m_Writer.State().Fill.Kind; }

std::uint32_t CPDF::GetFillColor() { return m_Writer.State().Fill.ToPacked(); }

std::uint32_t CPDF::GetStrokeColor() { return m_Writer.State().Stroke.ToPacked(); }

std::int32_t CPDF::GetColorSpaceCount() { return m_ColorSpaces.Count(); }

} // namespace Tarvoni
