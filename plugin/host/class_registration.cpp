#include "host/class_registration.h"

#include <cstring>

#include "classes/class_records.h"
#include "host/case_fold.h"
#include "host/host_entries.h"
#include "host/plugin_memory.h"
#include "host/plugin_state.h"

#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// What registration allocates is used by the host for as long as the
// plug-in is loaded; it is given back when the plug-in is unloaded.
struct RegistrationBlocks {
  std::vector<void*> blocks;
  ~RegistrationBlocks() {
    for (void* block : blocks) PluginFree(block);
  }
};

void* RegistrationAlloc(std::int64_t size) {
  static RegistrationBlocks owned;
  void* block = PluginAlloc(size);
  if (block) owned.blocks.push_back(block);
  return block;
}

// The declarations made so far, with the bare name and value they were
// made from. The class tables are static: when the host registers the
// classes again while the plug-in stays loaded (a second host runtime in the
// same process), an entry already holds its declaration and a zero value,
// and is declared again from what it held first.
using DeclaredOrigins = std::unordered_map<const char*, std::pair<const char*, HostWord>>;
DeclaredOrigins& Declared() {
  static DeclaredOrigins origins;
  return origins;
}

}  // namespace

void DeclareClassConstants(OMBRclassDefinition* definition, HostWord start, bool withPrefix,
                           bool forceDecimal) {
  if (!definition || !definition->constants) return;
  static const char kHexDigits[] = "0123456789ABCDEF";
  for (HostWord i = start; i < definition->constantCount; ++i) {
    OMBRconstant& entry = definition->constants[i];
    const auto origin = Declared().find(entry.declaration);
    if (origin != Declared().end()) {
      entry.declaration = origin->second.first;
      entry.value = origin->second.second;
    }
    const char* name = entry.declaration ? entry.declaration : "";
    std::size_t n = std::strlen(name);
    auto* text = static_cast<char*>(RegistrationAlloc(std::int64_t(n + (withPrefix ? 17 : 15))));
    if (!text) continue;  // the entry keeps its bare name
    char* p = text;
    if (withPrefix) *p++ = 'k';
    std::memcpy(p, name, n);
    p += n;
    auto value = static_cast<std::uint32_t>(entry.value);
    if (forceDecimal || value <= 9) {
      // The buffer holds " = " and 11 characters of a signed 32-bit number.
      std::int32_t signedValue = std::int32_t(value);
      char digits[12];
      int count = 0;
      std::int64_t v = signedValue;
      bool negative = v < 0;
      if (negative) v = -v;
      do {
        digits[count++] = char('0' + v % 10);
        v /= 10;
      } while (v);
      std::memcpy(p, " = ", 3);
      p += 3;
      if (negative) *p++ = '-';
      while (count) *p++ = digits[--count];
    } else {
      std::memcpy(p, " = &h", 5);
      p += 5;
      for (int shift = 28; shift >= 0; shift -= 4) *p++ = kHexDigits[(value >> shift) & 0xF];
    }
    Declared()[text] = {entry.declaration, entry.value};
    entry.declaration = text;
    entry.value = 0;
  }
}

HostWord FixFlagsWord(HostWord flags) {
  if (HostVersion >= 2010.029) {
    if (flags & kFlagMarkConsoleSafe) flags |= 4;
    if (flags & kFlagMarkEight) flags |= 8;
  }
  return flags & ~(kFlagMarkConsoleSafe | kFlagMarkEight);
}

namespace {

// Calls visit with the flags word of every method, shared method, property
// and shared property entry of a definition.
template <class Visit>
void ForEachMemberFlags(OMBRclassDefinition* d, Visit visit) {
  auto each = [&](auto* list, HostWord count) {
    if (!list || count <= 0) return;
    for (HostWord i = 0; i < count; ++i) visit(list[i].flags);
  };
  each(d->methods, d->methodCount);
  each(d->sharedMethods, d->sharedMethodCount);
  each(d->properties, d->propertyCount);
  each(d->sharedProperties, d->sharedPropertyCount);
}

// Copies the leading words of each entry into a new zero-filled list.
template <class Entry>
HostWord* ShortenedList(Entry* list, HostWord count, std::size_t keepWords) {
  if (!list || count == 0 || count < 0) return nullptr;
  auto* copy = static_cast<HostWord*>(
      RegistrationAlloc(std::int64_t(std::size_t(count) * keepWords * sizeof(HostWord))));
  if (!copy) return nullptr;
  for (HostWord i = 0; i < count; ++i)
    std::memcpy(copy + std::size_t(i) * keepWords, &list[i], keepWords * sizeof(HostWord));
  return copy;
}

}  // namespace

void FixMemberFlags(OMBRclassDefinition* d) {
  if (!d) return;
  d->flags = FixFlagsWord(d->flags);
  ForEachMemberFlags(d, [](HostWord& flags) { flags = FixFlagsWord(flags); });
}

namespace {

// Registration changes the static records in place: counts trimmed, flags
// fixed, and on the oldest interface the record's lists replaced by short
// copies. A host that registers the classes again while the plug-in stays
// loaded (a second host runtime in the same process) must start from the
// records as built, not from what the first registration left.
void RestoreRecordsAsBuilt(OMBRclassDefinition* const* records, std::size_t count) {
  static std::vector<OMBRclassDefinition> built;
  static std::vector<HostWord> builtMemberFlags;
  OMBRclassDefinition* const withMarkers[] = {&TarvoniZVKClass, &TarvoniRasterizerZVKClass};
  if (built.empty()) {
    for (std::size_t i = 0; i < count; ++i) built.push_back(*records[i]);
    for (OMBRclassDefinition* d : withMarkers)
      ForEachMemberFlags(d, [](HostWord& flags) { builtMemberFlags.push_back(flags); });
    return;
  }
  for (std::size_t i = 0; i < count && i < built.size(); ++i) *records[i] = built[i];
  std::size_t next = 0;
  for (OMBRclassDefinition* d : withMarkers)
    ForEachMemberFlags(d, [&](HostWord& flags) {
      if (next < builtMemberFlags.size()) flags = builtMemberFlags[next++];
    });
}

}  // namespace

HostWord* ConvertClassDefinitionToV9(OMBRclassDefinition* d) {
  auto* v9 = static_cast<HostWord*>(PluginAlloc(std::int64_t(kV9ClassWords * sizeof(HostWord))));
  if (!v9) return nullptr;
  // A list that could not be copied would leave the host a count without
  // entries: the record is not offered at all then.
  auto copied = [](const void* list, HostWord count, HostWord copy) {
    return !list || count <= 0 || copy != 0;
  };
  const HostWord* source = reinterpret_cast<const HostWord*>(d);
  v9[0] = PluginInterfaceVersion;
  for (int w = 1; w <= 6; ++w) v9[w] = source[w];
  v9[7] = reinterpret_cast<HostWord>(ShortenedList(d->properties, d->propertyCount, kV9PropertyWords));
  v9[8] = d->propertyCount;
  v9[9] = reinterpret_cast<HostWord>(ShortenedList(d->methods, d->methodCount, kV9MethodWords));
  v9[10] = d->methodCount;
  HostWord* events = ShortenedList(d->events, d->eventCount, kV9EventWords);
  v9[11] = reinterpret_cast<HostWord>(events);
  v9[12] = d->eventCount;
  // Each static event entry points at its copy, which the host names the
  // event by on this interface.
  for (HostWord i = 0; events && i < d->eventCount; ++i)
    d->events[i].hostWord = reinterpret_cast<HostWord>(events + std::size_t(i) * kV9EventWords);
  v9[13] = source[13];
  v9[14] = source[14];
  v9[15] = source[15];
  v9[16] = 0;
  v9[17] = 0;
  v9[18] = reinterpret_cast<HostWord>(ShortenedList(d->constants, d->constantCount, kV9ConstantWords));
  v9[19] = d->constantCount;
  v9[20] = d->flags;
  v9[21] = reinterpret_cast<HostWord>(
      ShortenedList(d->sharedProperties, d->sharedPropertyCount, kV9PropertyWords));
  v9[22] = d->sharedPropertyCount;
  v9[23] = reinterpret_cast<HostWord>(ShortenedList(d->sharedMethods, d->sharedMethodCount, kV9MethodWords));
  v9[24] = d->sharedMethodCount;
  if (!copied(d->properties, d->propertyCount, v9[7]) || !copied(d->methods, d->methodCount, v9[9]) ||
      !copied(d->events, d->eventCount, v9[11]) || !copied(d->constants, d->constantCount, v9[18]) ||
      !copied(d->sharedProperties, d->sharedPropertyCount, v9[21]) ||
      !copied(d->sharedMethods, d->sharedMethodCount, v9[23])) {
    PluginFree(v9);
    return nullptr;
  }
  return v9;
}

void OMBRRegisterClass(OMBRclassDefinition* d) {
  if (!d) return;
  if (d->dataSize % 16 != 0) d->dataSize = (d->dataSize + 15) & ~HostWord(15);
  if (PluginInterfaceVersion > 9) {
    d->version = PluginInterfaceVersion;
    host::PluginRegisterClass(d);
    return;
  }
  HostWord* v9 = ConvertClassDefinitionToV9(d);
  if (!v9) return;  // without memory the class cannot be offered in this layout
  std::memcpy(d, v9, kV9ClassWords * sizeof(HostWord));
  host::PluginRegisterClass(d);
  PluginFree(v9);
}

void RegisterPluginClasses() {
  std::size_t count = 0;
  OMBRclassDefinition* const* records = PluginClassRecords(&count);
  RestoreRecordsAsBuilt(records, count);
  FillCaseFoldTable();
  if (HostVersion < 2008) {
    auto trim = [](OMBRclassDefinition& d, HostWord last) {
      d.methodCount = d.methodCount > last ? d.methodCount - last : 0;
    };
    trim(TarvoniZVKClass, kMainParamArrayMethods);
    trim(TarvoniTableZVKClass, kTableParamArrayMethods);
  }
  DeclareClassConstants(&TarvoniNumberFormatZVKClass, 0, true, false);
  DeclareClassConstants(&TarvoniSysFontZVKClass, kSysFontDeclaredConstants, true, false);
  DeclareClassConstants(&TarvoniZVKClass, kMainDeclaredConstants, true, false);
  DeclareClassConstants(&TarvoniRasterizerZVKClass, 0, true, false);
  DeclareClassConstants(&TarvoniRasterImageZVKClass, 0, true, false);
  DeclareClassConstants(&TarvoniPageZVKClass, 0, true, false);
  DeclareClassConstants(&TarvoniTableZVKClass, 0, true, false);
  FixMemberFlags(&TarvoniZVKClass);
  FixMemberFlags(&TarvoniRasterizerZVKClass);
  for (std::size_t i = 0; i < count; ++i) OMBRRegisterClass(records[i]);
}
