// Axial and radial shadings: two colours of the current fill colour space
// blended by one exponential function along an axis or between two circles,
// and painting a shading over the current clip.
#include <cmath>
#include <initializer_list>
#include <memory>
#include <new>

#include "foundation/drv_exception.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/colour/pdf_colorspace.h"
#include "tarvoni/content/pdf_shading.h"
#include "tarvoni/document/pdf_document.h"

namespace Tarvoni {

namespace {
// Turns two points or two circles into shading objects held by the document and hands out their
// list index as the handle. Creation appends the shading with its function, fills in coordinates,
// colour space and colour range, and adds it to the resources of the open target; ApplyShading
// later finds it by handle and has the content writer paint it. The colour space is the fill space
// in force at creation, so it must be selected beforehand.
constexpr std::int32_t kNoColorSpace = DOCDRV::MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 359);

// One NaN or infinity is enough to fail the whole list. NaN needs this test, because comparisons
// such as r1 < 0 are false for it and would let it through.
bool AllFinite(std::initializer_list<double> values) {
  for (double v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

// The shading list of the document; the new shading is appended before it
// is set up, so that its handle is the last index. Throws out of memory.
CPDFShading* NewShading(CPDFDocument& doc, CPDFFunctions& functions, std::int32_t type,
                        CExponentialFunction*& function) {
  auto* shading = new CPDFShading();
  if (!doc.Shadings.AddOwned(shading)) throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
  // The function list takes ownership and the shading keeps a plain pointer, so the function has
  // to stay in that list as long as the shading is used. The reference parameter gives the caller
  // the same function to set its colours.
  function = functions.Add(std::make_unique<CExponentialFunction>());
  shading->Functions.push_back(function);
  shading->ShadingType = type;
  const std::int32_t rc = shading->SetRandomName("SH");
  if (rc < 0) throw DOCDRV::CDrvException(rc);
  return shading;
}

} // namespace

// Reports failure by throwing, so callers need a handler. With convert false the coordinates are
// stored as given; otherwise they are first taken from the caller's page coordinates. Adding the
// shading to a resource dictionary is left to the caller.
CPDFShading* CPDF::AddAxialShading(double x0, double y0, double x1, double y1, double sCenter, std::uint32_t sColor,
                                   std::uint32_t eColor, bool extend1, bool extend2, bool convert) {
  CExponentialFunction* function = nullptr;
  CPDFShading* shading = NewShading(Doc(), m_Functions, stAxial, function);
  if (convert) {
    // Top-down mode mirrors y at the origin: with m_OriginY at 842, a y of 100 becomes 742. In
    // bottom-up mode the origin is simply added.
    const bool topDown = m_PageCoords == 1;
    x0 += m_OriginX;
    x1 += m_OriginX;
    y0 = topDown ? m_OriginY - y0 : y0 + m_OriginY;
    y1 = topDown ? m_OriginY - y1 : y1 + m_OriginY;
  }
  shading->Coords = {static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1), static_cast<float>(y1)};
  const TColorValue& fill = m_Writer.State().Fill;
  // Device kinds are looked up by kind; for the others the fill state itself carries the space
  // object, which may be null and is then refused.
  IPDFColorSpace* space = fill.Kind >= esDeviceRGB && fill.Kind <= esDeviceGray ? m_ColorSpaces.Device(fill.Kind)
                                                                               : fill.ColorSpace;
  if (!space) throw DOCDRV::CDrvException(kNoColorSpace);
  space->SetUsed();
  shading->ColorSpace = space;
  // The sign of sCenter is dropped, so -2 and 2 give the same blend. The component count must come
  // from the space chosen above, since the colour range is set up for that many components.
  const std::int32_t rc = function->SetColorRange(static_cast<float>(std::fabs(sCenter)), sColor, eColor,
                                                  space->GetNumComponents());
  if (rc < 0) throw DOCDRV::CDrvException(rc);
  // Bit 0 extends the blend before the start and bit 1 beyond the end: extend2 alone gives 2, both
  // give 3.
  shading->Extend = static_cast<std::uint8_t>((extend1 ? 1 : 0) | (extend2 ? 2 : 0));
  return shading;
}

std::int32_t CPDF::CreateAxialShading(double sX, double sY, double eX, double eY, double sCenter, std::uint32_t sColor,
                                      std::uint32_t eColor, bool extend1, bool extend2) {
  const char* op = "CreateAxialShading";
  CPDFTemplate* target = OpenTarget();
  // An open target is required because the new shading goes into its resources.
  if (!target) return SetError(EngineErr::kNoOpenPage, op);
  // Numbers that PDF cannot express are refused before anything is made.
  if (!AllFinite({sX, sY, eX, eY, sCenter})) return SetError(EngineErr::kInvalidValue, op);
  try {
    CPDFShading* shading = AddAxialShading(sX, sY, eX, eY, sCenter, sColor, eColor, extend1, extend2, true);
    const std::int32_t rc = target->Resources().AddResource(shading);
    if (rc < 0) throw DOCDRV::CDrvException(rc);
    // The shading was appended last, so its index is the count less one: with four shadings before
    // it, the handle is 4. Nothing else may be added to the list between creation and this line.
    return Doc().Shadings.Count() - 1;
  } catch (const DOCDRV::CDrvException& e) {
    // The cause is reported as it is (a colour space without a ramp is no
    // memory shortage).
    return SetError(e.Code(), op);
  } catch (...) {
    return SetError(EngineErr::kOutOfMemory, op);
  }
}

// Follows the same steps as the axial case, but always converts the centres from page coordinates
// and returns its errors directly. A radius of 0 is accepted and makes that circle a point.
std::int32_t CPDF::CreateRadialShading(double sX, double sY, double r1, double eX, double eY, double r2,
                                       double sCenter, std::uint32_t sColor, std::uint32_t eColor, bool extend1,
                                       bool extend2) {
  const char* op = "CreateRadialShading";
  CPDFTemplate* target = OpenTarget();
  if (!target) return SetError(EngineErr::kNoOpenPage, op);
  // Negative radii are not PDF; they are refused rather than written.
  if (!AllFinite({sX, sY, r1, eX, eY, r2, sCenter}) || r1 < 0 || r2 < 0)
    return SetError(EngineErr::kInvalidValue, op);
  try {
    CExponentialFunction* function = nullptr;
    CPDFShading* shading = NewShading(Doc(), m_Functions, stRadial, function);
    const bool topDown = m_PageCoords == 1;
    // Only the centres are moved or mirrored. The radii are lengths, which neither a shift nor a
    // mirroring changes, so they go into Coords as given.
    const double x0 = sX + m_OriginX, x1 = eX + m_OriginX;
    const double y0 = topDown ? m_OriginY - sY : sY + m_OriginY;
    const double y1 = topDown ? m_OriginY - eY : eY + m_OriginY;
    // PDF expects x, y and radius of the start circle, then the same three for the end circle; any
    // other order would describe different circles.
    shading->Coords = {static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(r1),
                       static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(r2)};
    const TColorValue& fill = m_Writer.State().Fill;
    IPDFColorSpace* space = fill.Kind >= esDeviceRGB && fill.Kind <= esDeviceGray ? m_ColorSpaces.Device(fill.Kind)
                                                                                 : fill.ColorSpace;
    if (!space) return SetError(kNoColorSpace, op);
    space->SetUsed();
    shading->ColorSpace = space;
    std::int32_t rc = function->SetColorRange(static_cast<float>(std::fabs(sCenter)), sColor, eColor,
                                              space->GetNumComponents());
    if (rc < 0) return SetError(rc, op);
    shading->Extend = static_cast<std::uint8_t>((extend1 ? 1 : 0) | (extend2 ? 2 : 0));
    rc = target->Resources().AddResource(shading);
    if (rc < 0) return SetError(EngineErr::kOutOfMemory, op);
    return Doc().Shadings.Count() - 1;
  } catch (...) {
    return SetError(EngineErr::kOutOfMemory, op);
  }
}

std::int32_t CPDF::ApplyShading(std::int32_t shadHandle) {
  const char* op = "ApplyShading";
  if (!OpenTarget()) return SetError(EngineErr::kNoOpenPage, op);
  // Without a document there can be no shading, so the handle is reported as invalid. The handle
  // is checked before the drawing target is asked for, so a bad one ends the call before any
  // painting.
  DOCDRV::CBaseResource* shading = m_Doc ? Doc().Shadings.At(shadHandle) : nullptr;
  if (!shading) return SetError(EngineErr::kInvalidHandle, op);
  try {
    CContentWriter* writer = DrawingTarget();
    if (!writer) return SetError(EngineErr::kNoOpenPage, op);
    writer->PaintShading(shading);
    return 0;
  } catch (const DOCDRV::CDrvException& e) {
    return SetError(e.Code(), op);
  } catch (...) {
    return SetError(EngineErr::kUnknown, op);
  }
}

} // namespace Tarvoni
