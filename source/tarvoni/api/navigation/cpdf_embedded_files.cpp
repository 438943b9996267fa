// Embedded files of the engine object: files carried inside the document
// under the embedded-file name tree, their associations (/AF) and their
// read-back.
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "foundation/drv_pdf_name.h"
#include "foundation/drv_stream.h"
#include "foundation/drv_utf8.h"
#include "tarvoni/api/pdf_navigation_types.h"
#include "tarvoni/api/cpdf_navigation.h"
#include "tarvoni/annotations/pdf_annot_kinds.h"
#include "tarvoni/annotations/pdf_base_annot.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_template.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/forms/pdf_acro_form.h"
#include "tarvoni/forms/pdf_base_field.h"
#include "tarvoni/images/pdf_image.h"
#include "tarvoni/navigation/collection/pdf_collection.h"

namespace Tarvoni {

namespace {

// Graphics-state flag: 8-bit strings are UTF-8.
using Tarvoni::EngineFlags::gfAnsiStringIsUTF8;
using Tarvoni::EngineErr::kFileTooShort;  // "File size is shorter than expected!"
using Tarvoni::EngineErr::kBufferTooShort;
// Handles with this bit select a file attachment annotation.
constexpr std::uint32_t kAnnotIndexFlag = 0x40000000;
// Larger data than this cannot be written as one stream of this writer.
constexpr std::uint64_t kMaxEmbeddedSize = 0x7FFFFFF0u;

// Maps the caller's number to the relationship name kept in the file spec. Only 1 to 4 have names
// of their own: 3 gives "Supplement", while 0, 9 or a negative number falls to "Associated", so no
// input is refused. The results are string literals and stay valid for the whole run.
const char* RelationshipName(std::int32_t relationship) noexcept {
  switch (relationship) {
    case 1: return "Data";
    case 2: return "Source";
    case 3: return "Supplement";
    case 4: return "Alternative";
    default: return "Associated";
  }
}

// The record's collection item is an opaque 32-bit value: the item's
// address where that fits, else its address folded to 32 bits; never 0 for
// an existing item, so callers can tell a file with an item from one without.
std::int32_t ColItemReference(const void* item) noexcept {
  // 0 is reserved for a missing item, which is why a fold that ends in 0 is turned into 1 further
  // down.
  if (!item) return 0;
  const auto address = reinterpret_cast<std::uintptr_t>(item);
  std::uint32_t folded = static_cast<std::uint32_t>(address);
  // The high half is mixed into the low half: 0x00007F1234567890 becomes 0x34567890 ^ 0x00007F12 =
  // 0x34560782. The cast to 64 bits comes before the shift because shifting a 32-bit address by 32
  // would be undefined. The result cannot be turned back into a pointer, and two items may share a
  // value.
  if (sizeof address > sizeof folded) folded ^= static_cast<std::uint32_t>(static_cast<std::uint64_t>(address) >> 32);
  // Equal halves cancel out, as in 0x0000000100000001, and would otherwise read as "no item".
  if (folded == 0) folded = 1;
  std::int32_t value;
  // Copying the bytes keeps the bit pattern for values above 0x7FFFFFFF, which show up as negative
  // numbers.
  std::memcpy(&value, &folded, sizeof value);
  return value;
}

// Passes the length along with the text, so the conversion does not depend on a terminator.
std::string ToUTF8(const std::u16string& text) {
  return DOCDRV::UTF16ToUTF8String(reinterpret_cast<const std::uint16_t*>(text.data()), text.size());
}

} // namespace

// Reports the file's times as seconds since the epoch. Both outputs are set to 0 before the query,
// so a path that cannot be queried yields 0 for both instead of an error, and the attachment still
// goes ahead.
void FileTimes(const std::string& path, std::int64_t& created, std::int64_t& modified) {
  struct stat st {};
  created = modified = 0;
  if (::stat(path.c_str(), &st) != 0) return;
  created = static_cast<std::int64_t>(st.st_ctime);
  modified = static_cast<std::int64_t>(st.st_mtime);
}

// Cuts at the last separator of either kind, whatever the platform: "C:\docs/a.txt" gives "a.txt".
// A path without a separator is returned whole, one that ends in a separator gives an empty name.
std::u16string FileNamePart(const std::u16string& path) {
  const std::size_t slash = path.find_last_of(u"/\\");
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// Builds the file spec and the embedded file it points to, without entering them in the name tree;
// AttachData does that next. Exactly one of name and name8 is expected: name wins when it is set,
// and name8 must not be null when it is not. The data is moved out of the caller's vector. Both
// objects are created through the navigation object, and the caller gets a reference.
IPDFFileSpec& CPDF::CreateEmbFileSpec(std::vector<std::uint8_t>&& data, const std::uint16_t* name, const char* name8,
                                      const DOCDRV::CString& description, std::int64_t created, std::int64_t modified,
                                      bool compress) {
  CPDFNavigation& nav = Navigation();
  IPDFFileSpec& spec = nav.AddFileSpec(false);
  const std::uint32_t length = name ? NavTextLength(name) : NavTextLength(name8);
  // The same text goes into both name fields, so a reader finds the full name whichever of the two
  // it looks at. 8-bit names are stored as Windows-1252 here; UTF-8 names have to be converted to
  // UTF-16 by the caller first, as AttachFileExA does.
  if (name) {
    NavCheck(spec.FileName.SetUnicode(name, length));
    NavCheck(spec.UnicodeName.SetUnicode(name, length));
  } else {
    NavCheck(spec.FileName.SetValue(name8, length, DOCDRV::CString::kWinAnsi));
    NavCheck(spec.UnicodeName.SetValue(name8, length, DOCDRV::CString::kWinAnsi));
  }
  NavCheck(description.CopyTo(spec.Description));
  CPDFEmbFile& file = nav.AddEmbeddedFile();
  spec.EmbeddedFile = &file;
  // The MIME type is derived from the name alone; the data is not examined.
  file.Subtype = name ? MimeTypeOfName(name, length) : MimeTypeOfName(name8, length);
  // Embedded files are packed at the best setting whatever the document's
  // own compression level: they are stored once and read back whole.
  file.SetData(std::move(data), compress, clMax);
  file.SetTimes(created, modified);
  return spec;
}

// Common end of all the attach calls: creates the spec and enters it in the embedded-file tree
// under its name. The tree is fetched with Get, not looked up as the reading methods do, so the
// first attachment needs no preparation.
std::int32_t CPDF::AttachData(const char* operation, std::vector<std::uint8_t>&& data, const std::uint16_t* name,
                              const char* name8, const DOCDRV::CString& description, std::int64_t created,
                              std::int64_t modified, bool compress) {
  CPDFNameTree& tree = Navigation().NameTrees.Get(ntEmbeddedFiles);
  IPDFFileSpec& spec = CreateEmbFileSpec(std::move(data), name, name8, description, created, modified, compress);
  const std::uint32_t length = name ? NavTextLength(name) : NavTextLength(name8);
  if (name) tree.AddUniqueName(name, length, &spec);
  else tree.AddUniqueNameA(name8, length, &spec);
  (void)operation;
  // The new file's handle is its index in the tree, taken as the last one: a tree that grows from
  // three entries to four returns 3.
  return tree.Count() - 1;
}

// Gives the name part of an 8-bit path as UTF-16. The encoding is decided by the bytes themselves,
// not by the graphics-state flag. It can throw, so it has to run inside NavCall, as it does in
// AttachFileA.
std::u16string CPDF::AnsiPathFileName(const char* path, std::uint32_t length) {
  // The name is the part after the last slash or backslash; both are ASCII
  // and never inside a UTF-8 sequence, so the bytes can be cut first.
  const char* nameStart = path;
  // The scan is bounded by length, not by a terminator. For "/tmp/a\b.pdf" with length 12 the name
  // starts at offset 7, which leaves 12 - 7 = 5 bytes, "b.pdf".
  for (const char* c = path; c != path + length; ++c)
    if (*c == '/' || *c == '\\') nameStart = c + 1;
  const std::uint32_t nameLength = length - static_cast<std::uint32_t>(nameStart - path);
  // Pure ASCII names are well-formed UTF-8 too and take this branch.
  if (DOCDRV::IsWellFormedUTF8(reinterpret_cast<const std::uint8_t*>(nameStart), nameLength)) {
    DOCDRV::TUnicodeSlot* wide = m_UniBuf.UTF8ToUTF16(nameStart, nameLength, &m_ErrLog);
    if (!wide) throw std::bad_alloc();
    // Returned as a copy because the conversion slot is shared and the next conversion overwrites
    // it.
    return std::u16string(reinterpret_cast<const char16_t*>(wide->Units()), wide->Length);
  }
  // A name that is not UTF-8 (a Latin-1 file name on disk) is read as the
  // engine's 8-bit text: decoding it as UTF-8 would cut it at its first such
  // byte and lose the rest, extension and all.
  DOCDRV::CString latin;
  NavCheck(latin.SetAnsiAsUnicode(nameStart, nameLength));
  return std::u16string(reinterpret_cast<const char16_t*>(latin.Units()), latin.Length());
}

// Only the description follows the UTF-8 flag; the file name is decoded by AnsiPathFileName from
// its own bytes. A null description leaves the text empty.
std::int32_t CPDF::AttachFileA(const char* filePath, const char* description, bool compress) {
  if (!filePath || !*filePath) return SetError(NavErr::kNullString, "AttachFile");
  return NavCall("AttachFile", [&]() {
    const std::uint32_t length = NavTextLength(filePath);
    // The name is already an independent string here, so converting the description through the
    // same m_UniBuf below cannot disturb it.
    const std::u16string name = AnsiPathFileName(filePath, length);
    DOCDRV::CString text;
    if (description && (m_GStateFlags & gfAnsiStringIsUTF8)) {
      DOCDRV::TUnicodeSlot* d = m_UniBuf.UTF8ToUTF16(description, NavTextLength(description), &m_ErrLog);
      if (!d) throw std::bad_alloc();
      NavCheck(text.SetUnicode(d->Units(), NavTextLength(d->Units())));
    } else if (description) {
      NavCheck(text.SetValue(description, NavTextLength(description), DOCDRV::CString::kWinAnsi));
    }
    // The path reaches the file system as the caller gave it, in every text
    // mode: converted to UTF-16 and back, bytes that are not UTF-8 would no
    // longer name the file.
    return AttachPath(std::string(filePath, length), name, text, compress);
  });
}

// The wide path is opened through its UTF-8 form, while the name stored in the document is cut
// from the UTF-16 text directly and needs no second conversion.
std::int32_t CPDF::AttachFileW(const std::uint16_t* filePath, const std::uint16_t* description, bool compress) {
  if (!filePath || !*filePath) return SetError(NavErr::kNullString, "AttachFile");
  return NavCall("AttachFile", [&]() {
    const std::u16string path(reinterpret_cast<const char16_t*>(filePath), NavTextLength(filePath));
    DOCDRV::CString text;
    if (description) NavCheck(text.SetUnicode(description, NavTextLength(description)));
    return AttachPath(ToUTF8(path), FileNamePart(path), text, compress);
  });
}

std::int32_t CPDF::ReadAttachment(const std::u16string& path, std::vector<std::uint8_t>& data, std::int64_t& created,
                                  std::int64_t& modified) {
  return ReadAttachment(ToUTF8(path), data, created, modified);
}

// Loads a whole file and its times. It returns an error code without recording it; AttachPath does
// that under its own operation name. On failure data, created and modified keep the values the
// caller gave them.
std::int32_t CPDF::ReadAttachment(const std::string& path, std::vector<std::uint8_t>& data, std::int64_t& created,
                                  std::int64_t& modified) {
  DOCDRV::CStream in;
  if (!in.OpenFile(path.c_str(), "rb")) return EngineErr::kCannotOpenFile;
  const std::int64_t size = in.FileLength();
  // The size is tested before loading, so a file above the limit is never brought into memory.
  if (size < 0 || static_cast<std::uint64_t>(size) > kMaxEmbeddedSize) {
    in.CloseFile();
    return EngineErr::kInvalidValue;
  }
  const std::int32_t rc = in.LoadFile();
  in.CloseFile();
  if (rc < 0) return rc;
  // An empty file is refused, just as AttachFileExA and AttachFileExW refuse a buffer of size 0.
  if (in.GetSize() == 0) return kFileTooShort;
  // The bytes are copied before FreeBuffer releases the stream's own buffer; the order of these
  // two lines matters.
  data.assign(in.GetBuffer(0), in.GetBuffer(0) + in.GetSize());
  in.FreeBuffer();
  FileTimes(path, created, modified);
  return 0;
}

// Reads the file first and touches the document only when that succeeded, so a missing or
// oversized file leaves no half-made spec behind.
std::int32_t CPDF::AttachPath(const std::string& path, const std::u16string& name,
                              const DOCDRV::CString& description, bool compress) {
  std::vector<std::uint8_t> data;
  std::int64_t created = 0, modified = 0;
  const std::int32_t rc = ReadAttachment(path, data, created, modified);
  if (rc < 0) return SetError(rc, "AttachFile");
  // c_str() is never null, so the wide branch is taken throughout AttachData and
  // CreateEmbFileSpec, and the null 8-bit name is not read.
  return AttachData("AttachFile", std::move(data), reinterpret_cast<const std::uint16_t*>(name.c_str()), nullptr,
                    description, created, modified, compress);
}

// Attaches data from memory. With the UTF-8 flag set, name and description are converted and
// handed to AttachFileExW; without it they stay 8-bit Windows-1252 text. The buffer is copied, so
// the caller may free it after the call.
std::int32_t CPDF::AttachFileExA(const void* buffer, std::uint32_t bufSize, const char* fileName,
                                 const char* description, bool compress) {
  if (!fileName || !*fileName) return SetError(NavErr::kNullString, "AttachFileEx");
  if (!buffer || bufSize == 0) return SetError(kBufferTooShort, "AttachFileEx");
  return NavCall("AttachFileEx", [&]() {
    if (m_GStateFlags & gfAnsiStringIsUTF8) {
      DOCDRV::TUnicodeSlot* w = m_UniBuf.UTF8ToUTF16(fileName, NavTextLength(fileName), &m_ErrLog);
      if (!w) throw std::bad_alloc();
      // The name must be copied before the description is converted, since both conversions use
      // the same m_UniBuf slot.
      const std::u16string name(reinterpret_cast<const char16_t*>(w->Units()), NavTextLength(w->Units()));
      std::u16string desc;
      if (description) {
        DOCDRV::TUnicodeSlot* d = m_UniBuf.UTF8ToUTF16(description, NavTextLength(description), &m_ErrLog);
        if (!d) throw std::bad_alloc();
        desc.assign(reinterpret_cast<const char16_t*>(d->Units()), NavTextLength(d->Units()));
      }
      // A null description is passed on as null, not as an empty string, so the wide method sees
      // the same input as a direct caller would give it.
      return AttachFileExW(buffer, bufSize, reinterpret_cast<const std::uint16_t*>(name.c_str()),
                           description ? reinterpret_cast<const std::uint16_t*>(desc.c_str()) : nullptr, compress);
    }
    DOCDRV::CString text;
    if (description) NavCheck(text.SetValue(description, NavTextLength(description), DOCDRV::CString::kWinAnsi));
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    // Memory has no file times, so the current time serves as both the creation and the
    // modification time.
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    return AttachData("AttachFileEx", std::vector<std::uint8_t>(bytes, bytes + bufSize), nullptr, fileName, text,
                      now, now, compress);
  });
}

// Wide form of AttachFileExA and also its second half in UTF-8 mode. It checks its arguments again
// because it can be called directly.
std::int32_t CPDF::AttachFileExW(const void* buffer, std::uint32_t bufSize, const std::uint16_t* fileName,
                                 const std::uint16_t* description, bool compress) {
  if (!fileName || !*fileName) return SetError(NavErr::kNullString, "AttachFileEx");
  if (!buffer || bufSize == 0) return SetError(kBufferTooShort, "AttachFileEx");
  return NavCall("AttachFileEx", [&]() {
    DOCDRV::CString text;
    if (description) NavCheck(text.SetUnicode(description, NavTextLength(description)));
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    return AttachData("AttachFileEx", std::vector<std::uint8_t>(bytes, bytes + bufSize), fileName, nullptr, text,
                      now, now, compress);
  });
}

// Resolves a handle of the embedded-file tree to its file spec and sets the relationship on it. On
// failure it returns null and leaves the error code in rc; on success rc is not touched.
IPDFFileSpec* CPDF::AssociableFile(std::uint32_t embFile, std::int32_t relationship, const char* operation,
                                   std::int32_t& rc) {
  CPDFNameTree* tree = HasDocument() ? Navigation().EmbeddedFileTree() : nullptr;
  // The comparison is unsigned and runs before the cast, so a handle such as 0xFFFFFFFF is
  // rejected and cannot turn into a negative index.
  DOCDRV::CBaseObject* value = tree && embFile < static_cast<std::uint32_t>(tree->Count())
                                   ? tree->At(static_cast<std::int32_t>(embFile)).Value
                                   : nullptr;
  // The type code has to be tested before the cast to IPDFFileSpec, as tree values are only known
  // as base objects. Inline specs are refused too.
  if (!value || value->GetTypeCode() != DOCDRV::otFileSpec || static_cast<IPDFFileSpec*>(value)->IsInline()) {
    rc = SetError(EngineErr::kInvalidHandle, operation);
    return nullptr;
  }
  auto* spec = static_cast<IPDFFileSpec*>(value);
  // A file has one relationship: the last one set, also when the target is refused later.
  spec->Relationship = RelationshipName(relationship);
  return spec;
}

// Links an embedded file to a target object. The switch resolves the target to one of two forms:
// target for pages and templates, files for objects that hold their own list. With both null the
// file goes to the catalog list, and destHandle is ignored.
std::int32_t CPDF::AssociateEmbFile(std::int32_t destObject, std::int32_t destHandle, std::int32_t relationship,
                                    std::uint32_t embFile) {
  std::int32_t rc = 0;
  IPDFFileSpec* spec = AssociableFile(embFile, relationship, "AssociateEmbFile", rc);
  if (!spec) return rc;
  // Relies on adTemplate being the highest value of the enumeration; a new kind of target placed
  // after it would be refused here.
  if (destObject < 0 || destObject > adTemplate) return SetError(EngineErr::kEnumUndefined, "AssociateEmbFile");
  CPDFTemplate* target = nullptr;
  CPDFAssociatedFiles* files = nullptr;
  switch (destObject) {
    case adCatalog:
      break;
    case adPage:
      // Page handles count from 1, unlike the other handles here: page 1 is PageAt(0), and 0 is
      // invalid.
      if (destHandle < 1 || destHandle > GetPageCount()) return SetError(EngineErr::kInvalidHandle, "AssociateEmbFile");
      target = PageAt(destHandle - 1);
      break;
    case adTemplate:
      target = destHandle < 0 ? nullptr : TemplateAt(destHandle);
      break;
    case adAnnotation: {
      // Form fields are reached through their own handles.
      CPDFBaseAnnot* annot = destHandle >= 0 && static_cast<std::size_t>(destHandle) < Doc().Annots.size()
                                 ? Doc().Annots[static_cast<std::size_t>(destHandle)].get()
                                 : nullptr;
      if (!annot || dynamic_cast<CPDFBaseField*>(annot)) return SetError(EngineErr::kInvalidHandle, "AssociateEmbFile");
      files = &annot->AssociatedFiles;
      break;
    }
    case adField: {
      CPDFBaseField* field = Doc().Form ? Doc().Form->At(destHandle) : nullptr;
      if (!field) return SetError(EngineErr::kInvalidHandle, "AssociateEmbFile");
      files = &field->AssociatedFiles;
      break;
    }
    case adImage: {
      CPDFImage* image = Images().At(destHandle);
      if (!image) return SetError(EngineErr::kInvalidHandle, "AssociateEmbFile");
      files = &image->AssociatedFiles;
      break;
    }
  }
  // Catches a page or template that was not found. Without this test the null target would look
  // like the catalog case below and the file would be linked to the whole document.
  if (destObject != adCatalog && !target && !files) return SetError(EngineErr::kInvalidHandle, "AssociateEmbFile");
  return NavCall("AssociateEmbFile", [&]() {
    if (files) {
      files->Add(spec);
      return 0;
    }
    if (target) {
      target->AddAssociatedFile(spec);
      return 0;
    }
    std::vector<IPDFFileSpec*>& catalogFiles = Navigation().CatalogFiles;
    // Specs are compared by address, so associating the same file with the catalog twice keeps a
    // single entry.
    if (std::find(catalogFiles.begin(), catalogFiles.end(), spec) == catalogFiles.end()) catalogFiles.push_back(spec);
    return 0;
  });
}

// Removes the file's entry from the tree, and the tree itself once its last entry is gone, so that
// no empty tree stays in the document.
std::int32_t CPDF::DeleteEmbeddedFile(std::uint32_t handle) {
  CPDFNameTree* tree = HasDocument() ? Navigation().EmbeddedFileTree() : nullptr;
  if (!tree || handle >= static_cast<std::uint32_t>(tree->Count())) return SetError(EngineErr::kInvalidHandle, "DeleteEmbeddedFile");
  // A collection that opened with this file opens with none.
  CPDFCollection* collection = Collection();
  // This comparison needs the entry's key and therefore has to come before RemoveAt.
  if (collection && collection->D && collection->D->Compare(tree->At(static_cast<std::int32_t>(handle)).Key) == 0)
    collection->D.reset();
  tree->RemoveAt(static_cast<std::int32_t>(handle));
  // The tree pointer must not be used after this call; later lookups have to ask for the tree
  // again.
  if (tree->Count() == 0) Navigation().NameTrees.Delete(tree);
  return 0;
}

// Searches by the file name in the spec, not by the tree key. The first match wins, and its index
// is a handle for GetEmbeddedFile. A null name, no document and no match all give -1 without
// recording an error.
std::int32_t CPDF::FindEmbeddedFileW(const std::uint16_t* name) {
  CPDFNameTree* tree = HasDocument() && name ? Navigation().EmbeddedFileTree() : nullptr;
  if (!tree) return -1;
  for (std::int32_t i = 0; i < tree->Count(); ++i) {
    const DOCDRV::CBaseObject* value = tree->At(i).Value;
    // Entries that are not file specs are skipped but still counted, so the returned index stays a
    // valid tree position.
    if (!value || value->GetTypeCode() != DOCDRV::otFileSpec) continue;
    const auto* spec = static_cast<const IPDFFileSpec*>(value);
    if (!spec->IsInline() && spec->FileName.CompareW(name) == 0) return i;
  }
  return -1;
}

// Converts the name to UTF-16 and leaves the search to FindEmbeddedFileW. The encoding follows the
// graphics-state flag, so a UTF-8 name passed without the flag is read as Windows-1252 and its
// non-ASCII letters will not match.
std::int32_t CPDF::FindEmbeddedFileA(const char* name) {
  if (!name || !HasDocument()) return -1;
  const std::uint32_t length = NavTextLength(name);
  if (m_GStateFlags & gfAnsiStringIsUTF8) {
    DOCDRV::TUnicodeSlot* wide = m_UniBuf.UTF8ToUTF16(name, length, &m_ErrLog);
    if (!wide) return SetError(DOCDRV::E_OUT_OF_MEMORY, "FindEmbeddedFile");
    // The slot is reused by the next conversion: the name is copied first.
    const std::u16string text(reinterpret_cast<const char16_t*>(wide->Units()), NavTextLength(wide->Units()));
    return FindEmbeddedFileW(reinterpret_cast<const std::uint16_t*>(text.c_str()));
  }
  // An 8-bit name is Windows-1252 text, as the names of attachments made
  // from 8-bit text are.
  DOCDRV::CString text;
  if (text.SetAnsiAsUnicode(name, length) < 0) return SetError(DOCDRV::E_OUT_OF_MEMORY, "FindEmbeddedFile");
  return FindEmbeddedFileW(text.Units());
}

// Counts tree entries of whatever kind; GetEmbeddedFile still refuses a handle below this count
// when its entry holds no file spec.
std::int32_t CPDF::GetEmbeddedFileCount() {
  const CPDFNameTree* tree = HasDocument() ? Navigation().EmbeddedFileTree() : nullptr;
  return tree ? tree->Count() : 0;
}

// Fills the record with pointers into the spec, the embedded file and m_EmbFileName; nothing is
// copied for the caller, so the pointers last only as long as those objects stay unchanged. The
// record is reset first, and a late failure leaves the fields filled so far.
std::int32_t CPDF::GetEmbeddedFile(std::uint32_t handle, TPDFFileSpec* record, bool decompress) {
  if (!record) return SetError(EngineErr::kNullPointer, "GetEmbeddedFile");
  *record = TPDFFileSpec{};
  const char* ansi = nullptr;
  const std::uint16_t* wide = nullptr;
  IPDFFileSpec* spec = nullptr;
  // The flag bit is stripped to get the annotation index: 0x40000002 means annotation 2.
  if (handle & kAnnotIndexFlag) {
    // The file of a file attachment annotation, as GetAnnotEx hands it out;
    // it has no name in the tree.
    const std::uint32_t index = handle & ~kAnnotIndexFlag;
    if (!HasDocument() || index >= Doc().Annots.size()) return SetError(EngineErr::kInvalidHandle, "GetEmbeddedFile");
    const auto* attach = dynamic_cast<const CPDFFileAttachAnnot*>(Doc().Annots[index].get());
    if (!attach || !attach->FS) return SetError(EngineErr::kInvalidHandle, "GetEmbeddedFile");
    spec = attach->FS;
  } else {
    CPDFNameTree* tree = HasDocument() ? Navigation().EmbeddedFileTree() : nullptr;
    if (!tree || handle >= static_cast<std::uint32_t>(tree->Count()))
      return SetError(EngineErr::kInvalidHandle, "GetEmbeddedFile");
    CPDFNameTree::TEntry& entry = tree->At(static_cast<std::int32_t>(handle));
    if (!entry.Value || entry.Value->GetTypeCode() != DOCDRV::otFileSpec)
      return SetError(EngineErr::kInvalidHandle, "GetEmbeddedFile");
    entry.Key.GetBuffer(ansi, wide);
    // A non-null wide pointer marks UTF-16 text; the flag beside each text field tells the caller
    // how to read the untyped pointer.
    record->Name = wide ? static_cast<const void*>(wide) : ansi;
    record->NameUnicode = wide ? 1 : 0;
    spec = static_cast<IPDFFileSpec*>(entry.Value);
  }
  // The record's file name is 8-bit text.
  if (spec->FileName.IsUnicode()) {
    m_EmbFileName.clear();
    const std::uint32_t n = spec->FileName.Length();
    // One extra unit leaves room for the terminator. Since the string was cleared first, resize
    // fills it with zeros. The next call that converts a name overwrites this text, so a caller
    // keeping several records has to copy FileName.
    m_EmbFileName.resize(n + 1);
    spec->FileName.ToAnsiBuffer(&m_EmbFileName[0], n + 1);
    record->FileName = m_EmbFileName.c_str();
  } else {
    spec->FileName.GetBuffer(ansi, wide);
    record->FileName = ansi;
  }
  // Inline specs stop here: the fields below keep their reset values and no data is returned.
  if (spec->IsInline()) return 0;
  record->IsURL = spec->IsURL ? 1 : 0;
  record->ColItem = ColItemReference(spec->CI.get());
  if (!spec->UnicodeName.IsEmpty()) {
    spec->UnicodeName.GetBuffer(ansi, wide);
    record->UF = wide ? static_cast<const void*>(wide) : ansi;
    record->UFUnicode = wide ? 1 : 0;
  }
  if (!spec->Description.IsEmpty()) {
    spec->Description.GetBuffer(ansi, wide);
    record->Description = wide ? static_cast<const void*>(wide) : ansi;
    record->DescriptionUnicode = wide ? 1 : 0;
  }
  CPDFEmbFile* file = spec->EmbeddedFile;
  // A spec without embedded data, such as a mere reference, is still a success; Buffer stays null
  // and BufSize 0.
  if (!file) return 0;
  // Bytes that left memory come back; a file they can no longer be read
  // from is named.
  if (const std::int32_t rc = file->LoadData(); rc < 0) {
    if (const char* text = ImportedFileFailure()) return SetErrorText(rc, "GetEmbeddedFile", text);
    return SetError(rc, "GetEmbeddedFile");
  }
  // Works on the stored file itself, not on a copy, and so must come before the data pointer, size
  // and compression state are read below.
  if (decompress) {
    const std::int32_t rc = file->Decompress();
    if (rc < 0) return SetError(rc, "GetEmbeddedFile");
  }
  record->Buffer = file->Data().empty() ? nullptr : file->Data().data();
  // BufSize counts the bytes in Buffer as they are now, packed or not, whereas FileSize is taken
  // from the file's original size. The two may differ when Compressed is 1.
  record->BufSize = static_cast<std::uint32_t>(file->Data().size());
  record->Compressed = file->IsCompressed() ? 1 : 0;
  record->FileSize = static_cast<std::int32_t>(file->OriginalSize());
  record->MIMEType = file->Subtype.c_str();
  record->CheckSum = file->CheckSum();
  // A missing date is given as null, not as an empty string.
  record->CreationDate = file->CreationDate().empty() ? nullptr : file->CreationDate().c_str();
  record->ModDate = file->ModDate().empty() ? nullptr : file->ModDate().c_str();
  return 0;
}

} // namespace Tarvoni
