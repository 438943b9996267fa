#pragma once
// The host's class record and its entry lists, as the plug-in fills them.
// Every field is one pointer-sized word; the interface-9 layout keeps only
// the leading words of the record and of each entry.

#include <cstddef>
#include <cstdint>

using HostWord = std::intptr_t;

struct OMBRpropertyDefinition {  // 12 words
  const char* group;
  const char* name;
  const char* type;
  HostWord flags;
  void* getter;
  void* setter;
  HostWord param;
  void* editor;
  HostWord enumCount;
  void* enumEntries;
  HostWord attributeCount;
  void* attributes;
};

struct OMBRmethodDefinition {  // 6 words
  void* function;
  void* setter;
  const char* declaration;
  HostWord flags;
  HostWord attributeCount;
  void* attributes;
};

struct OMBRevent {  // 4 words
  const char* declaration;
  HostWord hostWord;  // filled by the host; names the event towards it
  HostWord reserved[2];
};

struct OMBRconstant {  // 5 words
  const char* declaration;  // before registration: the bare name
  HostWord reserved1;
  HostWord value;
  HostWord reserved3;
  HostWord reserved4;
};

struct OMBRclassDefinition {  // 29 words
  HostWord version;
  const char* name;
  const char* superName;
  HostWord dataSize;
  HostWord dataOffset;  // filled by the host at registration
  void* constructor;
  void* destructor;
  OMBRpropertyDefinition* properties;
  HostWord propertyCount;
  OMBRmethodDefinition* methods;
  HostWord methodCount;
  OMBRevent* events;
  HostWord eventCount;
  void* eventInstances;
  HostWord eventInstanceCount;
  const char* interfaces;
  HostWord reserved16;
  HostWord reserved17;
  OMBRconstant* constants;
  HostWord constantCount;
  HostWord flags;
  OMBRpropertyDefinition* sharedProperties;
  HostWord sharedPropertyCount;
  OMBRmethodDefinition* sharedMethods;
  HostWord sharedMethodCount;
  HostWord trailing[4];
};

static_assert(sizeof(OMBRpropertyDefinition) == 12 * sizeof(HostWord), "property entry layout");
static_assert(sizeof(OMBRmethodDefinition) == 6 * sizeof(HostWord), "method entry layout");
static_assert(sizeof(OMBRevent) == 4 * sizeof(HostWord), "event entry layout");
static_assert(sizeof(OMBRconstant) == 5 * sizeof(HostWord), "constant entry layout");
static_assert(sizeof(OMBRclassDefinition) == 29 * sizeof(HostWord), "class record layout");

// Words kept per record and per entry in the interface-9 layout.
constexpr std::size_t kV9ClassWords = 25;
constexpr std::size_t kV9PropertyWords = 10;
constexpr std::size_t kV9MethodWords = 4;
constexpr std::size_t kV9EventWords = 2;
constexpr std::size_t kV9ConstantWords = 3;

// Class and member flags.
constexpr HostWord kFlagConsoleSafe = 4;
constexpr HostWord kFlagMarkConsoleSafe = 0x40000;  // becomes 4 on hosts that know it
constexpr HostWord kFlagMarkEight = 0x80000;        // becomes 8 on hosts that know it
constexpr HostWord kPropertyFlags = 6;
constexpr HostWord kHiddenConstructorFlags = 132;

// A getter or setter word of all ones: the host reads or writes the field.
inline void* HostAccessesField() { return reinterpret_cast<void*>(HostWord(-1)); }

template <class F>
void* EntryFunction(F* function) {
  return reinterpret_cast<void*>(function);
}

template <std::size_t N, class T>
constexpr HostWord CountOf(T (&)[N]) {
  return HostWord(N);
}
