// Transparency groups of imported pages and forms and the separation
// information of imported pages as engine objects: equal groups are shared
// with the document's, a separation dictionary shared by pages of the file
// is one object for all of them, and its colour space is the engine space
// the page's resources give for the same object.
#include <climits>
#include <cstring>
#include <memory>

#include "foundation/drv_exception.h"
#include "foundation/drv_object_types.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/colour/pdf_colorspace.h"
#include "tarvoni/colour/pdf_colorspace_list.h"
#include "tarvoni/content/pdf_group.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_separation_info.h"
#include "tarvoni/import/navigation/nav_import_keys.h"
#include "tarvoni/import/pdf_file.h"

namespace Tarvoni {

using namespace NavImport;

namespace {

// The document's device space a name stands for, or null.
IPDFColorSpace* DeviceSpaceNamed(CPDF& engine, const char* name) {
  if (!name) return nullptr;
  if (std::strcmp(name, "/DeviceRGB") == 0 || std::strcmp(name, "/RGB") == 0) return engine.ColorSpaces().Device(0);
  if (std::strcmp(name, "/DeviceCMYK") == 0 || std::strcmp(name, "/CMYK") == 0) return engine.ColorSpaces().Device(1);
  if (std::strcmp(name, "/DeviceGray") == 0 || std::strcmp(name, "/G") == 0) return engine.ColorSpaces().Device(2);
  return nullptr;
}

} // namespace

IPDFColorSpace* CPDFFile::ImportGroupColorSpace(CPDFParsedObj* entry) {
  CPDFParsedObj* value = Target(entry, false);
  if (IPDFColorSpace* device = DeviceSpaceNamed(m_Engine, AsName(value))) return device;
  if (IPDFColorSpace* device = DeviceSpaceNamed(m_Engine, RenamedDeviceFamily(entry))) return device;
  // Any other space as the engine space the colour-space import makes
  // (the one made before for a reference); a space it cannot read stays
  // with the group as it was read.
  if (!value || (!AsName(value) && !AsArray(value))) return nullptr;
  return dynamic_cast<IPDFColorSpace*>(ImportTypedResource(entry, DOCDRV::otColorSpace, 0));
}

CPDFGroup* CPDFFile::ImportGroup(CPDFParsedObj* node) {
  CPDFParsedRef* ref = node && node->Type() == potReference ? static_cast<CPDFParsedRef*>(node) : nullptr;
  if (ref)
    if (auto* known = dynamic_cast<CPDFGroup*>(GetRefObject(ref))) return known;
  CPDFParsedDict* dict = AsDict(Target(node, false));
  // Transparency is the one kind of group: /S is written by the engine.
  if (!dict) return nullptr;
  IPDFColorSpace* space = nullptr;
  std::int32_t isolated = INT_MAX, knockout = INT_MAX;
  for (CPDFParsedObj* e = dict->First; e; e = e->Next) {
    if (KeyIs(e, "/CS")) space = ImportGroupColorSpace(e);
    else if (KeyIs(e, "/I")) isolated = AsBool(Target(e, false), false) ? 1 : 0;
    else if (KeyIs(e, "/K")) knockout = AsBool(Target(e, false), false) ? 1 : 0;
  }
  auto group = std::make_unique<CPDFGroup>(space, isolated, knockout);
  for (CPDFParsedObj* e = dict->First; e; e = e->Next) {
    if (!e->Key || KeyIs(e, "/S") || KeyIs(e, "/Type") || KeyIs(e, "/I") || KeyIs(e, "/K")) continue;
    if (KeyIs(e, "/CS") && space) continue;
    CopyValue(e, group.get(), nullptr, e->Key, e->KeyLength(), 1);
  }
  // An equal group of the document stands for this one; the entries kept
  // as read must be equal too, or taking the other group would lose them.
  CPDFDocument& doc = m_Engine.Doc();
  CPDFGroup* found = nullptr;
  for (std::int32_t i = 0; i < doc.Objects.Count() && !found; ++i) {
    DOCDRV::CBaseObject* object = doc.Objects[i];
    if (object->GetTypeCode() != CPDFGroup::kTypeCode || !object->HasSameExtraKeys(*group)) continue;
    auto* candidate = static_cast<CPDFGroup*>(object);
    if (candidate->Matches(space, isolated, knockout)) found = candidate;
  }
  if (!found) found = static_cast<CPDFGroup*>(m_Engine.AdoptObject(group.release()));
  if (ref) SetRefObject(ref, found);
  if (space && !space->IsDeviceSpace()) space->SetUsed();
  return found;
}

CPDFSeparationInfo* CPDFFile::ImportSeparationInfo(CPDFParsedObj* node) {
  CPDFParsedRef* ref = node && node->Type() == potReference ? static_cast<CPDFParsedRef*>(node) : nullptr;
  if (ref)
    if (auto* known = dynamic_cast<CPDFSeparationInfo*>(GetRefObject(ref))) return known;
  CPDFParsedDict* dict = AsDict(Target(node, false));
  if (!dict || !dict->First) return nullptr;
  auto created = std::make_unique<CPDFSeparationInfo>();
  CPDFSeparationInfo& info = *created;
  bool pagesRead = false;
  for (CPDFParsedObj* e = dict->First; e; e = e->Next) {
    if (!e->Key) continue;
    CPDFParsedObj* value = Target(e, false);
    if (KeyIs(e, "/DeviceColorant")) {
      if (const char* name = AsName(value)) {
        info.SetDeviceColorant(name + 1);
      } else if (value && value->Type() == potString) {
        auto* s = static_cast<CPDFParsedString*>(value);
        info.SetDeviceColorant(std::string(reinterpret_cast<const char*>(s->Data), s->Data ? s->Length : 0).c_str());
      }
      continue;
    }
    if (KeyIs(e, "/Pages")) {
      // The pages of this file that share the colorant, by the document
      // pages they become; the writer names those that did. A page not
      // imported yet is taken to become the page its place in the file
      // gives: when only some pages are imported that may be a page listed
      // already, which is named once.
      CPDFParsedArray* pages = AsArray(value);
      for (CPDFParsedObj* p = pages && !pagesRead ? pages->First : nullptr; p; p = p->Next) {
        CPDFParsedObj* page = Target(p, false);
        const std::int32_t index = PageIndexOf(page);
        if (index < 0) continue;
        const std::int32_t docPage = DocPageOf(page) >= 0 ? DocPageOf(page) : index + PageOffset;
        if (!info.HasPage(docPage)) info.AddPage(docPage);
      }
      pagesRead = true;
      continue;
    }
    if (KeyIs(e, "/ColorSpace") && !info.ColorSpace()) {
      // A space the colour-space import cannot read stays as read.
      IPDFColorSpace* space = ImportGroupColorSpace(e);
      if (space) {
        if (!space->IsDeviceSpace()) space->SetUsed();
        info.SetColorSpace(space, true);
        continue;
      }
    }
    CopyValue(e, &info, nullptr, e->Key, e->KeyLength(), 1);
  }
  CPDFSeparationInfo* kept = m_Engine.AdoptSeparationInfo(std::move(created));
  if (ref) SetRefObject(ref, kept);
  return kept;
}

} // namespace Tarvoni
