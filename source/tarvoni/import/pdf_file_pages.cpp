// Page tree access with inherited attributes, and the import of pages with
// their resources and content streams.
#include <algorithm>
#include <cmath>
#include <functional>
#include <cstring>
#include <memory>
#include <unordered_set>

#include "foundation/drv_exception.h"
#include "foundation/drv_object_types.h"
#include "tarvoni/api/cpdf.h"
#include "foundation/drv_decode_params.h"
#include "tarvoni/document/imported_value.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_imported_object.h"
#include "tarvoni/document/pdf_object_access.h"
#include "tarvoni/document/pdf_output.h"
#include "tarvoni/content/pdf_group.h"
#include "tarvoni/document/pdf_separation_info.h"
#include "tarvoni/images/pdf_image.h"
#include "tarvoni/navigation/pdf_pres_steps.h"
#include "tarvoni/navigation/pdf_transition.h"
#include "tarvoni/import/pdf_file.h"
#include "tarvoni/interpreter/document/template_resources.h"
#include "tarvoni/navigation/measure/pdf_measure.h"

namespace Tarvoni {

namespace {
// The largest width and height of a page the format allows, in units.
constexpr float kMaxPageExtent = 14400.0f;
constexpr std::int32_t ERR_PAGE_TOO_LARGE = DOCDRV::MakeErrCode(DOCDRV::E_FATAL_ERROR, 460);
// "Cannot find page resources!"
constexpr std::int32_t ERR_NO_PAGE_RESOURCES = DOCDRV::MakeErrCode(DOCDRV::E_FILE_ERROR, 193);

// The forms import made that the duplicate check may share with forms of
// later imports, kept with the document (the readers of import files come
// and go). The pointers are only looked up, never followed: the document's
// template list is the one that holds the forms.
class CShareableForms final : public DOCDRV::CBaseObject {
 public:
  CShareableForms() noexcept : CBaseObject(DOCDRV::otUnknownObj) { ClearUsed(); }
  std::unordered_set<const CPDFTemplate*> Forms;
};

CShareableForms& ShareableForms(CPDFDocument& doc) {
  for (std::int32_t i = 0; i < doc.Objects.Count(); ++i)
    if (auto* list = dynamic_cast<CShareableForms*>(doc.Objects[i])) return *list;
  auto owned = std::make_unique<CShareableForms>();
  if (!doc.Objects.AddOwned(owned.get())) throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
  return *owned.release();
}

// The same data once decoded (one of them may have been compressed since
// it was imported); data that cannot be decoded here counts as different.
bool SameDecodedData(DOCDRV::CStreamObj& a, DOCDRV::CStreamObj& b) {
  DOCDRV::CStream x(4096), y(4096);
  try {
    a.DecodeInto(x, false, nullptr);
    b.DecodeInto(y, false, nullptr);
  } catch (const DOCDRV::CDrvException&) {
    return false;
  }
  const std::uint32_t size = x.GetSize();
  if (size != y.GetSize()) return false;
  return size == 0 || std::memcmp(x.GetBuffer(0), y.GetBuffer(0), size) == 0;
}

// Two imported forms without layer, measure and structure keys that the
// writer would write alike but for their resources: box, matrix, group,
// metadata, associated files, further entries and content bytes.
bool SameFormButResources(const CPDFTemplate& a, const CPDFTemplate& b) {
  if (a.GetTypeCode() != b.GetTypeCode()) return false;
  const TPDFRect& x = a.MediaBox();
  const TPDFRect& y = b.MediaBox();
  if (x.x1 != y.x1 || x.y1 != y.y1 || x.x2 != y.x2 || x.y2 != y.y2) return false;
  const double* m = a.Matrix();
  const double* n = b.Matrix();
  if ((m == nullptr) != (n == nullptr) || (m && std::memcmp(m, n, 6 * sizeof(double)) != 0)) return false;
  if (a.Group() != b.Group() || a.AssociatedFiles() != b.AssociatedFiles()) return false;
  // Each form holds a metadata stream of its own: alike when they say the same.
  const DOCDRV::CStreamObj* p = a.Metadata();
  const DOCDRV::CStreamObj* q = b.Metadata();
  if ((p == nullptr) != (q == nullptr) || (p && (!p->HasSameData(*q) || !p->HasSameExtraKeys(*q)))) return false;
  if (!a.HasSameExtraKeys(b)) return false;
  const std::vector<DOCDRV::CStreamObj*>& c = a.ContentList();
  const std::vector<DOCDRV::CStreamObj*>& d = b.ContentList();
  if (c.size() != d.size()) return false;
  for (std::size_t i = 0; i < c.size(); ++i)
    if (!c[i]->HasSameData(*d[i]) && !SameDecodedData(*c[i], *d[i])) return false;
  return true;
}

// Whether the content of the found form can draw what the new one draws:
// the same resources, or resources under names the found form does not use
// for others, which it then lists too. A form never comes to draw itself.
bool TakeResourcesOf(CPDFTemplate& found, const CPDFTemplate& form) {
  CPDFResources& held = found.Resources();
  const CPDFResources& added = form.Resources();
  if (held.IsSameAs(added)) return true;
  // A form written already (a page flushed early) takes no more names.
  if (found.IsWritten() || !held.CanMerge(added) || added.FindGroupOf(&found)) return false;
  for (const CPDFResGroup* group = added.First(); group; group = group->Next) {
    if (!group->Resource) continue;
    for (const CPDFResGroup::TAlias* alias = group->AliasHead; alias; alias = alias->Next) {
      if (!alias->Name) continue;
      const std::int32_t rc =
          held.AddNamedResource(group->Resource, alias->Name, static_cast<std::uint32_t>(std::strlen(alias->Name)));
      if (rc < 0) throw DOCDRV::CDrvException(rc);
    }
    if (group->UseDefault) {
      const std::int32_t rc = held.AddNamedResource(group->Resource, nullptr, 0);
      if (rc < 0) throw DOCDRV::CDrvException(rc);
    }
  }
  return true;
}

bool KeyIs(const CPDFParsedObj* entry, const char* key) {
  const std::size_t n = std::strlen(key);
  return entry->Key && entry->KeyLength() == n && std::memcmp(entry->Key, key, n) == 0;
}

// Page keys the page import writes itself or leaves to later stages
// (annotations, actions and the structure tree are not taken over here).
bool IsHandledPageKey(const CPDFParsedObj* entry) {
  static const char* const kKeys[] = {"/Type",    "/Parent", "/Contents",       "/Resources", "/MediaBox",
                                      "/CropBox", "/BleedBox", "/TrimBox",      "/ArtBox",    "/Rotate",
                                      "/Annots",  "/AA",     "/StructParents", "/B",         "/Length",
                                      "/Filter",  "/DecodeParms", "/BBox",      "/Matrix",    "/Subtype",
                                      "/FormType"};
  for (const char* key : kKeys)
    if (KeyIs(entry, key)) return true;
  return false;
}

// Page keys that only a page can hold: a form XObject drawing the page
// leaves them out.
bool IsPageOnlyKey(const CPDFParsedObj* entry) {
  static const char* const kKeys[] = {"/AF",  "/BoxColorInfo", "/Dur",  "/ID",     "/PresSteps",
                                      "/PZ",  "/SeparationInfo", "/Tabs", "/TemplateInstantiated",
                                      "/Thumb", "/Trans",        "/UserUnit", "/VP"};
  for (const char* key : kKeys)
    if (KeyIs(entry, key)) return true;
  return false;
}

struct TResourceKind {
  const char* Key;
  std::int32_t TypeCode;
};
constexpr TResourceKind kResourceKinds[] = {
    {"/ColorSpace", DOCDRV::otColorSpace}, {"/ExtGState", DOCDRV::otExtGState}, {"/Font", DOCDRV::otFont},
    {"/Pattern", DOCDRV::otPattern},       {"/Shading", DOCDRV::otShading},     {"/XObject", DOCDRV::otImage},
    {"/Properties", DOCDRV::otPropertyList},
};

// A direct name value equal to the text.
bool NameIs(const CPDFParsedObj* value, const char* text) {
  return value && value->Type() == potName && std::strcmp(static_cast<const CPDFParsedName*>(value)->Text, text) == 0;
}

// The attributes a page inherits, as the node gives them.
void Inherit(CPDFParsedDict* node, TImportPage& attrs) {
  for (CPDFParsedObj* e = node->First; e; e = e->Next) {
    if (KeyIs(e, "/Resources")) attrs.Resources = e;
    else if (KeyIs(e, "/MediaBox")) attrs.MediaBox = e;
    else if (KeyIs(e, "/CropBox")) attrs.CropBox = e;
    else if (KeyIs(e, "/Rotate")) attrs.Rotate = e;
  }
}

TPDFRect Normalized(const float v[4]) {
  TPDFRect r{v[0], v[1], v[2], v[3]};
  if (r.x1 > r.x2) std::swap(r.x1, r.x2);
  if (r.y1 > r.y2) std::swap(r.y1, r.y2);
  return r;
}

// The part of a page box inside the media box: what lies outside is never
// shown, printed or trimmed. A box wholly outside keeps nothing and comes
// back empty, which the box setter takes as no box.
TPDFRect ClippedToMediaBox(const TPDFRect& box, const TPDFRect& media) {
  const TPDFRect r{std::max(box.x1, media.x1), std::max(box.y1, media.y1), std::min(box.x2, media.x2),
                   std::min(box.y2, media.y2)};
  return r.x2 > r.x1 && r.y2 > r.y1 ? r : TPDFRect{};
}
} // namespace

// ----------------------------------------------------------------- page tree

std::int32_t CPDFFile::CollectPages() {
  if (!m_PagesCollected) {
    m_PagesCollected = true;
    WalkPageTree();
  }
  return static_cast<std::int32_t>(m_Pages.size());
}

std::int32_t CPDFFile::ImportPageCount() { return CollectPages(); }

TImportPage* CPDFFile::FindPage(std::int32_t pageNum) {
  CollectPages();
  if (pageNum < 1 || pageNum > static_cast<std::int32_t>(m_Pages.size())) return nullptr;
  return &m_Pages[static_cast<std::size_t>(pageNum - 1)];
}

std::int64_t CPDFFile::ObjectOffset(std::uint32_t objNum) const {
  if (objNum == 0 || objNum >= m_Entries.size()) return -1;
  const TXRefEntry& entry = m_Entries[objNum];
  if ((entry.KindDetail & XREF_KIND_MASK) != XREF_IN_USE || entry.Offset == 0) return -1;
  return static_cast<std::int64_t>(entry.Offset);
}

void CPDFFile::PageTreeDamage(int line, const char* message, std::uint32_t objNum) {
  ++m_PageTreeDamage;
  WarnAt(line, message, objNum ? static_cast<std::int64_t>(objNum) : -1, ObjectOffset(objNum));
}

std::uint32_t CPDFFile::PageRootNumber() {
  CPDFParsedObj* root = m_Catalog ? FindKey(m_Catalog->First, "/Pages", 6) : nullptr;
  return root && root->Type() == potReference ? static_cast<CPDFParsedRef*>(root)->ObjNum : 0u;
}

void CPDFFile::WalkPageTree() {
  m_PageTreeDamage = 0;
  if (!m_PageRoot) {
    PageTreeDamage(__LINE__, "The document has no page tree that can be read!", PageRootNumber());
    return;
  }
  struct TFrame {
    CPDFParsedDict* Node;
    CPDFParsedObj* Kid;  // next kid to visit
    TImportPage Inherited;
  };
  std::vector<TFrame> stack;
  // Every node is entered once: a kid that leads back to a node already
  // seen (a loop, or a node listed twice) is skipped.
  std::unordered_set<const CPDFParsedObj*> seen;
  // A node that is no /Pages node and has no /Kids is a page.
  auto isPageNode = [](CPDFParsedDict* node) {
    CPDFParsedObj* type = FindKey(node->First, "/Type", 5);
    const bool isPages = node->Type() == potPages || NameIs(type, "/Pages");
    const bool hasKids = FindKey(node->First, "/Kids", 5) != nullptr;
    return !(isPages || (hasKids && node->Type() != potPage && !NameIs(type, "/Page")));
  };
  auto enter = [&](CPDFParsedDict* node, const TImportPage& from) {
    TFrame frame{node, nullptr, from};
    Inherit(node, frame.Inherited);
    CPDFParsedArray* kids = nullptr;
    try {
      kids = GetArray(FindKey(node->First, "/Kids", 5), false);
    } catch (const DOCDRV::CDrvException& e) {
      if (e.Code() == ERR_OUT_OF_MEMORY) throw;
    }
    frame.Kid = kids ? kids->First : nullptr;
    stack.push_back(frame);
  };
  auto take = [&](CPDFParsedDict* node, const TImportPage& from) {
    TImportPage page = from;
    Inherit(node, page);
    page.Dict = node;
    m_Pages.push_back(page);
  };
  seen.insert(m_PageRoot);
  // A root that is a page itself is the document's one page.
  if (isPageNode(m_PageRoot)) take(m_PageRoot, TImportPage{});
  else enter(m_PageRoot, TImportPage{});
  const std::size_t limit = MAX_ENTRIES;
  while (!stack.empty() && m_Pages.size() < limit) {
    TFrame& top = stack.back();
    CPDFParsedObj* kid = top.Kid;
    if (!kid) {
      stack.pop_back();
      continue;
    }
    top.Kid = kid->Next;
    const std::uint32_t objNum = kid->Type() == potReference ? static_cast<CPDFParsedRef*>(kid)->ObjNum : 0u;
    CPDFParsedDict* node = nullptr;
    try {
      node = GetDictObject(kid, false);
    } catch (const DOCDRV::CDrvException& e) {
      if (e.Code() == ERR_OUT_OF_MEMORY) throw;
      node = nullptr;
    }
    if (!node && kid->Type() == potReference) {
      // An object whose parse stopped at damage keeps the entries read
      // before it: a page is used as far as it goes, as other readers do.
      CPDFParsedObj* partial = static_cast<CPDFParsedRef*>(kid)->Resolved;
      if (partial && IsDictLike(partial->Type()) && static_cast<CPDFParsedDict*>(partial)->First) {
        node = static_cast<CPDFParsedDict*>(partial);
        PageTreeDamage(__LINE__, "A page tree node is damaged, it is read as far as it goes!", objNum);
      }
    }
    if (!node && objNum != 0 &&
        (objNum >= EntryCount() || (m_Entries[objNum].KindDetail & XREF_KIND_MASK) == 0)) {
      // A kid that names an object the file does not hold keeps its place
      // as an empty page, as other readers count it: the pages after it
      // keep their numbers.
      const char* key = nullptr;
      std::uint32_t keyLength = 0;
      TImportPage page;
      page.Dict = static_cast<CPDFParsedDict*>(NewDictionary(nullptr, key, keyLength));
      page.Missing = true;
      m_Pages.push_back(page);
      PageTreeDamage(__LINE__, "A page of the page tree does not exist, an empty page takes its place!", objNum);
      continue;
    }
    if (!node) {
      PageTreeDamage(__LINE__, "A page tree node cannot be read, it is left out!", objNum);
      continue;
    }
    if (!seen.insert(node).second) {
      PageTreeDamage(__LINE__, "The page tree leads to a node twice (a loop), it is left out!", objNum);
      continue;
    }
    if (!isPageNode(node)) {
      if (stack.size() >= static_cast<std::size_t>(MAX_TREE_DEPTH)) {
        PageTreeDamage(__LINE__, "The page tree is nested too deeply, a branch is left out!", objNum);
        continue;
      }
      const TImportPage from = top.Inherited;
      enter(node, from);
      continue;
    }
    take(node, top.Inherited);
  }
  if (m_Pages.size() < PageCount() && m_Pages.size() < limit) TakeInStrayPages(seen);
  // A file that opens with nothing in it says so.
  if (m_Pages.empty() && m_PageTreeDamage == 0)
    PageTreeDamage(__LINE__, "The page tree holds no page!", PageRootNumber());
}

void CPDFFile::TakeInStrayPages(std::unordered_set<const CPDFParsedObj*>& seen) {
  // The walk found fewer pages than the root counts: pages the damaged tree
  // no longer reaches are taken in, in the order of their object numbers,
  // up to the count, as readers that rebuild the page list do.
  const std::size_t wanted = PageCount();
  for (std::uint32_t objNum = 1; objNum < EntryCount() && m_Pages.size() < wanted;
       objNum = static_cast<std::uint32_t>(m_Entries.Next(objNum))) {
    if ((m_Entries[objNum].KindDetail & XREF_KIND_MASK) == 0) continue;
    CPDFParsedObj* object = nullptr;
    try {
      object = GetObject(objNum);
    } catch (const DOCDRV::CDrvException& e) {
      if (e.Code() == ERR_OUT_OF_MEMORY) throw;
    }
    if (!object || (object->Type() != potDictionary && object->Type() != potPage)) continue;
    auto* dict = static_cast<CPDFParsedDict*>(object);
    if (!NameIs(FindKey(dict->First, "/Type", 5), "/Page") || !seen.insert(dict).second) continue;
    TImportPage page;
    Inherit(dict, page);
    page.Dict = dict;
    m_Pages.push_back(page);
    PageTreeDamage(__LINE__, "A page the page tree does not reach is taken in!", objNum);
  }
  if (m_Pages.size() >= wanted) return;
  PageTreeDamage(__LINE__, "The page tree holds fewer pages than it counts, the missing pages are left out!",
                 PageRootNumber());
}

std::int32_t CPDFFile::GetPageBox(const TImportPage& page, std::int32_t type, TPDFRect& rect) {
  static const char* const kBoxKeys[] = {"/ArtBox", "/BleedBox", "/CropBox", "/TrimBox", "/MediaBox"};
  if (type < pbArtBox || type > pbMediaBox) return 0;
  rect = TPDFRect{};
  // The four numbers in the order the file gives them: the caller sees the
  // box as written, corners swapped or not.
  auto readRect = [this, &rect](CPDFParsedObj* node) {
    float v[4] = {0, 0, 0, 0};
    if (GetFloatArray(node, v, 4) != 4 || !std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2]) ||
        !std::isfinite(v[3]))
      return false;
    rect = TPDFRect{v[0], v[1], v[2], v[3]};
    return true;
  };
  const char* key = kBoxKeys[type];
  if (CPDFParsedObj* own = FindKey(page.Dict->First, key, static_cast<std::uint32_t>(std::strlen(key)))) {
    // A box of the page's own that is no rectangle is the caller's error
    // to report; nothing is assumed in its place.
    return readRect(own) ? 1 : -1;
  }
  // Only the crop box and the media box are inherited, along /Parent.
  if (type != pbCropBox && type != pbMediaBox) return 0;
  CPDFParsedObj* found = nullptr;
  const std::int32_t rc = GetInheritedPageAttr(page.Dict, type == pbCropBox ? iaCropBox : iaMediaBox, found);
  if (rc == 0 && found && readRect(found)) return 1;
  if (type == pbCropBox) return rc == -1 ? 0 : rc < 0 ? rc : -1;
  // No media box anywhere, or one that cannot be read: the page is taken
  // as US Letter.
  WarnStreamImport(__LINE__, "Media box not found! Assuming US Letter.", -1);
  rect = TPDFRect{0, 0, 612, 792};
  return 1;
}

std::int32_t CPDFFile::GetRotateValue(const TImportPage& page) {
  // At most this many nodes above the page are asked for its turn.
  constexpr int kMaxAncestors = 20;
  auto turnOf = [this](CPDFParsedObj* entry) {
    std::int32_t value = 0;
    try {
      value = GetIntValue(entry, false);
    } catch (const DOCDRV::CDrvException& e) {
      if (e.Code() == ERR_OUT_OF_MEMORY) throw;
      return 0;
    }
    // The answer shares its range with the error codes: a turn below -360 is
    // reported as a damaged value rather than folded into a plausible one.
    if (value < -360) Raise(ERR_READ_OBJECT);
    return value % 360;
  };
  if (CPDFParsedObj* own = FindKey(page.Dict->First, "/Rotate", 7)) return turnOf(own);
  CPDFParsedDict* node = page.Dict;
  for (int level = 0; level < kMaxAncestors; ++level) {
    CPDFParsedObj* parent = FindKey(node->First, "/Parent", 7);
    if (!parent) return 0;
    CPDFParsedObj* target = nullptr;
    try {
      target = Target(parent, true);
    } catch (const DOCDRV::CDrvException& e) {
      if (IsFatalError(e.Code())) throw;
      target = nullptr;
    }
    if (!target || !IsDictLike(target->Type())) return ERR_READ_FILE;
    node = static_cast<CPDFParsedDict*>(target);
    if (CPDFParsedObj* entry = FindKey(node->First, "/Rotate", 7)) return turnOf(entry);
  }
  return 0;
}

bool CPDFFile::IsTreePage(const TImportPage& page) const {
  const std::less<const TImportPage*> before;
  return !m_Pages.empty() && !before(&page, &m_Pages.front()) && !before(&m_Pages.back(), &page);
}

std::int32_t CPDFFile::GetInheritedPageAttr(CPDFParsedDict* page, TInheritedAttr attr, CPDFParsedObj*& value) {
  static const char* const kKeys[] = {"/CropBox", "/MediaBox", "/Resources", "/Rotate"};
  constexpr std::size_t kMaxLevels = 1024;
  constexpr std::int32_t ERR_TOO_DEEP = DOCDRV::MakeErrCode(DOCDRV::E_FONT_ERROR, 304);
  value = nullptr;
  const char* key = kKeys[attr];
  const auto keyLength = static_cast<std::uint32_t>(std::strlen(key));
  // A parent that cannot be read as a dictionary ends the chain.
  auto readNode = [this](CPDFParsedObj* node) -> CPDFParsedDict* {
    CPDFParsedObj* target = nullptr;
    try {
      target = Target(node, true);
    } catch (const DOCDRV::CDrvException& e) {
      if (IsFatalError(e.Code())) throw;
      return nullptr;
    }
    return target && IsDictLike(target->Type()) ? static_cast<CPDFParsedDict*>(target) : nullptr;
  };
  CPDFParsedObj* parent = FindKey(page->First, "/Parent", 7);
  if (!parent) return -1;
  CPDFParsedDict* node = readNode(parent);
  // The ancestors passed so far: one met again is a loop.
  std::unordered_set<const CPDFParsedDict*> chain;
  while (node) {
    chain.insert(node);
    if (CPDFParsedObj* entry = FindKey(node->First, key, keyLength)) {
      switch (attr) {
        case iaRotate:
          return GetIntValue(entry, true) % 360;
        case iaResources:
          value = entry;
          return 0;
        default: {
          float v[4] = {0, 0, 0, 0};
          if (GetFloatArray(entry, v, 4) != 4 || !std::isfinite(v[0]) || !std::isfinite(v[1]) ||
              !std::isfinite(v[2]) || !std::isfinite(v[3]))
            return ERR_READ_OBJECT;
          value = entry;
          return 0;
        }
      }
    }
    parent = FindKey(node->First, "/Parent", 7);
    if (!parent) return -1;
    node = readNode(parent);
    if (node && chain.count(node)) return ERR_PAGE_TREE;
    if (chain.size() >= kMaxLevels) return ERR_TOO_DEEP;
  }
  return -1;
}

std::int32_t CPDFFile::GetPageRotation(const TImportPage& page) {
  // Its own /Rotate must be a number; without one the page takes the turn
  // of its ancestors, where a loop of the tree ends the import.
  std::int32_t value = 0;
  if (CPDFParsedObj* own = FindKey(page.Dict->First, "/Rotate", 7)) {
    value = GetIntValue(own, true) % 360;
  } else if (IsTreePage(page)) {
    CPDFParsedObj* found = nullptr;
    const std::int32_t inherited = GetInheritedPageAttr(page.Dict, iaRotate, found);
    if (inherited < -360) Raise(inherited);
    if (inherited != -1) value = inherited;
  }
  // A turn that is no multiple of 90 is no turn: readers show such a page
  // upright. A negative turn keeps its sign (-90 stays -90).
  return value % 90 == 0 ? value : 0;
}

// -------------------------------------------------------------- resources

DOCDRV::CBaseResource* CPDFFile::ImportResource(CPDFParsedObj* value, std::int32_t typeCode, int depth) {
  // Kinds the engine has classes for become those objects.
  if (DOCDRV::CBaseResource* typed = ImportTypedResource(value, typeCode, depth)) return typed;
  if (typeCode == DOCDRV::otColorSpace)
    if (const char* device = RenamedDeviceFamily(value)) return DeviceFamilyValue(device);
  if (value->Type() == potReference) {
    auto* ref = static_cast<CPDFParsedRef*>(value);
    if (typeCode == DOCDRV::otFont) {
      if (DOCDRV::CBaseResource* font = ImportDocumentFont(ref, depth)) return font;
      if (IsDroppedFont(ref)) return nullptr;
    }
    if (typeCode == DOCDRV::otImage) {
      // Form XObjects become templates with their own resources and content.
      if (auto* known = dynamic_cast<CPDFTemplate*>(GetRefObject(ref))) return known;
      CPDFParsedDict* stream = nullptr;
      try {
        stream = GetDictObject(ref, false);
      } catch (const DOCDRV::CDrvException& e) {
        if (e.Code() == ERR_OUT_OF_MEMORY) throw;
      }
      if (stream && stream->Type() == potStream) {
        CPDFParsedObj* subtype = FindKey(stream->First, "/Subtype", 8);
        // A PostScript XObject is kept as a template of its own kind, so
        // that what checks XObjects (conformance conversion, Optimize) knows it.
        if (NameIs(subtype, "/PS") && !GetRefObject(ref)) {
          CPDFTemplate* postScript = ImportForm(ref, stream, depth);
          postScript->SetTypeCode(DOCDRV::otPostScriptXObj);
          return postScript;
        }
        if (subtype && subtype->Type() == potName &&
            std::strcmp(static_cast<CPDFParsedName*>(subtype)->Text, "/Form") == 0 && !GetRefObject(ref)) {
          if (m_FormDepth >= MAX_FORM_DEPTH) {
            Warn(__LINE__, "Forms are nested too deeply, a form is left out!", ref->ObjNum);
            return nullptr;
          }
          ++m_FormDepth;
          struct TLeave {
            int& depth;
            ~TLeave() { --depth; }
          } leave{m_FormDepth};
          return ImportForm(ref, stream, depth);
        }
      }
    }
    return dynamic_cast<DOCDRV::CBaseResource*>(ImportReferenced(ref, typeCode, depth));
  }
  if (value->Type() == potNull) return nullptr;
  // A font dictionary written in place draws the page's text like one
  // written as an object of its own.
  if (typeCode == DOCDRV::otFont && IsDictLike(value->Type())) {
    if (DOCDRV::CBaseResource* font = ImportDirectFont(static_cast<CPDFParsedDict*>(value), depth)) return font;
    if (IsDroppedFont(value)) return nullptr;
  }
  // Any other value in place of a font: the font import logs that it
  // cannot read it as one, as it does for a referenced value; the value
  // itself is kept as read.
  if (typeCode == DOCDRV::otFont && !IsDictLike(value->Type())) ImportFontOf(value);
  return CopyDirectValue(value, typeCode, depth);
}

void CPDFFile::ImportResources(CPDFParsedObj* resources, CPDFTemplate& target, int depth) {
  if (depth > MAX_COPY_DEPTH) Raise(DOCDRV::MakeErrCode(DOCDRV::E_FILE_ERROR, 444));
  CPDFParsedDict* dict = nullptr;
  try {
    dict = GetDictObject(resources, false);
  } catch (const DOCDRV::CDrvException& e) {
    if (e.Code() == ERR_OUT_OF_MEMORY) throw;
  }
  if (!dict) {
    if (resources) Warn(__LINE__, "The resources cannot be read, they are left out!", -1);
    return;
  }
  m_ResourceScopes.push_back(&target);
  const std::size_t scope = m_ResourceScopes.size();
  struct TLeaveScope {
    CPDFFile& file;
    std::size_t scope;
    ~TLeaveScope() {
      file.m_ResourceScopes.resize(scope - 1);
      while (!file.m_InheritingForms.empty() && file.m_InheritingForms.back().Scope >= scope)
        file.m_InheritingForms.pop_back();
    }
  } leave{*this, scope};
  ImportResourceEntries(dict, target, depth);
  // Forms listed here without resources of their own are given these, as
  // the objects just imported under the same names.
  while (!m_InheritingForms.empty() && m_InheritingForms.back().Scope == scope) {
    CPDFTemplate* form = m_InheritingForms.back().Form;
    m_InheritingForms.pop_back();
    if (form == &target) continue;
    for (CPDFResGroup* g = target.Resources().First(); g; g = g->Next) {
      if (!g->Resource) continue;
      // The form itself, or an object whose resources it is being read
      // from, would make the form list itself or one drawing it: a cycle
      // that readers refuse to draw and that makes the form unplaceable
      // (it would draw itself).
      if (g->Resource == form || IsResourceScope(g->Resource)) continue;
      for (const CPDFResGroup::TAlias* alias = g->AliasHead; alias; alias = alias->Next) {
        if (!alias->Name) continue;
        const std::int32_t rc =
            form->Resources().AddNamedResource(g->Resource, alias->Name, static_cast<std::uint32_t>(std::strlen(alias->Name)));
        if (rc < 0) Raise(rc);
      }
      // The default entry under the name it stands for, the resource's own
      // name, whatever alias another list gave the resource meanwhile; the
      // form's content draws the resource.
      if (const char* name = DefaultEntryName(g)) {
        g->Resource->SetUsed();
        const std::int32_t rc =
            form->Resources().AddNamedResource(g->Resource, name, static_cast<std::uint32_t>(std::strlen(name)));
        if (rc < 0) Raise(rc);
      }
    }
  }
}

bool CPDFFile::IsResourceScope(const DOCDRV::CBaseResource* resource) const {
  for (const CPDFTemplate* scope : m_ResourceScopes)
    if (scope == resource) return true;
  return false;
}

bool CPDFFile::FormNeedsInheritedResources(CPDFParsedDict* stream, CPDFTemplate& form) {
  if (m_ResourceScopes.empty() || !NameIs(FindKey(stream->First, "/Subtype", 8), "/Form")) return false;
  TContentPieces pieces;
  CTemplateResources::ReadContents(form, pieces);
  for (const auto& piece : pieces)
    if (std::find(piece.begin(), piece.end(), static_cast<std::uint8_t>('/')) != piece.end()) return true;
  return false;
}

bool CPDFFile::IsKnownXObject(CPDFParsedObj* entry) {
  CPDFParsedObj* value = Target(entry, false);
  // A value that is no dictionary is no XObject; the resource import judges it.
  if (!value || !IsDictLike(value->Type())) return true;
  CPDFParsedObj* kind = Target(FindKey(static_cast<CPDFParsedDict*>(value)->First, "/Subtype", 8), false);
  return NameIs(kind, "/Image") || NameIs(kind, "/Form") || NameIs(kind, "/PS");
}

void CPDFFile::ImportResourceEntries(CPDFParsedDict* dict, CPDFTemplate& target, int depth) {
  for (const TResourceKind& kind : kResourceKinds) {
    CPDFParsedDict* group = nullptr;
    try {
      group = GetDictObject(FindKey(dict->First, kind.Key, static_cast<std::uint32_t>(std::strlen(kind.Key))), false);
    } catch (const DOCDRV::CDrvException& e) {
      if (e.Code() == ERR_OUT_OF_MEMORY) throw;
    }
    if (!group) continue;
    for (CPDFParsedObj* entry = group->First; entry; entry = entry->Next) {
      if (!entry->Key || entry->KeyLength() < 2) continue;
      if (kind.TypeCode == DOCDRV::otImage) RefuseDirectXObject(entry);
      DOCDRV::CBaseResource* resource = nullptr;
      try {
        // Property lists name layers, which become the document's own.
        if (kind.TypeCode == DOCDRV::otPropertyList) resource = ImportPropertiesEntry(entry->Key, entry->KeyLength(), entry);
        else if (kind.TypeCode == DOCDRV::otImage && !IsKnownXObject(entry)) Raise(ERR_READ_FILE);
        else resource = ImportResource(entry, kind.TypeCode, depth);
      } catch (const CRefusedResource&) {
        throw;
      } catch (const DOCDRV::CDrvException& e) {
        if (IsFatalError(e.Code())) throw;
        // Left out rather than failing the page: readers draw such a page
        // without the damaged resource, and a failed page would be lost
        // whole (ImportPDFFile leaves its destination page empty).
        Warn(__LINE__, "A resource cannot be imported, it is left out!", -1);
        continue;
      }
      if (!resource) continue;
      const std::int32_t rc = &target == m_RenameClashesIn && NameHeldByAnother(target, kind.TypeCode, entry, resource)
                                  ? target.Resources().AddResource(resource)
                                  : target.Resources().AddNamedResource(resource, entry->Key, entry->KeyLength());
      if (rc < 0) Raise(rc);
    }
  }
}

CPDFTemplate* CPDFFile::ImportForm(CPDFParsedRef* ref, CPDFParsedDict* stream, int depth) {
  CPDFTemplate* form = m_Engine.NewTemplate();
  // A form that something inside it refers to cannot give way to an equal one.
  CReachWatch reached(*this, form);
  ++m_FormsImported;
  // Listed in a resource dictionary, the form is drawn by the content.
  form->SetUsed();
  // Recorded before its resources are read: a form that draws itself ends here.
  SetRefObject(ref, form);
  const CForgetOnFailure forget(*this, ref, *form);
  float box[4] = {0, 0, 0, 0};
  CPDFParsedObj* bbox = FindKey(stream->First, "/BBox", 5);
  if (bbox && GetFloatArray(bbox, box, 4) == 4) {
    TPDFRect rect = Normalized(box);
    // A degenerate box still bounds nothing; the template keeps a minimal one.
    if (rect.x2 - rect.x1 < 1.0f) rect.x2 = rect.x1 + 1.0f;
    if (rect.y2 - rect.y1 < 1.0f) rect.y2 = rect.y1 + 1.0f;
    form->SetBox(pbMediaBox, rect);
  }
  float m[6] = {1, 0, 0, 1, 0, 0};
  CPDFParsedObj* matrix = FindKey(stream->First, "/Matrix", 7);
  if (matrix && GetFloatArray(matrix, m, 6) == 6) {
    const double values[6] = {m[0], m[1], m[2], m[3], m[4], m[5]};
    form->SetMatrix(values);
  }
  for (CPDFParsedObj* e = stream->First; e; e = e->Next) {
    // Keys into the file's parent tree: the structure tree import gives
    // the form the keys of the document's tree that lead to its elements.
    if (KeyIs(e, "/StructParents") || KeyIs(e, "/StructParent")) continue;
    if (IsHandledPageKey(e)) continue;
    if (KeyIs(e, "/Name")) {
      // The form's name (an old key) is kept and written back as a name;
      // another kind of value means nothing and is dropped.
      CPDFParsedObj* name = Target(e, false);
      if (name && name->Type() == potName) form->SetFormName(static_cast<CPDFParsedName*>(name)->Text + 1);
      continue;
    }
    if (KeyIs(e, "/Metadata") && DropMetadataEntry()) continue;
    if (KeyIs(e, "/Metadata") && !form->Metadata()) {
      if (DOCDRV::CStreamObj* metadata = ImportMetadataStream(e)) {
        form->SetMetadataStream(metadata);
        continue;
      }
    }
    if (KeyIs(e, "/Group")) {
      if (auto* group = static_cast<CPDFGroup*>(ImportTypedObject(e, CPDFGroup::kTypeCode, depth))) {
        form->SetGroup(group);
        continue;
      }
    }
    if (KeyIs(e, "/Measure")) {
      CPDFMeasure* measure = nullptr;
      try {
        ImportMeasure(e, measure);
      } catch (const DOCDRV::CDrvException& ex) {
        if (IsFatalError(ex.Code())) throw;
        Warn(__LINE__, "The measure of a form cannot be imported, it is left out!", ref->ObjNum);
      }
      form->SetMeasure(measure);
      continue;
    }
    if (KeyIs(e, "/OC")) {
      if (DOCDRV::CBaseResource* layer = ImportOCGOrOCMD(nullptr, 0, e)) {
        form->SetOptionalContent(layer);
        continue;
      }
    }
    if (KeyIs(e, "/PtData")) {
      ImportPointData(e, form->PointData());
      if (form->PointData()) continue;
    }
    CopyValue(e, form, nullptr, e->Key, e->KeyLength(), depth + 1);
  }
  CPDFParsedObj* own = FindKey(stream->First, "/Resources", 10);
  if (own) ImportResources(own, *form, depth + 1);
  ImportContentStream(ref, *form);
  // A form without resources of its own draws with those of the content
  // that draws it (an old form of files): it is given them, so that it
  // keeps its meaning when it is re-written or its drawer's are renamed.
  const bool inherits = !own && FormNeedsInheritedResources(stream, *form);
  if (inherits) m_InheritingForms.push_back({form, m_ResourceScopes.size()});
  // Forms with a layer, a measure, point data or a place in the structure tree hold
  // what a comparison of their objects cannot see; they stay apart. So do
  // forms given the resources of what draws them, which differ by file.
  const bool plain = !inherits && !FindKey(stream->First, "/OC", 3) && !FindKey(stream->First, "/Measure", 8) &&
                     !FindKey(stream->First, "/PtData", 7) &&
                     !FindKey(stream->First, "/StructParent", 13) && !FindKey(stream->First, "/StructParents", 14);
  if (!plain || reached.Reached()) return form;
  std::unordered_set<const CPDFTemplate*>& shareable = ShareableForms(m_Engine.Doc()).Forms;
  if (ImportFlags2 & if2DuplicateCheck) {
    // Equal forms of separate objects or files are drawn from one (whose
    // resources then hold those of both); the new one stays behind unused.
    const DOCDRV::CTArrayE<CPDFTemplate>& templates = m_Engine.Doc().Templates;
    for (std::int32_t i = 0; i < templates.Count(); ++i) {
      CPDFTemplate* other = templates[i];
      if (!other || other == form || !other->IsUsed() || shareable.count(other) == 0 ||
          !SameFormButResources(*other, *form) || !TakeResourcesOf(*other, *form))
        continue;
      form->ClearUsed();
      SetRefObject(ref, other);
      ++m_SharedDuplicates;
      return other;
    }
  }
  shareable.insert(form);
  return form;
}

// ------------------------------------------------------------ content

void CPDFFile::ImportContentStream(CPDFParsedObj* node, CPDFTemplate& target, bool shared) {
  const auto* ref = node->Type() == potReference ? static_cast<CPDFParsedRef*>(node) : nullptr;
  if (shared && ref) {
    // A stream written with pages flushed early holds its data no more:
    // a later page gets a stream of its own.
    const auto known = m_PageContentStreams.find(ref->ObjNum);
    if (known != m_PageContentStreams.end() && !known->second->IsWritten()) {
      target.AddContentStream(known->second);
      return;
    }
    // A stream already taken as an image, a form or another resource is no
    // content: drawing its bytes as operators would put garbage on the page.
    // One copied only as a plain value of some entry may well be content.
    if (DOCDRV::CBaseObject* other = GetRefObject(ref)) {
      const auto* value = dynamic_cast<const CPDFImportedObject*>(other);
      if (!value || value->GetTypeCode() != DOCDRV::otUnknownObj) {
        WarnStreamImport(__LINE__, "Expected a stream object!", static_cast<std::int64_t>(ref->ObjNum));
        return;
      }
    }
  }
  CPDFParsedDict* stream = nullptr;
  try {
    stream = GetDictObject(node, false);
  } catch (const DOCDRV::CDrvException& e) {
    if (e.Code() == ERR_OUT_OF_MEMORY) throw;
  }
  if (!stream || stream->Type() != potStream) {
    WarnStreamImport(__LINE__, "Expected a stream object!",
         node->Type() == potReference ? static_cast<std::int64_t>(static_cast<CPDFParsedRef*>(node)->ObjNum) : -1);
    return;
  }
  DOCDRV::CStreamObj* content = m_Engine.NewStreamObject(0);
  if (!content) Raise(ERR_OUT_OF_MEMORY);
  target.AddContentStream(content);
  if (shared && ref) m_PageContentStreams[ref->ObjNum] = content;
  // Content compressed with Flate alone is taken as it is stored; other
  // filters are decoded here, and the writer compresses the result.
  CPDFParsedObj* filter = FindKey(stream->First, "/Filter", 7);
  CPDFParsedObj* parms = FindKey(stream->First, "/DecodeParms", 12);
  CPDFParsedObj* f = filter ? Target(filter, false) : nullptr;
  if (f && f->Type() == potArray) {
    auto* array = static_cast<CPDFParsedArray*>(f);
    if (array->First && !array->First->Next) f = array->First;
  }
  const bool plain = f == nullptr || f->Type() == potNull;
  const bool flate = f && f->Type() == potName &&
                     (std::strcmp(static_cast<CPDFParsedName*>(f)->Text, "/FlateDecode") == 0 ||
                      std::strcmp(static_cast<CPDFParsedName*>(f)->Text, "/Fl") == 0);
  CPDFParsedObj* p = parms ? Target(parms, false) : nullptr;
  const bool noParms = p == nullptr || p->Type() == potNull ||
                       (IsDictLike(p->Type()) && static_cast<CPDFParsedDict*>(p)->First == nullptr);
  std::vector<std::uint8_t> data;
  const TObjIdent ident{ref ? ref->ObjNum : 0u, ref ? ref->Gen & 0xFFFFu : 0u};
  // Stored bytes taken as they are stay in this file past the document's
  // budget, unread until the page is written.
  bool counted = false;
  if (plain || (flate && noParms)) {
    if (DOCDRV::CByteStore* store = StoreOfStream(stream, stream->StreamLength)) {
      counted = true;
      if (PastStreamBudget(stream->StreamLength)) {
        content->PlaceIn(*store, static_cast<std::int64_t>(stream->StreamOffset), stream->StreamLength);
        if (flate) content->Filters().Append(DOCDRV::dfFlateDecode);
        return;
      }
    }
    ReadRawStream(ident, stream, data);
    if (flate && !data.empty()) content->Filters().Append(DOCDRV::dfFlateDecode);
  } else {
    const std::int64_t size = GetStreamData(ident, stream, data);
    if (size < 0) {
      if (size == ERR_OUT_OF_MEMORY) Raise(ERR_OUT_OF_MEMORY);
      if (size == ERR_UNSUPPORTED_FILTER && KeepStoredContent(ident, stream, *content)) return;
      Warn(__LINE__, "A content stream cannot be decoded, it is left empty!", ident.ObjNum);
      data.clear();
    }
  }
  if (!data.empty() && content->Write(data.data(), static_cast<std::uint32_t>(data.size())) < 0)
    Raise(ERR_OUT_OF_MEMORY);
  // Decoded content is no longer the file's bytes: it can only be spilled.
  if (!counted) MoveOutStreamData(*content, plain || (flate && noParms) ? stream : nullptr);
}

bool CPDFFile::KeepStoredContent(const TObjIdent& ident, CPDFParsedDict* stream, DOCDRV::CStreamObj& content) {
  // A file prepared for PDF/A holds no data that readers cannot decode.
  if (ImportFlags & ifPrepareForPDFA) {
    Warn(__LINE__, "Stream with unknown compression filter deleted!", ident.ObjNum);
    return true;
  }
  constexpr std::size_t kMaxFilters = 16;
  CPDFParsedObj* filter = Target(FindKey(stream->First, "/Filter", 7), false);
  CPDFParsedObj* parms = Target(FindKey(stream->First, "/DecodeParms", 12), false);
  std::vector<CPDFParsedObj*> names, params;
  if (filter && filter->Type() == potArray) {
    CPDFParsedObj* p = parms && parms->Type() == potArray ? static_cast<CPDFParsedArray*>(parms)->First : nullptr;
    for (CPDFParsedObj* e = static_cast<CPDFParsedArray*>(filter)->First; e; e = e->Next) {
      names.push_back(Target(e, false));
      params.push_back(p ? Target(p, false) : nullptr);
      if (p) p = p->Next;
    }
  } else {
    names.push_back(filter);
    params.push_back(parms && parms->Type() != potArray ? parms : nullptr);
  }
  if (names.size() > kMaxFilters) return false;
  DOCDRV::CFilterList& chain = content.Filters();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!names[i] || names[i]->Type() != potName) {
      chain.Clear();
      return false;
    }
    const char* name = static_cast<CPDFParsedName*>(names[i])->Text;
    // Reading the data undid the encryption a crypt filter stands for.
    if (std::strcmp(name, "/Crypt") == 0) continue;
    const std::uint32_t code = CImportedValue::FilterCode(name);
    if (code == DOCDRV::dfFlateDecode || code == DOCDRV::dfLZWDecode) {
      auto* flate = new DOCDRV::CFlateDecodeParams();
      if (params[i] && IsDictLike(params[i]->Type())) ReadFlateParams(params[i], *flate);
      chain.Append(code, flate);
    } else {
      // A filter no standard names keeps its name; its parameters mean
      // nothing to the engine.
      chain.Append(code ? code : static_cast<std::uint32_t>(DOCDRV::dfNamed), nullptr, code ? nullptr : name);
    }
  }
  // Only a filter no standard names is kept: the writer and everything that
  // reads content know such a stream and never decode it. A standard filter
  // the engine cannot undo for content (an image filter) would be decoded on
  // writing and fail the whole file, so that content is left empty.
  if (!chain.HasNamedFilter()) {
    chain.Clear();
    return false;
  }
  std::vector<std::uint8_t> data;
  ReadRawStream(ident, stream, data);
  if (!data.empty() && content.Write(data.data(), static_cast<std::uint32_t>(data.size())) < 0)
    Raise(ERR_OUT_OF_MEMORY);
  MoveOutStreamData(content, stream);
  return true;
}

void CPDFFile::ImportContents(CPDFParsedObj* contents, CPDFTemplate& target) {
  if (!contents) return;
  // A reference that cannot be resolved fails the page: importing it empty
  // would report a lost page as imported.
  CPDFParsedObj* value = Target(contents, true);
  // A page without content may say so with null.
  if (value->Type() == potNull) return;
  if (value->Type() == potArray) {
    // Only streams are content; other elements of the array are skipped.
    for (CPDFParsedObj* e = static_cast<CPDFParsedArray*>(value)->First; e; e = e->Next) {
      if (e->Type() != potReference) continue;
      CPDFParsedObj* element = Target(e, true);
      if (element && element->Type() == potStream) ImportContentStream(e, target, true);
    }
    return;
  }
  ImportContentStream(contents, target, true);
}

// ------------------------------------------------------------------ pages

CPDFTemplate* CPDFFile::ImportPageInto(TImportPage& page, CPDFTemplate& target, bool asPage) {
  // A page of the file's tree takes the boxes, turn and resources it lacks
  // from its ancestors, found along /Parent as readers find them; a page
  // template stands alone.
  const bool inTree = IsTreePage(page);
  CPDFParsedDict* dict = page.Dict;
  // Four numbers; any other value leaves the box as it was.
  auto readRect = [this](CPDFParsedObj* node, TPDFRect& rect) {
    float v[4] = {0, 0, 0, 0};
    if (!node || GetFloatArray(node, v, 4) != 4 || !std::isfinite(v[0]) || !std::isfinite(v[1]) ||
        !std::isfinite(v[2]) || !std::isfinite(v[3]))
      return false;
    rect = Normalized(v);
    return true;
  };
  // A turn of its own is read first: one that is no number ends the import.
  const bool ownRotate = FindKey(dict->First, "/Rotate", 7) != nullptr;
  std::int32_t rotation = ownRotate ? GetPageRotation(page) : 0;
  CPDFParsedObj* found = nullptr;
  // Damage of the tree above costs the page no more than an inherited crop
  // box, and the media box becomes US Letter.
  TPDFRect crop;
  bool hasCrop = false;
  if (CPDFParsedObj* own = FindKey(dict->First, "/CropBox", 8)) hasCrop = readRect(own, crop);
  else if (inTree && GetInheritedPageAttr(dict, iaCropBox, found) == 0) hasCrop = readRect(found, crop);
  TPDFRect media;
  bool hasMedia = readRect(FindKey(dict->First, "/MediaBox", 9), media);
  if (!hasMedia && inTree && GetInheritedPageAttr(dict, iaMediaBox, found) == 0) hasMedia = readRect(found, media);
  if (!hasMedia) {
    WarnStreamImport(__LINE__, "Media box not found! Assuming US Letter.", -1);
    media = TPDFRect{0, 0, 612, 792};
  } else if (media.x2 - media.x1 < 1.0f || media.y2 - media.y1 < 1.0f) {
    Warn(__LINE__, "The media box is empty, US Letter is used!", -1);
    media = TPDFRect{0, 0, 612, 792};
  }
  // An inherited turn and inherited resources that the tree cannot give
  // end the import. Resources of its own that the import takes leave the
  // tree above unasked.
  if (!ownRotate) rotation = GetPageRotation(page);
  const bool noContent = (ImportFlags & ifNoContent) && asPage;
  const bool takesResources = !noContent || (ImportFlags & ifEnumFonts);
  CPDFParsedObj* resources = FindKey(dict->First, "/Resources", 10);
  CPDFParsedObj* ownValue = resources ? Target(resources, false) : nullptr;
  const bool ownDict = ownValue && IsDictLike(ownValue->Type());
  if (inTree && !(ownDict && takesResources)) {
    const std::int32_t rc = GetInheritedPageAttr(dict, iaResources, found);
    if (rc < -1) Raise(ERR_NO_PAGE_RESOURCES);
    if (rc == 0 && !ownDict) resources = found;
  }
  std::int32_t rc = target.SetBox(pbMediaBox, media);
  if (rc < 0) Raise(rc);
  // A page without a crop box shows its whole media box, also where the
  // target had one before (a page of the document or the open page).
  rc = target.SetBox(pbCropBox, hasCrop ? ClippedToMediaBox(crop, media) : TPDFRect{});
  if (rc < 0) Raise(rc);
  // The other boxes are the page's own only.
  static const struct {
    std::int32_t Type;
    const char* Key;
  } kOwnBoxes[] = {{pbBleedBox, "/BleedBox"}, {pbTrimBox, "/TrimBox"}, {pbArtBox, "/ArtBox"}};
  for (const auto& own : kOwnBoxes) {
    TPDFRect box;
    if (!readRect(FindKey(dict->First, own.Key, static_cast<std::uint32_t>(std::strlen(own.Key))), box)) continue;
    rc = target.SetBox(own.Type, ClippedToMediaBox(box, media));
    if (rc < 0) Raise(rc);
  }
  if (asPage) target.SetRotation(rotation);
  // Pages of the file's page tree are imported from PageOffset on, in
  // order; a page template is no page of the document.
  const std::int32_t docIndex = inTree ? PageOffset + static_cast<std::int32_t>(&page - m_Pages.data()) : -1;
  // Pages larger than the format allows: an error where the output is to
  // conform, a warning otherwise. The box stays as it is.
  if (std::fabs(media.x2 - media.x1) > kMaxPageExtent || std::fabs(media.y2 - media.y1) > kMaxPageExtent) {
    if ((ImportFlags & ifPrepareForPDFA) || (ImportFlags2 & if2Normalize)) Raise(ERR_PAGE_TOO_LARGE);
    WarnStreamImport(__LINE__, "Media box exceeds PDF limits!", -1);
  }
  for (CPDFParsedObj* e = page.Dict->First; e; e = e->Next) {
    if (KeyIs(e, "/Metadata") && DropMetadataEntry()) continue;
    // The page's key into the parent tree of the file's structure tree: the
    // structure tree import, with the catalog, gives the page its key in the
    // document's tree.
    if (KeyIs(e, "/StructParents")) continue;
    if (IsHandledPageKey(e)) continue;
    if (auto* pageTarget = asPage ? dynamic_cast<CPDFPage*>(&target) : nullptr) {
      // What a page of the document (or the open page) has already stays: a
      // second entry of the key would make the page ambiguous.
      if (pageTarget->FindKey(e->Key, e->KeyLength()) || (KeyIs(e, "/Metadata") && pageTarget->Metadata()) ||
          (KeyIs(e, "/Group") && pageTarget->Group()) ||
          (KeyIs(e, "/SeparationInfo") && pageTarget->SeparationInfo()) ||
          (KeyIs(e, "/PresSteps") && pageTarget->PresSteps()))
        continue;
      ImportPageOwnEntry(e, *pageTarget, docIndex);
      continue;
    }
    // A form XObject's dictionary has no room for the page's own entries;
    // it keeps the page's transparency group, metadata, page-piece data,
    // date of change and the keys of no known meaning.
    if (IsPageOnlyKey(e)) continue;
    if (KeyIs(e, "/Group")) {
      if (auto* group = static_cast<CPDFGroup*>(ImportTypedObject(e, CPDFGroup::kTypeCode, 0))) {
        target.SetGroup(group);
        continue;
      }
    }
    if (KeyIs(e, "/Metadata") && !target.Metadata()) {
      if (DOCDRV::CStreamObj* metadata = ImportMetadataStream(e)) {
        target.SetMetadataStream(metadata);
        continue;
      }
    }
    CopyValue(e, &target, nullptr, e->Key, e->KeyLength(), 1);
  }
  // Without content a page needs no resources; the font enumeration takes
  // them all the same, it lists the fonts they name.
  // The page that receives this one may already list another resource
  // under a name this page's content uses: one resource dictionary cannot
  // hold both (the key twice, and the content drawn before would name this
  // page's resource). Or it may already hold marked content while this
  // page's content is tagged: both number their sequences from 0, and one
  // page's numbers can belong to one structure element each only. Either
  // way the content comes in as a form of its own, with its own resources
  // and its own numbering, as a page imported as a template does, and the
  // page draws that form.
  const bool tagged = FindKey(dict->First, "/StructParents", 14) != nullptr;
  if (asPage && !noContent &&
      (NamesClashWith(resources, target) || (tagged && HoldsMarkedContent(target, docIndex))))
    return ImportContentAsForm(resources, FindKey(page.Dict->First, "/Contents", 9), media, target);
  if (takesResources) {
    struct TRenameScope {
      const CPDFTemplate*& Slot;
      const CPDFTemplate* Before;
      ~TRenameScope() { Slot = Before; }
    } scope{m_RenameClashesIn, m_RenameClashesIn};
    if (asPage && noContent) m_RenameClashesIn = &target;
    ImportResources(resources, target, 1);
  }
  if (!noContent) ImportContents(FindKey(page.Dict->First, "/Contents", 9), target);
  return nullptr;
}

bool CPDFFile::HoldsMarkedContent(const CPDFTemplate& target, std::int32_t docIndex) const {
  if (target.NextMCID() > 0 || target.StructParents() >= 0) return true;
  if (docIndex < 0) return false;
  for (const TImportPage& other : m_Pages) {
    if (!other.Dict || !FindKey(other.Dict->First, "/StructParents", 14)) continue;
    if (other.DocPage == docIndex && !other.PlacedForm) return true;
    for (const auto& place : other.EarlierPlaces)
      if (place.first == docIndex && !place.second) return true;
  }
  return false;
}

bool CPDFFile::NameHeldByAnother(const CPDFTemplate& target, std::int32_t typeCode, const CPDFParsedObj* entry,
                                 const DOCDRV::CBaseResource* resource) {
  // Images, forms and PostScript XObjects share one dictionary.
  static const std::int32_t kXObjectTypes[] = {DOCDRV::otImage, DOCDRV::otTemplate, DOCDRV::otPostScriptXObj};
  const std::int32_t single[] = {typeCode};
  const bool xobject = typeCode == DOCDRV::otImage;
  const std::int32_t* types = xobject ? kXObjectTypes : single;
  const std::size_t count = xobject ? 3 : 1;
  for (std::size_t i = 0; i < count; ++i) {
    const DOCDRV::CBaseResource* held = target.Resources().FindByName(types[i], entry->Key, entry->KeyLength());
    if (held && held != resource) return true;
  }
  return false;
}

bool CPDFFile::NamesClashWith(CPDFParsedObj* resources, const CPDFTemplate& target) {
  if (!target.Resources().First()) return false;
  CPDFParsedDict* dict = nullptr;
  try {
    dict = GetDictObject(resources, false);
  } catch (const DOCDRV::CDrvException& e) {
    if (e.Code() == ERR_OUT_OF_MEMORY) throw;
  }
  if (!dict) return false;
  for (const TResourceKind& kind : kResourceKinds) {
    CPDFParsedDict* group = nullptr;
    try {
      group = GetDictObject(FindKey(dict->First, kind.Key, static_cast<std::uint32_t>(std::strlen(kind.Key))), false);
    } catch (const DOCDRV::CDrvException& e) {
      if (e.Code() == ERR_OUT_OF_MEMORY) throw;
    }
    if (!group) continue;
    // Images, forms and PostScript XObjects share one dictionary.
    static const std::int32_t kXObjectTypes[] = {DOCDRV::otImage, DOCDRV::otTemplate, DOCDRV::otPostScriptXObj};
    const std::int32_t single[] = {kind.TypeCode};
    const bool xobject = kind.TypeCode == DOCDRV::otImage;
    const std::int32_t* types = xobject ? kXObjectTypes : single;
    const std::size_t count = xobject ? 3 : 1;
    for (CPDFParsedObj* entry = group->First; entry; entry = entry->Next) {
      if (!entry->Key || entry->KeyLength() < 2) continue;
      for (std::size_t i = 0; i < count; ++i) {
        DOCDRV::CBaseResource* held = target.Resources().FindByName(types[i], entry->Key, entry->KeyLength());
        if (!held) continue;
        // The same object of the file, imported before, keeps its name.
        if (GetRefObject(entry) == held) continue;
        return true;
      }
    }
  }
  return false;
}

CPDFTemplate* CPDFFile::ImportContentAsForm(CPDFParsedObj* resources, CPDFParsedObj* contents, const TPDFRect& media,
                                            CPDFTemplate& target) {
  CPDFTemplate* form = m_Engine.NewTemplate();
  form->SetUsed();
  // In the page's own space, the whole media box visible.
  form->SetBox(pbMediaBox, media);
  ImportResources(resources, *form, 1);
  ImportContents(contents, *form);
  const std::int32_t rc = target.Resources().AddResource(form);
  if (rc < 0) Raise(rc);
  DOCDRV::CStreamObj* stream = m_Engine.NewStreamObject(64);
  if (!stream) Raise(ERR_OUT_OF_MEMORY);
  target.AddContentStream(stream);
  PutF(*stream, "q %n Do Q\n", CurrentName(form));
  return form;
}

CPDFPage* CPDFFile::ImportTemplatePage(CPDFParsedObj* node) {
  if (DOCDRV::CBaseObject* known = GetRefObject(node))
    return known->GetTypeCode() == DOCDRV::otPageTemplate ? static_cast<CPDFPage*>(known) : nullptr;
  CPDFParsedDict* dict = nullptr;
  try {
    dict = GetDictObject(node, false);
  } catch (const DOCDRV::CDrvException& e) {
    if (e.Code() == ERR_OUT_OF_MEMORY) throw;
  }
  if (!dict || !dict->First) return nullptr;
  CPDFDocument& doc = m_Engine.Doc();
  auto* page = new CPDFPage(0);
  if (!doc.PageTemplates.AddOwned(page)) Raise(ERR_OUT_OF_MEMORY);
  page->SetTypeCode(DOCDRV::otPageTemplate);
  if (node->Type() == potReference) SetRefObject(static_cast<CPDFParsedRef*>(node), page);
  // A template stands outside the page tree: it inherits nothing.
  TImportPage source;
  source.Dict = dict;
  Inherit(dict, source);
  try {
    ImportPageInto(source, *page, true);
    ImportAnnotsOf(dict, *page);
  } catch (const DOCDRV::CDrvException& e) {
    if (IsFatalError(e.Code())) throw;
    // What was read stays; the template shows what it could take.
    Warn(__LINE__, "A page template cannot be imported completely!",
         node->Type() == potReference ? static_cast<std::int64_t>(static_cast<CPDFParsedRef*>(node)->ObjNum) : -1);
  }
  return page;
}

void CPDFFile::ImportPageOwnEntry(CPDFParsedObj* e, CPDFPage& target, std::int32_t docIndex) {
  // The page's metadata is its own stream, which SetMetadata and
  // GetMetadata reach, not a copied entry beside it.
  if (KeyIs(e, "/Metadata") && !target.Metadata()) {
    if (DOCDRV::CStreamObj* metadata = ImportMetadataStream(e)) {
      target.SetMetadataStream(metadata);
      return;
    }
  }
  if (KeyIs(e, "/Trans") && !(ImportFlags & ifTransition)) return;
  // The page writes its tab order itself (the structure order when the
  // document is tagged); a copy would be a second /Tabs.
  if (KeyIs(e, "/Tabs")) {
    static const char* const kOrders[] = {"/R", "/C", "/S", "", "/A", "/W"};
    CPDFParsedObj* v = Target(e, false);
    const char* name = v && v->Type() == potName ? static_cast<CPDFParsedName*>(v)->Text : "";
    for (std::int32_t i = 0; i < 6; ++i)
      if (*kOrders[i] && std::strcmp(name, kOrders[i]) == 0) target.SetTabOrder(i);
    return;
  }
  if (KeyIs(e, "/Group")) {
    if (auto* group = static_cast<CPDFGroup*>(ImportTypedObject(e, CPDFGroup::kTypeCode, 0))) {
      target.SetGroup(group);
      return;
    }
  }
  if (KeyIs(e, "/SeparationInfo")) {
    if (CPDFSeparationInfo* info = ImportSeparationInfo(e)) {
      target.SetSeparationInfo(info);
      if (docIndex >= 0 && !info->HasPage(docIndex)) info->AddPage(docIndex);
      return;
    }
  }
  // Transitions and navigation nodes are the page's own objects.
  if (KeyIs(e, "/Trans") && !target.Transition()) {
    auto* transition = static_cast<CPDFTransition*>(m_Engine.AdoptObject(new CPDFTransition()));
    ImportTransition(e, *transition);
    target.SetTransition(transition);
    return;
  }
  if (KeyIs(e, "/PresSteps")) {
    if (CPDFPresSteps* steps = ImportNavNode(e, 0)) {
      target.SetPresSteps(steps);
      return;
    }
  }
  if (KeyIs(e, "/VP")) {
    ImportViewports(e, target);
    return;
  }
  CopyValue(e, &target, nullptr, e->Key, e->KeyLength(), 1);
}

void CPDFFile::ImportPageActionsOf(std::int32_t pageNum, CPDFPage& target) {
  if (!(ImportFlags & ifPageActions) || target.AdditionalActions()) return;
  TImportPage* page = FindPage(pageNum);
  CPDFParsedObj* aa = page && page->Dict ? FindKey(page->Dict->First, "/AA", 3) : nullptr;
  if (!aa) return;
  CPDFActionList& list = target.GetAdditionalActions();
  ImportTriggerEvents(aa, DOCDRV::otPage, list);
  if (list.IsEmpty()) target.DropAdditionalActions();
}

} // namespace Tarvoni
