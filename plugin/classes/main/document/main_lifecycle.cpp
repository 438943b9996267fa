// The document members of TarvoniZVK (this folder): life cycle, page format,
// information and settings (here), page order, passwords and link styles
// (main_document_methods), conformance, and the record objects of a
// document (main_record_queries).
//
// Wrappers of the document life cycle, page format, document information
// and settings methods of the main document class.
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

#include "classes/records/geometry_records.h"
#include "classes/main/main_frame.h"
#include "classes/main/main_members.h"
#include "classes/missing_function.h"
#include "classes/records/navigation/navigation_records.h"
#include "classes/records/settings_records.h"
#include "host/folder_item_path.h"
#include "host/host_entries.h"
#include "host/host_exceptions.h"
#include "host/host_memory_blocks.h"
#include "host/host_string_builder.h"
#include "host/host_strings.h"

using Tarvoni::IPDF;

namespace {

// Methods without arguments that report success.
#define FLAG_METHOD(name, trace)                        \
  bool name##Method(HostObject object) {                \
    MainCall call(object, trace);                       \
    IPDF* pdf = call.Engine();                          \
    if (!pdf) return false;                             \
    return call.ResultBool(CallFlat(&Tarvoni::name, pdf)); \
  }

// Methods with one value that report success; the trace label is value
// unless the declaration names it otherwise.
#define FLAG_SETTER(name, type, label)                              \
  bool name##Method(HostObject object, type value) {                \
    MainCall call(object, #name);                                   \
    TraceArgument(call.trace, value, label);                                   \
    IPDF* pdf = call.Engine();                                      \
    if (!pdf) return false;                                         \
    return call.ResultBool(CallFlat(&Tarvoni::name, pdf, value));   \
  }

// For engine functions without arguments that return a number. The result is cast to int32.
// Without an engine the method returns 0, which a caller cannot tell from a genuine 0.
#define INT_GETTER(name)                                            \
  std::int32_t name##Method(HostObject object) {                    \
    MainCall call(object, #name);                                   \
    IPDF* pdf = call.Engine();                                      \
    if (!pdf) return 0;                                             \
    return call.ResultInt(std::int32_t(CallFlat(&Tarvoni::name, pdf))); \
  }

// Same shape as INT_GETTER, with the engine's value widened or converted to double. Here 0.0 is
// returned when there is no engine.
#define DOUBLE_GETTER(name)                                         \
  double name##Method(HostObject object) {                          \
    MainCall call(object, #name);                                   \
    IPDF* pdf = call.Engine();                                      \
    if (!pdf) return 0.0;                                           \
    return call.ResultDouble(double(CallFlat(&Tarvoni::name, pdf))); \
  }

// With no result to hand back there is no Result call to end on, so Finish() closes the call
// explicitly after the engine has run. Without an engine the method returns before reaching it.
#define VOID_SETTER(name, type, label)                              \
  void name##Method(HostObject object, type value) {                \
    MainCall call(object, #name);                                   \
    TraceArgument(call.trace, value, label);                                   \
    IPDF* pdf = call.Engine();                                      \
    if (!pdf) return;                                               \
    CallFlat(&Tarvoni::name, pdf, value);                           \
    call.Finish();                                                  \
  }

// 8-bit engine text as a host string in Windows Latin-1; none for no text.
HostString AnsiResult(const char* text) {
  // Null and empty text both become a nil host string, which also keeps strlen away from a null
  // pointer.
  if (!text || !*text) return nullptr;
  return BuildHostString(text, std::int64_t(std::strlen(text)), HostEncoding::WindowsLatin1);
}

// Until the engine hands out the text, its placeholder answers a number.
template <class T>
HostString AnsiResultOf(T text) {
  // The test is made at compile time, and the branch not taken is dropped for that T.
  // AnsiResult(text) therefore need not compile when T is a number.
  if constexpr (std::is_pointer_v<T>) {
    return AnsiResult(text);
  } else {
    (void)text;
    return nullptr;
  }
}

// Turns the host's file into a native path and starts the new document there. The argument is
// logged before the engine is fetched, so it has been recorded even when the method then gives up
// for want of an engine.
bool CreateNewPDFMethod(HostObject object, HostFolderItem file) {
  MainCall call(object, "CreateNewPDFWfile");
  call.trace.LogFolderItem(file, "OutPDF");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  FolderItemPath path(file);
  const char* native = path.GetPath();
  // An empty path is turned into null, so the engine receives either a path with characters in it
  // or a null pointer.
  if (native && !*native) native = nullptr;
  std::int32_t ok = 0;
  // A C++ exception from the engine is stopped here and reported as false, so it does not travel
  // on into the host's call. The call still ends through ResultBool in that case.
  try {
    ok = Tarvoni::CreateNewPDFA(pdf, native);
  } catch (...) {
    ok = 0;
  }
  return call.ResultBool(ok);
}

bool OpenOutputFileMethod(HostObject object, HostFolderItem file) {
  MainCall call(object, "OpenOutputFilefile");
  call.trace.LogFolderItem(file, "File");
  // A nil file is refused before the engine object is looked at, but after
  // the call is traced.
  if (!file) {
    // This exit reaches neither Engine() nor a Result call, so the trace is flushed explicitly
    // before the exception is raised.
    call.trace.Flush();
    RaiseNilObjectException("folderitem is nil");
    return false;
  }
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  FolderItemPath path(file);
  const char* native = path.GetPath();
  if (native && !*native) native = nullptr;
  // The engine's integer goes through ResultInt unreduced and becomes a Boolean only afterwards,
  // with 0 as false.
  return call.ResultInt(Tarvoni::OpenOutputFileA(pdf, native)) != 0;
}

// Each line needs an engine function of the same name, callable with the document alone. For the
// queries in this group, such as HaveOpenPage, false can also mean that there was no engine to
// ask.
FLAG_METHOD(CloseFile, "CloseFile")
FLAG_METHOD(FreePDF, "FreePDF")
FLAG_METHOD(Append, "Append")
FLAG_METHOD(HaveOpenDoc, "HaveOpenDoc")
FLAG_METHOD(HaveOpenPage, "HaveOpenPage")
FLAG_METHOD(SelfTest, "SelfTest")
FLAG_METHOD(GetTrapped, "GetTrapped")
FLAG_METHOD(GetUseGlobalImpFiles, "GetUseGlobalImpFiles")
FLAG_METHOD(CloseImportFile, "CloseImportFile")

bool EndPageMethod(HostObject object) {
  MainCall call(object, "EndPage");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  return call.ResultBool(Tarvoni::EndPage(pdf));
}

// The second column becomes the C++ parameter type and has to agree with the parameter declared to
// the host. SetPageCoords has a second caller, PageCoordsSetter at the end of the file, so a
// change to its row affects the property as well.
FLAG_SETTER(EditPage, std::int32_t, "PageNum")
FLAG_SETTER(FlushPages, std::int32_t, "Flags")
FLAG_SETTER(SetPageWidth, double, "value")
FLAG_SETTER(SetPageHeight, double, "value")
FLAG_SETTER(SetPageFormat, std::int32_t, "value")
FLAG_SETTER(SetOrientation, std::int32_t, "value")
FLAG_SETTER(SetOrientationEx, std::int32_t, "value")
FLAG_SETTER(SetPageCoords, std::int32_t, "PageCoords")
FLAG_SETTER(SetPageMode, std::int32_t, "Mode")
FLAG_SETTER(SetPageLayout, std::int32_t, "Layout")
FLAG_SETTER(SetPDFVersion, std::int32_t, "Version")
FLAG_SETTER(SetCompressionFilter, std::int32_t, "value")
FLAG_SETTER(SetCompressionLevel, std::int32_t, "value")
FLAG_SETTER(SetErrorMode, std::int32_t, "value")
FLAG_SETTER(SetImportFlags, std::int32_t, "Flags")
FLAG_SETTER(SetImportFlags2, std::int32_t, "Flags")
INT_GETTER(GetCompressionFilter)
INT_GETTER(GetCompressionLevel)
INT_GETTER(GetErrLogMessageCount)
DOUBLE_GETTER(GetPageWidth)
DOUBLE_GETTER(GetPageHeight)
VOID_SETTER(EnableMutex, bool, "Value")
VOID_SETTER(SetTrapped, bool, "value")
VOID_SETTER(SetMaxErrLogMsgCount, std::int32_t, "value")

// The engine's value passes through as the host's boolean: the number of
// pages left, or a negative error code.
std::int32_t DeletePageMethod(HostObject object, std::int32_t pageNum) {
  // The integer is not reduced to a flag on its way out: a 3 from the engine comes back as 3 and a
  // -1 as -1. A 0 is also what the caller gets when there is no engine.
  MainCall call(object, "DeletePage");
  call.trace.LogInt64(pageNum, "PageNum");
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  return call.ResultInt(Tarvoni::DeletePage(pdf, pageNum));
}

void ClearErrorLogMethod(HostObject object) {
  MainCall call(object, "ClearErrorLog");
  IPDF* pdf = call.Engine();
  if (!pdf) return;
  Tarvoni::ClearErrorLog(pdf);
  call.Finish();
}

// The string is built from a pointer and an explicit size, so zero bytes inside the data do not
// cut it short. HostEncoding::None marks it as raw bytes instead of text.
HostString GetBufferMethod(HostObject object) {
  MainCall call(object, "GetBuffer");
  IPDF* pdf = call.Engine();
  if (!pdf) return nullptr;
  std::uint32_t size = 0;
  const std::uint8_t* data = Tarvoni::GetBuffer(pdf, &size);
  return call.ResultString(BuildHostString(data, size, HostEncoding::None));
}

// Serves the same engine buffer as GetBufferMethod, but as a memory block. The result is logged
// and the call finished by hand, in that order, in place of the single Result call used for
// strings.
HostMemoryBlock GetBufferMemoryMethod(HostObject object) {
  MainCall call(object, "GetBufferMemory");
  IPDF* pdf = call.Engine();
  if (!pdf) return nullptr;
  std::uint32_t size = 0;
  const std::uint8_t* data = Tarvoni::GetBuffer(pdf, &size);
  HostMemoryBlock block = NewHostMemoryBlock(data, size);
  call.trace.LogMemoryBlock(block, "Result");
  call.Finish();
  return block;
}

// All five arguments are logged before the engine is fetched, and they are passed on in the host's
// order: left, lower, right and upper edge.
bool SetBBoxMethod(HostObject object, std::int32_t boundary, double leftX, double leftY,
                   double rightX, double rightY) {
  MainCall call(object, "SetBBox");
  call.trace.LogInt64(boundary, "Boundary");
  call.trace.LogDouble(leftX, "LeftX");
  call.trace.LogDouble(leftY, "LeftY");
  call.trace.LogDouble(rightX, "RightX");
  call.trace.LogDouble(rightY, "RightY");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  return call.ResultBool(Tarvoni::SetBBox(pdf, boundary, leftX, leftY, rightX, rightY));
}

HostObject GetBBoxMethod(HostObject object, std::int32_t boundary) {
  MainCall call(object, "GetBBox");
  call.trace.LogInt64(boundary, "boundary");
  IPDF* pdf = call.Engine();
  if (!pdf) return nullptr;
  Tarvoni::TPDFBoxRect rect{};
  HostObject result = nullptr;
  // Only an engine result of exactly 1 yields a rectangle; any other value gives nil.
  if (Tarvoni::GetBBox(pdf, boundary, &rect) == 1) {
    // The array order is left, bottom, right, top, and MakeHostRect receives nothing but these
    // positions. A box from (0, 0) to (612, 792) becomes {0, 0, 612, 792}.
    const double box[4] = {rect.Left, rect.Bottom, rect.Right, rect.Top};
    result = MakeHostRect(box);
  }
  return call.ResultObject(result);
}

// One entry of the engine's error log as a new error record; nil when the
// index has no entry (the engine reports why).
HostObject GetErrLogMessageMethod(HostObject object, std::int32_t index) {
  MainCall call(object, "GetErrLogMessage");
  call.trace.LogInt64(index, "index");
  IPDF* pdf = call.Engine();
  if (!pdf) return nullptr;
  Tarvoni::TErrLogRecord record{};
  // The record is zeroed first and its size filled in before the call, because the engine receives
  // nothing else that tells it how large the record is.
  record.StructSize = sizeof(record);
  HostObject result = nullptr;
  if (Tarvoni::GetErrLogMessage(pdf, index, &record) == 1) result = MakeHostError(&record);
  return call.ResultObject(result);
}

// The host's value is single precision; widening it to double for the trace and the engine is
// exact.
bool SetUserUnitMethod(HostObject object, float value) {
  MainCall call(object, "SetUserUnit");
  call.trace.LogDouble(value, "v");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  return call.ResultBool(Tarvoni::SetUserUnit(pdf, double(value)));
}

float GetUserUnitMethod(HostObject object) {
  MainCall call(object, "GetUserUnit");
  IPDF* pdf = call.Engine();
  if (!pdf) return 0.0f;
  // The value is rounded to float before it is traced, so the trace shows what the caller
  // receives. An engine value of 0.1 is logged and returned as about 0.10000000149. The outer cast
  // then loses nothing more.
  return float(call.ResultDouble(double(float(Tarvoni::GetUserUnit(pdf)))));
}

// Passes the text as UTF-16, while SetDocInfoAnsiMethod sends the same kind of text as 8-bit
// characters. A text that fails the encoding check gives false before any conversion or engine
// call.
bool SetDocInfoMethod(HostObject object, std::int32_t key, HostString text) {
  MainCall call(object, "SetDocInfoW");
  call.trace.LogInt64(key, "DInfo");
  call.trace.LogString(text, "aText");
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({text})) return false;
  HostStringConverter converter;
  converter.Attach(text);
  return call.ResultBool(Tarvoni::SetDocInfoW(pdf, key, converter.UTF16()));
}

bool SetDocInfoAnsiMethod(HostObject object, std::int32_t key, HostString text) {
  MainCall call(object, "SetDocInfoA");
  call.trace.LogInt64(key, "DInfo");
  call.trace.LogString(text, "aText");
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({text})) return false;
  HostStringConverter converter;
  converter.Attach(text);
  // The converter is a local of the method, so it outlives the engine call that reads its text.
  return call.ResultBool(Tarvoni::SetDocInfoA(pdf, key, converter.Ansi()));
}

bool SetDocInfoExMethod(HostObject object, std::int32_t key, HostString name, HostString text) {
  MainCall call(object, "SetDocInfoExW");
  call.trace.LogInt64(key, "DInfo");
  call.trace.LogString(name, "Key");
  call.trace.LogString(text, "aText");
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({text, name})) return false;
  // Two converters are needed because both texts must be available at the same time during one
  // engine call. The key goes out as 8-bit text and the value as UTF-16.
  HostStringConverter keyText, valueText;
  keyText.Attach(name);
  valueText.Attach(text);
  return call.ResultInt(Tarvoni::SetDocInfoExW(pdf, key, keyText.Ansi(), valueText.UTF16())) != 0;
}

// Differs from SetDocInfoExMethod in the value, which is also sent as 8-bit text here. Both check
// the two texts before converting either.
bool SetDocInfoExAnsiMethod(HostObject object, std::int32_t key, HostString name,
                            HostString text) {
  MainCall call(object, "SetDocInfoExA");
  call.trace.LogInt64(key, "DInfo");
  call.trace.LogString(name, "Key");
  call.trace.LogString(text, "aText");
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({text, name})) return false;
  HostStringConverter keyText, valueText;
  keyText.Attach(name);
  valueText.Attach(text);
  return call.ResultInt(Tarvoni::SetDocInfoExA(pdf, key, keyText.Ansi(), valueText.Ansi())) != 0;
}

HostString GetDocInfoMethod(HostObject object, std::int32_t key) {
  MainCall call(object, "GetDocInfo");
  call.trace.LogInt64(key, "dinfo");
  IPDF* pdf = call.Engine();
  if (!pdf) return nullptr;
  const std::uint16_t* value = nullptr;
  std::int32_t length = Tarvoni::GetDocInfo(pdf, key, &value);
  // The length serves only as a test: zero or a negative number gives a nil string. It is not
  // passed on, so BuildHostStringUTF16 has to find the end of the text from the pointer alone.
  HostString result = length > 0 ? BuildHostStringUTF16(value) : nullptr;
  return call.ResultString(result);
}

bool SetMetadataMMethod(HostObject object, std::int32_t kind, std::int32_t handle,
                        HostMemoryBlock buffer) {
  MainCall call(object, "SetMetadataM");
  call.trace.LogInt64(kind, "ObjType");
  call.trace.LogInt64(handle, "Handle");
  call.trace.LogMemoryBlock(buffer, "Buffer");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  // The locked data is a local that lives until the engine call has returned, so the pointer stays
  // usable throughout. The lock covers the block from offset 0 over its whole size, and the length
  // is narrowed to 32 bits for the engine.
  HostLockedData data;
  data.LockMemoryBlock(buffer, 0, MemoryBlockSize(buffer));
  return call.ResultBool(
      Tarvoni::SetMetadata(pdf, kind, handle, data.data, std::uint32_t(data.length)));
}

// The string is treated as a byte container: its bytes are locked and passed as they are, with no
// encoding check and no conversion. Both metadata setters end in the same engine function.
bool SetMetadataSMethod(HostObject object, std::int32_t kind, std::int32_t handle,
                        HostString buffer) {
  MainCall call(object, "SetMetadataS");
  call.trace.LogInt64(kind, "ObjType");
  call.trace.LogInt64(handle, "Handle");
  call.trace.LogString(buffer, "Buffer");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  HostLockedData data;
  data.LockString(buffer);
  return call.ResultBool(
      Tarvoni::SetMetadata(pdf, kind, handle, data.data, std::uint32_t(data.length)));
}

HostString GetMetadataMethod(HostObject object, std::int32_t kind, std::int32_t handle) {
  MainCall call(object, "GetMetadata");
  call.trace.LogInt64(kind, "ObjType");
  call.trace.LogInt64(handle, "Handle");
  IPDF* pdf = call.Engine();
  if (!pdf) return nullptr;
  const std::uint8_t* data = nullptr;
  std::uint32_t size = 0;
  // Stays nil unless the engine reports data. The bytes are then taken with their explicit size
  // and without an encoding, matching the raw bytes that SetMetadataSMethod accepts.
  HostString result = nullptr;
  if (Tarvoni::GetMetadata(pdf, kind, handle, &data, &size))
    result = BuildHostString(data, size, HostEncoding::None);
  return call.ResultString(result);
}

bool SetLanguageMethod(HostObject object, HostString tag) {
  MainCall call(object, "SetLanguage");
  call.trace.LogString(tag, "ISOTag");
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({tag})) return false;
  HostStringConverter converter;
  converter.Attach(tag);
  return call.ResultBool(Tarvoni::SetLanguage(pdf, converter.AnsiOrNull()));
}

HostString GetLanguageMethod(HostObject object) {
  MainCall call(object, "GetLanguage");
  IPDF* pdf = call.Engine();
  if (!pdf) return nullptr;
  // Whether AnsiResultOf sees a pointer or a number depends on the engine function's return type.
  // Text goes through AnsiResult, so an empty language comes back as nil; a number gives nil as
  // well.
  return call.ResultString(AnsiResultOf(CallFlat(&Tarvoni::GetLanguage, pdf)));
}

HostString GetErrorMessageMethod(HostObject object) {
  MainCall call(object, "GetErrorMessage");
  IPDF* pdf = call.Engine();
  if (!pdf) return nullptr;
  return call.ResultString(AnsiResult(Tarvoni::GetErrorMessage(pdf)));
}

bool SetViewerPreferencesMethod(HostObject object, std::int32_t value, std::int32_t addVal) {
  MainCall call(object, "SetViewerPreferences");
  call.trace.LogInt64(value, "Value");
  call.trace.LogInt64(addVal, "AddVal");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  return call.ResultBool(CallFlat(&Tarvoni::SetViewerPreferences, pdf, value, addVal));
}

bool SetUseSwapFileMethod(HostObject object, bool swapContents, std::int32_t swapLimit) {
  MainCall call(object, "SetUseSwapFile");
  call.trace.LogBool(swapContents, "SwapContents");
  call.trace.LogInt64(swapLimit, "SwapLimit");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  return call.ResultBool(CallFlat(&Tarvoni::SetUseSwapFile, pdf, swapContents, swapLimit));
}

// The directory is handed over as a native path owned by a local, which remains in scope until the
// engine call is done.
bool SetUseSwapFileExMethod(HostObject object, bool swapContents, std::int32_t swapLimit,
                            HostFolderItem swapDir) {
  MainCall call(object, "SetUseSwapFileExfile");
  call.trace.LogBool(swapContents, "SwapContents");
  call.trace.LogInt64(swapLimit, "SwapLimit");
  call.trace.LogFolderItem(swapDir, "SwapDir");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  // A nil folder leaves the choice of directory to the engine.
  FolderItemPath path(swapDir);
  const char* native = path.GetPath();
  return call.ResultBool(
      CallFlat(&Tarvoni::SetUseSwapFileEx, pdf, swapContents, swapLimit, native));
}

bool GetViewerPreferencesMethod(HostObject object, std::int32_t* preference, std::int32_t* addVal) {
  MainCall call(object, "GetViewerPrefrences");
  // The engine writes into these zeroed locals and not into the caller's variables, which may be
  // null pointers and have a signed type.
  std::uint32_t engineValue = 0, engineAddVal = 0;
  // Both outputs are cleared before the engine is fetched, so a caller without an engine finds
  // zeros and not old values.
  if (preference) *preference = 0;
  if (addVal) *addVal = 0;
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  std::int32_t ok = CallFlat(&Tarvoni::GetViewerPreferences, pdf, &engineValue, &engineAddVal);
  // The values are copied whatever the engine reported; the caller has to look at the returned
  // Boolean to know whether they count. They are traced only now because they are outputs.
  if (preference) *preference = std::int32_t(engineValue);
  if (addVal) *addVal = std::int32_t(engineAddVal);
  call.trace.LogInt64(std::int32_t(engineValue), "Preference");
  call.trace.LogInt64(std::int32_t(engineAddVal), "AddVal");
  return call.ResultBool(ok);
}

double CalcWidthHeightMethod(HostObject object, double orgWidth, double orgHeight,
                             double scaledWidth, double scaledHeight) {
  MainCall call(object, "CalcWidthHeight");
  call.trace.LogDouble(orgWidth, "OrgWidth");
  call.trace.LogDouble(orgHeight, "OrgHeight");
  call.trace.LogDouble(scaledWidth, "ScaledWidth");
  call.trace.LogDouble(scaledHeight, "ScaledHeight");
  IPDF* pdf = call.Engine();
  if (!pdf) return 0.0;
  // The engine receives the original size first and the scaled size second. Without an engine the
  // method answers 0.0.
  return call.ResultDouble(double(
      CallFlat(&Tarvoni::CalcWidthHeight, pdf, orgWidth, orgHeight, scaledWidth, scaledHeight)));
}

HostObject GetInBBoxMethod(HostObject object, std::int32_t pageNum, std::int32_t boundary) {
  MainCall call(object, "GetInBBox");
  call.trace.LogInt64(pageNum, "PageNum");
  call.trace.LogInt64(boundary, "Boundary");
  IPDF* pdf = call.Engine();
  if (!pdf) return nullptr;
  Tarvoni::TPDFBoxRect rect{};
  HostObject result = nullptr;
  // As in GetBBoxMethod, only a result of 1 produces a rectangle, with the edges in the same left,
  // bottom, right, top order.
  if (CallFlat(&Tarvoni::GetInBBox, pdf, pageNum, boundary, &rect) == 1) {
    const double box[4] = {rect.Left, rect.Bottom, rect.Right, rect.Top};
    result = MakeHostRect(box);
  }
  return call.ResultObject(result);
}

// The page ranges go to the engine as pairs of first and last page; an odd
// last element is passed along but counts for no range.
// The print settings of the document being written; nil on failure.
HostObject GetPrintSettingsMethod(HostObject object) {
  MainCall call(object, "GetPrintSettings");
  IPDF* pdf = call.Engine();
  if (!pdf) return nullptr;
  Tarvoni::TPDFPrintSettingsRecord record{};
  HostObject result = nullptr;
  if (Tarvoni::GetPrintSettings(pdf, &record) == 1) result = MakeHostPrintSettings(&record);
  return call.ResultObject(result);
}

// The print settings of the import document; nil on failure.
HostObject GetInPrintSettingsMethod(HostObject object) {
  MainCall call(object, "GetInPrintSettings");
  IPDF* pdf = call.Engine();
  if (!pdf) return nullptr;
  Tarvoni::TPDFPrintSettingsRecord record{};
  HostObject result = nullptr;
  if (Tarvoni::GetInPrintSettings(pdf, &record) == 1) result = MakeHostPrintSettings(&record);
  return call.ResultObject(result);
}

// Copies the host's array into consecutive int32 values before the engine call. A nil or empty
// array leaves the vector empty, and the other settings are still applied with no ranges.
bool SetPrintSettingsMethod(HostObject object, std::int32_t mode, std::int32_t pickTray,
                            std::int32_t numCopies, std::int32_t printScaling, HostArray ranges) {
  MainCall call(object, "SetPrintSettings");
  call.trace.LogInt64(mode, "Mode");
  call.trace.LogInt64(pickTray, "PickTrayByPDFSize");
  call.trace.LogInt64(numCopies, "NumCopies");
  call.trace.LogInt64(printScaling, "PrintScaling");
  call.trace.LogIntegerArray(ranges, "PrintRanges");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  std::vector<std::int32_t> values;
  if (ranges) {
    const HostWord upper = host::RuntimeUBound(ranges);
    // The runtime reports the highest index, so an empty array lies below 0, and an upper bound of
    // 3 needs room for four values.
    if (upper >= 0) {
      // Running out of memory is reported as false here, so the C++ exception does not leave the
      // method.
      try {
        values.resize(std::size_t(upper) + 1);
      } catch (const std::bad_alloc&) {
        return call.ResultBool(0);
      }
      for (HostWord i = 0; i <= upper; ++i) values[std::size_t(i)] = host::RuntimeDirectReadIntArray(ranges, i);
    }
  }
  // Integer division counts whole pairs: {1, 3, 7, 9} gives 2 ranges, while {1, 3, 5} gives 1 and
  // leaves the 5 unused.
  const std::int32_t rangeCount = std::int32_t(values.size() / 2);
  // data() of an empty vector need not be null, so null is chosen explicitly when there are no
  // ranges.
  return call.ResultBool(Tarvoni::SetPrintSettings(pdf, mode, pickTray, numCopies, printScaling,
                                                   values.empty() ? nullptr : values.data(),
                                                   rangeCount));
}

// The macros are picked by the shape of the call. ImportBookmarks uses INT_GETTER because it takes
// no arguments and returns an integer, which reaches the host unreduced.
FLAG_METHOD(ImportDocInfo, "ImportDocInfo")
FLAG_METHOD(ImportCatalogObjects, "ImportCatalogObjects")
INT_GETTER(ImportBookmarks)
INT_GETTER(GetOutputIntentCount)

std::int32_t DeleteOutputIntentMethod(HostObject object, std::int32_t index) {
  MainCall call(object, "DeleteOutputIntent");
  call.trace.LogInt64(index, "Index");
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  return call.ResultInt(std::int32_t(CallFlat(&Tarvoni::DeleteOutputIntent, pdf, index)));
}

}  // namespace

// Defined outside the unnamed namespace, as is the setter, so that other source files can refer to
// both. The unnamed HostWord belongs to the accessor's signature and is not used.
std::int32_t PageCoordsGetter(HostObject object, HostWord) {
  MainCall call(object, "GetPageCoords");
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  return call.ResultInt(Tarvoni::GetPageCoords(pdf));
}

void PageCoordsSetter(HostObject object, HostWord, std::int32_t value) {
  // Going through the method gives the property the same trace entry and engine check as a direct
  // SetPageCoords call. A setter has no result, so the Boolean is dropped.
  SetPageCoordsMethod(object, value);
}

// Each row of the list needs a function called name followed by Method, or this does not compile.
// The wrappers have external linkage, while the methods they refer to stay private to the file.
#define TARVONI_MAIN_DEFINE_WRAPPER(name, ...) \
  void* Wrapper_##name() { return EntryFunction(&name##Method); }
TARVONI_MAIN_LIFECYCLE(TARVONI_MAIN_DEFINE_WRAPPER)
