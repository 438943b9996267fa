// The form-field members of TarvoniZVK (this folder): field fonts and choice
// values (here) and the other field methods (main_field_members).
//
// Form-field methods of the main document class: a field's font by name
// or by form-font handle, and one value of a choice field as a record object.
#include "classes/main/fields/main_fields.h"

#include <cstdint>

#include "classes/records/fields/field_records.h"
#include "classes/main/main_frame.h"
#include "classes/record_fields.h"
#include "host/host_string_builder.h"
#include "host/host_strings.h"
#include "tarvoni/api/pdf_flat.h"

namespace {

using Tarvoni::IPDF;

// Both creators log their own arguments first and the box last, so each trace follows the
// parameter order of its host declaration.
void TraceBox(MainCall& call, double posX, double posY, double width, double height) {
  call.trace.LogDouble(posX, "PosX");
  call.trace.LogDouble(posY, "PosY");
  call.trace.LogDouble(width, "Width");
  call.trace.LogDouble(height, "Height");
}

// Field names are 8-bit text, whatever the method's suffix.
std::int32_t CreateTextFieldEntry(HostObject object, HostString name, std::int32_t parent, bool multiline,
                                  std::int32_t maxLen, double posX, double posY, double width, double height) {
  MainCall call(object, "CreateTextField");
  call.trace.LogString(name, "Name");
  call.trace.LogInt64(parent, "Parent");
  call.trace.LogBool(multiline, "Multiline");
  call.trace.LogInt64(maxLen, "MaxLen");
  TraceBox(call, posX, posY, width, height);
  IPDF* pdf = call.Engine();
  // This early return skips ResultInt, so the frame is given no result when the engine is missing
  // or the encoding test fails. The test stands before the conversion, so a name that fails it is
  // not converted.
  if (!pdf || !call.TextsHaveEncoding({name})) return 0;
  HostStringConverter converter;
  converter.Attach(name);
  return call.ResultInt(
      Tarvoni::CreateTextField(pdf, converter.Ansi(), parent, multiline, maxLen, posX, posY, width, height));
}

// Here sort comes before parent, whereas CreateTextField takes parent right after the name. The
// order is the same in the host declaration and in the engine call, so a change has to be made in
// all three places.
std::int32_t CreateComboBoxEntry(HostObject object, HostString name, bool sort, std::int32_t parent, double posX,
                                 double posY, double width, double height) {
  MainCall call(object, "CreateComboBox");
  call.trace.LogString(name, "Name");
  call.trace.LogBool(sort, "Sort");
  call.trace.LogInt64(parent, "Parent");
  TraceBox(call, posX, posY, width, height);
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({name})) return 0;
  HostStringConverter converter;
  converter.Attach(name);
  return call.ResultInt(Tarvoni::CreateComboBox(pdf, converter.Ansi(), sort, parent, posX, posY, width, height));
}

bool AddValToChoiceFieldEntry(HostObject object, std::int32_t field, HostString expValue, HostString value,
                              bool selected) {
  // The frame is built without a name here, and BeginTrace supplies it later. The logging calls
  // therefore have to stay below BeginTrace, and a call that fails a check returns before any
  // argument is logged.
  MainCall call(object, MainCall::TraceAfterChecks{});
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({expValue, value})) return false;
  // The call is traced only once the checks have passed.
  call.BeginTrace("AddValToChoiceField");
  call.trace.LogInt64(field, "Field");
  call.trace.LogString(expValue, "ExpValue");
  call.trace.LogString(value, "Text");
  call.trace.LogBool(selected, "Selected");
  // Each text has its own converter, because the engine call needs both 8-bit pointers at the same
  // time.
  HostStringConverter exp, text;
  exp.Attach(expValue);
  text.Attach(value);
  return call.ResultBool(Tarvoni::AddValToChoiceFieldA(pdf, field, exp.Ansi(), text.Ansi(), selected));
}

// Shared body of the two SetFieldFont methods. They differ in the trace name and in wide, which
// picks the UTF-16 or the 8-bit form of the name together with the engine function that takes it;
// the two choices must stay paired.
std::int32_t SetFieldFontCall(HostObject object, const char* traceName, bool wide, std::int32_t field,
                              HostString name, std::int32_t style, double size, bool embed, std::int32_t codePage) {
  MainCall call(object, traceName);
  call.trace.LogInt64(field, "Field");
  call.trace.LogString(name, "Value");
  call.trace.LogInt64(style, "style");
  call.trace.LogDouble(size, "size");
  call.trace.LogBool(embed, "embed");
  call.trace.LogInt64(codePage, "cp");
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({name})) return 0;
  HostStringConverter converter;
  converter.Attach(name);
  // The result is the engine's as it is: a form-font handle or an error code.
  const std::int32_t result =
      wide ? Tarvoni::SetFieldFontW(pdf, field, converter.UTF16(), style, size, embed, codePage)
           : Tarvoni::SetFieldFontA(pdf, field, converter.Ansi(), style, size, embed, codePage);
  return call.ResultInt(result);
}

// The host knows this method as SetFieldFont, but the trace shows the name of the engine function,
// SetFieldFontW.
std::int32_t SetFieldFontEntry(HostObject object, std::int32_t field, HostString name, std::int32_t style,
                               double size, bool embed, std::int32_t codePage) {
  return SetFieldFontCall(object, "SetFieldFontW", true, field, name, style, size, embed, codePage);
}

std::int32_t SetFieldFontAnsiEntry(HostObject object, std::int32_t field, HostString name, std::int32_t style,
                                   double size, bool embed, std::int32_t codePage) {
  return SetFieldFontCall(object, "SetFieldFontA", false, field, name, style, size, embed, codePage);
}

// The host passes both numbers unsigned and they are traced that way, while the engine takes
// signed ones. The casts keep the bits, so 4294967295 reaches the engine as -1.
bool SetFieldFontExEntry(HostObject object, std::uint32_t field, std::uint32_t handle, double fontSize) {
  MainCall call(object, "SetFieldFontEx");
  call.trace.LogUInt64(field, "Field");
  call.trace.LogUInt64(handle, "Handle");
  call.trace.LogDouble(fontSize, "FontSize");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  return call.ResultBool(Tarvoni::SetFieldFontEx(pdf, static_cast<std::int32_t>(field),
                                                 static_cast<std::int32_t>(handle), fontSize));
}

HostObject GetFieldChoiceValueEntry(HostObject object, std::int32_t field, std::int32_t valIndex) {
  MainCall call(object, "GetFieldChoiceValue");
  call.trace.LogInt64(field, "Field");
  call.trace.LogInt64(valIndex, "ValIndex");
  IPDF* pdf = call.Engine();
  if (!pdf) return nullptr;
  // The record starts zeroed, so a member the engine does not fill reads as zero or null.
  // StructSize has to be set before the call, since it tells the engine how large the caller's
  // record is.
  Tarvoni::TPDFChoiceValue record{};
  record.StructSize = sizeof(record);
  // A failed lookup yields nil, but still through ResultObject, unlike the return for a missing
  // engine above.
  if (!Tarvoni::GetFieldChoiceValue(pdf, field, valIndex, &record)) return call.ResultObject(nullptr);
  // The record is a local and ends with this method, so the host object must not hold on to its
  // address.
  return call.ResultObject(MakeHostChoiceValue(&record));
}

// A text of the engine as a host string: UTF-16 when flagged, else 8-bit
// Windows Latin-1; nil for no text.
HostString FlaggedText(const void* text, std::int32_t unicode) {
  if (!text) return nullptr;
  return unicode ? BuildHostStringUTF16(static_cast<const std::uint16_t*>(text))
                 : HostTextFromAnsi(static_cast<const char*>(text));
}

// Either output may be null and is then skipped. The new strings are stored without releasing what
// the variable held, so the release at the top is needed to keep an old string from being lost.
bool GetTextFieldValueEntry(HostObject object, std::int32_t field, HostString* value, HostString* defValue) {
  MainCall call(object, "GetTextFieldValue");
  call.trace.LogInt64(field, "Field");
  // The byref strings are reset before anything can fail.
  if (value) ReleaseField(*value);
  if (defValue) ReleaseField(*defValue);
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  // Starting from null means that a call which sets no text leaves the host string nil.
  const void* text = nullptr;
  const void* def = nullptr;
  // Each text has its own width flag, so the value can be UTF-16 while the default value is 8-bit.
  std::int32_t textWide = 0, defWide = 0;
  const std::int32_t ok = Tarvoni::GetTextFieldValue(pdf, field, &text, &textWide, &def, &defWide);
  if (value) {
    *value = FlaggedText(text, textWide);
    call.trace.LogString(*value, "Value");
  }
  if (defValue) {
    *defValue = FlaggedText(def, defWide);
    call.trace.LogString(*defValue, "DefValue");
  }
  // The strings above are stored and traced whatever ok says; the caller learns of a failure from
  // this result alone.
  return call.ResultBool(ok);
}

// Works like GetTextFieldValue, but the engine hands over both texts as 8-bit without flags, hence
// the fixed 0 given to FlaggedText.
bool GetFieldExpValueExEntry(HostObject object, std::int32_t field, std::int32_t valIndex, HostString* value,
                             HostString* expValue, bool* selected) {
  MainCall call(object, "GetFieldExpValueEx");
  call.trace.LogInt64(field, "Field");
  call.trace.LogInt64(valIndex, "ValIndex");
  if (value) ReleaseField(*value);
  if (expValue) ReleaseField(*expValue);
  // Set before the engine check, so an early return leaves a defined value in the caller's
  // variable.
  if (selected) *selected = false;
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  const char* text = nullptr;
  const char* exp = nullptr;
  bool isSelected = false;
  const std::int32_t ok = Tarvoni::GetFieldExpValueEx(pdf, field, valIndex, &text, &exp, &isSelected);
  if (value) {
    *value = FlaggedText(text, 0);
    call.trace.LogString(*value, "Value");
  }
  if (expValue) {
    *expValue = FlaggedText(exp, 0);
    call.trace.LogString(*expValue, "ExpValue");
  }
  // The flag counts only when the call succeeded: isSelected true with ok 0 is reported as false.
  if (selected) *selected = ok && isSelected;
  call.trace.LogBool(ok && isSelected, "Selected");
  return call.ResultBool(ok);
}

}  // namespace

// For CreateTextField this defines Wrapper_CreateTextField, which returns the address of
// CreateTextFieldEntry. The wrappers stand outside the unnamed namespace because other sources
// link to them, while the Entry functions stay local to this one.
#define TARVONI_FIELDS_DEFINE_WRAPPER(name, ...) \
  void* Wrapper_##name() { return EntryFunction(&name##Entry); }
// A row without a matching Entry function fails to compile here. A wrong parameter list does not,
// because the declaration text is dropped by the macro.
TARVONI_MAIN_FIELDS(TARVONI_FIELDS_DEFINE_WRAPPER)
#undef TARVONI_FIELDS_DEFINE_WRAPPER
