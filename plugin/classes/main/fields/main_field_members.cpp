// Form-field methods of the main document class: field creation of the
// kinds main_fields.cpp leaves, button images, defaults for new fields,
// properties, values, deletion, queries and FDF loading. Each converts its
// arguments, calls one engine operation and converts the result.
#include "classes/main/fields/main_field_members.h"

#include <cstdint>
#include <cstring>

#include "classes/main/buffer_arguments.h"
#include "classes/records/fields/field_ex_records.h"
#include "classes/records/fields/field_records.h"
#include "classes/main/main_forwarding.h"
#include "classes/record_fields.h"
#include "host/folder_item_path.h"
#include "host/host_entries.h"
#include "host/host_memory_blocks.h"
#include "host/host_string_builder.h"
#include "host/host_strings.h"
#include "tarvoni/api/engine_font_records.h"

using Tarvoni::IPDF;

// Hands out one table that is built on the first call and lives until the program ends, so callers
// keep the plain pointer and must not delete it. The entries are filled by position: a reader
// added to or moved within FieldExReaders has to change its place here too.
const FieldExReaders* EngineFieldReaders() {
  static const FieldExReaders readers{&Tarvoni::GetFieldExFromHandle, &Tarvoni::GetBarcodeField, &Tarvoni::GetSigDict,
                                      &Tarvoni::GetFontObj, &Tarvoni::GetFontInfo};
  return &readers;
}

namespace {

// The one check order handed to each ForwardFlag and ForwardInt call below. The methods written
// out by hand log their arguments first and ask for the engine afterwards.
constexpr auto kFrame = EngineCheck::AfterTrace;

// Logs the rectangle of a new field under the same four labels for each creating method, so their
// traces can be compared. Nothing is checked here: a zero or negative width goes on to the engine
// as it came.
void TraceBox(MainCall& call, double posX, double posY, double width, double height) {
  TraceValues(call.trace, {"PosX", "PosY", "Width", "Height"}, posX, posY, width, height);
}

// ------------------------------------------------------------------ creation

// Field names and export values are 8-bit text, whatever the method's suffix.
std::int32_t CreateCheckKind(HostObject o, const char* traceName, bool radio, HostString name, HostString expValue,
                             bool checked, std::int32_t parent, double posX, double posY, double width,
                             double height) {
  // Shared body of the check box and the radio button, which take the same arguments and differ in
  // the engine operation alone. The values are logged before the engine is asked for, so a call
  // that stops at the checks below has already passed them to the trace.
  MainCall call(o, traceName);
  call.trace.LogString(name, "Name");
  call.trace.LogString(expValue, "ExpValue");
  TraceValues(call.trace, {"Checked", "Parent"}, checked, parent);
  TraceBox(call, posX, posY, width, height);
  IPDF* pdf = call.Engine();
  // The engine is tested first, so without one the encoding check is skipped. Both exits return 0
  // directly and do not pass through ResultInt.
  if (!pdf || !call.TextsHaveEncoding({name, expValue})) return 0;
  // One converter per text, declared at function scope so that both outlive the engine call that
  // receives their pointers.
  HostStringConverter n, e;
  n.Attach(name);
  e.Attach(expValue);
  return call.ResultInt(radio ? Tarvoni::CreateRadioButton(pdf, n.Ansi(), e.Ansi(), checked, parent, posX, posY, width, height)
                              : Tarvoni::CreateCheckBox(pdf, n.Ansi(), e.Ansi(), checked, parent, posX, posY, width, height));
}
// The function name matters: the wrapper macro at the end of the file appends Method to the row
// name CreateCheckBox and takes the address of the result.
std::int32_t CreateCheckBoxMethod(HostObject o, HostString name, HostString expValue, bool checked,
                                  std::int32_t parent, double posX, double posY, double width, double height) {
  return CreateCheckKind(o, "CreateCheckBox", false, name, expValue, checked, parent, posX, posY, width, height);
}
std::int32_t CreateRadioButtonMethod(HostObject o, HostString name, HostString expValue, bool checked,
                                     std::int32_t parent, double posX, double posY, double width, double height) {
  return CreateCheckKind(o, "CreateRadioButton", true, name, expValue, checked, parent, posX, posY, width, height);
}

// The list box has no 16-bit variant here, so its name goes through Ansi() as with the check box.
// Sort is handed on when the field is created; no choices are added by this call.
std::int32_t CreateListBoxMethod(HostObject o, HostString name, bool sort, std::int32_t parent, double posX,
                                 double posY, double width, double height) {
  MainCall call(o, "CreateListBox");
  call.trace.LogString(name, "Name");
  TraceValues(call.trace, {"Sort", "Parent"}, sort, parent);
  TraceBox(call, posX, posY, width, height);
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({name})) return 0;
  HostStringConverter n;
  n.Attach(name);
  return call.ResultInt(Tarvoni::CreateListBox(pdf, n.Ansi(), sort, parent, posX, posY, width, height));
}

// Shared body of both button forms. The wide flag concerns the caption alone: the field name is
// 8-bit in either case, so a caller who needs UTF-16 gets it for the visible text and not for the
// name.
std::int32_t CreateButtonCall(HostObject o, const char* traceName, bool wide, HostString name, HostString caption,
                              std::int32_t parent, double posX, double posY, double width, double height) {
  MainCall call(o, traceName);
  call.trace.LogString(name, "Name");
  call.trace.LogString(caption, "Text");
  call.trace.LogInt64(parent, "Parent");
  TraceBox(call, posX, posY, width, height);
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({name, caption})) return 0;
  // Both forms attach the same two texts, but the conditional below evaluates one branch, so the
  // caption is asked for as UTF16() or as Ansi(), not as both.
  HostStringConverter n, c;
  n.Attach(name);
  c.Attach(caption);
  return call.ResultInt(wide ? Tarvoni::CreateButtonW(pdf, n.Ansi(), c.UTF16(), parent, posX, posY, width, height)
                             : Tarvoni::CreateButtonA(pdf, n.Ansi(), c.Ansi(), parent, posX, posY, width, height));
}
// The host method without a suffix is the UTF-16 form and is traced under the engine's name,
// CreateButtonW. The host's CreateButtonAnsi appears in the trace as CreateButtonA.
std::int32_t CreateButtonMethod(HostObject o, HostString name, HostString caption, std::int32_t parent, double posX,
                                double posY, double width, double height) {
  return CreateButtonCall(o, "CreateButtonW", true, name, caption, parent, posX, posY, width, height);
}
std::int32_t CreateButtonAnsiMethod(HostObject o, HostString name, HostString caption, std::int32_t parent,
                                    double posX, double posY, double width, double height) {
  return CreateButtonCall(o, "CreateButtonA", false, name, caption, parent, posX, posY, width, height);
}

// A group field takes no rectangle, hence no TraceBox. Its integer result has the same type as the
// parent argument that the other creating methods accept.
std::int32_t CreateGroupFieldMethod(HostObject o, HostString name, std::int32_t parent) {
  MainCall call(o, "CreateGroupField");
  call.trace.LogString(name, "Name");
  call.trace.LogInt64(parent, "Parent");
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({name})) return 0;
  HostStringConverter n;
  n.Attach(name);
  return call.ResultInt(Tarvoni::CreateGroupField(pdf, n.Ansi(), parent));
}

// Follows the list box step by step: trace, engine, encoding, conversion, engine call. The four
// box values go to the engine in the order in which TraceBox logs them.
std::int32_t CreateSigFieldMethod(HostObject o, HostString name, std::int32_t parent, double posX, double posY,
                                  double width, double height) {
  MainCall call(o, "CreateSigField");
  call.trace.LogString(name, "Name");
  call.trace.LogInt64(parent, "Parent");
  TraceBox(call, posX, posY, width, height);
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({name})) return 0;
  HostStringConverter n;
  n.Attach(name);
  return call.ResultInt(Tarvoni::CreateSigField(pdf, n.Ansi(), parent, posX, posY, width, height));
}

// The one creating method that also takes a host object. That object is copied into an engine
// record first, since the engine call expects a TPDFBarcode and not a host reference.
std::int32_t CreateBarcodeFieldMethod(HostObject o, HostString name, std::int32_t parent, double posX, double posY,
                                      double width, double height, HostObject barcode) {
  MainCall call(o, "CreateBarcodeField");
  call.trace.LogString(name, "Name");
  call.trace.LogInt64(parent, "Parent");
  TraceBox(call, posX, posY, width, height);
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({name})) return 0;
  // The object is tested after the engine and the encoding, so when several things are wrong those
  // two decide the outcome. The return is needed besides the exception: without it the null object
  // would reach BarcodeToRecord.
  if (!barcode) {
    RaiseNilObjectException("Barcode object is empty.");
    return 0;
  }
  HostStringConverter n;
  n.Attach(name);
  // The braces zero the record, so a member that BarcodeToRecord leaves alone is 0 and not stack
  // garbage. The record is a local whose address is valid for the duration of the engine call.
  Tarvoni::TPDFBarcode record{};
  BarcodeToRecord(barcode, &record);
  return call.ResultInt(Tarvoni::CreateBarcodeField(pdf, n.Ansi(), parent, posX, posY, width, height, &record));
}

// ------------------------------------------------------- images and defaults

bool AddButtonImageMethod(HostObject o, std::int32_t button, std::int32_t state, HostString caption,
                          HostFolderItem file) {
  // The trace name differs from the method name: look for AddButtonImagefile in a log, not for
  // AddButtonImage.
  MainCall call(o, "AddButtonImagefile");
  TraceValues(call.trace, {"BtnHandle", "State"}, button, state);
  call.trace.LogString(caption, "Caption");
  call.trace.LogFolderItem(file, "ImgFile");
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({caption})) return false;
  // A nil file raises an exception in the host instead of just returning false. As with the
  // barcode object, the explicit return keeps the null reference away from the code below, here
  // FolderItemPath.
  if (!file) {
    RaiseNilObjectException("folderitem is nil");
    return false;
  }
  // The path object is a named local, so it still exists when the engine reads the pointer that
  // GetPath returned.
  FolderItemPath path(file);
  const char* native = path.GetPath();
  HostStringConverter c;
  c.Attach(caption);
  // A path that is missing or has no characters goes to the engine as a null pointer, so the
  // engine sees one form of "no path" instead of two. The call is still made and its result
  // decides what the host gets.
  return call.ResultBool(
      Tarvoni::AddButtonImageA(pdf, button, state, c.Ansi(), native && *native ? native : nullptr));
}

// The bitmap arrives as a signed 32-bit integer and is widened by way of unsigned. With 64-bit
// pointers, -16 thus becomes 0xFFFFFFF0; a direct cast would extend the sign and give
// 0xFFFFFFFFFFFFFFF0, a different handle.
bool AddButtonImageExMethod(HostObject o, std::int32_t button, std::int32_t state, HostString caption,
                            std::int32_t bitmap) {
  MainCall call(o, "AddButtonImageEx");
  TraceValues(call.trace, {"BtnHandle", "State"}, button, state);
  call.trace.LogString(caption, "Caption");
  call.trace.LogInt64(bitmap, "hbitmap");
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({caption})) return false;
  HostStringConverter c;
  c.Attach(caption);
  // A native bitmap handle is a 32-bit value on the host side.
  return call.ResultBool(Tarvoni::AddButtonImageEx(pdf, button, state, c.Ansi(),
                                                   static_cast<std::uintptr_t>(static_cast<std::uint32_t>(bitmap))));
}

// The labels in braces stand in the same order as the arguments after the engine function, here
// SigField for field up to Height for height. Adding or moving an argument means changing both
// lists, or the trace shows values under the wrong names.
bool PlaceSigFieldValidateIconMethod(HostObject o, std::int32_t field, double posX, double posY, double width,
                                     double height) {
  return ForwardFlag(o, "PlaceSigFieldValidateIcon", kFrame, {"SigField", "PosX", "PosY", "Width", "Height"},
                     &Tarvoni::PlaceSigFieldValidateIcon, field, posX, posY, width, height);
}

// Takes no field handle, since it sets the default for fields created later; SetFieldColor is the
// method for an existing field. The host's integer is signed, so the cast keeps the 32 bits and
// changes their reading: -1 goes on as 0xFFFFFFFF.
bool SetFieldBackColorMethod(HostObject o, std::int32_t color) {
  return ForwardFlag(o, "SetFieldBackColor", kFrame, {"value"}, &Tarvoni::SetFieldBackColor,
                     static_cast<std::uint32_t>(color));
}
bool SetFieldBorderColorMethod(HostObject o, std::int32_t color) {
  return ForwardFlag(o, "SetFieldBorderColor", kFrame, {"value"}, &Tarvoni::SetFieldBorderColor,
                     static_cast<std::uint32_t>(color));
}
bool SetFieldTextColorMethod(HostObject o, std::int32_t color) {
  return ForwardFlag(o, "SetFieldTextColor", kFrame, {"value"}, &Tarvoni::SetFieldTextColor,
                     static_cast<std::uint32_t>(color));
}
// The way back of the setter's cast: an engine value of 0xFF000000 reaches the host as -16777216,
// with the same bits. Without an engine the result is 0.
std::int32_t GetFieldBorderColorMethod(HostObject o) {
  MainCall call(o, "GetFieldBorderColor");
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  return call.ResultInt(static_cast<std::int32_t>(Tarvoni::GetFieldBorderColor(pdf)));
}
// Sets the default character and therefore has no field argument. GetCheckBoxCharEx, further down,
// asks about one given field.
bool SetCheckBoxCharMethod(HostObject o, std::int32_t value) {
  return ForwardFlag(o, "SetCheckBoxChar", kFrame, {"CheckBoxChar"}, &Tarvoni::SetCheckBoxChar, value);
}
bool SetListFontMethod(HostObject o, std::int32_t handle) {
  return ForwardFlag(o, "SetListFont", kFrame, {"Handle"}, &Tarvoni::SetListFont, handle);
}

// ------------------------------------------------------- text-taking setters

// A setter of one field text: UTF-16 or 8-bit by the method's suffix.
template <class FA, class FW>
bool FieldTextSetter(HostObject o, const char* traceName, bool wide, const char* label, FA ansi, FW utf16,
                     std::int32_t field, HostString text) {
  // Both engine functions come in as parameters and the flag picks one at run time. They need
  // separate template types because one takes 8-bit text and the other UTF-16, so their pointer
  // types differ.
  MainCall call(o, traceName);
  call.trace.LogInt64(field, "Field");
  call.trace.LogString(text, label);
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({text})) return false;
  HostStringConverter t;
  t.Attach(text);
  // The conditional converts the text to the form that is used and skips the other.
  return call.ResultBool(wide ? utf16(pdf, field, t.UTF16()) : ansi(pdf, field, t.Ansi()));
}

// Writes the two host methods of one text property. Base is pasted with A and W to find the engine
// functions and quoted for the trace: SetFieldName gives SetFieldNameMethod, traced as
// SetFieldNameW, and SetFieldNameAnsiMethod, traced as SetFieldNameA. Both engine functions must
// exist for Base, since each generated method names both.
#define FIELD_TEXT_SETTER(Name, Base, label)                                                               \
  bool Name##Method(HostObject o, std::int32_t field, HostString text) {                                   \
    return FieldTextSetter(o, #Base "W", true, label, &Tarvoni::Base##A, &Tarvoni::Base##W, field, text);  \
  }                                                                                                        \
  bool Name##AnsiMethod(HostObject o, std::int32_t field, HostString text) {                               \
    return FieldTextSetter(o, #Base "A", false, label, &Tarvoni::Base##A, &Tarvoni::Base##W, field, text); \
  }
// These lines take no semicolon, because each expands to complete function definitions. The last
// argument is just the trace label of the text.
FIELD_TEXT_SETTER(SetFieldName, SetFieldName, "Name")
FIELD_TEXT_SETTER(SetFieldMapName, SetFieldMapName, "Name")
FIELD_TEXT_SETTER(SetFieldToolTip, SetFieldToolTip, "Value")
#undef FIELD_TEXT_SETTER

bool SetTextFieldValueExMethod(HostObject o, std::int32_t field, HostString text) {
  // Written out because the macro puts Ansi at the end of the name. It would produce
  // SetTextFieldValueExAnsiMethod, while the method table has the row SetTextFieldValueAnsiEx and
  // so needs SetTextFieldValueAnsiExMethod.
  return FieldTextSetter(o, "SetTextFieldValueExW", true, "Value", &Tarvoni::SetTextFieldValueExA,
                         &Tarvoni::SetTextFieldValueExW, field, text);
}
bool SetTextFieldValueAnsiExMethod(HostObject o, std::int32_t field, HostString text) {
  return FieldTextSetter(o, "SetTextFieldValueExA", false, "Value", &Tarvoni::SetTextFieldValueExA,
                         &Tarvoni::SetTextFieldValueExW, field, text);
}

// The export value is a name: 8-bit text in both forms.
bool SetFieldExpValueCall(HostObject o, const char* traceName, bool wide, std::int32_t field, std::int32_t index,
                          HostString value, HostString expValue, bool selected) {
  // Shared body of both forms. ValIndex is passed through without a range check here, so an index
  // the field does not have is left for the engine to judge.
  MainCall call(o, traceName);
  TraceValues(call.trace, {"Field", "ValIndex"}, field, index);
  call.trace.LogString(value, "Value");
  call.trace.LogString(expValue, "ExpValue");
  call.trace.LogBool(selected, "Selected");
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({value, expValue})) return false;
  HostStringConverter v, e;
  v.Attach(value);
  e.Attach(expValue);
  // The wide flag switches the value alone. Passing the export value through Ansi() in both
  // branches is intended and follows the creating methods, which treat export values in the same
  // way.
  return call.ResultBool(wide ? Tarvoni::SetFieldExpValueW(pdf, field, index, v.UTF16(), e.Ansi(), selected)
                              : Tarvoni::SetFieldExpValueA(pdf, field, index, v.Ansi(), e.Ansi(), selected));
}
bool SetFieldExpValueMethod(HostObject o, std::int32_t field, std::int32_t index, HostString value,
                            HostString expValue, bool selected) {
  return SetFieldExpValueCall(o, "SetFieldExpValueW", true, field, index, value, expValue, selected);
}
bool SetFieldExpValueAnsiMethod(HostObject o, std::int32_t field, std::int32_t index, HostString value,
                                HostString expValue, bool selected) {
  return SetFieldExpValueCall(o, "SetFieldExpValueA", false, field, index, value, expValue, selected);
}

// Differs from the export value setter in that both texts follow the flag: value and default value
// go to the engine as UTF-16 together or as 8-bit text together. Both must pass the encoding
// check, so a default value that fails it also stops the new value from being set.
bool SetTextFieldValueCall(HostObject o, const char* traceName, bool wide, std::int32_t field, HostString value,
                           HostString defValue, std::int32_t align) {
  MainCall call(o, traceName);
  call.trace.LogInt64(field, "Field");
  call.trace.LogString(value, "Value");
  call.trace.LogString(defValue, "DefValue");
  call.trace.LogInt64(align, "Align");
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({value, defValue})) return false;
  HostStringConverter v, d;
  v.Attach(value);
  d.Attach(defValue);
  return call.ResultBool(wide ? Tarvoni::SetTextFieldValueW(pdf, field, v.UTF16(), d.UTF16(), align)
                              : Tarvoni::SetTextFieldValueA(pdf, field, v.Ansi(), d.Ansi(), align));
}
// The alignment travels with the text in this method. SetTextFieldValueEx sets the text without an
// alignment or a default value, and SetFieldTextAlign changes the alignment alone.
bool SetTextFieldValueMethod(HostObject o, std::int32_t field, HostString value, HostString defValue,
                             std::int32_t align) {
  return SetTextFieldValueCall(o, "SetTextFieldValueW", true, field, value, defValue, align);
}
bool SetTextFieldValueAnsiMethod(HostObject o, std::int32_t field, HostString value, HostString defValue,
                                 std::int32_t align) {
  return SetTextFieldValueCall(o, "SetTextFieldValueA", false, field, value, defValue, align);
}

// The currency text is 8-bit and has no UTF-16 variant here, so a sign that the 8-bit conversion
// cannot hold has no other way in through this method. Separator, decimal places and negative
// style are handed on unchecked.
bool SetNumberFormatMethod(HostObject o, std::int32_t field, std::int32_t sep, std::int32_t decPlaces,
                           std::int32_t negStyle, HostString currency, bool prepend) {
  MainCall call(o, "SetNumberFormat");
  TraceValues(call.trace, {"TxtField", "Sep", "DecPlaces", "NegStyle"}, field, sep, decPlaces, negStyle);
  call.trace.LogString(currency, "CurrStr");
  call.trace.LogBool(prepend, "Prepend");
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({currency})) return false;
  HostStringConverter c;
  c.Attach(currency);
  return call.ResultBool(Tarvoni::SetNumberFormat(pdf, field, sep, decPlaces, negStyle, c.Ansi(), prepend));
}

// Deletes by name, where DeleteField takes a handle. The trace labels the name URL, the same word
// the host signature uses for this parameter.
bool DeleteFieldExMethod(HostObject o, HostString name) {
  MainCall call(o, "DeleteFieldEx");
  call.trace.LogString(name, "URL");
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({name})) return false;
  HostStringConverter n;
  n.Attach(name);
  return call.ResultBool(Tarvoni::DeleteFieldEx(pdf, n.Ansi()));
}

// ------------------------------------------------------------ other setters

bool SetFieldIndexMethod(HostObject o, std::int32_t field, std::int32_t index) {
  // From here on the setters take numbers and flags but no text. They need no converter and no
  // encoding check, which is why a single forwarding call is enough.
  return ForwardFlag(o, "SetFieldIndex", kFrame, {"Field", "Index"}, &Tarvoni::SetFieldIndex, field, index);
}
bool SetFieldHighlightModeMethod(HostObject o, std::int32_t field, std::int32_t mode) {
  return ForwardFlag(o, "SetFieldHighlightMode", kFrame, {"Field", "mode"}, &Tarvoni::SetFieldHighlightMode, field,
                     mode);
}
// The reset flag goes to the engine together with the flags, so the host makes one call and not a
// clearing call followed by a setting one.
bool SetFieldFlagsMethod(HostObject o, std::int32_t field, std::int32_t flags, bool reset) {
  return ForwardFlag(o, "SetFieldFlags", kFrame, {"Field", "Flags", "Reset"}, &Tarvoni::SetFieldFlags, field, flags,
                     reset);
}
// Changes the selection of a choice without touching its texts, so neither value nor export value
// has to be passed again. SetFieldExpValue is the form that writes the texts.
bool SetFieldExpValueExMethod(HostObject o, std::int32_t field, std::int32_t index, bool selected, bool defSelected) {
  return ForwardFlag(o, "SetFieldExpValueEx", kFrame, {"Field", "ValIndex", "Selected", "DefSelected"},
                     &Tarvoni::SetFieldExpValueEx, field, index, selected, defSelected);
}
// The colour is a bare number whose meaning depends on the colour space passed beside it, so the
// two have to be changed together. As with the default colours, the cast alters the type and not
// the bits.
bool SetFieldColorMethod(HostObject o, std::int32_t field, std::int32_t colorType, std::int32_t colorSpace,
                         std::int32_t color) {
  return ForwardFlag(o, "SetFieldColor", kFrame, {"Field", "ColorType", "CS", "Color"}, &Tarvoni::SetFieldColor, field,
                     colorType, colorSpace, static_cast<std::uint32_t>(color));
}
bool SetFieldBorderWidthMethod(HostObject o, std::int32_t field, double width) {
  return ForwardFlag(o, "SetFieldBorderWidth", kFrame, {"Field", "LineWidth"}, &Tarvoni::SetFieldBorderWidth, field,
                     width);
}
bool SetFieldBorderStyleMethod(HostObject o, std::int32_t field, std::int32_t style) {
  return ForwardFlag(o, "SetFieldBorderStyle", kFrame, {"Field", "Style"}, &Tarvoni::SetFieldBorderStyle, field,
                     style);
}
bool SetFieldTextAlignMethod(HostObject o, std::int32_t field, std::int32_t align) {
  return ForwardFlag(o, "SetFieldTextAlign", kFrame, {"Field", "Align"}, &Tarvoni::SetFieldTextAlign, field, align);
}
bool SetFieldOrientationMethod(HostObject o, std::int32_t field, std::int32_t value) {
  return ForwardFlag(o, "SetFieldOrientation", kFrame, {"Field", "Value"}, &Tarvoni::SetFieldOrientation, field,
                     value);
}
// The current state and the default state are separate engine operations. Setting one here does
// not call the other, so a caller who wants both makes two calls.
bool SetCheckBoxStateMethod(HostObject o, std::int32_t field, bool checked) {
  return ForwardFlag(o, "SetCheckBoxState", kFrame, {"Field", "Checked"}, &Tarvoni::SetCheckBoxState, field, checked);
}
bool SetCheckBoxDefStateMethod(HostObject o, std::int32_t field, bool checked) {
  return ForwardFlag(o, "SetCheckBoxDefState", kFrame, {"Field", "Checked"}, &Tarvoni::SetCheckBoxDefState, field,
                     checked);
}
bool SetDateTimeFormatMethod(HostObject o, std::int32_t field, std::int32_t format) {
  return ForwardFlag(o, "SetDateTimeFormat", kFrame, {"TxtField", "Fmt"}, &Tarvoni::SetDateTimeFormat, field, format);
}
bool SetMaxFieldLenMethod(HostObject o, std::int32_t field, std::int32_t maxLen) {
  return ForwardFlag(o, "SetMaxFieldLen", kFrame, {"value", "Phase"}, &Tarvoni::SetMaxFieldLen, field, maxLen);
}
// With nothing to trace, the frame is used directly. If there is no engine the method returns
// false and ResultBool is not called.
bool SortFieldsByNameMethod(HostObject o) {
  MainCall call(o, "SortFieldsByName");
  IPDF* pdf = call.Engine();
  return pdf ? call.ResultBool(Tarvoni::SortFieldsByName(pdf)) : false;
}
bool SortFieldsByIndexMethod(HostObject o) {
  MainCall call(o, "SortFieldsByIndex");
  IPDF* pdf = call.Engine();
  return pdf ? call.ResultBool(Tarvoni::SortFieldsByIndex(pdf)) : false;
}
bool DeleteFieldMethod(HostObject o, std::int32_t field) {
  return ForwardFlag(o, "DeleteField", kFrame, {"Field"}, &Tarvoni::DeleteField, field);
}

// The pattern for methods without a result: the frame is closed with Finish where the others use
// one of the Result calls. The early return skips Finish, just as the early returns elsewhere skip
// the Result calls.
void SetNeedAppearanceMethod(HostObject o, bool value) {
  MainCall call(o, "SetNeedAppearance");
  call.trace.LogBool(value, "value");
  IPDF* pdf = call.Engine();
  if (!pdf) return;
  Tarvoni::SetNeedAppearance(pdf, value);
  call.Finish();
}
// Takes no argument and reports no result, so the host cannot tell from this call whether there
// was a form to delete. The XFA form has its own method below and is not touched by this one.
void DeleteAcroFormMethod(HostObject o) {
  MainCall call(o, "DeleteAcroForm");
  IPDF* pdf = call.Engine();
  if (!pdf) return;
  Tarvoni::DeleteAcroForm(pdf);
  call.Finish();
}
void DeleteXFAFormMethod(HostObject o) {
  MainCall call(o, "DeleteXFAForm");
  IPDF* pdf = call.Engine();
  if (!pdf) return;
  Tarvoni::DeleteXFAForm(pdf);
  call.Finish();
}

// ------------------------------------------------------------------ queries

template <class F>
HostObject FieldRecordQuery(HostObject o, const char* traceName, const char* label, F read, std::int32_t index) {
  // Shared by the lookup through the whole document and the one through the current page's
  // function. The reader is a parameter, and so is the label, because the same integer is traced
  // as Handle in one case and as index in the other.
  MainCall call(o, traceName);
  call.trace.LogInt64(index, label);
  IPDF* pdf = call.Engine();
  if (!pdf) return nullptr;
  // Zeroed first, so that members the engine does not write have a defined value when
  // MakeHostField reads the record.
  Tarvoni::TPDFField record{};
  // Exactly 1 counts as success. After 0 or another value no host object is made and the null
  // still goes through ResultObject.
  return call.ResultObject(read(pdf, index, &record) == 1 ? MakeHostField(&record) : nullptr);
}
HostObject GetFieldMethod(HostObject o, std::int32_t index) {
  return FieldRecordQuery(o, "GetField", "Handle", &Tarvoni::GetField, index);
}
HostObject GetPageFieldMethod(HostObject o, std::int32_t index) {
  return FieldRecordQuery(o, "GetPageField", "index", &Tarvoni::GetPageField, index);
}


// The counterpart for the extended record. It stays apart from the template above because this
// record must state its size and its host object is built with the table of engine readers.
template <class F>
HostObject FieldExRecordQuery(HostObject o, const char* traceName, const char* label, F read, std::int32_t index) {
  MainCall call(o, traceName);
  call.trace.LogInt64(index, label);
  IPDF* pdf = call.Engine();
  if (!pdf) return nullptr;
  // The order matters: zeroing comes first, as it would wipe StructSize if it came later, and the
  // size has to be in place before the engine reads the record.
  Tarvoni::TPDFFieldEx record{};
  // The full record: its fourth version (296 bytes where pointers are 32-bit).
  record.StructSize = sizeof(record);
  // The readers are passed along with the record so that handles in it can be resolved through the
  // engine functions listed in EngineFieldReaders.
  return call.ResultObject(read(pdf, index, &record) == 1 ? MakeHostFieldEx(&record, EngineFieldReaders()) : nullptr);
}
HostObject GetFieldExMethod(HostObject o, std::int32_t index) {
  return FieldExRecordQuery(o, "GetFieldEx", "ahandle", &Tarvoni::GetFieldEx, index);
}
HostObject GetPageFieldExMethod(HostObject o, std::int32_t index) {
  return FieldExRecordQuery(o, "GetPageFieldEx", "index", &Tarvoni::GetPageFieldEx, index);
}

// Turns counted 8-bit text into a host string. A null pointer and a length of 0 or less both give
// a null string, so callers can hand over an engine result without testing it first.
HostString Latin1Text(const void* text, std::int64_t bytes) {
  if (!text || bytes < 1) return nullptr;
  return BuildHostString(text, bytes, HostEncoding::WindowsLatin1);
}

// A text query of one field: the frame around one engine read, which
// converts the field's text into a host string.
template <class Read>
HostString FieldTextQuery(HostObject o, const char* traceName, std::int32_t field, Read read) {
  // The text getters below pass in a small function that does the reading and converting, while
  // engine check, trace and result handling stay here. The function runs after the engine was
  // found, so it may use pdf without a test.
  MainCall call(o, traceName);
  call.trace.LogInt64(field, "Field");
  IPDF* pdf = call.Engine();
  if (!pdf) return nullptr;
  return call.ResultString(read(pdf, field));
}

// The lambda states its return type because it returns nullptr in one place and a HostString in
// others; the compiler cannot deduce one type from both. GetFieldName reports no UTF-16 flag, so
// the form is worked out from the text itself.
HostString GetFieldNameMethod(HostObject o, std::int32_t field) {
  return FieldTextQuery(o, "GetFieldName", field, [](IPDF* pdf, std::int32_t index) -> HostString {
    const char* name = nullptr;
    const std::int32_t n = Tarvoni::GetFieldName(pdf, index, &name);
    if (n < 1 || !name) return nullptr;
    // 8-bit names are as long in bytes as the engine says; UTF-16 ones hold
    // a zero byte earlier or run longer.
    if (std::strlen(name) == static_cast<std::size_t>(n)) return Latin1Text(name, n);
    // For the name AB with a count of 2, the 8-bit bytes 41 42 00 give strlen 2 and take the line
    // above. As little-endian UTF-16 the bytes are 41 00 42 00, strlen gives 1, and the text ends
    // up here. No length is passed, so the conversion relies on the 16-bit terminator.
    return BuildHostStringUTF16(reinterpret_cast<const std::uint16_t*>(name));
  });
}

// The flag decides the encoding and byLength matters for UTF-16 alone. A count of 5 with byLength
// means 10 bytes; without it the count serves just to rule out empty text, and the string is read
// up to its terminator. The 8-bit text uses the count as its number of bytes.
HostString FlaggedFieldText(const void* text, std::int32_t length, std::int32_t unicode, bool byLength) {
  if (!text || length < 1) return nullptr;
  if (unicode)
    return byLength ? HostStringFromUTF16Bytes(text, 2 * length)
                    : BuildHostStringUTF16(static_cast<const std::uint16_t*>(text));
  return Latin1Text(text, length);
}

// Texts the engine hands out with a flag that tells UTF-16 from 8-bit;
// byLength: UTF-16 text is as long as the engine's count, not terminated.
template <class F>
HostString FlaggedFieldTextQuery(HostObject o, const char* traceName, F read, std::int32_t field, bool byLength) {
  // Capturing by reference is sound because FieldTextQuery calls the lambda before it returns and
  // does not keep it.
  return FieldTextQuery(o, traceName, field, [&](IPDF* pdf, std::int32_t index) {
    // Both outputs start at zero. If the engine reports a length but leaves the pointer unset,
    // FlaggedFieldText sees the null and returns a null string.
    const void* text = nullptr;
    std::int32_t unicode = 0;
    const std::int32_t n = read(pdf, index, &text, &unicode);
    return FlaggedFieldText(text, n, unicode, byLength);
  });
}

// The map name is cut by the engine's count. Passing false here would make the conversion look for
// a terminator that this text need not have.
HostString GetFieldMapNameMethod(HostObject o, std::int32_t field) {
  return FlaggedFieldTextQuery(o, "GetFieldMapName", &Tarvoni::GetFieldMapName, field, true);
}

// The tool tip differs from the map name in the last argument: its UTF-16 form is read up to the
// terminator and the count is not used as a length.
HostString GetFieldToolTipMethod(HostObject o, std::int32_t field) {
  return FlaggedFieldTextQuery(o, "GetFieldToolTip", &Tarvoni::GetFieldToolTip, field, false);
}

// There is no UTF-16 flag and no guess as for field names, because export values are 8-bit text,
// just as the setters write them.
HostString GetFieldExpValueMethod(HostObject o, std::int32_t field) {
  return FieldTextQuery(o, "GetFieldExpValue", field, [](IPDF* pdf, std::int32_t index) {
    const char* text = nullptr;
    const std::int32_t n = Tarvoni::GetFieldExpValue(pdf, index, &text);
    return Latin1Text(text, n);
  });
}

std::int32_t GetFieldColorMethod(HostObject o, std::int32_t field, std::int32_t colorType, std::int32_t* colorSpace,
                                 std::int32_t* colorValue) {
  // Returns the success flag as the result and the colour through two byref integers. A caller
  // should test the result first, since 0 in the byref values can be a reset as well as an answer.
  MainCall call(o, "GetFieldColor");
  TraceValues(call.trace, {"Field", "ColorType"}, field, colorType);
  // The byref results are reset before anything can fail.
  if (colorSpace) *colorSpace = 0;
  // Either pointer may be null, which is why both are tested here and again before the results are
  // stored.
  if (colorValue) *colorValue = 0;
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  // The engine writes into locals, so it gets valid addresses even if the host passed none, and
  // the unsigned colour can be cast before it is handed out.
  std::int32_t space = 0;
  std::uint32_t value = 0;
  const std::int32_t ok = Tarvoni::GetFieldColor(pdf, field, colorType, &space, &value);
  // The locals are copied whether or not the call succeeded. If the engine fails without writing
  // anything, the host sees the zeros set above.
  if (colorSpace) *colorSpace = space;
  if (colorValue) *colorValue = static_cast<std::int32_t>(value);
  call.trace.LogInt64(space, "ColorSpace");
  call.trace.LogInt64(static_cast<std::int32_t>(value), "Color");
  // Any nonzero engine result is brought down to 1, so the host sees just 0 or 1.
  return call.ResultInt(ok ? 1 : 0);
}

double GetFieldBorderWidthMethod(HostObject o, std::int32_t field) {
  MainCall call(o, "GetFieldBorderWidth");
  call.trace.LogInt64(field, "Field");
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  return call.ResultDouble(Tarvoni::GetFieldBorderWidth(pdf, field));
}

std::int32_t GetCheckBoxCharExMethod(HostObject o, std::int32_t field) {
  return ForwardInt(o, "GetCheckBoxCharEx", kFrame, {"field"}, &Tarvoni::GetCheckBoxCharEx, field);
}
std::int32_t GetFieldCountMethod(HostObject o) {
  MainCall call(o, "GetFieldCount");
  IPDF* pdf = call.Engine();
  return pdf ? call.ResultInt(Tarvoni::GetFieldCount(pdf)) : 0;
}
// Any nonzero value counts as true here, unlike the record queries, which insist on 1.
bool GetNeedAppearanceMethod(HostObject o) {
  MainCall call(o, "GetNeedAppearance");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  return call.ResultBool(Tarvoni::GetNeedAppearance(pdf) != 0);
}

// Names can be searched in UTF-16 although the creating methods write them as 8-bit text, because
// SetFieldName can store UTF-16 names as well. The wide flag again picks both the engine function
// and the conversion.
std::int32_t FindFieldCall(HostObject o, const char* traceName, bool wide, HostString name) {
  MainCall call(o, traceName);
  call.trace.LogString(name, "Text");
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({name})) return 0;
  HostStringConverter n;
  n.Attach(name);
  return call.ResultInt(wide ? Tarvoni::FindFieldW(pdf, n.UTF16()) : Tarvoni::FindFieldA(pdf, n.Ansi()));
}
std::int32_t FindFieldMethod(HostObject o, HostString name) { return FindFieldCall(o, "FindFieldW", true, name); }
std::int32_t FindFieldAnsiMethod(HostObject o, HostString name) { return FindFieldCall(o, "FindFieldA", false, name); }

// ------------------------------------------------------------------ FDF data

bool LoadFDFDataMethod(HostObject o, HostFolderItem file, HostString password, std::int32_t flags) {
  MainCall call(o, "LoadFDFDataA");
  call.trace.LogFolderItem(file, "file");
  // The password goes through LogSecret and not LogString like other texts. Keep that call if the
  // trace is rearranged.
  call.trace.LogSecret(password, "Password");
  call.trace.LogInt64(flags, "Flags");
  IPDF* pdf = call.Engine();
  // The password must pass the encoding check before the file is looked at, so with a bad password
  // and a nil file the exception below is not raised.
  if (!pdf || !call.TextsHaveEncoding({password})) return false;
  if (!file) {
    RaiseNilObjectException("folderitem is nil");
    return false;
  }
  FolderItemPath path(file);
  const char* native = path.GetPath();
  HostStringConverter p;
  p.Attach(password);
  return call.ResultBool(Tarvoni::LoadFDFDataA(pdf, native && *native ? native : nullptr, p.Ansi(),
                                               static_cast<std::uint32_t>(flags)));
}

// The memory-block and string overloads: the buffer holds bytes, so only
// the password needs an encoding.
template <class Buffer>
bool LoadFDFDataFromBuffer(HostObject o, const char* traceName, Buffer buffer, HostString password,
                           std::int32_t flags) {
  // One body serves memory blocks and strings: TraceBuffer and LockBuffer are called with the
  // Buffer type, and their overloads do what differs.
  MainCall call(o, traceName);
  TraceBuffer(call.trace, buffer, "Buffer");
  call.trace.LogSecret(password, "Password");
  call.trace.LogInt64(flags, "Flags");
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({password})) return false;
  // Declared outside the condition so that the lock holder lives until the engine call is over. A
  // lock taken in an inner scope would end before the engine reads the bytes.
  HostLockedData data;
  // A null buffer is skipped and raises no exception, in contrast to the nil file above. The
  // engine is then called with what KnownBytes gives for data that was not locked.
  if (buffer) LockBuffer(data, buffer);
  HostStringConverter p;
  p.Attach(password);
  return call.ResultBool(Tarvoni::LoadFDFDataEx(pdf, KnownBytes(data).data, KnownBytes(data).size, p.Ansi(),
                                                static_cast<std::uint32_t>(flags)));
}
// The host knows this and the next method under one name, LoadFDFDataEx, told apart by the buffer
// type. The endings M and S give them separate C++ names, which the wrappers need.
bool LoadFDFDataExMMethod(HostObject o, HostMemoryBlock buffer, HostString password, std::int32_t flags) {
  return LoadFDFDataFromBuffer(o, "LoadFDFDataExM", buffer, password, flags);
}
bool LoadFDFDataExSMethod(HostObject o, HostString buffer, HostString password, std::int32_t flags) {
  return LoadFDFDataFromBuffer(o, "LoadFDFDataExS", buffer, password, flags);
}

}  // namespace

// Takes the address of the method, so a row in the table without a matching function fails to
// compile. The row GetField, for example, becomes Wrapper_GetField, which returns
// EntryFunction(&GetFieldMethod). The signature text lands in the variadic part and is dropped.
#define TARVONI_MAIN_DEFINE_FIELD_MEMBER_WRAPPER(name, ...) \
  void* Wrapper_##name() { return EntryFunction(&name##Method); }
// Expanded after the unnamed namespace is closed: the wrappers are declared in the header and must
// be visible to other source files, while the methods they point to stay private to this one.
TARVONI_MAIN_FIELD_MEMBERS(TARVONI_MAIN_DEFINE_FIELD_MEMBER_WRAPPER)
#undef TARVONI_MAIN_DEFINE_FIELD_MEMBER_WRAPPER
