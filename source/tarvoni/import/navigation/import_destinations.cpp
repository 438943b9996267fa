// Destinations of import files: explicit ones bound to the document pages
// their pages became, named ones, and the catalog's /Dests dictionary.
#include <algorithm>
#include <cstring>
#include <memory>

#include "foundation/drv_exception.h"
#include "foundation/drv_object_types.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_page_ref.h"
#include "tarvoni/import/navigation/nav_import_keys.h"
#include "tarvoni/import/pdf_file.h"
#include "tarvoni/navigation/pdf_navigation.h"

namespace Tarvoni {

using namespace NavImport;

namespace {

struct TFitName {
  const char* Name;
  std::int32_t Type;
};
constexpr TFitName kFitNames[] = {{"/XYZ", dtXY_Zoom}, {"/Fit", dtFit},     {"/FitH", dtFitH_Top},  {"/FitV", dtFitV_Left},
                                  {"/FitR", dtFit_Rect}, {"/FitB", dtFitB}, {"/FitBH", dtFitBH_Top}, {"/FitBV", dtFitBV_Left}};

} // namespace

void CPDFFile::SetDocPage(std::int32_t pageNum, std::int32_t docIndex, CPDFTemplate* form) {
  TImportPage* page = FindPage(pageNum);
  if (!page) return;
  if (page->DocPage >= 0 && page->DocPage != docIndex) page->EarlierPlaces.emplace_back(page->DocPage, page->PlacedForm);
  page->DocPage = docIndex;
  page->PlacedForm = form;
  // Values copied before this page arrived that refer to it.
  auto pending = m_PendingPageRefs.begin();
  while (pending != m_PendingPageRefs.end()) {
    if (pending->Page == page->Dict) {
      pending->Ref->PageIndex = docIndex;
      pending = m_PendingPageRefs.erase(pending);
    } else {
      ++pending;
    }
  }
}

void CPDFFile::DocPagesRearranged(const std::function<std::int32_t(std::int32_t)>& newIndex) {
  for (TImportPage& page : m_Pages) {
    if (page.DocPage >= 0) {
      page.DocPage = newIndex(page.DocPage);
      if (page.DocPage < 0) page.PlacedForm = nullptr;
    }
    auto& places = page.EarlierPlaces;
    for (auto& place : places) place.first = newIndex(place.first);
    places.erase(std::remove_if(places.begin(), places.end(), [](const auto& place) { return place.first < 0; }),
                 places.end());
  }
}

std::int32_t CPDFFile::PageIndexOf(CPDFParsedObj* pageNode) {
  CollectPages();
  if (m_PageIndex.size() != m_Pages.size()) {
    m_PageIndex.clear();
    for (std::size_t i = 0; i < m_Pages.size(); ++i) m_PageIndex.emplace(m_Pages[i].Dict, static_cast<std::int32_t>(i));
  }
  const auto found = m_PageIndex.find(pageNode);
  return found == m_PageIndex.end() ? -1 : found->second;
}

std::int32_t CPDFFile::DocPageOf(CPDFParsedObj* pageNode) {
  const std::int32_t index = PageIndexOf(pageNode);
  if (index < 0) return -1;
  const std::int32_t docPage = m_Pages[static_cast<std::size_t>(index)].DocPage;
  // A page imported into a document that lost pages since is no target.
  return docPage < m_Engine.PageCount() ? docPage : -1;
}

void CPDFFile::ReadDestView(CPDFParsedObj* fit, std::int32_t& type, float values[4]) {
  const char* fitName = AsName(Target(fit, false));
  if (!fitName) return;
  for (const TFitName& f : kFitNames)
    if (std::strcmp(fitName, f.Name) == 0) type = f.Type;
  std::int32_t n = 0;
  for (CPDFParsedObj* e = fit->Next; e && n < 4; e = e->Next) {
    CPDFParsedObj* v = Target(e, false);
    // An array of numbers (a run or a plain array) gives as many
    // coordinates as it holds and as still fit.
    const std::int32_t given = NumberCount(v) > 0 ? ReadNumbers(v, values + n, 4 - n) : 0;
    if (given > 0) {
      n += given;
      continue;
    }
    values[n++] = IsNumber(v) ? static_cast<float>(AsNumber(v)) : 0.0f;
  }
}

IDestination* CPDFFile::ImportDest(CPDFParsedObj* node, bool remote) {
  CPDFParsedObj* value = Target(node, false);
  if (!value) return nullptr;
  if (CPDFParsedDict* dict = AsDict(value)) {
    // A dictionary stands for its /D entry (a destination of the /Dests
    // table or a name tree).
    value = Target(FindKey(dict->First, "/D", 2), false);
    if (!value || AsDict(value)) return nullptr;
  }
  CPDFNavigation& nav = m_Engine.Doc().Navigation;
  if (value->Type() == potName) {
    // A name object is looked up in the /Dests dictionary (this document
    // keeps the file's one), so it stays a name.
    auto& named = nav.AddDestination<CPDFNamedDestN>();
    if (remote) named.SetFlags(IDestination::kRemote);
    const auto* name = static_cast<CPDFParsedName*>(value);
    const std::uint32_t n = name->Length > 0 ? name->Length - 1 : 0;
    if (named.Name.SetBytes(name->Text + 1, n) < 0) Raise(ERR_OUT_OF_MEMORY);
    return &named;
  }
  if (value->Type() == potString) {
    auto& named = nav.AddDestination<CPDFNamedDestS>();
    if (remote) named.SetFlags(IDestination::kRemote);
    ReadText(value, named.Name);
    return &named;
  }
  CPDFParsedArray* array = AsArray(value);
  CPDFParsedObj* first = array ? array->First : nullptr;
  if (!first) return nullptr;
  std::int32_t page = 0;
  CPDFParsedObj* pageValue = Target(first, false);
  if (pageValue && IsNumber(pageValue)) {
    // A page number: in another file as it is written, in this one the
    // 0-based page of this file.
    page = AsInt(pageValue);
    if (!remote) {
      TImportPage* source = page >= 0 && page < INT32_MAX ? FindPage(page + 1) : nullptr;
      page = source ? source->DocPage : -1;
      if (page >= m_Engine.PageCount()) page = -1;
    }
  } else if (pageValue && AsDict(pageValue)) {
    page = remote ? 0 : DocPageOf(pageValue);
  } else if (!remote) {
    page = -1;
  }
  if (page < 0) {
    ++m_DestsLeftOut;
    return nullptr;
  }
  auto& dest = nav.AddDestination<CPDFDest>();
  if (remote) dest.SetFlags(IDestination::kRemote);
  dest.Page = page;
  float values[4] = {0, 0, 0, 0};
  ReadDestView(first->Next, dest.Type, values);
  dest.A = values[0];
  dest.B = values[1];
  dest.C = values[2];
  dest.D = values[3];
  if (!remote) dest.Scale(ScaleX, ScaleY);
  return &dest;
}

DOCDRV::CBaseObject* CPDFFile::ImportDestOrAction(CPDFParsedObj* node) {
  CPDFParsedObj* value = Target(node, false);
  if (!value) return nullptr;
  if (CPDFParsedDict* dict = AsDict(value)) {
    if (FindKey(dict->First, "/S", 2)) return ImportAction(node, 0);
    return ImportDest(node, false);
  }
  if (value->Type() == potArray || value->Type() == potString) return ImportDest(node, false);
  return nullptr;
}

void CPDFFile::ImportDests(CPDFParsedObj* node) {
  CPDFParsedDict* dict = AsDict(Target(node, false));
  if (!dict || !dict->First) return;
  std::unique_ptr<CPDFDests>& dests = m_Engine.Doc().Navigation.Dests;
  for (CPDFParsedObj* e = dict->First; e; e = e->Next) {
    if (!e->Key || e->KeyLength() < 2) continue;
    // The names the document has, from a file imported before or read
    // first here, keep what they lead to.
    if (dests && dests->Find(e->Key, e->KeyLength())) continue;
    const std::uint32_t leftOut = m_DestsLeftOut;
    DOCDRV::CBaseObject* value = ImportDestOrAction(e);
    if (!value) {
      // A value that is no destination at all is dropped quietly.
      if (m_DestsLeftOut != leftOut)
        WarnOnce(0x2, __LINE__, "A named destination leads to a page that was not imported, it is dropped!", -1);
      continue;
    }
    if (!dests) dests = std::make_unique<CPDFDests>();
    dests->Add(e->Key, e->KeyLength(), value);
  }
}

} // namespace Tarvoni
