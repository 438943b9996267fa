#pragma once
// The simulated host runtime. One Runtime stands for one running host
// process: it loads plug-in files, answers their entry-point lookups, keeps
// the class registry, objects, strings, arrays, pictures, memory blocks,
// folder items, events, background tasks and the pending exception of the
// running call. Tests and examples drive plug-ins through it.
//
// Only one Runtime is active at a time (plug-in entry points are plain C
// functions without a context argument); it becomes current on
// construction.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "simhost/records.h"

namespace simhost {

class EntryTable;

// The name part of a method or event declaration.
std::string DeclaredName(const std::string& declaration);

// A registered plug-in class as the host understood its record.
struct PropertyInfo {
  std::string name, type;
  Word flags = 0;
  void* getter = nullptr;  // or kDirectAccess
  void* setter = nullptr;
  Word param = 0;
};
struct MethodInfo {
  void* function = nullptr;
  std::string declaration;
  Word flags = 0;
};
struct EventInfo {
  std::string declaration;
  Word token = 0;  // what the host stored in the entry's host word
};
struct ConstantInfo {
  std::string declaration;
  Word value = 0;
};
struct ClassInfo {
  const void* record = nullptr;  // the record as registered
  int interfaceVersion = 0;      // word 0 of the record at registration
  std::string name, superName;
  Word dataSize = 0, dataOffset = 0, flags = 0;
  void* constructor = nullptr;
  void* destructor = nullptr;
  std::vector<PropertyInfo> properties, sharedProperties;
  std::vector<MethodInfo> methods, sharedMethods;
  std::vector<EventInfo> events;
  std::vector<ConstantInfo> constants;
  std::size_t methodEntryBytes = 0;  // distance between method entries
};

using Value = std::variant<std::monostate, std::int64_t, double, bool, String*, Object*>;

// The pending exception of a plug-in call, as the host sees it.
struct RaisedException {
  std::string className;
  std::string message;
  std::int64_t errorNumber = 0;
};

// Ways the host hands out UTF-16 data, to exercise the plug-in's handling
// of byte-order marks.
enum class Utf16Delivery { Plain, WithMark, Swapped };

class Runtime {
 public:
  Runtime();
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;
  static Runtime* Current();
  // The resolver handed to plug-ins; it answers for the current runtime.
  using ResolverFunction = void* (*)(const char* name);
  static ResolverFunction Resolver();

  // --- host configuration -------------------------------------------------
  void SetVersion(double version) { version_ = version; }
  double Version() const { return version_; }
  // Hidden entries resolve to null until shown again.
  void HideEntry(const std::string& name) { hidden_.insert(name); }
  void ShowEntry(const std::string& name) { hidden_.erase(name); }
  void HideAllEntries(bool hide) { hideAll_ = hide; }
  void ShowAllEntries() {
    hidden_.clear();
    hideAll_ = false;
  }
  // Adds or replaces an entry point (files of the host add theirs through
  // their own registration function, see entry_table.h).
  void DefineEntry(const std::string& name, void* function);
  void* Resolve(const char* name);
  // How often the resolver was asked for an entry name.
  int LookupCount(const std::string& name) const;
  // Host-language classes the host offers (exceptions, Application...).
  void AddHostClass(const std::string& name, const std::string& superName = "");
  void RemoveHostClass(const std::string& name);
  bool HasClass(const std::string& name) const;

  // --- plug-ins -----------------------------------------------------------
  // Loads a plug-in file and runs its entry; false with a message on failure.
  bool LoadPlugin(const std::string& path, std::string* error = nullptr);
  int AnnouncedInterfaceVersion() const { return announcedVersion_; }
  void AnnounceInterfaceVersion(int version) { announcedVersion_ = version; }
  const std::vector<ClassInfo*>& Classes() const { return classOrder_; }
  const ClassInfo* FindClass(const std::string& name) const;
  // Registers a class record (the "PluginRegisterClass" entry).
  void RegisterClass(void* record);

  // --- objects ------------------------------------------------------------
  // A new instance holding one reference; null for an unknown class.
  Object* NewInstance(const std::string& className);
  // A new instance of a program's subclass that implements events: their
  // handlers (event name, function) are in place when the constructors run.
  Object* NewInstanceWithEvents(const std::string& className,
                                const std::vector<std::pair<std::string, void*>>& handlers);
  void Lock(Object* object);
  void Unlock(Object* object);
  int RefCount(const Object* object) const { return object ? int(object->refs) : 0; }
  std::string ClassName(const Object* object) const;
  bool IsA(const Object* object, const std::string& className) const;
  // The instance data of a plug-in object of the given class.
  void* InstanceData(Object* object, const std::string& className) const;

  // Calls a method by its declaration: exact, or by name as a BASIC-like
  // host's compiler picks among overloads, by the type of each argument
  // (kind, object class, array element type) with the fewest conversions.
  // A call that no overload takes, or that two take equally well, reaches
  // no function: the host raises a TypeMismatchException and the call
  // gives its zero result.
  template <class R, class... A>
  R Call(Object* object, const std::string& declaration, A... args) {
    static const char kinds[] = {ArgumentKind<A>()..., '\0'};
    const Object* const objects[] = {ObjectArgument(args)..., nullptr};
    std::string refusal;
    void* function = ChooseMethod(object, declaration, kinds, objects, &refusal);
    BeginCall();
    if (!function) {
      RefuseCall(declaration, refusal);
      return R();
    }
    return reinterpret_cast<R (*)(Object*, A...)>(function)(object, args...);
  }
  template <class R, class... A>
  R CallShared(const std::string& className, const std::string& declaration, A... args) {
    static const char kinds[] = {ArgumentKind<A>()..., '\0'};
    const Object* const objects[] = {ObjectArgument(args)..., nullptr};
    std::string refusal;
    void* function = ChooseSharedMethod(className, declaration, kinds, objects, &refusal);
    BeginCall();
    if (!function) {
      RefuseCall(declaration, refusal);
      return R();
    }
    return reinterpret_cast<R (*)(A...)>(function)(args...);
  }
  // What kind of host value a call's argument of type T is: 'i' integer,
  // 'f' floating point, 'b' boolean, 's' string, 'o' object (also arrays and
  // nil), 'r' the address of a variable (byref), '?' anything else.
  template <class T>
  static constexpr char ArgumentKind() {
    if constexpr (std::is_same_v<T, bool>) return 'b';
    else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) return 'i';
    else if constexpr (std::is_floating_point_v<T>) return 'f';
    else if constexpr (std::is_same_v<T, String*>) return 's';
    else if constexpr (std::is_same_v<T, Object*> || std::is_null_pointer_v<T>) return 'o';
    else if constexpr (std::is_pointer_v<T>) return 'r';
    else return '?';
  }
  // The object an argument passes (its class and array type take part in
  // the choice); null for nil and for other arguments.
  template <class T>
  static const Object* ObjectArgument(const T& argument) {
    if constexpr (std::is_same_v<T, Object*>) return argument;
    else return nullptr;
  }
  // The function a call by declaration reaches (argumentKinds: one
  // ArgumentKind letter per argument, null when unknown); null when none
  // does, which aborts the test unless mayFail.
  void* MethodFunction(Object* object, const std::string& declaration, bool mayFail,
                       const char* argumentKinds = nullptr);
  void* SharedMethodFunction(const std::string& className, const std::string& declaration);

  // Properties of plug-in objects (through the registered accessors) and of
  // host objects (exceptions, pictures...).
  Value GetProperty(Object* object, const std::string& name, bool* found = nullptr);
  bool SetProperty(Object* object, const std::string& name, const Value& value);
  // Shared (class) properties; their getters take no arguments.
  Value GetSharedProperty(const std::string& className, const std::string& name,
                          bool* found = nullptr);

  // --- exceptions ---------------------------------------------------------
  void RaiseException(Object* exception);
  bool HasPendingException() const { return pending_ != nullptr; }
  // The pending exception, cleared; nullopt when none.
  std::optional<RaisedException> TakeException();
  // Clears the pending exception before a call.
  void BeginCall();

  // --- events -------------------------------------------------------------
  // Attaches a handler for the event named by its declaration's name.
  void AttachEvent(Object* object, const std::string& eventName, void* handler);
  void* EventHandler(Object* object, Word token);

  // --- strings ------------------------------------------------------------
  String* NewString(const std::string& bytes, std::uint32_t encoding);
  String* NewString(const void* bytes, std::size_t length, std::uint32_t encoding);
  void Lock(String* string);
  void Unlock(String* string);
  int RefCount(const String* string) const { return string ? int(string->refs) : 0; }
  static std::string Bytes(const String* string);
  // The string's text converted into an encoding ("?" for what it cannot hold).
  std::string Convert(const String* string, std::uint32_t encoding) const;
  void SetUtf16Delivery(Utf16Delivery delivery) { utf16Delivery_ = delivery; }
  Utf16Delivery utf16Delivery() const { return utf16Delivery_; }
  // When set, converted string data is followed by a non-zero byte, so that
  // plug-ins must terminate it themselves.
  void SetUnterminatedStringData(bool on) { unterminatedData_ = on; }
  bool unterminatedStringData() const { return unterminatedData_; }
  // When set, the entries that build strings (OMBRBuildString and
  // OMBRBuildStringWithEncoding) throw std::bad_alloc on every call, as a
  // host that keeps running out of memory.
  void SetStringBuildsThrow(bool on) { stringBuildsThrow_ = on; }
  bool stringBuildsThrow() const { return stringBuildsThrow_; }
  // Number of string data records handed out and not yet given back.
  int OpenStringData() const { return openStringData_; }
  void CountStringData(int delta) { openStringData_ += delta; }

  // --- arrays -------------------------------------------------------------
  // A new array with upperBound + 1 zeroed elements.
  Object* NewArray(int elementType, std::int64_t upperBound);
  int ArrayType(const Object* array) const;
  std::int64_t UBound(const Object* array) const;
  void* ArrayElement(Object* array, std::int64_t index);  // null when out of range
  bool ArrayInsert(Object* array, std::int64_t index, const void* value);
  template <class T>
  T ArrayGet(Object* array, std::int64_t index) {
    void* p = ArrayElement(array, index);
    return p ? *static_cast<T*>(p) : T();
  }
  template <class T>
  void ArrayAppend(Object* array, T value) { ArrayInsert(array, UBound(array) + 1, &value); }

  // --- pictures, memory blocks, folder items, graphics --------------------
  Object* NewPicture(int width, int height, bool alpha = false);
  // A desktop host offers pictures as cairo drawing contexts (description
  // kind 12) when the cairo library is present; a console host only as host
  // bitmaps (kind 10). Console is the default.
  void SetDesktop(bool desktop);
  bool desktop() const { return desktop_; }
  // Description kinds the host refuses to lock.
  void RefusePictureKind(int kind) { refusedKinds_.insert(kind); }
  bool PictureKindRefused(int kind) const { return refusedKinds_.count(kind) != 0; }
  std::uint32_t* PicturePixels(Object* picture);  // 32-bit pixels, row after row
  Object* PictureMask(Object* picture, bool create);
  int PictureCacheClears(const Object* picture) const;
  int PictureDrawCalls(const Object* picture) const;
  bool PictureDescriptionLocked(const Object* picture) const;
  Object* PictureGraphics(Object* picture);
  Object* NewMemoryBlock(std::size_t size);
  Object* MemoryBlockFromPointer(void* pointer);
  void* MemoryBlockData(Object* block);
  std::int64_t MemoryBlockSize(Object* block);
  Object* NewFolderItem(const std::string& path);
  std::string FolderItemPath(const Object* item) const;

  // Methods the host offers by declaration (OMBRLoadObjectMethod and
  // OMBRLoadGlobalMethod).
  void DefineObjectMethod(const std::string& declaration, void* function);
  // Takes a method away again, as a host that lacks it.
  void UndefineObjectMethod(const std::string& declaration) { objectMethods_.erase(declaration); }
  void* ObjectMethod(Object* object, const std::string& declaration) const;

  // --- background tasks and yielding --------------------------------------
  Word AddBackgroundTask(void* procedure, Word period, void* data);
  void RemoveBackgroundTask(Word id);
  std::size_t BackgroundTaskCount() const { return tasks_.size(); }
  // Runs every registered background task once.
  void RunBackgroundTasks();
  void Yield();
  int YieldCount() const { return yields_; }

  // --- bookkeeping --------------------------------------------------------
  // Problems with reference counts: objects and strings still alive (their
  // locks were not balanced by unlocks) and unlocks of released ones.
  std::vector<std::string> UnbalancedLocks() const;
  std::size_t LiveObjects() const;
  std::size_t LiveStrings() const;
  void NoteError(const std::string& message) { errors_.push_back(message); }

 private:
  friend struct ObjectState;
  Object* AllocateObject(int kind, const ClassInfo* cls, std::size_t dataSize,
                         const std::string& hostClass);
  void DestroyObject(Object* object);
  void ReadClassRecord(void* record, ClassInfo& info);
  // The function of the overload a call reaches; null with the host's
  // reason in refusal (empty when the class has no such name).
  void* ChooseMethod(Object* object, const std::string& declaration, const char* kinds,
                     const Object* const* objects, std::string* refusal) const;
  void* ChooseSharedMethod(const std::string& className, const std::string& declaration,
                           const char* kinds, const Object* const* objects, std::string* refusal) const;
  // Raises the host's error for a call that reached no function.
  void RefuseCall(const std::string& declaration, const std::string& refusal);
  const ClassInfo* ClassOf(const Object* object) const;
  void UnloadAll();

  static Runtime* current_;
  double version_ = 2019.0;
  bool hideAll_ = false;
  bool desktop_ = false;
  std::set<int> refusedKinds_;
  std::set<std::string> hidden_;
  std::unique_ptr<EntryTable> entries_;
  std::map<std::string, int> lookups_;
  std::map<std::string, std::string> hostClasses_;  // name -> super
  int announcedVersion_ = 0;
  std::vector<void*> libraries_;
  std::vector<std::unique_ptr<ClassInfo>> classes_;
  std::vector<ClassInfo*> classOrder_;
  std::vector<Object*> objects_;  // every object ever made; freed at teardown
  std::vector<String*> strings_;
  std::vector<std::string> errors_;
  Object* pending_ = nullptr;
  Word nextEventToken_ = 1;
  std::map<Word, std::pair<const ClassInfo*, std::size_t>> eventTokens_;
  Utf16Delivery utf16Delivery_ = Utf16Delivery::Plain;
  bool unterminatedData_ = false;
  bool stringBuildsThrow_ = false;
  int openStringData_ = 0;
  std::map<std::string, void*> objectMethods_;
  struct Task {
    Word id;
    void* procedure;
    Word period;
    void* data;
  };
  std::vector<Task> tasks_;
  Word nextTaskId_ = 1;
  int yields_ = 0;
};

}  // namespace simhost
