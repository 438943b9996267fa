// The plug-in entry, the resolver and the glue functions that do more than
// hand their arguments to the host.
#include "shell/sdk/host_glue.h"

#include <cstdlib>
#include <cstring>

#include "shell/sdk/host_entry_call.h"

// Until OMBRPluginMain stores the host's function here, every lookup answers null and the glue
// functions give their fallbacks. Null addresses are not cached, so later calls still find the
// entries.
OMBRResolver gResolver = nullptr;

void* HCallResolver(const char* name) { return gResolver ? gResolver(name) : nullptr; }

extern "C" __attribute__((visibility("default"))) void OMBRPluginMain(OMBRResolver resolver) {
  // Must come first, since the version call below already looks up a host entry. PluginEntry runs
  // last, so the host hears the interface version before any class is registered.
  gResolver = resolver;
  // The plug-in speaks interface version 9 and never asks the host which
  // version it has. A host without the entry cannot be told; the classes are
  // registered all the same.
  static void* slot = nullptr;
  // The cast null pointer is never called; it only carries the function type from which the call
  // is built.
  hostglue::CallVoidAs(static_cast<void (*)(long)>(nullptr), slot, "RegisterPluginVersion", 9L);
  PluginEntry();
}

// ---- host records -------------------------------------------------------

size_t OMBRstringStruct::Length(const OMBRstringStruct* s) {
  // A null string counts as empty, as it does in CString and PString.
  return s ? static_cast<size_t>(s->length) : 0;
}

const char* OMBRstringStruct::CString(const OMBRstringStruct* s) {
  if (!s || !s->buffer) return "";
  // The buffer starts with a length byte, so the C text begins one byte in.
  return reinterpret_cast<const char*>(s->buffer + 1);
}

const unsigned char* OMBRstringStruct::PString(const OMBRstringStruct* s) {
  // A zero length byte followed by a terminator, so the result is an empty string whether read as
  // Pascal text or, one byte in, as C text.
  static const unsigned char kEmpty[2] = {0, 0};
  if (!s || !s->buffer) return kEmpty;
  return s->buffer;
}

void* OMBRGetClassData(OMBRobjectStruct* object, const OMBRclassDefinition* definition) {
  // The class data lies at a fixed offset from the object's address. Neither argument is checked,
  // so both must be non-null.
  return reinterpret_cast<char*>(object) + definition->dataOffset;
}

void* OMBRGetControlData(void* instance, const OMBRcontrol* control) {
  return static_cast<char*>(instance) + control->dataOffset;
}

const char* OMBRGetStringContents(OMBRstringStruct* string, size_t* length) {
  // A null string gives a null pointer and leaves *length untouched, whereas a string without a
  // buffer gives "" and its stored length.
  if (!string) return nullptr;
  if (length) *length = OMBRstringStruct::Length(string);
  return OMBRstringStruct::CString(string);
}

void SetClassConsoleSafe(OMBRclassDefinition* definition) { definition->flags |= 4; }

void SetClassWebOnly(OMBRclassDefinition* definition) {
  // Sets one bit and clears another, leaving the rest alone: 0x0C becomes 0x104.
  definition->flags = (definition->flags | 0x100) & ~OMBRword{8};
}

// Builds a parallel table in the older layout by copying the three fields both layouts share. A
// count of zero or less gives null.
OMBRmethodDefinitionV6* ConvertCurrentMethodsToV6(const OMBRmethodDefinition* methods,
                                                  OMBRword count) {
  if (count <= 0) return nullptr;
  // Handed to the host, which keeps it for the life of the process.
  auto* old = static_cast<OMBRmethodDefinitionV6*>(
      std::calloc(static_cast<size_t>(count), sizeof(OMBRmethodDefinitionV6)));
  if (!old) return nullptr;
  for (OMBRword i = 0; i < count; ++i) {
    old[i].function = methods[i].function;
    old[i].setter = methods[i].setter;
    old[i].declaration = methods[i].declaration;
  }
  return old;
}

// ---- entries with their own defaults or logic ---------------------------

void* OMBRLoadFrameworkMethod(const char* name) {
  // The host entry takes a module pointer before the name, and null is passed for it.
  // OMBRLoadGlobalMethod ignores its own module and comes here, so both share this cached address.
  static void* slot = nullptr;
  return hostglue::CallAs(static_cast<void* (*)(void*, const char*)>(nullptr), slot,
                          "OMBRLoadGlobalMethod", static_cast<void*>(nullptr),
                          static_cast<void*>(nullptr), name);
}

void* OMBRLoadGlobalMethod(void* /*module*/, const char* name) {
  return OMBRLoadFrameworkMethod(name);
}

long OMBRRegisterBackgroundTask(OMBRBackgroundTaskProc procedure, long period, void* data) {
  static void* slot = nullptr;
  // Without the host entry nothing is scheduled and -1 is returned in place of a task id.
  return hostglue::CallAs(static_cast<long (*)(OMBRBackgroundTaskProc, long, void*)>(nullptr),
                          slot, "PluginRegisterBackgroundTask", -1L, procedure, period, data);
}

OMBR_FORWARD_VOID(OMBRUnregisterBackgroundTask, "PluginUnregisterBackgroundTask", (long id), id)

double OMBRGetZJVersion() {
  static void* slot = nullptr;
  // The fallback 0.0 is below 5.9, so Register treats a host that cannot tell its version as an
  // old one.
  return hostglue::CallAs(static_cast<double (*)()>(nullptr), slot, "OMBRGetZJVersion", 0.0);
}

int OMBRinRuntime() {
  static void* slot = nullptr;
  // The entry returns a single byte, and the type must say so: read as an int, the upper bits
  // could be garbage. The result is reduced to 0 or 1.
  return hostglue::CallAs(static_cast<unsigned char (*)()>(nullptr), slot, "OMBRinRuntime",
                          static_cast<unsigned char>(0)) ? 1 : 0;
}

int OMBRInDebugMode() {
  static void* slot = nullptr;
  return hostglue::CallAs(static_cast<unsigned char (*)()>(nullptr), slot, "OMBRInDebugMode",
                          static_cast<unsigned char>(0)) ? 1 : 0;
}

OMBRstringStruct* OMBRInterpretConstantValue(OMBRstringStruct* string) {
  static void* slot = nullptr;
  if (!hostglue::Resolve(slot, "PluginInterpretConstantValue")) {
    // Without the entry the string is its own result. It is locked first because the caller
    // receives the same record back as an answer.
    OMBRLockString(string);
    return string;
  }
  return reinterpret_cast<OMBRstringStruct* (*)(OMBRstringStruct*)>(slot)(string);
}

OMBRobjectStruct* OMBRnewInstance(OMBRclassRefStruct* classRef) {
  // A null class is answered here without asking the host.
  if (!classRef) return nullptr;
  static void* slot = nullptr;
  return hostglue::CallAs(static_cast<OMBRobjectStruct* (*)(OMBRclassRefStruct*)>(nullptr), slot,
                          "CreateInstance", static_cast<OMBRobjectStruct*>(nullptr), classRef);
}

void* OMBRGetEventInstance(OMBRobjectStruct* instance, const OMBRevent* event) {
  static void* slot = nullptr;
  // The host names the event by the word it stored in the record, not by
  // the record's address.
  return hostglue::CallAs(static_cast<void* (*)(OMBRobjectStruct*, OMBRword)>(nullptr), slot,
                          "GetEventInstance", static_cast<void*>(nullptr), instance,
                          event->hostReference);
}

// ---- registration -------------------------------------------------------

namespace {

// Hosts before 5.9 read method records without the flags word.
template <typename Definition>
void Register(void*& slot, const char* entry, Definition* definition,
              OMBRmethodDefinition*& methods, OMBRword count) {
  // Resolving apart from the call lets the method table be prepared in between.
  hostglue::Resolve(slot, entry);
  // methods refers to the field inside the definition, so the converted table must be in place
  // before the host reads the definition. Version 5.8 gets converted records, 5.9 the original
  // ones. Since the field is overwritten, register a definition only once on an old host.
  if (OMBRGetZJVersion() < 5.9) {
    methods = reinterpret_cast<OMBRmethodDefinition*>(ConvertCurrentMethodsToV6(methods, count));
  }
  // A host without the entry is skipped silently, and the remaining registrations go on.
  if (slot) reinterpret_cast<void (*)(Definition*)>(slot)(definition);
}

}  // namespace

void OMBRRegisterClass(OMBRclassDefinition* definition) {
  // Each of the five wrappers needs its own slot, because a slot caches one entry's address. A
  // static inside Register would be shared by classes and class extensions, which use the same
  // definition type.
  static void* slot = nullptr;
  Register(slot, "PluginRegisterClass", definition, definition->methods, definition->methodCount);
}

void OMBRRegisterClassExtension(OMBRclassDefinition* definition) {
  static void* slot = nullptr;
  Register(slot, "PluginRegisterClassExtension", definition, definition->methods,
           definition->methodCount);
}

void OMBRRegisterControl(OMBRcontrol* control) {
  static void* slot = nullptr;
  Register(slot, "PluginRegisterControl", control, control->methods, control->methodCount);
}

void OMBRRegisterModule(OMBRmoduleDefinition* module) {
  static void* slot = nullptr;
  Register(slot, "PluginRegisterModule", module, module->methods, module->methodCount);
}

void OMBRRegisterInterface(OMBRinterfaceDefinition* definition) {
  static void* slot = nullptr;
  // The definition's type is deduced, so the host receives a pointer to the full interface record
  // while the shared code touches only its method table.
  Register(slot, "PluginRegisterInterface", definition, definition->methods,
           definition->methodCount);
}
