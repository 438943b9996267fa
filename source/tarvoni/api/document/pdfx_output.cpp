#include "tarvoni/api/document/pdfx_output.h"

#include <set>
#include <vector>

#include "foundation/drv_exception.h"
#include "foundation/drv_object_types.h"
#include "tarvoni/api/document/conformance_checks.h"
#include "tarvoni/colour/pdf_colorspace_icc.h"
#include "tarvoni/content/pdf_group.h"
#include "tarvoni/content/pdf_shading.h"
#include "tarvoni/document/imported_value.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_imported_object.h"
#include "tarvoni/document/pdf_output_intent.h"
#include "tarvoni/document/pdf_resources.h"
#include "tarvoni/document/pdf_template.h"
#include "tarvoni/document/pdf_version.h"
#include "tarvoni/images/pdf_image.h"
#include "tarvoni/reader/pdf_file_parser.h"

namespace Tarvoni {
namespace pdfx {

namespace {

// "PDF/X and PDF/A compliant PDF files require an ICC Profile!"
constexpr std::int32_t kPDFXNeedsProfile = DOCDRV::MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 290);
constexpr std::int32_t kPDFXTransparency = conformance::kTransparency;
// "This profile does not support the requied color space!": RGB, CalRGB
// or Lab colour in PDF/X-1a, an RGB printing condition there, or device
// colour of another family than the printing condition's.
constexpr std::int32_t kPDFXColourFamily = DOCDRV::MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 328);
constexpr std::uint32_t kPDFXRGBFamily = 0x1000, kPDFXDeviceRGB = 0x2, kPDFXDeviceCMYK = 0x4;
constexpr int kPDFXFormDepth = 16;

bool HasProfileIntent(CPDFDocument& doc) {
  for (std::int32_t i = 0; i < doc.OutputIntents.Count(); ++i)
    if (doc.OutputIntents[i] && doc.OutputIntents[i]->DestProfile()) return true;
  return false;
}

bool HasTransparencyGroup(const CPDFTemplate& object) {
  if (const DOCDRV::CBaseObject* group = object.Group()) return group->GetTypeCode() == CPDFGroup::kTypeCode;
  // Pages and forms taken over from input files keep their group as read.
  if (CPDFParsedObj* copied = object.FindKey("/Group", 6)) {
    const CImportedValue group = CImportedValue::Of(copied);
    return group.IsDict() && group.Get("/S").IsName("/Transparency");
  }
  return false;
}

// What an object, its resources and the forms and patterns it draws (each
// visited once) use: transparency and the colour families.
struct TPDFXFindings {
  bool Transparency = false;
  std::uint32_t ColorUse = 0;
  // Device colour of content without a default space that gives it a
  // profile: it is printed as the printing condition's own colour.
  bool BareDeviceRGB = false, BareDeviceCMYK = false;
};

void InspectObject(CPDFTemplate& object, std::set<const CPDFTemplate*>& seen, int depth, TPDFXFindings& found) {
  if (depth > kPDFXFormDepth || !seen.insert(&object).second) return;
  if (HasTransparencyGroup(object)) found.Transparency = true;
  for (const CPDFResGroup* g = object.Resources().First(); g; g = g->Next)
    if (conformance::IsTransparentResource(g->Resource)) found.Transparency = true;
  // The resource check of conversions notes colour families; in this
  // mode (no conversion type, no embedding) it changes nothing.
  conformance::TConformanceState state;
  state.Type = conformance::ctNormalize;
  state.Options = conformance::coNoFontEmbedding;
  conformance::TResourceFindings forms;
  conformance::CheckResources(object.Resources(), state, forms);
  const std::uint32_t use = state.ColorUsage | conformance::ContentColorUse(object);
  found.ColorUse |= use;
  CPDFResources& resources = object.Resources();
  if ((use & kPDFXDeviceRGB) && !resources.FindByNameA(DOCDRV::otColorSpace, "/DefaultRGB")) found.BareDeviceRGB = true;
  if ((use & kPDFXDeviceCMYK) && !resources.FindByNameA(DOCDRV::otColorSpace, "/DefaultCMYK"))
    found.BareDeviceCMYK = true;
  for (CPDFTemplate* form : forms.Forms) InspectObject(*form, seen, depth + 1, found);
}

// Objects taken over from input files (forms, images, shadings, graphics
// states and groups the pages' content reaches through them) are all the
// document's own: each counts, whether or not the checks above met it.
void InspectImportedObjects(CPDFDocument& doc, TPDFXFindings& found) {
  std::vector<std::uint8_t> content;
  // Imported images keep their dictionary as read.
  const std::int32_t images = doc.ImageList ? doc.ImageList->Count() : 0;
  for (std::int32_t i = 0; i < images; ++i) {
    const CPDFImage* image = doc.ImageList->At(i);
    if (!image || !image->IsImported() || !image->Source) continue;
    const CImportedValue value = CImportedValue::Of(image->Source.get());
    if (conformance::ImportedObjectTransparent(value)) found.Transparency = true;
    const CImportedValue space = value.Get("/ColorSpace");
    if (!space.IsNone() && !space.IsDict()) found.ColorUse |= conformance::ImportedColorSpaceUse(space);
  }
  // Shadings taken over are shading objects of the document.
  for (std::int32_t i = 0; i < doc.Shadings.Count(); ++i) {
    const auto* shading = dynamic_cast<const CPDFShading*>(doc.Shadings[i]);
    if (shading && shading->FromFile && shading->IsUsed() && shading->ColorSpace)
      found.ColorUse |= conformance::ImportedColorSpaceUse(CImportedValue::Of(shading->ColorSpace));
  }
  for (std::int32_t i = 0; i < doc.Objects.Count(); ++i) {
    const auto* object = dynamic_cast<const CPDFImportedObject*>(doc.Objects[i]);
    if (!object) continue;
    const CImportedValue value = CImportedValue::Of(object);
    if (object->GetType() == DOCDRV::otColorSpace) {
      found.ColorUse |= conformance::ImportedColorSpaceUse(value);
      continue;
    }
    if (!value.IsDict() && !value.IsStream()) continue;
    if (conformance::ImportedObjectTransparent(value)) found.Transparency = true;
    const CImportedValue space = value.Get("/ColorSpace", "/CS");
    if (!space.IsNone() && !space.IsDict()) found.ColorUse |= conformance::ImportedColorSpaceUse(space);
    if (value.IsStream() && value.Get("/Subtype").IsName("/Form")) {
      content.clear();
      if (value.DecodedData(content)) found.ColorUse |= conformance::ContentBytesColorUse(content.data(), content.size());
    }
  }
}

std::int32_t IntentComponents(CPDFDocument& doc) {
  for (std::int32_t i = 0; i < doc.OutputIntents.Count(); ++i) {
    const DOCDRV::CBaseObject* profile = doc.OutputIntents[i] ? doc.OutputIntents[i]->DestProfile() : nullptr;
    if (profile && profile->GetType() == CICCProfStream::kTypeCode)
      return static_cast<const CICCProfStream*>(profile)->N;
  }
  return 0;
}

// The trim box is the finished page: without one (and without an art box)
// the visible area, the crop box or else the media box, is taken. The
// bleed box, when missing, is written as the same area, its default.
void AddPageBoxes(CPDFTemplate& page) {
  TPDFRect trim{}, art{}, bleed{}, visible{};
  const bool hasTrim = page.GetBox(pbTrimBox, trim) != 0;
  const bool hasArt = page.GetBox(pbArtBox, art) != 0;
  if (!page.GetBox(pbCropBox, visible)) visible = page.MediaBox();
  page.ClipBoxToMediaBox(visible);
  // A box narrower than a unit would remove the page's other boxes.
  if (visible.x2 - visible.x1 < 1 || visible.y2 - visible.y1 < 1) return;
  if (!hasTrim && !hasArt) page.SetBox(pbTrimBox, visible);
  if (!page.GetBox(pbBleedBox, bleed)) page.SetBox(pbBleedBox, visible);
}

// PDF/X-4 allows transparency and colour of every family; the earlier
// versions are printed without transparency, and PDF/X-1a knows only the
// printing condition's CMYK (or gray) and spot colours.
std::int32_t CheckPrintRules(CPDFDocument& doc) {
  const bool pdfx1a = doc.Version == pvPDFX1a_2001 || doc.Version == pvPDFX1a_2003;
  if (pdfx1a && IntentComponents(doc) == 3) return kPDFXColourFamily;
  std::set<const CPDFTemplate*> seen;
  TPDFXFindings found;
  for (std::int32_t i = doc.PagesFlushed; i < doc.Pages.Count(); ++i)
    if (doc.Pages[i]) InspectObject(*doc.Pages[i], seen, 0, found);
  InspectImportedObjects(doc, found);
  if (found.Transparency) return kPDFXTransparency;
  if (pdfx1a && (found.ColorUse & kPDFXRGBFamily)) return kPDFXColourFamily;
  const std::int32_t components = IntentComponents(doc);
  if ((found.BareDeviceRGB && components != 3) || (found.BareDeviceCMYK && components != 4)) return kPDFXColourFamily;
  return 0;
}

} // namespace

std::int32_t PrepareOutput(CPDFDocument& doc) {
  if (!IsPDFXVersion(doc.Version)) return 0;
  if (!HasProfileIntent(doc)) return kPDFXNeedsProfile;
  if (doc.Version != pvPDFX_4) {
    const std::int32_t rc = CheckPrintRules(doc);
    if (rc < 0) return rc;
  }
  for (std::int32_t i = doc.PagesFlushed; i < doc.Pages.Count(); ++i)
    if (doc.Pages[i]) AddPageBoxes(*doc.Pages[i]);
  return 0;
}

} // namespace pdfx
} // namespace Tarvoni
