// Wrappers of ParseContent, which reports the open page's content to the
// events of a parse-interface object, and of the text stack that walks the
// page's text and replaces it.
#include <cstdint>
#include <type_traits>

#include "classes/main/text/main_content_edit.h"
#include "classes/main/main_frame.h"
#include "classes/parse_interface/parse_interface_bridges.h"
#include "host/host_entries.h"
#include "classes/content/stack_records.h"
#include "host/host_ref_pair.h"
#include "host/host_strings.h"

namespace {

// The host object itself is the user pointer of the parse, and the callback table built from it
// connects the parser with its events. A missing engine ends the method before any reference is
// taken.
bool ParseContentMethod(HostObject object, HostObject parse, std::int32_t flags) {
  MainCall call(object, "ParseContent");
  call.trace.LogPointer(parse, "p");
  call.trace.LogInt64(flags, "flags");
  Tarvoni::IPDF* pdf = call.Engine();
  if (!pdf) return false;
  // Both objects live through the whole parse, whatever the handlers do.
  if (parse) host::OMBRLockObject(parse);
  // Both locks are taken before the pairs are built, and the pairs are locals, so they are
  // destroyed only after ParseContent has returned. They also go before `call`, which was declared
  // first.
  host::OMBRLockObject(object);
  HostRefPair parseRef(parse, nullptr);
  HostRefPair documentRef(object, nullptr);
  // The table lives in this stack frame and is passed by address, so the pointer is good only
  // until the method returns.
  const Tarvoni::TParseInterfaceOps ops = BuildParseInterfaceOps(parse, pdf, object);
  return call.ResultBool(Tarvoni::ParseContent(pdf, parse, &ops, flags));
}

// `stack` points at the caller's variable because the parameter is byref. An object created here
// is stored there at once and stays there even if a later step fails.
bool InitStackMethod(HostObject object, HostObject* stack) {
  MainCall call(object, "InitStack");
  call.trace.LogPointer(stack ? *stack : nullptr, "stack");
  Tarvoni::IPDF* pdf = call.Engine();
  if (!pdf || !stack) return false;
  if (!*stack) {
    // The variable is nil: it receives a new stack object first.
    *stack = host::PluginNewInstance("TarvoniStackZVK");
    if (!*stack) return call.ResultBool(0);
  }
  // An object the caller already had is reused: its record is initialised again, not replaced.
  Tarvoni::TPDFStack* record = HostStackRecord(*stack);
  if (!record) return call.ResultBool(0);
  return call.ResultBool(Tarvoni::InitStack(pdf, record));
}

// The record inside the stack object carries the state from one call to the next. A stack without
// a record gives a plain false here, not the exception that the replace methods raise.
bool GetPageTextMethod(HostObject object, HostObject stack) {
  MainCall call(object, "GetPageText");
  call.trace.LogPointer(stack, "stack");
  Tarvoni::IPDF* pdf = call.Engine();
  Tarvoni::TPDFStack* record = HostStackRecord(stack);
  if (!pdf || !record) return false;
  return call.ResultBool(Tarvoni::GetPageText(pdf, record));
}

bool FlushPageContentMethod(HostObject object, HostObject stack) {
  MainCall call(object, "FlushPageContent");
  call.trace.LogPointer(stack, "stack");
  Tarvoni::IPDF* pdf = call.Engine();
  Tarvoni::TPDFStack* record = HostStackRecord(stack);
  if (!pdf || !record) return false;
  return call.ResultBool(Tarvoni::FlushPageContent(pdf, record));
}

// The parameter type of `flat` picks the text form at compile time: a function taking 16-bit units
// gets UTF-16, the others get the 8-bit form. Only the chosen branch is compiled, so the pointer
// types need not fit both.
template <class Flat>
bool Replace(HostObject object, const char* traceName, HostString text, HostObject stack, Flat flat) {
  MainCall call(object, traceName);
  call.trace.LogString(text, "text");
  call.trace.LogPointer(stack, "stack");
  Tarvoni::IPDF* pdf = call.Engine();
  if (!pdf) return false;
  Tarvoni::TPDFStack* record = HostStackRecord(stack);
  if (!record) {
    RaiseNilObjectException("stack is nil");
    return false;
  }
  // The stack is checked before the text, so a call with both a nil stack and a text without
  // encoding raises the exception for the stack.
  if (!call.TextsHaveEncoding({text})) return false;
  HostStringConverter converter;
  converter.Attach(text);
  std::int32_t ok = 0;
  if constexpr (std::is_invocable_v<Flat, Tarvoni::IPDF*, const std::uint16_t*, Tarvoni::TPDFStack*>) {
    // A nil string goes to the engine as a null pointer, not as converted text.
    ok = flat(pdf, text ? converter.UTF16() : nullptr, record);
  } else {
    ok = flat(pdf, text ? converter.Ansi() : nullptr, record);
  }
  return call.ResultFlag(ok);
}

bool ReplacePageTextExMethod(HostObject object, HostString text, HostObject stack) {
  return Replace(object, "ReplacePageTextExW", text, stack, &Tarvoni::ReplacePageTextExW);
}

bool ReplacePageTextExAnsiMethod(HostObject object, HostString text, HostObject stack) {
  return Replace(object, "ReplacePageTextExA", text, stack, &Tarvoni::ReplacePageTextExA);
}

// This one takes 8-bit text although its host name has no Ansi suffix, and it is traced with an A
// at the end.
bool ReplacePageTextMethod(HostObject object, HostString text, HostObject stack) {
  return Replace(object, "ReplacePageTextA", text, stack, &Tarvoni::ReplacePageText);
}

}  // namespace

// The pasted suffix is Method, so the row InitStack needs a function InitStackMethod in this file.
#define TARVONI_MAIN_DEFINE_CONTENT_EDIT_WRAPPER(name, ...) \
  void* Wrapper_##name() { return EntryFunction(&name##Method); }
TARVONI_MAIN_CONTENT_EDIT(TARVONI_MAIN_DEFINE_CONTENT_EDIT_WRAPPER)
#undef TARVONI_MAIN_DEFINE_CONTENT_EDIT_WRAPPER
