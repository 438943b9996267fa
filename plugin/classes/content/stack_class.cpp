// TarvoniStackZVK: owns one text-stack record; its properties copy the
// fields the engine filled at the last GetPageText, its methods the
// kerning records.
#include <cstdint>
#include <new>

#include "classes/class_records.h"
#include "classes/main/main_frame.h"
#include "classes/records/matrix_records.h"
#include "classes/record_fields.h"
#include "classes/content/stack_records.h"
#include "classes/records/fonts/font_records.h"
#include "host/host_exceptions.h"
#include "host/host_string_builder.h"
#include "host/plugin_memory.h"
#include "tarvoni/api/engine_font_records.h"

using Tarvoni::TPDFStack;

namespace {

// Instance data of one stack object: the record it owns, or null when the allocation failed or the
// destructor has run.
struct StackInstance {
  TPDFStack* record;
};

StackInstance* Instance(HostObject object) { return RecordData<StackInstance>(object, TarvoniStackZVKClass); }

// The record, or the host's NilObjectException.
TPDFStack* Record(HostObject object) {
  // Null is still returned after the raise, so the callers test for it and leave with zero, false
  // or nil.
  TPDFStack* r = HostStackRecord(object);
  if (!r) RaiseHostExceptionText("NilObjectException", "No data object.", 0);
  return r;
}

// PluginAlloc gives raw memory, so the record is constructed in place. A failed allocation leaves
// null behind and raises nothing here; the first property access then reports it through Record.
void ConstructStack(HostObject object) {
  StackInstance* d = Instance(object);
  if (!d) return;
  void* memory = PluginAlloc(sizeof(TPDFStack));
  d->record = memory ? new (memory) TPDFStack() : nullptr;
}

// Mirrors the construction in place: the destructor is called by hand, then the memory goes back
// through PluginFree, the partner of PluginAlloc. Plain delete would use the wrong allocator. The
// null at the end makes a second run do nothing.
void DestructStack(HostObject object) {
  StackInstance* d = Instance(object);
  if (!d || !d->record) return;
  d->record->~TPDFStack();
  PluginFree(d->record);
  d->record = nullptr;
}

// Selectors that the property rows carry and the host hands back as second argument, so that one
// getter serves many properties. Rows and getters both use the names, so the numbering may change.
// The Text row passes 0, the value of kX, which TextGetter ignores.
enum Field : HostWord {
  kX, kY, kFontSize, kCharSP, kWordSP, kHScale, kTextRise, kLeading, kLineWidth, kTextWidth, kSpaceWidth,
  kDrawMode, kFillCS, kStrokeCS, kFillColor, kStrokeColor, kTextLen, kKerningCount, kDestSpace, kDeleteKerningAt,
  kFontFlags, kCIDFont, kEmbedded, kConvColors, kCtm, kTm, kFont, kFontInfo
};

// A selector without a case gives 0.0 and no error: kDrawMode would end in the default. A new
// Double property therefore needs a case here as well as a row in gStackProperties.
double DoubleGetter(HostObject object, HostWord field) {
  const TPDFStack* r = Record(object);
  if (!r) return 0.0;
  switch (field) {
    case kX: return r->x;
    case kY: return r->y;
    case kFontSize: return r->FontSize;
    case kCharSP: return r->CharSP;
    case kWordSP: return r->WordSP;
    case kHScale: return r->HScale;
    case kTextRise: return r->TextRise;
    case kLeading: return r->Leading;
    case kLineWidth: return r->LineWidth;
    case kTextWidth: return r->TextWidth;
    case kSpaceWidth: return r->SpaceWidth;
    default: return 0.0;
  }
}

std::int32_t IntGetter(HostObject object, HostWord field) {
  const TPDFStack* r = Record(object);
  if (!r) return 0;
  switch (field) {
    case kDrawMode: return r->DrawMode;
    case kFillCS: return r->FillCS;
    case kStrokeCS: return r->StrokeCS;
    case kFillColor: return static_cast<std::int32_t>(r->FillColor);
    case kStrokeColor: return static_cast<std::int32_t>(r->StrokeColor);
    case kTextLen: return static_cast<std::int32_t>(r->TextLen);
    case kKerningCount: return static_cast<std::int32_t>(r->KerningCount);
    case kDestSpace: return r->DestSpace;
    case kDeleteKerningAt: return r->DeleteKerningAt;
    // The setter casts the value back to unsigned, so a flag word with the top bit set survives
    // the round trip although the host sees it as negative: 0x80000000 reads as -2147483648.
    case kFontFlags: return static_cast<std::int32_t>(r->FontFlags);
    default: return 0;
  }
}

// Handles the three Integer properties that have a setter row and drops other selectors silently.
// The value is only stored in the record; no engine call happens here.
void IntSetter(HostObject object, HostWord field, std::int32_t value) {
  TPDFStack* r = Record(object);
  if (!r) return;
  if (field == kDestSpace) r->DestSpace = value;
  else if (field == kDeleteKerningAt) r->DeleteKerningAt = value;
  else if (field == kFontFlags) r->FontFlags = static_cast<std::uint32_t>(value);
}

bool BoolGetter(HostObject object, HostWord field) {
  const TPDFStack* r = Record(object);
  if (!r) return false;
  if (field == kCIDFont) return r->CIDFont;
  if (field == kEmbedded) return r->Embedded;
  // The record's value counts only when the selector is kConvColors, so an unknown selector gives
  // false.
  return field == kConvColors && r->ConvColors;
}

void BoolSetter(HostObject object, HostWord field, bool value) {
  TPDFStack* r = Record(object);
  if (r && field == kConvColors) r->ConvColors = value;
}

// The cast views the record's matrix member as a TPDFMatrix, which holds only while both have the
// same layout. Whatever is not kCtm gives tm, so a third matrix property would need its own
// branch.
HostObject MatrixGetter(HostObject object, HostWord field) {
  const TPDFStack* r = Record(object);
  if (!r) return nullptr;
  return MatrixToHost(reinterpret_cast<const Tarvoni::TPDFMatrix*>(field == kCtm ? r->ctm : r->tm));
}

// The operation's font as a new font or font-information object; nil when
// the operation has none.
HostObject FontGetter(HostObject object, HostWord field) {
  const TPDFStack* r = Record(object);
  // A missing record has already raised in Record, while a missing font is an ordinary nil without
  // an exception.
  if (!r || !r->Font) return nullptr;
  // The font pointer identifies the font in both cases; the converter also gets the engine
  // function that fills the matching kind of record.
  if (field == kFont) return FontToHost(r->Font, &Tarvoni::GetFontObj);
  return FontInfoToHost(r->Font, &Tarvoni::GetFontInfo);
}

// The raw text is counted in bytes, so TextLen goes to the builder as it is, whereas KerningText
// doubles its length. An empty text gives a nil string.
HostString TextGetter(HostObject object, HostWord) {
  const TPDFStack* r = Record(object);
  if (!r || !r->Text || !r->TextLen) return nullptr;
  return BuildHostString(r->Text, r->TextLen, HostEncoding::WindowsLatin1);
}

// The kerning record of a method's index; null after raising the exception.
bool InRange(const TPDFStack* r, std::uint32_t index, const char* method) {
  // The null record was reported by Record already; raising again here would replace that
  // exception with a misleading one.
  if (!r) return false;
  // The index is unsigned, so no lower bound is tested: a host's -1 arrives as 4294967295 and
  // fails. With a KerningCount of 3, the indexes 0 to 2 pass.
  if (index < r->KerningCount) return true;
  RaiseOutOfBoundsException(index, 0, r->KerningCount, "index", method);
  return false;
}

// The bounds are tested before the array, so a bad index raises even when RawKern is null, and a
// good index without the array gives 0.0. KerningCount is the limit for RawKern and Kerning alike,
// so both arrays must have that many entries.
double RawKernAdvance(HostObject object, std::uint32_t index) {
  const TPDFStack* r = Record(object);
  return InRange(r, index, "RawKernAdvance") && r->RawKern ? r->RawKern[index].Advance : 0.0;
}

HostString RawKernText(HostObject object, std::uint32_t index) {
  const TPDFStack* r = Record(object);
  if (!InRange(r, index, "RawKernText") || !r->RawKern || !r->RawKern[index].Text) return nullptr;
  return BuildHostString(r->RawKern[index].Text, r->RawKern[index].Length, 0xFFFF);
}

std::int32_t RawKernLength(HostObject object, std::uint32_t index) {
  const TPDFStack* r = Record(object);
  return InRange(r, index, "RawKernLength") && r->RawKern ? static_cast<std::int32_t>(r->RawKern[index].Length) : 0;
}

double KerningAdvance(HostObject object, std::uint32_t index) {
  const TPDFStack* r = Record(object);
  return InRange(r, index, "KerningAdvance") && r->Kerning ? r->Kerning[index].Advance : 0.0;
}

HostString KerningText(HostObject object, std::uint32_t index) {
  const TPDFStack* r = Record(object);
  // An empty piece ends here as a nil string, without a call of the builder.
  if (!InRange(r, index, "KerningText") || !r->Kerning || !r->Kerning[index].Text || !r->Kerning[index].Length)
    return nullptr;
  // Length counts 16-bit units and the builder wants bytes: 4 units become 8. The widening comes
  // before the doubling, so that a large length cannot wrap.
  return BuildHostString(r->Kerning[index].Text, std::int64_t(r->Kerning[index].Length) * 2, HostEncoding::UTF16);
}

// Counts UTF-16 units, not characters: a character written as a surrogate pair counts as two.
std::int32_t KerningLength(HostObject object, std::uint32_t index) {
  const TPDFStack* r = Record(object);
  return InRange(r, index, "KerningLength") && r->Kerning ? static_cast<std::int32_t>(r->Kerning[index].Length) : 0;
}

double KerningWidth(HostObject object, std::uint32_t index) {
  const TPDFStack* r = Record(object);
  return InRange(r, index, "KerningWidth") && r->Kerning ? r->Kerning[index].Width : 0.0;
}

// Read-only row: the setter slot stays null.
#define GETTER(name, type, getter, field) AccessorProperty(name, type, EntryFunction(&getter), nullptr, field)
#define ACCESSOR(name, type, getter, setter, field) \
  AccessorProperty(name, type, EntryFunction(&getter), EntryFunction(&setter), field)

// The type text, the getter and the selector of a row must fit together by hand. EntryFunction
// hides the getter's C++ type, so a Double property bound to IntGetter would still compile and
// return garbage, and a selector the getter does not know reads as zero.
OMBRpropertyDefinition gStackProperties[] = {
    GETTER("ctm", "TarvoniMatrixZVK", MatrixGetter, kCtm),
    GETTER("tm", "TarvoniMatrixZVK", MatrixGetter, kTm),
    GETTER("x", "Double", DoubleGetter, kX),
    GETTER("y", "Double", DoubleGetter, kY),
    GETTER("FontSize", "Double", DoubleGetter, kFontSize),
    GETTER("CharSP", "Double", DoubleGetter, kCharSP),
    GETTER("WordSP", "Double", DoubleGetter, kWordSP),
    GETTER("HScale", "Double", DoubleGetter, kHScale),
    GETTER("TextRise", "Double", DoubleGetter, kTextRise),
    GETTER("Leading", "Double", DoubleGetter, kLeading),
    GETTER("LineWidth", "Double", DoubleGetter, kLineWidth),
    GETTER("DrawMode", "Integer", IntGetter, kDrawMode),
    GETTER("FillCS", "Integer", IntGetter, kFillCS),
    GETTER("StrokeCS", "Integer", IntGetter, kStrokeCS),
    GETTER("FillColor", "Integer", IntGetter, kFillColor),
    GETTER("StrokeColor", "Integer", IntGetter, kStrokeColor),
    GETTER("CIDFont", "Boolean", BoolGetter, kCIDFont),
    GETTER("Text", "String", TextGetter, 0),
    GETTER("TextLen", "Integer", IntGetter, kTextLen),
    GETTER("KerningCount", "Integer", IntGetter, kKerningCount),
    GETTER("TextWidth", "Double", DoubleGetter, kTextWidth),
    GETTER("Embedded", "Boolean", BoolGetter, kEmbedded),
    GETTER("SpaceWidth", "Double", DoubleGetter, kSpaceWidth),
    GETTER("Font", "TarvoniFontZVK", FontGetter, kFont),
    GETTER("FontInfo", "TarvoniFontInfoZVK", FontGetter, kFontInfo),
    ACCESSOR("ConvColors", "Boolean", BoolGetter, BoolSetter, kConvColors),
    ACCESSOR("DestSpace", "Integer", IntGetter, IntSetter, kDestSpace),
    ACCESSOR("DeleteKerningAt", "Integer", IntGetter, IntSetter, kDeleteKerningAt),
    ACCESSOR("FontFlags", "Integer", IntGetter, IntSetter, kFontFlags),
};
#undef GETTER
#undef ACCESSOR

// The host calls these by the signature text, so the parameters after the object and the return
// type must match the C++ function: UInt32 is std::uint32_t, double is double.
OMBRmethodDefinition gStackMethods[] = {
    {EntryFunction(&RawKernAdvance), nullptr, "RawKernAdvance(index as UInt32) as double", kFlagConsoleSafe, 0, nullptr},
    {EntryFunction(&RawKernText), nullptr, "RawKernText(index as UInt32) as string", kFlagConsoleSafe, 0, nullptr},
    {EntryFunction(&RawKernLength), nullptr, "RawKernLength(index as UInt32) as integer", kFlagConsoleSafe, 0, nullptr},
    {EntryFunction(&KerningAdvance), nullptr, "KerningAdvance(index as UInt32) as double", kFlagConsoleSafe, 0, nullptr},
    {EntryFunction(&KerningText), nullptr, "KerningText(index as UInt32) as string", kFlagConsoleSafe, 0, nullptr},
    {EntryFunction(&KerningLength), nullptr, "KerningLength(index as UInt32) as integer", kFlagConsoleSafe, 0, nullptr},
    {EntryFunction(&KerningWidth), nullptr, "KerningWidth(index as UInt32) as double", kFlagConsoleSafe, 0, nullptr},
};

}  // namespace

// Gives null without raising, unlike Record, so that code outside this class can decide for itself
// what a missing record means.
Tarvoni::TPDFStack* HostStackRecord(HostObject stack) {
  StackInstance* d = Instance(stack);
  return d ? d->record : nullptr;
}

// Built once during static initialization. The definition keeps pointers to the two tables, which
// must therefore live as long as the plug-in; the counts come from the arrays, so a new row needs
// no further change here.
OMBRclassDefinition TarvoniStackZVKClass = [] {
  OMBRclassDefinition d = MakeClassDefinition("TarvoniStackZVK", sizeof(StackInstance));
  d.constructor = EntryFunction(&ConstructStack);
  d.destructor = EntryFunction(&DestructStack);
  d.properties = gStackProperties;
  d.propertyCount = CountOf(gStackProperties);
  d.methods = gStackMethods;
  d.methodCount = CountOf(gStackMethods);
  return d;
}();
