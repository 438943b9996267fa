#include "tarvoni/rewriter/document_resources.h"

#include <cstring>
#include <memory>

#include "foundation/drv_object_types.h"
#include "tarvoni/colour/pdf_color_value.h"
#include "tarvoni/colour/pdf_colorspace.h"
#include "tarvoni/document/imported_value.h"
#include "tarvoni/document/pdf_ext_gstate.h"
#include "tarvoni/document/pdf_optional_content.h"
#include "tarvoni/document/pdf_pattern.h"
#include "tarvoni/document/pdf_template.h"
#include "tarvoni/fonts/pdf_ifont.h"

namespace Tarvoni {

namespace {

// A colour-space family given by name; false for other names.
bool SpaceByName(const char* family, TContentColorSpace& out) {
  static const struct {
    const char* Name;
    std::int32_t Kind;
    std::int32_t Components;
  } kFamilies[] = {
      {"/DeviceGray", esDeviceGray, 1}, {"/G", esDeviceGray, 1},     {"/CalGray", esCalGray, 1},
      {"/DeviceRGB", esDeviceRGB, 3},   {"/RGB", esDeviceRGB, 3},    {"/CalRGB", esCalRGB, 3},
      {"/DeviceCMYK", esDeviceCMYK, 4}, {"/CMYK", esDeviceCMYK, 4},  {"/Lab", esLab, 3},
      {"/Pattern", esPattern, 0},       {"/Indexed", esIndexed, 1},  {"/I", esIndexed, 1},
      {"/Separation", esSeparation, 1},
  };
  if (!family) return false;
  for (const auto& f : kFamilies) {
    if (std::strcmp(f.Name, family) != 0) continue;
    out = {f.Kind, f.Components, 0};
    return true;
  }
  return false;
}

// A colour space taken over from an input file: a name or an array whose
// first element names the family.
bool ImportedSpace(const CImportedValue& value, TContentColorSpace& out) {
  if (!value.IsArray()) return SpaceByName(value.Name(), out);
  if (value.Count() == 0) return false;
  const char* family = value.At(0).Name();
  if (std::strcmp(family, "/ICCBased") == 0) {
    const std::int32_t n = static_cast<std::int32_t>(value.At(1).Get("/N").Number(3));
    out = {esICCBased, n == 1 || n == 4 ? n : 3, 0};
    return true;
  }
  if (std::strcmp(family, "/DeviceN") == 0) {
    const std::uint32_t n = value.At(1).Count();
    if (n == 0 || n > 32) return false;
    out = {value.Count() > 4 && value.At(4).Get("/Subtype").IsName("/NChannel") ? esNChannel : esDeviceN,
           static_cast<std::int32_t>(n), 0};
    return true;
  }
  if (!SpaceByName(family, out)) return false;
  if (out.Kind == esPattern && value.Count() > 1) {
    TContentColorSpace base;
    if (ImportedSpace(value.At(1), base)) out.BaseComponents = base.Components, out.BaseKind = base.Kind;
  }
  return true;
}

} // namespace

bool CDocumentContentResources::ColorSpace(const char* name, TContentColorSpace& out) {
  DOCDRV::CBaseResource* r = m_Owner.Resources().FindByNameA(DOCDRV::otColorSpace, name);
  if (!r) return false;
  if (auto* space = dynamic_cast<IPDFColorSpace*>(r)) {
    out.Space = space;
    out.Kind = space->Kind();
    out.Components = space->Kind() == esPattern ? 0 : space->GetNumComponents();
    // Uncoloured patterns take the colour of the pattern space's base.
    IPDFColorSpace* base = space->Kind() == esPattern ? space->GetAlternate() : nullptr;
    out.BaseComponents = base ? base->GetNumComponents() : 0;
    out.BaseKind = base ? base->Kind() : -1;
    out.BaseSpace = base;
    return out.Components >= 0 && out.Components <= 32;
  }
  return ImportedSpace(CImportedValue::Of(r), out);
}

std::int32_t CDocumentContentResources::Pattern(const char* name, TNestedContent& content) {
  DOCDRV::CBaseResource* r = m_Owner.Resources().FindByNameA(DOCDRV::otPattern, name);
  if (!r) return 0;
  if (auto* tiling = dynamic_cast<CPDFPattern*>(r)) {
    // The engine's own patterns are rewritten with these resources too.
    const std::int32_t kind = CTemplateResources::Pattern(name, content);
    content.Resources = std::make_shared<CDocumentContentResources>(*tiling);
    return kind;
  }
  const CImportedValue pattern = CImportedValue::Of(r);
  if (!pattern.IsDict()) return 0;
  content.Identity = r;
  content.Resource = r;
  return pattern.Get("/PatternType").Number(0) == 2 ? 2 : 1;
}

bool CDocumentContentResources::TilingPattern(const char* name, TNestedContent& content) {
  DOCDRV::CBaseResource* r = m_Owner.Resources().FindByNameA(DOCDRV::otPattern, name);
  if (dynamic_cast<CPDFPattern*>(r)) return Pattern(name, content) == 1;
  // A pattern taken over from an input file, with the content of its cell.
  return CTemplateResources::Pattern(name, content) == 1;
}

TXObjectKind CDocumentContentResources::XObject(const char* name, TNestedContent& form, TContentImage& image,
                                                bool& hidden) {
  const TXObjectKind kind = CTemplateResources::XObject(name, form, image, hidden);
  // Forms are looked up again with these resources when they are rewritten.
  if (kind == xkForm && form.Identity)
    form.Resources = std::make_shared<CDocumentContentResources>(*const_cast<CPDFTemplate*>(
        static_cast<const CPDFTemplate*>(form.Identity)));
  return kind;
}

const char* CDocumentContentResources::ListStateFont(const char* stateName, DRV_FONT::IFont* font) {
  auto* state = dynamic_cast<CPDFExtGState*>(m_Owner.Resources().FindByNameA(DOCDRV::otExtGState, stateName));
  DOCDRV::CBaseResource* resource = font;
  if (!state || !resource || state->Font != resource) return nullptr;
  if (m_Owner.Resources().AddResource(resource) < 0) return nullptr;
  return resource->GetName();
}

} // namespace Tarvoni
