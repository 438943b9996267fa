// Wrappers of the action, link, named-destination, layer-event and
// embedded-file methods of the main document class. Each converts its
// arguments, calls one engine operation and converts the result; records
// are made by the record classes.
#include "classes/main/navigation/main_action_links.h"

#include <cstdint>
#include <vector>

#include "classes/records/geometry_records.h"
#include "classes/records/graphics/layer_records.h"
#include "classes/main/main_forwarding.h"
#include "classes/records/navigation/navigation_records.h"
#include "classes/record_fields.h"
#include "host/folder_item_path.h"
#include "host/host_arrays.h"
#include "host/host_entries.h"
#include "host/host_string_builder.h"
#include "host/host_strings.h"
#include "host/plugin_memory.h"

using Tarvoni::IPDF;

namespace {

// The two moments at which a wrapper looks for its engine. SetFieldBBoxMethod, with First, asks
// for the engine and only then logs its arguments; CopyChoiceValuesMethod, with AfterTrace, logs
// them first. The choice therefore decides what a call without an engine has logged by the time it
// gives up.
constexpr auto kFirst = EngineCheck::First;
constexpr auto kFrame = EngineCheck::AfterTrace;

// Both casts keep the 32 bits and check no range: Unsigned(-1) is 0xFFFFFFFF, and Signed turns
// that back into -1. A negative page or handle is thus not refused here but reaches the engine as
// a large unsigned number.
std::int32_t Signed(std::uint32_t value) { return static_cast<std::int32_t>(value); }
std::uint32_t Unsigned(std::int32_t value) { return static_cast<std::uint32_t>(value); }

// ------------------------------------------------------ fields and forms

bool AddFieldToHideActionMethod(HostObject o, std::int32_t action, std::int32_t field) {
  // The names in braces are trace labels and pair by position with the arguments after the engine
  // function. When a parameter is added or moved, change both lists together, or the trace shows
  // values under the wrong names.
  return ForwardFlagNumber(o, "AddFieldToHideAction", kFirst, {"HideAct", "Field"}, &Tarvoni::AddFieldToHideAction,
                           action, field);
}
bool AddFieldToFormActionMethod(HostObject o, std::int32_t action, std::int32_t field, bool include) {
  return ForwardFlagNumber(o, "AddFieldToFormAction", kFirst, {"Action", "Field", "Include"},
                           &Tarvoni::AddFieldToFormAction, action, field, include);
}
bool AddActionToObjMethod(HostObject o, std::int32_t objType, std::int32_t event, std::int32_t action,
                          std::int32_t objHandle) {
  return ForwardFlagNumber(o, "AddActionToObj", kFrame, {"ObjType", "Event", "ActHandle", "ObjHandle"},
                           &Tarvoni::AddActionToObj, objType, event, action, objHandle);
}
// The handles are traced as the host passed them (unsigned); the engine
// takes the same bits as its signed handles.
bool CopyChoiceValuesMethod(HostObject o, std::uint32_t source, std::uint32_t dest, bool share) {
  MainCall call(o, "CopyChoiceValues", kFrame);
  TraceValues(call.trace, {"Source", "Dest", "Share"}, source, dest, share);
  IPDF* pdf = call.Engine();
  // Without an engine the method leaves with a plain false that does not pass through ResultFlag.
  // The other wrappers that hold a MainCall leave in the same way, with false, 0 or null according
  // to their return type.
  if (!pdf) return false;
  return call.ResultFlag(CallFlat(&Tarvoni::CopyChoiceValues, pdf, Signed(source), Signed(dest), share));
}
bool SetFieldFontSizeMethod(HostObject o, std::int32_t field, double size) {
  return ForwardFlagNumber(o, "SetFieldFontSize", kFirst, {"aField", "FontSize"}, &Tarvoni::SetFieldFontSize, field,
                           size);
}

// A nil rectangle gives no usable rectangle: the method raises rather than
// pass the engine nothing to move the widget to.
bool SetFieldBBoxMethod(HostObject o, std::int32_t field, HostObject rect) {
  MainCall call(o, "SetFieldBBox", EngineCheck::First);
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  call.trace.LogInt64(field, "Field");
  // The rectangle is looked at only after the engine check, so a nil rectangle raises only when
  // there is an engine.
  const HostRectRecord* r = HostRectData(rect);
  if (!r) {
    RaiseNilObjectException("rect is nil");
    // The exception is already raised at this point; the zero still goes through ResultFlag, so
    // this path ends its call like the normal one.
    return call.ResultFlag(0);
  }
  call.trace.LogBBox(r->left, r->bottom, r->right, r->top, "rect");
  // The initialiser is positional: left, bottom, right, top, the same order as in the trace line
  // above. The engine gets the address of this local copy, not of the host's rectangle record.
  Tarvoni::TPDFBoxRect box{r->left, r->bottom, r->right, r->top};
  return call.ResultFlag(Tarvoni::SetFieldBBox(pdf, field, &box));
}
std::int32_t CreateSigFieldAPMethod(HostObject o, std::int32_t field) {
  return ForwardInt(o, "CreateSigFieldAP", kFrame, {"SigField"}, &Tarvoni::CreateSigFieldAP, field);
}
bool FlattenFormMethod(HostObject o) { return ForwardFlag(o, "FlattenForm", kFrame, {}, &Tarvoni::FlattenForm); }

// ---------------------------------------------------------------- actions

std::int32_t CreateGoToActionNamedMethod(HostObject o, std::int32_t namedDest) {
  // The argument is the number of a named destination, not its name, and it is traced as signed
  // before the engine takes the same bits as unsigned.
  return ForwardInt(o, "CreateGoToActionEx", kFrame, {"NamedDest"}, &Tarvoni::CreateGoToActionEx,
                    Unsigned(namedDest));
}
std::int32_t CreateGoToActionMethod(HostObject o, std::int32_t destType, std::int32_t page, double a, double b,
                                    double c, double d) {
  // The destination type and the four coordinates go through as given; nothing here checks which
  // of them the type uses.
  return ForwardInt(o, "CreateGoToAction", kFrame, {"DestType", "PageNum", "a", "b", "c", "d"},
                    &Tarvoni::CreateGoToAction, destType, Unsigned(page), a, b, c, d);
}
std::int32_t CreateHideActionMethod(HostObject o, std::int32_t field, bool hide) {
  return ForwardInt(o, "CreateHideAction", kFrame, {"Field", "Hide"}, &Tarvoni::CreateHideAction, field, hide);
}
std::int32_t CreateNamedActionMethod(HostObject o, std::int32_t action) {
  return ForwardInt(o, "CreateNamedAction", kFrame, {"Action"}, &Tarvoni::CreateNamedAction, action);
}
std::int32_t CreateResetActionMethod(HostObject o) {
  return ForwardInt(o, "CreateResetAction", kFrame, {}, &Tarvoni::CreateResetAction);
}
std::int32_t DeleteBookmarkMethod(HostObject o, std::int32_t bookmark) {
  return ForwardInt(o, "DeleteBookmark", kFrame, {"ABmk"}, &Tarvoni::DeleteBookmark, bookmark);
}

// The elements of a UInt32 array in a zero-filled buffer of upper bound + 2
// values; nil or empty arrays still get a buffer (count 0). A buffer that
// cannot be had leaves the array out: null with the count 0.
struct HandleList {
  // Count gives the upper bound, not the number of elements, so an empty array is -1, the same
  // value that a nil array is given here. Three elements mean an upper bound of 2: room for 4
  // values is allocated, indexes 0 to 2 are copied, and count becomes 3. For an empty array one
  // value is allocated, the loop does not run, and count is 0.
  explicit HandleList(HostArray array) {
    const std::int64_t upper = array ? HostUInt32Array::Count(array) : -1;
    // The upper limit keeps the byte size within 32 bits: (0x3FFFFFFD + 2) * 4 is 0xFFFFFFFC, and
    // one element more would need 0x100000000. An array outside the limits is left out in the same
    // way as one whose buffer cannot be had.
    if (upper < -1 || upper > 0x3FFFFFFD) return;
    values = static_cast<std::uint32_t*>(PluginAlloc((upper + 2) * std::int64_t(sizeof(std::uint32_t))));
    if (!values) return;
    for (std::int64_t i = 0; i <= upper; ++i) HostUInt32Array::Get(array, i, &values[i]);
    // Set last, so that a count above zero always comes with a filled buffer; both early returns
    // leave the defaults, null and 0.
    count = static_cast<std::uint32_t>(upper + 1);
  }
  // Also runs after an early return of the constructor, when values is still null.
  ~HandleList() { PluginFree(values); }
  // The object owns its buffer. A copy would hold the same pointer, and the buffer would be freed
  // twice.
  HandleList(const HandleList&) = delete;
  HandleList& operator=(const HandleList&) = delete;

  std::uint32_t* values = nullptr;
  std::uint32_t count = 0;
};

std::int32_t CreateSetOCGStateActionMethod(HostObject o, HostArray on, HostArray off, HostArray toggle,
                                           bool preserveRB) {
  MainCall call(o, "CreateSetOCGStateAction");
  call.trace.LogUInt32Array(on, "On");
  call.trace.LogUInt32Array(off, "Off");
  call.trace.LogUInt32Array(toggle, "Toggle");
  call.trace.LogBool(preserveRB, "PreserveRB");
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  // Built only after the engine check, so a call without an engine allocates nothing. The three
  // buffers live until the method returns, which covers the engine call in the return statement.
  HandleList onList(on), offList(off), toggleList(toggle);
  return call.ResultInt(Tarvoni::CreateSetOCGStateAction(pdf, onList.values, onList.count, offList.values,
                                                         offList.count, toggleList.values, toggleList.count,
                                                         preserveRB));
}

// ------------------------------------------------------------- layers

bool AddOCGToAppEventMethod(HostObject o, std::uint32_t handle, std::int32_t events, std::int32_t categories) {
  return ForwardFlagNumber(o, "AddOCGToAppEvent", kFrame, {"handle", "Events", "Categories"},
                           &Tarvoni::AddOCGToAppEvent, handle, events, categories);
}
bool SetOCGContUsageMethod(HostObject o, std::uint32_t handle, HostObject value) {
  MainCall call(o, "SetOCGContUsage");
  call.trace.LogUInt64(handle, "handle");
  call.trace.LogPointer(value, "Value");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  // The host object is converted into a local record only once there is an engine. The record is
  // gone when the method returns, so its address is good for the duration of the call only.
  const Tarvoni::TPDFOCGContUsage record = OCGContUsageToEngine(value);
  return call.ResultFlag(Tarvoni::SetOCGContUsage(pdf, handle, &record));
}
std::int32_t DeleteAppEventsMethod(HostObject o, bool applyEvent, std::int32_t event) {
  return ForwardInt(o, "DeleteAppEvents", kFrame, {"ApplyEvent", "e"}, &Tarvoni::DeleteAppEvents, applyEvent, event);
}
bool CreateCollectionMethod(HostObject o, std::int32_t view) {
  return ForwardFlag(o, "CreateCollection", kFrame, {"View"}, &Tarvoni::CreateCollection, view);
}

bool GetOCGUsageUserNameMethod(HostObject o, std::uint32_t handle, std::uint32_t index, HostString* name) {
  MainCall call(o, "GetOCGUsageUserName");
  call.trace.LogUInt64(handle, "handle");
  call.trace.LogUInt64(index, "index");
  // The incoming text is logged before it is released in the next step; the second log of the same
  // name, near the end, shows what the caller gets back.
  call.trace.LogString(name ? *name : nullptr, "name");
  // Releasing comes before the engine check, so that a failed call does not leave the caller with
  // the old name.
  if (name) ReleaseField(*name);
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  const char* nameA = nullptr;
  const std::uint16_t* nameW = nullptr;
  const std::int32_t result = Tarvoni::GetOCGUsageUserName(pdf, handle, index, &nameA, &nameW);
  // The UTF-16 name wins if the engine returns both forms, and the single-byte one is used only
  // when there is no wide one. If neither pointer is set, the name stays empty although the method
  // may still report success.
  if (name && result) {
    if (nameW) *name = BuildHostStringUTF16(nameW);
    else if (nameA) *name = HostTextFromAnsi(nameA);
  }
  call.trace.LogString(name ? *name : nullptr, "name");
  // Only the low byte of the engine's result decides the flag: 0x101 counts as 1.
  return call.ResultFlag(result & 0xFF);
}

// ------------------------------------------------------ embedded files

bool GetEmbeddedFileMethod(HostObject o, std::int32_t handle, HostObject* fileSpec, bool decompress) {
  MainCall call(o, "GetEmbeddedFile");
  call.trace.LogInt64(handle, "Handle");
  call.trace.LogPointer(fileSpec ? *fileSpec : nullptr, "FileSpec");
  call.trace.LogBool(decompress, "Decompress");
  // The variable is emptied before anything can fail.
  if (fileSpec) ReleaseField(*fileSpec);
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  // Zeroed before the call, so fields the engine does not fill in are null or 0 when the host
  // object is made from the record.
  Tarvoni::TPDFFileSpec record{};
  const std::int32_t result = Tarvoni::GetEmbeddedFile(pdf, Unsigned(handle), &record, decompress);
  // The host object is made only on success and only if the caller passed a variable; without one,
  // the engine is still called and its result returned.
  if (result && fileSpec) *fileSpec = MakeHostFileSpec(&record);
  call.trace.LogPointer(fileSpec ? *fileSpec : nullptr, "FileSpec");
  return call.ResultFlag(result);
}

// ------------------------------------------- actions on other files

const char* PathOrNull(FolderItemPath& path) {
  // An empty path is treated like a missing one: both reach the engine as null. The result is the
  // pointer the path object hands out, not a copy, so callers keep that object in a local variable
  // until the engine call is done.
  const char* native = path.GetPath();
  return native && *native ? native : nullptr;
}

// The remote go-to action checks the engine before the folder item.
std::int32_t CreateGoToRActionMethod(HostObject o, HostFolderItem file, std::int32_t page) {
  MainCall call(o, "CreateGoToRActionWfile");
  call.trace.LogFolderItem(file, "file");
  call.trace.LogInt64(page, "PageNum");
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  if (!file) {
    RaiseNilObjectException("folderitem is nil");
    return 0;
  }
  FolderItemPath path(file);
  return call.ResultInt(Tarvoni::CreateGoToRActionA(pdf, PathOrNull(path), Unsigned(page)));
}

// Shared body of the two methods below. The wide flag switches the path and the destination name
// together, so the engine gets both as UTF-16 or both as single-byte text.
std::int32_t GoToRActionEx(HostObject o, const char* traceName, bool wide, HostFolderItem file, HostString dest,
                           bool newWindow) {
  MainCall call(o, traceName);
  call.trace.LogFolderItem(file, "file");
  call.trace.LogString(dest, "aDestName");
  call.trace.LogBool(newWindow, "NewWindow");
  // Here the file is checked before the engine, so a nil file raises even when there is no engine.
  // The import-data and launch methods below keep this order too; CreateGoToRActionMethod has it
  // the other way round.
  if (!file) {
    RaiseNilObjectException("folderitem is nil");
    return 0;
  }
  IPDF* pdf = call.Engine();
  // The order matters: the encoding is tested only when there is an engine, and both tests come
  // before the converter touches the text.
  if (!pdf || !call.TextsHaveEncoding({dest})) return 0;
  FolderItemPath path(file);
  HostStringConverter name;
  name.Attach(dest);
  if (wide) {
    const std::uint16_t* widePath = path.GetPathW();
    // The same rule as in PathOrNull, written out for the wide path: an empty path becomes null.
    return call.ResultInt(
        Tarvoni::CreateGoToRActionUW(pdf, widePath && *widePath ? widePath : nullptr, name.UTF16(), newWindow));
  }
  return call.ResultInt(Tarvoni::CreateGoToRActionExA(pdf, PathOrNull(path), name.Ansi(), newWindow));
}
std::int32_t CreateGoToRActionExMethod(HostObject o, HostFolderItem file, HostString dest, bool newWindow) {
  return GoToRActionEx(o, "CreateGoToRActionExWfile", false, file, dest, newWindow);
}
std::int32_t CreateGoToRActionExUMethod(HostObject o, HostFolderItem file, HostString dest, bool newWindow) {
  return GoToRActionEx(o, "CreateGoToRActionExUWfile", true, file, dest, newWindow);
}

std::int32_t CreateImpDataActionMethod(HostObject o, HostFolderItem file) {
  MainCall call(o, "CreateImpDataActionWfile");
  call.trace.LogFolderItem(file, "file");
  if (!file) {
    RaiseNilObjectException("folderitem is nil");
    return 0;
  }
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  FolderItemPath path(file);
  return call.ResultInt(Tarvoni::CreateImpDataActionA(pdf, PathOrNull(path)));
}

std::int32_t CreateLaunchActionMethod(HostObject o, std::int32_t operation, HostFolderItem file, HostString defDir,
                                      HostString param, bool newWindow) {
  MainCall call(o, "CreateLaunchActionfile");
  call.trace.LogInt64(operation, "OP");
  call.trace.LogFolderItem(file, "FileName");
  call.trace.LogString(defDir, "aDefDir");
  call.trace.LogString(param, "aParam");
  call.trace.LogBool(newWindow, "NewWindow");
  if (!file) {
    RaiseNilObjectException("folderitem is nil");
    return 0;
  }
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({defDir, param})) return 0;
  FolderItemPath path(file);
  // One converter for each text, because the engine call takes both converted texts at once. Both
  // are declared outside the call so that they live until it returns.
  HostStringConverter dir, parameters;
  dir.Attach(defDir);
  parameters.Attach(param);
  return call.ResultInt(
      Tarvoni::CreateLaunchAction(pdf, operation, PathOrNull(path), dir.Ansi(), parameters.Ansi(), newWindow));
}

std::int32_t CreateLaunchActionExMethod(HostObject o, HostFolderItem file, bool newWindow) {
  MainCall call(o, "CreateLaunchActionExfile");
  call.trace.LogFolderItem(file, "FileName");
  call.trace.LogBool(newWindow, "NewWindow");
  if (!file) {
    RaiseNilObjectException("folderitem is nil");
    return 0;
  }
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  FolderItemPath path(file);
  return call.ResultInt(Tarvoni::CreateLaunchActionExA(pdf, PathOrNull(path), newWindow));
}

// ------------------------------------- file comments and named destinations

// The comment methods check the engine and the text before any trace line;
// their result is traced as an integer.
bool AddFileCommentCall(HostObject o, const char* traceName, bool wide, HostString text) {
  MainCall call(o, MainCall::TraceAfterChecks{});
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({text})) return false;
  call.BeginTrace(traceName);
  call.trace.LogString(text, "aText");
  HostStringConverter comment;
  comment.Attach(text);
  const std::int32_t result =
      wide ? Tarvoni::AddFileCommentW(pdf, comment.UTF16()) : Tarvoni::AddFileCommentA(pdf, comment.Ansi());
  // The trace gets the engine's number, the host gets a boolean: a result of 5 is traced as 5 and
  // returned as true.
  return call.ResultInt(result) != 0;
}
// The method without a suffix is the UTF-16 one; the single-byte form has Ansi in its name.
bool AddFileCommentMethod(HostObject o, HostString text) { return AddFileCommentCall(o, "AddFileCommentW", true, text); }
bool AddFileCommentAnsiMethod(HostObject o, HostString text) {
  return AddFileCommentCall(o, "AddFileCommentA", false, text);
}

std::int32_t CreateNamedDestMethod(HostObject o, HostString name, std::int32_t page, std::int32_t destType, double a,
                                   double b, double c, double d) {
  MainCall call(o, "CreateNamedDestW");
  // Of the arguments only the name is traced here, while the Ansi variant below also traces the
  // page, the type and the four coordinates.
  call.trace.LogString(name, "aName");
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({name})) return 0;
  HostStringConverter text;
  text.Attach(name);
  return call.ResultInt(Tarvoni::CreateNamedDestW(pdf, text.UTF16(), Unsigned(page), destType, a, b, c, d));
}
std::int32_t CreateNamedDestAnsiMethod(HostObject o, HostString name, std::int32_t page, std::int32_t destType,
                                       double a, double b, double c, double d) {
  MainCall call(o, "CreateNamedDestA");
  call.trace.LogString(name, "aName");
  TraceValues(call.trace, {"DestPage", "DestType", "a", "b", "c", "d"}, page, destType, a, b, c, d);
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({name})) return 0;
  HostStringConverter text;
  text.Attach(name);
  return call.ResultInt(Tarvoni::CreateNamedDestA(pdf, text.Ansi(), Unsigned(page), destType, a, b, c, d));
}

HostObject GetNamedDestMethod(HostObject o, std::int32_t index) {
  MainCall call(o, "GetNamedDest");
  call.trace.LogInt64(index, "page");
  IPDF* pdf = call.Engine();
  if (!pdf) return nullptr;
  Tarvoni::TPDFNamedDest record{};
  // Set after the initialiser has zeroed the record and before the engine is called, since the
  // size has to be in the record when the engine receives it.
  record.StructSize = sizeof(record);
  // A host object is made only if the engine finds the destination. Otherwise the result is null,
  // and it still passes through ResultObject.
  HostObject result = Tarvoni::GetNamedDest(pdf, index, &record) ? MakeHostNamedDest(&record) : nullptr;
  return call.ResultObject(result);
}

}  // namespace

// For a list entry X this defines Wrapper_X, which returns the entry pointer of XMethod; further
// values in the entry are ignored here. The methods sit in the unnamed namespace and cannot be
// reached by name from other sources, so these functions, defined outside it, are the way to them.
#define TARVONI_MAIN_DEFINE_ACTION_LINK_WRAPPER(name, ...) \
  void* Wrapper_##name() { return EntryFunction(&name##Method); }
// Each entry in the list needs a function above whose name is the entry plus Method; an entry
// without one does not compile.
TARVONI_MAIN_ACTION_LINKS(TARVONI_MAIN_DEFINE_ACTION_LINK_WRAPPER)
#undef TARVONI_MAIN_DEFINE_ACTION_LINK_WRAPPER
