// Navigation of import files that is bound to pages: page labels, article
// threads with their beads, the pages' additional actions, and the step
// that imports the document-level navigation after the pages.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "foundation/drv_exception.h"
#include "foundation/drv_lock.h"
#include "foundation/drv_object_types.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_template.h"
#include "tarvoni/import/navigation/nav_import_keys.h"
#include "tarvoni/import/pdf_file.h"
#include "tarvoni/navigation/labels/pdf_page_label.h"
#include "tarvoni/navigation/pdf_navigation.h"
#include "tarvoni/navigation/structure/pdf_article_thread.h"
#include "tarvoni/reader/pdf_reader_errors.h"

namespace Tarvoni {

using namespace NavImport;

namespace {

constexpr std::size_t kMaxPageTreeDepth = 64;
// A bead chain is a ring; a damaged one that never closes ends here.
constexpr std::int32_t kMaxBeads = 1 << 20;

struct TLabelRange {
  std::int32_t FirstPage;  // 0-based page of this file
  std::int32_t Style = plfNone;
  std::int32_t Start = -1;
  CPDFParsedObj* Prefix = nullptr;
  CPDFParsedDict* Dict = nullptr;  // for the label's keys of its own
};

std::int32_t LabelStyle(const char* name) {
  // Only names of exactly one letter after the slash are styles.
  if (!name || std::strlen(name) != 2) return plfNone;
  switch (name[1]) {
    case 'D': return plfDecimalArabic;
    case 'R': return plfUppercaseRoman;
    case 'r': return plfLowercaseRoman;
    case 'A': return plfUppercaseLetters;
    case 'a': return plfLowercaseLetters;
    default: return plfNone;
  }
}

} // namespace

void CPDFFile::ImportPageLabels() {
  if (!m_PageLabels || !(ImportFlags & ifPageLabels)) return;
  CPDFDocument& doc = m_Engine.Doc();
  // Labels number the pages of one document; those the document has win.
  if (doc.PageLabels && doc.PageLabels->Count() > 0) return;
  std::vector<TLabelRange> ranges;
  struct TFrame {
    CPDFParsedObj* Node;
    std::size_t Depth;
  };
  // Nodes in the order of the tree: a key that is no integer ends the
  // labels, those before it stay.
  std::vector<TFrame> stack{{m_PageLabels, 0}};
  std::unordered_set<const CPDFParsedObj*> seen;
  const std::int32_t pageCount = CollectPages();
  bool broken = false;
  while (!stack.empty() && !broken) {
    const TFrame frame = stack.back();
    stack.pop_back();
    CPDFParsedDict* node = AsDict(Target(frame.Node, false));
    if (!node || !seen.insert(node).second) {
      if (node) Warn(__LINE__, "A number tree refers to a node twice (a loop), it is skipped!", -1);
      continue;
    }
    if (CPDFParsedArray* kids = AsArray(Target(FindKey(node->First, "/Kids", 5), false))) {
      if (frame.Depth >= kMaxPageTreeDepth) {
        Warn(__LINE__, "A number tree is nested too deeply, a branch is skipped!", -1);
        continue;
      }
      const std::size_t first = stack.size();
      for (CPDFParsedObj* k = kids->First; k; k = k->Next) stack.push_back({k, frame.Depth + 1});
      std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(first), stack.end());
    }
    CPDFParsedObj* nums = Target(FindKey(node->First, "/Nums", 5), false);
    CPDFParsedArray* list = AsArray(nums);
    // A key without a value ends the array.
    for (CPDFParsedObj* k = list ? list->First : nullptr; k && k->Next; k = k->Next->Next) {
      CPDFParsedObj* number = Target(k, false);
      if (!number || number->Type() != potInteger) {
        Warn(__LINE__, "A page label key is no integer, the page labels from there on are not imported!", -1);
        broken = true;
        break;
      }
      CPDFParsedDict* label = AsDict(Target(k->Next, false));
      if (!label) continue;
      TLabelRange range;
      range.FirstPage = AsInt(number);
      // No page has a negative index: such a label labels nothing.
      if (range.FirstPage < 0) continue;
      range.Style = LabelStyle(AsName(Target(FindKey(label->First, "/S", 2), false)));
      CPDFParsedObj* start = Target(FindKey(label->First, "/St", 3), false);
      if (IsNumber(start)) {
        if (AsInt(start) > 0) range.Start = AsInt(start);
      } else if (start && start->Type() != potNull) {
        // Not a number: the label numbers from 1 and the import reports the
        // value error when it is done.
        DeferValueError(ERR_INVALID_VALUE);
      }
      range.Prefix = FindKey(label->First, "/P", 2);
      range.Dict = label;
      ranges.push_back(range);
    }
  }
  if (ranges.empty()) return;
  std::stable_sort(ranges.begin(), ranges.end(),
                   [](const TLabelRange& a, const TLabelRange& b) { return a.FirstPage < b.FirstPage; });
  if (!doc.PageLabels) doc.PageLabels.reset(new CPDFPageLabelList());
  CPDFPageLabelList& labels = *doc.PageLabels;
  // The label of a range, starting at a page of the document, `offset`
  // pages into the range.
  auto setLabel = [&](std::int32_t docPage, const TLabelRange& range, std::int32_t offset) {
    const std::int32_t first = range.Start > 0 ? range.Start : 1;
    const std::int32_t start = offset == 0 ? range.Start : (first > INT32_MAX - offset ? INT32_MAX : first + offset);
    CPDFPageLabel& label = labels.SetRangeOnly(docPage, range.Style, start);
    if (range.Prefix) {
      std::unique_ptr<DOCDRV::CString> prefix(new DOCDRV::CString());
      if (ReadText(range.Prefix, *prefix) && !prefix->IsEmpty()) label.Prefix = std::move(prefix);
    }
    // Keys the label reads not itself stay with it, on every label the
    // range is split into.
    for (CPDFParsedObj* e = range.Dict->First; e; e = e->Next)
      if (e->Key && !KeyIs(e, "/S") && !KeyIs(e, "/St") && !KeyIs(e, "/P") && !label.FindKey(e->Key, e->KeyLength()))
        AddExtraEntry(e, label);
  };
  // The labels are bound to the pages they label, wherever those pages went
  // in the document: the file's keys are page indices of the file, which
  // would label other pages (the document's own ones among them) when the
  // file's pages do not start at the document's first page or were not all
  // imported. A label starts wherever the range changes or the imported
  // pages stop following one another.
  std::size_t r = 0;
  const TLabelRange* previousRange = nullptr;
  std::int32_t previousDoc = -2;
  std::int32_t lastFile = -1, lastDoc = -1;  // the last imported page, for ranges past the file's pages
  std::vector<std::pair<std::int32_t, std::int32_t>> unlabelled;  // (document page, file page) where a run starts
  for (std::int32_t i = 0; i < pageCount; ++i) {
    while (r < ranges.size() && ranges[r].FirstPage <= i) ++r;
    const TLabelRange* range = r > 0 ? &ranges[r - 1] : nullptr;
    const std::int32_t docPage = m_Pages[static_cast<std::size_t>(i)].DocPage;
    if (docPage < 0 || docPage >= m_Engine.PageCount()) continue;
    lastFile = i;
    lastDoc = docPage;
    const bool continues = docPage == previousDoc + 1 && range == previousRange;
    previousDoc = docPage;
    previousRange = range;
    if (continues) continue;
    if (range) setLabel(docPage, *range, i - range->FirstPage);
    else unlabelled.emplace_back(docPage, i);
  }
  // Labels of pages past the file's last page keep their distance from it:
  // the file's numbering goes on after its pages as it did in the file.
  for (; r < ranges.size() && lastFile >= 0; ++r) {
    const std::int64_t docPage = static_cast<std::int64_t>(lastDoc) + (ranges[r].FirstPage - lastFile);
    if (docPage <= INT32_MAX && (r + 1 == ranges.size() || ranges[r + 1].FirstPage != ranges[r].FirstPage))
      setLabel(static_cast<std::int32_t>(docPage), ranges[r], 0);
  }
  // Pages before the file's first range are numbered 1, 2, ... as in the
  // file. A viewer numbers a page without a label by its place in the
  // document, so a label is needed only where that place differs from the
  // page's place in the file, or where a label before it would cover it.
  std::int32_t firstLabelled = INT32_MAX;
  for (std::int32_t e = 0; e < labels.Tree().Count(); ++e)
    firstLabelled = std::min(firstLabelled, labels.Tree().Entry(e).Key);
  for (const auto& run : unlabelled) {
    if (firstLabelled >= run.first && run.first == run.second) continue;
    labels.SetRangeOnly(run.first, plfDecimalArabic, run.second + 1);
    firstLabelled = std::min(firstLabelled, run.first);
  }
  // The document's own pages before the file's are numbered 1, 2, ... as
  // they were; the tree then starts at the first page as it must. A file
  // whose pages start the document and whose tree leaves out the first
  // page is written as it was.
  bool startsDocument = false;
  for (const TImportPage& page : m_Pages) startsDocument = startsDocument || page.DocPage == 0;
  if (labels.Count() > 0 && !startsDocument && !labels.Tree().FindEntry(0))
    labels.SetRangeOnly(0, plfDecimalArabic, -1);
  if (labels.Count() == 0) doc.PageLabels.reset();
}

void CPDFFile::ImportThread(CPDFParsedObj* node) {
  CPDFParsedDict* dict = AsDict(Target(node, false));
  if (!dict || !dict->First) return;
  CPDFDocument& doc = m_Engine.Doc();
  if (!doc.Threads) doc.Threads.reset(new CPDFThreads());
  CPDFThread& thread = doc.Threads->Add();
  if (node->Type() == potReference) SetRefObject(static_cast<CPDFParsedRef*>(node), &thread);
  if (CPDFParsedDict* info = AsDict(Target(FindKey(dict->First, "/I", 2), false))) {
    for (CPDFParsedObj* e = info->First; e; e = e->Next) {
      CPDFParsedObj* value = Target(e, false);
      if (!value || value->Type() != potString || !e->Key) continue;
      const std::string key(e->Key, e->KeyLength());
      ReadText(value, thread.AddInfo(key.c_str()));
    }
  }
  std::unordered_set<const CPDFParsedObj*> seen;
  std::int32_t dropped = 0;
  CPDFParsedObj* beadNode = FindKey(dict->First, "/F", 2);
  for (std::int32_t n = 0; beadNode && n < kMaxBeads; ++n) {
    CPDFParsedDict* bead = AsDict(Target(beadNode, false));
    // The chain is a ring: it ends where it began.
    if (!bead || !seen.insert(bead).second) break;
    beadNode = FindKey(bead->First, "/N", 2);
    const std::int32_t docPage = DocPageOf(Target(FindKey(bead->First, "/P", 2), false));
    CPDFPage* page = docPage >= 0 ? m_Engine.PageAt(docPage) : nullptr;
    if (!page) {
      ++dropped;
      continue;
    }
    // The rectangle as the file orders its corners, scaled; one of fewer
    // than four numbers leaves the bead without an area.
    float rect[4] = {0, 0, 0, 0};
    CPDFParsedObj* r = Target(FindKey(bead->First, "/R", 2), false);
    if (NumberCount(r) >= 4) ReadNumbers(r, rect, 4);
    rect[0] *= ScaleX, rect[1] *= ScaleY, rect[2] *= ScaleX, rect[3] *= ScaleY;
    CPDFArticle& made = thread.AddBead(page, rect);
    // The chain, the page and the thread are the writer's; other keys of
    // the bead come along as they are.
    for (CPDFParsedObj* e = bead->First; e; e = e->Next) {
      if (!e->Key || KeyIs(e, "/N") || KeyIs(e, "/P") || KeyIs(e, "/R") || KeyIs(e, "/T") || KeyIs(e, "/Type") ||
          KeyIs(e, "/V"))
        continue;
      AddExtraEntry(e, made);
    }
  }
  if (dropped > 0)
    WarnOnce(0x10, __LINE__, "Article beads on pages that were not imported are dropped!", -1);
}

void CPDFFile::ImportThreads() {
  if (!m_Threads || !(ImportFlags & ifArticles)) return;
  for (CPDFParsedObj* e = m_Threads->First; e; e = e->Next) {
    if (e->Type() == potReference && GetRefObject(e)) continue;  // listed twice
    ImportThread(e);
  }
  // Threads left without beads are not written.
  if (m_Engine.Doc().Threads && !m_Engine.Doc().Threads->RemoveEmptyThreads()) m_Engine.Doc().Threads.reset();
}

void CPDFFile::ImportPageActions() {
  if (!(ImportFlags & ifPageActions)) return;
  for (TImportPage& source : m_Pages) {
    if (source.DocPage < 0 || !source.Dict) continue;
    CPDFParsedObj* aa = FindKey(source.Dict->First, "/AA", 3);
    CPDFPage* page = aa ? m_Engine.PageAt(source.DocPage) : nullptr;
    if (!page || page->AdditionalActions()) continue;
    CPDFActionList& list = page->GetAdditionalActions();
    ImportTriggerEvents(aa, DOCDRV::otPage, list);
    if (list.IsEmpty()) page->DropAdditionalActions();
  }
}

void CPDFFile::ImportNamedDests() {
  if (m_NamedDestsImported) return;
  m_NamedDestsImported = true;
  // The two tables stay apart, as the file has them: name objects are
  // looked up in /Dests and strings in the name tree, by readers and by
  // this document alike.
  if (CPDFParsedObj* dests = m_Catalog ? FindKey(m_Catalog->First, "/Dests", 6) : nullptr) ImportDests(dests);
  if (CPDFParsedObj* tree = m_Names ? FindKey(m_Names->First, "/Dests", 6) : nullptr)
    ImportNameTree(tree, ntDests);
}

void CPDFFile::ImportNavigation() {
  if (!m_Catalog) return;
  if (m_NavigationImported) {
    // Page templates left out for want of form fields come with a later
    // import of the file that takes them; the other trees came once.
    CPDFParsedObj* templates = m_Names ? FindKey(m_Names->First, "/Templates", 10) : nullptr;
    if (templates && !m_TemplatesImported && (ImportFlags & ifFormFields)) {
      m_TemplatesImported = true;
      const std::uint32_t saved = ImportFlags;
      ImportNameTree(templates, ntTemplates);
      ImportFlags = saved;
    }
    return;
  }
  m_NavigationImported = true;
  CPDFNavigation& nav = m_Engine.Doc().Navigation;
  ImportNamedDests();
  DropDanglingLinkNames();
  ImportOutlines();
  const std::uint32_t saved = ImportFlags;
  ImportNameTrees();
  ImportFlags = saved;
  ImportPageLabels();
  ImportThreads();
  ImportPageActions();
  if (ImportFlags & ifCatalogAction) {
    if (CPDFParsedObj* open = FindKey(m_Catalog->First, "/OpenAction", 11); open && !nav.OpenAction) {
      const std::uint32_t leftOut = m_DestsLeftOut;
      DOCDRV::CBaseObject* value = ImportDestOrAction(open);
      if (value && value->GetTypeCode() == DOCDRV::otAction) {
        nav.OpenAction = static_cast<IAction*>(value);
      } else if (value) {
        auto& go = nav.AddAction<CPDFGoToAction>();
        go.Dest = static_cast<IDestination*>(value);
        nav.OpenAction = &go;
      } else if (m_DestsLeftOut != leftOut) {
        // One that is no action or destination at all is dropped quietly.
        Warn(__LINE__, "The open action of the file leads to a page that was not imported, it is dropped!", -1);
      }
    }
    if (CPDFParsedObj* aa = FindKey(m_Catalog->First, "/AA", 3))
      ImportTriggerEvents(aa, DOCDRV::otCatalog, nav.AdditionalActions);
  }
}

} // namespace Tarvoni
