// The importer object, its registry of imported objects and the copying of
// parsed values.
#include "tarvoni/import/pdf_file.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <exception>
#include <string>
#include <unordered_set>
#include <vector>

#include "foundation/drv_exception.h"
#include "foundation/drv_object_types.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/pdf_catalog.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/imported_value.h"
#include "tarvoni/document/pdf_imported_object.h"
#include "tarvoni/document/pdf_page_ref.h"
#include "tarvoni/fonts/imported/pdf_font_importer.h"
#include "tarvoni/fonts/pdf_host_font_list.h"
#include "tarvoni/import/import_notes.h"
#include "tarvoni/import/navigation/nav_import_keys.h"

namespace Tarvoni {

namespace {
constexpr std::int32_t ERR_RECURSION_DEPTH = DOCDRV::MakeErrCode(DOCDRV::E_FILE_ERROR, 444);
constexpr std::int32_t ERR_ARRAY_TOO_LARGE = DOCDRV::MakeErrCode(DOCDRV::E_FATAL_ERROR, 471);

std::string KeyText(const char* key, std::uint32_t length) {
  return key && length ? std::string(key, length) : std::string();
}

// Whether the direct value at `node`, entered at copy depth `depth`, nests
// past `limit`: every element and entry inside an array or dictionary is
// one level deeper, as the copy would count it. Walked with a stack of its
// own, so that a hostile value costs no call depth.
bool NestsDeeperThan(CPDFParsedObj* node, int depth, int limit) {
  if (depth > limit) return true;
  std::vector<std::pair<CPDFParsedObj*, int>> open;  // the next child to visit, its depth
  auto children = [](CPDFParsedObj* n) -> CPDFParsedObj* {
    switch (n->Type()) {
      case potArray:
        return static_cast<CPDFParsedArray*>(n)->First;
      case potDictionary:
      case potInfo:
        return static_cast<CPDFParsedDict*>(n)->First;
      default:
        return nullptr;
    }
  };
  if (CPDFParsedObj* first = children(node)) open.emplace_back(first, depth + 1);
  while (!open.empty()) {
    auto& top = open.back();
    CPDFParsedObj* child = top.first;
    const int level = top.second;
    if (child == nullptr) {
      open.pop_back();
      continue;
    }
    top.first = child->Next;
    if (level > limit) return true;
    if (CPDFParsedObj* first = children(child)) open.emplace_back(first, level + 1);
  }
  return false;
}
} // namespace

CPDFFile::CPDFFile(CPDF& engine) : CPDFFileParser(&engine.ErrLog(), engine.LockBlock()), m_Engine(engine) {}

CPDFFile::~CPDFFile() = default;

void CPDFFile::Reset() {
  // The fonts hold values read from the file that is forgotten here.
  m_Fonts.reset();
  CPDFFileParser::Reset();
  m_Pages.clear();
  m_PagesCollected = false;
  m_Streams.clear();
  m_PageContentStreams.clear();
  m_TypedRefs.clear();
  m_CatalogImported = false;
  m_NavigationImported = false;
  m_TemplatesImported = false;
  m_NamedDestsImported = false;
  m_NamedDestsWanted = false;
  m_WarnedOnce = 0;
  m_PageIndex.clear();
  m_AnnotDepth = 0;
  m_ImportedLinks.clear();
  m_PendingPageRefs.clear();
  m_PendingActionTargets.clear();
  m_BookmarkElements.clear();
  m_FieldDepth = 0;
  m_ButtonValues.clear();
  m_UntypedPrograms.clear();
  m_FormDictImported = false;
  m_PrintSettingsRead = false;
  m_PrintSettings.reset();
  m_OCImported = false;
  m_OCGroups.clear();
  m_FileDests.reset();
  m_FileDestValues.clear();
}

CPDFFontImporter& CPDFFile::Fonts() {
  if (!m_Fonts) m_Fonts = std::make_shared<CPDFFontImporter>(*this, &m_Engine.HostFonts());
  return *m_Fonts;
}

namespace {
const char kImportLogSource[] = "source/tarvoni/pdf_file1";
const char kStreamImportLogSource[] = "source/tarvoni/pdf_file2";
}  // namespace

void CPDFFile::Warn(int line, const char* message, std::int64_t objNum) { WarnAt(line, message, objNum, -1); }

void CPDFFile::WarnAt(int line, const char* message, std::int64_t objNum, std::int64_t offset) {
  LogFrom(kImportLogSource, line, message, objNum, offset);
}

void CPDFFile::WarnStreamImport(int line, const char* message, std::int64_t objNum) {
  LogFrom(kStreamImportLogSource, line, message, objNum, -1);
}

// ------------------------------------------------------------------ registry

bool CPDFFile::IsLayoutStream(CPDFParsedObj* value) {
  // Object streams and cross-reference streams describe the layout of the
  // import file: copied they would mean nothing, and a reader that repairs
  // the output could take their stale objects for its own.
  if (!value || value->Type() != potStream) return false;
  CPDFParsedObj* type = Target(FindKey(static_cast<CPDFParsedDict*>(value)->First, "/Type", 5), false);
  return type && type->Type() == potName &&
         (std::strcmp(static_cast<CPDFParsedName*>(type)->Text, "/ObjStm") == 0 ||
          std::strcmp(static_cast<CPDFParsedName*>(type)->Text, "/XRef") == 0);
}

DOCDRV::CBaseObject* CPDFFile::GetRefObject(const CPDFParsedObj* node) const {
  if (!node || node->Type() != potReference) return nullptr;
  const auto* ref = static_cast<const CPDFParsedRef*>(node);
  // The cross-reference entry is what the registry trusts: it is cleared
  // when the document the objects belonged to is freed, while the many
  // reference nodes of the same object are not.
  auto* object = static_cast<DOCDRV::CBaseObject*>(ref->ObjNum < m_Entries.size() ? m_Entries[ref->ObjNum].Imported
                                                                                 : ref->Imported);
  if (object)
    for (TWatched& watched : m_Watched)
      if (watched.Object == object) watched.Reached = true;
  return object;
}

CPDFFile::CReachWatch::CReachWatch(const CPDFFile& file, const DOCDRV::CBaseObject* object)
    : m_File(file), m_Index(file.m_Watched.size()) {
  file.m_Watched.push_back({object, false});
}

CPDFFile::CReachWatch::~CReachWatch() { m_File.m_Watched.resize(m_Index); }

bool CPDFFile::CReachWatch::Reached() const noexcept { return m_File.m_Watched[m_Index].Reached; }

CPDFFile::CForgetOnFailure::CForgetOnFailure(CPDFFile& file, const CPDFParsedRef* ref,
                                              DOCDRV::CBaseObject& made) noexcept
    : m_File(file), m_Ref(ref), m_Made(made), m_Exceptions(std::uncaught_exceptions()) {}

CPDFFile::CForgetOnFailure::~CForgetOnFailure() {
  if (std::uncaught_exceptions() <= m_Exceptions) return;
  if (m_Ref) m_File.SetRefObject(m_Ref, nullptr);
  m_Made.ClearUsed();
}

bool CPDFFile::DropMetadataEntry() {
  if (!DropsMetadata()) return false;
  m_Engine.NoteDroppedMetadata();
  return true;
}

bool CPDFFile::FoldsEquals() const noexcept {
  return (ImportFlags2 & if2DuplicateCheck) || (ImportFlags & ifPrepareForPDFA);
}

void CPDFFile::SetRefObject(const CPDFParsedRef* ref, DOCDRV::CBaseObject* object) {
  const_cast<CPDFParsedRef*>(ref)->Imported = object;
  if (ref->ObjNum < m_Entries.size()) m_Entries[ref->ObjNum].Imported = object;
}

void CPDFFile::ForgetImportedObjects() {
  ClearImportRefs();
  for (TImportPage& page : m_Pages) {
    page.Imported = nullptr;
    page.DocPage = -1;
    page.PlacedForm = nullptr;
    page.EarlierPlaces.clear();
  }
  m_Streams.clear();
  m_PageContentStreams.clear();
  m_TypedRefs.clear();
  m_ImportedLinks.clear();
  m_PendingPageRefs.clear();
  m_PendingActionTargets.clear();
  m_BookmarkElements.clear();
  m_ButtonValues.clear();
  m_UntypedPrograms.clear();
  m_FormDictImported = false;
  m_OCImported = false;
  m_OCGroups.clear();
}

bool CPDFFile::IsPageNode(CPDFParsedObj* target) {
  if (target->Type() == potPage) return true;
  if (target->Type() != potDictionary) return false;
  CPDFParsedObj* typeKey = FindKey(static_cast<CPDFParsedDict*>(target)->First, "/Type", 5);
  return typeKey && typeKey->Type() == potName && std::strcmp(static_cast<CPDFParsedName*>(typeKey)->Text, "/Page") == 0;
}

bool CPDFFile::IsPageTreeNode(CPDFParsedObj* target) {
  const std::uint32_t type = target->Type();
  if (type == potPage || type == potPages || type == potCatalog) return true;
  if (type != potDictionary) return false;
  CPDFParsedObj* typeKey = FindKey(static_cast<CPDFParsedDict*>(target)->First, "/Type", 5);
  if (!typeKey || typeKey->Type() != potName) return false;
  const char* text = static_cast<CPDFParsedName*>(typeKey)->Text;
  return std::strcmp(text, "/Page") == 0 || std::strcmp(text, "/Pages") == 0 || std::strcmp(text, "/Catalog") == 0;
}

void CPDFFile::ReadRawStream(const TObjIdent& ident, CPDFParsedDict* stream, std::vector<std::uint8_t>& out) {
  out.clear();
  const std::uint64_t offset = stream->StreamOffset;
  const std::uint64_t avail = offset < m_SourceSize ? m_SourceSize - offset : 0;
  const std::uint64_t n = stream->StreamLength < avail ? stream->StreamLength : avail;
  if (n == 0) return;
  try {
    out.resize(static_cast<std::size_t>(n));
  } catch (const std::bad_alloc&) {
    Raise(ERR_OUT_OF_MEMORY);
  }
  UseFileStream();
  m_File.Seek(offset);
  std::size_t got = 0;
  while (got < out.size()) {
    const std::uint32_t r = m_File.Read(out.data() + got, static_cast<std::uint32_t>(out.size() - got));
    if (r == 0) break;
    got += r;
  }
  out.resize(got);
  // The read window no longer matches the stream position.
  InvalidateWindow();
  // The data leave the file still encoded but no longer encrypted.
  DecryptStreamData(ident, stream, out);
}

DOCDRV::CBaseObject* CPDFFile::ImportReferenced(CPDFParsedRef* ref, std::int32_t typeCode, int depth) {
  if (DOCDRV::CBaseObject* known = GetRefObject(ref)) {
    if (known->GetTypeCode() == typeCode || typeCode == DOCDRV::otUnknownObj) return known;
    // An object first reached as an unknown value and now named as a resource
    // takes the resource's kind; a clash of two resource kinds gets a copy.
    auto* imported = dynamic_cast<CPDFImportedObject*>(known);
    if (imported && imported->GetTypeCode() == DOCDRV::otUnknownObj) {
      imported->SetTypeCode(typeCode);
      return imported;
    }
    if (!imported) return known;
  }
  const std::int32_t r = ResolveNoThrow(ref, false);
  if (r < 0 || ref->Resolved == nullptr) {
    if (IsFatalError(r)) Raise(r);
    Warn(__LINE__, "Cannot read a referenced object, it is written as null!", ref->ObjNum);
    return nullptr;
  }
  CPDFParsedObj* target = ref->Resolved;
  if (IsPageNode(target)) {
    // A page of this file: the document page it became, when it became one.
    auto* page = new CPDFPageRef(DocPageOf(target));
    m_Engine.AdoptObject(page);
    // A later page of the file: it gets its document page when that page
    // is imported.
    if (page->PageIndex < 0) m_PendingPageRefs.push_back({target, page});
    return page;
  }
  // The file's catalog and document information stand for the document's
  // own: a value that names them names the output's.
  if (target->Type() == potCatalog) return &m_Engine.Doc().Catalog;
  if (target->Type() == potInfo) return &m_Engine.Doc().DocInfo;
  if (IsPageTreeNode(target)) return nullptr;
  if (target->Type() == potNull) return nullptr;

  CPDFImportedObject::TKind kind = CPDFImportedObject::kValue;
  if (target->Type() == potStream) kind = CPDFImportedObject::kStream;
  else if (IsDictLike(target->Type())) kind = CPDFImportedObject::kDictionary;
  // What refers to an object or cross-reference stream gets null.
  if (IsLayoutStream(target)) return nullptr;
  // A file prepared for PDF/A can hold no data that readers cannot decode:
  // such a stream is left out, and what refers to it gets null.
  if (kind == CPDFImportedObject::kStream) {
    if (m_DroppedStreams.count(ref->ObjNum)) return nullptr;
    if (ReportUnknownFilters(static_cast<CPDFParsedDict*>(target)) && (ImportFlags & ifPrepareForPDFA)) {
      m_DroppedStreams.insert(ref->ObjNum);
      WarnStreamImport(__LINE__, "Stream with unknown compression filter deleted!", ref->ObjNum);
      return nullptr;
    }
  }
  auto* object = new CPDFImportedObject(typeCode, kind);
  m_Engine.AdoptObject(object);
  // Recorded before its keys are read: a cycle back to it finds it.
  SetRefObject(ref, object);
  if (kind == CPDFImportedObject::kValue) {
    CopyValue(target, object, nullptr, nullptr, 0, depth + 1);
    return object;
  }
  auto* dict = static_cast<CPDFParsedDict*>(target);
  for (CPDFParsedObj* entry = dict->First; entry; entry = entry->Next) {
    if (kind == CPDFImportedObject::kStream) {
      // The writer gives the length of the data it writes; the decoded
      // length is only a hint, which the copy need not keep right.
      if ((entry->KeyLength() == 7 && std::memcmp(entry->Key, "/Length", 7) == 0) ||
          (entry->KeyLength() == 3 && std::memcmp(entry->Key, "/DL", 3) == 0))
        continue;
      if (entry->KeyLength() == 8 && std::memcmp(entry->Key, "/Subtype", 8) == 0 && m_UntypedPrograms.count(dict))
        continue;
      if (entry->KeyLength() == 7 && std::memcmp(entry->Key, "/Filter", 7) == 0) {
        CopyStreamFilter(entry, *object, depth);
        continue;
      }
      if (entry->KeyLength() == 12 && std::memcmp(entry->Key, "/DecodeParms", 12) == 0) {
        CopyStreamDecodeParms(entry, dict, *object, depth);
        continue;
      }
    }
    CopyValue(entry, object, nullptr, entry->Key, entry->KeyLength(), depth + 1);
  }
  if (kind == CPDFImportedObject::kStream) {
    ReadRawStream(TObjIdent{ref->ObjNum, ref->Gen & 0xFFFFu}, dict, object->Data());
    // Equal streams behind different objects (the same image or font
    // embedded twice) are kept once when the duplicate check is on.
    SetStreamDigest(*object, dict);
    if (ImportFlags2 & if2DuplicateCheck) {
      if (CPDFImportedObject* same = FindDuplicate(object)) {
        object->ClearUsed();
        SetRefObject(ref, same);
        ++m_SharedDuplicates;
        return same;
      }
    }
    m_Streams.push_back(object);
    MoveOutStreamData(*object, dict);
  }
  return object;
}

DOCDRV::CBaseObject* CPDFFile::ImportFontEncoding(CPDFParsedRef* ref, int depth) {
  if (DOCDRV::CBaseObject* known = GetRefObject(ref)) return known;
  // Typed as an encoding, so that the document's copies of encodings can
  // be told from other values.
  DOCDRV::CBaseObject* copy = ImportReferenced(ref, DOCDRV::otEncoding, depth);
  auto* made = dynamic_cast<CPDFImportedObject*>(copy);
  if (!made || made->Kind() != CPDFImportedObject::kDictionary) return copy;
  CPDFImportedObject* shared = EqualEncoding(*made);
  if (shared == made) return made;
  SetRefObject(ref, shared);
  return shared;
}

CPDFImportedObject* CPDFFile::EqualEncoding(CPDFImportedObject& made) {
  // Fonts of many files often carry the same differences: one encoding
  // object serves them all, whether or not other equal objects are folded.
  const DOCDRV::CTArrayE<DOCDRV::CBaseObject>& objects = m_Engine.Doc().Objects;
  for (std::int32_t i = 0; i < objects.Count(); ++i) {
    auto* other = dynamic_cast<CPDFImportedObject*>(objects[i]);
    if (!other || other == &made || other->GetTypeCode() != DOCDRV::otEncoding || !other->IsUsed() ||
        other->Kind() != CPDFImportedObject::kDictionary || !other->HasSameExtraKeys(made))
      continue;
    made.ClearUsed();
    ++m_SharedDuplicates;
    return other;
  }
  return &made;
}

bool CPDFFile::CopySortedDifferences(CPDFParsedArray* array, DOCDRV::CBaseObject* owner, const char* key, int depth) {
  struct TRun {
    std::int64_t First;
    std::int64_t Count;
    CPDFParsedObj* Code;
  };
  std::vector<TRun> runs;
  for (CPDFParsedObj* e = array->First; e;) {
    if (e->Type() != potInteger) return false;
    TRun run{static_cast<CPDFParsedInt*>(e)->Value, 0, e};
    for (e = e->Next; e && e->Type() == potName; e = e->Next) ++run.Count;
    if (run.Count == 0) return false;
    runs.push_back(run);
  }
  auto before = [](const TRun& a, const TRun& b) { return a.First < b.First; };
  if (std::is_sorted(runs.begin(), runs.end(), before)) return false;
  std::stable_sort(runs.begin(), runs.end(), before);
  // Where runs overlap, their order decides which name a code gets: such
  // an array stays as it was written.
  for (std::size_t i = 1; i < runs.size(); ++i)
    if (runs[i].First < runs[i - 1].First + runs[i - 1].Count) return false;
  CPDFParsedObj* copy = m_Engine.Doc().Keys.AddArray(owner, nullptr, key);
  for (const TRun& run : runs) {
    CPDFParsedObj* e = run.Code;
    for (std::int64_t n = 0; n <= run.Count; ++n, e = e->Next) CopyValue(e, owner, copy, nullptr, 0, depth + 1);
  }
  return true;
}

// ------------------------------------------------------------ copied values

bool CPDFFile::IsFontDictionaryRef(CPDFParsedRef* ref, bool fontPlace) {
  const std::int32_t r = ResolveNoThrow(ref, false);
  if (r < 0 || !ref->Resolved || ref->Resolved->Type() != potDictionary) {
    if (IsFatalError(r)) Raise(r);
    return false;
  }
  CPDFParsedObj* first = static_cast<CPDFParsedDict*>(ref->Resolved)->First;
  CPDFParsedObj* type = FindKey(first, "/Type", 5);
  if (type && (type->Type() != potName || std::strcmp(static_cast<CPDFParsedName*>(type)->Text, "/Font") != 0))
    return false;
  CPDFParsedObj* subtype = FindKey(first, "/Subtype", 8);
  return subtype && subtype->Type() == potName &&
         (fontPlace || CPDFFontImporter::SubtypeCode(static_cast<CPDFParsedName*>(subtype)->Text) >= 0);
}

void CPDFFile::CopyValue(CPDFParsedObj* node, DOCDRV::CBaseObject* owner, CPDFParsedObj* parent,
                         const char* key, std::uint32_t keyLength, int depth) {
  if (depth > MAX_COPY_DEPTH) Raise(ERR_RECURSION_DEPTH);
  CPDFKeyStore& keys = m_Engine.Doc().Keys;
  std::string keyText = KeyText(key, keyLength);
  // A metadata stream under a key of another letter case (/METADATA) is
  // metadata all the same: it is written under the key readers look for.
  if (keyText.size() == 9 && keyText != "/Metadata" && node->Type() == potReference &&
      std::equal(keyText.begin(), keyText.end(), "/metadata",
                 [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; })) {
    CPDFParsedObj* target = Target(node, false);
    if (target && target->Type() == potStream) keyText = "/Metadata";
  }
  const char* k = keyText.empty() ? nullptr : keyText.c_str();
  // Names are at most 127 bytes in PDF/A; the conversion needs to know of
  // longer ones (the texts here start with the slash).
  if (keyText.size() > 128 || (node->Type() == potName && static_cast<CPDFParsedName*>(node)->Length > 128))
    m_Engine.Doc().EngineFlags |= ImportNotes::kLongName;
  // OPI comments of forms and images are prohibited in PDF/A: the
  // conversion hears of them; an import for PDF/A leaves them out.
  if (k && !parent && keyText == "/OPI") {
    m_Engine.Doc().EngineFlags |= ImportNotes::kOPIComments;
    if (ImportFlags & ifPrepareForPDFA) return;
  }
  // The first entry with a key wins.
  if (k && !parent && owner->FindKey(keyText.data(), static_cast<std::uint32_t>(keyText.size()))) return;
  // The writer nests at most a few hundred levels of containers and
  // references; deeper values are cut off here, so that one hostile object
  // cannot make the whole document unwritable.
  if (depth > MAX_WRITABLE_DEPTH) {
    // The copy's own limit holds for the part cut off as well: a value
    // nested past it fails the copy rather than being cut.
    if (NestsDeeperThan(node, depth, MAX_COPY_DEPTH)) Raise(ERR_RECURSION_DEPTH);
    if (depth == MAX_WRITABLE_DEPTH + 1) Warn(__LINE__, "A value is nested too deeply, it is written as null!", -1);
    keys.AddNull(owner, parent, k);
    return;
  }
  // Metadata streams of objects (images, fonts, annotations) are left out
  // where the caller asked for none, as pages and forms leave theirs; so
  // are metadata streams in dictionaries they hold.
  if (k && keyText == "/Metadata" && DropsMetadata()) {
    const CPDFParsedObj* target = !parent || node->Type() != potReference ? nullptr : Target(node, false);
    if (!parent || (target && target->Type() == potStream)) {
      DropMetadataEntry();
      return;
    }
  }
  // The layer of an image, a form or another object: the document's group
  // or membership dictionary rather than a copy of it.
  if (k && !parent && keyText == "/OC" && (node->Type() == potReference || IsDictLike(node->Type()))) {
    if (DOCDRV::CBaseResource* layer = ImportOCGOrOCMD(nullptr, 0, node)) {
      keys.AddRef(owner, nullptr, k, layer);
      return;
    }
    // A group or membership dictionary the layer import gives no layer for
    // (merged by name, a group without /Name) is left out: a copy would be
    // a group the document does not list.
    CPDFParsedObj* value = Target(node, false);
    CPDFParsedObj* type = value && IsDictLike(value->Type())
                              ? Target(FindKey(static_cast<CPDFParsedDict*>(value)->First, "/Type", 5), false)
                              : nullptr;
    if (type && type->Type() == potName &&
        (std::strcmp(static_cast<CPDFParsedName*>(type)->Text, "/OCG") == 0 ||
         std::strcmp(static_cast<CPDFParsedName*>(type)->Text, "/OCMD") == 0))
      return;
  }
  switch (node->Type()) {
    case potArray: {
      // Equal encodings whose differences are given in another order are
      // one encoding of the document (as equal copies).
      if (k && !parent && keyText == "/Differences" && owner->GetTypeCode() == DOCDRV::otEncoding &&
          CopySortedDifferences(static_cast<CPDFParsedArray*>(node), owner, k, depth))
        return;
      CPDFParsedObj* copy = keys.AddArray(owner, parent, k);
      std::uint32_t count = 0;
      // The associated files of an object name each file once.
      const bool fileList = k && !parent && keyText == "/AF";
      std::unordered_set<std::uint32_t> files;
      for (CPDFParsedObj* e = static_cast<CPDFParsedArray*>(node)->First; e; e = e->Next) {
        if (fileList && e->Type() == potReference && !files.insert(static_cast<CPDFParsedRef*>(e)->ObjNum).second)
          continue;
        CopyValue(e, owner, copy, nullptr, 0, depth + 1);
        // A run of numbers the parser packed is as many elements as it holds.
        const bool run = e->Type() == potIntArray || e->Type() == potRealArray;
        count += run ? static_cast<std::uint32_t>(NavImport::ElementCount(e)) : 1u;
      }
      if (count > 8191 && (ImportFlags & ifPrepareForPDFA)) Raise(ERR_ARRAY_TOO_LARGE);
      return;
    }
    case potBool:
      keys.AddBool(owner, parent, k, static_cast<CPDFParsedBool*>(node)->Value != 0);
      return;
    case potReal:
      keys.AddReal(owner, parent, k, static_cast<CPDFParsedReal*>(node)->Value);
      return;
    case potRealArray: {
      auto* run = static_cast<CPDFParsedRealArray*>(node);
      keys.AddReals(owner, parent, k, run->Data, run->Data ? run->Count : 0);
      return;
    }
    case potInteger:
      keys.AddInteger(owner, parent, k, static_cast<CPDFParsedInt*>(node)->Written);
      return;
    case potIntArray: {
      auto* run = static_cast<CPDFParsedIntArray*>(node);
      keys.AddInts(owner, parent, k, run->Data, run->Data ? run->Count : 0);
      return;
    }
    case potName:
      keys.AddName(owner, parent, k, static_cast<CPDFParsedName*>(node)->Text);
      return;
    case potNull:
      keys.AddNull(owner, parent, k);
      return;
    case potString: {
      auto* s = static_cast<CPDFParsedString*>(node);
      keys.AddString(owner, parent, k, reinterpret_cast<const char*>(s->Data), s->Data ? s->Length : 0);
      return;
    }
    case potReference: {
      auto* ref = static_cast<CPDFParsedRef*>(node);
      // A reference to nothing is written as null in an array and left out
      // with its key elsewhere (the writer drops a keyed reference to
      // nothing). Left out of an array it would move every element after
      // it: the pairs of a number tree, the numbers of a coordinate list
      // would no longer mean what they meant.
      if (!GetRefObject(ref)) {
        // What cannot be read is not copied, without a message: the copy
        // goes on with the next entry.
        const std::int32_t r = ResolveNoThrow(ref, false);
        if (r < 0 || !ref->Resolved) {
          if (IsFatalError(r)) Raise(r);
          keys.AddRef(owner, parent, k, nullptr);
          return;
        }
        // A reference to a null object stays a reference, to an object of
        // its own that holds null (an object without value is written so);
        // it is recorded for no number, as null is nothing to share.
        if (ref->Resolved->Type() == potNull) {
          auto* object = new CPDFImportedObject(DOCDRV::otUnknownObj, CPDFImportedObject::kValue);
          m_Engine.AdoptObject(object);
          keys.AddRef(owner, parent, k, object);
          return;
        }
        // An entry naming the file's layout streams is null in the copy.
        if (IsLayoutStream(ref->Resolved)) {
          keys.AddNull(owner, parent, k);
          return;
        }
      }
      DOCDRV::CBaseObject* target = nullptr;
      bool typed = false;
      // A font dictionary reached outside the font resources (a graphics
      // state's /Font entry, a form's /DR) becomes the same engine font
      // that the resources give, not a plain copy beside it.
      if (!GetRefObject(ref) && IsFontDictionaryRef(ref)) target = ImportDocumentFont(ref, depth);
      else if (k && !parent && keyText == "/Encoding" && owner->GetTypeCode() == DOCDRV::otFont)
        target = ImportFontEncoding(ref, depth);
      else if (k && !parent && keyText == "/FontDescriptor")
        target = ImportFontDescriptorCopy(ref, depth);
      else typed = ImportCopiedStream(ref, depth, target);
      if (!target && !typed) target = ImportReferenced(ref, DOCDRV::otUnknownObj, depth);
      keys.AddRef(owner, parent, k, target);
      return;
    }
    case potDictionary:
    case potInfo: {
      // An encoding dictionary written into its font becomes an encoding
      // object of the document, shared with the fonts whose encodings are
      // equal (their differences sorted alike).
      if (k && !parent && keyText == "/Encoding" && owner->GetTypeCode() == DOCDRV::otFont) {
        auto* encoding = new CPDFImportedObject(DOCDRV::otEncoding, CPDFImportedObject::kDictionary);
        m_Engine.AdoptObject(encoding);
        for (CPDFParsedObj* e = static_cast<CPDFParsedDict*>(node)->First; e; e = e->Next)
          if (!e->Key || !encoding->FindKey(e->Key, e->KeyLength()))
            CopyValue(e, encoding, nullptr, e->Key, e->KeyLength(), depth + 1);
        keys.AddRef(owner, parent, k, EqualEncoding(*encoding));
        return;
      }
      CPDFParsedObj* copy = keys.AddDict(owner, parent, k);
      for (CPDFParsedObj* e = static_cast<CPDFParsedDict*>(node)->First; e; e = e->Next) {
        bool seen = false;
        for (CPDFParsedObj* c = static_cast<CPDFParsedDict*>(copy)->First; c && !seen; c = c->Next)
          seen = c->KeyLength() == e->KeyLength() &&
                 (e->KeyLength() == 0 || std::memcmp(c->Key, e->Key, e->KeyLength()) == 0);
        if (!seen) CopyValue(e, owner, copy, e->Key, e->KeyLength(), depth + 1);
      }
      return;
    }
    default:
      // Streams, pages, the page tree and the reader's own records are never
      // copied as direct values.
      if (!k) keys.AddNull(owner, parent, nullptr);
      return;
  }
}

} // namespace Tarvoni
