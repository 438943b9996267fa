// The parts of a 3D view of an import file the engine has objects for: the
// background, the projection, the rendering mode, the node list, the cross
// sections and the overlay form. Keys a part's object has no member for
// are kept as its extra entries.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/drv_object_types.h"
#include "tarvoni/annotations/media/pdf_3d_types.h"
#include "tarvoni/annotations/media/pdf_3d_view.h"
#include "tarvoni/annotations/media/pdf_rich_media.h"
#include "tarvoni/colour/pdf_color_value.h"
#include "tarvoni/colour/pdf_colorspace.h"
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

} // namespace

bool CPDFFile::Import3DViewPart(CPDFParsedObj* entry, CPDF3DView& view) {
  CPDFParsedObj* value = Target(entry, false);
  if (KeyIs(entry, "/BG")) {
    CPDFParsedDict* dict = AsDict(value);
    if (!dict || !dict->First || view.BG) return false;
    view.BG = Import3DBackground(dict);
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
      else if (KeyIs(k, "/OS")) {
        // The scale is always written (1 when not set): an unusable one is
        // dropped rather than kept beside it as a second /OS.
        if (FiniteNumber(v, number) && number != 0) projection->OS = number;
      }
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
    // Each node is a dictionary with entries; other elements name no node.
    for (CPDFParsedObj* k = list->First; k; k = k->Next) {
      CPDFParsedDict* node = AsDict(Target(k, false));
      if (node && node->First) view.Nodes.push_back(Import3DNode(node));
    }
    return true;
  }
  if (KeyIs(entry, "/SA")) {
    CPDFParsedArray* list = AsArray(value);
    if (!list || !view.CrossSections.empty()) return false;
    for (CPDFParsedObj* k = list->First; k; k = k->Next) {
      CPDFParsedDict* section = AsDict(Target(k, false));
      if (section) view.CrossSections.push_back(Import3DCrossSection(section));
    }
    return !view.CrossSections.empty();
  }
  if (KeyIs(entry, "/O")) {
    if (view.Overlay) return false;
    view.Overlay = ImportAppearanceStream(entry);
    return view.Overlay != nullptr;
  }
  return false;
}

std::unique_ptr<CPDF3DBackground> CPDFFile::Import3DBackground(CPDFParsedDict* dict) {
  auto bg = std::make_unique<CPDF3DBackground>();
  bg->SetUsed();
  float numbers[kMaxColorComps];
  std::int32_t count = 0;
  std::int32_t device = -1;            // a device family named by /CS
  IPDFColorSpace* space = nullptr;     // any other space of /CS
  CPDFParsedObj* keptSpace = nullptr;  // a /CS the engine cannot take
  CPDFParsedObj* colour = nullptr;
  for (CPDFParsedObj* k = dict->First; k; k = k->Next) {
    if (!k->Key) continue;
    CPDFParsedObj* v = Target(k, false);
    if (KeyIs(k, "/C") && !colour) {
      colour = k;
      count = ReadNumbers(v, numbers, kMaxColorComps);
    } else if (KeyIs(k, "/CS") && device < 0 && !space && !keptSpace) {
      // A device family under another name (/CalCMYK) is written by its own.
      const char* name = RenamedDeviceFamily(k);
      if (!name && (NameIs(v, "/DeviceRGB") || NameIs(v, "/DeviceCMYK") || NameIs(v, "/DeviceGray")))
        name = AsName(v);
      if (name) {
        device = std::strcmp(name, "/DeviceCMYK") == 0  ? esDeviceCMYK
                 : std::strcmp(name, "/DeviceGray") == 0 ? esDeviceGray
                                                          : esDeviceRGB;
        continue;
      }
      // Any other space is the engine's like the spaces of pages.
      auto* imported = dynamic_cast<IPDFColorSpace*>(ImportTypedObject(k, DOCDRV::otColorSpace, 0));
      const std::int32_t n = imported ? imported->GetNumComponents() : 0;
      if (imported && !imported->IsDeviceSpace() && imported->Kind() != esPattern && n > 0 && n <= kMaxColorComps)
        space = imported;
      else
        keptSpace = k;
    } else if (KeyIs(k, "/EA") && v && v->Type() == potBool) {
      bg->EntireAnnot = AsBool(v, false);
      bg->EntireAnnotGiven = true;
    } else if (KeyIs(k, "/Subtype") && AsName(v) && AsName(v)[1]) {
      bg->Subtype = AsName(v) + 1;
    }
    // /Type and every other key are not kept: a background has no others.
  }
  // White in DeviceRGB unless the numbers of /C say otherwise.
  bg->Color.InitDevice(esDeviceRGB);
  for (std::int32_t i = 0; i < 3; ++i) bg->Color.Comps[i] = 1.0f;
  if (keptSpace) {
    // A space the engine cannot read (a pattern space, or damaged) stays as
    // the file wrote it, and so does its colour: the colour is only right
    // in that space.
    AddExtraEntry(keptSpace, *bg);
    if (colour) AddExtraEntry(colour, *bg);
    return bg;
  }
  if (count <= 0) return bg;
  if (device < 0 && !space) {
    // Without /CS the number of values names the device family; another
    // count leaves the background white.
    device = count == 1 ? esDeviceGray : count == 3 ? esDeviceRGB : count == 4 ? esDeviceCMYK : -1;
    if (device < 0) return bg;
  } else {
    bg->SpaceGiven = true;
  }
  if (space) {
    bg->Space = space;
    bg->Color.InitFromColorSpace(space);
  } else {
    bg->Color.InitDevice(device);
    // The start of a colour of the family, as for any other space.
    if (device == esDeviceCMYK)
      for (std::int32_t i = 0; i < 4; ++i) bg->Color.Comps[i] = 1.0f;
  }
  // The given values; a space with more components keeps its start values
  // for the missing ones, extra values are not used.
  for (std::int32_t i = 0; i < count && i < bg->Color.NumComps; ++i) bg->Color.Comps[i] = numbers[i];
  return bg;
}

namespace {

// A colour array of a cross section, [/DeviceRGB r g b] and the other
// device families; false for another space or a wrong number of values.
bool ReadSectionColor(CPDFParsedObj* value, T3DSectionColor& out) {
  CPDFParsedArray* array = AsArray(value);
  if (!array || !array->First) return false;
  const char* family = AsName(array->First);
  const std::int32_t kind = !family ? -1
                            : std::strcmp(family, "/DeviceRGB") == 0  ? esDeviceRGB
                            : std::strcmp(family, "/DeviceCMYK") == 0 ? esDeviceCMYK
                            : std::strcmp(family, "/DeviceGray") == 0 ? esDeviceGray
                                                                      : -1;
  if (kind < 0) return false;
  const std::int32_t n = kind == esDeviceCMYK ? 4 : kind == esDeviceGray ? 1 : 3;
  float c[4] = {0, 0, 0, 0};
  std::int32_t count = 0;
  for (CPDFParsedObj* e = array->First->Next; e; e = e->Next) {
    float number = 0;
    if (count >= n || !FiniteNumber(e, number)) return false;
    c[count++] = number;
  }
  if (count != n) return false;
  out.Kind = kind;
  for (std::int32_t i = 0; i < 4; ++i) out.Comps[i] = c[i];
  return true;
}

} // namespace

std::unique_ptr<CPDF3DCrossSection> CPDFFile::Import3DCrossSection(CPDFParsedDict* dict) {
  auto section = std::make_unique<CPDF3DCrossSection>();
  section->SetUsed();
  for (CPDFParsedObj* k = dict->First; k; k = k->Next) {
    if (!k->Key || KeyIs(k, "/Type")) continue;
    CPDFParsedObj* v = Target(k, false);
    bool read = false;
    if (KeyIs(k, "/C")) {
      float c[4];
      bool finite = ReadNumbers(v, c, 4) == 3;  // a fourth value shows a point of another size
      for (int i = 0; finite && i < 3; ++i) finite = std::isfinite(c[i]);
      if (finite) std::memcpy(section->Center, c, sizeof section->Center);
      read = finite;
    } else if (KeyIs(k, "/O")) {
      // Three elements, one of them null: the axis the plane does not turn about.
      std::vector<float> numbers;
      std::int32_t axis = -1;
      bool ok = AsArray(v) != nullptr;
      for (CPDFParsedObj* e = ok ? AsArray(v)->First : nullptr; ok && e; e = e->Next) {
        CPDFParsedObj* element = Target(e, false);
        float run[4];
        if (element && element->Type() == potNull && axis < 0) {
          axis = static_cast<std::int32_t>(numbers.size());
          numbers.push_back(0);
        } else if (element && (element->Type() == potIntArray || element->Type() == potRealArray)) {
          const std::int32_t n = ReadNumbers(element, run, 4);
          numbers.insert(numbers.end(), run, run + n);
        } else {
          ok = FiniteNumber(element, run[0]);
          numbers.push_back(run[0]);
        }
        ok = ok && numbers.size() <= 3;
      }
      read = ok && numbers.size() == 3 && axis >= 0;
      for (int i = 0; read && i < 3; ++i) read = std::isfinite(numbers[i]);
      if (read) {
        std::memcpy(section->Orientation, numbers.data(), sizeof section->Orientation);
        section->OrientationAxis = axis;
      }
    } else if (KeyIs(k, "/PO")) {
      read = FiniteNumber(v, section->PlaneOpacity);
    } else if (KeyIs(k, "/PC")) {
      read = ReadSectionColor(v, section->PlaneColor);
    } else if (KeyIs(k, "/IV") || KeyIs(k, "/ST")) {
      read = v && v->Type() == potBool;
      if (read && KeyIs(k, "/IV")) section->IntersectionVisible = AsBool(v, false);
      else if (read) section->ShowTransparent = AsBool(v, false) ? 1 : 0;
    } else if (KeyIs(k, "/IC")) {
      read = ReadSectionColor(v, section->IntersectionColor);
    }
    // A value of another form stays as read, in place of the member.
    if (!read) AddExtraEntry(k, *section);
  }
  return section;
}

bool CPDFFile::Read3DProjScale(CPDFParsedObj* value, std::unique_ptr<T3DProjScale>& slot) {
  if (slot) return false;
  // A scale that names no kind the engine knows is the width, as viewers
  // take it.
  auto scale = std::make_unique<T3DProjScale>();
  scale->Kind = st3DWidth;
  scale->Value = 1.0f;
  float number = 0;
  if (FiniteNumber(value, number)) {
    scale->Kind = st3DValue;
    scale->Value = number;
  } else if (NameIs(value, "/H")) {
    scale->Kind = st3DHeight;
  } else if (NameIs(value, "/Min")) {
    scale->Kind = st3DMin;
  } else if (NameIs(value, "/Max")) {
    scale->Kind = st3DMax;
  }
  slot = std::move(scale);
  return true;
}

std::unique_ptr<CPDF3DRenderingMode> CPDFFile::Import3DRenderingMode(CPDFParsedDict* dict) {
  if (!dict || !dict->First) return nullptr;
  const char* subtype = AsName(Target(FindKey(dict->First, "/Subtype", 8), false));
  auto mode = std::make_unique<CPDF3DRenderingMode>();
  // Without a subtype the mode is solid, the default of viewers; a mode the
  // engine has no constant for is kept as it was read.
  if (subtype) {
    mode->Mode = -1;
    for (std::int32_t m = rmBoundingBox; m <= rmWireframe; ++m)
      if (std::strcmp(subtype + 1, RenderingModeName(m)) == 0) mode->Mode = m;
    if (mode->Mode < 0) return nullptr;
  }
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
    } else if (KeyIs(k, "/M")) {
      // The first twelve numbers are the node's transformation; a shorter
      // list gives none and is not written back, as viewers would refuse it.
      float values[12];
      if (!node->Matrix && ReadNumbers(v, values, 12) == 12) {
        node->Matrix.reset(new float[12]);
        std::memcpy(node->Matrix.get(), values, sizeof values);
      }
    } else if (KeyIs(k, "/Data") && v && (v->Type() == potString || v->Type() == potStream) && !node->Data) {
      // A string or a stream; the engine writes a long text as a stream.
      node->Data = std::make_unique<CPDFStringObj>();
      node->Data->SetUsed();
      if (!ReadScript(k, *node->Data) && v->Type() == potStream) {
        // A stream that cannot be decoded stays as it was read.
        node->Data.reset();
        AddExtraEntry(k, *node);
      }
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
