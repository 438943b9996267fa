// The filters of streams copied as they are stored: names that are no
// standard filter are reported, a misspelt Flate name and the abbreviated
// names are written as the filters' full names (readers decode them so),
// decode parameters keep what their filter reads, and the duplicate check
// compares what the data decode to, so that one content stored under other
// filters is one object.
#include <cstring>
#include <initializer_list>
#include <utility>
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

// The full name an abbreviated filter name or a name taken as Flate stands
// for; null for a full name and for names that are no filter.
const char* FullFilterName(const char* name) {
  struct TShortName {
    const char* Short;
    const char* Full;
  };
  static constexpr TShortName kShortNames[] = {
      {"/A85", "/ASCII85Decode"}, {"/AHx", "/ASCIIHexDecode"}, {"/CCF", "/CCITTFaxDecode"}, {"/DCT", "/DCTDecode"},
      {"/Fl", "/FlateDecode"},    {"/LZW", "/LZWDecode"},      {"/RL", "/RunLengthDecode"},
  };
  if (!name) return nullptr;
  for (const TShortName& n : kShortNames)
    if (std::strcmp(name, n.Short) == 0) return n.Full;
  return TakenAsFlate(name) ? "/FlateDecode" : nullptr;
}

bool IsFilter(const char* name, const char* full) {
  if (!name) return false;
  const char* expanded = FullFilterName(name);
  return std::strcmp(expanded ? expanded : name, full) == 0;
}

bool KeyIn(const CPDFParsedObj* entry, std::initializer_list<const char*> keys) {
  for (const char* key : keys)
    if (IsKey(entry, key)) return true;
  return false;
}

// Whether the filter reads the parameter (filters of the engine only).
bool IsReadParameter(const char* filter, const CPDFParsedObj* entry) {
  if (!entry->Key) return false;
  if (IsFilter(filter, "/FlateDecode") || IsFilter(filter, "/LZWDecode"))
    return KeyIn(entry, {"/Predictor", "/Colors", "/BitsPerComponent", "/Columns", "/EarlyChange"});
  if (IsFilter(filter, "/CCITTFaxDecode"))
    return KeyIn(entry, {"/K", "/EndOfLine", "/EncodedByteAlign", "/Columns", "/Rows", "/EndOfBlock", "/BlackIs1",
                         "/DamagedRowsBeforeError"});
  if (IsFilter(filter, "/DCTDecode")) return IsKey(entry, "/ColorTransform");
  if (IsFilter(filter, "/JBIG2Decode")) return IsKey(entry, "/JBIG2Globals");
  return false;
}

CPDFParsedDict* AsParmsDict(CPDFParsedObj* node) {
  return node && IsDictLike(node->Type()) && node->Type() != potStream ? static_cast<CPDFParsedDict*>(node) : nullptr;
}

// What a filter's parameter dictionary is copied as.
struct TKeptParms {
  enum TKind { kNone, kRead, kAll } Kind = kNone;
  const char* Filter = nullptr;
  CPDFParsedDict* Dict = nullptr;
};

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
  bool renamed = FullFilterName(NameText(value)) != nullptr;
  if (value && value->Type() == potArray)
    for (CPDFParsedObj* e = static_cast<CPDFParsedArray*>(value)->First; e && !renamed; e = e->Next)
      renamed = FullFilterName(NameText(Target(e, false))) != nullptr;
  if (!renamed || object.FindKey("/Filter", 7)) {
    CopyValue(entry, &object, nullptr, entry->Key, entry->KeyLength(), depth + 1);
    return;
  }
  if (value->Type() == potName) {
    keys.AddName(&object, nullptr, "/Filter", FullFilterName(NameText(value)));
    return;
  }
  CPDFParsedObj* copy = keys.AddArray(&object, nullptr, "/Filter");
  for (CPDFParsedObj* e = static_cast<CPDFParsedArray*>(value)->First; e; e = e->Next) {
    if (const char* full = FullFilterName(NameText(Target(e, false)))) keys.AddName(&object, copy, nullptr, full);
    else CopyValue(e, &object, copy, nullptr, 0, depth + 1);
  }
}

void CPDFFile::CopyStreamDecodeParms(CPDFParsedObj* entry, CPDFParsedDict* stream, CPDFImportedObject& object,
                                     int depth) {
  if (object.FindKey("/DecodeParms", 12)) return;
  CPDFParsedObj* filter = Target(FindKey(stream->First, "/Filter", 7), false);
  CPDFParsedObj* parms = Target(entry, false);
  // The filters in order with the parameter value given for each.
  std::vector<std::pair<CPDFParsedObj*, CPDFParsedObj*>> chain;
  if (filter && filter->Type() == potArray) {
    CPDFParsedObj* p = parms && parms->Type() == potArray ? static_cast<CPDFParsedArray*>(parms)->First : nullptr;
    for (CPDFParsedObj* e = static_cast<CPDFParsedArray*>(filter)->First; e; e = e->Next) {
      chain.emplace_back(Target(e, false), p ? Target(p, false) : nullptr);
      if (p) p = p->Next;
    }
  } else if (filter && filter->Type() == potName) {
    // One filter with a parameter array reads the array's first element.
    CPDFParsedObj* p = parms;
    if (p && p->Type() == potArray) p = Target(static_cast<CPDFParsedArray*>(p)->First, false);
    chain.emplace_back(filter, p);
  } else {
    // No filter to read them: the entry stays as it is.
    CopyValue(entry, &object, nullptr, entry->Key, entry->KeyLength(), depth + 1);
    return;
  }
  // DCT reads an integer transform, JBIG2 a globals stream (by reference:
  // a stream is never direct); without them the filter has no parameters.
  auto readable = [this](const char* name, CPDFParsedObj* e) {
    if (!IsReadParameter(name, e)) return false;
    CPDFParsedObj* v = Target(e, false);
    if (IsFilter(name, "/DCTDecode")) return v && v->Type() == potInteger;
    if (IsFilter(name, "/JBIG2Decode")) return e->Type() == potReference && v && v->Type() == potStream;
    return true;
  };
  std::vector<TKeptParms> kept;
  kept.reserve(chain.size());
  bool any = false;
  for (const auto& [name, p] : chain) {
    TKeptParms& k = kept.emplace_back();
    k.Filter = NameText(name);
    k.Dict = AsParmsDict(p);
    if (!k.Filter || !k.Dict || !k.Dict->First) {
      k.Dict = nullptr;
    } else if (!CImportedValue::IsFilterName(k.Filter) && !TakenAsFlate(k.Filter)) {
      // A filter the engine does not know (or the crypt filter) may read
      // any of its parameters: they stay.
      k.Kind = TKeptParms::kAll;
    } else {
      for (CPDFParsedObj* e = k.Dict->First; e && k.Kind == TKeptParms::kNone; e = e->Next)
        if (readable(k.Filter, e)) k.Kind = TKeptParms::kRead;
    }
    any = any || k.Kind != TKeptParms::kNone;
  }
  if (!any) return;
  CPDFKeyStore& keys = m_Engine.Doc().Keys;
  auto write = [&](const TKeptParms& k, CPDFParsedObj* parent, const char* key) {
    if (k.Kind == TKeptParms::kNone) {
      keys.AddNull(&object, parent, key);
      return;
    }
    CPDFParsedObj* dict = keys.AddDict(&object, parent, key);
    for (CPDFParsedObj* e = k.Dict->First; e; e = e->Next)
      if (k.Kind == TKeptParms::kAll || readable(k.Filter, e))
        CopyValue(e, &object, dict, e->Key, e->KeyLength(), depth + 2);
  };
  if (chain.size() == 1 && !(filter && filter->Type() == potArray)) {
    write(kept.front(), nullptr, "/DecodeParms");
    return;
  }
  CPDFParsedObj* array = keys.AddArray(&object, nullptr, "/DecodeParms");
  for (const TKeptParms& k : kept) write(k, array, nullptr);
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
