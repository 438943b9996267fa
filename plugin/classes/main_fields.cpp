// Form-field methods of the main document class: a field's font by name
// or by form-font handle, and one value of a choice field as a record object.
#include "classes/main_fields.h"

#include <cstdint>

#include "classes/field_records.h"
#include "classes/main_frame.h"
#include "host/host_strings.h"
#include "tarvoni/api/pdf_flat.h"

namespace {

using Tarvoni::IPDF;

// Shared by the two methods that create a field, so position and size carry the same labels in
// both traces and come after the arguments specific to each method.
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
  // The engine is fetched only after the arguments have been handed to the trace, so a call
  // refused here has still recorded them. Such a call returns 0 directly, without passing through
  // ResultInt.
  if (!pdf || !call.TextsHaveEncoding({name})) return 0;
  HostStringConverter converter;
  converter.Attach(name);
  return call.ResultInt(
      Tarvoni::CreateTextField(pdf, converter.Ansi(), parent, multiline, maxLen, posX, posY, width, height));
}

// Here sort comes before parent, whereas CreateTextFieldEntry takes parent straight after the
// name. Take care when changing either order: bool and integer convert into each other silently,
// so swapped arguments would still compile.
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
  MainCall call(object, "AddValToChoiceField");
  IPDF* pdf = call.Engine();
  // Both strings have to pass the check; one that fails it refuses the whole call before the
  // engine is reached.
  if (!pdf || !call.TextsHaveEncoding({expValue, value})) return false;
  // The arguments are traced only once the checks have passed.
  call.trace.LogInt64(field, "Field");
  call.trace.LogString(expValue, "ExpValue");
  call.trace.LogString(value, "Text");
  call.trace.LogBool(selected, "Selected");
  // Each converter is attached to one string, and both converted texts are needed in the same
  // engine call, so there are two.
  HostStringConverter exp, text;
  exp.Attach(expValue);
  text.Attach(value);
  return call.ResultBool(Tarvoni::AddValToChoiceFieldA(pdf, field, exp.Ansi(), text.Ansi(), selected));
}

// Common body of the two methods that set a font by name. The wide flag selects the conversion and
// the engine function together, UTF-16 with SetFieldFontW and 8-bit with SetFieldFontA, while
// traceName only labels the trace. A caller must keep the two in step, or the trace names the
// wrong variant.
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

// The method without a suffix is the wide one: its name goes to the engine as UTF-16, and the
// trace shows it as SetFieldFontW.
std::int32_t SetFieldFontEntry(HostObject object, std::int32_t field, HostString name, std::int32_t style,
                               double size, bool embed, std::int32_t codePage) {
  return SetFieldFontCall(object, "SetFieldFontW", true, field, name, style, size, embed, codePage);
}

std::int32_t SetFieldFontAnsiEntry(HostObject object, std::int32_t field, HostString name, std::int32_t style,
                                   double size, bool embed, std::int32_t codePage) {
  return SetFieldFontCall(object, "SetFieldFontA", false, field, name, style, size, embed, codePage);
}

// Takes a font handle instead of a name, so there is no string whose encoding would need a check.
bool SetFieldFontExEntry(HostObject object, std::uint32_t field, std::uint32_t handle, double fontSize) {
  MainCall call(object, "SetFieldFontEx");
  call.trace.LogUInt64(field, "Field");
  call.trace.LogUInt64(handle, "Handle");
  call.trace.LogDouble(fontSize, "FontSize");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  // The casts only change the type to what the engine takes: a field of 0xFFFFFFFF is traced
  // unsigned but arrives as -1.
  return call.ResultBool(Tarvoni::SetFieldFontEx(pdf, static_cast<std::int32_t>(field),
                                                 static_cast<std::int32_t>(handle), fontSize));
}

HostObject GetFieldChoiceValueEntry(HostObject object, std::int32_t field, std::int32_t valIndex) {
  MainCall call(object, "GetFieldChoiceValue");
  call.trace.LogInt64(field, "Field");
  call.trace.LogInt64(valIndex, "ValIndex");
  IPDF* pdf = call.Engine();
  if (!pdf) return nullptr;
  Tarvoni::TPDFChoiceValue record{};
  // The size has to be filled in after the record is zeroed and before the engine sees it.
  record.StructSize = sizeof(record);
  // A failed lookup still passes through ResultObject, as nil; only a missing engine returns nil
  // directly.
  if (!Tarvoni::GetFieldChoiceValue(pdf, field, valIndex, &record)) return call.ResultObject(nullptr);
  return call.ResultObject(MakeHostChoiceValue(&record));
}

}  // namespace

// The list's first column is pasted into both names, so an entry called Foo needs a function
// FooEntry above and yields Wrapper_Foo. An entry without its function does not compile. The
// remaining columns are ignored here.
#define TARVONI_FIELDS_DEFINE_WRAPPER(name, ...) \
  void* Wrapper_##name() { return EntryFunction(&name##Entry); }
TARVONI_MAIN_FIELDS(TARVONI_FIELDS_DEFINE_WRAPPER)
#undef TARVONI_FIELDS_DEFINE_WRAPPER
