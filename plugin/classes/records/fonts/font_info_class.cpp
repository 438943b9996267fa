// TarvoniFontInfoZVK: everything the engine knows about one font of a
// document, copied from its font-information record; TarvoniCIDMetricZVK is
// one element of its vertical widths. Both are read-only results.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "classes/class_records.h"
#include "classes/records/fonts/font_records.h"
#include "classes/records/geometry_records.h"
#include "host/host_entries.h"
#include "host/host_exceptions.h"
#include "host/host_memory_blocks.h"
#include "host/host_string_builder.h"
#include "host/plugin_memory.h"

using Tarvoni::TPDFFontInfo;

namespace {

// Copies an engine font-information record into a host object and describes that class, together
// with the one for vertical metrics, to the host. FontInfoToHost is the way in for a font handle:
// it has the reader fill a cleared record, fingerprints it, and then either hands out the cached
// object or lets FontInfoRecordToHost build a new one. Strings, memory blocks and metric objects
// belong to the instance until FontInfoDestructor gives them back. The cache keeps one reference
// of its own, which ends when another object replaces it or ForgetFontInfo runs.
constexpr std::uint32_t kWindowsLatin1 = 0x0500;

// Property rows store byte offsets into this struct, and the host reads the fields of Direct rows
// by itself, so a field's C++ type has to fit the type name in its row. The converter touches
// horzWidths and vertWidths only when the record has such widths; otherwise they keep the value
// the new instance came with, which has to be null.
struct FontInfoInstance {
  float Ascent, AvgWidth;
  std::int32_t BaseEncoding;
  HostString BaseFont;
  float CapHeight;
  HostString CharSet;
  std::uint32_t CharSetSize;
  HostString CIDOrdering, CIDRegistry;
  HostMemoryBlock CIDSet;
  std::uint32_t CIDSetSize, CIDSupplement;
  HostMemoryBlock CIDToGIDMap;
  std::uint32_t CIDToGIDMapSize;
  HostMemoryBlock CMapBuf;
  std::uint32_t CMapBufSize;
  HostString CMapName;
  float Descent;
  HostMemoryBlock Encoding;
  std::uint32_t FirstChar, Flags;
  HostObject FontBBox;
  HostMemoryBlock FontBuffer;
  std::uint32_t FontBufSize;
  HostString FontFamily, FontFilePath;
  std::int32_t FontFileType;
  HostString FontName, FontStretch;
  std::int32_t FontType;
  float FontWeight;
  HostString FullName;
  bool HaveEncoding;
  float* horzWidths;            // plug-in copy
  std::uint32_t horzWidthsHeld;  // how many floats the copy has
  // The record's number, kept even when the copy could not be made; HorzWidths therefore tests
  // this count and horzWidthsHeld separately.
  std::uint32_t HorzWidthsCount;
  bool Imported;
  float ItalicAngle;
  HostString Lang;
  std::uint32_t LastChar;
  float Leading;
  std::uint32_t Length1, Length2, Length3;
  float MaxWidth;
  HostMemoryBlock Metadata;
  std::uint32_t MetadataSize;
  float MisWidth;
  HostMemoryBlock Panose;
  HostString PostScriptName;
  float SpaceWidth, StemH, StemV;
  HostMemoryBlock ToUnicode;
  std::uint32_t ToUnicodeSize;
  HostObject VertDefPos;
  HostObject* vertWidths;        // plug-in array of CID metric objects, held
  // Grows with each element stored, so that the destructor releases exactly the slots that were
  // written.
  std::uint32_t vertWidthsHeld;
  std::uint32_t VertWidthsCount, WMode;
  float XHeight;
};

// The engine delivers these as floats; they are stored as doubles to match the Double type of the
// property rows.
struct CIDMetricInstance {
  double Width, x, y;
};

// The instance data lies dataOffset bytes into the host object, as the class definition says. A
// null object gives null, which is the case the callers test for.
FontInfoInstance* Info(HostObject object) {
  if (!object) return nullptr;
  return reinterpret_cast<FontInfoInstance*>(reinterpret_cast<char*>(object) +
                                             TarvoniFontInfoZVKClass.dataOffset);
}

CIDMetricInstance* Metric(HostObject object) {
  if (!object) return nullptr;
  return reinterpret_cast<CIDMetricInstance*>(reinterpret_cast<char*>(object) +
                                              TarvoniCIDMetricZVKClass.dataOffset);
}

// Reads a field by the byte offset from its property row. An offset whose value would not fit in
// the struct gives zero: for a 4-byte T the last one accepted is sizeof(FontInfoInstance) - 4.
template <class T>
T FieldAt(HostObject self, HostWord offset) {
  const FontInfoInstance* info = Info(self);
  if (!info || offset < 0 || std::size_t(offset) + sizeof(T) > sizeof(FontInfoInstance)) return T();
  T value;
  // Copying the bytes avoids reading the struct through a pointer of a foreign type, so neither
  // alignment nor aliasing rules matter for T.
  std::memcpy(&value, reinterpret_cast<const char*>(info) + offset, sizeof value);
  return value;
}

// One function serves all the Single properties, because the row's offset arrives as the second
// argument and selects the field.
float SingleGetter(HostObject self, HostWord offset) { return FieldAt<float>(self, offset); }
std::uint32_t UInt32Getter(HostObject self, HostWord offset) {
  return FieldAt<std::uint32_t>(self, offset);
}

// Tells two failures apart. With HorzWidthsCount 3 and no copy held, index 3 is out of bounds,
// while index 2 is a valid index without a value and raises NilObjectException.
float HorzWidths(HostObject self, std::uint32_t index) {
  const FontInfoInstance* info = Info(self);
  if (!info) return 0.0f;
  if (index >= info->HorzWidthsCount) {
    RaiseOutOfBoundsException(index, 0, info->HorzWidthsCount, "index", "HorzWidths");
    return 0.0f;
  }
  if (!info->horzWidths || index >= info->horzWidthsHeld) {
    RaiseHostException("NilObjectException", "No Horz Widths.");
    return 0.0f;
  }
  return info->horzWidths[index];
}

HostObject VertWidths(HostObject self, std::uint32_t index) {
  const FontInfoInstance* info = Info(self);
  if (!info) return nullptr;
  if (index >= info->VertWidthsCount) {
    RaiseOutOfBoundsException(index, 0, info->VertWidthsCount, "index", "VertWidths");
    return nullptr;
  }
  if (!info->vertWidths || index >= info->vertWidthsHeld) {
    RaiseHostException("NilObjectException", "No Vert Widths.");
    return nullptr;
  }
  HostObject metric = info->vertWidths[index];
  // The caller gets a reference of its own while the array keeps the one it holds, so the metric
  // outlives whichever side lets go first.
  if (metric) host::OMBRLockObject(metric);
  return metric;
}

double MetricGetter(HostObject self, HostWord field) {
  const CIDMetricInstance* m = Metric(self);
  if (!m) return 0.0;
  return field == 0 ? m->Width : field == 1 ? m->x : m->y;
}

// Writes into the metric object that the font's array also refers to, so a change made through one
// reference shows in later VertWidths results for the same index.
void MetricSetter(HostObject self, HostWord field, double value) {
  CIDMetricInstance* m = Metric(self);
  if (!m) return;
  (field == 0 ? m->Width : field == 1 ? m->x : m->y) = value;
}

// Both method tables share this; it has nothing to do because the converters fill the instance
// after it is made.
void Constructor(HostObject) {}

// Gives back what the converter stored and clears the fields as it goes. A new string, block or
// object field has to be added to the matching list here, or its reference stays held.
void FontInfoDestructor(HostObject self) {
  FontInfoInstance* info = Info(self);
  if (!info) return;
  for (HostString* text :
       {&info->BaseFont, &info->CharSet, &info->CIDOrdering, &info->CIDRegistry, &info->CMapName,
        &info->FontFamily, &info->FontFilePath, &info->FontName, &info->FontStretch,
        &info->FullName, &info->Lang, &info->PostScriptName}) {
    host::OMBRUnlockString(*text);
    *text = nullptr;
  }
  // Blocks and plain objects can share this list because HostMemoryBlock and HostObject are the
  // same type; otherwise the braces would not compile.
  for (HostObject* object :
       {&info->CIDSet, &info->CIDToGIDMap, &info->CMapBuf, &info->Encoding, &info->FontBuffer,
        &info->Metadata, &info->Panose, &info->ToUnicode, &info->FontBBox, &info->VertDefPos}) {
    host::OMBRUnlockObject(*object);
    *object = nullptr;
  }
  // The elements are released before the array that lists them is freed, as their addresses are
  // gone afterwards.
  if (info->vertWidths) {
    for (std::uint32_t i = 0; i < info->vertWidthsHeld; ++i)
      host::OMBRUnlockObject(info->vertWidths[i]);
    PluginFree(info->vertWidths);
    info->vertWidths = nullptr;
  }
  info->vertWidthsHeld = 0;
  PluginFree(info->horzWidths);
  info->horzWidths = nullptr;
  info->horzWidthsHeld = 0;
}

// A null in the setter slot makes the property read-only. The offset goes into the row as the word
// that the getter receives.
OMBRpropertyDefinition Function(const char* name, const char* type, void* getter,
                                std::size_t offset) {
  return {nullptr, name, type, kPropertyFlags, getter, nullptr, HostWord(offset),
          nullptr, 0, nullptr, 0, nullptr};
}
OMBRpropertyDefinition Single(const char* name, std::size_t offset) {
  return Function(name, "Single", EntryFunction(&SingleGetter), offset);
}
OMBRpropertyDefinition UInt32(const char* name, std::size_t offset) {
  return Function(name, "UInt32", EntryFunction(&UInt32Getter), offset);
}
// HostAccessesField() takes the getter's place, so no function here checks the offset or converts
// the value; the host reads the field as the named type.
OMBRpropertyDefinition Direct(const char* name, const char* type, std::size_t offset) {
  return {nullptr, name, type, kPropertyFlags, HostAccessesField(), nullptr, HostWord(offset),
          nullptr, 0, nullptr, 0, nullptr};
}

// Taking offsets by field name lets the struct be reordered without touching the table. Changing a
// field's type does need a matching row kind.
#define AT(name) offsetof(FontInfoInstance, name)
// The widths appear here only as counts, since a property row has no index; the values are reached
// through the methods HorzWidths and VertWidths.
OMBRpropertyDefinition gProperties[] = {
    Single("Ascent", AT(Ascent)), Single("AvgWidth", AT(AvgWidth)),
    Single("CapHeight", AT(CapHeight)), Single("Descent", AT(Descent)),
    Single("FontWeight", AT(FontWeight)), Single("ItalicAngle", AT(ItalicAngle)),
    Single("Leading", AT(Leading)), Single("MaxWidth", AT(MaxWidth)),
    Single("MisWidth", AT(MisWidth)), Single("SpaceWidth", AT(SpaceWidth)),
    Single("StemH", AT(StemH)), Single("StemV", AT(StemV)), Single("XHeight", AT(XHeight)),
    UInt32("CharSetSize", AT(CharSetSize)), UInt32("CIDSetSize", AT(CIDSetSize)),
    UInt32("CIDSupplement", AT(CIDSupplement)), UInt32("CIDToGIDMapSize", AT(CIDToGIDMapSize)),
    UInt32("CMapBufSize", AT(CMapBufSize)), UInt32("FirstChar", AT(FirstChar)),
    UInt32("Flags", AT(Flags)), UInt32("FontBufSize", AT(FontBufSize)),
    UInt32("HorzWidthsCount", AT(HorzWidthsCount)), UInt32("LastChar", AT(LastChar)),
    UInt32("Length1", AT(Length1)), UInt32("Length2", AT(Length2)),
    UInt32("Length3", AT(Length3)), UInt32("MetadataSize", AT(MetadataSize)),
    UInt32("ToUnicodeSize", AT(ToUnicodeSize)), UInt32("VertWidthsCount", AT(VertWidthsCount)),
    UInt32("WMode", AT(WMode)),
    Direct("HaveEncoding", "Boolean", AT(HaveEncoding)),
    Direct("Imported", "Boolean", AT(Imported)),
    Direct("BaseEncoding", "Integer", AT(BaseEncoding)),
    Direct("FontFileType", "Integer", AT(FontFileType)),
    Direct("FontType", "Integer", AT(FontType)),
    Direct("BaseFont", "String", AT(BaseFont)), Direct("CharSet", "String", AT(CharSet)),
    Direct("CIDOrdering", "String", AT(CIDOrdering)),
    Direct("CIDRegistry", "String", AT(CIDRegistry)), Direct("CMapName", "String", AT(CMapName)),
    Direct("FontFamily", "String", AT(FontFamily)),
    Direct("FontFilePath", "String", AT(FontFilePath)),
    Direct("FontName", "String", AT(FontName)), Direct("FontStretch", "String", AT(FontStretch)),
    Direct("FullName", "String", AT(FullName)), Direct("Lang", "String", AT(Lang)),
    Direct("PostScriptName", "String", AT(PostScriptName)),
    Direct("FontBBox", "TarvoniRectZVK", AT(FontBBox)),
    Direct("VertDefPos", "TarvoniPointZVK", AT(VertDefPos)),
    Direct("CIDSet", "MemoryBlock", AT(CIDSet)),
    Direct("CIDToGIDMap", "MemoryBlock", AT(CIDToGIDMap)),
    Direct("CMapBuf", "MemoryBlock", AT(CMapBuf)), Direct("Encoding", "MemoryBlock", AT(Encoding)),
    Direct("FontBuffer", "MemoryBlock", AT(FontBuffer)),
    Direct("Metadata", "MemoryBlock", AT(Metadata)), Direct("Panose", "MemoryBlock", AT(Panose)),
    Direct("ToUnicode", "MemoryBlock", AT(ToUnicode)),
};
#undef AT

// The declaration strings must agree with the C++ signatures, such as UInt32 for std::uint32_t and
// Single for float.
OMBRmethodDefinition gMethods[] = {
    {EntryFunction(&Constructor), nullptr, "Constructor", kHiddenConstructorFlags, 0, nullptr},
    {EntryFunction(&HorzWidths), nullptr, "HorzWidths(index as UInt32) as Single",
     kFlagConsoleSafe, 0, nullptr},
    {EntryFunction(&VertWidths), nullptr, "VertWidths(index as UInt32) as TarvoniCIDMetricZVK",
     kFlagConsoleSafe, 0, nullptr},
};

// Here the row's word is a selector, 0, 1 or 2, that MetricGetter and MetricSetter compare, not a
// byte offset as in the font table.
OMBRpropertyDefinition MetricAccessor(const char* name, HostWord field) {
  return {nullptr, name, "Double", kPropertyFlags, EntryFunction(&MetricGetter),
          EntryFunction(&MetricSetter), field, nullptr, 0, nullptr, 0, nullptr};
}

OMBRpropertyDefinition gMetricProperties[] = {
    MetricAccessor("Width", 0), MetricAccessor("x", 1), MetricAccessor("y", 2)};

OMBRmethodDefinition gMetricMethods[] = {
    {EntryFunction(&Constructor), nullptr, "Constructor", kHiddenConstructorFlags, 0, nullptr},
};

// Null text stays a null string, while empty text still goes to the builder with length 0.
HostString Latin1(const char* text) {
  return text ? BuildHostString(text, std::int64_t(std::strlen(text)), kWindowsLatin1) : nullptr;
}

// The wide text wins whenever its pointer is set, even if it is empty; the narrow one is used only
// when there is no wide one.
HostString WideOrLatin1(const std::uint16_t* wide, const char* narrow) {
  return wide ? BuildHostStringUTF16(wide) : Latin1(narrow);
}

// Needs both a pointer and a size: a buffer pointer with size 0 gives null, not an empty block.
HostMemoryBlock Block(const void* data, std::uint32_t size) {
  return data && size ? NewHostMemoryBlock(data, size) : nullptr;
}

// The last font whose information went to the host, with a fingerprint of
// what the engine reported: asking again for the same, unchanged font gives
// the same object, while a font that changed in between (more widths, a new
// subset) is read into a new one.
struct FontInfoCache {
  // Serves as a key: it is compared with the handle asked for and not read through.
  const void* font = nullptr;
  HostObject object = nullptr;
  std::uint64_t fingerprint = 0;
};
// There is a single entry, so alternating fonts push each other out: asking for A, B and A again
// builds three objects.
FontInfoCache gFontInfoCache;

// Takes the running hash and returns the new one, so calls can be chained and their order matters.
// It follows the FNV-1a scheme: xor a byte in, then multiply, with overflow wrapping modulo 2 to
// the 64th.
std::uint64_t Mix(std::uint64_t hash, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  for (std::size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 0x100000001B3ull;
  return hash;
}

// The record's own bytes (numbers, sizes and pointers) and everything its
// pointers lead to.
std::uint64_t Fingerprint(const TPDFFontInfo& r) {
  // Since the pointers themselves are hashed, equal content at a different address also changes
  // the fingerprint and leads to a new object.
  std::uint64_t hash = Mix(0xCBF29CE484222325ull, &r, sizeof r);
  // The characters are hashed as well as the pointers, because a text can be rewritten in place
  // without its address changing.
  for (const char* text : {r.BaseFont, r.CharSet, r.CIDOrdering, r.CIDRegistry, r.CMapName,
                           r.FontFamilyA, r.FontFilePathA, r.FontName, r.FontStretch, r.FullNameA,
                           r.Lang, r.PostScriptNameA})
    if (text) hash = Mix(hash, text, std::strlen(text));
  for (const std::uint16_t* text :
       {r.FontFamilyW, r.FontFilePathW, r.FullNameW, r.PostScriptNameW}) {
    // Counts code units up to the terminating zero; for a null text the loop ends at once and
    // nothing is mixed in.
    std::size_t length = 0;
    while (text && text[length]) ++length;
    if (text) hash = Mix(hash, text, length * sizeof *text);
  }
  // Sizes are in bytes: 4 horizontal widths give 16, 4 vertical metrics of three floats give 48,
  // and the 256 encoding units give 512. The encoding and Panose sizes are fixed, because the code
  // takes no length for them from the record, and must match the sizes FontInfoRecordToHost
  // copies.
  const struct {
    const void* data;
    std::size_t size;
  } buffers[] = {{r.CIDSet, r.CIDSetSize},
                 {r.CIDToGIDMap, r.CIDToGIDMapSize},
                 {r.CMapBuf, r.CMapBufSize},
                 {r.Encoding, 256 * sizeof(std::uint16_t)},
                 {r.FontBuffer, r.FontBufSize},
                 {r.HorzWidths, std::size_t(r.HorzWidthsCount) * sizeof(float)},
                 {r.Metadata, r.MetadataSize},
                 {r.Panose, 12},
                 {r.ToUnicode, r.ToUnicodeSize},
                 {r.VertWidths, std::size_t(r.VertWidthsCount) * 3 * sizeof(float)}};
  for (const auto& buffer : buffers)
    if (buffer.data) hash = Mix(hash, buffer.data, buffer.size);
  return hash;
}

}  // namespace

OMBRclassDefinition TarvoniFontInfoZVKClass = [] {
  OMBRclassDefinition d = MakeClassDefinition("TarvoniFontInfoZVK", sizeof(FontInfoInstance));
  d.destructor = EntryFunction(&FontInfoDestructor);
  d.properties = gProperties;
  d.propertyCount = CountOf(gProperties);
  d.methods = gMethods;
  d.methodCount = CountOf(gMethods);
  return d;
}();

// No destructor is set, because the instance consists of three doubles and owns nothing.
OMBRclassDefinition TarvoniCIDMetricZVKClass = [] {
  OMBRclassDefinition d = MakeClassDefinition("TarvoniCIDMetricZVK", sizeof(CIDMetricInstance));
  d.properties = gMetricProperties;
  d.propertyCount = CountOf(gMetricProperties);
  d.methods = gMetricMethods;
  d.methodCount = CountOf(gMetricMethods);
  return d;
}();

// Gives null when the host makes no object; the font's array then stores that null, and VertWidths
// passes it on.
HostObject MakeHostCIDMetric(float width, float x, float y) {
  HostObject object = host::PluginNewInstance("TarvoniCIDMetricZVK");
  if (CIDMetricInstance* m = Metric(object)) *m = CIDMetricInstance{width, x, y};
  return object;
}

// Texts and buffers are copied, so the object does not depend on the engine's memory afterwards.
// The StructSize test comes before any other field is read, since a different size means the
// fields may lie elsewhere.
HostObject FontInfoRecordToHost(const TPDFFontInfo* r) {
  if (!r || r->StructSize != sizeof(TPDFFontInfo)) return nullptr;
  HostObject object = host::PluginNewInstance("TarvoniFontInfoZVK");
  FontInfoInstance* i = Info(object);
  if (!i) return nullptr;
  i->Ascent = r->Ascent;
  i->AvgWidth = r->AvgWidth;
  i->BaseEncoding = r->BaseEncoding;
  i->BaseFont = Latin1(r->BaseFont);
  i->CapHeight = r->CapHeight;
  i->CharSet = Latin1(r->CharSet);
  i->CharSetSize = r->CharSetSize;
  i->CIDOrdering = Latin1(r->CIDOrdering);
  i->CIDRegistry = Latin1(r->CIDRegistry);
  i->CIDSet = Block(r->CIDSet, r->CIDSetSize);
  // The size properties repeat the record's numbers even where Block returned null, so a nonzero
  // size does not prove that there is a block.
  i->CIDSetSize = r->CIDSetSize;
  i->CIDSupplement = std::uint32_t(r->CIDSupplement);
  i->CIDToGIDMap = Block(r->CIDToGIDMap, r->CIDToGIDMapSize);
  i->CIDToGIDMapSize = r->CIDToGIDMapSize;
  i->CMapBuf = Block(r->CMapBuf, r->CMapBufSize);
  i->CMapBufSize = r->CMapBufSize;
  i->CMapName = Latin1(r->CMapName);
  i->Descent = r->Descent;
  i->Encoding = Block(r->Encoding, 256 * sizeof(std::uint16_t));
  i->FirstChar = std::uint32_t(r->FirstChar);
  i->Flags = std::uint32_t(r->Flags);
  i->FontBBox = RectToHost(r->FontBBox);  // the engine record: left, bottom, right, top
  i->FontBuffer = Block(r->FontBuffer, r->FontBufSize);
  i->FontBufSize = r->FontBufSize;
  i->FontFamily = WideOrLatin1(r->FontFamilyW, r->FontFamilyA);
  i->FontFilePath = WideOrLatin1(r->FontFilePathW, r->FontFilePathA);
  i->FontFileType = r->FontFileType;
  i->FontName = Latin1(r->FontName);
  i->FontStretch = Latin1(r->FontStretch);
  i->FontType = r->FontType;
  i->FontWeight = r->FontWeight;
  i->FullName = WideOrLatin1(r->FullNameW, r->FullNameA);
  i->HaveEncoding = r->HaveEncoding != 0;
  i->HorzWidthsCount = r->HorzWidthsCount;
  if (r->HorzWidths && r->HorzWidthsCount) {
    // Widened to 64 bits before multiplying: 0x40000000 widths times 4 would wrap to 0 in 32 bits.
    i->horzWidths = static_cast<float*>(PluginAlloc(std::int64_t(r->HorzWidthsCount) * 4));
    if (i->horzWidths) {
      std::memcpy(i->horzWidths, r->HorzWidths, std::size_t(r->HorzWidthsCount) * 4);
      // Set only once the floats are in place; after a failed allocation it is not raised, and
      // HorzWidths raises its exception instead of reading.
      i->horzWidthsHeld = r->HorzWidthsCount;
    }
  }
  i->Imported = r->Imported != 0;
  i->ItalicAngle = r->ItalicAngle;
  i->Lang = Latin1(r->Lang);
  i->LastChar = std::uint32_t(r->LastChar);
  i->Leading = r->Leading;
  i->Length1 = r->Length1;
  i->Length2 = r->Length2;
  i->Length3 = r->Length3;
  i->MaxWidth = r->MaxWidth;
  i->Metadata = Block(r->Metadata, r->MetadataSize);
  i->MetadataSize = r->MetadataSize;
  i->MisWidth = r->MisWidth;
  i->Panose = Block(r->Panose, 12);
  i->PostScriptName = WideOrLatin1(r->PostScriptNameW, r->PostScriptNameA);
  i->SpaceWidth = r->SpaceWidth;
  i->StemH = r->StemH;
  i->StemV = r->StemV;
  i->ToUnicode = Block(r->ToUnicode, r->ToUnicodeSize);
  i->ToUnicodeSize = r->ToUnicodeSize;
  i->VertDefPos = MakeHostPoint(r->VertDefPos);
  i->VertWidthsCount = r->VertWidthsCount;
  if (r->VertWidths && r->VertWidthsCount) {
    i->vertWidths = static_cast<HostObject*>(
        PluginAlloc(std::int64_t(r->VertWidthsCount) * std::int64_t(sizeof(HostObject))));
    for (std::uint32_t k = 0; i->vertWidths && k < r->VertWidthsCount; ++k) {
      // Each metric takes three floats in a row: k = 2 starts at float 6, with the width there, x
      // at 7 and y at 8.
      const float* e = r->VertWidths + 3 * std::size_t(k);
      i->vertWidths[k] = MakeHostCIDMetric(e[0], e[1], e[2]);
      // A null metric is counted too, so that the later ones keep their index.
      i->vertWidthsHeld = k + 1;
    }
  }
  i->WMode = std::uint32_t(r->WMode);
  i->XHeight = r->XHeight;
  return object;
}

// Calls the reader on every request, even when the cache will answer, because only a fresh record
// can show whether the font has changed.
HostObject FontInfoToHost(const void* font, FontInfoReader read) {
  if (!font || !read) return nullptr;
  TPDFFontInfo record;
  // Zeroed whole, padding included, so that the fingerprint sees only what
  // the engine wrote.
  std::memset(&record, 0, sizeof record);
  // Must follow the memset, which would clear it, and precede the read; FontInfoRecordToHost later
  // refuses a record with another size.
  record.StructSize = sizeof record;
  if (read(font, &record) != 1) return nullptr;
  const std::uint64_t fingerprint = Fingerprint(record);
  FontInfoCache& cache = gFontInfoCache;
  if (cache.object && cache.font == font && cache.fingerprint == fingerprint) {
    // This reference is for the caller; the cache keeps its own.
    host::OMBRLockObject(cache.object);
    return cache.object;
  }
  HostObject object = FontInfoRecordToHost(&record);
  if (object) {
    // Adds the cache's reference to the one the caller receives. If no object could be made, the
    // earlier entry stays as it was.
    host::OMBRLockObject(object);
    if (cache.object) host::OMBRUnlockObject(cache.object);
    cache = FontInfoCache{font, object, fingerprint};
  }
  return object;
}

// Drops only the cache's reference, so an object that a host program still holds lives on. The
// entry is emptied, which makes a second call do nothing.
void ForgetFontInfo() {
  if (gFontInfoCache.object) host::OMBRUnlockObject(gFontInfoCache.object);
  gFontInfoCache = FontInfoCache{};
}
