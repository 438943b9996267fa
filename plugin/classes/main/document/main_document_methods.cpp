// Wrappers of the page-order, document-information, CMap, password,
// link-style and colour-key methods of the main document class.
#include "classes/main/document/main_document_methods.h"

#include <cstdint>

#include "classes/main/main_forwarding.h"
#include "classes/main/import/main_import_members.h"
#include "classes/record_fields.h"
#include "host/host_arrays.h"
#include "host/host_exceptions.h"
#include "host/host_strings.h"
#include "host/plugin_memory.h"

using Tarvoni::IPDF;

namespace {

constexpr auto kFirst = EngineCheck::First;
constexpr auto kFrame = EngineCheck::AfterTrace;

// The labels in braces stand in the same order as the values after the engine function, so both
// lists must change together.
bool MovePageMethod(HostObject o, std::int32_t source, std::int32_t dest) {
  return ForwardFlagNumber(o, "MovePage", kFirst, {"Source", "Dest"}, &Tarvoni::MovePage, source, dest);
}
bool ExchangePagesMethod(HostObject o, std::int32_t first, std::int32_t second) {
  return ForwardFlagNumber(o, "ExchangePages", kFirst, {"First", "Second"}, &Tarvoni::ExchangePages, first, second);
}

// The engine only stores the option.
bool SetUseGlobalImpFilesMethod(HostObject o, bool value) {
  MainCall call(o, "SetUseGlobalImpFiles");
  call.trace.LogBool(value, "value");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  Tarvoni::SetUseGlobalImpFiles(pdf, value);
  // No result of the engine call is used, so getting this far counts as success; false here means
  // only that no engine was available.
  return call.ResultBool(1);
}

// Hands the engine function to DocInfoEntryMethod and passes the three byref pointers on
// untouched, so their handling lies entirely there.
std::int32_t GetDocInfoExMethod(HostObject o, std::int32_t index, std::int32_t* code, HostString* key,
                                HostString* value) {
  return DocInfoEntryMethod(o, "GetDocInfoEx", &Tarvoni::GetDocInfoEx, index, code, key, value);
}

std::int32_t LoadCMapMethod(HostObject o, HostString name, bool embed) {
  MainCall call(o, "LoadCMap");
  call.trace.LogString(name, "name");
  call.trace.LogBool(embed, "Embed");
  IPDF* pdf = call.Engine();
  // Either failed test gives 0 without calling the engine, and the text is converted only after
  // its encoding has been checked.
  if (!pdf || !call.TextsHaveEncoding({name})) return 0;
  HostStringConverter text;
  text.Attach(name);
  return call.ResultInt(Tarvoni::LoadCMap(pdf, text.Ansi(), embed));
}

bool SetUseExactPwdMethod(HostObject o, bool value) {
  return ForwardFlag(o, "SetUseExactPwd", kFrame, {"value"}, &Tarvoni::SetUseExactPwd, value);
}
bool GetUseExactPwdMethod(HostObject o) {
  return ForwardFlag(o, "GetUseExactPwd", kFrame, {}, &Tarvoni::GetUseExactPwd);
}

std::int32_t IsBidiTextMethod(HostObject o, HostString text) {
  MainCall call(o, "IsBidiText");
  call.trace.LogString(text, "aText");
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({text})) return 0;
  // Declared in the method's scope so that the converter is still alive while the engine reads the
  // UTF-16 text.
  HostStringConverter units;
  units.Attach(text);
  return call.ResultInt(Tarvoni::IsBidiText(pdf, units.UTF16()));
}

bool SetBorderStyleMethod(HostObject o, std::int32_t style) {
  return ForwardFlag(o, "SetBorderStyle", kFrame, {"value"}, &Tarvoni::SetBorderStyle, style);
}
bool SetIconColorMethod(HostObject o, std::int32_t color) {
  // The host passes a signed integer; the cast keeps its 32 bits, so -1 reaches the engine as
  // 0xFFFFFFFF.
  return ForwardFlag(o, "SetIconColor", kFrame, {"value"}, &Tarvoni::SetIconColor,
                     static_cast<std::uint32_t>(color));
}
bool SetLinkHighlightModeMethod(HostObject o, std::int32_t mode) {
  return ForwardFlag(o, "SetLinkHighlightMode", kFrame, {"value"}, &Tarvoni::SetLinkHighlightMode, mode);
}

bool CloseImportFileExMethod(HostObject o, std::int32_t handle) {
  return ForwardFlag(o, "CloseImportFileEx", kFrame, {"Handle"}, &Tarvoni::CloseImportFileEx, handle);
}
bool ReOpenImportFileMethod(HostObject o, std::int32_t handle) {
  return ForwardFlag(o, "ReOpenImportFile", kFrame, {"Handle"}, &Tarvoni::ReOpenImportFile, handle);
}

// Copies the host array into a plain int32 buffer for the engine. A nil or empty array gives upper
// = -1 and is sent as a null pointer with count 0.
bool SetColorMaskArrayMethod(HostObject o, std::int32_t image, HostArray mask) {
  MainCall call(o, "SetColorMaskA");
  call.trace.LogInt64(image, "ImageHandle");
  call.trace.LogIntegerArray(mask, "a");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  // Count is used here as the highest index, not the number of elements: upper = 5 means six
  // values.
  const std::int64_t upper = mask ? HostIntegerArray::Count(mask) : -1;
  if (upper < 0) return call.ResultBool(Tarvoni::SetColorMask(pdf, static_cast<std::uint32_t>(image), nullptr, 0));
  // The bound keeps the byte size within 32 bits: the largest accepted upper, 0x3FFFFFFE, needs
  // 0x3FFFFFFF * 4 = 0xFFFFFFFC bytes. A larger array takes the same path as a failed allocation.
  auto* values = upper < 0x3FFFFFFF
                     ? static_cast<std::int32_t*>(PluginAlloc((upper + 1) * std::int64_t(sizeof(std::int32_t))))
                     : nullptr;
  if (!values) {
    RaiseHostExceptionText("OutOfMemoryException", "Failed to allocate array.", 0);
    return call.ResultBool(0);
  }
  for (std::int64_t i = 0; i <= upper; ++i) HostIntegerArray::Get(mask, i, &values[i]);
  const std::int32_t result =
      Tarvoni::SetColorMask(pdf, static_cast<std::uint32_t>(image), values, static_cast<std::uint32_t>(upper + 1));
  // The result is held in a local so that the buffer can be released after the engine call and
  // before the method returns.
  PluginFree(values);
  return call.ResultBool(result);
}

}  // namespace

// Pastes the row's name onto Method, so a row without a function of that name does not compile.
// The signature text is swallowed by the variadic parameter, and the void* result hides the C++
// type, so the compiler cannot check one against the other.
#define TARVONI_MAIN_DEFINE_DOCUMENT_METHOD_WRAPPER(name, ...) \
  void* Wrapper_##name() { return EntryFunction(&name##Method); }
TARVONI_MAIN_DOCUMENT_METHODS(TARVONI_MAIN_DEFINE_DOCUMENT_METHOD_WRAPPER)
#undef TARVONI_MAIN_DEFINE_DOCUMENT_METHOD_WRAPPER
