// Entry points for registration, objects, events, properties, exceptions,
// yielding and background tasks.
#include <cstdint>

#include "simhost/entry_table.h"
#include "simhost/object_state.h"
#include "simhost/runtime.h"

namespace simhost {

namespace {

// Puts plain functions in front of the current Runtime and enters their addresses in the table
// under the names plug-ins look up. Most of them guard against a null name or reference and
// forward the call. A class reference from ObjectType is a pointer to an interned name, which
// CreateInstance and ObjectIsa turn back into a string. Properties travel as Value variants, which
// the setters wrap and the getters unpack.
Runtime& R() { return *Runtime::Current(); }

// Class references handed out by pluginObjectType: interned names.
const std::string* ClassRef(const std::string& name) {
  // Set nodes do not move and the set lasts as long as the process, so a reference stays valid and
  // the same name gives the same pointer each time.
  static std::set<std::string> names;
  return &*names.insert(name).first;
}

double GetVersion() { return R().Version(); }
void RegisterPluginVersion(int version) { R().AnnounceInterfaceVersion(version); }
void RegisterClassRecord(void* record) { R().RegisterClass(record); }

void LockObject(Object* o) { R().Lock(o); }
void UnlockObject(Object* o) { R().Unlock(o); }
Object* NewInstanceByName(const char* name) { return name ? R().NewInstance(name) : nullptr; }
void* ObjectType(const char* name) {
  // An unknown class gets null and is not interned.
  if (!name || !R().HasClass(name)) return nullptr;
  return const_cast<std::string*>(ClassRef(name));
}
Object* CreateInstance(void* classRef) {
  // The reference must be one from ObjectType, because it is cast straight to a string.
  return classRef ? R().NewInstance(*static_cast<std::string*>(classRef)) : nullptr;
}
unsigned char ObjectIsa(Object* o, void* classRef) {
  return classRef && R().IsA(o, *static_cast<std::string*>(classRef));
}
void* LoadObjectMethod(Object* o, const char* declaration) {
  return declaration ? R().ObjectMethod(o, declaration) : nullptr;
}
void* LoadGlobalMethod(void* module, const char* declaration) {
  (void)module;
  // A null object asks ObjectMethod for a global method; the module plays no part.
  return declaration ? R().ObjectMethod(nullptr, declaration) : nullptr;
}
void* EventInstance(Object* o, Word token) { return R().EventHandler(o, token); }

// Properties.
template <class T>
unsigned char GetNumber(Object* o, const char* name, T* out) {
  bool found = false;
  Value v = R().GetProperty(o, name ? name : "", &found);
  // Without an out pointer the call only tells whether the property exists.
  if (!found || !out) return found;
  // The stored number is converted to the caller's type, so a double 2.9 read through GetInt gives
  // 2. A value that is no number or boolean leaves the target as it was, so callers should set it
  // beforehand.
  if (auto i = std::get_if<std::int64_t>(&v)) *out = T(*i);
  else if (auto d = std::get_if<double>(&v)) *out = T(*d);
  else if (auto b = std::get_if<bool>(&v)) *out = T(*b);
  return 1;
}
unsigned char GetBool(Object* o, const char* name, unsigned char* out) {
  return GetNumber<unsigned char>(o, name, out);
}
unsigned char GetInt(Object* o, const char* name, std::int32_t* out) {
  return GetNumber<std::int32_t>(o, name, out);
}
unsigned char GetDouble(Object* o, const char* name, double* out) {
  return GetNumber<double>(o, name, out);
}
unsigned char GetString(Object* o, const char* name, String** out) {
  bool found = false;
  Value v = R().GetProperty(o, name ? name : "", &found);
  String* s = std::get_if<String*>(&v) ? std::get<String*>(v) : nullptr;
  // The lock that comes with the string passes to the caller; with nowhere to put the string, it
  // is given back here.
  if (out) *out = s;
  else R().Unlock(s);
  return found;
}
unsigned char GetObject(Object* o, const char* name, Object** out) {
  bool found = false;
  Value v = R().GetProperty(o, name ? name : "", &found);
  Object* p = std::get_if<Object*>(&v) ? std::get<Object*>(v) : nullptr;
  // Ownership follows GetString: the caller must unlock the object it receives. A property of
  // another type gives null but still counts as found.
  if (out) *out = p;
  else R().Unlock(p);
  return found;
}
unsigned char SetString(Object* o, const char* name, String* value) {
  return R().SetProperty(o, name ? name : "", Value(value));
}
unsigned char SetInt(Object* o, const char* name, std::int32_t value) {
  // Widened so that the property holds the int64_t alternative, which GetNumber looks for first.
  return R().SetProperty(o, name ? name : "", Value(std::int64_t(value)));
}
unsigned char SetDouble(Object* o, const char* name, double value) {
  return R().SetProperty(o, name ? name : "", Value(value));
}
unsigned char SetBool(Object* o, const char* name, unsigned char value) {
  // The comparison makes a bool, so the property is stored as a boolean and each nonzero byte
  // counts as true.
  return R().SetProperty(o, name ? name : "", Value(value != 0));
}
unsigned char SetObject(Object* o, const char* name, Object* value) {
  return R().SetProperty(o, name ? name : "", Value(value));
}

void RaiseException(Object* exception) { R().RaiseException(exception); }
void YieldToHost() { R().Yield(); }
Word RegisterBackgroundTask(void* procedure, Word period, void* data) {
  // Without a procedure nothing is registered and the id is -1. Otherwise the id is what
  // UnregisterBackgroundTask takes.
  return procedure ? R().AddBackgroundTask(procedure, period, data) : -1;
}
void UnregisterBackgroundTask(Word id) { R().RemoveBackgroundTask(id); }
unsigned char InRuntime() { return 1; }
unsigned char InDebugMode() { return 0; }

}  // namespace

void RegisterObjectEntries(EntryTable& t) {
  t.Add("OMBRGetZJVersion", &GetVersion);
  t.Add("RegisterPluginVersion", &RegisterPluginVersion);
  t.Add("PluginRegisterClass", &RegisterClassRecord);
  t.Add("OMBRLockObject", &LockObject);
  t.Add("OMBRUnlockObject", &UnlockObject);
  t.Add("PluginNewInstance", &NewInstanceByName);
  t.Add("pluginObjectType", &ObjectType);
  t.Add("CreateInstance", &CreateInstance);
  t.Add("RuntimeObjectIsa", &ObjectIsa);
  t.Add("OMBRLoadObjectMethod", &LoadObjectMethod);
  t.Add("OMBRLoadGlobalMethod", &LoadGlobalMethod);
  t.Add("GetEventInstance", &EventInstance);
  t.Add("OMBRGetPropValueBool", &GetBool);
  t.Add("OMBRGetPropValueInteger", &GetInt);
  // Both spellings share one function, so the caller's variable must be 32 bits wide under either
  // name.
  t.Add("OMBRGetPropValueInt", &GetInt);
  t.Add("OMBRGetPropValueDouble", &GetDouble);
  t.Add("OMBRGetPropValueString", &GetString);
  t.Add("OMBRGetPropValueObject", &GetObject);
  t.Add("OMBRSetPropValueString", &SetString);
  t.Add("OMBRSetPropValueInteger", &SetInt);
  t.Add("OMBRSetPropValueInt", &SetInt);
  t.Add("OMBRSetPropValueDouble", &SetDouble);
  t.Add("OMBRSetPropValueBoolean", &SetBool);
  t.Add("OMBRSetPropValueObject", &SetObject);
  t.Add("RuntimeRaiseException", &RaiseException);
  t.Add("OMBRYieldToZJ", &YieldToHost);
  t.Add("PluginRegisterBackgroundTask", &RegisterBackgroundTask);
  t.Add("PluginUnregisterBackgroundTask", &UnregisterBackgroundTask);
  t.Add("OMBRinRuntime", &InRuntime);
  t.Add("OMBRInDebugMode", &InDebugMode);
}

}  // namespace simhost
