#include "tarvoni/interpreter/document/template_resources.h"
#include "tarvoni/interpreter/document/value_resources.h"

#include <algorithm>
#include <memory>

#include "foundation/drv_compr_stream.h"
#include "foundation/drv_object_types.h"
#include "tarvoni/colour/pdf_colorspace.h"
#include "tarvoni/content/pdf_group.h"
#include "tarvoni/document/imported_value.h"
#include "tarvoni/document/pdf_template.h"
#include "tarvoni/fonts/imported/pdf_type3.h"
#include "tarvoni/fonts/pdf_ifont.h"
#include "tarvoni/images/pdf_image.h"
#include "tarvoni/render/imported_color_space.h"

namespace Tarvoni {

DRV_FONT::IFont* CTemplateResources::Font(const char* name) {
  return dynamic_cast<DRV_FONT::IFont*>(m_Owner.Resources().FindByNameA(DOCDRV::otFont, name));
}

bool CTemplateResources::ColorSpace(const char* name, TContentColorSpace& out) {
  DOCDRV::CBaseResource* found = m_Owner.Resources().FindByNameA(DOCDRV::otColorSpace, name);
  auto* space = dynamic_cast<IPDFColorSpace*>(found);
  if (!space) return found && ImportedColorSpace(*found, out);
  out.Kind = space->GetColorSpaceType();
  out.Components = space->GetNumComponents();
  out.BaseComponents = 0;
  out.Space = space;
  return true;
}

bool CTemplateResources::ImportedColorSpace(const DOCDRV::CBaseObject& copied, TContentColorSpace& out) {
  const CImportedValue value = CImportedValue::Of(&copied);
  if (value.IsNone()) return false;
  out = TContentColorSpace{};
  if ((value.IsArray() ? value.At(0) : value).IsName("/Pattern")) {
    out.Kind = esPattern;
    out.Components = 0;
    CImportedColorSpace base;
    if (value.IsArray() && value.Count() > 1 && base.Read(value.At(1))) out.BaseComponents = base.Components();
    return true;
  }
  CImportedColorSpace space;
  if (!space.Read(value)) return false;
  out.Kind = space.Kind();
  out.Components = space.Components();
  out.Imported = &copied;
  return true;
}

bool CTemplateResources::GlyphProcedure(DRV_FONT::IFont* font, std::uint8_t code, TNestedContent& content) {
  auto* type3 = dynamic_cast<CPDFType3*>(font);
  const std::vector<std::uint8_t>* procedure = type3 ? type3->CharProcOf(code) : nullptr;
  if (!procedure) return false;
  content.Identity = procedure;
  if (!procedure->empty()) content.Pieces.push_back(*procedure);
  for (int i = 0; i < 6; ++i) content.Matrix[i] = type3->FontMatrix[i];
  // The font's own resources are not kept: the glyphs use those of the
  // page or form that shows them.
  content.Resources = std::make_shared<CTemplateResources>(m_Owner);
  return true;
}

void CTemplateResources::ReadContents(const CPDFTemplate& owner, TContentPieces& out) {
  for (DOCDRV::CStreamObj* stream : owner.ContentList()) {
    if (!stream) continue;
    DOCDRV::CStream decoded(4096);
    stream->DecodeInto(decoded, false, nullptr);
    const std::uint32_t size = decoded.GetSize();
    const std::uint8_t* data = decoded.GetBuffer(0);
    if (size && data) out.emplace_back(data, data + size);
  }
}

TXObjectKind CTemplateResources::XObject(const char* name, TNestedContent& form, TContentImage& image, bool& hidden) {
  hidden = false;
  if (auto* t = dynamic_cast<CPDFTemplate*>(m_Owner.Resources().FindByNameA(DOCDRV::otTemplate, name))) {
    form.Identity = t;
    const TPDFRect& box = t->MediaBox();
    form.BBox[0] = box.x1, form.BBox[1] = box.y1, form.BBox[2] = box.x2, form.BBox[3] = box.y2;
    form.HasBBox = true;
    if (const double* m = t->Matrix()) std::copy(m, m + 6, form.Matrix);
    if (t->Group() && t->Group()->GetTypeCode() == CPDFGroup::kTypeCode) {
      const auto* group = static_cast<const CPDFGroup*>(t->Group());
      form.TransparencyGroup = true;
      form.Isolated = group->Isolated() == 1;
      form.Knockout = group->Knockout() == 1;
    } else if (CPDFParsedObj* copied = t->FindKey("/Group", 6)) {
      // An imported form keeps its group dictionary as it was read.
      const CImportedValue group = CImportedValue::Of(copied);
      form.TransparencyGroup = group.IsDict() && group.Get("/S").IsName("/Transparency");
      form.Isolated = form.TransparencyGroup && group.Get("/I").Bool(false);
      form.Knockout = form.TransparencyGroup && group.Get("/K").Bool(false);
    }
    ReadContents(*t, form.Pieces);
    form.Resources = std::make_shared<CTemplateResources>(*t);
    return xkForm;
  }
  if (DOCDRV::CBaseResource* r = m_Owner.Resources().FindByNameA(DOCDRV::otImage, name)) {
    image.Identity = r;
    image.Resource = r;
    if (auto* img = dynamic_cast<const CPDFImage*>(r)) {
      image.ImageMask = img->IsImageMask();
      image.BitsPerComponent = img->GetBitsPerPixel() == 1 ? 1 : 8;
      image.Components = img->GetComponentCount();
      // Palette images count as colour when an entry is not gray.
      const DOCDRV::CImageBuffer& pixels = img->Pixels;
      if (pixels.Palette && !pixels.CMYK) {
        for (std::uint32_t i = 0; i < pixels.PaletteCount; ++i) {
          const std::uint8_t* e = pixels.Palette + 3 * static_cast<std::size_t>(i);
          if (e[0] != e[1] || e[1] != e[2]) image.Components = 3;
        }
      }
    }
    return xkImage;
  }
  return xkNone;
}

bool CTemplateResources::ExtGState(const char* name, TContentExtGState& out) {
  const CImportedValue gs = CImportedValue::Of(m_Owner.Resources().FindByNameA(DOCDRV::otExtGState, name));
  if (!gs.IsDict()) return false;
  CValueResources::ReadExtGState(gs, out);
  return true;
}

std::int32_t CTemplateResources::Pattern(const char* name, TNestedContent& content) {
  DOCDRV::CBaseResource* r = m_Owner.Resources().FindByNameA(DOCDRV::otPattern, name);
  const CImportedValue pattern = CImportedValue::Of(r);
  if (CValueResources::ReadTilingPattern(pattern, content)) {
    content.Resource = r;
    return 1;
  }
  if (!pattern.IsDict() || pattern.Get("/PatternType").Number(0) != 2) return 0;
  content.Identity = r;
  content.Resource = r;
  return 2;
}

DOCDRV::CBaseResource* CTemplateResources::ShadingObject(const char* name) {
  return m_Owner.Resources().FindByNameA(DOCDRV::otShading, name);
}

bool CTemplateResources::Shading(const char* name) {
  return m_Owner.Resources().FindByNameA(DOCDRV::otShading, name) != nullptr;
}

} // namespace Tarvoni
