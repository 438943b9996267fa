// The logical structure (tags) of an import file joins the document's
// structure tree: every element reached from the file's root becomes an
// engine element, its marked content and object references lead to the
// pages, forms and annotations they were imported into, and the parent tree
// is built anew from what the elements hold. The file's parent-tree keys are
// kept, moved past the keys the document uses already, so that several
// tagged files make one tree whose keys never collide; new tags, pages and
// annotations take the keys after them.
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/drv_exception.h"
#include "tarvoni/annotations/pdf_base_annot.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_template.h"
#include "tarvoni/images/pdf_image.h"
#include "tarvoni/import/navigation/nav_import_keys.h"
#include "tarvoni/import/pdf_file.h"
#include "tarvoni/import/structure/struct_names.h"
#include "tarvoni/navigation/pdf_file_spec.h"
#include "tarvoni/navigation/structure/pdf_struct_tree.h"
#include "tarvoni/reader/pdf_reader_errors.h"

namespace Tarvoni {

using namespace NavImport;

namespace {
constexpr std::int32_t kPageTypeCode = 73;
// Marked-content identifiers above this are damage: a parent-tree array
// that long would be mostly holes.
constexpr std::int32_t kMaxMCID = 1 << 20;
// File keys are moved past the document's keys; beyond this they take
// fresh keys instead.
constexpr std::int64_t kMaxKey = 1 << 30;

// The element keys the import reads itself; every other key of an element
// (its /Type too, written when the file has it) is copied as it is.
bool IsElementKey(const CPDFParsedObj* e, bool knownType) {
  return KeyIs(e, "/P") || KeyIs(e, "/Pg") || KeyIs(e, "/K") || KeyIs(e, "/ID") ||
         KeyIs(e, "/AF") || (knownType && KeyIs(e, "/S"));
}

// The type index of a standard structure type, -1 for any other name.
std::int32_t StructTypeOf(const char* name) {
  if (!name || name[0] != '/') return -1;
  for (std::int32_t type = btArt; type <= btTOCEntry; ++type)
    if (std::strcmp(StructTypeName(type), name + 1) == 0) return type;
  return -1;
}

std::int32_t IntValue(CPDFParsedObj* value, std::int32_t fallback) {
  return value && value->Type() == potInteger ? static_cast<CPDFParsedInt*>(value)->Value : fallback;
}
} // namespace

struct CPDFFile::TStructImport {
  // Where a page of the file went: the document page, and the content its
  // marked content lies in (the page, or the form the page became).
  struct TPlace {
    CPDFPage* Page = nullptr;
    CPDFTemplate* Content = nullptr;
  };
  // Marked content of one page or form: the elements by MCID.
  struct TContentUse {
    CPDFTemplate* Content = nullptr;
    std::int32_t FileKey = -1;     // its /StructParents in the file
    std::int32_t FileLength = 0;   // the length of its parent-tree array in the file
    std::vector<CPDFStructElem*> ByMCID;
  };
  // An annotation, image or form an object reference leads to.
  struct TObjectUse {
    DOCDRV::CBaseObject* Object = nullptr;
    CPDFStructElem* Element = nullptr;
    std::int32_t FileKey = -1;  // its /StructParent in the file
  };

  explicit TStructImport(CPDFStructTreeRoot& root) : Root(root) {}

  CPDFStructTreeRoot& Root;
  CPDFParsedDict* RootDict = nullptr;
  std::unordered_map<const CPDFParsedObj*, TPlace> Pages;
  // The other copies of a page's content (the page imported more than
  // once), by the content of the place in Pages: their marked content
  // belongs to the same elements.
  std::unordered_map<const CPDFTemplate*, std::vector<TPlace>> Copies;
  // The dictionary that holds the /StructParents key of a page or form.
  std::unordered_map<const CPDFTemplate*, CPDFParsedDict*> Owners;
  std::vector<TContentUse> Contents;
  std::unordered_map<const CPDFTemplate*, std::size_t> ContentIndex;
  std::vector<TObjectUse> Objects;
  std::unordered_set<const DOCDRV::CBaseObject*> ObjectsSeen;
  std::unordered_set<std::string> IDs;
  std::vector<std::pair<CPDFStructElem*, CPDFParsedDict*>> ToCopy;
  std::unordered_map<std::int32_t, std::int32_t> FileArrayLengths;  // file key -> array length
  std::int32_t Skipped = 0;

  TContentUse& UseOf(CPDFTemplate& content) {
    auto found = ContentIndex.find(&content);
    if (found != ContentIndex.end()) return Contents[found->second];
    ContentIndex.emplace(&content, Contents.size());
    Contents.push_back(TContentUse{&content, -1, 0, {}});
    return Contents.back();
  }
};

void CPDFFile::ImportStructKids(TStructImport& state, CPDFParsedObj* node, CPDFStructElem& parent, CPDFPage* page,
                                CPDFTemplate* content, int depth) {
  if (!node) return;
  // Marked content of the page (or form) the element is on.
  auto addMCID = [&](std::int32_t mcid, CPDFPage* where, CPDFTemplate* in) {
    if (!in || mcid < 0 || mcid > kMaxMCID) {
      ++state.Skipped;
      return;
    }
    TStructImport::TContentUse& use = state.UseOf(*in);
    if (use.ByMCID.size() <= static_cast<std::size_t>(mcid)) use.ByMCID.resize(static_cast<std::size_t>(mcid) + 1);
    // One marked-content sequence belongs to one element.
    if (use.ByMCID[static_cast<std::size_t>(mcid)]) {
      ++state.Skipped;
      return;
    }
    use.ByMCID[static_cast<std::size_t>(mcid)] = &parent;
    parent.Kids.push_back(TStructKid{nullptr, nullptr, mcid, in, where});
    const auto copies = state.Copies.find(in);
    if (copies == state.Copies.end()) return;
    for (const TStructImport::TPlace& copy : copies->second) {
      TStructImport::TContentUse& other = state.UseOf(*copy.Content);
      if (other.ByMCID.size() <= static_cast<std::size_t>(mcid)) other.ByMCID.resize(static_cast<std::size_t>(mcid) + 1);
      if (other.ByMCID[static_cast<std::size_t>(mcid)]) continue;
      other.ByMCID[static_cast<std::size_t>(mcid)] = &parent;
      parent.Kids.push_back(TStructKid{nullptr, nullptr, mcid, copy.Content, copy.Page});
    }
  };
  CPDFParsedObj* value = node->Type() == potReference ? Target(node, false) : node;
  if (!value) return;
  switch (value->Type()) {
    case potInteger:
      addMCID(static_cast<CPDFParsedInt*>(value)->Value, page, content);
      return;
    case potIntArray: {
      auto* numbers = static_cast<CPDFParsedIntArray*>(value);
      for (std::uint32_t i = 0; i < numbers->Count; ++i) addMCID(numbers->Data[i], page, content);
      return;
    }
    case potArray:
      // An array of kids; an array inside it is damage and not followed.
      if (depth > MAX_TREE_DEPTH) return;
      for (CPDFParsedObj* kid = static_cast<CPDFParsedArray*>(value)->First; kid; kid = kid->Next) {
        CPDFParsedObj* target = kid->Type() == potReference ? Target(kid, false) : kid;
        if (target && target->Type() != potArray) ImportStructKids(state, kid, parent, page, content, depth + 1);
      }
      return;
    default:
      break;
  }
  CPDFParsedDict* dict = AsDict(value);
  if (!dict) return;
  CPDFParsedObj* type = Target(FindKey(dict->First, "/Type", 5), false);
  // The page a reference names, else the one it inherits.
  auto placeOf = [&](CPDFPage*& where, CPDFTemplate*& in) {
    where = page;
    in = content;
    CPDFParsedObj* pg = FindKey(dict->First, "/Pg", 3);
    if (!pg) return;
    const auto found = state.Pages.find(Target(pg, false));
    where = found == state.Pages.end() ? nullptr : found->second.Page;
    in = found == state.Pages.end() ? nullptr : found->second.Content;
  };
  if (NameIs(type, "/MCR")) {
    CPDFPage* where = nullptr;
    CPDFTemplate* in = nullptr;
    placeOf(where, in);
    if (CPDFParsedObj* stm = FindKey(dict->First, "/Stm", 4)) {
      // Marked content inside a form XObject of the page.
      in = dynamic_cast<CPDFTemplate*>(stm->Type() == potReference ? GetRefObject(stm) : nullptr);
      if (in) state.Owners.emplace(in, AsDict(Target(stm, false)));
    }
    addMCID(IntValue(Target(FindKey(dict->First, "/MCID", 5), false), -1), where, in);
    return;
  }
  if (NameIs(type, "/OBJR")) {
    CPDFParsedObj* obj = FindKey(dict->First, "/Obj", 4);
    DOCDRV::CBaseObject* object = obj && obj->Type() == potReference ? GetRefObject(obj) : nullptr;
    // An object left out of the import, or named twice, is no kid.
    if (!object || !state.ObjectsSeen.insert(object).second) {
      ++state.Skipped;
      return;
    }
    CPDFPage* where = nullptr;
    CPDFTemplate* in = nullptr;
    placeOf(where, in);
    if (auto* annot = dynamic_cast<CPDFBaseAnnot*>(object)) {
      // An annotation is on the page it was imported into.
      if (!annot->Page || annot->StructParent >= 0) {
        ++state.Skipped;
        return;
      }
      in = annot->Page;
      where = annot->Page->GetTypeCode() == kPageTypeCode ? static_cast<CPDFPage*>(annot->Page) : nullptr;
    }
    CPDFParsedDict* target = AsDict(Target(obj, false));
    const std::int32_t fileKey = target ? IntValue(Target(FindKey(target->First, "/StructParent", 13), false), -1) : -1;
    state.Objects.push_back(TStructImport::TObjectUse{object, &parent, fileKey});
    parent.Kids.push_back(TStructKid{nullptr, object, -1, in, where});
    return;
  }
  ImportStructElem(state, node, &parent, page, content, depth + 1);
}

void CPDFFile::ImportStructElem(TStructImport& state, CPDFParsedObj* node, CPDFStructElem* parent, CPDFPage* page,
                                CPDFTemplate* content, int depth) {
  if (depth > MAX_TREE_DEPTH) {
    WarnStreamImport(__LINE__, "The structure tree is nested too deeply, the elements below are left out!", -1);
    return;
  }
  CPDFParsedRef* ref = node->Type() == potReference ? static_cast<CPDFParsedRef*>(node) : nullptr;
  if (ref) {
    // An element reached before (a loop, or an element listed twice) is
    // taken once, where it was reached first.
    DOCDRV::CBaseObject* known = GetRefObject(ref);
    if (known && (known->GetTypeCode() == CPDFStructElem::kTypeCode || known == &state.Root)) return;
  }
  CPDFParsedDict* dict = AsDict(ref ? Target(ref, false) : node);
  if (!dict || dict == state.RootDict) return;
  std::unique_ptr<CPDFStructElem> made(new CPDFStructElem());
  made->Imported = true;
  made->SetUsed();
  made->Type = StructTypeOf(AsName(Target(FindKey(dict->First, "/S", 2), false)));
  CPDFStructElem& element = state.Root.AdoptElement(std::move(made), parent);
  if (ref) SetRefObject(ref, &element);
  if (CPDFParsedObj* pg = FindKey(dict->First, "/Pg", 3)) {
    // A page left out of the import takes the element's content with it.
    const auto found = state.Pages.find(Target(pg, false));
    page = found == state.Pages.end() ? nullptr : found->second.Page;
    content = found == state.Pages.end() ? nullptr : found->second.Content;
    element.Page = page;
  }
  element.Content = content;
  if (CPDFParsedString* id = static_cast<CPDFParsedString*>(Target(FindKey(dict->First, "/ID", 3), false));
      id && id->Type() == potString && id->Length > 0) {
    // An ID names one element of the document; a later file's element of
    // the same ID keeps its other entries.
    std::string text(reinterpret_cast<const char*>(id->Data), id->Length);
    if (state.IDs.insert(text).second) element.ID = std::move(text);
    else WarnStreamImport(__LINE__, "A structure element ID is used already, the element is kept without it!", -1);
  }
  ImportStructFiles(FindKey(dict->First, "/AF", 3), element.AssociatedFiles);
  state.ToCopy.emplace_back(&element, dict);
  ImportStructKids(state, FindKey(dict->First, "/K", 2), element, page, content, depth);
}

void CPDFFile::ImportStructFiles(CPDFParsedObj* node, CPDFAssociatedFiles& files) {
  for (IPDFFileSpec* spec :
       ReadFileSpecList(node, "An associated file in the structure tree cannot be read, it is left out!"))
    files.Add(spec);
}

void CPDFFile::ImportStructRootEntries(CPDFParsedDict& dict, CPDFStructTreeRoot& root, bool fresh,
                                       const TStructNames& names) {
  MergeStructMaps(dict, root, names);
  for (CPDFParsedObj* e = dict.First; e; e = e->Next) {
    if (!e->Key || KeyIs(e, "/Type") || KeyIs(e, "/K") || KeyIs(e, "/ParentTree") || KeyIs(e, "/ParentTreeNextKey") ||
        KeyIs(e, "/IDTree") || KeyIs(e, "/RoleMap") || KeyIs(e, "/ClassMap") || root.FindKey(e->Key, e->KeyLength()))
      continue;
    try {
      CopyValue(e, &root, nullptr, e->Key, e->KeyLength(), 1);
    } catch (const DOCDRV::CDrvException& ex) {
      if (IsFatalError(ex.Code())) throw;
      WarnStreamImport(__LINE__, "An entry of the structure tree root cannot be read, it is left out!", -1);
    }
  }
  CPDFMarkInfo& info = root.MarkInfo;
  // The mark information of the document's own tags, or of the file
  // imported first, stands as it is.
  const bool present = info.Imported || (!fresh && root.MadeByAPI);
  if (CPDFParsedDict* mark = m_MarkInfo; mark && !present) {
    info.Imported = true;
    // A flag that is no boolean is taken as false and reported when the
    // import is done.
    auto flag = [this, mark](const char* key) {
      CPDFParsedObj* value = Target(FindKey(mark->First, key, static_cast<std::uint32_t>(std::strlen(key))), false);
      if (value && value->Type() != potBool && value->Type() != potNull) DeferValueError(ERR_INVALID_VALUE);
      return AsBool(value, false);
    };
    info.Marked = flag("/Marked");
    info.Suspects = flag("/Suspects");
    info.UserProperties = flag("/UserProperties");
    ImportStructFiles(FindKey(mark->First, "/AF", 3), info.AssociatedFiles);
  } else if (fresh && !m_MarkInfo) {
    root.MarkInfo.Marked = false;
  }
}

void CPDFFile::ImportStructTree() {
  if (!WantsStructTree()) return;
  CPDFDocument& doc = m_Engine.Doc();
  if (doc.TaggingDisabled) return;
  CPDFParsedDict* dict = AsDict(Target(m_StructTreeRoot, false));
  if (!dict || !dict->First) return;
  // A document that has a structure tree already (from an earlier file, or
  // made for new tags) takes the file's elements into it. Leaving the
  // file's tree out would leave a tagged document whose new pages hold
  // marked content that no element claims; dropping the document's tree for
  // it would lose the tags the document has. Joined, both keep their tags.
  // A tree holding an array longer than PDF/A-1 allows is kept here even
  // for an import prepared for PDF/A: the import does not know which level
  // follows, PDF/A-2 and 3 keep such a tree, and the writer drops it (with
  // a log entry) only when the file it writes claims PDF/A-1.
  const bool fresh = !doc.StructTree;
  try {
    if (fresh) doc.StructTree.reset(new CPDFStructTreeRoot());
    CPDFStructTreeRoot& root = *doc.StructTree;
    root.SetUsed();
    if (m_StructTreeRoot->Type() == potReference) SetRefObject(static_cast<CPDFParsedRef*>(m_StructTreeRoot), &root);
    TStructImport state(root);
    state.RootDict = dict;
    for (std::int32_t i = 0; i < root.ElementCount(); ++i)
      if (!root.ElementAt(i)->ID.empty()) state.IDs.insert(root.ElementAt(i)->ID);
    // Where the file's pages went (the last place first, where links lead),
    // and where copies of them are.
    for (const TImportPage& page : m_Pages) {
      if (page.DocPage < 0 || page.DocPage >= m_Engine.PageCount()) continue;
      CPDFPage* docPage = m_Engine.PageAt(page.DocPage);
      CPDFTemplate* content = page.PlacedForm ? page.PlacedForm : docPage;
      state.Pages[page.Dict] = TStructImport::TPlace{docPage, content};
      state.Owners[content] = page.Dict;
      for (const auto& earlier : page.EarlierPlaces) {
        if (earlier.first < 0 || earlier.first >= m_Engine.PageCount()) continue;
        CPDFPage* copyPage = m_Engine.PageAt(earlier.first);
        CPDFTemplate* copyContent = earlier.second ? earlier.second : copyPage;
        // One form drawn on several pages holds its marked content once.
        if (copyContent == content || state.Owners.count(copyContent)) continue;
        state.Copies[content].push_back(TStructImport::TPlace{copyPage, copyContent});
        state.Owners[copyContent] = page.Dict;
      }
    }
    // The arrays of the file's parent tree by key, for their lengths:
    // marked content listed there is not taken by new tags.
    std::unordered_set<const CPDFParsedDict*> visited;  // a node listed twice, or in a loop, is read once
    std::function<void(CPDFParsedObj*, int)> readLengths = [&](CPDFParsedObj* node, int depth) {
      CPDFParsedDict* tree = AsDict(Target(node, false));
      if (!tree || depth > MAX_TREE_DEPTH || !visited.insert(tree).second) return;
      if (CPDFParsedArray* nums = AsArray(Target(FindKey(tree->First, "/Nums", 5), false))) {
        for (CPDFParsedObj* key = nums->First; key && key->Next; key = key->Next->Next) {
          CPDFParsedArray* value = AsArray(Target(key->Next, false));
          if (key->Type() == potInteger && value)
            state.FileArrayLengths[static_cast<CPDFParsedInt*>(key)->Value] = ElementCount(value);
        }
      }
      if (CPDFParsedArray* nodes = AsArray(Target(FindKey(tree->First, "/Kids", 5), false)))
        for (CPDFParsedObj* kid = nodes->First; kid; kid = kid->Next) readLengths(kid, depth + 1);
    };
    readLengths(FindKey(dict->First, "/ParentTree", 11), 0);

    const std::int32_t documentElements = root.ElementCount();
    CPDFParsedObj* kids = FindKey(dict->First, "/K", 2);
    CPDFParsedObj* top = kids ? Target(kids, false) : nullptr;
    if (CPDFParsedArray* array = AsArray(top)) {
      for (CPDFParsedObj* kid = array->First; kid; kid = kid->Next) ImportStructElem(state, kid, nullptr, nullptr, nullptr, 1);
    } else if (top) {
      ImportStructElem(state, kids, nullptr, nullptr, nullptr, 1);
    }
    // Type and class names the document means otherwise are renamed.
    TStructNames names;
    std::vector<CPDFParsedDict*> fileElements;
    fileElements.reserve(state.ToCopy.size());
    for (const auto& copy : state.ToCopy) fileElements.push_back(copy.second);
    PlanStructNames(*dict, root, documentElements, fileElements, names);
    // The other entries of each element, once every element is known: an
    // entry that refers to another element (/Ref, attribute owners) leads
    // to the engine element.
    for (const auto& copy : state.ToCopy) {
      CPDFStructElem& element = *copy.first;
      for (CPDFParsedObj* e = copy.second->First; e; e = e->Next) {
        if (!e->Key || IsElementKey(e, element.Type >= 0)) continue;
        try {
          CopyStructElemEntry(e, element, names);
        } catch (const DOCDRV::CDrvException& ex) {
          if (IsFatalError(ex.Code())) throw;
          WarnStreamImport(__LINE__, "An entry of a structure element cannot be read, it is left out!", -1);
        }
      }
    }
    ImportStructRootEntries(*dict, root, fresh, names);
    if (state.Skipped > 0)
      WarnStreamImport(__LINE__, "Marked content or objects of the structure tree lead to nothing imported or are listed twice, "
                     "they are left out!", -1);

    // The parent tree: the file's keys after the document's, where free.
    const std::int32_t base = root.NextKey();
    std::unordered_set<std::int32_t> taken;
    auto preferred = [&](std::int32_t fileKey) -> std::int32_t {
      if (fileKey < 0 || static_cast<std::int64_t>(base) + fileKey > kMaxKey) return -1;
      return taken.insert(base + fileKey).second ? base + fileKey : -1;
    };
    for (TStructImport::TContentUse& use : state.Contents) {
      if (use.Content->StructParents() >= 0) continue;
      const auto owner = state.Owners.find(use.Content);
      if (owner != state.Owners.end() && owner->second)
        use.FileKey = IntValue(Target(FindKey(owner->second->First, "/StructParents", 14), false), -1);
      const auto length = state.FileArrayLengths.find(use.FileKey);
      if (length != state.FileArrayLengths.end()) use.FileLength = length->second;
      use.FileKey = preferred(use.FileKey);
    }
    for (TStructImport::TObjectUse& use : state.Objects) use.FileKey = preferred(use.FileKey);
    std::int32_t next = base;
    for (std::int32_t key : taken) next = std::max(next, key + 1);
    auto keyOf = [&](std::int32_t chosen) { return chosen >= 0 ? chosen : next++; };
    for (TStructImport::TContentUse& use : state.Contents) {
      const std::int32_t key =
          use.Content->StructParents() >= 0 ? use.Content->StructParents() : keyOf(use.FileKey);
      CPDFStructParents& parents = root.ParentsUnderKey(*use.Content, key);
      if (parents.Elements.size() < use.ByMCID.size()) parents.Elements.resize(use.ByMCID.size(), nullptr);
      for (std::size_t mcid = 0; mcid < use.ByMCID.size(); ++mcid)
        if (use.ByMCID[mcid] && !parents.Elements[mcid]) parents.Elements[mcid] = use.ByMCID[mcid];
      // New tags on the page take identifiers after those of its content.
      const std::int32_t used =
          std::min(kMaxMCID + 1, std::max(static_cast<std::int32_t>(use.ByMCID.size()), use.FileLength));
      while (use.Content->NextMCID() < used) use.Content->TakeMCID();
    }
    // Pages whose marked content no imported element holds keep their
    // identifiers too.
    for (const TImportPage& page : m_Pages) {
      const auto place = state.Pages.find(page.Dict);
      if (place == state.Pages.end()) continue;
      const auto length = state.FileArrayLengths.find(
          IntValue(Target(FindKey(page.Dict->First, "/StructParents", 14), false), -1));
      if (length == state.FileArrayLengths.end()) continue;
      std::vector<CPDFTemplate*> contents{place->second.Content};
      const auto copies = state.Copies.find(place->second.Content);
      if (copies != state.Copies.end())
        for (const TStructImport::TPlace& copy : copies->second) contents.push_back(copy.Content);
      for (CPDFTemplate* content : contents)
        while (content->NextMCID() < std::min(kMaxMCID + 1, length->second)) content->TakeMCID();
    }
    for (TStructImport::TObjectUse& use : state.Objects) {
      auto* annot = dynamic_cast<CPDFBaseAnnot*>(use.Object);
      auto* image = dynamic_cast<CPDFImage*>(use.Object);
      auto* form = dynamic_cast<CPDFTemplate*>(use.Object);
      // Other objects are kids without a way back.
      if (!annot && !image && !form) continue;
      const std::int32_t key = keyOf(use.FileKey);
      root.AddObjectEntry(key, *use.Element);
      if (annot) annot->StructParent = key;
      else if (image) image->StructParent = key;
      else form->SetStructParent(key);
    }
    root.KeyTaken(next - 1);
    root.MarkTagged();
  } catch (const std::bad_alloc&) {
    throw DOCDRV::CDrvException(DOCDRV::E_OUT_OF_MEMORY);
  }
}

} // namespace Tarvoni
