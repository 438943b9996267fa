/*
 * Fills a TContentShading from either of the two ways a shading is kept. The resource overload
 * wraps its object as a CImportedValue, and the value overload passes on to the CPDFShading
 * overload when an engine object stands behind the value, else it reads the dictionary keys. Both
 * readers reset the result first, so nothing from an earlier shading survives.
 */
#include "tarvoni/interpreter/document/shading_info.h"

#include "tarvoni/colour/pdf_colorspace.h"
#include "tarvoni/content/pdf_shading.h"
#include "tarvoni/document/imported_value.h"
#include "tarvoni/render/imported_color_space.h"

namespace Tarvoni {

namespace {

void TakeSpace(const CImportedColorSpace& space, TContentShading& out) {
  out.SpaceKind = space.Kind();
  out.SpaceComponents = space.Components();
}

} // namespace

// False means that the value is neither an engine shading nor a dictionary, and out is then
// untouched. An entry that cannot be read does not fail the call: its field keeps the default, as
// the space does when Read fails.
bool ReadShadingInfo(const CImportedValue& shading, TContentShading& out) {
  // A reference to a shading the import made an engine object of.
  if (auto* own = dynamic_cast<CPDFShading*>(const_cast<DOCDRV::CBaseObject*>(shading.EngineObject()))) {
    ReadShadingInfo(*own, out);
    return true;
  }
  if (!shading.IsDict()) return false;
  out = TContentShading();
  out.ShadingType = ResourceInt(shading.Get("/ShadingType").Number(0), 0);
  CImportedColorSpace space;
  if (space.Read(shading.Get("/ColorSpace", "/CS"))) TakeSpace(space, out);
  for (float v : shading.Get("/Coords").Numbers(6)) out.Coords.push_back(v);
  for (float v : shading.Get("/Domain").Numbers(4)) out.Domain.push_back(v);
  const CImportedValue extend = shading.Get("/Extend");
  // Both flags need an array of at least two entries; a shorter one extends neither end.
  out.ExtendStart = extend.Count() >= 2 && extend.At(0).Bool(false);
  out.ExtendEnd = extend.Count() >= 2 && extend.At(1).Bool(false);
  const std::vector<float> box = shading.Get("/BBox").Numbers(4);
  if (box.size() == 4) {
    out.HasBBox = true;
    for (int i = 0; i < 4; ++i) out.BBox[i] = box[static_cast<std::size_t>(i)];
  }
  const std::vector<float> matrix = shading.Get("/Matrix").Numbers(6);
  // Six numbers or none: a shorter matrix is ignored as a whole, so the default one is never
  // partly overwritten.
  if (matrix.size() == 6)
    for (int i = 0; i < 6; ++i) out.Matrix[i] = matrix[static_cast<std::size_t>(i)];
  return true;
}

void ReadShadingInfo(CPDFShading& shading, TContentShading& out) {
  out = TContentShading();
  out.Object = &shading;
  out.ShadingType = shading.ShadingType;
  CImportedColorSpace space;
  if (shading.ColorSpace && space.Read(*shading.ColorSpace)) TakeSpace(space, out);
  out.Coords.assign(shading.Coords.begin(), shading.Coords.end());
  // Mesh shadings keep their decode array here: only function-based ones
  // have a domain.
  if (shading.ShadingType == stFunctionBased) out.Domain.assign(shading.Domain.begin(), shading.Domain.end());
  // Bit 1 is the start and bit 2 the end, so an Extend of 3 extends both.
  out.ExtendStart = (shading.Extend & 1) != 0;
  out.ExtendEnd = (shading.Extend & 2) != 0;
  out.HasBBox = shading.HasBBox;
  for (int i = 0; i < 4; ++i) out.BBox[i] = shading.BBox[static_cast<std::size_t>(i)];
  if (shading.HasMatrix)
    for (int i = 0; i < 6; ++i) out.Matrix[i] = shading.Matrix[static_cast<std::size_t>(i)];
}

bool ReadShadingInfo(DOCDRV::CBaseResource* shading, TContentShading& out) {
  return ReadShadingInfo(CImportedValue::Of(shading), out);
}

} // namespace Tarvoni
