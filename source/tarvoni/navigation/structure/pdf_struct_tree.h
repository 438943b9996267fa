#pragma once
// Tagged output: the structure tree root, its elements, the parent tree
// that leads from marked content back to its element, and the document's
// mark information.

#include <array>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/drv_base_object.h"
#include "foundation/drv_object_types.h"
#include "foundation/drv_stream.h"
#include "foundation/drv_string.h"
#include "tarvoni/document/pdf_associated_files.h"
#include "tarvoni/navigation/labels/pdf_number_tree.h"

namespace Tarvoni {

class CPDFPage;
class CPDFTemplate;

// Structure types (host constants bt*).
enum TPDFBaseTag : std::int32_t {
  btArt = 0, btArtifact = 1, btAnnot = 2, btBibEntry = 3, btBlockQuote = 4, btCaption = 5, btCode = 6,
  btDiv = 7, btDocument = 8, btFigure = 9, btForm = 10, btFormula = 11, btH = 12, btH1 = 13, btH2 = 14,
  btH3 = 15, btH4 = 16, btH5 = 17, btH6 = 18, btIndex = 19, btLink = 20, btList = 21, btListElem = 22,
  btListText = 23, btNote = 24, btP = 25, btPart = 26, btQuote = 27, btReference = 28, btSection = 29,
  btSpan = 30, btTable = 31, btTableDataCell = 32, btTableHeader = 33, btTableRow = 34, btTOC = 35,
  btTOCEntry = 36,
};

// The name written after "/S/" for a structure type, or null for a value
// outside the table.
const char* StructTypeName(std::int32_t type) noexcept;

class CPDFStructTreeRoot;
class CPDFStructElem;

// A kid of a structure element: an element opened inside it, an object
// reference (an annotation or an XObject, written as /Type/OBJR: only
// structure elements may stand as plain references in /K), or marked
// content of an element read from a file, which may lie on another page or
// in a form XObject (written as a plain MCID or as /Type/MCR).
struct TStructKid {
  CPDFStructElem* Element = nullptr;
  const DOCDRV::CBaseObject* Annot = nullptr;
  std::int32_t MCID = -1;
  CPDFTemplate* Content = nullptr;  // the page or form holding the MCID or the object
  CPDFPage* Page = nullptr;         // /Pg of the MCID or the object, when known
};

// One structure element: the marked content with its MCID on one page (or
// template) and the elements opened inside it.
class CPDFStructElem : public CPDFNumberTreeValue {
 public:
  static constexpr std::int32_t kTypeCode = 106;
  CPDFStructElem() noexcept : CPDFNumberTreeValue(kTypeCode) {}

  std::unique_ptr<DOCDRV::CString> Alt;   // /Alt
  std::unique_ptr<DOCDRV::CString> E;     // /E, expansion text
  std::unique_ptr<DOCDRV::CString> Lang;  // /Lang
  std::string ID;                         // /ID, bytes; listed in the root's /IDTree
  std::int32_t MCID = -1;                 // own marked content; -1 none
  std::int32_t Type = btArtifact;
  CPDFStructElem* Parent = nullptr;       // null: the root
  CPDFTemplate* Content = nullptr;        // the page or template the content is in
  CPDFPage* Page = nullptr;               // /Pg, when the content is a page's
  std::vector<TStructKid> Kids;
  CPDFStructTreeRoot* Root = nullptr;
  CPDFAssociatedFiles AssociatedFiles;    // /AF
  // Read from a file: its /Type, and a structure type outside the table
  // (Type -1), are among its extra keys.
  bool Imported = false;

  // The element holds marked content or objects of the content, its own
  // or in its kid list.
  bool HasContentIn(const CPDFTemplate* content) const noexcept;

  std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) override;

  void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) override;
};

// The parent-tree value of a page or template: its elements by MCID.
class CPDFStructParents : public CPDFNumberTreeValue {
 public:
  static constexpr std::int32_t kTypeCode = DOCDRV::otUnknownObj;  // a generic array
  CPDFStructParents() noexcept : CPDFNumberTreeValue(kTypeCode) {}

  CPDFTemplate* Content = nullptr;
  std::vector<CPDFStructElem*> Elements;  // index = MCID; null where none

  void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out) override;
};

// /MarkInfo of the catalog.
struct CPDFMarkInfo {
  bool Marked = true;
  bool Suspects = false;
  bool UserProperties = false;
  CPDFAssociatedFiles AssociatedFiles;  // /AF
  // Taken from an import file: the first file's mark information stands,
  // later files do not change it.
  bool Imported = false;

  // The catalog entry, "/MarkInfo<<...>>".
  void Write(DOCDRV::CStream& out) const;
};

class CPDFStructTreeRoot : public DOCDRV::CBaseObject {
 public:
  static constexpr std::int32_t kTypeCode = 107;
  // Nesting levels 1 to 63 can hold an open element; entry 0 is the root.
  static constexpr std::int32_t kMaxLevel = 63;

  CPDFStructTreeRoot() noexcept : CBaseObject(kTypeCode), m_ParentTree(ntParentTree) {}
  ~CPDFStructTreeRoot() override;
  CPDFStructTreeRoot(const CPDFStructTreeRoot&) = delete;
  CPDFStructTreeRoot& operator=(const CPDFStructTreeRoot&) = delete;

  bool MadeByAPI = false;
  // Elements read from a file count as tagged content: the tree is written
  // although nothing was tagged here.
  void MarkTagged() noexcept { m_Tagged = true; }
  // At least one marked-content sequence was written.
  bool HasTaggedContent() const noexcept { return m_Tagged; }
  CPDFMarkInfo MarkInfo;

  // The content of a page opens for drawing. A page without a parent-tree
  // key takes the next one now, with an empty entry that its marked
  // content fills later, so that keys follow the order in which pages and
  // the annotations placed on them come. A page with a key must find its
  // entry, else the tree is damaged and an engine error is thrown.
  // Throws std::bad_alloc.
  void BeginPage(CPDFTemplate& content) { ParentsOf(content); }

  // Records a new element of the type at the nesting level (1 to 63) for
  // the next MCID of the content, which the caller writes as
  // "/Type<</MCID n>>BDC". Throws engine errors and std::bad_alloc.
  CPDFStructElem& BeginElement(CPDFTemplate& content, CPDFPage* page, std::int32_t type, std::int32_t level);

  // Records an annotation in the element open at the nesting level (the
  // root at level 0): an open Annot, Form or Link element takes it as a kid
  // and the type given (btForm for a widget, btLink for a link, else
  // btAnnot); any other open element gets a new element of that type
  // holding the annotation. The annotation's parent-tree entry leads to
  // that element; its key is returned, to be written as /StructParent.
  // Throws std::bad_alloc.
  std::int32_t TagAnnotation(CPDFTemplate& content, CPDFPage* page, std::int32_t level,
                             const DOCDRV::CBaseObject& annot, std::int32_t type);

  // The element open at the nesting level (1 to 63) of the content being
  // drawn, or null (none, or the root).
  CPDFStructElem* OpenElement(std::int32_t level) const noexcept {
    return level >= 1 && level <= kMaxLevel ? m_Open[static_cast<std::size_t>(level)] : nullptr;
  }
  // The element that carries an ID, or null.
  const CPDFStructElem* FindID(const std::string& id) const noexcept;

  // Elements taken out of the tree, freed with the list: whoever names one
  // from outside the tree (a bookmark's /SE) lets go of it before.
  using TRemovedElements = std::vector<std::unique_ptr<CPDFStructElem>>;

  // The annotation is deleted: no element keeps it as a kid, its
  // parent-tree entry goes, and an element left without content goes too.
  [[nodiscard]] TRemovedElements ForgetAnnot(const DOCDRV::CBaseObject* annot) noexcept;

  // ---- Elements read from a file (the importer builds them into this tree)
  // The next free parent-tree key: every key in use lies below it.
  std::int32_t NextKey() const noexcept { return m_ParentTreeNextKey; }
  // Takes the element over, at the end of the parent's kid list (the
  // root's /K when the parent is null). Throws std::bad_alloc.
  CPDFStructElem& AdoptElement(std::unique_ptr<CPDFStructElem> element, CPDFStructElem* parent);
  // The parent-tree array of the content, made under the key when it has
  // none (the key then is the content's /StructParents). The key must be
  // free. Throws std::bad_alloc.
  CPDFStructParents& ParentsUnderKey(CPDFTemplate& content, std::int32_t key);
  // The parent-tree entry of an object reference (an annotation's or an
  // XObject's /StructParent) under a free key. Throws std::bad_alloc.
  void AddObjectEntry(std::int32_t key, CPDFStructElem& element);
  // A key is taken: the next free one lies after it.
  void KeyTaken(std::int32_t key) noexcept {
    if (key >= m_ParentTreeNextKey && key < INT32_MAX) m_ParentTreeNextKey = key + 1;
  }
  // The root's /RoleMap and /ClassMap: their entries are the extra keys of
  // these objects; a file read later adds the names not yet mapped.
  DOCDRV::CBaseObject& RoleMap() noexcept { return m_RoleMap; }
  DOCDRV::CBaseObject& ClassMap() noexcept { return m_ClassMap; }

  // An artifact opened at the level: elements inside it belong to the
  // element around it.
  void PassLevel(std::int32_t level) noexcept {
    if (level >= 1 && level <= kMaxLevel)
      m_Open[static_cast<std::size_t>(level)] = m_Open[static_cast<std::size_t>(level - 1)];
  }

  // The content of the page or template is gone: its elements, their
  // parent-tree entry and its structure-parent key go with it.
  [[nodiscard]] TRemovedElements RemoveContent(const CPDFTemplate* content);

  std::int32_t ElementCount() const noexcept { return static_cast<std::int32_t>(m_Elements.size()); }
  const CPDFStructElem* ElementAt(std::int32_t index) const noexcept;
  const std::vector<CPDFStructElem*>& TopElements() const noexcept { return m_K; }

  // The root, its key tree, then the parent tree with its values; elements
  // number themselves with the root's /K walk.
  std::int32_t AssignObjNumbers(std::int32_t next, bool mark, bool numberPass) override;
  // The root, its elements and the parent tree. In PDF/A-1 output a tree
  // that would write an array beyond 8191 elements throws 0xDFFFFE29.
  void Write(IObjectWriter& pdf, DOCDRV::CStream& out);
  // The most elements one array of the tree can take when written: the
  // root's or an element's /K, the marked content of one page or form in
  // the parent tree, the leaf of the ID tree (two entries per ID). An
  // element's kids are all counted, whether or not their targets are
  // written. The parent tree's own arrays are split into kids by size.
  std::size_t LongestArray() const noexcept;

 private:
  CPDFStructParents& ParentsOf(CPDFTemplate& content);
  // Unlinks the elements and hands them over: the elements inside them
  // move up to the nearest element that stays. Throws std::bad_alloc.
  TRemovedElements RemoveElements(const std::vector<const CPDFStructElem*>& gone);
  // The elements that carry an ID and are written, sorted by ID.
  std::vector<const CPDFStructElem*> NamedElements() const;
  // The root's /K array and its /IDTree, each an object of its own.
  void WriteKObject(IObjectWriter& pdf, DOCDRV::CStream& out);
  void WriteIDTree(IObjectWriter& pdf, DOCDRV::CStream& out);

  std::vector<std::unique_ptr<CPDFStructElem>> m_Elements;  // every element, in creation order
  std::vector<std::unique_ptr<CPDFStructParents>> m_Parents;
  // The elements without a parent element, opened at level 1 or moved up
  // when their parent went. An element opened deeper is listed in its
  // parent's /K only: listed here as well it would have two parents, which
  // readers walk as two elements, while its /P names just one.
  std::vector<CPDFStructElem*> m_K;
  // The object numbers of the root's /K array and of its /IDTree.
  DOCDRV::CBaseObject m_KObject{DOCDRV::otUnknownObj};
  DOCDRV::CBaseObject m_IDTree{DOCDRV::otUnknownObj};
  std::array<CPDFStructElem*, kMaxLevel + 1> m_Open{};
  CPDFNumberTree m_ParentTree;
  std::int32_t m_ParentTreeNextKey = 0;
  DOCDRV::CBaseObject m_RoleMap{DOCDRV::otUnknownObj};
  DOCDRV::CBaseObject m_ClassMap{DOCDRV::otUnknownObj};
  bool m_Tagged = false;
};

} // namespace Tarvoni
