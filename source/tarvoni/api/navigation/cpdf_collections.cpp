// Portable-collection operations of the engine object: the /Collection
// dictionary, its schema fields, the items of the embedded files, sort
// field, initial document and the consistency check.
#include <cstring>
#include <ctime>
#include <new>

#include "foundation/drv_strfunc.h"
#include "foundation/drv_format.h"
#include "foundation/drv_utf8.h"
#include "tarvoni/api/collection_errors.h"
#include "tarvoni/api/cpdf_navigation.h"
#include "tarvoni/document/pdf_doc_info.h"
#include "tarvoni/document/pdf_version.h"
#include "tarvoni/navigation/collection/pdf_collection.h"
#include "tarvoni/document/engine_errors.h"

namespace Tarvoni {

namespace {
using Tarvoni::EngineFlags::gfAnsiStringIsUTF8;

using DOCDRV::IsEmptyText;

} // namespace

// Builds the data a viewer needs to show embedded files as a table: a collection with its schema
// fields, and per file an item whose entries are matched to the fields by key. Fields are held by
// the collection, while items hang on the file specifications in the embedded-files tree, so items
// can be created before or without a collection. The work runs inside NavCall, where the helpers
// may throw error codes. CheckCollection compares both sides and should run after the fields and
// items are set, because the create operations do not check one against the other.
CPDFCollection* CPDF::Collection() const noexcept { return HasDocument() ? m_Doc->Collection.get() : nullptr; }

// Null without a document or without embedded files, so each caller has to test the result.
CPDFNameTree* CPDF::EmbeddedFileTree() const noexcept {
  return HasDocument() ? m_Doc->Navigation.NameTrees.Find(ntEmbeddedFiles) : nullptr;
}

// May be called again: the version and page mode are touched only when the collection is created,
// and a later call changes just the view.
std::int32_t CPDF::CreateCollection(std::int32_t view) {
  return NavCall("CreateCollection", [&]() -> std::int32_t {
    CPDFDocument& doc = Doc();
    if (!doc.Collection) {
      doc.Collection.reset(new CPDFCollection());
      // Collections came with PDF 1.7; viewers show them with the attachments.
      if ((m_PDFVersion & 0xFFFF) <= pvPDF_1_6) {
        // The engine object and the document each hold a version, and both are raised so that they
        // agree.
        m_PDFVersion = pvPDF_1_7;
        doc.Version = pvPDF_1_7;
      }
      doc.Catalog.SetPageMode(pmUseAttachments);
    }
    doc.Collection->View = view;
    return 0;
  });
}

// Adds a schema field or updates a matching one. A custom column needs a key from the caller,
// under which its items are stored; for the other types the name serves as key. A missing
// collection is created with the tile view, but only after the name and key were accepted.
std::int32_t CPDF::CreateCollectionField(std::int32_t colType, std::int32_t column, const char* name8,
                                         const std::uint16_t* name16, const char* key, bool visible,
                                         bool editable) {
  return NavCall("CreateCollectionField", [&]() -> std::int32_t {
    const bool custom = IsCustomColumn(colType);
    if ((name8 ? IsEmptyText(name8) : IsEmptyText(name16)) || (custom && IsEmptyText(key)))
      return SetError(NavErr::kNullString, "CreateCollectionField");
    if (!Collection()) {
      const std::int32_t rc = CreateCollection(civTile);
      if (rc < 0) return rc;
    }
    CPDFCollection& collection = *Doc().Collection;
    if (!collection.Schema) collection.Schema.reset(new std::vector<std::unique_ptr<CPDFColField>>());
    // Shared by the update and the create path, so both store an 8-bit name as its unconverted
    // bytes.
    auto storeName = [&](CPDFColField& field) {
      if (name8) NavCheck(field.N.SetValue(name8, NavTextLength(name8), DOCDRV::CString::kWinAnsi));
      else NavCheck(field.N.SetUnicode(name16, NavTextLength(name16)));
    };
    for (auto& existing : *collection.Schema) {
      // A field is updated if its name matches and also its type or its column. With "Size" in
      // column 2, a call for "Size" of the same type and column 5 moves it to 5, while another
      // type in column 2 changes its type. A negative column is not compared.
      const bool sameSlot = existing->Subtype == colType || (column >= 0 && existing->O == column);
      const bool sameName = name8 ? existing->N.CompareStr(name8, DOCDRV::CString::kWinAnsi) == 0
                                  : existing->N.CompareW(name16) == 0;
      if (!sameSlot || !sameName) continue;
      storeName(*existing);
      // A negative column leaves the present one in place. The update returns 0 and keeps the old
      // key; a new field returns its position.
      if (column >= 0) existing->O = column;
      existing->E = editable ? 1 : 0;
      existing->Subtype = colType;
      existing->V = visible ? 1 : 0;
      return 0;
    }
    auto field = std::make_unique<CPDFColField>();
    storeName(*field);
    field->Subtype = colType;
    field->E = editable ? 1 : 0;
    field->V = visible ? 1 : 0;
    // Any negative column becomes kNoColumn, which CheckCollection excludes from its test for
    // shared columns.
    field->O = column >= 0 ? column : CPDFColField::kNoColumn;
    if (custom) field->Key = key;
    else field->Key = name8 ? std::string(name8) : DOCDRV::UTF16ToUTF8String(name16);
    collection.Schema->push_back(std::move(field));
    // The position of the new field, in the form SetColSortField expects.
    return collection.FieldCount() - 1;
  });
}

std::int32_t CPDF::CreateCollectionFieldA(std::int32_t colType, std::int32_t column, const char* name,
                                          const char* key, bool visible, bool editable) {
  // In UTF-8 mode the name is converted and takes the wide path, since the 8-bit path would store
  // the bytes as WinAnsi. An empty name skips the conversion and is refused by the shared body.
  if ((m_GStateFlags & gfAnsiStringIsUTF8) && !IsEmptyText(name)) {
    DOCDRV::TUnicodeSlot* wide = m_UniBuf.UTF8ToUTF16(name, NavTextLength(name), &m_ErrLog);
    if (!wide) return SetError(EngineErr::kOutOfMemory, "CreateCollectionField");
    return CreateCollectionField(colType, column, nullptr, wide->Units(), key, visible, editable);
  }
  return CreateCollectionField(colType, column, name ? name : "", nullptr, key, visible, editable);
}

std::int32_t CPDF::CreateCollectionFieldW(std::int32_t colType, std::int32_t column, const std::uint16_t* name,
                                          const char* key, bool visible, bool editable) {
  static const std::uint16_t kEmpty[] = {0};
  return CreateCollectionField(colType, column, nullptr, name ? name : kEmpty, key, visible, editable);
}

namespace {
// The file specification that takes the item of entry `embFile` of the
// embedded-files tree, after the checks every item operation makes.
IPDFFileSpec& ColItemTarget(CPDFNameTree* files, std::uint32_t embFile, const char* key, bool valueMissing) {
  // The cast makes a negative handle fail the same comparison: -1 becomes 4294967295. Errors are
  // thrown and not returned, so the function has to be called inside NavCall.
  if (!files || embFile >= static_cast<std::uint32_t>(files->Count()))
    throw DOCDRV::CDrvException(EngineErr::kInvalidHandle);
  if (IsEmptyText(key) || valueMissing) throw DOCDRV::CDrvException(NavErr::kNullString);
  // Only a dictionary file specification can carry an item.
  auto* spec = dynamic_cast<IPDFFileSpec*>(files->At(static_cast<std::int32_t>(embFile)).Value);
  // The cast gives null for an entry that is no file specification, and an inline one is refused
  // as well.
  if (!spec || spec->IsInline()) throw DOCDRV::CDrvException(EngineErr::kInvalidHandle);
  return *spec;
}

// The item is created on first use, so a null CI means that the file has no item, which
// CheckCollection relies on. The key must not be null here; ColItemTarget has checked that.
CPDFColItem::TEntry& ColItemEntry(IPDFFileSpec& spec, const char* key) {
  if (!spec.CI) spec.CI.reset(new CPDFColItem());
  return spec.CI->Get(key, std::strlen(key));
}
} // namespace

void CPDF::StoreColItemPrefix(std::unique_ptr<DOCDRV::CString>& target, const char* prefix8,
                              const std::uint16_t* prefix16) {
  // An empty prefix keeps the one set before.
  if (prefix8 ? IsEmptyText(prefix8) : IsEmptyText(prefix16)) return;
  // The new prefix is completed in a separate string and handed over last, so a failure while
  // storing keeps the old one.
  std::unique_ptr<DOCDRV::CString> prefix(new DOCDRV::CString());
  StoreNavText(*prefix, prefix8, prefix16);
  target = std::move(prefix);
}

std::int32_t CPDF::CreateColItemStringW(std::int32_t embFile, const char* key, const std::uint16_t* value,
                                        const std::uint16_t* prefix) {
  return NavCall("CreateColItemString", [&]() -> std::int32_t {
    IPDFFileSpec& spec = ColItemTarget(EmbeddedFileTree(), static_cast<std::uint32_t>(embFile), key, IsEmptyText(value));
    CPDFColItem::TEntry& entry = ColItemEntry(spec, key);
    NavCheck(entry.Text.SetUnicode(value, NavTextLength(value)));
    StoreColItemPrefix(entry.Prefix, nullptr, prefix);
    // Set after the text and prefix were stored, so an exception before this point does not change
    // the kind of an existing entry.
    entry.Kind = CPDFColItem::ikText;
    return 0;
  });
}

// The value and prefix pass through StoreNavText, unlike the 8-bit field names, which are kept as
// bytes.
std::int32_t CPDF::CreateColItemStringA(std::int32_t embFile, const char* key, const char* value,
                                        const char* prefix) {
  return NavCall("CreateColItemString", [&]() -> std::int32_t {
    IPDFFileSpec& spec = ColItemTarget(EmbeddedFileTree(), static_cast<std::uint32_t>(embFile), key, IsEmptyText(value));
    CPDFColItem::TEntry& entry = ColItemEntry(spec, key);
    StoreNavText(entry.Text, value, nullptr);
    StoreColItemPrefix(entry.Prefix, prefix ? prefix : "", nullptr);
    entry.Kind = CPDFColItem::ikText;
    return 0;
  });
}

std::int32_t CPDF::CreateColItemNumber(std::int32_t embFile, const char* key, double value, const char* prefix) {
  return NavCall("CreateColItemNumber", [&]() -> std::int32_t {
    IPDFFileSpec& spec = ColItemTarget(EmbeddedFileTree(), static_cast<std::uint32_t>(embFile), key, false);
    CPDFColItem::TEntry& entry = ColItemEntry(spec, key);
    StoreColItemPrefix(entry.Prefix, prefix ? prefix : "", nullptr);
    // The entry holds a float, so large or very precise values are rounded: 16777217 is kept as
    // 16777216.
    entry.Number = static_cast<float>(value);
    entry.Kind = CPDFColItem::ikNumber;
    return 0;
  });
}

// The date is converted to local time and stored as PDF date text. All checks on the value come
// before ColItemEntry, so a refused date leaves no empty entry behind.
std::int32_t CPDF::CreateColItemDate(std::int32_t embFile, const char* key, std::int64_t value, const char* prefix) {
  return NavCall("CreateColItemDate", [&]() -> std::int32_t {
    IPDFFileSpec& spec = ColItemTarget(EmbeddedFileTree(), static_cast<std::uint32_t>(embFile), key, false);
    // A value of 0 counts as missing, although as a time it would be the start of 1970.
    if (value == 0) return SetError(EngineErr::kInvalidValue, "CreateColItemDate");
    std::tm local{};
    // tm_year counts from 1900, so the accepted range of -1900 to 8099 covers the years 0 to 9999.
    std::int32_t offset = 0;
    // Years beyond four digits have no PDF date form.
    if (!DOCDRV::GetLocalTime(&local, static_cast<std::time_t>(value), offset) || local.tm_year < -1900 ||
        local.tm_year > 9999 - 1900)
      return SetError(ColErr::kBadDate, "CreateColItemDate");
    char text[64];
    const std::uint32_t length = FormatPDFDate(text, local, offset);
    CPDFColItem::TEntry& entry = ColItemEntry(spec, key);
    StoreColItemPrefix(entry.Prefix, prefix ? prefix : "", nullptr);
    NavCheck(entry.Text.SetValue(text, length, DOCDRV::CString::kWinAnsi));
    // Dates are marked as text, which is the kind CheckCollection expects for a custom date
    // column.
    entry.Kind = CPDFColItem::ikText;
    return 0;
  });
}

std::int32_t CPDF::SetColSortField(std::uint32_t colField, bool ascendingOrder) {
  return NavCall("SetColSortField", [&]() -> std::int32_t {
    CPDFCollection* collection = Collection();
    if (!collection) return SetError(ColErr::kNoCollection, "SetColSortField");
    if (colField >= static_cast<std::uint32_t>(collection->FieldCount()))
      return SetError(EngineErr::kInvalidHandle, "SetColSortField");
    // A list with a single key replaces any earlier sort order. It holds the key of the field and
    // not its position, so it must match the key under which the items were stored.
    std::unique_ptr<std::vector<CPDFCollection::TSortKey>> sort(new std::vector<CPDFCollection::TSortKey>(1));
    (*sort)[0].Ascending = ascendingOrder;
    (*sort)[0].Key = collection->Field(static_cast<std::int32_t>(colField))->Key;
    collection->Sort = std::move(sort);
    return 0;
  });
}

std::int32_t CPDF::SetColDefFile(std::uint32_t embFile) {
  return NavCall("SetColDefFile", [&]() -> std::int32_t {
    CPDFCollection* collection = Collection();
    if (!collection) return SetError(ColErr::kNoCollection, "SetColDefFile");
    CPDFNameTree* files = EmbeddedFileTree();
    if (!files || embFile >= static_cast<std::uint32_t>(files->Count()))
      return SetError(EngineErr::kInvalidHandle, "SetColDefFile");
    std::unique_ptr<DOCDRV::CString> name(new DOCDRV::CString());
    // The initial document is remembered by its name in the tree, not by its position. The string
    // replaces the old one only after the copy has succeeded.
    NavCheck(files->At(static_cast<std::int32_t>(embFile)).Key.CopyTo(*name));
    collection->D = std::move(name);
    return 0;
  });
}

// Stops at the first problem and reports the key or column concerned. With a collection present
// nothing is changed; without one, the items of all files are removed.
std::int32_t CPDF::CheckCollection() {
  return NavCall("CheckCollection", [&]() -> std::int32_t {
    CPDFNameTree* files = EmbeddedFileTree();
    // Without embedded files there is nothing to compare, and the shared-column test is skipped
    // too.
    if (!files) return 0;
    CPDFCollection* collection = Collection();
    auto itemOf = [files](std::int32_t index) -> IPDFFileSpec* {
      return dynamic_cast<IPDFFileSpec*>(files->At(index).Value);
    };
    if (!collection) {
      // Items without a collection would only confuse readers.
      for (std::int32_t i = 0; i < files->Count(); ++i)
        if (IPDFFileSpec* spec = itemOf(i)) spec->CI.reset();
      return 0;
    }
    for (std::int32_t f = 0; f < collection->FieldCount(); ++f) {
      const CPDFColField& field = *collection->Field(f);
      // ikNone means that the field is not checked against the items; only the three custom types
      // tested below expect a certain kind.
      CPDFColItem::TKind expected = CPDFColItem::ikNone;
      if (field.Subtype == cisCustomDate || field.Subtype == cisCustomString) expected = CPDFColItem::ikText;
      else if (field.Subtype == cisCustomNumber) expected = CPDFColItem::ikNumber;
      if (expected != CPDFColItem::ikNone) {
        for (std::int32_t i = 0; i < files->Count(); ++i) {
          IPDFFileSpec* spec = itemOf(i);
          // A file without an item is accepted, and so is an item without this key: only entries
          // that exist must have the right kind.
          if (!spec || !spec->CI) continue;
          for (const auto& entry : spec->CI->Entries)
            if (entry->Key == field.Key && entry->Kind != expected)
              return SetError(ColErr::kTypeMismatch, "CheckCollection", field.Key.c_str());
        }
      }
      // Many fields may be without a column, so kNoColumn must not reach the comparison below.
      if (field.O == CPDFColField::kNoColumn) continue;
      // Compares the field with all others but itself. If fields 0 and 2 both use column 1, the
      // pass for field 0 already fails and reports 1.
      for (std::int32_t g = 0; g < collection->FieldCount(); ++g)
        if (g != f && collection->Field(g)->O == field.O)
          return SetError(ColErr::kSharedColumn, "CheckCollection", field.O);
    }
    return 0;
  });
}

} // namespace Tarvoni
