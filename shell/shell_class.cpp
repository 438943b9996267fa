// Registration tables, construction and the host-visible members of Shell.
#include "shell/shell_class.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "shell/sdk/host_glue.h"
#include "shell/sdk/sdk_string.h"

namespace {

// Stands in a property's getter or setter slot where no function is called; the host then uses the
// field at the entry's offset.
constexpr OMBRword kDirect = -1;
constexpr OMBRword kReadOnlyAttributes = 6;
constexpr OMBRword kWritableAttributes = 4;
constexpr OMBRword kMethodFlags = 4;

// Passes a function pointer through void* to a word, so that it can share the getter and setter
// slots with kDirect and 0.
template <typename F>
OMBRword Function(F f) {
  return reinterpret_cast<OMBRword>(reinterpret_cast<void*>(f));
}

// Each entry gives getter, setter and offset in that order. Mode is read directly but assigned
// through ModeSetter, which can refuse a value; Result has no field of its own, so its offset
// stays 0.
OMBRproperty ShellProperties[] = {
    {0, "ErrorCode", "Integer", kReadOnlyAttributes, kDirect, 0,
     offsetof(ShellData, ErrorCode), 0, 0, 0},
    {0, "TimeOut", "Integer", kWritableAttributes, kDirect, kDirect,
     offsetof(ShellData, TimeOut), 0, 0, 0},
    {0, "Result", "String", kReadOnlyAttributes, Function(ResultGetter), 0, 0, 0, 0, 0},
    {0, "PID", "Integer", kReadOnlyAttributes, kDirect, 0, offsetof(ShellData, PID), 0, 0, 0},
    {0, "Mode", "Integer", kWritableAttributes, kDirect, Function(ModeSetter),
     offsetof(ShellData, Mode), 0, 0, 0},
    {0, "IsRunning", "Boolean", kReadOnlyAttributes, kDirect, 0,
     offsetof(ShellData, IsRunning), 0, 0, 0},
    {0, "Arguments", "String", kWritableAttributes, kDirect, kDirect,
     offsetof(ShellData, Arguments), 0, 0, 0},
    {0, "Backend", "String", kWritableAttributes, kDirect, kDirect,
     offsetof(ShellData, Backend), 0, 0, 0},
};

// The two Execute overloads differ only in their declarations. Poll runs the same function as the
// background task, so a program can also drive polling itself.
OMBRmethodDefinition ShellMethods[] = {
    {reinterpret_cast<void*>(ExecuteCommand), nullptr, "Execute(command as String)", kMethodFlags},
    {reinterpret_cast<void*>(ExecuteWithParameters), nullptr,
     "Execute(command as String, parameters as String)", kMethodFlags},
    {reinterpret_cast<void*>(ReadAll), nullptr, "ReadAll() as String", kMethodFlags},
    {reinterpret_cast<void*>(Write), nullptr, "Write(s as String)", kMethodFlags},
    {reinterpret_cast<void*>(WriteLine), nullptr, "WriteLine(s as String)", kMethodFlags},
    {reinterpret_cast<void*>(Kill), nullptr, "Close", kMethodFlags},
    {reinterpret_cast<void*>(ShellPeriodicUpdate), nullptr, "Poll", kMethodFlags},
};

OMBRclassDefinition ExceptionClass(const char* name) {
  OMBRclassDefinition c{};
  c.version = 9;
  c.name = name;
  c.superName = "RuntimeException";
  return c;
}

OMBRclassDefinition MakeShellClass() {
  OMBRclassDefinition c{};
  c.version = 9;
  c.name = "Shell";
  c.dataSize = sizeof(ShellData);
  c.constructor = reinterpret_cast<void*>(ShellConstructor);
  c.destructor = reinterpret_cast<void*>(ShellDestructor);
  c.properties = ShellProperties;
  c.propertyCount = sizeof ShellProperties / sizeof ShellProperties[0];
  c.methods = ShellMethods;
  c.methodCount = sizeof ShellMethods / sizeof ShellMethods[0];
  c.events = ShellEvents;
  // A literal, unlike the two counts above: it has to change together with the size of
  // ShellEvents.
  c.eventCount = 2;
  return c;
}

// A host string of the collected output, labelled UTF-8.
OMBRstringStruct* OutputString(const ShellData* data) {
  // A null buffer gives a null string, while a buffer with length 0, as a polling read that got
  // nothing leaves behind, gives an empty one.
  if (!data->outputBuffer) return nullptr;
  // The cast to int cannot overflow: both ways of collecting output stop at INT32_MAX bytes.
  return OMBRBuildString(reinterpret_cast<const char*>(data->outputBuffer),
                         static_cast<int>(data->outputLength), shellsdk::kEncodingUTF8);
}

}  // namespace

// The order is fixed: RaiseShellEvent uses its event number, 0 or 1, as the index here.
OMBRevent ShellEvents[2] = {{"DataAvailable()", 0}, {"Completed()", 0}};
OMBRclassDefinition ShellClass = MakeShellClass();
OMBRclassDefinition ShellNotRunningException = ExceptionClass("ShellNotRunningException");
OMBRclassDefinition ShellNotAvailableException = ExceptionClass("ShellNotAvailableException");

void PluginEntry() {
  SetClassConsoleSafe(&ShellClass);
  SetClassConsoleSafe(&ShellNotRunningException);
  SetClassConsoleSafe(&ShellNotAvailableException);
  OMBRRegisterClass(&ShellNotRunningException);
  OMBRRegisterClass(&ShellNotAvailableException);
  OMBRRegisterClass(&ShellClass);
}

ShellData* GetShellData(OMBRobjectStruct* object) {
  return static_cast<ShellData*>(OMBRGetClassData(object, &ShellClass));
}

// The handler runs host code before this returns and may close the shell or start another command,
// so callers must check the object's state again afterwards.
void RaiseShellEvent(OMBRobjectStruct* object, int event) {
  void* handler = OMBRGetEventInstance(object, &ShellEvents[event]);
  if (handler) reinterpret_cast<void (*)(OMBRobjectStruct*)>(handler)(object);
}

void ShellConstructor(OMBRobjectStruct* object) {
  ShellData* data = GetShellData(object);
  data->TimeOut = 2000;
  // -1 means that no child is attached. 0 would be a valid descriptor, which FinishShell would
  // close.
  data->outputFD = -1;
  data->IsRunning = 0;
  data->PID = 0;
  data->outputBuffer = nullptr;
  data->outputLength = 0;
  // With the default Arguments below, a command runs as bash -c command. The object holds both
  // strings until the destructor unlocks them.
  data->Backend = OMBRBuildString("bash", 4);
  data->Arguments = OMBRBuildString("-c", 2);
  data->backgroundTask = 0;
}

void ShellDestructor(OMBRobjectStruct* object) {
  // Comes first because it ends the background task and takes the object off the running list;
  // both would otherwise keep a pointer to a destroyed object.
  Kill(object);
  ShellData* data = GetShellData(object);
  std::free(data->outputBuffer);
  data->outputBuffer = nullptr;
  data->outputLength = 0;
  if (data->Backend) OMBRUnlockString(data->Backend);
  if (data->Arguments) OMBRUnlockString(data->Arguments);
  data->Backend = nullptr;
  data->Arguments = nullptr;
}

// Leaves the buffer in place, so reading Result again gives the same text; ReadAll is the call
// that empties it.
OMBRstringStruct* ResultGetter(OMBRobjectStruct* object, OMBRword /*parameter*/) {
  return OutputString(GetShellData(object));
}

void ModeSetter(OMBRobjectStruct* object, OMBRword /*parameter*/, int32_t value) {
  ShellData* data = GetShellData(object);
  // As unsigned, a negative value becomes huge (-1 turns into 4294967295), so the single
  // comparison below rejects it too.
  const uint32_t mode = static_cast<uint32_t>(value);
  // Mode stays fixed during a run because WriteToChild chooses its way of writing by it. A refused
  // value is dropped silently.
  if (mode <= 2 && !data->IsRunning) data->Mode = static_cast<int32_t>(mode);
}

void ExecuteCommand(OMBRobjectStruct* object, OMBRstringStruct* command) {
  Kill(object);
  const int result = ExecuteUnix(object, command);
  // Replaces the code that Kill may just have stored for the previous child. For an asynchronous
  // or interactive start, 0 means only that the child was started; FinishShell stores its exit
  // result later.
  GetShellData(object)->ErrorCode = result;
}

void ExecuteWithParameters(OMBRobjectStruct* object, OMBRstringStruct* command,
                           OMBRstringStruct* parameters) {
  OMBRstringStruct* c = OMBRConvertString(command, shellsdk::kEncodingUTF8);
  OMBRstringStruct* p = OMBRConvertString(parameters, shellsdk::kEncodingUTF8);
  const size_t cn = OMBRstringStruct::Length(c);
  const size_t pn = OMBRstringStruct::Length(p);
  // The parameters are not quoted: the shell sees the joined line.
  char* line = static_cast<char*>(std::malloc(cn + pn + 2));
  size_t n = 0;
  // For "ls" and "-l", n goes from 2 to 3 with the space and ends at 5, within the 6 bytes
  // allocated. Empty parameters add no space, and n carries the length, so no zero byte is
  // written.
  if (line) {
    std::memcpy(line, OMBRstringStruct::CString(c), cn);
    n = cn;
    if (pn > 0) {
      line[n++] = ' ';
      std::memcpy(line + n, OMBRstringStruct::CString(p), pn);
      n += pn;
    }
  }
  OMBRstringStruct* joined =
      line ? OMBRBuildString(line, static_cast<int>(n), shellsdk::kEncodingUTF8) : nullptr;
  std::free(line);
  if (c) OMBRUnlockString(c);
  if (p) OMBRUnlockString(p);
  ExecuteCommand(object, joined);
  // Can be released even while the child still runs, since ExecuteUnix has copied the text into
  // its own ChildCommand.
  if (joined) OMBRUnlockString(joined);
}

OMBRstringStruct* ReadAll(OMBRobjectStruct* object) {
  ShellData* data = GetShellData(object);
  // The string has to be built before the buffer it is made from is freed. Later output is
  // collected from length 0 again.
  OMBRstringStruct* s = OutputString(data);
  std::free(data->outputBuffer);
  data->outputBuffer = nullptr;
  data->outputLength = 0;
  return s;
}

// Sends the string's bytes as they are, without the conversion to UTF-8 that ExecuteWithParameters
// makes.
void Write(OMBRobjectStruct* object, OMBRstringStruct* text) {
  WriteToChild(GetShellData(object), OMBRstringStruct::CString(text),
               OMBRstringStruct::Length(text));
}

void WriteLine(OMBRobjectStruct* object, OMBRstringStruct* text) {
  Write(object, text);
  // The line end is written as a byte of our own rather than kept as a host
  // string: a string held for the life of the plug-in would outlive the host
  // session that made it.
  WriteToChild(GetShellData(object), "\n", 1);
}

// Without an attached child this only resets state and raises no event, so ExecuteCommand and the
// destructor can call it unconditionally. A child ended by the SIGKILL gives ErrorCode 137 (128 +
// 9).
void Kill(OMBRobjectStruct* object) { FinishShell(object, true); }
