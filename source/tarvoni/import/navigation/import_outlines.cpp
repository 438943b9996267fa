// The outline (bookmark tree) of import files, appended to the document's
// outline in the order a reader shows it.
#include <cstring>
#include <unordered_set>
#include <vector>

#include "foundation/drv_exception.h"
#include "foundation/drv_lock.h"
#include "foundation/drv_object_types.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/import/navigation/nav_import_keys.h"
#include "tarvoni/import/pdf_file.h"
#include "tarvoni/navigation/pdf_navigation.h"
#include "tarvoni/navigation/structure/pdf_struct_tree.h"

namespace Tarvoni {

using namespace NavImport;

namespace {

// Pending items of the outline walk: one per open level. An outline nested
// deeper loses its deepest items (with a log entry) instead of exhausting
// memory or the stack.
constexpr std::size_t kMaxOutlineStack = 128;

// /C as the bookmark's packed RGB value: grey and CMYK are turned into RGB,
// an array of any other length is no colour.
std::uint32_t BookmarkColor(CPDFParsedObj* value) {
  DOCDRV::TPackedColor color{};
  if (!ReadPackedColor(value, color)) return CPDFBookmark::kNoColor;
  DOCDRV::PackedColorToRGB(color);
  return color.Value;
}

} // namespace

std::int32_t CPDFFile::ImportBookmark(CPDFParsedObj* node, std::int32_t parent, CPDFParsedObj*& first,
                                      CPDFParsedObj*& next) {
  first = next = nullptr;
  CPDFParsedRef* ref = node->Type() == potReference ? static_cast<CPDFParsedRef*>(node) : nullptr;
  // An item taken over by an earlier import into this document stays once.
  if (ref && GetRefObject(ref)) return -1;
  CPDFParsedDict* dict = AsDict(Target(node, false));
  if (!dict || !dict->First) return -1;
  CPDFOutlines& outlines = m_Engine.Doc().Navigation.GetOutlines();
  CPDFBookmark& item = outlines.AddBookmarkA("", 0, parent, false, nullptr);
  if (ref) SetRefObject(ref, &item);
  // Destinations left out for their page; an action or destination that
  // is unreadable or of an unknown kind is dropped quietly.
  const std::uint32_t leftOut = m_DestsLeftOut;
  std::int32_t count = 0;
  for (CPDFParsedObj* e = dict->First; e; e = e->Next) {
    // /A and /Dest are taken in the order the file lists them: a plain
    // go-to action after /Dest gives the item its destination, a /Dest
    // after it replaces that; any other action stays beside the /Dest.
    if (KeyIs(e, "/A")) {
      IAction* action = ImportAction(e, 0);
      if (!action) continue;
      // A plain go-to action is the same as a destination of the item.
      if (action->Type == atGoTo && action->Followers().empty() && action->GetDest()) item.Dest = action->GetDest();
      else item.Action = action;
    } else if (KeyIs(e, "/C")) {
      item.Color = BookmarkColor(Target(e, false));
    } else if (KeyIs(e, "/Count")) {
      count = AsInt(Target(e, false));
    } else if (KeyIs(e, "/Dest")) {
      item.Dest = ImportDest(e, false);
    } else if (KeyIs(e, "/F")) {
      // Every bit is kept (the writer writes those PDF defines); the bit of
      // an open item opens it.
      item.Style |= static_cast<std::uint32_t>(AsInt(Target(e, false)));
    } else if (KeyIs(e, "/First")) {
      first = e;
    } else if (KeyIs(e, "/Next")) {
      next = e;
    } else if (KeyIs(e, "/Title")) {
      ReadText(e, item.Title);
    } else if (KeyIs(e, "/SE")) {
      // The element exists once the structure tree is imported.
      m_BookmarkElements.emplace_back(&item, e);
    } else if (KeyIs(e, "/Last") || KeyIs(e, "/Parent") || KeyIs(e, "/Prev")) {
      // The links are the writer's.
      continue;
    } else {
      AddExtraEntry(e, item);
    }
  }
  // A positive count opens the item even where the file lists no children:
  // the caller reads the file's state.
  if (count > 0) item.SetOpen(true);
  if (m_DestsLeftOut != leftOut)
    WarnOnce(0x4, __LINE__, "A bookmark leads to a page that was not imported, its destination is dropped!", -1);
  if (item.Dest && item.Dest->IsNamed()) m_NamedDestsWanted = true;
  return item.Index;
}

std::int32_t CPDFFile::ImportOutlines() {
  if (!m_Outlines || !(ImportFlags & ifBookmarks)) return 0;
  DOCDRV::CLockGuard lock(static_cast<DOCDRV::CLockBlock*>(m_Mutex));
  CPDFParsedDict* root = AsDict(Target(m_Outlines, false));
  CPDFParsedObj* top = root ? FindKey(root->First, "/First", 6) : nullptr;
  if (!top) return 0;
  CPDFOutlines& outlines = m_Engine.Doc().Navigation.GetOutlines();
  const std::int32_t before = outlines.Count();
  struct TPending {
    CPDFParsedObj* Node;
    std::int32_t Parent;
  };
  // Each item before its children, a whole subtree before the next
  // sibling: the order in which the outline array expresses the tree.
  std::vector<TPending> stack{{top, -1}};
  std::unordered_set<const CPDFParsedObj*> seen;
  while (!stack.empty()) {
    const TPending pending = stack.back();
    stack.pop_back();
    CPDFParsedObj* target = Target(pending.Node, false);
    // An item met again (a loop or a shared item) is in the outline
    // already; it is passed over quietly, as an unreadable item is.
    if (target && !seen.insert(target).second) continue;
    CPDFParsedObj *first = nullptr, *next = nullptr;
    const std::int32_t index = ImportBookmark(pending.Node, pending.Parent, first, next);
    if (index < 0) continue;
    if (next) stack.push_back({next, pending.Parent});
    if (!first) continue;
    if (stack.size() >= kMaxOutlineStack) {
      WarnOnce(0x8, __LINE__, "Outline tree exceeds max recoursion depth!", -1);
      continue;
    }
    stack.push_back({first, index});
  }
  if (m_NamedDestsWanted) ImportNamedDests();
  BindBookmarkElements();
  // A name of the file that led to a page left out would dangle: the item
  // keeps its title only. A name the file does not define stays: another
  // file merged into the document may bring it.
  const CPDFNavigation& nav = m_Engine.Doc().Navigation;
  auto known = [this, &nav](IDestination* dest) {
    if (nav.IsNameDefined(dest)) return true;
    DOCDRV::CString name;
    if (const auto* text = dynamic_cast<const CPDFNamedDestS*>(dest)) {
      if (text->Name.CopyTo(name) < 0) Raise(ERR_OUT_OF_MEMORY);
    } else if (const auto* object = dynamic_cast<const CPDFNamedDestN*>(dest)) {
      if (name.SetValue(object->Name.Text() + 1, object->Name.Length() - 1, DOCDRV::CString::kPDFDoc) < 0)
        Raise(ERR_OUT_OF_MEMORY);
    }
    TFileDest unused;
    return FindFileNamedDest(name, unused) == nullptr;
  };
  for (std::int32_t i = before; i < outlines.Count(); ++i) {
    CPDFBookmark& item = *outlines.At(i);
    const bool actionDangles = item.Action && item.Action->Type == atGoTo && !known(item.Action->GetDest());
    if (known(item.Dest) && !actionDangles) continue;
    if (actionDangles && item.Action->Followers().empty()) item.Action = nullptr;
    else if (!actionDangles) item.Dest = nullptr;
    else continue;  // the chain after it still does something
    WarnOnce(0x4, __LINE__, "A bookmark leads to a page that was not imported, its destination is dropped!", -1);
  }
  return outlines.Count() - before;
}

void CPDFFile::BindBookmarkElements() {
  if (m_BookmarkElements.empty()) return;
  CPDFDocument& doc = m_Engine.Doc();
  CPDFOutlines* outlines = doc.Navigation.Outlines.get();
  // Only bookmarks the document still has are bound.
  std::unordered_set<const CPDFBookmark*> live;
  for (std::int32_t i = 0; outlines && i < outlines->Count(); ++i) live.insert(outlines->At(i));
  std::vector<std::pair<CPDFBookmark*, CPDFParsedObj*>> waiting;
  for (const auto& pending : m_BookmarkElements) {
    if (live.count(pending.first) == 0) continue;
    DOCDRV::CBaseObject* known = GetRefObject(pending.second);
    auto* element = known && known->GetTypeCode() == CPDFStructElem::kTypeCode ? static_cast<CPDFStructElem*>(known)
                                                                               : nullptr;
    if (element && doc.StructTree && element->Root == doc.StructTree.get()) pending.first->SE = element;
    else if (!known && pending.second->Type() == potReference) waiting.push_back(pending);
  }
  m_BookmarkElements = std::move(waiting);
}

} // namespace Tarvoni
