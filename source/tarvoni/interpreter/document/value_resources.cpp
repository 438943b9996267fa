/*
 * Answers the interpreter's resource lookups from a copied /Resources dictionary, turning the
 * values found there into the plain structures the interpreter works with. A lookup by name goes
 * through one shared step that picks category and entry, and static readers then fill the result.
 * Forms, tiling cells and soft mask groups receive a resource object of their own, so names inside
 * nested content resolve the same way. That object only stores the dictionary: nested names are
 * looked up when asked for, so content that refers to itself causes no recursion here.
 */
#include "tarvoni/interpreter/document/value_resources.h"
#include "tarvoni/interpreter/document/shading_info.h"

#include <memory>

#include "tarvoni/colour/pdf_color_value.h"
#include "tarvoni/document/pdf_imported_object.h"
#include "tarvoni/render/imported_color_space.h"
#include "tarvoni/render/imported_function.h"

namespace Tarvoni {

namespace {

// Leaves box untouched unless exactly four numbers were read; callers keep the result as HasBBox.
// The corners are copied in file order, without sorting them.
bool ReadBox(const CImportedValue& value, double box[4]) {
  const std::vector<float> v = value.Numbers(4);
  if (v.size() != 4) return false;
  for (int i = 0; i < 4; ++i) box[i] = v[static_cast<std::size_t>(i)];
  return true;
}

// Without exactly six numbers m keeps what the caller had in it, so a missing /Matrix leaves the
// structure's initial matrix in force.
void ReadMatrix(const CImportedValue& value, double m[6]) {
  const std::vector<float> v = value.Numbers(6);
  if (v.size() == 6)
    for (int i = 0; i < 6; ++i) m[i] = v[static_cast<std::size_t>(i)];
}

// The blend modes by name, in the order of their numbers from bmNormal on.
const char* const kBlendModeNames[] = {"/Normal",     "/Color",      "/ColorBurn",  "/ColorDodge", "/Darken",
                                       "/Difference", "/Exclusion",  "/HardLight",  "/Hue",        "/Lighten",
                                       "/Luminosity", "/Multiply",   "/Overlay",    "/Saturation", "/Screen",
                                       "/SoftLight"};

// Returns the position in kBlendModeNames plus one, or 0 when no known name is found. For example,
// [/Foo /Multiply] skips the first name and gives 12. The table order therefore must not change.
std::int32_t BlendModeOf(const CImportedValue& value) {
  // An array names modes in order of preference: the first known one counts.
  const std::uint32_t count = value.IsArray() ? value.Count() : 1;
  // Only the first 16 entries of an array are tried, which bounds the work on odd input.
  for (std::uint32_t i = 0; i < count && i < 16; ++i) {
    const CImportedValue name = value.IsArray() ? value.At(i) : value;
    for (std::int32_t k = 0; k < 16; ++k)
      if (name.IsName(kBlendModeNames[k])) return k + 1;
    if (name.IsName("/Compatible")) return 1;
  }
  return 0;
}

// Returns null when /G is no stream or cannot be decoded. The caller has by then set HasSoftMask,
// so that flag can be true while the mask itself is null.
std::shared_ptr<const TContentSoftMask> ReadSoftMask(const CImportedValue& mask) {
  const CImportedValue group = mask.Get("/G");
  std::vector<std::uint8_t> data;
  if (!group.IsStream() || !group.DecodedData(data)) return nullptr;
  auto out = std::make_shared<TContentSoftMask>();
  // Every subtype but /Alpha, a missing one included, counts as a luminosity mask.
  out->Luminosity = !mask.Get("/S").IsName("/Alpha");
  out->Group.Identity = group.Identity();
  if (!data.empty()) out->Group.Pieces.push_back(std::move(data));
  out->Group.HasBBox = ReadBox(group.Get("/BBox"), out->Group.BBox);
  ReadMatrix(group.Get("/Matrix"), out->Group.Matrix);
  out->Group.Resources = std::make_shared<CValueResources>(group.Get("/Resources"));
  CValueResources::ReadGroup(group.Get("/Group"), out->Group);
  out->Backdrop = mask.Get("/BC").Numbers(32);
  const CImportedValue transfer = mask.Get("/TR");
  if (!transfer.IsNone() && !transfer.IsName("/Identity")) {
    TFunctionList owned;
    IPDFFunction* f = BuildImportedFunction(transfer, 1, 1, owned);
    // An unusable function does not discard the mask: the error is recorded and the table stays
    // empty.
    if (!f) out->TransferError = kErrFunctionUnusable;
    if (f) {
      // The function is sampled into a table, so nothing needs f once owned goes out of scope.
      // Entry i holds the result for i / 255: entry 51 is the function at 0.2, turned into a byte.
      out->Transfer.resize(256);
      for (int i = 0; i < 256; ++i) {
        const float in = float(i) / 255.0f;
        float v = 0;
        f->Evaluate(&in, 1, &v, 1);
        out->Transfer[std::size_t(i)] = ColorByte(v);
      }
    }
  }
  return out;
}

} // namespace

// Absent entries get marker values outside the normal range, such as -1 for widths and alphas and
// 0x7FFFFFFF for integers and flags, so that "not set" stays distinct from a real 0.
void CValueResources::ReadExtGState(const CImportedValue& gs, TContentExtGState& out) {
  out.BlendMode = BlendModeOf(gs.Get("/BM"));
  out.LineWidth = static_cast<float>(gs.Get("/LW").Number(-1));
  out.LineCap = ResourceInt(gs.Get("/LC").Number(0x7FFFFFFF), 0x7FFFFFFF);
  out.LineJoin = ResourceInt(gs.Get("/LJ").Number(0x7FFFFFFF), 0x7FFFFFFF);
  out.MiterLimit = static_cast<float>(gs.Get("/ML").Number(0));
  out.RenderingIntent = RenderingIntentOf(gs.Get("/RI").Name());
  out.StrokeAlpha = static_cast<float>(gs.Get("/CA").Number(-1));
  out.FillAlpha = static_cast<float>(gs.Get("/ca").Number(-1));
  // /D [[lengths] phase]
  const CImportedValue dash = gs.Get("/D");
  // For [[3 2] 1] the lengths are 3 and 2 and the phase is 1. An empty inner array still sets
  // HasDash, since [[] 0] asks for a solid line.
  if (dash.IsArray() && dash.Count() == 2 && dash.At(0).IsArray() && dash.At(1).IsNumber()) {
    out.HasDash = true;
    out.DashArray = dash.At(0).Numbers();
    out.DashPhase = static_cast<float>(dash.At(1).Number(0));
  }
  auto flag = [&gs](const char* key) {
    const CImportedValue v = gs.Get(key);
    return v.IsNone() ? 0x7FFFFFFF : (v.Bool(false) ? 1 : 0);
  };
  out.AlphaIsShape = flag("/AIS");
  out.AutoStrokeAdjust = flag("/SA");
  out.TextKnockout = flag("/TK");
  out.Flatness = static_cast<float>(gs.Get("/FL").Number(-1));
  out.Smoothness = static_cast<float>(gs.Get("/SM").Number(-1));
  out.BlackGeneration = !gs.Get("/BG").IsNone();
  out.BlackGeneration2 = !gs.Get("/BG2").IsNone();
  out.Halftone = !gs.Get("/HT").IsNone();
  out.UnderColorRemoval = !gs.Get("/UCR").IsNone();
  out.UnderColorRemoval2 = !gs.Get("/UCR2").IsNone();
  const CImportedValue tr = gs.Get("/TR"), tr2 = gs.Get("/TR2");
  // Counts functions: 0 without the entry, 1 for a single value, and the array length otherwise,
  // so four for one function per CMYK component.
  out.TransferCount = tr.IsNone() ? 0 : (tr.IsArray() ? static_cast<std::int32_t>(tr.Count()) : 1);
  out.Transfer2Count = tr2.IsNone() ? 0 : (tr2.IsArray() ? static_cast<std::int32_t>(tr2.Count()) : 1);
  const CImportedValue mask = gs.Get("/SMask");
  // An absent /SMask leaves both flags false, while /None sets only SoftMaskNone, because it
  // switches off a mask set earlier.
  out.HasSoftMask = !mask.IsNone() && !mask.IsName("/None");
  out.SoftMaskNone = mask.IsName("/None");
  if (mask.IsDict()) out.SoftMask = ReadSoftMask(mask);
}

void CValueResources::ReadGroup(const CImportedValue& group, TNestedContent& form) {
  form.TransparencyGroup = group.IsDict() && group.Get("/S").IsName("/Transparency");
  form.Isolated = form.TransparencyGroup && group.Get("/I").Bool(false);
  form.Knockout = form.TransparencyGroup && group.Get("/K").Bool(false);
  // Stays -1 when there is no transparency group or its /CS cannot be read. Otherwise the
  // component count alone decides, so a three-component ICC space counts as RGB.
  form.GroupFamily = -1;
  CImportedColorSpace space;
  if (form.TransparencyGroup && space.Read(group.Get("/CS"))) {
    const std::int32_t n = space.Components();
    form.GroupFamily = n == 4 ? esDeviceCMYK : (n == 1 ? esDeviceGray : esDeviceRGB);
  }
}

// The early failures leave content untouched, but a missing /BBox is reported only after the other
// fields are filled. Use content only when the result is true.
bool CValueResources::ReadTilingPattern(const CImportedValue& pattern, TNestedContent& content) {
  if (!pattern.IsStream() || pattern.Get("/PatternType").Number(0) != 1) return false;
  std::vector<std::uint8_t> data;
  if (!pattern.DecodedData(data)) return false;
  content.Identity = pattern.Identity();
  if (!data.empty()) content.Pieces.push_back(std::move(data));
  content.HasBBox = ReadBox(pattern.Get("/BBox"), content.BBox);
  ReadMatrix(pattern.Get("/Matrix"), content.Matrix);
  content.PaintType = ResourceInt(pattern.Get("/PaintType").Number(1), 1) == 2 ? 2 : 1;
  content.XStep = pattern.Get("/XStep").Number(0);
  content.YStep = pattern.Get("/YStep").Number(0);
  content.Resources = std::make_shared<CValueResources>(pattern.Get("/Resources"));
  return content.HasBBox;
}

CImportedValue CValueResources::Entry(const char* category, const char* name) const {
  return name ? m_Resources.Get(category).Get(name) : CImportedValue();
}

bool CValueResources::ExtGState(const char* name, TContentExtGState& out) {
  const CImportedValue gs = Entry("/ExtGState", name);
  if (!gs.IsDict()) return false;
  ReadExtGState(gs, out);
  return true;
}

// Anything that is no stream, has another subtype, or is a form that cannot be decoded gives
// xkNone. Image data is not decoded here.
TXObjectKind CValueResources::XObject(const char* name, TNestedContent& form, TContentImage& image, bool& hidden) {
  hidden = false;
  const CImportedValue x = Entry("/XObject", name);
  const CPDFImportedObject* stream = x.Stream();
  if (!stream) return xkNone;
  if (x.Get("/Subtype").IsName("/Image")) {
    image.Identity = stream;
    image.Resource = const_cast<CPDFImportedObject*>(stream);
    image.Width = ResourceInt(x.Get("/Width").Number(0), 0);
    image.Height = ResourceInt(x.Get("/Height").Number(0), 0);
    image.ImageMask = x.Get("/ImageMask").Bool(false);
    // A stencil mask has one bit per sample whatever its dictionary says.
    image.BitsPerComponent = image.ImageMask ? 1 : ResourceInt(x.Get("/BitsPerComponent").Number(8), 8);
    return xkImage;
  }
  if (!x.Get("/Subtype").IsName("/Form")) return xkNone;
  std::vector<std::uint8_t> data;
  if (!x.DecodedData(data)) return xkNone;
  form.Identity = stream;
  if (!data.empty()) form.Pieces.push_back(std::move(data));
  form.HasBBox = ReadBox(x.Get("/BBox"), form.BBox);
  ReadMatrix(x.Get("/Matrix"), form.Matrix);
  ReadGroup(x.Get("/Group"), form);
  const CImportedValue own = x.Get("/Resources");
  // A form without its own /Resources uses those of the content that shows it.
  form.Resources = std::make_shared<CValueResources>(own.IsDict() ? own : m_Resources);
  return xkForm;
}

std::int32_t CValueResources::Pattern(const char* name, TNestedContent& content) {
  const CImportedValue p = Entry("/Pattern", name);
  // Tiling is tried first; a type 2 pattern fails there before content is changed.
  if (ReadTilingPattern(p, content)) return 1;
  // Shading patterns of plain copies have no document object of their
  // own: the renderer paints them from the value.
  if (!p.IsDict() || p.Get("/PatternType").Number(0) != 2 || !p.Get("/Shading").IsDict()) return 0;
  content.Identity = p.Identity();
  content.ShadingPattern = p;
  ReadShadingInfo(p.Get("/Shading"), content.Shading);
  content.PatternState = ReadPatternState(p);
  return 2;
}

std::shared_ptr<const TContentExtGState> CValueResources::ReadPatternState(const CImportedValue& pattern) {
  const CImportedValue gs = pattern.Get("/ExtGState");
  if (!gs.IsDict()) return nullptr;
  auto state = std::make_shared<TContentExtGState>();
  ReadExtGState(gs, *state);
  return state;
}

bool CValueResources::ShadingInfo(const char* name, TContentShading& out) {
  return ReadShadingInfo(ShadingValue(name), out);
}

bool CValueResources::Shading(const char* name) { return Entry("/Shading", name).IsDict(); }

// Null for a shading that is a plain dictionary; ShadingInfo reads that kind by value.
DOCDRV::CBaseResource* CValueResources::ShadingObject(const char* name) {
  // Streams (the mesh shadings) are objects of their own.
  return const_cast<CPDFImportedObject*>(Entry("/Shading", name).Stream());
}

} // namespace Tarvoni
