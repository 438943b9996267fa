// TarvoniCMapZVK: what the engine's CMap catalogue knows of one CMap file.
// The engine's record points into the catalogue, which is rebuilt when the
// CMap folders change, so the object keeps its own copy of every text
// instead of the engine's pointers, and builds a new host string on each
// read.
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "classes/class_records.h"
#include "classes/records/fonts/font_records.h"
#include "host/host_entries.h"
#include "host/host_string_builder.h"

using Tarvoni::TCMapInfo;

namespace {

// Turns the engine's CMap record into a host object whose properties are read-only. CMapToHost
// checks the record, copies its numbers and texts into a heap CMapCopy, then creates the host
// object and hangs the copy on it. Each property row carries an enum value, which the host hands
// back to a shared getter as the index into one of the copy's arrays. The object owns the copy
// from then on and the destructor frees it; without a copy the getters answer 0 or nil.
constexpr std::uint32_t kWindowsLatin1 = 0x0500;

// Indexes into CMapCopy::texts; kTextCount must stay last, since it sizes that array and bounds
// TextGetter.
enum CMapText : HostWord {
  kBaseCMap, kCMapName, kDSCBaseCMap, kDSCResName, kDSCTitle, kOrdering, kRegistry,
  kFileName, kFilePath, kTextCount
};
// Indexes into CMapCopy::numbers. A fifth value needs both the array and the literal 4 in
// NumberGetter raised.
enum CMapNumber : HostWord { kCIDCount, kCMapType, kSupplement, kWritingMode };
enum CMapVersion : HostWord { kCMapVersion, kDSCCMapVersion };

// A text as the engine gave it: absent, 8-bit or UTF-16.
struct CopiedText {
  // Keeps a null pointer apart from an empty text: null leaves this false and reads as nil, while
  // "" sets it and goes through the string builder.
  bool present = false;
  // Tells which of the two strings below holds the text; the other stays empty.
  bool wide = false;
  std::string narrow;
  std::u16string utf16;
};

struct CMapCopy {
  std::int32_t numbers[4] = {};
  float versions[2] = {};
  CopiedText texts[kTextCount];
};

// Instance data: the owned copy.
struct CMapInstance {
  // Null until CMapToHost attaches a copy; owned by the object.
  CMapCopy* copy;
};

CopiedText Narrow(const char* text) {
  CopiedText t;
  if (text) t.present = true, t.narrow = text;
  return t;
}

// The UTF-16 text when there is one, else the 8-bit text.
CopiedText WideOrNarrow(const std::uint16_t* wide, const char* narrow) {
  // Any non-null wide pointer wins, even one to an empty text; the 8-bit text is used only when
  // the wide pointer is null.
  if (!wide) return Narrow(narrow);
  CopiedText t;
  t.present = t.wide = true;
  for (const std::uint16_t* p = wide; *p; ++p) t.utf16.push_back(char16_t(*p));
  return t;
}

CMapInstance* Instance(HostObject object) {
  if (!object) return nullptr;
  // The instance data lies inside the host object, at the offset held in the class definition.
  return reinterpret_cast<CMapInstance*>(reinterpret_cast<char*>(object) +
                                         TarvoniCMapZVKClass.dataOffset);
}

const CMapCopy* Copy(HostObject object) {
  CMapInstance* instance = Instance(object);
  return instance ? instance->copy : nullptr;
}

std::int32_t NumberGetter(HostObject self, HostWord field) {
  const CMapCopy* c = Copy(self);
  // An index outside the array reads as 0, just as an object without a copy does.
  return c && field >= 0 && field < 4 ? c->numbers[field] : 0;
}

double VersionGetter(HostObject self, HostWord field) {
  const CMapCopy* c = Copy(self);
  return c && field >= 0 && field < 2 ? double(c->versions[field]) : 0.0;
}

HostString TextGetter(HostObject self, HostWord field) {
  const CMapCopy* c = Copy(self);
  if (!c || field < 0 || field >= kTextCount) return nullptr;
  const CopiedText& t = c->texts[field];
  if (!t.present) return nullptr;
  // The builder gets no length here, so it relies on the terminating zero of c_str(); the copy
  // loop stopped at the first zero, so none lies inside the text.
  if (t.wide) return BuildHostStringUTF16(reinterpret_cast<const std::uint16_t*>(t.utf16.c_str()));
  return BuildHostString(t.narrow.data(), std::int64_t(t.narrow.size()), kWindowsLatin1);
}

void Constructor(HostObject) {}

void Destructor(HostObject self) {
  if (CMapInstance* instance = Instance(self)) {
    delete instance->copy;
    // Cleared so that a later read finds no copy instead of freed memory.
    instance->copy = nullptr;
  }
}

// The null after the getter is the setter slot, which makes the property read-only; field is what
// the getter receives as its second argument.
OMBRpropertyDefinition Getter(const char* name, const char* type, void* getter, HostWord field) {
  return {nullptr, name, type, kPropertyFlags, getter, nullptr, field, nullptr, 0, nullptr, 0,
          nullptr};
}

OMBRpropertyDefinition gProperties[] = {
    Getter("CIDCount", "Integer", EntryFunction(&NumberGetter), kCIDCount),
    Getter("CMapType", "Integer", EntryFunction(&NumberGetter), kCMapType),
    Getter("Supplement", "Integer", EntryFunction(&NumberGetter), kSupplement),
    Getter("WritingMode", "Integer", EntryFunction(&NumberGetter), kWritingMode),
    Getter("BaseCMap", "String", EntryFunction(&TextGetter), kBaseCMap),
    Getter("CMapName", "String", EntryFunction(&TextGetter), kCMapName),
    Getter("DSCBaseCMap", "String", EntryFunction(&TextGetter), kDSCBaseCMap),
    Getter("DSCResName", "String", EntryFunction(&TextGetter), kDSCResName),
    Getter("DSCTitle", "String", EntryFunction(&TextGetter), kDSCTitle),
    Getter("Ordering", "String", EntryFunction(&TextGetter), kOrdering),
    Getter("Registry", "String", EntryFunction(&TextGetter), kRegistry),
    Getter("CMapVersion", "Double", EntryFunction(&VersionGetter), kCMapVersion),
    Getter("DSCCMapVersion", "Double", EntryFunction(&VersionGetter), kDSCCMapVersion),
    Getter("FileName", "String", EntryFunction(&TextGetter), kFileName),
    Getter("FilePath", "String", EntryFunction(&TextGetter), kFilePath),
};

OMBRmethodDefinition gMethods[] = {
    {EntryFunction(&Constructor), nullptr, "Constructor", kHiddenConstructorFlags, 0, nullptr},
};

}  // namespace

OMBRclassDefinition TarvoniCMapZVKClass = [] {
  OMBRclassDefinition d = MakeClassDefinition("TarvoniCMapZVK", sizeof(CMapInstance));
  d.destructor = EntryFunction(&Destructor);
  d.properties = gProperties;
  d.propertyCount = CountOf(gProperties);
  d.methods = gMethods;
  d.methodCount = CountOf(gMethods);
  return d;
}();

HostObject CMapToHost(const TCMapInfo* record) {
  // The size word must match exactly before other fields are read; a record of another size gives
  // nil.
  if (!record || record->StructSize != sizeof(TCMapInfo)) return nullptr;
  CMapCopy* copy = new (std::nothrow) CMapCopy;
  if (!copy) return nullptr;
  copy->numbers[kCIDCount] = record->CIDCount;
  copy->numbers[kCMapType] = record->CMapType;
  copy->numbers[kSupplement] = record->Supplement;
  copy->numbers[kWritingMode] = record->WritingMode;
  copy->versions[kCMapVersion] = record->CMapVersion;
  copy->versions[kDSCCMapVersion] = record->DSCCMapVersion;
  copy->texts[kBaseCMap] = Narrow(record->BaseCMap);
  copy->texts[kCMapName] = Narrow(record->CMapName);
  copy->texts[kDSCBaseCMap] = Narrow(record->DSCBaseCMap);
  copy->texts[kDSCResName] = Narrow(record->DSCResName);
  copy->texts[kDSCTitle] = Narrow(record->DSCTitle);
  copy->texts[kOrdering] = Narrow(record->Ordering);
  copy->texts[kRegistry] = Narrow(record->Registry);
  copy->texts[kFileName] = WideOrNarrow(record->FileNameW, record->FileNameA);
  copy->texts[kFilePath] = WideOrNarrow(record->FilePathW, record->FilePathA);

  HostObject object = host::PluginNewInstance("TarvoniCMapZVK");
  CMapInstance* instance = Instance(object);
  // Without an object nothing would own the copy, so it is freed here.
  if (!instance) {
    delete copy;
    return nullptr;
  }
  // Ownership passes to the object here; Destructor deletes the copy.
  instance->copy = copy;
  return object;
}
