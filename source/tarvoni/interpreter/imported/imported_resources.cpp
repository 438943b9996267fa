/*
 * Answers the content interpreter's resource lookups from the parsed objects of an opened file. A
 * lookup by name goes through Entry, which opens the resource dictionary and then the category,
 * and the entry found is turned into the interpreter's own structures. References, dictionaries,
 * arrays, streams and fonts are read inside Guarded, so a damaged object becomes a null, zero or
 * empty result and the lookup goes on. Forms and tiling patterns with their own /Resources get a
 * further CImportedResources on the same file and font importer. Optional content is decided from
 * the catalog's default configuration.
 */
#include "tarvoni/interpreter/imported/imported_resources.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "foundation/drv_exception.h"
#include "tarvoni/colour/pdf_color_value.h"
#include "tarvoni/fonts/imported/pdf_font_importer.h"
#include "tarvoni/import/pdf_file.h"
#include "tarvoni/reader/pdf_parsed_obj.h"

namespace Tarvoni {

namespace {

// Reads of damaged values give nothing; only memory exhaustion passes.
template <class F>
auto Guarded(F f) -> decltype(f()) {
  // The callable's return type must have a value-initialised form, since that is what a failed
  // read returns. Exceptions of other types are not caught here and reach the caller.
  try {
    return f();
  } catch (const DOCDRV::CDrvException& e) {
    if (e.Code() == DOCDRV::E_OUT_OF_MEMORY) throw;
    // Gives null for a pointer and 0 for a count, so callers need only their ordinary checks for a
    // missing value.
    return decltype(f())();
  }
}

} // namespace

// Keeps references and a raw node pointer and reads nothing yet. The file, its font importer and
// the parsed nodes must outlive this object.
CImportedResources::CImportedResources(CPDFFile& file, CPDFFontImporter& fonts, CPDFParsedObj* resources)
    : m_File(file), m_Fonts(fonts), m_Resources(resources) {}

// A direct node comes back as it is. A reference is loaded on first use and then answered from its
// Resolved field; while that field is null, each call tries the load again.
CPDFParsedObj* CImportedResources::Resolve(CPDFParsedObj* node) {
  if (!node || node->Type() != potReference) return node;
  auto* ref = static_cast<CPDFParsedRef*>(node);
  if (!ref->Resolved) Guarded([&] { return m_File.ResolveObject(ref, false); });
  return ref->Resolved;
}

CPDFParsedDict* CImportedResources::Dict(CPDFParsedObj* node) {
  return Guarded([&] { return m_File.GetDictObject(node, false); });
}

// The text keeps its leading slash and still belongs to the parsed node, so the pointer must not
// be freed or kept longer than the node.
const char* CImportedResources::NameOf(CPDFParsedObj* node) {
  CPDFParsedObj* t = Resolve(node);
  return t && t->Type() == potName ? static_cast<CPDFParsedName*>(t)->Text : nullptr;
}

// Integers and reals are both accepted. The fallback covers a missing node as well as one of
// another type, so a caller that must tell these from a real value passes a number the key would
// not normally hold.
double CImportedResources::Number(CPDFParsedObj* node, double fallback) {
  CPDFParsedObj* t = Resolve(node);
  if (!t) return fallback;
  if (t->Type() == potInteger) return static_cast<CPDFParsedInt*>(t)->Value;
  if (t->Type() == potReal) return static_cast<CPDFParsedReal*>(t)->Value;
  return fallback;
}

// The entry is returned unresolved on purpose: Hidden and ReadContents need the reference itself,
// because the object number is taken from there.
CPDFParsedObj* CImportedResources::Entry(const char* category, const char* name) {
  if (!name || !m_Resources) return nullptr;
  CPDFParsedDict* res = Dict(m_Resources);
  CPDFParsedDict* group = res ? Dict(CPDFFileParser::FindKeyStr(res->First, category)) : nullptr;
  return group ? CPDFFileParser::FindKeyStr(group->First, name) : nullptr;
}

// The importer is given the whole resource value and finds the name itself, so Entry is not used
// for fonts.
DRV_FONT::IFont* CImportedResources::Font(const char* name) {
  if (!m_Resources) return nullptr;
  return Guarded([&] { return m_Fonts.ImportFontResource(m_Resources, name); });
}

// Fields whose keys are absent keep what the caller put in out. A key that is present but not
// numeric writes the fallback of its line, for example -1 for /LW. The result is true for any
// dictionary found, even an empty one.
bool CImportedResources::ExtGState(const char* name, TContentExtGState& out) {
  CPDFParsedDict* gs = Dict(Entry("/ExtGState", name));
  if (!gs) return false;
  for (CPDFParsedObj* e = gs->First; e; e = e->Next) {
    if (!e->Key) continue;
    const std::string key(e->Key, e->KeyLength());
    if (key == "/LW") out.LineWidth = static_cast<float>(Number(e, -1));
    else if (key == "/LC") out.LineCap = ResourceInt(Number(e, 0x7FFFFFFF), 0x7FFFFFFF);
    else if (key == "/LJ") out.LineJoin = ResourceInt(Number(e, 0x7FFFFFFF), 0x7FFFFFFF);
    else if (key == "/ML") out.MiterLimit = static_cast<float>(Number(e, 0));
    else if (key == "/RI") out.RenderingIntent = RenderingIntentOf(NameOf(e));
    else if (key == "/CA") out.StrokeAlpha = static_cast<float>(Number(e, -1));
    else if (key == "/ca") out.FillAlpha = static_cast<float>(Number(e, -1));
    else if (key == "/SMask") out.HasSoftMask = NameOf(e) == nullptr || std::strcmp(NameOf(e), "/None") != 0;
    else if (key == "/Font") {
      // The value is a pair of font and size: [12 0 R 9.5] imports object 12 and sets FontSize to
      // 9.5. The font element is passed unresolved. An array with fewer than two elements changes
      // nothing.
      CPDFParsedArray* array = Guarded([&] { return m_File.GetArray(e, false); });
      if (array && array->First && array->First->Next) {
        out.Font = Guarded([&] { return m_Fonts.ImportFont(array->First); });
        out.FontSize = static_cast<float>(Number(array->First->Next, 0));
      }
    }
  }
  return true;
}

bool CImportedResources::ColorSpace(const char* name, TContentColorSpace& out) {
  return SpaceOf(Entry("/ColorSpace", name), out);
}

// Accepts a family name or an array whose first element is one. When the result is false, out has
// not been touched.
bool CImportedResources::SpaceOf(CPDFParsedObj* value, TContentColorSpace& out) {
  CPDFParsedObj* entry = Resolve(value);
  if (!entry) return false;
  // Knows the families whose component count follows from the name alone, including the short
  // forms /G, /RGB and /CMYK. The three values set are kind, components and base components.
  auto byName = [&](const char* family, TContentColorSpace& cs) -> bool {
    if (!family) return false;
    const std::string f(family);
    if (f == "/DeviceGray" || f == "/G" || f == "/CalGray") cs = {f == "/CalGray" ? esCalGray : esDeviceGray, 1, 0};
    else if (f == "/DeviceRGB" || f == "/RGB" || f == "/CalRGB") cs = {f == "/CalRGB" ? esCalRGB : esDeviceRGB, 3, 0};
    else if (f == "/DeviceCMYK" || f == "/CMYK") cs = {esDeviceCMYK, 4, 0};
    else if (f == "/Lab") cs = {esLab, 3, 0};
    else if (f == "/Pattern") cs = {esPattern, 0, 0};
    else return false;
    return true;
  };
  // A bare name must be a family name; it is not looked up again in the /ColorSpace resources.
  if (entry->Type() == potName) return byName(NameOf(entry), out);
  CPDFParsedArray* array = Guarded([&] { return m_File.GetArray(entry, false); });
  if (!array || !array->First) return false;
  const char* family = NameOf(array->First);
  if (!family) return false;
  const std::string f(family);
  CPDFParsedObj* second = array->First->Next;
  // For arrays such as [/CalRGB dict] the family settles the count and the parameters are not
  // read. [/Pattern /DeviceCMYK] also sets BaseComponents to 4, the number of colour operands an
  // uncoloured pattern takes.
  if (byName(family, out)) {
    if (out.Kind == esPattern && second) {
      TContentColorSpace base;
      const char* baseName = NameOf(second);
      if (baseName && byName(baseName, base)) out.BaseComponents = base.Components;
    }
    return true;
  }
  // Components follow /N of the profile stream: 1 and 4 are kept, and everything else, such as a
  // missing /N or a 2, counts as 3. Kind ends as esICCBased whatever the count.
  if (f == "/ICCBased") {
    CPDFParsedDict* stream = Dict(second);
    const std::int32_t n =
        stream ? ResourceInt(Number(CPDFFileParser::FindKeyStr(stream->First, "/N"), 3), 3) : 3;
    out = {n == 4 ? esDeviceCMYK : (n == 1 ? esDeviceGray : esDeviceRGB), n == 1 || n == 4 ? n : 3, 0};
    out.Kind = esICCBased;
    return true;
  }
  // One component, because a pixel or operand is a single index. XObject looks up the base space
  // itself when it needs the real colour count.
  if (f == "/Indexed" || f == "/I") {
    out = {esIndexed, 1, 0};
    return true;
  }
  if (f == "/Separation") {
    out = {esSeparation, 1, 0};
    return true;
  }
  if (f == "/DeviceN" || f == "/NChannel") {
    CPDFParsedArray* names = Guarded([&] { return m_File.GetArray(second, false); });
    std::int32_t n = 0;
    // One component for each colorant name, so [/Cyan /Spot] gives 2. The count stops at
    // kMaxColorComps, and an empty or unreadable list counts as 1.
    for (CPDFParsedObj* e = names ? names->First : nullptr; e && n < kMaxColorComps; e = e->Next) ++n;
    out = {esDeviceN, n ? n : 1, 0};
    return true;
  }
  return false;
}

// Each stream becomes one piece in array order. A stream that cannot be read or is empty is left
// out and the others are still used, so out may stay empty without any error being reported.
void CImportedResources::ReadContents(CPDFFile& file, CPDFParsedObj* contents, TContentPieces& out) {
  if (!contents) return;
  CPDFParsedArray* array = Guarded([&] { return file.GetArray(contents, false); });
  std::vector<CPDFParsedObj*> nodes;
  if (array) {
    // The limit bounds the work on a damaged or endless list.
    for (CPDFParsedObj* e = array->First; e && nodes.size() < 100000; e = e->Next) nodes.push_back(e);
  } else {
    nodes.push_back(contents);
  }
  for (CPDFParsedObj* node : nodes) {
    CPDFParsedDict* stream = Guarded([&] { return file.GetDictObject(node, false); });
    if (!stream || stream->Type() != potStream) continue;
    // The number comes from the node, not from the resolved stream, because only the reference
    // carries it here. A direct object passes 0.
    const TObjIdent ident{node->Type() == potReference ? static_cast<CPDFParsedRef*>(node)->ObjNum : 0u, 0u};
    std::vector<std::uint8_t> data;
    const std::int64_t n = Guarded([&] { return file.GetStreamData(ident, stream, data); });
    if (n > 0) out.push_back(std::move(data));
  }
}

// Takes the same object twice: ref as written, for its object number, and stream as resolved, for
// its keys. The address of the stream serves as Identity, by which CFormWalk recognises a form it
// has already read.
bool CImportedResources::ReadNested(CPDFParsedObj* ref, CPDFParsedDict* stream, TNestedContent& out) {
  out.Identity = stream;
  ReadContents(m_File, ref, out.Pieces);
  CPDFParsedObj* resources = CPDFFileParser::FindKeyStr(stream->First, "/Resources");
  // Without its own /Resources the member is not set, and CFormWalk then falls back to the
  // resources of the content that draws the form.
  if (resources) out.Resources = std::make_shared<CImportedResources>(m_File, m_Fonts, resources);
  std::vector<float> list;
  // Exactly six numbers are needed; with any other count the matrix already in out stays. The box
  // below follows the same rule with four.
  if (Guarded([&] { return m_File.GetFloatList(CPDFFileParser::FindKeyStr(stream->First, "/Matrix"), list); }) == 6)
    for (int i = 0; i < 6; ++i) out.Matrix[i] = list[static_cast<std::size_t>(i)];
  if (Guarded([&] { return m_File.GetFloatList(CPDFFileParser::FindKeyStr(stream->First, "/BBox"), list); }) == 4) {
    for (int i = 0; i < 4; ++i) out.BBox[i] = list[static_cast<std::size_t>(i)];
    out.HasBBox = true;
  }
  if (CPDFParsedDict* group = Dict(CPDFFileParser::FindKeyStr(stream->First, "/Group"))) {
    const char* subtype = NameOf(CPDFFileParser::FindKeyStr(group->First, "/S"));
    auto flag = [&](const char* key) {
      CPDFParsedObj* v = Resolve(CPDFFileParser::FindKeyStr(group->First, key));
      return v && v->Type() == potBool && static_cast<CPDFParsedBool*>(v)->Value != 0;
    };
    out.TransparencyGroup = subtype && std::strcmp(subtype, "/Transparency") == 0;
    out.Isolated = flag("/I");
    out.Knockout = flag("/K");
  }
  return true;
}

// Pass the value unresolved: groups are matched by object number, and a direct dictionary has none
// and matches no list. Without a group or a default configuration the content is visible.
bool CImportedResources::Hidden(CPDFParsedObj* oc) {
  CPDFParsedDict* group = Dict(oc);
  if (!group) return false;
  // The default configuration decides: groups listed under /OFF are off,
  // and with /BaseState /OFF every group not listed under /ON.
  CPDFParsedDict* catalog = m_File.Catalog();
  CPDFParsedDict* props = catalog ? Dict(CPDFFileParser::FindKeyStr(catalog->First, "/OCProperties")) : nullptr;
  CPDFParsedDict* config = props ? Dict(CPDFFileParser::FindKeyStr(props->First, "/D")) : nullptr;
  if (!config) return false;
  const std::uint32_t objNum = oc->Type() == potReference ? static_cast<CPDFParsedRef*>(oc)->ObjNum : 0;
  auto listed = [&](const char* key) {
    CPDFParsedArray* list =
        Guarded([&] { return m_File.GetArray(CPDFFileParser::FindKeyStr(config->First, key), false); });
    for (CPDFParsedObj* e = list ? list->First : nullptr; e && objNum; e = e->Next)
      if (e->Type() == potReference && static_cast<CPDFParsedRef*>(e)->ObjNum == objNum) return true;
    return false;
  };
  const char* base = NameOf(CPDFFileParser::FindKeyStr(config->First, "/BaseState"));
  // With /BaseState /OFF and /ON [12 0 R], group 12 is shown and group 13 is hidden. Without that
  // base state, only groups listed under /OFF are hidden.
  if (base && std::strcmp(base, "/OFF") == 0) return !listed("/ON");
  return listed("/OFF");
}

// Sets hidden for each kind except xkNone, before the kind is decided. Then form is filled for
// xkForm and image for xkImage; the caller must read only the one that belongs to the result.
TXObjectKind CImportedResources::XObject(const char* name, TNestedContent& form, TContentImage& image, bool& hidden) {
  CPDFParsedObj* entry = Entry("/XObject", name);
  CPDFParsedDict* stream = Dict(entry);
  if (!stream || stream->Type() != potStream) return xkNone;
  const char* subtype = NameOf(CPDFFileParser::FindKeyStr(stream->First, "/Subtype"));
  hidden = Hidden(CPDFFileParser::FindKeyStr(stream->First, "/OC"));
  if (subtype && std::strcmp(subtype, "/Form") == 0) {
    ReadNested(entry, stream, form);
    return xkForm;
  }
  if (subtype && std::strcmp(subtype, "/PS") == 0) return xkPostScript;
  // Any other stream is taken as an image, even one without a /Subtype. Numbers that are missing
  // become 0.
  image.Identity = stream;
  image.Width = ResourceInt(Number(CPDFFileParser::FindKeyStr(stream->First, "/Width"), 0), 0);
  image.Height = ResourceInt(Number(CPDFFileParser::FindKeyStr(stream->First, "/Height"), 0), 0);
  image.BitsPerComponent =
      ResourceInt(Number(CPDFFileParser::FindKeyStr(stream->First, "/BitsPerComponent"), 0), 0);
  CPDFParsedObj* mask = Resolve(CPDFFileParser::FindKeyStr(stream->First, "/ImageMask"));
  image.ImageMask = mask && mask->Type() == potBool && static_cast<CPDFParsedBool*>(mask)->Value != 0;
  // Colour components of the image's space: an indexed space counts with its
  // base, a separation as one ink; unknown spaces (JPX data) stay 0.
  TContentColorSpace space;
  CPDFParsedObj* csObj = CPDFFileParser::FindKeyStr(stream->First, "/ColorSpace");
  if (SpaceOf(csObj, space)) {
    image.Components = space.Components;
    // For [/Indexed /DeviceRGB 255 table] SpaceOf has given 1; reading the second element as a
    // space of its own replaces it with 3. If the base cannot be read, the 1 stays.
    if (space.Kind == esIndexed) {
      CPDFParsedArray* array = Guarded([&] { return m_File.GetArray(Resolve(csObj), false); });
      TContentColorSpace base;
      if (array && array->First && array->First->Next && SpaceOf(array->First->Next, base))
        image.Components = base.Components;
    }
  }
  return xkImage;
}

// Returns 0 when there is no such pattern, 1 for a tiling pattern and 2 for the rest. A 2 does not
// promise a readable shading, since the result of ReadShading is not passed on.
std::int32_t CImportedResources::Pattern(const char* name, TNestedContent& content) {
  CPDFParsedObj* entry = Entry("/Pattern", name);
  CPDFParsedDict* dict = Dict(entry);
  if (!dict) return 0;
  const std::int32_t type =
      ResourceInt(Number(CPDFFileParser::FindKeyStr(dict->First, "/PatternType"), 0), 0);
  if (type == 1 && dict->Type() == potStream) {
    ReadNested(entry, dict, content);
    return 1;
  }
  content.Identity = dict;
  ReadShading(Dict(CPDFFileParser::FindKeyStr(dict->First, "/Shading")), content.Shading);
  return 2;
}

bool CImportedResources::Shading(const char* name) { return Dict(Entry("/Shading", name)) != nullptr; }

// A short list is returned as it is, so callers that need a full set must test the size.
std::vector<double> CImportedResources::Numbers(CPDFParsedObj* node, std::size_t max) {
  std::vector<double> out;
  std::vector<float> list;
  if (node && Guarded([&] { return m_File.GetFloatList(node, list); }) > 0)
    for (std::size_t i = 0; i < list.size() && i < max; ++i) out.push_back(list[i]);
  return out;
}

bool CImportedResources::ShadingInfo(const char* name, TContentShading& out) {
  return ReadShading(Dict(Entry("/Shading", name)), out);
}

bool CImportedResources::ReadShading(CPDFParsedDict* dict, TContentShading& out) {
  if (!dict) return false;
  // Clears values left from an earlier shading. A null dictionary returns before this and leaves
  // out unchanged.
  out = TContentShading();
  auto key = [&](const char* k) { return CPDFFileParser::FindKeyStr(dict->First, k); };
  out.ShadingType = ResourceInt(Number(key("/ShadingType"), 0), 0);
  TContentColorSpace space;
  if (SpaceOf(key("/ColorSpace"), space)) {
    out.SpaceKind = space.Kind;
    out.SpaceComponents = space.Components;
  }
  out.Coords = Numbers(key("/Coords"), 6);
  out.Domain = Numbers(key("/Domain"), 4);
  if (CPDFParsedArray* extend = Guarded([&] { return m_File.GetArray(key("/Extend"), false); })) {
    auto flag = [&](CPDFParsedObj* e) {
      CPDFParsedObj* v = Resolve(e);
      return v && v->Type() == potBool && static_cast<CPDFParsedBool*>(v)->Value != 0;
    };
    // Both flags are needed: [true false] extends only the start, and a single element leaves both
    // at their defaults.
    if (extend->First && extend->First->Next) {
      out.ExtendStart = flag(extend->First);
      out.ExtendEnd = flag(extend->First->Next);
    }
  }
  const std::vector<double> box = Numbers(key("/BBox"), 4);
  // Numbers has already cut longer lists to the limit, so the test only turns away short ones. The
  // same holds for the matrix below.
  if (box.size() == 4) {
    out.HasBBox = true;
    for (int i = 0; i < 4; ++i) out.BBox[i] = box[static_cast<std::size_t>(i)];
  }
  const std::vector<double> matrix = Numbers(key("/Matrix"), 6);
  if (matrix.size() == 6)
    for (int i = 0; i < 6; ++i) out.Matrix[i] = matrix[static_cast<std::size_t>(i)];
  return true;
}

// When found is false the name does not stand for optional content, and the true returned only
// means that nothing is hidden by it.
bool CImportedResources::OptionalContentVisible(const char* name, bool& found) {
  CPDFParsedObj* entry = Entry("/Properties", name);
  CPDFParsedDict* dict = Dict(entry);
  const char* type = dict ? NameOf(CPDFFileParser::FindKeyStr(dict->First, "/Type")) : nullptr;
  found = type && (std::strcmp(type, "/OCG") == 0 || std::strcmp(type, "/OCMD") == 0);
  if (!found) return true;
  if (std::strcmp(type, "/OCG") == 0) return !Hidden(entry);
  // A membership dictionary: its visibility expression when it has one,
  // else its policy over its groups.
  CPDFParsedObj* expression = CPDFFileParser::FindKeyStr(dict->First, "/VE");
  if (expression) return Evaluate(expression, 0);
  CPDFParsedObj* ocgs = CPDFFileParser::FindKeyStr(dict->First, "/OCGs");
  const char* policy = NameOf(CPDFFileParser::FindKeyStr(dict->First, "/P"));
  const std::string p = policy ? policy : "/AnyOn";
  CPDFParsedArray* groups = Guarded([&] { return m_File.GetArray(ocgs, false); });
  std::vector<bool> on;
  if (groups) {
    // The groups are passed unresolved, as Hidden needs their object numbers.
    for (CPDFParsedObj* g = groups->First; g && on.size() < 4096; g = g->Next) on.push_back(!Hidden(g));
  } else if (ocgs) {
    on.push_back(!Hidden(ocgs));
  }
  if (on.empty()) return true;
  // With one group on and one off, any is true and all is false: /AnyOn and /AnyOff show the
  // content, /AllOn and /AllOff hide it. An unknown policy acts as /AnyOn.
  const bool any = std::find(on.begin(), on.end(), true) != on.end();
  const bool all = std::find(on.begin(), on.end(), false) == on.end();
  if (p == "/AllOn") return all;
  if (p == "/AnyOff") return !all;
  if (p == "/AllOff") return !any;
  return any;
}

// The depth limit ends expressions that contain themselves. Anything too deep or malformed counts
// as visible.
bool CImportedResources::Evaluate(CPDFParsedObj* node, int depth) {
  if (depth > kMaxExpressionDepth) return true;
  CPDFParsedArray* array = Guarded([&] { return m_File.GetArray(node, false); });
  if (!array) return !Hidden(node);  // a group
  const char* op = array->First ? NameOf(array->First) : nullptr;
  if (!op) return true;
  const std::string o(op);
  if (o == "/Not") return array->First->Next ? !Evaluate(array->First->Next, depth + 1) : true;
  const bool isAnd = o == "/And";
  if (!isAnd && o != "/Or") return true;
  // Starts with the neutral value of the operator, so an /And without operands is visible and an
  // /Or without operands is not. For [/And A [/Not B]] with A on and B off, the result goes from
  // true through true && true to true.
  bool result = isAnd;
  int operands = 0;
  for (CPDFParsedObj* e = array->First->Next; e && operands < 4096; e = e->Next, ++operands) {
    const bool v = Evaluate(e, depth + 1);
    result = isAnd ? (result && v) : (result || v);
  }
  return result;
}

bool CImportedResources::GlyphProcedure(DRV_FONT::IFont*, std::uint8_t, TNestedContent&) {
  // Glyph procedures are run only by drawing receivers, which read Type 3
  // fonts of engine documents.
  return false;
}

} // namespace Tarvoni
