// Wrappers of the document-script methods of the main document class:
// each traces and checks its arguments, calls one engine operation and
// turns the engine's text into a host string.
#include <cstdint>

#include "classes/main/fields/main_field_members.h"
#include "classes/main/main_frame.h"
#include "classes/records/fields/field_ex_records.h"
#include "classes/main/navigation/main_scripts.h"
#include "host/host_string_builder.h"
#include "host/host_strings.h"

using Tarvoni::IPDF;

namespace {

// Engine text: UTF-16 as it is, 8-bit text as Windows-Latin-1; an empty
// host string for none.
HostString ScriptText(const void* text, std::int32_t length, std::int32_t unicode) {
  if (!text || length <= 0) return nullptr;
  // The length counts 16-bit units while the host call takes bytes, so a text of 5 units is passed
  // as 10 bytes. The 8-bit branch below needs no such step.
  if (unicode) return HostStringFromUTF16Bytes(text, length * 2);
  return BuildHostString(text, length, HostEncoding::WindowsLatin1);
}

// Boolean methods whose result line shows the engine's flag as an integer.
bool ChangeCall(HostObject object, const char* traceName, bool wide, std::int32_t handle, HostString text,
                std::int32_t (*changeA)(IPDF*, std::int32_t, const char*),
                std::int32_t (*changeW)(IPDF*, std::int32_t, const std::uint16_t*)) {
  MainCall call(object, traceName);
  call.trace.LogInt64(handle, "Handle");
  call.trace.LogString(text, "aText");
  IPDF* pdf = call.Engine();
  // Both the engine and the text must pass before anything is converted; otherwise the script
  // stays as it was and the caller gets false.
  if (!pdf || !call.TextsHaveEncoding({text})) return false;
  HostStringConverter value;
  value.Attach(text);
  // Only the function picked by wide is called, which is why each entry below may pass nullptr for
  // the other one. The flag and the non-null pointer have to agree, or a null function pointer
  // would be called.
  return call.ResultInt(wide ? changeW(pdf, handle, value.UTF16()) : changeA(pdf, handle, value.Ansi())) != 0;
}

// The trace shows the engine operation and not the host method: ChangeJavaScript is logged as
// ChangeJavaScriptW, and ChangeJavaScriptAnsi as ChangeJavaScriptA. The name and action pairs
// below follow the same pattern.
bool ChangeJavaScriptEntry(HostObject o, std::int32_t h, HostString t) {
  return ChangeCall(o, "ChangeJavaScriptW", true, h, t, nullptr, &Tarvoni::ChangeJavaScriptW);
}
bool ChangeJavaScriptAnsiEntry(HostObject o, std::int32_t h, HostString t) {
  return ChangeCall(o, "ChangeJavaScriptA", false, h, t, &Tarvoni::ChangeJavaScriptA, nullptr);
}
bool ChangeJavaScriptNameEntry(HostObject o, std::int32_t h, HostString t) {
  return ChangeCall(o, "ChangeJavaScriptNameW", true, h, t, nullptr, &Tarvoni::ChangeJavaScriptNameW);
}
bool ChangeJavaScriptNameAnsiEntry(HostObject o, std::int32_t h, HostString t) {
  return ChangeCall(o, "ChangeJavaScriptNameA", false, h, t, &Tarvoni::ChangeJavaScriptNameA, nullptr);
}
bool ChangeJavaScriptActionEntry(HostObject o, std::int32_t h, HostString t) {
  return ChangeCall(o, "ChangeJavaScriptActionW", true, h, t, nullptr, &Tarvoni::ChangeJavaScriptActionW);
}
bool ChangeJavaScriptActionAnsiEntry(HostObject o, std::int32_t h, HostString t) {
  return ChangeCall(o, "ChangeJavaScriptActionA", false, h, t, &Tarvoni::ChangeJavaScriptActionA, nullptr);
}

// Common body of the three getters that take just a handle. get returns the text and reports its
// length and whether it is UTF-16; ScriptText then picks the conversion from that flag.
HostString HandleTextCall(HostObject object, const char* traceName, std::int32_t handle,
                          const void* (*get)(IPDF*, std::int32_t, std::int32_t*, std::int32_t*)) {
  MainCall call(object, traceName);
  call.trace.LogInt64(handle, "Handle");
  IPDF* pdf = call.Engine();
  if (!pdf) return nullptr;
  // Both start at 0, so a getter that leaves them untouched leads to an empty string and not to a
  // read of random length.
  std::int32_t length = 0, unicode = 0;
  const void* text = get(pdf, handle, &length, &unicode);
  return call.ResultString(ScriptText(text, length, unicode));
}

HostString GetJavaScriptEntry(HostObject o, std::int32_t h) {
  return HandleTextCall(o, "GetJavaScript", h, &Tarvoni::GetJavaScript);
}
HostString GetJavaScriptNameEntry(HostObject o, std::int32_t h) {
  return HandleTextCall(o, "GetJavaScriptName", h, &Tarvoni::GetJavaScriptName);
}
// One-argument form, where the handle names the action directly. The form that goes through an
// object and an action index is GetObjJavaScriptEntry.
HostString GetJavaScriptActionEntry(HostObject o, std::int32_t h) {
  return HandleTextCall(o, "GetJavaScriptAction", h, &Tarvoni::GetJavaScriptAction);
}

HostString GetJavaScriptExEntry(HostObject object, HostString name) {
  MainCall call(object, "GetJavaScriptEx");
  call.trace.LogString(name, "aName");
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({name})) return nullptr;
  HostStringConverter value;
  value.Attach(name);
  std::int32_t length = 0, unicode = 0;
  // The name is sent in its 8-bit form, yet the script found may still come back as UTF-16, since
  // the unicode flag describes the result and not the name.
  const void* text = Tarvoni::GetJavaScriptEx(pdf, value.Ansi(), &length, &unicode);
  return call.ResultString(ScriptText(text, length, unicode));
}

// The event is 0 until the engine found a script; no result line.
HostString GetObjJavaScriptEntry(HostObject object, std::int32_t objType, std::int32_t objHandle,
                                 std::int32_t actIndex, std::int32_t* objEvent) {
  MainCall call(object, "GetJavaScriptAction2");
  call.trace.LogInt64(objType, "ObjType");
  call.trace.LogInt64(objHandle, "ObjHandle");
  call.trace.LogInt64(actIndex, "ActIndex");
  // The caller's incoming value has to be traced before the next statement overwrites it. A null
  // objEvent is allowed and is logged as 0.
  call.trace.LogInt64(objEvent ? *objEvent : 0, "EventType");
  // Cleared before the engine check, so that a call without an engine does not leave an old event
  // in the caller's variable.
  if (objEvent) *objEvent = 0;
  IPDF* pdf = call.Engine();
  if (!pdf) return nullptr;
  std::int32_t length = 0, unicode = 0, event = 0;
  const void* text = Tarvoni::GetJavaScriptAction2(pdf, objType, objHandle, actIndex, &length, &unicode, &event);
  // The test is on the pointer and not on the length: a script that exists but has length 0 gives
  // an empty string together with its event, while a null text gives an empty string and 0.
  if (objEvent) *objEvent = text ? event : 0;
  HostString result = ScriptText(text, length, unicode);
  call.Finish();
  return result;
}

void DeleteJavaScriptsEntry(HostObject object, bool delJavaScriptActions) {
  MainCall call(object, "DeleteJavaScripts");
  IPDF* pdf = call.Engine();
  if (!pdf) return;
  Tarvoni::DeleteJavaScripts(pdf, delJavaScriptActions);
  // There is no result to pass through a Result call, so Finish closes the call. The early return
  // without an engine does not reach it.
  call.Finish();
}

// The form actions read back: the engine fills a record whose field list
// the new record object reads at once.
HostObject GetResetActionEntry(HostObject object, std::uint32_t handle) {
  MainCall call(object, "GetResetAction");
  call.trace.LogUInt64(handle, "ahandle");
  IPDF* pdf = call.Engine();
  if (!pdf) return nullptr;
  Tarvoni::TPDFResetFormAction record{};
  // The braces set the whole record to zero, so the size has to be filled in before the engine
  // gets the record.
  record.StructSize = sizeof(record);
  const bool ok = Tarvoni::GetResetAction(pdf, std::int32_t(handle), &record) != 0;
  // The record lives on this stack frame, so the new object must take what it needs before the
  // function returns. When the engine answers 0, no object is made and the host gets nil.
  return call.ResultObject(ok ? MakeHostResetFormAction(&record, EngineFieldReaders()) : nullptr);
}

HostObject GetSubmitActionEntry(HostObject object, std::uint32_t handle) {
  MainCall call(object, "GetSubmitAction");
  call.trace.LogUInt64(handle, "ahandle");
  IPDF* pdf = call.Engine();
  if (!pdf) return nullptr;
  Tarvoni::TPDFSubmitFormAction record{};
  record.StructSize = sizeof(record);
  // The host handle is unsigned and the engine's is signed, so 4294967295 is passed as -1, as in
  // GetResetActionEntry.
  const bool ok = Tarvoni::GetSubmitAction(pdf, std::int32_t(handle), &record) != 0;
  return call.ResultObject(ok ? MakeHostSubmitFormAction(&record, EngineFieldReaders()) : nullptr);
}

}  // namespace

// The row name is pasted twice: GetJavaScriptEx gives Wrapper_GetJavaScriptEx and the address of
// GetJavaScriptExEntry. An entry above must therefore be spelled as its row plus "Entry".
#define TARVONI_SCRIPTS_DEFINE_WRAPPER(name, ...) \
  void* Wrapper_##name() { return EntryFunction(&name##Entry); }
TARVONI_MAIN_SCRIPTS(TARVONI_SCRIPTS_DEFINE_WRAPPER)
#undef TARVONI_SCRIPTS_DEFINE_WRAPPER
