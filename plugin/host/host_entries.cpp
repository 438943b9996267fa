/*
 * Wraps host functions in typed C++ functions. A wrapper passes its EntryId and arguments to Call,
 * CallVoid, CallBool or an element helper; these get the address from Lookup, which asks
 * PluginResolver by name and keeps what it finds in gCells. When the host lacks an entry, the
 * wrapper does nothing or returns a fixed value, so a missing entry does not stop the caller.
 * ResetEntryCells empties the cache and has to run when the resolver changes, because cached
 * addresses are used without asking again.
 */
#include "host/host_entries.h"

#include <cstring>

#include "host/plugin_state.h"

namespace host {

namespace {

// Every entry of the layer: its name and the name asked for when the host
// lacks the first.
#define HOST_ENTRIES(X)                                                                  \
  X(PluginRegisterClass, nullptr)                                                        \
  X(PluginRegisterBackgroundTask, nullptr)                                               \
  X(PluginUnregisterBackgroundTask, nullptr)                                             \
  X(OMBRLockObject, nullptr)                                                             \
  X(OMBRUnlockObject, nullptr)                                                           \
  X(PluginNewInstance, nullptr)                                                          \
  X(pluginObjectType, nullptr)                                                           \
  X(CreateInstance, nullptr)                                                             \
  X(RuntimeObjectIsa, nullptr)                                                           \
  X(OMBRLoadObjectMethod, nullptr)                                                       \
  X(OMBRLoadGlobalMethod, nullptr)                                                       \
  X(OMBRinRuntime, nullptr)                                                              \
  X(OMBRInDebugMode, nullptr)                                                            \
  X(GetEventInstance, nullptr)                                                           \
  X(OMBRGetStringEncoding, nullptr)                                                      \
  X(OMBRConvertString, nullptr)                                                          \
  X(OMBRSetStringEncoding, nullptr)                                                      \
  X(PluginGetStringData, nullptr)                                                        \
  X(PluginDisposeStringData, nullptr)                                                    \
  X(OMBRBuildString, nullptr)                                                            \
  X(OMBRBuildStringWithEncoding, nullptr)                                                \
  X(OMBRLockString, nullptr)                                                             \
  X(OMBRUnlockString, nullptr)                                                           \
  X(RuntimeAddString, nullptr)                                                           \
  X(RuntimeStringCompare, nullptr)                                                       \
  X(StringGetCString, nullptr)                                                           \
  X(PluginBuildText, nullptr)                                                            \
  X(OMBRGetPropValueBool, nullptr)                                                       \
  X(OMBRGetPropValueInteger, "OMBRGetPropValueInt")                                      \
  X(OMBRGetPropValueDouble, nullptr)                                                     \
  X(OMBRGetPropValueString, nullptr)                                                     \
  X(OMBRGetPropValueObject, nullptr)                                                     \
  X(OMBRGetPropValueColor, "OMBRGetPropValueInt")                                        \
  X(OMBRGetPropValueCurrency, "OMBRGetPropValueInt64")                                   \
  X(OMBRGetPropValueUInteger, "OMBRGetPropValueUInt32")                                  \
  X(OMBRSetPropValueString, nullptr)                                                     \
  X(OMBRSetPropValueInteger, "OMBRSetPropValueInt")                                      \
  X(OMBRSetPropValueDouble, nullptr)                                                     \
  X(OMBRSetPropValueBoolean, nullptr)                                                    \
  X(OMBRSetPropValueObject, nullptr)                                                     \
  X(OMBRSetPropValueColor, "OMBRSetPropValueInt")                                        \
  X(OMBRSetPropValueCurrency, "OMBRSetPropValueInt64")                                   \
  X(OMBRSetPropValueUInteger, "OMBRSetPropValueUInt32")                                  \
  X(RuntimeUBound, nullptr)                                                              \
  X(RuntimeArrayCreateSingleDimBoundedArray, nullptr)                                    \
  X(RuntimeDirectReadStringArray, nullptr)                                               \
  X(RuntimeDirectReadObjectArray, nullptr)                                               \
  X(RuntimeDirectReadIntArray, nullptr)                                                  \
  X(PluginIntegerArrayInsertProc, "RuntimeArrayDirectGetInsertProc")                     \
  X(PluginUInt32ArrayInsertProc, "RuntimeArrayDirectGetInsertProc")                      \
  X(PluginStringArrayInsertProc, "RuntimeArrayDirectGetInsertProc")                      \
  X(PluginObjectArrayInsertProc, "RuntimeArrayDirectGetInsertProc")                      \
  X(PluginIntegerArrayGetProc, "RuntimeArrayDirectGetGetProc")                           \
  X(PluginUInt32ArrayGetProc, "RuntimeArrayDirectGetGetProc")                            \
  X(PluginSingleArrayGetProc, "RuntimeArrayDirectGetGetProc")                            \
  X(PluginDoubleArrayGetProc, "RuntimeArrayDirectGetGetProc")                            \
  X(PluginStringArrayGetProc, "RuntimeArrayDirectGetGetProc")                            \
  X(PluginObjectArrayGetProc, "RuntimeArrayDirectGetGetProc")                            \
  X(PluginSingleArraySetProc, "RuntimeArrayDirectGetSetProc")                            \
  X(PluginDoubleArraySetProc, "RuntimeArrayDirectGetSetProc")                            \
  X(PluginObjectArraySetProc, "RuntimeArrayDirectGetSetProc")                            \
  X(newPicture, nullptr)                                                                 \
  X(OMBRBuildPictureFromBuffer, nullptr)                                                 \
  X(OMBRGetPictureMask, nullptr)                                                         \
  X(OMBRPictureClearCache, nullptr)                                                      \
  X(OMBRDrawPicturePrimitive, nullptr)                                                   \
  X(lockPictureDescription, nullptr)                                                     \
  X(OMBRLockPictureDescription, nullptr)                                                 \
  X(unlockPictureDescription, nullptr)                                                   \
  X(pluginPictureGraphicsGetter, nullptr)                                                \
  X(PluginPictureGetType, nullptr)                                                       \
  X(newMemoryBlock, nullptr)                                                             \
  X(memoryBlockGetPtr, nullptr)                                                          \
  X(memoryBlockGetSize, nullptr)                                                         \
  X(PtrToMemoryBlock, nullptr)                                                           \
  X(OMBRpathFromFolderItem, nullptr)                                                     \
  X(RuntimeRaiseException, nullptr)                                                      \
  X(OMBRYieldToZJ, nullptr)                                                              \
  X(OMBRGetPropValueInt, nullptr)                                                         \
  X(OMBRGetPropValueInt64, nullptr)                                                       \
  X(OMBRGetPropValueUInt64, nullptr)                                                      \
  X(OMBRGetPropValueUInt32, nullptr)                                                      \
  X(OMBRGetPropValueUInt16, nullptr)                                                      \
  X(OMBRGetPropValueInt16, nullptr)                                                       \
  X(OMBRGetPropValueInt8, nullptr)                                                        \
  X(OMBRGetPropValueSingle, nullptr)                                                      \
  X(OMBRSetPropValueInt, nullptr)                                                         \
  X(OMBRSetPropValueInt64, nullptr)                                                       \
  X(OMBRSetPropValueUInt64, nullptr)                                                      \
  X(OMBRSetPropValueUInt32, nullptr)                                                      \
  X(OMBRSetPropValueUInt16, nullptr)                                                      \
  X(OMBRSetPropValueInt16, nullptr)                                                       \
  X(OMBRSetPropValueInt8, nullptr)                                                        \
  X(StringToVariant, nullptr)                                                             \
  X(PtrToVariant, nullptr)                                                                \
  X(Int32ToVariant, nullptr)                                                              \
  X(UInt32ToVariant, nullptr)                                                             \
  X(Int64ToVariant, nullptr)                                                              \
  X(UInt64ToVariant, nullptr)                                                             \
  X(SingleToVariant, nullptr)                                                             \
  X(DoubleToVariant, nullptr)                                                             \
  X(BooleanToVariant, nullptr)                                                            \
  X(IntegerToVariant, "Int32ToVariant")

// One id per line of HOST_ENTRIES, counted from 0, with kEntryCount as the number of entries. The
// ids index both kEntryNames and gCells, which stay in step because the list is the single source.
// A new entry needs one line in the list and a wrapper below.
enum EntryId : int {
#define HOST_ENTRY_ID(name, fallback) k_##name,
  HOST_ENTRIES(HOST_ENTRY_ID)
#undef HOST_ENTRY_ID
  kEntryCount
};

struct EntryName {
  const char* name;
  const char* fallback;
};

// The #name operator turns the identifier from the list into the text sent to the resolver, so the
// spelling in the list, including upper and lower case, has to be the host's own.
const EntryName kEntryNames[kEntryCount] = {
#define HOST_ENTRY_NAME(name, fallback) {#name, fallback},
    HOST_ENTRIES(HOST_ENTRY_NAME)
#undef HOST_ENTRY_NAME
};

// The cache cells, null at load.
void* gCells[kEntryCount];

// The host's LenB method, looked up once: a host without it is not asked
// again on every string.
void* gLenB = nullptr;
// Kept apart from gLenB because a null pointer alone cannot tell a lookup that found nothing from
// one that has not run yet.
bool gLenBLookedUp = false;

// Without a resolver the answer is null, the same as for a name the host does not know, so a call
// made too early takes the missing path instead of jumping through a null pointer.
void* AskResolver(const char* name) { return PluginResolver ? PluginResolver(name) : nullptr; }

// Gives the entry's address, from its cell when known. Only a found address is stored: a missing
// entry leaves the cell null and is asked for again on each call, so it can still appear later, at
// the price of one or two resolver calls every time.
void* Lookup(EntryId id) {
  void*& cell = gCells[id];
  if (!cell) {
    cell = AskResolver(kEntryNames[id].name);
    // The second name shares the cell of the first. On a host without OMBRGetPropValueInteger, for
    // example, that entry's cell gets the address of OMBRGetPropValueInt, and later calls go there
    // directly. The call is made with the same signature either way, so a fallback has to take the
    // same arguments.
    if (!cell && kEntryNames[id].fallback) cell = AskResolver(kEntryNames[id].fallback);
  }
  return cell;
}

// Calls the entry with the arguments, or returns the missing value.
template <class R, class... A>
R Call(EntryId id, R missing, A... args) {
  void* fn = Lookup(id);
  if (!fn) return missing;
  // The function type is built from the result type and the deduced types of the arguments, not
  // from a host declaration. What a wrapper passes therefore has to match the host's signature in
  // width and kind; an int where the host expects a wider word would compile and still make a
  // wrong call.
  return reinterpret_cast<R (*)(A...)>(fn)(args...);
}
template <class... A>
void CallVoid(EntryId id, A... args) {
  if (void* fn = Lookup(id)) reinterpret_cast<void (*)(A...)>(fn)(args...);
}
// Entries answering a one-byte boolean: true when its low 8 bits are set.
template <class... A>
bool CallBool(EntryId id, A... args) {
  // Reading the result as unsigned char drops whatever the host leaves in the rest of the return
  // register: 0x100 counts as false, 0x101 as true. A missing entry also gives false, which
  // callers cannot tell from a false given by the host.
  return Call<unsigned char>(id, 0, args...) != 0;
}

// Two-step element procedures: the entry answers the array's operation.
template <class T>
int InsertElement(EntryId id, HostArray array, HostWord index, T value) {
  // The looked-up entry takes only the array and returns the function that does the insertion.
  // That function is asked for on each call and not cached, since it may differ from one array to
  // the next.
  auto get = reinterpret_cast<void* (*)(HostArray)>(Lookup(id));
  void* op = get ? get(array) : nullptr;
  // 0 means that the entry is missing or has no operation for this array, and nothing was changed.
  // The 1 below means only that the operation was called, because it returns nothing itself.
  if (!op) return 0;
  reinterpret_cast<void (*)(HostArray, HostWord, T)>(op)(array, index, value);
  return 1;
}
template <class T>
int GetElement(EntryId id, HostArray array, HostWord index, T* value) {
  // Same two steps as in InsertElement, but the operation returns the element as its result, so
  // value is written only when both steps succeed and stays untouched otherwise.
  auto get = reinterpret_cast<void* (*)(HostArray)>(Lookup(id));
  void* op = get ? get(array) : nullptr;
  if (!op) return 0;
  T element = reinterpret_cast<T (*)(HostArray, HostWord)>(op)(array, index);
  if (value) *value = element;
  return 1;
}
template <class T>
int SetElement(EntryId id, HostArray array, HostWord index, T value) {
  auto get = reinterpret_cast<void* (*)(HostArray)>(Lookup(id));
  void* op = get ? get(array) : nullptr;
  if (!op) return 0;
  reinterpret_cast<void (*)(HostArray, HostWord, T)>(op)(array, index, value);
  return 1;
}

}  // namespace

// Puts the layer back into its state at load, so the next use of each entry asks the resolver
// again. LenB is cleared together with its flag: with the flag left true, StringGetCString would
// go on without a length function.
void ResetEntryCells() {
  std::memset(gCells, 0, sizeof gCells);
  gLenB = nullptr;
  gLenBLookedUp = false;
}

void PluginRegisterClass(OMBRclassDefinition* d) { CallVoid(k_PluginRegisterClass, d); }
HostWord PluginRegisterBackgroundTask(void (*procedure)(void*), HostWord period, void* data) {
  // Without the entry nothing is registered and the result is -1, so test for it before keeping
  // the id for PluginUnregisterBackgroundTask.
  return Call<HostWord>(k_PluginRegisterBackgroundTask, -1, procedure, period, data);
}
void PluginUnregisterBackgroundTask(HostWord id) { CallVoid(k_PluginUnregisterBackgroundTask, id); }

// Takes one reference on the object, to be given back by one OMBRUnlockObject. Without the host's
// entries both do nothing.
void OMBRLockObject(HostObject o) { CallVoid(k_OMBRLockObject, o); }
void OMBRUnlockObject(HostObject o) { CallVoid(k_OMBRUnlockObject, o); }
HostObject PluginNewInstance(const char* name) {
  return Call<HostObject>(k_PluginNewInstance, nullptr, name);
}
void* pluginObjectType(const char* name) { return Call<void*>(k_pluginObjectType, nullptr, name); }
HostObject CreateInstance(void* classRef) {
  // Lets the result of pluginObjectType be passed straight in: a class that was not found gives
  // null here without a call to the host.
  if (!classRef) return nullptr;
  return Call<HostObject>(k_CreateInstance, nullptr, classRef);
}
bool RuntimeObjectIsa(HostObject o, void* classRef) { return CallBool(k_RuntimeObjectIsa, o, classRef); }
void* OMBRLoadObjectMethod(HostObject o, const char* declaration) {
  return Call<void*>(k_OMBRLoadObjectMethod, nullptr, o, declaration);
}
void* OMBRLoadGlobalMethod(const char* declaration) {
  // The cast is needed because a bare nullptr would be deduced as std::nullptr_t and change the
  // function type built in Call; the host gets a null pointer in the place where
  // OMBRLoadObjectMethod passes its object.
  return Call<void*>(k_OMBRLoadGlobalMethod, nullptr, static_cast<void*>(nullptr), declaration);
}
bool OMBRinRuntime() { return CallBool(k_OMBRinRuntime); }
bool OMBRInDebugMode() { return CallBool(k_OMBRInDebugMode); }

void* GetEventInstance(HostObject o, OMBRevent* event) {
  if (!event) return nullptr;
  const HostWord* entry = reinterpret_cast<const HostWord*>(event);
  // On interface 9 the host knows the event by the copy of its entry that
  // registration made; the static entry points at that copy.
  if (PluginInterfaceVersion == 9) {
    // On this interface word 1 of the static entry holds an address, not the value the host wants;
    // a null there ends the call, since there is no copy to read.
    entry = reinterpret_cast<const HostWord*>(entry[1]);
    if (!entry) return nullptr;
  }
  // On interface 9 this is word 1 of the copy, on other interfaces word 1 of the static entry
  // itself.
  return Call<void*>(k_GetEventInstance, nullptr, o, entry[1]);
}

std::uint32_t OMBRGetStringEncoding(HostString s) {
  return Call<std::uint32_t>(k_OMBRGetStringEncoding, 0u, s);
}
HostString OMBRConvertString(HostString s, std::uint32_t encoding) {
  return Call<HostString>(k_OMBRConvertString, nullptr, s, encoding);
}
void OMBRSetStringEncoding(HostString s, std::uint32_t encoding) {
  CallVoid(k_OMBRSetStringEncoding, s, encoding);
}
// After true the caller hands the filled record to PluginDisposeStringData when done with it. On a
// host without the entry the result is false and the record keeps whatever it held, so its fields
// are to be read only after true.
bool PluginGetStringData(HostString s, std::uint32_t encoding, HostStringData* data) {
  return CallBool(k_PluginGetStringData, s, encoding, data);
}
void PluginDisposeStringData(HostStringData* data) { CallVoid(k_PluginDisposeStringData, data); }
HostString OMBRBuildString(const char* text, int length) {
  return Call<HostString>(k_OMBRBuildString, nullptr, text, length);
}
HostString OMBRBuildStringWithEncoding(const char* text, int length, std::uint32_t encoding) {
  return Call<HostString>(k_OMBRBuildStringWithEncoding, nullptr, text, length, encoding);
}
void OMBRLockString(HostString s) { CallVoid(k_OMBRLockString, s); }
void OMBRUnlockString(HostString s) { CallVoid(k_OMBRUnlockString, s); }
HostString RuntimeAddString(HostString a, HostString b) {
  return Call<HostString>(k_RuntimeAddString, nullptr, a, b);
}
int RuntimeStringCompare(HostString a, HostString b) {
  return Call<int>(k_RuntimeStringCompare, 0, a, b);
}
const char* StringGetCString(HostString s, std::int64_t* length) {
  // Returns before the LenB lookup, so a null string neither uses up the single lookup nor touches
  // length.
  if (!s) return nullptr;
  // The byte length comes from the host's LenB, resolved once.
  if (!gLenBLookedUp) {
    gLenB = OMBRLoadGlobalMethod("LenB( s as string ) as integer");
    gLenBLookedUp = true;
  }
  auto text = Call<const char*>(k_StringGetCString, static_cast<const char*>(nullptr), s);
  // length is written only when there is text, the host has LenB and the caller asked for it;
  // otherwise it keeps its old value, so the caller should set it first. LenB answers in 32 bits,
  // which are widened to the 64 bits of length.
  if (text && gLenB && length) *length = reinterpret_cast<std::int32_t (*)(HostString)>(gLenB)(s);
  return text;
}

bool OMBRGetPropValueBool(HostObject o, const char* name, bool* value) {
  // The host gets a byte of its own to write to, and the bool is set from it, which turns any
  // nonzero byte into true.
  unsigned char cell = 0;
  bool found = CallBool(k_OMBRGetPropValueBool, o, name, &cell);
  // Written whether or not the property was found: cell starts at 0, so value becomes false unless
  // the host changed the byte. The other getters hand value to the host and do not touch it
  // themselves.
  if (value) *value = cell != 0;
  return found;
}
// The pointer goes to the host as it is. After false, which also comes from a host with neither
// the entry nor its fallback, value may hold nothing new, so the caller sets a default first.
bool OMBRGetPropValueInteger(HostObject o, const char* name, std::int32_t* value) {
  return CallBool(k_OMBRGetPropValueInteger, o, name, value);
}
bool OMBRGetPropValueDouble(HostObject o, const char* name, double* value) {
  return CallBool(k_OMBRGetPropValueDouble, o, name, value);
}
bool OMBRGetPropValueString(HostObject o, const char* name, HostString* value) {
  return CallBool(k_OMBRGetPropValueString, o, name, value);
}
bool OMBRGetPropValueObject(HostObject o, const char* name, HostObject* value) {
  return CallBool(k_OMBRGetPropValueObject, o, name, value);
}
bool OMBRSetPropValueString(HostObject o, const char* name, HostString value) {
  return CallBool(k_OMBRSetPropValueString, o, name, value);
}
bool OMBRSetPropValueInteger(HostObject o, const char* name, std::int32_t value) {
  return CallBool(k_OMBRSetPropValueInteger, o, name, value);
}
bool OMBRSetPropValueDouble(HostObject o, const char* name, double value) {
  return CallBool(k_OMBRSetPropValueDouble, o, name, value);
}
bool OMBRSetPropValueBoolean(HostObject o, const char* name, bool value) {
  // Passed as one byte, 0 or 1, to match the byte that the getter reads.
  return CallBool(k_OMBRSetPropValueBoolean, o, name, static_cast<unsigned char>(value));
}
bool OMBRSetPropValueObject(HostObject o, const char* name, HostObject value) {
  return CallBool(k_OMBRSetPropValueObject, o, name, value);
}

HostWord RuntimeUBound(HostArray a) { return Call<HostWord>(k_RuntimeUBound, 0, a); }
HostArray RuntimeArrayCreateSingleDimBoundedArray(int type, HostWord upperBound) {
  return Call<HostArray>(k_RuntimeArrayCreateSingleDimBoundedArray, nullptr, type, upperBound);
}
HostString RuntimeDirectReadStringArray(HostArray a, HostWord index) {
  return Call<HostString>(k_RuntimeDirectReadStringArray, nullptr, a, index);
}
HostObject RuntimeDirectReadObjectArray(HostArray a, HostWord index) {
  return Call<HostObject>(k_RuntimeDirectReadObjectArray, nullptr, a, index);
}
std::int32_t RuntimeDirectReadIntArray(HostArray a, HostWord index) {
  return Call<std::int32_t>(k_RuntimeDirectReadIntArray, 0, a, index);
}
// The element wrappers from here on differ only in id and value type, which select the
// instantiation of the helper. Neither they nor the helpers check the index, so the caller does
// that; the result is 1 when the operation was called and 0 when it was not found.
int PluginIntegerArrayInsertProc(HostArray a, HostWord i, std::int32_t v) {
  return InsertElement(k_PluginIntegerArrayInsertProc, a, i, v);
}
int PluginUInt32ArrayInsertProc(HostArray a, HostWord i, std::uint32_t v) {
  return InsertElement(k_PluginUInt32ArrayInsertProc, a, i, v);
}
int PluginStringArrayInsertProc(HostArray a, HostWord i, HostString v) {
  return InsertElement(k_PluginStringArrayInsertProc, a, i, v);
}
int PluginObjectArrayInsertProc(HostArray a, HostWord i, HostObject v) {
  return InsertElement(k_PluginObjectArrayInsertProc, a, i, v);
}
int PluginIntegerArrayGetProc(HostArray a, HostWord i, std::int32_t* v) {
  return GetElement(k_PluginIntegerArrayGetProc, a, i, v);
}
int PluginUInt32ArrayGetProc(HostArray a, HostWord i, std::uint32_t* v) {
  return GetElement(k_PluginUInt32ArrayGetProc, a, i, v);
}
int PluginSingleArrayGetProc(HostArray a, HostWord i, float* v) {
  return GetElement(k_PluginSingleArrayGetProc, a, i, v);
}
int PluginDoubleArrayGetProc(HostArray a, HostWord i, double* v) {
  return GetElement(k_PluginDoubleArrayGetProc, a, i, v);
}
int PluginStringArrayGetProc(HostArray a, HostWord i, HostString* v) {
  return GetElement(k_PluginStringArrayGetProc, a, i, v);
}
int PluginObjectArrayGetProc(HostArray a, HostWord i, HostObject* v) {
  return GetElement(k_PluginObjectArrayGetProc, a, i, v);
}
int PluginSingleArraySetProc(HostArray a, HostWord i, float v) {
  return SetElement(k_PluginSingleArraySetProc, a, i, v);
}
int PluginDoubleArraySetProc(HostArray a, HostWord i, double v) {
  return SetElement(k_PluginDoubleArraySetProc, a, i, v);
}
// Any locking of v is left to the host's operation; this wrapper takes and gives back no
// reference.
int PluginObjectArraySetProc(HostArray a, HostWord i, HostObject v) {
  return SetElement(k_PluginObjectArraySetProc, a, i, v);
}

HostString PluginBuildText(const char* text, int length, const char* charset) {
  return Call<HostString>(k_PluginBuildText, nullptr, text, length, charset);
}

HostPicture newPicture(HostWord width, HostWord height, HostWord depth) {
  return Call<HostPicture>(k_newPicture, nullptr, width, height, depth);
}
HostPicture OMBRBuildPictureFromBuffer(HostWord width, HostWord height, HostWord pixelType, const void* buffer,
                                       HostWord rowBytes) {
  return Call<HostPicture>(k_OMBRBuildPictureFromBuffer, nullptr, width, height, pixelType, buffer, rowBytes);
}
HostPicture OMBRGetPictureMask(HostPicture p, bool create) {
  return Call<HostPicture>(k_OMBRGetPictureMask, nullptr, p, static_cast<unsigned char>(create));
}
void OMBRPictureClearCache(HostPicture p) { CallVoid(k_OMBRPictureClearCache, p); }
void OMBRDrawPicturePrimitive(HostGraphics g, HostPicture p, const void* rect, int flags) {
  CallVoid(k_OMBRDrawPicturePrimitive, g, p, rect, flags);
}
bool lockPictureDescription(HostPicture p, HostPictureDescription* d) {
  return CallBool(k_lockPictureDescription, p, d);
}
// Sends kind as a third argument, so it is a different host function and not a second name for
// lockPictureDescription; neither stands in for the other when one is missing.
bool OMBRLockPictureDescription(HostPicture p, HostPictureDescription* d, HostWord kind) {
  return CallBool(k_OMBRLockPictureDescription, p, d, kind);
}
void unlockPictureDescription(HostPicture p) { CallVoid(k_unlockPictureDescription, p); }
HostGraphics pluginPictureGraphicsGetter(HostPicture p) {
  return Call<HostGraphics>(k_pluginPictureGraphicsGetter, nullptr, p);
}
// A host without the entry gives 2 for each picture; the other missing values in this layer are 0,
// null, false or -1.
int PluginPictureGetType(HostPicture p) { return Call<int>(k_PluginPictureGetType, 2, p); }

HostMemoryBlock newMemoryBlock(int size) {
  return Call<HostMemoryBlock>(k_newMemoryBlock, nullptr, size);
}
void* memoryBlockGetPtr(HostMemoryBlock b) { return Call<void*>(k_memoryBlockGetPtr, nullptr, b); }
HostWord memoryBlockGetSize(HostMemoryBlock b) { return Call<HostWord>(k_memoryBlockGetSize, 0, b); }
HostMemoryBlock PtrToMemoryBlock(void* p) {
  return Call<HostMemoryBlock>(k_PtrToMemoryBlock, nullptr, p);
}
// The caller gives the returned string back with OMBRUnlockString, as FolderItemPath::Build does.
HostString OMBRpathFromFolderItem(HostFolderItem item) {
  return Call<HostString>(k_OMBRpathFromFolderItem, nullptr, item);
}

void RuntimeRaiseException(HostObject e) { CallVoid(k_RuntimeRaiseException, e); }
void OMBRYieldToZJ() { CallVoid(k_OMBRYieldToZJ); }

// A host without this entry is asked for Int32ToVariant, so this and the function of that name can
// end up at the same address, each with its own cell.
HostObject IntegerToVariant(std::int32_t value) {
  return Call<HostObject>(k_IntegerToVariant, nullptr, value);
}
HostObject StringToVariant(HostString v) { return Call<HostObject>(k_StringToVariant, nullptr, v); }
HostObject PtrToVariant(void* v) { return Call<HostObject>(k_PtrToVariant, nullptr, v); }
HostObject Int32ToVariant(std::int32_t v) { return Call<HostObject>(k_Int32ToVariant, nullptr, v); }
HostObject UInt32ToVariant(std::uint32_t v) { return Call<HostObject>(k_UInt32ToVariant, nullptr, v); }
HostObject Int64ToVariant(std::int64_t v) { return Call<HostObject>(k_Int64ToVariant, nullptr, v); }
HostObject UInt64ToVariant(std::uint64_t v) { return Call<HostObject>(k_UInt64ToVariant, nullptr, v); }
// The value goes over as a real float. The cast in Call gives the function a full parameter list,
// so there is no widening to double as in a call without one.
HostObject SingleToVariant(float v) { return Call<HostObject>(k_SingleToVariant, nullptr, v); }
HostObject DoubleToVariant(double v) { return Call<HostObject>(k_DoubleToVariant, nullptr, v); }
HostObject BooleanToVariant(bool v) {
  return Call<HostObject>(k_BooleanToVariant, nullptr, static_cast<unsigned char>(v));
}

// From here on the property functions come one per value type. The host writes through v, so the
// variable behind it has to be as wide as the type in the name: an 8-byte result written into a
// 4-byte variable would overwrite its neighbour.
bool OMBRGetPropValueInt(HostObject o, const char* n, std::int32_t* v) { return CallBool(k_OMBRGetPropValueInt, o, n, v); }
bool OMBRGetPropValueInt64(HostObject o, const char* n, std::int64_t* v) { return CallBool(k_OMBRGetPropValueInt64, o, n, v); }
bool OMBRGetPropValueUInt64(HostObject o, const char* n, std::uint64_t* v) { return CallBool(k_OMBRGetPropValueUInt64, o, n, v); }
bool OMBRGetPropValueUInt32(HostObject o, const char* n, std::uint32_t* v) { return CallBool(k_OMBRGetPropValueUInt32, o, n, v); }
bool OMBRGetPropValueUInt16(HostObject o, const char* n, std::uint16_t* v) { return CallBool(k_OMBRGetPropValueUInt16, o, n, v); }
bool OMBRGetPropValueInt16(HostObject o, const char* n, std::int16_t* v) { return CallBool(k_OMBRGetPropValueInt16, o, n, v); }
bool OMBRGetPropValueInt8(HostObject o, const char* n, std::int8_t* v) { return CallBool(k_OMBRGetPropValueInt8, o, n, v); }
bool OMBRGetPropValueSingle(HostObject o, const char* n, float* v) { return CallBool(k_OMBRGetPropValueSingle, o, n, v); }
// Colours travel as 32-bit integers, which is why the integer getter can serve as second name for
// this entry.
bool OMBRGetPropValueColor(HostObject o, const char* n, std::int32_t* v) { return CallBool(k_OMBRGetPropValueColor, o, n, v); }
// A currency value is handed over as the raw 64-bit integer; no scaling takes place here, so that
// is the caller's part.
bool OMBRGetPropValueCurrency(HostObject o, const char* n, std::int64_t* v) { return CallBool(k_OMBRGetPropValueCurrency, o, n, v); }
bool OMBRGetPropValueUInteger(HostObject o, const char* n, std::uint32_t* v) { return CallBool(k_OMBRGetPropValueUInteger, o, n, v); }
bool OMBRSetPropValueInt(HostObject o, const char* n, std::int32_t v) { return CallBool(k_OMBRSetPropValueInt, o, n, v); }
bool OMBRSetPropValueInt64(HostObject o, const char* n, std::int64_t v) { return CallBool(k_OMBRSetPropValueInt64, o, n, v); }
bool OMBRSetPropValueUInt64(HostObject o, const char* n, std::uint64_t v) { return CallBool(k_OMBRSetPropValueUInt64, o, n, v); }
bool OMBRSetPropValueUInt32(HostObject o, const char* n, std::uint32_t v) { return CallBool(k_OMBRSetPropValueUInt32, o, n, v); }
// Widened to 32 bits before the call, so the host's function is called with a 32-bit parameter:
// 65535 arrives as 0x0000FFFF. The unsigned type keeps the upper half zero.
bool OMBRSetPropValueUInt16(HostObject o, const char* n, std::uint16_t v) { return CallBool(k_OMBRSetPropValueUInt16, o, n, std::uint32_t(v)); }
// Widened with its sign: -2 arrives as 0xFFFFFFFE, so a host reading 32 bits still sees -2. The
// 8-bit setter below does the same.
bool OMBRSetPropValueInt16(HostObject o, const char* n, std::int16_t v) { return CallBool(k_OMBRSetPropValueInt16, o, n, std::int32_t(v)); }
bool OMBRSetPropValueInt8(HostObject o, const char* n, std::int8_t v) { return CallBool(k_OMBRSetPropValueInt8, o, n, std::int32_t(v)); }
bool OMBRSetPropValueColor(HostObject o, const char* n, std::int32_t v) { return CallBool(k_OMBRSetPropValueColor, o, n, v); }
bool OMBRSetPropValueCurrency(HostObject o, const char* n, std::int64_t v) { return CallBool(k_OMBRSetPropValueCurrency, o, n, v); }
bool OMBRSetPropValueUInteger(HostObject o, const char* n, std::uint32_t v) { return CallBool(k_OMBRSetPropValueUInteger, o, n, v); }

}  // namespace host
