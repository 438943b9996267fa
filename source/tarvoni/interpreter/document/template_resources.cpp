/*
 * Answers a content interpreter's lookups of resource names from the resources of one owning
 * template. Each lookup finds an object by type and name and then takes one of two paths: engine
 * objects are read through their members, while copied file objects go through CImportedValue and
 * the CValueResources readers, so callers get the same structures either way. Forms, tiling
 * patterns, glyph procedures and soft mask groups come back as nested content with their decoded
 * pieces and, as a rule, a new resource reader of their own, which is how the interpreter descends
 * from one level to the next.
 */
#include "tarvoni/interpreter/document/template_resources.h"
#include "tarvoni/document/pdf_object_access.h"
#include "tarvoni/interpreter/document/value_resources.h"
#include "tarvoni/interpreter/document/shading_info.h"

#include <algorithm>
#include <climits>
#include <memory>

#include "foundation/drv_compr_stream.h"
#include "foundation/drv_object_types.h"
#include "tarvoni/colour/pdf_color_value.h"
#include "tarvoni/colour/pdf_colorspace.h"
#include "tarvoni/colour/pdf_function.h"
#include "tarvoni/content/pdf_group.h"
#include "tarvoni/content/pdf_shading.h"
#include "tarvoni/document/imported_value.h"
#include "tarvoni/document/pdf_imported_object.h"
#include "tarvoni/document/pdf_ext_gstate.h"
#include "tarvoni/document/pdf_optional_content.h"
#include "tarvoni/document/pdf_pattern.h"
#include "tarvoni/document/pdf_template.h"
#include "tarvoni/fonts/imported/pdf_type3.h"
#include "tarvoni/fonts/pdf_ifont.h"
#include "tarvoni/images/pdf_image.h"
#include "tarvoni/render/imported_color_space.h"

namespace Tarvoni {

DRV_FONT::IFont* CTemplateResources::Font(const char* name) {
  return dynamic_cast<DRV_FONT::IFont*>(m_Owner.Resources().FindByNameA(DOCDRV::otFont, name));
}

const DOCDRV::CBaseObject* CTemplateResources::OptionalContentObject(const char* name) {
  // Layers are listed under their own names: looked up by the name text.
  DOCDRV::CBaseResource* r = m_Owner.Resources().FindByNameA(81, name);
  // The second search goes by the names each resource entry lists and runs only while the direct
  // lookup has found nothing; it stops at the first match.
  for (CPDFResGroup* g = m_Owner.Resources().First(); g && !r; g = g->Next)
    if (g->Resource && g->Resource->GetTypeCode() == 81 && FindNameInList(g, name)) r = g->Resource;
  // The type code alone is not relied on: an object that is neither a group nor a membership
  // dictionary is reported as null.
  if (dynamic_cast<CPDFOCGroup*>(r) || dynamic_cast<CPDFOCMD*>(r)) return r;
  return nullptr;
}

bool CTemplateResources::PropertyList(const char* name) {
  // Layers are listed under their own names as well.
  if (m_Owner.Resources().FindByNameA(DOCDRV::otPropertyList, name)) return true;
  for (CPDFResGroup* g = m_Owner.Resources().First(); g; g = g->Next)
    if (g->Resource && g->Resource->GetTypeCode() == DOCDRV::otPropertyList && FindNameInList(g, name)) return true;
  return false;
}

// A name that leads to no layer returns true with found set to false, so unknown layers count as
// visible and the caller can still tell them from layers that are switched on.
bool CTemplateResources::OptionalContentVisible(const char* name, bool& found) {
  const DOCDRV::CBaseObject* r = OptionalContentObject(name);
  found = false;
  if (const auto* group = dynamic_cast<const CPDFOCGroup*>(r)) {
    found = true;
    return group->IsOn();
  }
  if (const auto* membership = dynamic_cast<const CPDFOCMD*>(r)) {
    found = true;
    return membership->IsVisible() != 0;
  }
  return true;
}

// Three cases: an object that is no engine colour space is read as a copied value, an engine space
// that came from a file goes through FileColorSpace, and the remaining ones are handed out
// directly in out.Space.
bool CTemplateResources::ColorSpace(const char* name, TContentColorSpace& out) {
  DOCDRV::CBaseResource* found = m_Owner.Resources().FindByNameA(DOCDRV::otColorSpace, name);
  auto* space = dynamic_cast<IPDFColorSpace*>(found);
  if (!space) return found && ImportedColorSpace(*found, out);
  if (space->FromFile()) return FileColorSpace(*space, out);
  out.Kind = space->GetColorSpaceType();
  out.Components = space->GetNumComponents();
  out.BaseComponents = 0;
  out.Space = space;
  return true;
}

bool CTemplateResources::FileColorSpace(IPDFColorSpace& space, TContentColorSpace& out) {
  // Receivers see it as they saw its copied value before: without the
  // engine object, with the value to convert colours through.
  out = TContentColorSpace{};
  if (space.Kind() == esPattern) {
    out.Kind = esPattern;
    out.Components = 0;
    // A pattern space has no components of its own. The base count is that of the space in which
    // an uncoloured pattern gets its colour, and it stays at its default when there is no base.
    if (IPDFColorSpace* base = space.GetAlternate()) out.BaseComponents = base->GetNumComponents();
    return true;
  }
  // Drawn as the file's readers draw it: the renderer reads the space's
  // parameters as it reads copied colour spaces.
  CImportedColorSpace read;
  if (!read.Read(CImportedValue::Of(&space))) return false;
  out.Kind = read.Kind();
  out.Components = read.Components();
  out.Imported = &space;
  return true;
}

bool CTemplateResources::ImportedColorSpace(const DOCDRV::CBaseObject& copied, TContentColorSpace& out) {
  const CImportedValue value = CImportedValue::Of(&copied);
  if (value.IsNone()) return false;
  out = TContentColorSpace{};
  // A pattern space is written either as the bare name or as an array whose first entry is the
  // name and whose second, if present, is the base space. Both forms succeed, even when the base
  // cannot be read.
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

// False has two meanings. For a font that is not Type 3 or a code without a procedure name,
// content is left as it was; for a named procedure that could not be read, Matrix and Identity are
// already set, so the caller can still identify the glyph.
bool CTemplateResources::GlyphProcedure(DRV_FONT::IFont* font, std::uint8_t code, TNestedContent& content) {
  auto* type3 = dynamic_cast<CPDFType3*>(font);
  const std::int32_t index = type3 ? type3->CharProcIndex(code) : -1;
  if (index < 0) return false;
  for (int i = 0; i < 6; ++i) content.Matrix[i] = type3->FontMatrix[i];
  const std::vector<std::uint8_t>* procedure = type3->CharProcOf(code);
  if (!procedure) {
    // The glyph is named in /CharProcs, but its procedure could not be
    // read: a glyph without drawing.
    content.Identity = &type3->ProcNames[static_cast<std::size_t>(index)];
    return false;
  }
  content.Identity = procedure;
  // An empty procedure is a valid glyph that draws nothing: the call still returns true, with no
  // piece and no stream added.
  if (!procedure->empty()) {
    content.Pieces.push_back(*procedure);
    // Repairs go into the procedure the font writes: the stream of its
    // name in the copy of the font's dictionary (the document owns it; the
    // value reader only hands it out read-only).
    const std::string& name = type3->ProcNames[static_cast<std::size_t>(type3->CharProcIndex(code))];
    const CImportedValue written =
        CImportedValue::Of(type3->DocumentCopy().Copy()).Get("/CharProcs").Get(name.c_str());
    // Added together with the piece above, so that a piece and its stream share the same index.
    content.Streams.emplace_back(const_cast<CPDFImportedObject*>(written.Stream()));
  }
  // The glyphs use the font's own resources; a font without any takes
  // those of the page or form that shows it.
  const CImportedValue own = CImportedValue::Of(type3->DocumentCopy().Copy()).Get("/Resources");
  if (own.IsDict() && !own.Values().empty()) content.Resources = std::make_shared<CValueResources>(own);
  else content.Resources = std::make_shared<CTemplateResources>(m_Owner);
  return true;
}

// Each content stream becomes a piece of its own instead of being joined to the next. A stream
// that is skipped adds to neither list, so with streams given, entry i of it is the source of
// entry i of out, provided both lists start out equally long.
void CTemplateResources::ReadContents(const CPDFTemplate& owner, TContentPieces& out, TContentStreams* streams) {
  for (DOCDRV::CStreamObj* stream : owner.ContentList()) {
    // Data under a filter that cannot be undone holds no content to read.
    if (!stream || StreamIsOpaque(stream)) continue;
    DOCDRV::CStream decoded(4096);
    stream->DecodeInto(decoded, false, nullptr);
    const std::uint32_t size = decoded.GetSize();
    const std::uint8_t* data = decoded.GetBuffer(0);
    if (!size || !data) continue;
    out.emplace_back(data, data + size);
    if (streams) streams->push_back(stream);
  }
}

void CTemplateResources::ReadGroupOf(CPDFTemplate& form, TNestedContent& out) {
  // The type code is checked before the static_cast, which does no check of its own; a group
  // object of another type falls through to the copied /Group entry.
  if (form.Group() && form.Group()->GetTypeCode() == CPDFGroup::kTypeCode) {
    const auto* group = static_cast<const CPDFGroup*>(form.Group());
    out.TransparencyGroup = true;
    out.Isolated = group->Isolated() == 1;
    out.Knockout = group->Knockout() == 1;
    // The value -1 marks a group that names no colour space.
    out.GroupFamily = group->ColorSpace() ? group->ColorSpace()->GetDeviceFamily() : -1;
  } else if (CPDFParsedObj* copied = form.FindKey("/Group", 6)) {
    // An imported form keeps its group dictionary as it was read.
    CValueResources::ReadGroup(CImportedValue::Of(copied), out);
  }
}

// Null and objects of other types give false, since dynamic_cast yields null for both; content
// without a layer is therefore shown.
bool CTemplateResources::LayerHidden(const DOCDRV::CBaseObject* oc) {
  if (const auto* group = dynamic_cast<const CPDFOCGroup*>(oc)) return !group->IsOn();
  if (const auto* membership = dynamic_cast<const CPDFOCMD*>(oc)) return membership->IsVisible() == 0;
  return false;
}

// The types are tried in the order form, PostScript, image, and the first that has the name wins.
// Only the structure that belongs to the returned kind is filled. A hidden layer does not stop the
// reading: hidden is reported beside the full content, and the caller decides what to do with it.
TXObjectKind CTemplateResources::XObject(const char* name, TNestedContent& form, TContentImage& image, bool& hidden) {
  hidden = false;
  if (auto* t = dynamic_cast<CPDFTemplate*>(m_Owner.Resources().FindByNameA(DOCDRV::otTemplate, name))) {
    // The form's own layer, which an imported form may keep in its copied
    // entries.
    const DOCDRV::CBaseObject* layer = t->OptionalContent();
    if (!layer) {
      // The number passed with a key is its length with the slash, 3 for "/OC".
      if (CPDFParsedObj* copied = t->FindKey("/OC", 3)) layer = CImportedValue::Of(copied).EngineObject();
    }
    hidden = LayerHidden(layer);
    form.Identity = t;
    const TPDFRect& box = t->MediaBox();
    form.BBox[0] = box.x1, form.BBox[1] = box.y1, form.BBox[2] = box.x2, form.BBox[3] = box.y2;
    form.HasBBox = true;
    // Without a matrix the one already in form stays in force.
    if (const double* m = t->Matrix()) std::copy(m, m + 6, form.Matrix);
    ReadGroupOf(*t, form);
    form.ImportedPage = (t->GetFlags() & kTplImportedPage) != 0;
    ReadContents(*t, form.Pieces, &form.Streams);
    // Names inside the form are looked up in the form's own resources, not in those of the content
    // that draws it.
    form.Resources = std::make_shared<CTemplateResources>(*t);
    return xkForm;
  }
  // A PostScript XObject taken over from an input file draws nothing here.
  if (DOCDRV::CBaseResource* r = m_Owner.Resources().FindByNameA(DOCDRV::otPostScriptXObj, name)) {
    image.Identity = r;
    image.Resource = r;
    return xkPostScript;
  }
  if (DOCDRV::CBaseResource* r = m_Owner.Resources().FindByNameA(DOCDRV::otImage, name)) {
    image.Identity = r;
    image.Resource = r;
    // Images taken over from input files are read through their dictionary.
    auto* img = dynamic_cast<const CPDFImage*>(r);
    if (img && img->OC) hidden = LayerHidden(img->OC);
    else hidden = LayerHidden(CImportedValue::Of(r).Get("/OC").EngineObject());
    if (img && !img->IsImported()) {
      image.ImageMask = img->IsImageMask();
      // GetBitsPerPixel counts the whole pixel, so any depth other than 1 is reported as 8 bits
      // per component: a pixel of 24 bits with three components gives 8 and 3.
      image.BitsPerComponent = img->GetBitsPerPixel() == 1 ? 1 : 8;
      image.Components = img->GetComponentCount();
    } else {
      // An image taken over from an input file keeps its dictionary: a
      // stencil mask is painted in the fill colour (or pattern).
      const CImportedValue copied = CImportedValue::Of(r);
      image.ImageMask = copied.IsStream() && copied.Get("/ImageMask", "/IM").Bool(false);
      if (image.ImageMask) {
        // A stencil mask has one bit and one component by definition, so its dictionary is not
        // asked for them.
        image.BitsPerComponent = image.Components = 1;
      } else {
        image.Width = ResourceInt(copied.Get("/Width", "/W").Number(0), 0);
        image.Height = ResourceInt(copied.Get("/Height", "/H").Number(0), 0);
        image.BitsPerComponent = ResourceInt(copied.Get("/BitsPerComponent", "/BPC").Number(0), 0);
        // The colour space as the dictionary names it, else the one the
        // import made an object of; JPEG 2000 data may bring its own.
        CImportedColorSpace space;
        auto* imageSpace = img ? dynamic_cast<IPDFColorSpace*>(img->ColorSpace) : nullptr;
        // The import's space is tried only when the dictionary's entry cannot be read. If both
        // fail, Components keeps the value it came in with.
        if (space.Read(copied.Get("/ColorSpace", "/CS")) || (imageSpace && space.Read(*imageSpace))) {
          image.Components = space.Components();
        }
      }
    }
    return xkImage;
  }
  return xkNone;
}

void CTemplateResources::EngineExtGState(const CPDFExtGState& gs, TContentExtGState& out) {
  out.BlendMode = gs.BlendMode;
  out.FillAlpha = gs.FillAlpha;
  out.StrokeAlpha = gs.StrokeAlpha;
  // INT_MAX marks an integer entry that the graphics state does not set. It must not be copied, or
  // the receiver would take it for a real value; the field in out then keeps what it had.
  if (gs.LineCap != INT_MAX) out.LineCap = gs.LineCap;
  if (gs.LineJoin != INT_MAX) out.LineJoin = gs.LineJoin;
  out.LineWidth = gs.LineWidth;
  out.MiterLimit = gs.MiterLimit > 0 ? gs.MiterLimit : 0.0f;
  out.RenderingIntent = gs.RenderingIntent;
  if (gs.OverPrintStroke != INT_MAX) out.Overprint = gs.OverPrintStroke;
  if (gs.OverPrintFill != INT_MAX) out.FillOverprint = gs.OverPrintFill;
  if (gs.OverPrintMode != INT_MAX) out.OverprintMode = gs.OverPrintMode;
  if (auto* font = dynamic_cast<DRV_FONT::IFont*>(gs.Font)) {
    // The size is taken only along with a usable font, because the two form a single entry of the
    // graphics state.
    out.Font = font;
    out.FontSize = gs.FontSize;
  }
  out.HasDash = gs.HasDash;
  out.DashArray = gs.DashArray;
  out.DashPhase = static_cast<float>(gs.DashPhase);
  out.AlphaIsShape = gs.AlphaIsShape;
  out.AutoStrokeAdjust = gs.AutoStrokeAdjust;
  out.TextKnockout = gs.TextKnockout;
  out.Flatness = gs.Flatness;
  out.Smoothness = gs.Smoothness;
  out.BlackGeneration = gs.BlackGeneration.IsSet();
  out.BlackGeneration2 = gs.BlackGeneration2.IsSet();
  out.Halftone = gs.HalftoneObject || !gs.HalftoneName.empty();
  out.UnderColorRemoval = gs.UnderColorRemoval.IsSet();
  out.UnderColorRemoval2 = gs.UnderColorRemoval2.IsSet();
  out.TransferCount = static_cast<std::int32_t>(gs.Transfer.size());
  out.Transfer2Count = static_cast<std::int32_t>(gs.Transfer2.size());
  out.SoftMaskNone = gs.SoftMaskNone;
  // Set before the early return below, so a mask without a group is still reported as present
  // although out.SoftMask gets no content.
  out.HasSoftMask = gs.SoftMask != nullptr;
  if (!gs.SoftMask || !gs.SoftMask->Group) return;
  const CPDFSoftMask& mask = *gs.SoftMask;
  auto soft = std::make_shared<TContentSoftMask>();
  soft->Luminosity = mask.Luminosity;
  if (mask.HasBackdrop) soft->Backdrop = mask.Backdrop;
  CPDFTemplate& group = *mask.Group;
  soft->Group.Identity = &group;
  // The group is read like a form in XObject: pieces, box, matrix, own resources and group
  // attributes.
  ReadContents(group, soft->Group.Pieces, &soft->Group.Streams);
  const TPDFRect& box = group.MediaBox();
  soft->Group.BBox[0] = box.x1, soft->Group.BBox[1] = box.y1, soft->Group.BBox[2] = box.x2, soft->Group.BBox[3] = box.y2;
  soft->Group.HasBBox = true;
  if (const double* m = group.Matrix()) std::copy(m, m + 6, soft->Group.Matrix);
  soft->Group.Resources = std::make_shared<CTemplateResources>(group);
  ReadGroupOf(group, soft->Group);
  // A transfer function the import could not take over stays as read.
  if (!mask.TransferFunction.Function && mask.TransferFunction.Name.empty() && mask.FindKey("/TR", 3))
    soft->TransferError = kErrFunctionUnusable;
  if (auto* f = dynamic_cast<IPDFFunction*>(mask.TransferFunction.Function)) {
    // Must come before Evaluate, for one input and one output. On failure the mask is still handed
    // out, with the error code in TransferError and an empty Transfer table.
    const std::int32_t prepared = f->Prepare(1, 1);
    if (prepared < 0) {
      soft->TransferError = prepared;
      out.SoftMask = std::move(soft);
      return;
    }
    soft->Transfer.resize(256);
    for (int i = 0; i < 256; ++i) {
      // The function is sampled once for each byte value, so that applying it later is a table
      // lookup. Entry 51 holds the result for 51 / 255 = 0.2.
      const float in = float(i) / 255.0f;
      float v = 0;
      f->Evaluate(&in, 1, &v, 1);
      soft->Transfer[std::size_t(i)] = ColorByte(v);
    }
  }
  out.SoftMask = std::move(soft);
}

// Shared by ExtGState and by the graphics state of a shading pattern, so both accept engine
// objects and copied dictionaries. False means that the resource is neither.
bool CTemplateResources::ResourceExtGState(const DOCDRV::CBaseResource* r, TContentExtGState& out) {
  if (auto* own = dynamic_cast<const CPDFExtGState*>(r)) {
    EngineExtGState(*own, out);
    return true;
  }
  const CImportedValue gs = CImportedValue::Of(r);
  if (!gs.IsDict()) return false;
  CValueResources::ReadExtGState(gs, out);
  return true;
}

bool CTemplateResources::ExtGState(const char* name, TContentExtGState& out) {
  return ResourceExtGState(m_Owner.Resources().FindByNameA(DOCDRV::otExtGState, name), out);
}

// Returns 2 for a shading pattern, 1 for a tiling pattern and 0 when the name gives neither. The
// shading test has to come first: engine patterns of both kinds are CPDFPattern objects, so the
// cast for tilings below would accept a shading pattern as well.
std::int32_t CTemplateResources::Pattern(const char* name, TNestedContent& content) {
  DOCDRV::CBaseResource* r = m_Owner.Resources().FindByNameA(DOCDRV::otPattern, name);
  if (auto* own = dynamic_cast<CPDFPattern*>(r); own && own->Kind() == ptShadingPattern) {
    content.Identity = own;
    content.Resource = own;
    ReadShadingInfo(own->Shading(), content.Shading);
    auto state = std::make_shared<TContentExtGState>();
    // PatternState stays as it was unless a graphics state was really read, so a receiver need not
    // tell an empty state from a missing one.
    if (own->ExtGState() && ResourceExtGState(own->ExtGState(), *state)) content.PatternState = std::move(state);
    return 2;
  }
  if (auto* tiling = dynamic_cast<CPDFPattern*>(r)) {
    // A tiling pattern of the document: a template with its cell box,
    // steps and matrix.
    content.Identity = tiling;
    content.Resource = tiling;
    ReadContents(*tiling, content.Pieces, &content.Streams);
    const TPDFRect& box = tiling->MediaBox();
    content.BBox[0] = box.x1, content.BBox[1] = box.y1, content.BBox[2] = box.x2, content.BBox[3] = box.y2;
    content.HasBBox = true;
    if (const double* m = tiling->Matrix()) std::copy(m, m + 6, content.Matrix);
    content.PaintType = tiling->Kind() == ptUnColored ? 2 : 1;
    // The steps are used only as a pair. If either is 0, the cell box supplies both: with a box of
    // 10 by 20, an XStep of 0 and a YStep of 30, the result is 10 and 20.
    const bool steps = tiling->XStep() != 0 && tiling->YStep() != 0;
    content.XStep = steps ? tiling->XStep() : double(box.x2) - box.x1;
    content.YStep = steps ? tiling->YStep() : double(box.y2) - box.y1;
    content.Resources = std::make_shared<CTemplateResources>(*tiling);
    return 1;
  }
  const CImportedValue pattern = CImportedValue::Of(r);
  // The copied value is tried as a tiling pattern first; only when that fails is it tested for
  // pattern type 2.
  if (CValueResources::ReadTilingPattern(pattern, content)) {
    content.Resource = r;
    return 1;
  }
  if (!pattern.IsDict() || pattern.Get("/PatternType").Number(0) != 2) return 0;
  content.Identity = r;
  content.Resource = r;
  // The result is not checked: a pattern whose shading cannot be read is still reported as a
  // shading pattern, with the Shading it came in with.
  ReadShadingInfo(pattern.Get("/Shading"), content.Shading);
  content.PatternState = CValueResources::ReadPatternState(pattern);
  return 2;
}

DOCDRV::CBaseResource* CTemplateResources::ShadingObject(const char* name) {
  return m_Owner.Resources().FindByNameA(DOCDRV::otShading, name);
}

bool CTemplateResources::ShadingInfo(const char* name, TContentShading& out) {
  return ReadShadingInfo(m_Owner.Resources().FindByNameA(DOCDRV::otShading, name), out);
}

// Tests only that the name exists. ShadingInfo can still fail for the same name when the object is
// not a shading it can read.
bool CTemplateResources::Shading(const char* name) {
  return m_Owner.Resources().FindByNameA(DOCDRV::otShading, name) != nullptr;
}

} // namespace Tarvoni
