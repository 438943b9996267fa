// The parts of a 3D view of an import file the engine has objects for: the
// background, the projection, the rendering mode, the node list and the
// overlay form. A part whose dictionary holds entries none of them can
// write is kept as it was read.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "tarvoni/annotations/media/pdf_3d_types.h"
#include "tarvoni/annotations/media/pdf_3d_view.h"
#include "tarvoni/annotations/media/pdf_rich_media.h"
#include "tarvoni/colour/pdf_color_value.h"
#include "tarvoni/import/navigation/nav_import_keys.h"
#include "tarvoni/import/pdf_file.h"

namespace Tarvoni {

using namespace NavImport;

namespace {

// A finite number of a value, or false.
bool FiniteNumber(CPDFParsedObj* value, float& out) {
  if (!IsNumber(value) || !std::isfinite(AsNumber(value))) return false;
  out = static_cast<float>(AsNumber(value));
  return true;
}

// Whether every key of the dictionary is one of the keys given.
bool OnlyKeys(CPDFParsedDict* dict, std::initializer_list<const char*> keys) {
  for (CPDFParsedObj* e = dict->First; e; e = e->Next) {
    if (!e->Key) continue;
    bool known = false;
    for (const char* key : keys) known = known || KeyIs(e, key);
    if (!known) return false;
  }
  return true;
}

} // namespace

bool CPDFFile::Import3DViewPart(CPDFParsedObj* entry, CPDF3DView& view) {
  CPDFParsedObj* value = Target(entry, false);
  if (KeyIs(entry, "/BG")) {
    CPDFParsedDict* dict = AsDict(value);
    if (!dict || view.BG || !OnlyKeys(dict, {"/Type", "/Subtype", "/CS", "/C", "/EA"})) return false;
    auto bg = std::make_unique<T3DBackground>();
    std::int32_t kind = esDeviceRGB;
    CPDFParsedObj* cs = Target(FindKey(dict->First, "/CS", 3), false);
    // The background leaves out the values a reader assumes (RGB, /EA
    // false); a file that gives them is kept as read.
    if (cs) {
      if (NameIs(cs, "/DeviceCMYK")) kind = esDeviceCMYK;
      else if (NameIs(cs, "/DeviceGray")) kind = esDeviceGray;
      else return false;
    }
    CPDFParsedObj* ea = Target(FindKey(dict->First, "/EA", 3), false);
    if (ea && !AsBool(ea, false)) return false;
    bg->Color.InitDevice(kind);
    const std::int32_t comps = kind == esDeviceCMYK ? 4 : kind == esDeviceGray ? 1 : 3;
    float c[4] = {1, 1, 1, 1};
    // White unless the colour says otherwise; a colour of another size is
    // no colour of the space.
    if (CPDFParsedObj* color = Target(FindKey(dict->First, "/C", 2), false)) {
      if (ReadNumbers(color, c, 4) != comps) return false;
    } else if (kind == esDeviceCMYK) {
      c[0] = c[1] = c[2] = c[3] = 0;
    }
    bg->Color.NumComps = comps;
    for (std::int32_t i = 0; i < comps; ++i) bg->Color.Comps[i] = c[i];
    bg->EntireAnnot = AsBool(ea, false);
    if (const char* subtype = AsName(Target(FindKey(dict->First, "/Subtype", 8), false)); subtype && subtype[1])
      bg->Subtype = subtype + 1;
    view.BG = std::move(bg);
    return true;
  }
  if (KeyIs(entry, "/RM")) {
    if (view.RM) return false;
    view.RM = Import3DRenderingMode(AsDict(value));
    return view.RM != nullptr;
  }
  if (KeyIs(entry, "/P")) {
    CPDFParsedDict* dict = AsDict(value);
    if (!dict || view.Projection) return false;
    auto projection = std::make_unique<CPDF3DProjection>();
    CPDFParsedObj* subtype = Target(FindKey(dict->First, "/Subtype", 8), false);
    if (NameIs(subtype, "/P")) projection->Kind = pt3DPerspective;
    else if (!NameIs(subtype, "/O")) return false;
    CPDFParsedObj* cs = Target(FindKey(dict->First, "/CS", 3), false);
    projection->ClippingStyle = NameIs(cs, "/XNF") ? 1 : 0;
    for (CPDFParsedObj* k = dict->First; k; k = k->Next) {
      if (!k->Key || KeyIs(k, "/Type") || KeyIs(k, "/Subtype")) continue;
      CPDFParsedObj* v = Target(k, false);
      float number = 0;
      // The far and near planes are written with the explicit clipping
      // style only; with the automatic one they stay as read.
      const bool explicitPlanes = projection->ClippingStyle == 1;
      if (KeyIs(k, "/FOV") && FiniteNumber(v, number) && number != 0) projection->FOV = number;
      else if (KeyIs(k, "/OB") && AsName(v) && AsName(v)[1]) projection->OB = AsName(v) + 1;
      else if (KeyIs(k, "/OS") && FiniteNumber(v, number) && number != 0) projection->OS = number;
      else if (KeyIs(k, "/F") && explicitPlanes && FiniteNumber(v, number) && number != 0) projection->Far = number;
      else if (KeyIs(k, "/N") && explicitPlanes && FiniteNumber(v, number) && number != 0) projection->Near = number;
      else if (KeyIs(k, "/CS") && explicitPlanes) continue;
      else if (KeyIs(k, "/PS") && Read3DProjScale(v, projection->Scale)) continue;
      else AddExtraEntry(k, *projection);
    }
    view.Projection = std::move(projection);
    return true;
  }
  if (KeyIs(entry, "/NA")) {
    CPDFParsedArray* list = AsArray(value);
    if (!list || !view.Nodes.empty()) return false;
    for (CPDFParsedObj* k = list->First; k; k = k->Next) {
      CPDFParsedDict* node = AsDict(Target(k, false));
      if (!node) return false;
    }
    for (CPDFParsedObj* k = list->First; k; k = k->Next) view.Nodes.push_back(Import3DNode(AsDict(Target(k, false))));
    return true;
  }
  if (KeyIs(entry, "/O")) {
    if (view.Overlay) return false;
    view.Overlay = ImportAppearanceStream(entry);
    return view.Overlay != nullptr;
  }
  return false;
}

bool CPDFFile::Read3DProjScale(CPDFParsedObj* value, std::unique_ptr<T3DProjScale>& slot) {
  if (slot) return false;
  auto scale = std::make_unique<T3DProjScale>();
  float number = 0;
  if (FiniteNumber(value, number)) {
    scale->Value = number;
  } else if (NameIs(value, "/W")) {
    scale->Kind = st3DWidth;
  } else if (NameIs(value, "/H")) {
    scale->Kind = st3DHeight;
  } else if (NameIs(value, "/Min")) {
    scale->Kind = st3DMin;
  } else if (NameIs(value, "/Max")) {
    scale->Kind = st3DMax;
  } else {
    return false;
  }
  slot = std::move(scale);
  return true;
}

std::unique_ptr<CPDF3DRenderingMode> CPDFFile::Import3DRenderingMode(CPDFParsedDict* dict) {
  if (!dict) return nullptr;
  const char* subtype = AsName(Target(FindKey(dict->First, "/Subtype", 8), false));
  if (!subtype) return nullptr;
  auto mode = std::make_unique<CPDF3DRenderingMode>();
  // A mode the engine has no constant for is kept as it was read.
  mode->Mode = -1;
  for (std::int32_t m = rmBoundingBox; m <= rmWireframe; ++m)
    if (std::strcmp(subtype + 1, RenderingModeName(m)) == 0) mode->Mode = m;
  if (mode->Mode < 0) return nullptr;
  for (CPDFParsedObj* k = dict->First; k; k = k->Next) {
    if (!k->Key || KeyIs(k, "/Type") || KeyIs(k, "/Subtype")) continue;
    // Values the mode leaves out when written (its defaults) stay as read.
    float number = 0;
    if (KeyIs(k, "/CV") && FiniteNumber(Target(k, false), number) && number != mode->CreaseValue)
      mode->CreaseValue = number;
    else if (KeyIs(k, "/O") && FiniteNumber(Target(k, false), number) && number != mode->Opacity)
      mode->Opacity = number;
    else AddExtraEntry(k, *mode);
  }
  return mode;
}

std::unique_ptr<CPDF3DNode> CPDFFile::Import3DNode(CPDFParsedDict* dict) {
  auto node = std::make_unique<CPDF3DNode>();
  node->SetUsed();
  for (CPDFParsedObj* k = dict->First; k; k = k->Next) {
    if (!k->Key || KeyIs(k, "/Type")) continue;
    CPDFParsedObj* v = Target(k, false);
    float number = 0;
    if (KeyIs(k, "/N") && v && v->Type() == potString) {
      ReadText(v, node->Name);
    } else if (KeyIs(k, "/O") && FiniteNumber(v, number) && number != node->Opacity) {
      node->Opacity = number;
    } else if (KeyIs(k, "/V") && v && v->Type() == potBool) {
      node->Visibility = AsBool(v, false) ? 1 : 0;
    } else if (KeyIs(k, "/M") && !node->Matrix) {
      float values[13];
      if (ReadNumbers(v, values, 13) != 12) {
        AddExtraEntry(k, *node);
        continue;
      }
      node->Matrix.reset(new float[12]);
      std::memcpy(node->Matrix.get(), values, sizeof(float) * 12);
    } else if (KeyIs(k, "/Data") && v && v->Type() == potString && !node->Data) {
      node->Data = std::make_unique<CPDFStringObj>();
      node->Data->SetUsed();
      ReadText(v, *node->Data);
    } else if (KeyIs(k, "/Instance") && !node->Instance && (node->Instance = ImportRichMediaInstance(k))) {
      continue;
    } else if (KeyIs(k, "/RM") && !node->RM && (node->RM = Import3DRenderingMode(AsDict(v)))) {
      continue;
    } else {
      AddExtraEntry(k, *node);
    }
  }
  return node;
}

} // namespace Tarvoni
