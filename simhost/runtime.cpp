/*
 * Runs plug-in libraries against a simulated host: it resolves entry names, reads class records
 * and manages reference-counted objects with their properties, events and exceptions. LoadPlugin
 * passes the plug-in a resolver that finds its runtime through the static current_ pointer.
 * RegisterClass turns a record into a ClassInfo, which later decides instance size, constructor
 * and destructor order and where a property lives. Objects whose count reaches zero are only
 * marked dead and stay in objects_, so late locks and leaks can be reported. UnloadAll finally
 * frees them, after running the remaining destructors while the libraries are still open.
 */
#include "simhost/runtime.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "simhost/entry_table.h"
#include "simhost/object_state.h"

namespace simhost {

// Set by the constructor and again by LoadPlugin, so with several runtimes the one used last
// answers the resolver.
Runtime* Runtime::current_ = nullptr;

namespace {

// The resolver signature has no room for a context argument, so the runtime must come from the
// static pointer. With no runtime it answers null, as for an unknown name.
extern "C" void* SimhostResolver(const char* name) {
  Runtime* runtime = Runtime::Current();
  return runtime ? runtime->Resolve(name) : nullptr;
}

// Class, property and event names are compared without regard to case.
bool SameName(const std::string& a, const std::string& b) {
  return strcasecmp(a.c_str(), b.c_str()) == 0;
}

// The text stays in the plug-in's memory; callers here copy it into a std::string.
const char* WordText(Word w) { return reinterpret_cast<const char*>(w); }

// RuntimeException is the base that the constructor gives to the others in this list.
const char* const kExceptionClasses[] = {
    "RuntimeException",        "NilObjectException",         "OutOfBoundsException",
    "OutOfMemoryException",    "UnsupportedOperationException", "UnsupportedFormatException",
    "IllegalCastException",    "TypeMismatchException",
};

}  // namespace

Runtime::Runtime() : entries_(std::make_unique<EntryTable>()) {
  // Must come before the entries are registered, because RegisterPictureEntries reaches this
  // object through Current() to define its host methods.
  current_ = this;
  RegisterAllEntries(*entries_);
  // The table maps a class to its superclass. The empty name above Object is what ends the climb
  // in IsA.
  hostClasses_["Object"] = "";
  for (const char* name : kExceptionClasses)
    hostClasses_[name] = std::strcmp(name, "RuntimeException") == 0 ? "Object" : "RuntimeException";
  hostClasses_["ConsoleApplication"] = "Object";
  hostClasses_["Picture"] = "Object";
  hostClasses_["MemoryBlock"] = "Object";
  hostClasses_["FolderItem"] = "Object";
  hostClasses_["Graphics"] = "Object";
}

Runtime::~Runtime() {
  // Runs while current_ is still set, since plug-in destructors may call host entries that need
  // it. Afterwards the pointer is cleared only if no other runtime has taken it over.
  UnloadAll();
  if (current_ == this) current_ = nullptr;
}

Runtime* Runtime::Current() { return current_; }

Runtime::ResolverFunction Runtime::Resolver() { return &SimhostResolver; }

void Runtime::DefineEntry(const std::string& name, void* function) {
  entries_->AddAddress(name, function);
}

void* Runtime::Resolve(const char* name) {
  if (!name) return nullptr;
  std::string key(name);
  // Counted before the hidden check, so LookupCount also reports requests for names that were
  // withheld or don't exist.
  lookups_[key]++;
  if (hideAll_ || hidden_.count(key)) return nullptr;
  return entries_->Find(key);
}

int Runtime::LookupCount(const std::string& name) const {
  // Uses find so that asking about a name doesn't add it to the table.
  auto it = lookups_.find(name);
  return it == lookups_.end() ? 0 : it->second;
}

void Runtime::AddHostClass(const std::string& name, const std::string& superName) {
  // A class added without a superclass descends from Object, so IsA can climb from it to the root.
  hostClasses_[name] = superName.empty() ? "Object" : superName;
}
void Runtime::RemoveHostClass(const std::string& name) { hostClasses_.erase(name); }

bool Runtime::HasClass(const std::string& name) const {
  return hostClasses_.count(name) || FindClass(name);
}

// --- plug-ins ---------------------------------------------------------------

bool Runtime::LoadPlugin(const std::string& path, std::string* error) {
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    // error may be null, in which case only the return value tells of the failure.
    if (error) *error = dlerror();
    return false;
  }
  using EntryFn = void (*)(void* (*)(const char*));
  auto entry = reinterpret_cast<EntryFn>(dlsym(library, "OMBRPluginMain"));
  if (!entry) {
    if (error) *error = "no OMBRPluginMain in " + path;
    dlclose(library);
    return false;
  }
  libraries_.push_back(library);
  // The entry function may resolve names and register classes at once, so both the library handle
  // and the current runtime are set before it is called.
  current_ = this;
  entry(&SimhostResolver);
  return true;
}

// Searches registered plug-in classes only. Climbing loops rely on the null it gives for a host
// class to stop there.
const ClassInfo* Runtime::FindClass(const std::string& name) const {
  for (const ClassInfo* info : classOrder_)
    if (SameName(info->name, name)) return info;
  return nullptr;
}

void Runtime::RegisterClass(void* record) {
  if (!record) return;
  auto info = std::make_unique<ClassInfo>();
  // Runs before the earlier registration is dropped from classOrder_, so lookups made while
  // reading still see the old set of classes.
  ReadClassRecord(record, *info);
  // A class registered again replaces the earlier registration.
  auto same = std::find_if(classOrder_.begin(), classOrder_.end(),
                           [&](ClassInfo* c) { return SameName(c->name, info->name); });
  // Only the lookup list forgets the earlier class. Its ClassInfo stays in classes_, because
  // existing objects still point to it through their state.
  if (same != classOrder_.end()) classOrder_.erase(same);
  classOrder_.push_back(info.get());
  classes_.push_back(std::move(info));
}

void Runtime::ReadClassRecord(void* record, ClassInfo& info) {
  Word* w = static_cast<Word*>(record);
  using namespace classword;
  info.record = record;
  info.interfaceVersion = int(w[kVersion]);
  // Entry lengths depend on the interface version: a method entry takes 4 words up to version 9
  // and 6 from version 10. A wrong stride would misread each entry after the first.
  const EntryStrides strides = StridesFor(info.interfaceVersion);
  info.name = w[kName] ? WordText(w[kName]) : "";
  info.superName = w[kSuper] ? WordText(w[kSuper]) : "";
  info.dataSize = w[kDataSize];
  info.constructor = reinterpret_cast<void*>(w[kConstructor]);
  info.destructor = reinterpret_cast<void*>(w[kDestructor]);
  info.flags = w[kFlags];
  info.methodEntryBytes = std::size_t(strides.method) * sizeof(Word);

  // Instance data is laid out superclass first. With 64-bit words the header takes 64 bytes, so a
  // root class starts at 64; if it has 20 bytes of data, its subclass starts at 64 + 32 = 96. The
  // superclass must be registered first, or the subclass is placed as if it had none. Host
  // superclasses add no space.
  Word offset = Word(kInstanceDataOffset);
  if (const ClassInfo* super = FindClass(info.superName))
    offset = super->dataOffset + Word(RoundUp16(std::size_t(super->dataSize)));
  info.dataOffset = offset;
  // Writes the offset back into the plug-in's record, which must therefore be writable. ClassInfo
  // and record must agree, as both sides find instance data by this number.
  w[kDataOffset] = offset;

  // A null list counts as empty whatever its count says.
  auto readProperties = [&](int listWord, int countWord, std::vector<PropertyInfo>& out) {
    const Word* p = reinterpret_cast<const Word*>(w[listWord]);
    for (Word i = 0; p && i < w[countWord]; ++i, p += strides.property) {
      PropertyInfo prop;
      prop.name = p[propword::kName] ? WordText(p[propword::kName]) : "";
      prop.type = p[propword::kType] ? WordText(p[propword::kType]) : "";
      prop.flags = p[propword::kFlags];
      prop.getter = reinterpret_cast<void*>(p[propword::kGetter]);
      prop.setter = reinterpret_cast<void*>(p[propword::kSetter]);
      prop.param = p[propword::kParam];
      out.push_back(prop);
    }
  };
  auto readMethods = [&](int listWord, int countWord, std::vector<MethodInfo>& out) {
    const Word* m = reinterpret_cast<const Word*>(w[listWord]);
    for (Word i = 0; m && i < w[countWord]; ++i, m += strides.method) {
      MethodInfo method;
      method.function = reinterpret_cast<void*>(m[methodword::kFunction]);
      method.declaration = m[methodword::kDeclaration] ? WordText(m[methodword::kDeclaration]) : "";
      method.flags = m[methodword::kFlags];
      out.push_back(method);
    }
  };
  readProperties(kProperties, kPropertyCount, info.properties);
  readProperties(kSharedProperties, kSharedPropertyCount, info.sharedProperties);
  readMethods(kMethods, kMethodCount, info.methods);
  readMethods(kSharedMethods, kSharedMethodCount, info.sharedMethods);

  Word* e = reinterpret_cast<Word*>(w[kEvents]);
  for (Word i = 0; e && i < w[kEventCount]; ++i, e += strides.event) {
    EventInfo event;
    event.declaration = e[eventword::kDeclaration] ? WordText(e[eventword::kDeclaration]) : "";
    // Tokens keep counting across classes, so events of different classes never share one. The
    // token is stored in the plug-in's entry, and EventHandler looks handlers up by the same
    // number.
    event.token = nextEventToken_++;
    e[eventword::kHostWord] = event.token;
    info.events.push_back(event);
  }
  const Word* c = reinterpret_cast<const Word*>(w[kConstants]);
  for (Word i = 0; c && i < w[kConstantCount]; ++i, c += strides.constant) {
    ConstantInfo constant;
    constant.declaration = c[constword::kDeclaration] ? WordText(c[constword::kDeclaration]) : "";
    constant.value = c[constword::kValue];
    info.constants.push_back(constant);
  }
}

// --- objects ----------------------------------------------------------------

Object* Runtime::AllocateObject(int kind, const ClassInfo* cls, std::size_t dataSize,
                                const std::string& hostClass) {
  // aligned_alloc needs a size that is a multiple of the alignment, hence the rounding: 64 + 72
  // bytes become 144.
  std::size_t total = RoundUp16(kInstanceDataOffset + dataSize);
  void* memory = std::aligned_alloc(16, total);
  if (!memory) return nullptr;
  // Zeroed instance data lets SetProperty read a null old value from a string or object field that
  // was never set.
  std::memset(memory, 0, total);
  Object* object = static_cast<Object*>(memory);
  object->magic = kObjectMagic;
  // This first reference belongs to the caller.
  object->refs = 1;
  object->state = new ObjectState;
  object->state->kind = kind;
  object->state->cls = cls;
  object->state->hostClass = hostClass;
  // The list keeps the object until UnloadAll, also after its count has dropped to zero.
  objects_.push_back(object);
  return object;
}

const ClassInfo* Runtime::ClassOf(const Object* object) const {
  return object && object->state ? object->state->cls : nullptr;
}

Object* Runtime::NewInstance(const std::string& className) { return NewInstanceWithEvents(className, {}); }

Object* Runtime::NewInstanceWithEvents(const std::string& className,
                                       const std::vector<std::pair<std::string, void*>>& handlers) {
  if (const ClassInfo* cls = FindClass(className)) {
    // The part of dataOffset past the header covers the data of the superclasses. With a 64-byte
    // header, dataOffset 96 and dataSize 40 this gives 96 - 64 + 40 = 72 bytes. A negative
    // dataSize counts as zero.
    std::size_t size = std::size_t(cls->dataOffset) - kInstanceDataOffset +
                       std::size_t(std::max<Word>(cls->dataSize, 0));
    Object* object = AllocateObject(kPluginInstance, cls, size, cls->superName);
    if (!object) return nullptr;
    // Handlers go in before the constructors run, so events raised by a constructor already reach
    // them.
    for (const auto& [event, handler] : handlers) AttachEvent(object, event, handler);
    // Constructors run from the root class down.
    std::vector<const ClassInfo*> chain;
    // Collects the class and its plug-in superclasses, most derived first. The climb ends at an
    // empty name or at a host class, which FindClass doesn't know.
    for (const ClassInfo* c = cls; c; c = FindClass(c->superName)) {
      chain.push_back(c);
      if (c->superName.empty()) break;
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
      if ((*it)->constructor) reinterpret_cast<void (*)(Object*)>((*it)->constructor)(object);
    return object;
  }
  auto host = hostClasses_.find(className);
  if (host == hostClasses_.end()) return nullptr;
  // These kinds need their own state, so they are built by their factories: a 1 by 1 picture and
  // an empty block, which a host constructor can then resize.
  if (className == "Picture") return NewPicture(1, 1);
  if (className == "MemoryBlock") return NewMemoryBlock(0);
  return AllocateObject(kHostInstance, nullptr, 0, className);
}

// A dead object's count isn't raised, so it can't come back to life; the call is noted as an error
// instead.
void Runtime::Lock(Object* object) {
  if (!object) return;
  if (object->state->dead) {
    NoteError("lock of a released " + ClassName(object));
    return;
  }
  ++object->refs;
}

void Runtime::Unlock(Object* object) {
  if (!object) return;
  // An unlock too many is noted rather than counted, so the count never falls below zero and the
  // object isn't destroyed twice.
  if (object->state->dead || object->refs <= 0) {
    NoteError("unlock of a released " + ClassName(object));
    return;
  }
  if (--object->refs == 0) DestroyObject(object);
}

// Ends the object's life but keeps its memory, so that later calls can still read the dead flag.
// Called by Unlock at a count of zero, and by UnloadAll whatever the count.
void Runtime::DestroyObject(Object* object) {
  ObjectState& state = *object->state;
  if (state.dead) return;
  // Destructors run from the class itself up to the root, the reverse of construction.
  for (const ClassInfo* c = state.cls; c; c = FindClass(c->superName)) {
    if (c->destructor) reinterpret_cast<void (*)(Object*)>(c->destructor)(object);
    if (c->superName.empty()) break;
  }
  // Set after the destructors, since GetProperty, SetProperty and EventHandler refuse dead objects
  // and a destructor may still need them. It is set before the references below are released, so
  // that a chain leading back here finds the object dead and doesn't destroy it again.
  state.dead = true;
  // Each stored string or object holds a reference taken by SetProperty.
  for (auto& [name, value] : state.props) {
    if (auto s = std::get_if<String*>(&value)) Unlock(*s);
    if (auto o = std::get_if<Object*>(&value)) Unlock(*o);
  }
  state.props.clear();
  // Only string and object elements hold references; arrays of numbers need no release. Slots are
  // found by byte offset, so elementSize must match the stored type.
  if (state.kind == kArray) {
    for (std::int64_t i = 0; i < state.count; ++i) {
      void* slot = state.elements.data() + i * state.elementSize;
      if (state.elementType == arraytype::kString) Unlock(*static_cast<String**>(slot));
      if (state.elementType == arraytype::kObject) Unlock(*static_cast<Object**>(slot));
    }
  }
  if (state.mask) Unlock(state.mask);
  state.mask = nullptr;
  // Ends a cairo context that the plug-in didn't unlock, before its pixels can be freed.
  if (state.kind == kPicture) ReleasePictureResources(state);
  // For a graphics object this gives back the reference that PictureGraphics took on its picture.
  if (state.owner) Unlock(state.owner);
  state.owner = nullptr;
}

std::string Runtime::ClassName(const Object* object) const {
  if (!object) return "nil";
  // A registered class takes precedence; hostClass on a plug-in instance holds only its superclass
  // name.
  if (object->state->cls) return object->state->cls->name;
  return object->state->hostClass;
}

bool Runtime::IsA(const Object* object, const std::string& className) const {
  if (!object) return false;
  std::string name = ClassName(object);
  // Climbs by name through plug-in classes first and host classes second, for example from
  // NilObjectException to RuntimeException to Object to the empty name. The limit of 64 steps ends
  // the search if the class tables form a loop.
  for (int depth = 0; depth < 64 && !name.empty(); ++depth) {
    if (SameName(name, className)) return true;
    if (const ClassInfo* c = FindClass(name)) {
      name = c->superName;
      continue;
    }
    auto host = hostClasses_.find(name);
    name = host == hostClasses_.end() ? "" : host->second;
  }
  return false;
}

// Adds the offset of the named class, not of the object's own, so code of a superclass finds its
// own part of the data. The object must descend from className, as only the class lookup is
// checked.
void* Runtime::InstanceData(Object* object, const std::string& className) const {
  const ClassInfo* cls = FindClass(className);
  if (!object || !cls) return nullptr;
  return reinterpret_cast<char*>(object) + cls->dataOffset;
}

void* Runtime::MethodFunction(Object* object, const std::string& declaration, bool mayFail,
                              const char* argumentKinds) {
  std::string refusal;
  void* function = ChooseMethod(object, declaration, argumentKinds, nullptr, &refusal);
  // Unless mayFail is set, a missing method ends the process, so callers that leave it unset need
  // no null check.
  if (!function && !mayFail) {
    std::fprintf(stderr, "simhost: no single method \"%s\" in %s\n", declaration.c_str(),
                 ClassName(object).c_str());
    std::abort();
  }
  return function;
}

void* Runtime::SharedMethodFunction(const std::string& className, const std::string& declaration) {
  std::string refusal;
  void* function = ChooseSharedMethod(className, declaration, nullptr, nullptr, &refusal);
  // There is no mayFail here: this function returns a usable pointer or doesn't return.
  if (!function) {
    std::fprintf(stderr, "simhost: no single shared method \"%s\" in %s\n", declaration.c_str(),
                 className.c_str());
    std::abort();
  }
  return function;
}

// --- properties ---------------------------------------------------------------

namespace {

enum class FieldType { Int32, UInt32, Int64, Bool, Single, Double, String, Object, Pointer };

// Names that match none of the listed types are taken as class names and so as object references.
// A misspelt number type would therefore be treated as a pointer.
FieldType TypeOf(const std::string& type) {
  const char* t = type.c_str();
  if (!strcasecmp(t, "Integer") || !strcasecmp(t, "Int32") || !strcasecmp(t, "Color"))
    return FieldType::Int32;
  if (!strcasecmp(t, "UInt32") || !strcasecmp(t, "UInteger")) return FieldType::UInt32;
  if (!strcasecmp(t, "Int64")) return FieldType::Int64;
  if (!strcasecmp(t, "Boolean")) return FieldType::Bool;
  if (!strcasecmp(t, "Single")) return FieldType::Single;
  if (!strcasecmp(t, "Double")) return FieldType::Double;
  if (!strcasecmp(t, "String")) return FieldType::String;
  if (!strcasecmp(t, "Ptr")) return FieldType::Pointer;
  return FieldType::Object;
}

const PropertyInfo* FindProperty(const ClassInfo* cls, const std::string& name) {
  if (!cls) return nullptr;
  for (const PropertyInfo& p : cls->properties)
    if (SameName(p.name, name)) return &p;
  return nullptr;
}

// Doubles lose their fraction, so 2.9 gives 2; booleans give 1 or 0, and strings, objects and
// empty values give 0.
std::int64_t AsInt(const Value& v) {
  if (auto i = std::get_if<std::int64_t>(&v)) return *i;
  if (auto d = std::get_if<double>(&v)) return std::int64_t(*d);
  if (auto b = std::get_if<bool>(&v)) return *b;
  return 0;
}
double AsDouble(const Value& v) {
  if (auto d = std::get_if<double>(&v)) return *d;
  return double(AsInt(v));
}
// A value of another type gives null, so setting a string property from a number stores a null
// string.
template <class T>
T* AsRef(const Value& v) {
  auto p = std::get_if<T*>(&v);
  return p ? *p : nullptr;
}

}  // namespace

Value Runtime::GetProperty(Object* object, const std::string& name, bool* found) {
  if (found) *found = false;
  if (!object || object->state->dead) return {};
  const PropertyInfo* prop = nullptr;
  const ClassInfo* owner = nullptr;
  // The nearest class that declares the name wins. The owner is kept along with the property
  // because a field offset counts from the data of the declaring class, which may be a superclass
  // of the object's own.
  for (const ClassInfo* c = ClassOf(object); c && !prop; c = FindClass(c->superName)) {
    prop = FindProperty(c, name);
    owner = c;
    if (c->superName.empty()) break;
  }
  if (prop) {
    if (found) *found = true;
    FieldType type = TypeOf(prop->type);
    if (prop->getter == reinterpret_cast<void*>(kDirectAccess)) {
      // For direct access param is a byte offset: owner data at 96 and param 8 give byte 104 of
      // the object. The field is copied out with memcpy, which needs no alignment.
      char* field = reinterpret_cast<char*>(object) + owner->dataOffset + prop->param;
      switch (type) {
        case FieldType::Int32: { std::int32_t v; std::memcpy(&v, field, 4); return std::int64_t(v); }
        case FieldType::UInt32: { std::uint32_t v; std::memcpy(&v, field, 4); return std::int64_t(v); }
        case FieldType::Int64: { std::int64_t v; std::memcpy(&v, field, 8); return v; }
        case FieldType::Bool: return *field != 0;
        case FieldType::Single: { float v; std::memcpy(&v, field, 4); return double(v); }
        case FieldType::Double: { double v; std::memcpy(&v, field, 8); return v; }
        // Takes a reference for the caller, which must unlock the result. Object fields and stored
        // properties below do the same.
        case FieldType::String: { String* s; std::memcpy(&s, field, sizeof s); Lock(s); return s; }
        case FieldType::Pointer: { void* p; std::memcpy(&p, field, sizeof p); return std::int64_t(reinterpret_cast<Word>(p)); }
        case FieldType::Object: { Object* o; std::memcpy(&o, field, sizeof o); Lock(o); return o; }
      }
    }
    // A property without a getter counts as found but gives an empty value, so callers tell it
    // from an unknown name by the flag.
    if (!prop->getter) return {};
    void* g = prop->getter;
    // The declared type selects the function signature, so it must match the getter's real return
    // type. String and object results are passed on as they come, with no Lock added here.
    switch (type) {
      case FieldType::Int32: return std::int64_t(reinterpret_cast<std::int32_t (*)(Object*, Word)>(g)(object, prop->param));
      case FieldType::UInt32: return std::int64_t(reinterpret_cast<std::uint32_t (*)(Object*, Word)>(g)(object, prop->param));
      case FieldType::Int64: return reinterpret_cast<std::int64_t (*)(Object*, Word)>(g)(object, prop->param);
      case FieldType::Bool: return reinterpret_cast<unsigned char (*)(Object*, Word)>(g)(object, prop->param) != 0;
      case FieldType::Single: return double(reinterpret_cast<float (*)(Object*, Word)>(g)(object, prop->param));
      case FieldType::Double: return reinterpret_cast<double (*)(Object*, Word)>(g)(object, prop->param);
      case FieldType::String: return reinterpret_cast<String* (*)(Object*, Word)>(g)(object, prop->param);
      case FieldType::Pointer: return std::int64_t(reinterpret_cast<Word>(reinterpret_cast<void* (*)(Object*, Word)>(g)(object, prop->param)));
      case FieldType::Object: return reinterpret_cast<Object* (*)(Object*, Word)>(g)(object, prop->param);
    }
  }
  ObjectState& state = *object->state;
  // Pictures answer these three names from their state. For other names the flag is reset and the
  // search goes on to the stored properties.
  if (state.kind == kPicture) {
    if (found) *found = true;
    if (SameName(name, "Width")) return std::int64_t(state.width);
    if (SameName(name, "Height")) return std::int64_t(state.height);
    if (SameName(name, "HasAlphaChannel")) return state.alpha;
    if (found) *found = false;
  }
  auto it = state.props.find(name);
  if (it == state.props.end()) {
    // Exceptions have a message and an error number from the start.
    if (IsA(object, "RuntimeException") && (SameName(name, "Message") || SameName(name, "ErrorNumber"))) {
      if (found) *found = true;
      // Gives the defaults of an exception on which nothing was set: no message and number 0. They
      // aren't stored.
      return SameName(name, "Message") ? Value(static_cast<String*>(nullptr)) : Value(std::int64_t(0));
    }
    return {};
  }
  if (found) *found = true;
  if (auto s = std::get_if<String*>(&it->second)) Lock(*s);
  if (auto o = std::get_if<Object*>(&it->second)) Lock(*o);
  return it->second;
}

Value Runtime::GetSharedProperty(const std::string& className, const std::string& name, bool* found) {
  if (found) *found = false;
  const ClassInfo* cls = FindClass(className);
  if (!cls) return {};
  // Looks only at the named class, not at its superclasses. Shared getters take no arguments, as
  // there is neither an object nor a param to pass.
  for (const PropertyInfo& prop : cls->sharedProperties) {
    if (!SameName(prop.name, name)) continue;
    if (found) *found = true;
    // A class has no instance data to read directly.
    if (!prop.getter || prop.getter == reinterpret_cast<void*>(kDirectAccess)) return {};
    void* g = prop.getter;
    switch (TypeOf(prop.type)) {
      case FieldType::Int32: return std::int64_t(reinterpret_cast<std::int32_t (*)()>(g)());
      case FieldType::UInt32: return std::int64_t(reinterpret_cast<std::uint32_t (*)()>(g)());
      case FieldType::Int64: return reinterpret_cast<std::int64_t (*)()>(g)();
      case FieldType::Bool: return reinterpret_cast<unsigned char (*)()>(g)() != 0;
      case FieldType::Single: return double(reinterpret_cast<float (*)()>(g)());
      case FieldType::Double: return reinterpret_cast<double (*)()>(g)();
      case FieldType::String: return reinterpret_cast<String* (*)()>(g)();
      case FieldType::Pointer: return std::int64_t(reinterpret_cast<Word>(reinterpret_cast<void* (*)()>(g)()));
      case FieldType::Object: return reinterpret_cast<Object* (*)()>(g)();
    }
  }
  return {};
}

bool Runtime::SetProperty(Object* object, const std::string& name, const Value& value) {
  if (!object || object->state->dead) return false;
  const PropertyInfo* prop = nullptr;
  const ClassInfo* owner = nullptr;
  for (const ClassInfo* c = ClassOf(object); c && !prop; c = FindClass(c->superName)) {
    prop = FindProperty(c, name);
    owner = c;
    if (c->superName.empty()) break;
  }
  if (prop) {
    FieldType type = TypeOf(prop->type);
    if (prop->setter == reinterpret_cast<void*>(kDirectAccess)) {
      char* field = reinterpret_cast<char*>(object) + owner->dataOffset + prop->param;
      switch (type) {
        // Signed and unsigned fields share a case because the same 32 bits are stored either way;
        // only GetProperty reads them differently.
        case FieldType::Int32: case FieldType::UInt32: { auto v = std::int32_t(AsInt(value)); std::memcpy(field, &v, 4); break; }
        case FieldType::Int64: { auto v = AsInt(value); std::memcpy(field, &v, 8); break; }
        case FieldType::Bool: *field = AsInt(value) != 0; break;
        case FieldType::Single: { auto v = float(AsDouble(value)); std::memcpy(field, &v, 4); break; }
        case FieldType::Double: { auto v = AsDouble(value); std::memcpy(field, &v, 8); break; }
        case FieldType::String: {
          String* old; std::memcpy(&old, field, sizeof old);
          // The order matters. Locking first keeps a value alive when it is assigned to the field
          // that already holds its last reference, and releasing the old one last means the field
          // never points at something released.
          String* s = AsRef<String>(value); Lock(s); std::memcpy(field, &s, sizeof s); Unlock(old); break;
        }
        case FieldType::Object: {
          Object* old; std::memcpy(&old, field, sizeof old);
          Object* o = AsRef<Object>(value); Lock(o); std::memcpy(field, &o, sizeof o); Unlock(old); break;
        }
        case FieldType::Pointer: { auto p = reinterpret_cast<void*>(Word(AsInt(value))); std::memcpy(field, &p, sizeof p); break; }
      }
      return true;
    }
    // No setter means the property is read-only, and false reports that.
    if (!prop->setter) return false;
    void* s = prop->setter;
    switch (type) {
      // The setter gets string and object values without an extra reference from here.
      case FieldType::Int32: case FieldType::UInt32: reinterpret_cast<void (*)(Object*, Word, std::int32_t)>(s)(object, prop->param, std::int32_t(AsInt(value))); break;
      case FieldType::Int64: reinterpret_cast<void (*)(Object*, Word, std::int64_t)>(s)(object, prop->param, AsInt(value)); break;
      case FieldType::Bool: reinterpret_cast<void (*)(Object*, Word, unsigned char)>(s)(object, prop->param, AsInt(value) != 0); break;
      case FieldType::Single: reinterpret_cast<void (*)(Object*, Word, float)>(s)(object, prop->param, float(AsDouble(value))); break;
      case FieldType::Double: reinterpret_cast<void (*)(Object*, Word, double)>(s)(object, prop->param, AsDouble(value)); break;
      case FieldType::String: reinterpret_cast<void (*)(Object*, Word, String*)>(s)(object, prop->param, AsRef<String>(value)); break;
      case FieldType::Object: reinterpret_cast<void (*)(Object*, Word, Object*)>(s)(object, prop->param, AsRef<Object>(value)); break;
      case FieldType::Pointer: reinterpret_cast<void (*)(Object*, Word, void*)>(s)(object, prop->param, reinterpret_cast<void*>(Word(AsInt(value)))); break;
    }
    return true;
  }
  if (object->state->kind != kHostInstance && object->state->kind != kPluginInstance) return false;
  // Apart from declared properties, only the message and error number of exceptions can be stored.
  // Other names fail, so a misspelt property isn't silently created.
  if (!IsA(object, "RuntimeException") ||
      !(SameName(name, "Message") || SameName(name, "ErrorNumber")))
    return false;
  if (auto s = std::get_if<String*>(&value)) Lock(*s);
  if (auto o = std::get_if<Object*>(&value)) Lock(*o);
  auto it = object->state->props.find(name);
  if (it != object->state->props.end()) {
    // The old value is copied out and replaced before it is unlocked, because its release can run
    // a destructor that reads this property.
    Value old = it->second;
    it->second = value;
    if (auto s = std::get_if<String*>(&old)) Unlock(*s);
    if (auto o = std::get_if<Object*>(&old)) Unlock(*o);
  } else {
    object->state->props[name] = value;
  }
  return true;
}

// --- exceptions -------------------------------------------------------------

void Runtime::RaiseException(Object* exception) {
  if (!exception) return;
  // Locked before the previous exception is released, so raising the pending exception again can't
  // destroy it. Only the latest one is kept, and pending_ holds one reference of its own.
  Lock(exception);
  if (pending_) Unlock(pending_);
  pending_ = exception;
}

// Drops an exception left over from earlier, so that TakeException afterwards reports only what
// was raised since this call.
void Runtime::BeginCall() {
  if (pending_) Unlock(pending_);
  pending_ = nullptr;
}

std::optional<RaisedException> Runtime::TakeException() {
  if (!pending_) return std::nullopt;
  RaisedException raised;
  raised.className = ClassName(pending_);
  Value message = GetProperty(pending_, "Message");
  if (String* s = AsRef<String>(message)) {
    // The text is copied before the reference that GetProperty added is given back.
    raised.message = Bytes(s);
    Unlock(s);
  }
  raised.errorNumber = AsInt(GetProperty(pending_, "ErrorNumber"));
  // Comes last because the class name, message and number are read from the object, which this may
  // destroy.
  Unlock(pending_);
  pending_ = nullptr;
  return raised;
}

// --- events -----------------------------------------------------------------

void Runtime::AttachEvent(Object* object, const std::string& eventName, void* handler) {
  // Searches from the object's class upwards, so a subclass event hides one of the same name
  // further up. Attaching a second handler to an event replaces the first.
  for (const ClassInfo* c = ClassOf(object); c; c = FindClass(c->superName)) {
    for (const EventInfo& e : c->events) {
      if (SameName(DeclaredName(e.declaration), eventName)) {
        object->state->handlers[e.token] = handler;
        return;
      }
    }
    if (c->superName.empty()) break;
  }
  std::fprintf(stderr, "simhost: no event %s in %s\n", eventName.c_str(), ClassName(object).c_str());
  // An unknown event ends the process, so a misspelt name can't pass for an event that is never
  // raised.
  std::abort();
}

// Null means that no handler is attached or that the object is gone.
void* Runtime::EventHandler(Object* object, Word token) {
  if (!object || object->state->dead) return nullptr;
  auto it = object->state->handlers.find(token);
  return it == object->state->handlers.end() ? nullptr : it->second;
}

// --- host methods by declaration --------------------------------------------

void Runtime::DefineObjectMethod(const std::string& declaration, void* function) {
  // Defining the same declaration again replaces the function.
  objectMethods_[declaration] = function;
}

// The object plays no part in the choice, so the functions check its kind themselves, as the
// picture methods do.
void* Runtime::ObjectMethod(Object* object, const std::string& declaration) const {
  (void)object;
  auto it = objectMethods_.find(declaration);
  return it == objectMethods_.end() ? nullptr : it->second;
}

// --- background tasks -------------------------------------------------------

Word Runtime::AddBackgroundTask(void* procedure, Word period, void* data) {
  // Ids count up and aren't reused after a removal, which lets RunBackgroundTasks recognise a task
  // by its id alone.
  Word id = nextTaskId_++;
  tasks_.push_back({id, procedure, period, data});
  return id;
}

void Runtime::RemoveBackgroundTask(Word id) {
  tasks_.erase(std::remove_if(tasks_.begin(), tasks_.end(), [&](const Task& t) { return t.id == id; }),
               tasks_.end());
}

void Runtime::RunBackgroundTasks() {
  // Tasks may register or remove tasks while they run.
  std::vector<Task> snapshot = tasks_;
  for (const Task& task : snapshot) {
    // Checked again before each call, so a task removed by an earlier one in the same round isn't
    // run with data that may be gone. Tasks added meanwhile wait for the next round, as the
    // snapshot doesn't contain them.
    bool stillThere = std::any_of(tasks_.begin(), tasks_.end(), [&](const Task& t) { return t.id == task.id; });
    if (stillThere) reinterpret_cast<void (*)(void*)>(task.procedure)(task.data);
  }
}

void Runtime::Yield() {
  ++yields_;
  RunBackgroundTasks();
}

// --- bookkeeping --------------------------------------------------------------

std::vector<std::string> Runtime::UnbalancedLocks() const {
  // Starts from the errors noted so far and adds whatever still holds references, so an empty
  // result means that locks and unlocks balanced.
  std::vector<std::string> problems = errors_;
  for (const Object* o : objects_)
    if (!o->state->dead && o != pending_)
      problems.push_back(ClassName(o) + " still holds " + std::to_string(o->refs) + " reference(s)");
  for (const String* s : strings_)
    if (s->refs > 0)
      problems.push_back("string \"" + Bytes(s) + "\" still holds " + std::to_string(s->refs) +
                         " reference(s)");
  return problems;
}

// Counts by the dead flag, because destroyed objects remain in the list until UnloadAll.
std::size_t Runtime::LiveObjects() const {
  return std::size_t(std::count_if(objects_.begin(), objects_.end(),
                                   [](const Object* o) { return !o->state->dead; }));
}

std::size_t Runtime::LiveStrings() const {
  return std::size_t(std::count_if(strings_.begin(), strings_.end(),
                                   [](const String* s) { return s->refs > 0; }));
}

void Runtime::UnloadAll() {
  if (pending_) Unlock(pending_);
  pending_ = nullptr;
  // Objects still alive are destroyed while their plug-in is loaded.
  std::vector<std::string> saved = errors_;
  // Goes by index and rereads the size, because a destructor may create objects; that would
  // invalidate iterators, and the new objects must be destroyed too.
  for (std::size_t i = 0; i < objects_.size(); ++i)
    if (!objects_[i]->state->dead) DestroyObject(objects_[i]);
  errors_ = saved;
  tasks_.clear();
  // Cleared only now because DestroyObject climbs the superclasses through FindClass. The list of
  // borrowed pointers goes before the ClassInfo objects it points to.
  classOrder_.clear();
  classes_.clear();
  // Closed in reverse order of loading, after the last destructor has run, since closing a library
  // can unmap its code.
  for (auto it = libraries_.rbegin(); it != libraries_.rend(); ++it) dlclose(*it);
  libraries_.clear();
  // Memory is freed last, so object pointers held by a caller are invalid after this. The lists
  // are emptied as well, which lets the destructor call UnloadAll again after an explicit call.
  for (Object* o : objects_) {
    delete o->state;
    std::free(o);
  }
  objects_.clear();
  for (String* s : strings_) {
    delete[] s->buffer;
    delete s;
  }
  strings_.clear();
}

}  // namespace simhost
