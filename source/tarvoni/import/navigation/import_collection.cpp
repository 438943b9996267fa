// Portable collections of import files (the catalog's /Collection): schema,
// sort order, split, colours, navigator, initial document, view and the
// folder tree, and the collection items of folders and embedded files. The
// first file imported decides the parts: what the document's collection has
// already is kept; the view and the initial document follow each file.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/drv_exception.h"
#include "foundation/drv_object_types.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/import/navigation/nav_import_keys.h"
#include "tarvoni/import/pdf_file.h"
#include "tarvoni/navigation/collection/pdf_collection.h"
#include "tarvoni/reader/pdf_reader_errors.h"

namespace Tarvoni {

using namespace NavImport;

namespace {

// Folder links nest no deeper than this; a deeper chain is damage.
constexpr int kMaxFolderDepth = 256;
// The count is checked before a folder is added, so the last folder let in is number 65536. It is
// taken from the document's collection and not from the file being read, so folders already there
// use up the same allowance.
constexpr std::int32_t kMaxFolders = 1 << 16;

// Pairs a field's /Subtype name with its cis constant. Name keeps the leading slash because it is
// compared directly with what AsName() returns.
struct TColumnName {
  const char* Name;
  std::int32_t Type;
};
// ImportCollectionSchema() searches this table from start to end. A name that is not in it leaves
// the field's Subtype untouched and raises a warning, so a new column type needs a row here.
constexpr TColumnName kColumnTypes[] = {
    {"/CreationDate", cisCreationDate}, {"/Desc", cisDescription}, {"/F", cisFileName},
    {"/ModDate", cisModDate},           {"/Size", cisSize},        {"/D", cisCustomDate},
    {"/N", cisCustomNumber},            {"/S", cisCustomString},   {"/CompressedSize", cisCompressedSize},
};

// Gives the folder warning an object number to report. A folder written directly in its parent has
// none, hence -1.
std::int64_t FolderRefNum(const CPDFParsedObj* node) {
  return node->Type() == potReference ? static_cast<std::int64_t>(static_cast<const CPDFParsedRef*>(node)->ObjNum) : -1;
}

// Turns "/Size" into "Size", the form in which items and schema fields store their keys. A missing
// key or a lone "/" gives an empty string, which callers take as a sign to skip the entry.
std::string KeyWithoutSlash(const CPDFParsedObj* entry) {
  if (!entry->Key || entry->KeyLength() < 2) return std::string();
  return std::string(entry->Key + 1, entry->KeyLength() - 1);
}

// A colour array as a packed colour: one value grey, three RGB, four CMYK.
std::unique_ptr<DOCDRV::TPackedColor> ReadOptionalColor(CPDFParsedObj* value) {
  // A value that cannot be read as a colour gives a null pointer, so an absent colour stays
  // distinct from a real one such as black.
  auto color = std::make_unique<DOCDRV::TPackedColor>();
  if (!ReadPackedColor(value, *color)) color.reset();
  return color;
}

} // namespace

// Reads into a temporary first, so a failed read leaves whatever text the caller already had in
// place. Most callers ignore the result for that reason.
bool CPDFFile::ReadOptText(CPDFParsedObj* node, std::unique_ptr<DOCDRV::CString>& out) {
  auto text = std::make_unique<DOCDRV::CString>();
  if (!ReadText(node, *text)) return false;
  out = std::move(text);
  return true;
}

// ---------------------------------------------------------------- collection

void CPDFFile::ImportCollection() {
  if (!m_Collection || !(ImportFlags & ifFileCollections)) return;
  CPDFParsedDict* dict = GetDictionary(m_Collection, false, true);
  if (!dict) return;
  CPDFDocument& doc = m_Engine.Doc();
  // Created once and then shared by every file imported into the document. The helpers called
  // below each test their own slot and return at once if it is filled.
  if (!doc.Collection) doc.Collection.reset(new CPDFCollection());
  CPDFCollection& collection = *doc.Collection;
  // Ties the file's object number to the document's collection, even when that collection came
  // from an earlier file.
  if (m_Collection->Type() == potReference) SetRefObject(static_cast<CPDFParsedRef*>(m_Collection), &collection);
  for (CPDFParsedObj* e = dict->First; e; e = e->Next) {
    if (KeyIs(e, "/Colors")) {
      ImportCollectionColors(e, collection.Colors);
    } else if (KeyIs(e, "/Navigator")) {
      ImportCollectionNavigator(e, collection.Navigator);
    } else if (KeyIs(e, "/Schema")) {
      // The fields are gathered aside and stored if there is at least one. A schema without usable
      // fields therefore leaves the slot empty, and a later file can still supply its own.
      if (!collection.Schema) {
        auto schema = std::make_unique<std::vector<std::unique_ptr<CPDFColField>>>();
        ImportCollectionSchema(e, *schema);
        if (!schema->empty()) collection.Schema = std::move(schema);
      }
    } else if (KeyIs(e, "/Sort")) {
      ImportCollectionSort(e, collection.Sort);
    } else if (KeyIs(e, "/Split")) {
      ImportCollectionSplit(e, collection.Split);
    } else if (KeyIs(e, "/D")) {
      // The initial document and the view follow the file imported last:
      // they name a file of the collection, which the later file extends.
      ReadOptText(e, collection.D);
    } else if (KeyIs(e, "/Folders")) {
      // The root folder has depth 0. Once an earlier file has filled this slot the call returns
      // immediately, so folder trees of two files are not merged.
      ImportColFolder(e, collection.Folders, 0);
    } else if (KeyIs(e, "/View")) {
      const char* name = AsName(Target(e, false));
      if (!name) continue;
      std::int32_t view = civNotSet;
      if (std::strcmp(name, "/C") == 0) view = civCustom;
      else if (std::strcmp(name, "/D") == 0) view = civDetails;
      else if (std::strcmp(name, "/H") == 0) view = civHidden;
      else if (std::strcmp(name, "/T") == 0) view = civTile;
      else Warn(__LINE__, "Unknown Collection View value!", -1);
      // An unknown name leaves the view as it was, so a value taken from an earlier file survives
      // a bad one in this file.
      if (view != civNotSet) collection.View = view;
    } else if (!KeyIs(e, "/Type")) {
      AddExtraEntry(e, collection);
    }
  }
}

// Fills slot with the folder that node stands for, then follows its links recursively. Slots are
// plain pointers, and several can lead to one folder: a child's /Parent and the root slot, for
// example. Folder pointers are held across nested calls that add more folders, so AddFolder() must
// not move those made earlier.
void CPDFFile::ImportColFolder(CPDFParsedObj* node, CPDFColFolder*& slot, int depth) {
  if (slot || !node) return;
  // A reference read before resolves to the folder already made, which ends cycles and keeps
  // shared folders single. The type is tested before the cast because the same number may have
  // been imported as some other object; the slot then stays null.
  if (DOCDRV::CBaseObject* known = GetRefObject(node)) {
    if (known->GetTypeCode() == DOCDRV::otColFolder) slot = static_cast<CPDFColFolder*>(known);
    return;
  }
  CPDFParsedDict* dict = GetDictionary(node, false, true);
  if (!dict) return;
  CPDFCollection& collection = *m_Engine.Doc().Collection;
  // A step along /Next adds a level just as /Child does, because both recurse. With the root at 0,
  // depth 256 is still read and 257 is refused, so one unbroken chain yields at most 257 folders.
  // The slot stays null for a refused folder, and the folders already made are kept.
  if (depth > kMaxFolderDepth || collection.FolderCount() >= kMaxFolders) {
    WarnOnce(0x800, __LINE__, "Collection folders are nested too deeply, the deeper ones are not imported!",
             FolderRefNum(node));
    return;
  }
  CPDFColFolder* folder = collection.AddFolder();
  slot = folder;
  // Recorded before the links are read: /Parent, /Child and /Next that lead
  // back end at this folder.
  if (node->Type() == potReference) SetRefObject(static_cast<CPDFParsedRef*>(node), folder);
  for (CPDFParsedObj* e = dict->First; e; e = e->Next) {
    if (KeyIs(e, "/Child")) {
      // Links are followed as they are met, so the whole subtree may be read before the remaining
      // entries of this folder. Code reached from here must not expect the name or dates of a
      // parent to be set yet.
      ImportColFolder(e, folder->Child, depth + 1);
    } else if (KeyIs(e, "/Next")) {
      ImportColFolder(e, folder->Next, depth + 1);
    } else if (KeyIs(e, "/Parent")) {
      ImportColFolder(e, folder->Parent, depth + 1);
    } else if (KeyIs(e, "/CI")) {
      // ImportColItem() returns null when nothing in the item is usable, in which case a repeated
      // /CI gets another try.
      if (!folder->CI) folder->CI = ImportColItem(e);
    } else if (KeyIs(e, "/CreationDate")) {
      ReadOptText(e, folder->CreationDate);
    } else if (KeyIs(e, "/Desc")) {
      ReadOptText(e, folder->Desc);
    } else if (KeyIs(e, "/ModDate")) {
      ReadOptText(e, folder->ModDate);
    } else if (KeyIs(e, "/Name")) {
      ReadText(e, folder->Name);
    } else if (KeyIs(e, "/Free")) {
      const std::int32_t* numbers = nullptr;
      const std::int32_t count = GetIntArray(e, numbers);
      // The numbers are copied into the folder. An empty or unreadable array leaves Free as it
      // was.
      if (count > 0 && numbers) folder->Free.assign(numbers, numbers + count);
    } else if (KeyIs(e, "/ID")) {
      CPDFParsedObj* v = Target(e, false);
      // A bad identifier costs the folder only its identifier: the rest of
      // the folder and of the collection is read, and the import reports
      // the value error once it is done.
      if (IsNumber(v)) folder->ID = AsInt(v);
      else DeferValueError(ERR_INVALID_VALUE);
    } else if (KeyIs(e, "/Thumb")) {
      // A thumbnail is taken through a reference alone; a value written directly here is passed
      // over.
      if (e->Type() == potReference)
        folder->Thumb = ImportReferenced(static_cast<CPDFParsedRef*>(e), DOCDRV::otImage, 1);
    } else if (!KeyIs(e, "/Type")) {
      AddExtraEntry(e, *folder);
    }
  }
}

// Builds one entry for each usable key of a /CI dictionary. The result is null, never an empty
// item, so callers can take a non-null item as having at least one entry.
std::unique_ptr<CPDFColItem> CPDFFile::ImportColItem(CPDFParsedObj* node) {
  CPDFParsedDict* dict = GetDictionary(node, false, true);
  if (!dict) return nullptr;
  auto item = std::make_unique<CPDFColItem>();
  for (CPDFParsedObj* e = dict->First; e; e = e->Next) {
    if (KeyIs(e, "/Type")) continue;
    const std::string key = KeyWithoutSlash(e);
    // The first usable value of a key wins. An entry that turned out invalid was not stored, so a
    // later duplicate of it is still considered.
    if (key.empty() || item->Find(key.data(), key.size())) continue;
    CPDFParsedObj* v = Target(e, false);
    auto entry = std::make_unique<CPDFColItem::TEntry>();
    entry->Key = key;
    if (AsDict(v)) {
      // The result can be ignored: a subitem without a usable value leaves Kind at ikNone, and the
      // test below drops the entry.
      ImportCollectionSubitem(v, *entry);
    } else if (IsNumber(v)) {
      entry->Kind = CPDFColItem::ikNumber;
      entry->Number = static_cast<float>(AsNumber(v));
    } else if (v && v->Type() == potString) {
      entry->Kind = CPDFColItem::ikText;
      ReadText(v, entry->Text);
    } else {
      Warn(__LINE__, "Invalid data type used in Collection Item!", -1);
    }
    if (entry->Kind != CPDFColItem::ikNone) item->Entries.push_back(std::move(entry));
  }
  if (item->Entries.empty()) return nullptr;
  return item;
}

// Reads an item value that comes with a prefix: /D holds the number or text, /P the prefix. They
// may come in either order, but a prefix alone does not make an entry, since Kind is set by /D.
bool CPDFFile::ImportCollectionSubitem(CPDFParsedObj* node, CPDFColItem::TEntry& entry) {
  CPDFParsedDict* dict = AsDict(Target(node, false));
  if (!dict) return false;
  for (CPDFParsedObj* e = dict->First; e; e = e->Next) {
    CPDFParsedObj* v = Target(e, false);
    if (KeyIs(e, "/D")) {
      if (IsNumber(v)) {
        entry.Kind = CPDFColItem::ikNumber;
        entry.Number = static_cast<float>(AsNumber(v));
      } else if (v && v->Type() == potString) {
        entry.Kind = CPDFColItem::ikText;
        ReadText(v, entry.Text);
      }
    } else if (KeyIs(e, "/P")) {
      ReadOptText(v, entry.Prefix);
    }
  }
  return entry.Kind != CPDFColItem::ikNone;
}

// -------------------------------------------------------------------- parts

void CPDFFile::ImportCollectionSchema(CPDFParsedObj* node, std::vector<std::unique_ptr<CPDFColField>>& schema) {
  // Serves both the collection's /Schema and the navigator's /InitialFields. Fields are appended
  // in file order, and the caller decides what an empty result means.
  CPDFParsedDict* dict = GetDictionary(node, false, true);
  if (!dict) return;
  for (CPDFParsedObj* e = dict->First; e; e = e->Next) {
    if (KeyIs(e, "/Type")) continue;
    CPDFParsedDict* fieldDict = AsDict(Target(e, false));
    const std::string key = KeyWithoutSlash(e);
    // A field must be a dictionary with a real key; anything else is dropped without a warning and
    // the remaining fields are still read.
    if (!fieldDict || key.empty()) continue;
    auto field = std::make_unique<CPDFColField>();
    field->Key = key;
    for (CPDFParsedObj* k = fieldDict->First; k; k = k->Next) {
      CPDFParsedObj* v = Target(k, false);
      if (KeyIs(k, "/E")) {
        // The fallbacks differ on purpose of the format: a field is not editable unless /E says
        // so, while /V below falls back to visible.
        field->E = AsBool(v, false) ? 1 : 0;
      } else if (KeyIs(k, "/N")) {
        ReadText(k, field->N);
      } else if (KeyIs(k, "/O")) {
        if (v && v->Type() == potInteger) field->O = static_cast<CPDFParsedInt*>(v)->Value;
      } else if (KeyIs(k, "/Subtype")) {
        const char* name = AsName(v);
        // Leaves this entry alone, not the field: the loop goes on with the field's next key.
        if (!name) continue;
        bool known = false;
        for (const TColumnName& column : kColumnTypes) {
          if (std::strcmp(name, column.Name) != 0) continue;
          field->Subtype = column.Type;
          known = true;
        }
        if (!known) Warn(__LINE__, "Unknown Subtype in Collection Field!", -1);
      } else if (KeyIs(k, "/V")) {
        field->V = AsBool(v, true) ? 1 : 0;
      } else if (!KeyIs(k, "/Type")) {
        AddExtraEntry(k, *field);
      }
    }
    schema.push_back(std::move(field));
  }
}

// Builds the sort keys from /S, a single name or an array of names, then applies the directions
// from /A by position.
void CPDFFile::ImportCollectionSort(CPDFParsedObj* node, std::unique_ptr<std::vector<CPDFCollection::TSortKey>>& sort) {
  if (sort) return;
  CPDFParsedDict* dict = GetDictionary(node, false, true);
  if (!dict) return;
  // Both entries are looked up by key instead of being read in a loop, because the flags can be
  // applied only once the sort keys exist, and the file may list /A first.
  CPDFParsedObj* s = Target(FindKey(dict->First, "/S", 2), false);
  CPDFParsedObj* a = Target(FindKey(dict->First, "/A", 2), false);
  auto keys = std::make_unique<std::vector<CPDFCollection::TSortKey>>();
  if (const char* name = AsName(s)) {
    // Skipping the slash makes "/Size" into "Size", which matches the key form of the schema
    // fields.
    keys->push_back({false, name + 1});
  } else if (CPDFParsedArray* names = AsArray(s)) {
    for (CPDFParsedObj* e = names->First; e; e = e->Next)
      if (const char* n = AsName(Target(e, false))) keys->push_back({false, n + 1});
  }
  // Without a single name there is nothing to sort by, so the slot stays empty for a later file.
  // It also guarantees that the first element used below exists.
  if (keys->empty()) return;
  // Without /A the order is ascending.
  if (!a) {
    for (auto& key : *keys) key.Ascending = true;
  } else if (a->Type() == potBool) {
    (*keys)[0].Ascending = AsBool(a, true);
  } else if (CPDFParsedArray* flags = AsArray(a)) {
    std::size_t i = 0;
    // Flags beyond the number of sort keys are ignored: with two keys, a third flag is never read.
    for (CPDFParsedObj* e = flags->First; e && i < keys->size(); e = e->Next, ++i)
      (*keys)[i].Ascending = AsBool(Target(e, false), false);
  }
  sort = std::move(keys);
}

// Unlike the schema and the sort order, a split is stored as soon as its dictionary can be read,
// even if no entry was usable. A later file's split is then not looked at.
void CPDFFile::ImportCollectionSplit(CPDFParsedObj* node, std::unique_ptr<CPDFColSplit>& split) {
  if (split) return;
  CPDFParsedDict* dict = GetDictionary(node, false, true);
  if (!dict) return;
  auto made = std::make_unique<CPDFColSplit>();
  for (CPDFParsedObj* e = dict->First; e; e = e->Next) {
    CPDFParsedObj* v = Target(e, false);
    if (KeyIs(e, "/Direction")) {
      if (const char* name = AsName(v)) made->Direction = name + 1;
    } else if (KeyIs(e, "/Position")) {
      if (IsNumber(v)) made->Position = static_cast<float>(AsNumber(v));
    } else {
      // The writer gives a split no /Type of its own: the file's goes with
      // the other keys.
      AddExtraEntry(e, *made);
    }
  }
  split = std::move(made);
}

// The colours are taken as one set from one file. If that file gives just a background, a later
// file does not fill in the missing ones.
void CPDFFile::ImportCollectionColors(CPDFParsedObj* node, std::unique_ptr<CPDFColColors>& colors) {
  if (colors) return;
  CPDFParsedDict* dict = GetDictionary(node, false, true);
  if (!dict) return;
  auto made = std::make_unique<CPDFColColors>();
  for (CPDFParsedObj* e = dict->First; e; e = e->Next) {
    CPDFParsedObj* v = Target(e, false);
    if (KeyIs(e, "/Background")) made->Background = ReadOptionalColor(v);
    else if (KeyIs(e, "/CardBackground")) made->CardBackground = ReadOptionalColor(v);
    else if (KeyIs(e, "/CardBorder")) made->CardBorder = ReadOptionalColor(v);
    else if (KeyIs(e, "/PrimaryText")) made->PrimaryText = ReadOptionalColor(v);
    else if (KeyIs(e, "/SecondaryText")) made->SecondaryText = ReadOptionalColor(v);
    // /Type too: the writer gives the colours none of their own.
    else AddExtraEntry(e, *made);
  }
  colors = std::move(made);
}

// Fills a navigator aside and hands it over at the end, so an exception thrown midway leaves the
// document without a half-read one.
void CPDFFile::ImportCollectionNavigator(CPDFParsedObj* node, std::unique_ptr<CPDFColNavigator>& navigator) {
  if (navigator) return;
  CPDFParsedDict* dict = GetDictionary(node, false, true);
  if (!dict) return;
  auto made = std::make_unique<CPDFColNavigator>();
  for (CPDFParsedObj* e = dict->First; e; e = e->Next) {
    if (KeyIs(e, "/APIVersion")) {
      ReadOptText(e, made->APIVersion);
    } else if (KeyIs(e, "/Category")) {
      ReadOptText(e, made->Category);
    } else if (KeyIs(e, "/Desc")) {
      ReadOptText(e, made->Desc);
    } else if (KeyIs(e, "/Icon")) {
      ReadOptText(e, made->Icon);
    } else if (KeyIs(e, "/ID")) {
      ReadOptText(e, made->ID);
    } else if (KeyIs(e, "/InitialFields")) {
      if (made->HasInitialFields) continue;
      ImportCollectionSchema(e, made->InitialFields);
      // The flag is set only when a field was read, so an empty /InitialFields counts as absent
      // and a repeated key may still provide the fields.
      made->HasInitialFields = !made->InitialFields.empty();
    } else if (KeyIs(e, "/Locale")) {
      ReadOptText(e, made->Locale);
    } else if (KeyIs(e, "/LoadType")) {
      if (const char* name = AsName(Target(e, false))) made->LoadType = name + 1;
    } else if (KeyIs(e, "/Name")) {
      ReadText(e, made->Name);
    } else if (KeyIs(e, "/SWF")) {
      ReadText(e, made->SWF);
    } else if (KeyIs(e, "/Version")) {
      ReadOptText(e, made->Version);
    } else {
      AddExtraEntry(e, *made);
    }
  }
  navigator = std::move(made);
}

} // namespace Tarvoni
