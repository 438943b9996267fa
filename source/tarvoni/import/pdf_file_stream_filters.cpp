// The filters of streams copied as they are stored: names that are no
// standard filter are reported, a misspelt Flate name is written as Flate
// (the reader decodes it so), and the duplicate check compares what the
// data decode to, so that one content stored under other filters is one
// object.
#include <cstring>
#include <vector>

#include "foundation/drv_crc32.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_md5.h"
#include "tarvoni/document/imported_value.h"
#include "tarvoni/document/pdf_document.h"
#include "tarvoni/document/pdf_imported_object.h"
#include "tarvoni/import/pdf_file.h"

namespace Tarvoni {

namespace {

const char* NameText(CPDFParsedObj* node) {
  return node && node->Type() == potName ? static_cast<CPDFParsedName*>(node)->Text : nullptr;
}

// A name that is no standard filter but begins like Flate's.
bool TakenAsFlate(const char* name) {
  return name && !CImportedValue::IsFilterName(name) && std::strlen(name) > 3 && std::memcmp(name, "/Fl", 3) == 0;
}

bool IsKey(const CPDFParsedObj* entry, const char* key) {
  const std::uint32_t n = static_cast<std::uint32_t>(std::strlen(key));
  return entry->KeyLength() == n && std::memcmp(entry->Key, key, n) == 0;
}

// The keys that say how the data are stored, which equal decoded data may
// give otherwise.
bool IsStorageKey(const CPDFParsedObj* entry) { return IsKey(entry, "/Filter") || IsKey(entry, "/DecodeParms"); }

} // namespace

bool CPDFFile::ReportUnknownFilters(CPDFParsedDict* stream) {
  CPDFParsedObj* filter = Target(FindKey(stream->First, "/Filter", 7), false);
  bool unknown = false;
  auto check = [this, &unknown](CPDFParsedObj* node) {
    const char* text = NameText(node);
    // /Crypt belongs to decryption, which reading the data undoes.
    if (!text || CImportedValue::IsFilterName(text) || std::strcmp(text, "/Crypt") == 0) return;
    WarnStreamImport(__LINE__, "Invalid compression filter!", -1);
    if (!TakenAsFlate(text)) unknown = true;
  };
  if (filter && filter->Type() == potArray) {
    for (CPDFParsedObj* e = static_cast<CPDFParsedArray*>(filter)->First; e; e = e->Next) check(Target(e, false));
  } else {
    check(filter);
  }
  return unknown;
}

void CPDFFile::CopyStreamFilter(CPDFParsedObj* entry, CPDFImportedObject& object, int depth) {
  CPDFParsedObj* value = Target(entry, false);
  CPDFKeyStore& keys = m_Engine.Doc().Keys;
  bool renamed = TakenAsFlate(NameText(value));
  if (value && value->Type() == potArray)
    for (CPDFParsedObj* e = static_cast<CPDFParsedArray*>(value)->First; e && !renamed; e = e->Next)
      renamed = TakenAsFlate(NameText(Target(e, false)));
  if (!renamed || object.FindKey("/Filter", 7)) {
    CopyValue(entry, &object, nullptr, entry->Key, entry->KeyLength(), depth + 1);
    return;
  }
  if (value->Type() == potName) {
    keys.AddName(&object, nullptr, "/Filter", "/FlateDecode");
    return;
  }
  CPDFParsedObj* copy = keys.AddArray(&object, nullptr, "/Filter");
  for (CPDFParsedObj* e = static_cast<CPDFParsedArray*>(value)->First; e; e = e->Next) {
    if (TakenAsFlate(NameText(Target(e, false)))) keys.AddName(&object, copy, nullptr, "/FlateDecode");
    else CopyValue(e, &object, copy, nullptr, 0, depth + 1);
  }
}

void CPDFFile::SetStreamDigest(CPDFImportedObject& object, CPDFParsedDict* stream) {
  object.HasDigest = true;
  object.DecodedDigest = false;
  // The data as the copied filters decode them (a misspelt Flate name is
  // Flate there); data under a filter that is not decoded here (images'
  // filters, unknown ones) keep the digest of their stored bytes.
  if (ImportFlags2 & if2DuplicateCheck) {
    std::vector<std::uint8_t> data = object.Data();
    CPDFParsedObj* filter = object.FindKey("/Filter", 7);
    CPDFParsedObj* parms = Target(FindKey(stream->First, "/DecodeParms", 12), false);
    auto apply = [this, &data](CPDFParsedObj* name, CPDFParsedObj* p) {
      if (p && p->Type() == potNull) p = nullptr;
      return NameText(name) && ApplyFilter(data, name, p, true) >= 0;
    };
    bool decoded = true;
    if (filter && filter->Type() == potArray) {
      CPDFParsedObj* p = parms && parms->Type() == potArray ? static_cast<CPDFParsedArray*>(parms)->First : nullptr;
      for (CPDFParsedObj* e = static_cast<CPDFParsedArray*>(filter)->First; e && decoded; e = e->Next) {
        decoded = apply(e, p ? Target(p, false) : nullptr);
        if (p) p = p->Next;
      }
    } else if (filter) {
      decoded = apply(filter, parms && parms->Type() != potArray ? parms : nullptr);
    }
    if (decoded) {
      EngineMD5(data.data(), data.size(), object.Digest);
      object.DecodedDigest = true;
      return;
    }
  }
  std::uint32_t crc = 0xFFFFFFFFu;
  const std::uint32_t size = static_cast<std::uint32_t>(object.Data().size());
  if (size) DOCDRV::CRC32Update(crc, object.Data().data(), size);
  std::memset(object.Digest, 0, sizeof object.Digest);
  std::memcpy(object.Digest, &crc, 4);
  std::memcpy(object.Digest + 4, &size, 4);
}

CPDFImportedObject* CPDFFile::FindDuplicate(CPDFImportedObject* object) {
  // Entries beside the data other than how they are stored: equal data
  // under another /Type, size or colour space are another object.
  auto sameBesideStorage = [](const CPDFImportedObject& a, const CPDFImportedObject& b) {
    const CPDFParsedObj* x = a.GetExtraKeys();
    const CPDFParsedObj* y = b.GetExtraKeys();
    for (;;) {
      while (x && IsStorageKey(x)) x = x->Next;
      while (y && IsStorageKey(y)) y = y->Next;
      if (!x || !y) return x == y;
      if (!DOCDRV::CBaseObject::IsSameEntry(*x, *y)) return false;
      x = x->Next;
      y = y->Next;
    }
  };
  for (CPDFImportedObject* other : m_Streams) {
    if (other == object || !other->HasDigest || other->GetTypeCode() != object->GetTypeCode() ||
        other->DecodedDigest != object->DecodedDigest)
      continue;
    if (std::memcmp(other->Digest, object->Digest, sizeof(object->Digest)) != 0) continue;
    if (object->DecodedDigest) {
      if (sameBesideStorage(*other, *object)) return other;
      continue;
    }
    if (other->Data() != object->Data()) continue;
    // Equal bytes under other filters or parameters are other data.
    if (!other->HasSameExtraKeys(*object)) continue;
    return other;
  }
  return nullptr;
}

} // namespace Tarvoni
