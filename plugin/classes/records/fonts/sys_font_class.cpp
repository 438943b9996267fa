// TarvoniSysFontZVK: one font file found in the host's font folders, and a
// cursor of the engine's enumeration of them (NextFont).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "classes/class_records.h"
#include "classes/records/fonts/font_records.h"
#include "classes/main/main_frame.h"
#include "host/host_entries.h"
#include "host/host_string_builder.h"

using Tarvoni::TSysFontInfo;

namespace {

// Turns one font record of the engine into a host object and lets that object fetch the next one.
// MakeHostSysFont copies the record's numbers and texts into the instance data, holds the document
// object and stores where the enumeration goes on. NextFont reads that position, asks the
// document's current engine for the record there and passes it back to MakeHostSysFont, so each
// step yields a new object and leaves the old one as it was. The property table reaches the
// instance data by byte offset, and the destructor gives back the texts and the document.
constexpr std::uint32_t kWindowsLatin1 = 0x0500;

// Instance data, in the order of the class's fields.
struct SysFontInstance {
  HostObject owner;  // the enumerating document object, held
  Tarvoni::IPDF* engine;
  std::int32_t BaseType;
  // The texts are host strings that this object has to give back. Destructor lists them by name,
  // so a text added to this struct needs an entry there too.
  HostString CIDOrdering, CIDRegistry;
  std::uint32_t CIDSupplement, DataOffset;
  HostString FamilyName, FilePath;
  std::uint32_t FileSize;
  std::int32_t Flags;
  HostString FullName;
  std::uint32_t Length1, Length2;
  HostString PostScriptName;
  std::int32_t Index;
  bool IsFixedPitch;
  std::int32_t Style;
  std::uint32_t UnicodeRange1, UnicodeRange2, UnicodeRange3, UnicodeRange4;
  std::int32_t position;  // where the enumeration continues; -1 at its end
};

// The data lies dataOffset bytes into the host object. Nil gives null, which the callers test
// before they touch a field.
SysFontInstance* Instance(HostObject object) {
  if (!object) return nullptr;
  return reinterpret_cast<SysFontInstance*>(reinterpret_cast<char*>(object) +
                                            TarvoniSysFontZVKClass.dataOffset);
}

// Finds a field from the byte offset its property row carries; null if its four bytes don't lie
// inside the struct. The sign needs its own test: -4 cast to size_t plus 4 wraps to 0 and would
// pass the size test.
std::uint32_t* UInt32Field(HostObject object, HostWord offset) {
  SysFontInstance* s = Instance(object);
  if (!s || offset < 0 || std::size_t(offset) + 4 > sizeof(SysFontInstance)) return nullptr;
  return reinterpret_cast<std::uint32_t*>(reinterpret_cast<char*>(s) + offset);
}

// Serves all UInt32 rows, with the offset telling the fields apart. Nil or a bad offset reads as
// 0.
std::uint32_t UInt32Getter(HostObject self, HostWord offset) {
  const std::uint32_t* field = UInt32Field(self, offset);
  return field ? *field : 0;
}

void UInt32Setter(HostObject self, HostWord offset, std::uint32_t value) {
  if (std::uint32_t* field = UInt32Field(self, offset)) *field = value;
}

HostString Latin1(const char* text) {
  return text ? BuildHostString(text, std::int64_t(std::strlen(text)), kWindowsLatin1) : nullptr;
}

// The wide text wins when both are there. With neither, Latin1 receives null and the result is a
// nil string.
HostString WideOrLatin1(const std::uint16_t* wide, const char* narrow) {
  return wide ? BuildHostStringUTF16(wide) : Latin1(narrow);
}

// Returns nil at the end of the enumeration, without a document or engine, or when the engine
// answers with a negative number. This object's position isn't moved, so a second call asks for
// the same entry again.
HostObject NextFont(HostObject self) {
  SysFontInstance* s = Instance(self);
  if (!s || s->position <= 0 || !s->owner) return nullptr;
  // The owner's current engine: the one stored at creation may have been
  // replaced since.
  Tarvoni::IPDF* pdf = DocumentEngine(s->owner);
  if (!pdf) return nullptr;
  TSysFontInfo record{};
  // The size has to be set here, because MakeHostSysFont refuses a record that carries another
  // one.
  record.StructSize = sizeof(TSysFontInfo);
  const std::int32_t next = Tarvoni::GetSysFontInfo(pdf, s->position, &record);
  if (next < 0) return nullptr;
  // A result of 0 means that the record just read is the last one; it still becomes an object, but
  // with position -1, so its own NextFont returns nil. A result of 7 makes the new object go on at
  // 7.
  return MakeHostSysFont(&record, next > 0 ? next : -1, pdf, s->owner);
}

void Constructor(HostObject) {}

void Destructor(HostObject self) {
  SysFontInstance* s = Instance(self);
  if (!s) return;
  for (HostString* text : {&s->CIDOrdering, &s->CIDRegistry, &s->FamilyName, &s->FilePath,
                           &s->FullName, &s->PostScriptName}) {
    host::OMBRUnlockString(*text);
    *text = nullptr;
  }
  // Balances the lock taken in MakeHostSysFont.
  host::OMBRUnlockObject(s->owner);
  s->owner = nullptr;
  s->engine = nullptr;
}

OMBRpropertyDefinition Direct(const char* name, const char* type, std::size_t offset) {
  return {nullptr, name, type, kPropertyFlags, HostAccessesField(), HostAccessesField(),
          HostWord(offset), nullptr, 0, nullptr, 0, nullptr};
}

OMBRpropertyDefinition UInt32(const char* name, std::size_t offset) {
  return {nullptr, name, "UInt32", kPropertyFlags, EntryFunction(&UInt32Getter),
          EntryFunction(&UInt32Setter), HostWord(offset), nullptr, 0, nullptr, 0, nullptr};
}

#define FIELD(name) offsetof(SysFontInstance, name)
// In the Direct rows the type text has to fit the C++ member, since the host gets nothing but the
// offset to reach it.
OMBRpropertyDefinition gProperties[] = {
    Direct("CIDOrdering", "String", FIELD(CIDOrdering)),
    Direct("CIDRegistry", "String", FIELD(CIDRegistry)),
    Direct("FamilyName", "String", FIELD(FamilyName)),
    Direct("FilePath", "String", FIELD(FilePath)),
    Direct("FullName", "String", FIELD(FullName)),
    Direct("PostScriptName", "String", FIELD(PostScriptName)),
    Direct("BaseType", "Integer", FIELD(BaseType)),
    Direct("Flags", "Integer", FIELD(Flags)),
    Direct("Index", "Integer", FIELD(Index)),
    Direct("Style", "Integer", FIELD(Style)),
    Direct("IsFixedPitch", "Boolean", FIELD(IsFixedPitch)),
    UInt32("CIDSupplement", FIELD(CIDSupplement)),
    UInt32("DataOffset", FIELD(DataOffset)),
    UInt32("FileSize", FIELD(FileSize)),
    UInt32("Length1", FIELD(Length1)),
    UInt32("Length2", FIELD(Length2)),
    UInt32("UnicodeRange1", FIELD(UnicodeRange1)),
    UInt32("UnicodeRange2", FIELD(UnicodeRange2)),
    UInt32("UnicodeRange3", FIELD(UnicodeRange3)),
    UInt32("UnicodeRange4", FIELD(UnicodeRange4)),
};
#undef FIELD

OMBRmethodDefinition gMethods[] = {
    {EntryFunction(&Constructor), nullptr, "Constructor", kHiddenConstructorFlags, 0, nullptr},
    {EntryFunction(&NextFont), nullptr, "NextFont as TarvoniSysFontZVK", kFlagConsoleSafe, 0,
     nullptr},
};

}  // namespace

void SetSysFontClassMembers(OMBRclassDefinition& d) {
  d.dataSize = sizeof(SysFontInstance);
  d.destructor = EntryFunction(&Destructor);
  d.properties = gProperties;
  d.propertyCount = CountOf(gProperties);
  d.methods = gMethods;
  d.methodCount = CountOf(gMethods);
}

HostObject MakeHostSysFont(const TSysFontInfo* record, std::int32_t position,
                           Tarvoni::IPDF* engine, HostObject owner) {
  // Refused before an object is made, so there is nothing to undo.
  if (!record || record->StructSize != sizeof(TSysFontInfo) || !record->FamilyName)
    return nullptr;
  HostObject object = host::PluginNewInstance("TarvoniSysFontZVK");
  SysFontInstance* s = Instance(object);
  if (!s) return nullptr;
  // The lock keeps the document object alive for later NextFont calls. A nil owner is accepted,
  // but NextFont then returns nil.
  if (owner) host::OMBRLockObject(owner);
  s->owner = owner;
  s->engine = engine;
  s->position = position;
  s->BaseType = record->BaseType;
  s->CIDOrdering = Latin1(record->CIDOrdering);
  s->CIDRegistry = Latin1(record->CIDRegistry);
  s->CIDSupplement = std::uint32_t(record->CIDSupplement);
  s->DataOffset = record->DataOffset;
  s->FamilyName = BuildHostStringUTF16(record->FamilyName);
  s->FilePath = WideOrLatin1(record->FilePathW, record->FilePathA);
  s->FileSize = record->FileSize;
  s->Flags = std::int32_t(record->Flags);
  s->FullName = BuildHostStringUTF16(record->FullName);
  s->Length1 = record->Length1;
  s->Length2 = record->Length2;
  s->PostScriptName = WideOrLatin1(record->PostScriptNameW, record->PostScriptNameA);
  s->Index = record->Index;
  s->IsFixedPitch = record->IsFixedPitch != 0;
  s->Style = std::int32_t(record->Style);
  s->UnicodeRange1 = record->UnicodeRange1;
  s->UnicodeRange2 = record->UnicodeRange2;
  s->UnicodeRange3 = record->UnicodeRange3;
  s->UnicodeRange4 = record->UnicodeRange4;
  return object;
}
