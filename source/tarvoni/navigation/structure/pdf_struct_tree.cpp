// The structure tree of tagged output: elements recorded while content is
// drawn, the parent tree, and their output.
#include "tarvoni/navigation/structure/pdf_struct_tree.h"

#include <algorithm>
#include <climits>
#include <new>
#include <utility>

#include "foundation/drv_exception.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/document/pdf_object_writer.h"
#include "tarvoni/document/pdf_output.h"
#include "tarvoni/document/pdf_errors.h"
#include "tarvoni/document/pdf_template.h"
#include "tarvoni/document/pdf_version.h"

namespace Tarvoni {

namespace {
using Tarvoni::EngineErr::kTooManyNested;
// Thrown by ParentsOf() when a content object names a parent-tree key that has no array of marked
// content behind it.
constexpr std::int32_t kMissingParents = DOCDRV::MakeErrCode(DOCDRV::E_FILE_ERROR, 433);

// Indexed by the TPDFBaseTag value, so the order must follow the enum: btList is 21 and entry 21
// is "L", btTableRow is 34 and entry 34 is "TR".
const char* const kTypeNames[] = {
    "Art",   "Artifact", "Annot", "BibEntry", "BlockQuote", "Caption", "Code",  "Div",   "Document", "Figure",
    "Form",  "Formula",  "H",     "H1",       "H2",         "H3",      "H4",    "H5",    "H6",       "Index",
    "Link",  "L",        "LI",    "LBody",    "Note",       "P",       "Part",  "Quote", "Reference", "Sect",
    "Span",  "Table",    "TD",    "TH",       "TR",         "TOC",     "TOCI",
};
constexpr std::int32_t kTypeCount = static_cast<std::int32_t>(sizeof(kTypeNames) / sizeof(kTypeNames[0]));
// Catches a missing or surplus name (36 + 1 = 37), but not two names that were swapped.
static_assert(kTypeCount == btTOCEntry + 1, "one name per structure type");

// Decides whether an object may be referenced in the output. Numbers are handed out by the
// numbering pass, so the answer is meaningful only after it. Null counts as having no number.
bool HasObjectNumber(const DOCDRV::CBaseObject* object) noexcept {
  return object && object->IsUsed() && object->GetObjNum() > 0;
}
} // namespace

// An imported element with a type outside the table has Type -1 and gets null here. WriteObject()
// then leaves /S out, because the type is already among the extra keys.
const char* StructTypeName(std::int32_t type) noexcept {
  return type >= 0 && type < kTypeCount ? kTypeNames[type] : nullptr;
}

// ------------------------------------------------------------------ writers

void CPDFStructElem::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  // Callers may offer an element more than once or offer one that is not in use; the flag set next
  // keeps its object from being written twice.
  if (IsWritten() || !IsUsed() || GetObjNum() <= 0) return;
  SetWritten();
  const std::int32_t number = GetObjNum();
  pdf.WriteObjHeader(out, number, 0);
  // An imported element brings its /Type along in its extra keys, so writing it here would give
  // the key twice.
  if (!Kids.empty() && !Imported) Put(out, "/Type/StructElem");
  AssociatedFiles.WriteKey(out);
  pdf.WriteExtraKeys(this, out, number);
  if (Alt) pdf.WriteStringKey(out, "/Alt", *Alt, number);
  if (E) pdf.WriteStringKey(out, "/E", *E, number);
  if (!ID.empty()) pdf.WriteLiteralKey(out, "/ID", ID.data(), static_cast<std::uint32_t>(ID.size()), number);
  // Held as a template pointer so that it can be compared with the Content of a kid.
  const CPDFTemplate* ownPage = Page;
  // A kid whose target is not written (a deleted annotation, content of a
  // page left out) is not written either.
  auto writable = [](const TStructKid& kid) {
    // A kid is exactly one of three things, tested in this order: an element, an object reference,
    // or marked content with an MCID.
    if (kid.Element) return HasObjectNumber(kid.Element);
    if (kid.Annot) return HasObjectNumber(kid.Annot);
    return kid.MCID >= 0 && HasObjectNumber(kid.Content);
  };
  // Counted with the same test as the loop below uses, because the count decides on the brackets.
  // With MCID 4 and two element kids, one of them without a number, the count is 2 and an array
  // holding 4 and one reference is written.
  const std::size_t count =
      (MCID >= 0 ? 1u : 0u) + static_cast<std::size_t>(std::count_if(Kids.begin(), Kids.end(), writable));
  if (count > 0) {
    // One kid stands alone; the element's own content comes before the
    // elements opened inside it.
    Put(out, count > 1 ? "/K[" : "/K ");
    bool first = true;
    // A bare number is enough for the element's own content, since /Pg further down names the page
    // it belongs to.
    if (MCID >= 0) {
      PutF(out, "%d", MCID);
      first = false;
    }
    for (const TStructKid& kid : Kids) {
      if (!writable(kid)) continue;
      if (!first) Put(out, " ");
      first = false;
      if (kid.Element) {
        PutF(out, "%R", kid.Element->GetObjNum(), 0);
      } else if (kid.Annot) {
        // Not the plain reference: a reference in /K names a structure
        // element, and an annotation is none. The object reference names
        // it with its page.
        PutF(out, "<</Type/OBJR/Obj %R", kid.Annot->GetObjNum(), 0);
        // A kid without a known page falls back to the page of the element.
        const CPDFPage* page = kid.Page ? kid.Page : Page;
        if (HasObjectNumber(page)) PutF(out, "/Pg %R", page->GetObjNum(), 0);
        Put(out, ">>");
      } else if (kid.Content == ownPage && HasObjectNumber(ownPage)) {
        // The short form works only when the content is the element's own page and that page is
        // written, because a reader resolves a bare MCID through /Pg.
        PutF(out, "%d", kid.MCID);
      } else {
        // Content on another page, or in a form XObject.
        PutF(out, "<</Type/MCR/MCID %d", kid.MCID);
        // /Pg is left out where it would repeat the element's own page.
        if (HasObjectNumber(kid.Page) && kid.Page != ownPage) PutF(out, "/Pg %R", kid.Page->GetObjNum(), 0);
        // Content that differs from its page is a form XObject, whose stream numbers its MCIDs
        // separately; without /Stm the MCID would be looked up in the page.
        if (kid.Content != kid.Page) PutF(out, "/Stm %R", kid.Content->GetObjNum(), 0);
        Put(out, ">>");
      }
    }
    if (count > 1) Put(out, "]");
  }
  if (Lang) pdf.WriteStringKey(out, "/Lang", *Lang, number);
  // A top element points to the root instead, so that its /P is not missing.
  if (Parent) PutF(out, "/P %R", Parent->GetObjNum(), 0);
  else if (Root) PutF(out, "/P %R", Root->GetObjNum(), 0);
  if (HasObjectNumber(Page)) PutF(out, "/Pg %R", Page->GetObjNum(), 0);
  if (const char* name = StructTypeName(Type)) PutF(out, "/S/%s", name);
  WriteDictEnd(out);
  // Objects cannot nest in a PDF file, so whatever the dictionary refers to follows after its end.
  pdf.WriteReferencedObjects(out, this);
  AssociatedFiles.WriteObjects(pdf, out);
}

// The element takes its number before its associated files do. Returning early when it is not in
// use keeps those files from being numbered for it.
std::int32_t CPDFStructElem::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) {
  if (!IsUsed() || IsNumbered()) return next;
  next = CPDFNumberTreeValue::AssignObjNumbers(next, mark, numberPass);
  return AssociatedFiles.AssignObjNumbers(next, mark, numberPass);
}

void CPDFStructParents::WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (IsWritten() || !IsUsed() || GetObjNum() <= 0) return;
  SetWritten();
  pdf.WriteObjNumber(out, GetObjNum(), 0);
  Put(out, "[");
  // The position in the array is the MCID, so no entry may be skipped. Elements for MCID 0 and 2
  // with nothing for 1 give a reference, null and a reference; without the null, MCID 2 would be
  // found at position 1.
  for (std::size_t i = 0; i < Elements.size(); ++i) {
    if (i > 0) Put(out, " ");
    // An MCID without element (content that was there before) stays null.
    if (HasObjectNumber(Elements[i])) PutF(out, "%R", Elements[i]->GetObjNum(), 0);
    else Put(out, "null");
  }
  Put(out, "]");
  WriteObjEnd(out);
}

// Written directly into the catalog's dictionary and not as an object. The associated files named
// here are therefore written by CPDFStructTreeRoot::Write().
void CPDFMarkInfo::Write(DOCDRV::CStream& out) const {
  Put(out, "/MarkInfo<<");
  AssociatedFiles.WriteKey(out);
  if (Marked) Put(out, "/Marked true");
  else Put(out, "/Marked false");
  // False is the default of this key and of the next, so they are written only when set.
  if (Suspects) Put(out, "/Suspects true");
  if (UserProperties) Put(out, "/UserProperties true");
  Put(out, ">>");
}

// --------------------------------------------------------------------- root

CPDFStructTreeRoot::~CPDFStructTreeRoot() = default;

// Searches in creation order and returns the first match. Elements without an ID are passed over,
// so an empty id finds nothing.
const CPDFStructElem* CPDFStructTreeRoot::FindID(const std::string& id) const noexcept {
  for (const auto& element : m_Elements)
    if (!element->ID.empty() && element->ID == id) return element.get();
  return nullptr;
}

const CPDFStructElem* CPDFStructTreeRoot::ElementAt(std::int32_t index) const noexcept {
  if (index < 0 || index >= ElementCount()) return nullptr;
  return m_Elements[static_cast<std::size_t>(index)].get();
}

// Looks at this element alone: what the elements inside it hold is not considered.
bool CPDFStructElem::HasContentIn(const CPDFTemplate* content) const noexcept {
  if (MCID >= 0 && Content == content) return true;
  for (const TStructKid& kid : Kids)
    if (!kid.Element && kid.Content == content) return true;
  return false;
}

// Finds the content's array through its key, or makes one under the next free key. A negative key
// means that the content has none yet.
CPDFStructParents& CPDFStructTreeRoot::ParentsOf(CPDFTemplate& content) {
  const std::int32_t key = content.StructParents();
  if (key >= 0) {
    CPDFNumberTreeValue* found = m_ParentTree.FindEntry(key);
    // Elements of annotations stand in the same tree as the arrays, so a key can lead to the wrong
    // kind of value. The type code must be checked before the cast.
    if (!found || found->GetTypeCode() != CPDFStructParents::kTypeCode) throw DOCDRV::CDrvException(kMissingParents);
    return *static_cast<CPDFStructParents*>(found);
  }
  // With the room made here, the push_back below cannot fail after the tree already points to the
  // new array.
  m_Parents.reserve(m_Parents.size() + 1);
  std::unique_ptr<CPDFStructParents> parents(new CPDFStructParents());
  parents->Content = &content;
  m_ParentTree.AddEntry(m_ParentTreeNextKey, parents.get());
  // The counter moves only once the entry exists: if AddEntry() throws, neither the content nor
  // the counter has changed.
  content.SetStructParents(m_ParentTreeNextKey++);
  m_Parents.push_back(std::move(parents));
  return *m_Parents.back();
}

CPDFStructElem& CPDFStructTreeRoot::BeginElement(CPDFTemplate& content, CPDFPage* page, std::int32_t type,
                                                std::int32_t level) {
  // Level 64 and above has no slot in m_Open and is refused, while zero and negative levels are
  // treated as level 1.
  if (level > kMaxLevel) throw DOCDRV::CDrvException(kTooManyNested);
  if (level < 1) level = 1;
  CPDFStructParents& parents = ParentsOf(content);
  // The parent is whatever is open one level up: level 3 takes m_Open[2]. If nothing is open
  // there, the element becomes a top element.
  CPDFStructElem* parent = level > 1 ? m_Open[static_cast<std::size_t>(level - 1)] : nullptr;
  // Every container grows before anything is linked, so that running out
  // of memory leaves the tree as it was.
  m_Elements.reserve(m_Elements.size() + 1);
  if (parent) parent->Kids.reserve(parent->Kids.size() + 1);
  else m_K.reserve(m_K.size() + 1);
  const std::int32_t mcid = content.NextMCID();
  if (mcid < 0 || mcid == INT32_MAX) throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
  // Slots up to the new MCID are filled with null. With two entries and MCID 5 the array grows to
  // six; 2 to 4 stay null until an element claims them.
  if (parents.Elements.size() <= static_cast<std::size_t>(mcid))
    parents.Elements.resize(static_cast<std::size_t>(mcid) + 1, nullptr);
  std::unique_ptr<CPDFStructElem> element(new CPDFStructElem());
  element->Root = this;
  element->Content = &content;
  element->Page = page;
  element->Type = type;
  element->Parent = parent;
  // The MCID is consumed only after the allocations, so a failure before this point does not use
  // one up. It has to equal the number read above, which selects the slot in the array.
  element->MCID = content.TakeMCID();
  parents.Elements[static_cast<std::size_t>(mcid)] = element.get();
  if (parent) parent->Kids.push_back(TStructKid{element.get()});
  else m_K.push_back(element.get());
  // Deeper slots keep their previous elements. After a new element at level 1, level 2 must be
  // opened or passed again before level 3 is used, or the new element lands under the old one.
  m_Open[static_cast<std::size_t>(level)] = element.get();
  m_Elements.push_back(std::move(element));
  m_Tagged = true;
  return *m_Elements.back();
}

std::int32_t CPDFStructTreeRoot::TagAnnotation(CPDFTemplate& content, CPDFPage* page, std::int32_t level,
                                              const DOCDRV::CBaseObject& annot, std::int32_t type) {
  // The key is returned and the counter then raised by one, which would overflow at this value.
  if (m_ParentTreeNextKey == INT32_MAX) throw std::bad_alloc();
  CPDFStructElem* open = level >= 1 && level <= kMaxLevel ? m_Open[static_cast<std::size_t>(level)] : nullptr;
  // Only these three types take the annotation in directly. Inside an open paragraph, for example,
  // a link gets an element of its own as a kid of the paragraph.
  const bool joins = open && (open->Type == btAnnot || open->Type == btForm || open->Type == btLink);
  // Every container grows before anything is linked, so that running out
  // of memory leaves the tree as it was.
  m_ParentTree.Reserve(1);
  CPDFStructElem* holder = open;
  if (joins) {
    open->Kids.reserve(open->Kids.size() + 1);
  } else {
    m_Elements.reserve(m_Elements.size() + 1);
    if (open) open->Kids.reserve(open->Kids.size() + 1);
    else m_K.reserve(m_K.size() + 1);
    // This element has no MCID and is not entered in m_Open, so content drawn afterwards still
    // belongs to the element that was open before.
    std::unique_ptr<CPDFStructElem> element(new CPDFStructElem());
    // Makes the push_back of the annotation below free of allocation, at a point where the element
    // is already linked.
    element->Kids.reserve(1);
    element->Root = this;
    element->Content = &content;
    element->Page = page;
    element->Parent = open;
    if (open) open->Kids.push_back(TStructKid{element.get()});
    else m_K.push_back(element.get());
    holder = element.get();
    m_Elements.push_back(std::move(element));
  }
  // Also changes an element that was joined: an open Annot element that receives a link becomes a
  // Link element.
  holder->Type = type;
  // The content is stored with the kid so that RemoveContent() can find the annotation when its
  // page goes.
  holder->Kids.push_back(TStructKid{nullptr, &annot, -1, &content, page});
  // An annotation's key leads straight to one element, whereas the key of a page or form leads to
  // an array indexed by MCID.
  m_ParentTree.AddEntry(m_ParentTreeNextKey, holder);
  m_Tagged = true;
  return m_ParentTreeNextKey++;
}

// Only Root, Parent and the listing as a kid are set here; content, page, MCID and type stay as
// the caller filled them. The element does not become open at any level.
CPDFStructElem& CPDFStructTreeRoot::AdoptElement(std::unique_ptr<CPDFStructElem> element, CPDFStructElem* parent) {
  m_Elements.reserve(m_Elements.size() + 1);
  if (parent) parent->Kids.reserve(parent->Kids.size() + 1);
  else m_K.reserve(m_K.size() + 1);
  element->Root = this;
  element->Parent = parent;
  if (parent) parent->Kids.push_back(TStructKid{element.get()});
  else m_K.push_back(element.get());
  m_Elements.push_back(std::move(element));
  return *m_Elements.back();
}

CPDFStructParents& CPDFStructTreeRoot::ParentsUnderKey(CPDFTemplate& content, std::int32_t key) {
  // Content that already has a key keeps it, and the key passed in is ignored.
  if (content.StructParents() >= 0) return ParentsOf(content);
  m_Parents.reserve(m_Parents.size() + 1);
  m_ParentTree.Reserve(1);
  std::unique_ptr<CPDFStructParents> parents(new CPDFStructParents());
  parents->Content = &content;
  m_ParentTree.AddEntry(key, parents.get());
  content.SetStructParents(key);
  // Moves the counter past the imported key: with 3 as the next free key, taking 7 makes it 8, so
  // later pages and annotations cannot collide with it.
  KeyTaken(key);
  m_Parents.push_back(std::move(parents));
  return *m_Parents.back();
}

void CPDFStructTreeRoot::AddObjectEntry(std::int32_t key, CPDFStructElem& element) {
  m_ParentTree.AddEntry(key, &element);
  KeyTaken(key);
}

// All links to the elements are cut first and ownership moves last, because the steps between
// still read the parents of elements that are going. The returned list keeps them alive until the
// caller drops it.
CPDFStructTreeRoot::TRemovedElements CPDFStructTreeRoot::RemoveElements(
    const std::vector<const CPDFStructElem*>& gone) {
  TRemovedElements removed;
  if (gone.empty()) return removed;
  removed.reserve(gone.size());
  // Null never counts as gone, which also ends the walk up the parents at the root.
  auto isGone = [&gone](const CPDFStructElem* element) {
    return element && std::find(gone.begin(), gone.end(), element) != gone.end();
  };
  for (auto& open : m_Open)
    if (isGone(open)) open = nullptr;
  m_K.erase(std::remove_if(m_K.begin(), m_K.end(), isGone), m_K.end());
  for (auto& element : m_Elements) {
    if (isGone(element.get())) continue;
    element->Kids.erase(std::remove_if(element->Kids.begin(), element->Kids.end(),
                                       [&](const TStructKid& kid) { return isGone(kid.Element); }),
                        element->Kids.end());
    // An element whose parent goes moves up to the nearest one that stays.
    if (isGone(element->Parent)) {
      // Several ancestors can go at once. With A holding B and B holding C, removing A and B makes
      // C a top element; removing B alone puts C at the end of A's kids.
      CPDFStructElem* parent = element->Parent;
      while (isGone(parent)) parent = parent->Parent;
      element->Parent = parent;
      if (parent) parent->Kids.push_back(TStructKid{element.get()});
      else m_K.push_back(element.get());
    }
  }
  // Marked content and annotations lead to their elements through the
  // parent tree.
  for (const CPDFStructElem* element : gone) m_ParentTree.RemoveObject(element);
  // The slot is cleared and not erased, since erasing it would shift the MCIDs behind it.
  for (auto& parents : m_Parents)
    for (auto& entry : parents->Elements)
      if (isGone(entry)) entry = nullptr;
  // Moving an element out leaves a null pointer in the list. The next statement drops these and
  // keeps the others in creation order.
  for (auto& element : m_Elements)
    if (isGone(element.get())) removed.push_back(std::move(element));
  m_Elements.erase(std::remove(m_Elements.begin(), m_Elements.end(), nullptr), m_Elements.end());
  return removed;
}

CPDFStructTreeRoot::TRemovedElements CPDFStructTreeRoot::ForgetAnnot(const DOCDRV::CBaseObject* annot) noexcept {
  std::vector<const CPDFStructElem*> emptied;
  try {
    for (auto& element : m_Elements) {
      auto& kids = element->Kids;
      // The size before tells elements that lost the annotation from those that had no kids to
      // begin with; the latter stay.
      const std::size_t before = kids.size();
      kids.erase(std::remove_if(kids.begin(), kids.end(), [annot](const TStructKid& kid) { return kid.Annot == annot; }),
                 kids.end());
      // An element that held nothing but the annotation goes with it.
      if (kids.size() != before && kids.empty() && element->MCID < 0) emptied.push_back(element.get());
    }
    return RemoveElements(emptied);
  } catch (const std::bad_alloc&) {
    // The kid is gone either way; an empty element is written without /K.
  }
  return {};
}

// Runs in three steps: take the content's kids out of every element, remove the elements that
// began in it and hold nothing elsewhere, then drop its parent-tree array.
CPDFStructTreeRoot::TRemovedElements CPDFStructTreeRoot::RemoveContent(const CPDFTemplate* content) {
  std::vector<const CPDFStructElem*> gone;
  for (auto& element : m_Elements) {
    auto& kids = element->Kids;
    // Marked content and objects of the content leave every element.
    kids.erase(std::remove_if(kids.begin(), kids.end(),
                              [content](const TStructKid& kid) { return !kid.Element && kid.Content == content; }),
               kids.end());
    if (element->Content != content) continue;
    // Kids that are elements do not keep their parent here, as RemoveElements() moves them up.
    // Marked content or an object on another page or form does keep it.
    const bool keepsContent = std::any_of(kids.begin(), kids.end(), [](const TStructKid& kid) { return !kid.Element; });
    if (!keepsContent) gone.push_back(element.get());
  }
  TRemovedElements removed = RemoveElements(gone);
  for (auto it = m_Parents.begin(); it != m_Parents.end();) {
    if ((*it)->Content == content) {
      // The tree holds a plain pointer to the array, so the entry must go before the erase frees
      // it.
      m_ParentTree.RemoveObject(it->get());
      it = m_Parents.erase(it);
    } else {
      ++it;
    }
  }
  return removed;
}

std::int32_t CPDFStructTreeRoot::AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) {
  next = DOCDRV::CBaseObject::AssignObjNumbers(next, mark, numberPass);
  // Everything below belongs to the numbering pass, and a root that received no number gives none
  // to its parts.
  if (!numberPass || !IsNumbered()) return next;
  // These files are numbered with the root because the root also writes them.
  next = MarkInfo.AssociatedFiles.AssignObjNumbers(next, mark, numberPass);
  next = m_RoleMap.NumberExtraKeys(next, mark, numberPass);
  next = m_ClassMap.NumberExtraKeys(next, mark, numberPass);
  // The elements have no numbers yet at this point, so being in use is the test here, where the
  // writing code asks for a number.
  auto written = [](const CPDFStructElem* element) { return element->IsUsed(); };
  if (std::any_of(m_Elements.begin(), m_Elements.end(),
                  [&](const std::unique_ptr<CPDFStructElem>& e) { return !e->ID.empty() && written(e.get()); }))
    next = m_IDTree.AssignObjNumbers(next, false, true);
  // Without a top element in use, the /K array gets no number, and both the array and the root's
  // reference to it are then left out.
  if (std::any_of(m_K.begin(), m_K.end(), written)) next = m_KObject.AssignObjNumbers(next, false, true);
  for (auto& element : m_Elements) next = element->AssignObjNumbers(next, false, true);
  next = m_ParentTree.AssignTreeNumbers(next);
  return m_ParentTree.NumberValues(next);
}

// Usable only after numbering, as elements without a number are left out. The comparison treats
// bytes as unsigned, so 0xE9 sorts behind 0x7A.
std::vector<const CPDFStructElem*> CPDFStructTreeRoot::NamedElements() const {
  std::vector<const CPDFStructElem*> named;
  for (const auto& element : m_Elements)
    if (!element->ID.empty() && HasObjectNumber(element.get())) named.push_back(element.get());
  // Sorted by their bytes, as name trees are.
  std::sort(named.begin(), named.end(),
            [](const CPDFStructElem* a, const CPDFStructElem* b) { return a->ID < b->ID; });
  return named;
}

void CPDFStructTreeRoot::WriteIDTree(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (m_IDTree.IsWritten() || !HasObjectNumber(&m_IDTree)) return;
  m_IDTree.SetWritten();
  // One leaf holding every ID. The IDs are strings of this object: they
  // are encrypted with its number.
  const std::int32_t number = m_IDTree.GetObjNum();
  pdf.WriteObjHeader(out, number, 0);
  Put(out, "/Names[");
  // Each element adds two entries, its ID and the reference; LongestArray() counts on this.
  for (const CPDFStructElem* element : NamedElements()) {
    pdf.WriteLiteralKey(out, "", element->ID.data(), static_cast<std::uint32_t>(element->ID.size()), number);
    PutF(out, "%R", element->GetObjNum(), 0);
  }
  Put(out, "]");
  WriteDictEnd(out);
}

void CPDFStructTreeRoot::WriteKObject(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (m_KObject.IsWritten() || !HasObjectNumber(&m_KObject)) return;
  m_KObject.SetWritten();
  pdf.WriteObjNumber(out, m_KObject.GetObjNum(), 0);
  Put(out, "[");
  bool first = true;
  // Elements not written are skipped, and the flag keeps the separating space right when the first
  // one is among them.
  for (const CPDFStructElem* element : m_K) {
    if (!HasObjectNumber(element)) continue;
    PutF(out, first ? "%R" : " %R", element->GetObjNum(), 0);
    first = false;
  }
  Put(out, "]");
  WriteObjEnd(out);
}

std::size_t CPDFStructTreeRoot::LongestArray() const noexcept {
  std::size_t longest = m_K.size(), ids = 0;
  for (const auto& element : m_Elements) {
    // The element's own MCID takes a place in /K too: 10 kids and an MCID make 11 entries.
    longest = std::max(longest, element->Kids.size() + (element->MCID >= 0 ? 1u : 0u));
    if (!element->ID.empty()) ++ids;
  }
  for (const auto& parents : m_Parents) longest = std::max(longest, parents->Elements.size());
  // An ID and its reference are two entries, so 4096 IDs already give 8192, one beyond the limit
  // of 8191.
  return std::max(longest, 2 * ids);
}

void CPDFStructTreeRoot::Write(IObjectWriter& pdf, DOCDRV::CStream& out) {
  if (IsWritten() || !IsUsed() || GetObjNum() <= 0) return;
  // The writer of a PDF/A-1 file drops such a tree before it numbers the
  // objects; one that still gets here must not end in the file.
  if (IsPDFA1Version(pdf.PDFVersionCode()) && LongestArray() > kMaxPDFA1ArrayElements)
    throw DOCDRV::CDrvException(kErrArrayTooLarge);
  // Set after the size check, so a tree refused there is not marked as written.
  SetWritten();
  const std::int32_t number = GetObjNum();
  pdf.WriteObjHeader(out, number, 0);
  Put(out, "/Type/StructTreeRoot");
  pdf.WriteExtraKeys(this, out, number);
  // The maps read from files, written in place.
  for (const auto& map : {std::make_pair("/RoleMap<<", &m_RoleMap), std::make_pair("/ClassMap<<", &m_ClassMap)}) {
    // A map without entries is left out altogether.
    if (!map.second->GetExtraKeys()) continue;
    PutText(out, map.first);
    pdf.WriteExtraKeys(map.second, out, number);
    Put(out, ">>");
  }
  if (HasObjectNumber(&m_IDTree)) PutF(out, "/IDTree %R", m_IDTree.GetObjNum(), 0);
  if (HasObjectNumber(&m_KObject)) PutF(out, "/K %R", m_KObject.GetObjNum(), 0);
  if (HasObjectNumber(&m_ParentTree)) PutF(out, "/ParentTree %R", m_ParentTree.GetObjNum(), 0);
  // Zero means that no key was ever taken, and the entry is omitted.
  if (m_ParentTreeNextKey != 0) PutF(out, "/ParentTreeNextKey %d", m_ParentTreeNextKey);
  WriteDictEnd(out);
  pdf.WriteReferencedObjects(out, this);
  pdf.WriteReferencedObjects(out, &m_RoleMap);
  pdf.WriteReferencedObjects(out, &m_ClassMap);
  MarkInfo.AssociatedFiles.WriteObjects(pdf, out);
  WriteIDTree(pdf, out);
  WriteKObject(pdf, out);
  // Follows creation order. An element not in use, or one already written, returns at once.
  for (auto& element : m_Elements) element->WriteObject(pdf, out);
  m_ParentTree.WriteAll(pdf, out);
}

} // namespace Tarvoni
