// Graphics-state, optimisation, print, signature and parse settings.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "classes/class_records.h"
#include "classes/record_fields.h"
#include "classes/records/settings_records.h"
#include "classes/records/sig_parms_record.h"
#include "host/host_entries.h"
#include "host/host_exceptions.h"
#include "host/plugin_memory.h"

namespace {

// Defines the host classes for graphics-state, optimisation, print, signature and parse settings,
// and converts some of them to or from engine records. Each class pairs a plain data struct with
// property, method or event tables, and the class definitions tie these together during static
// initialisation. Scripts reach most fields directly by byte offset, while floats and the soft
// mask go through accessor functions. The engine's blend modes and print ranges are copied into
// plug-in memory, with a hidden count beside each array that bounds reads and a destructor that
// frees it.
struct ExtGStateData {
  std::int32_t AutoStrokeAdjust;
  std::int32_t BlendMode;
  std::int32_t OverPrintFill;
  std::int32_t OverPrintStroke;
  std::int32_t OverPrintMode;
  std::int32_t RenderingIntent;
  std::int32_t AlphaIsShape;
  std::int32_t TextKnockout;
  bool SoftMaskNone;
  float FlatnessTol;
  float SmoothnessTol;
  float FillAlpha;
  float StrokeAlpha;
  void* SoftMask;  // the engine's soft mask
};

// BlendModeCount is what scripts see and may change, while heldBlendModes records how many values
// were really copied. Keep the two apart, since the second is what limits reads of the array.
struct ExtGState2Data {
  std::int32_t AlphaIsShape;
  std::int32_t AutoStrokeAdjust;
  std::int32_t BlackGen;
  std::int32_t BlackGen2;
  std::int32_t* blendModes;     // hidden, plug-in memory
  std::int32_t heldBlendModes;  // hidden: how many blendModes holds
  std::int32_t BlendModeCount;
  float FillAlpha;
  float FlatnessTol;
  std::int32_t Halftone;
  std::int32_t OverPrintFill;
  std::int32_t OverPrintStroke;
  std::int32_t OverPrintMode;
  std::int32_t RenderingIntent;
  float SmoothnessTol;
  std::int32_t SoftMask;
  float StrokeAlpha;
  std::int32_t TextKnockout;
  bool SoftMaskNone;
};

// InitOptimizeParams fills this struct by position, so reordering the fields silently moves its
// defaults to other settings.
struct OptimizeParamsData {
  std::int32_t Min1BitRes;
  std::int32_t Min8BitRes;
  std::int32_t MinLutRes;
  std::int32_t MinColorRes;
  std::int32_t Res1BitImages;
  std::int32_t Res8BitImages;
  std::int32_t ResLutImages;
  std::int32_t ResColorImages;
  float MinLineWidth;
};

// The array is flat: pair n sits at indexes 2n and 2n + 1. With heldPairs 2 there are four values,
// and index 2 is the first page of the second range.
struct PrintSettingsData {
  std::int32_t DuplexMode;
  std::int32_t NumCopies;
  std::int32_t PickTrayByPDFSize;
  std::int32_t* ranges;      // hidden: pairs of first and last page, plug-in memory
  std::int32_t heldPairs;    // hidden: how many pairs ranges holds
  std::int32_t PrintRangesCount;
  std::int32_t PrintScaling;
};

// Single fields behind accessor functions; the parameter is the byte offset.
template <class Data>
float* SingleField(HostObject object, const OMBRclassDefinition& definition, HostWord offset) {
  // The offset counts bytes, so the pointer is stepped as char before it becomes a float pointer.
  // Only offsets of float members may be passed, since nothing here checks the field's type.
  Data* d = RecordData<Data>(object, definition);
  return d ? reinterpret_cast<float*>(reinterpret_cast<char*>(d) + offset) : nullptr;
}

// The accessors are declared here because the property tables take their addresses, while their
// bodies need the class definitions that point to those tables.
double ExtGStateFloatGetter(HostObject object, HostWord offset);
void ExtGStateFloatSetter(HostObject object, HostWord offset, double value);
void* ExtGStateSoftMaskGetter(HostObject object, HostWord);
void ExtGStateSoftMaskSetter(HostObject object, HostWord, void* value);
float ExtGState2SingleGetter(HostObject object, HostWord offset);
void ExtGState2SingleSetter(HostObject object, HostWord offset, float value);
float OptimizeSingleGetter(HostObject object, HostWord offset);
void OptimizeSingleSetter(HostObject object, HostWord offset, float value);

// The member name is also turned into the property name that scripts use, so renaming a struct
// member renames the public property.
#define FIELD(record, name, type) FieldProperty(#name, type, offsetof(record, name))
#define READ_ONLY(record, name, type) FieldProperty(#name, type, offsetof(record, name), false)
// The byte offset travels with the property row and comes back as the accessor's parameter, which
// lets one getter and setter pair serve several float fields.
#define ACCESSOR(record, name, type, getter, setter) \
  AccessorProperty(#name, type, EntryFunction(&getter), EntryFunction(&setter), offsetof(record, name))

// The float members are declared Double to scripts but stored in single precision, so the
// accessors convert in both directions.
OMBRpropertyDefinition gExtGStateProperties[] = {
    FIELD(ExtGStateData, AlphaIsShape, "Integer"),
    FIELD(ExtGStateData, AutoStrokeAdjust, "Integer"),
    FIELD(ExtGStateData, BlendMode, "Integer"),
    ACCESSOR(ExtGStateData, FlatnessTol, "Double", ExtGStateFloatGetter, ExtGStateFloatSetter),
    FIELD(ExtGStateData, OverPrintFill, "Integer"),
    FIELD(ExtGStateData, OverPrintStroke, "Integer"),
    FIELD(ExtGStateData, OverPrintMode, "Integer"),
    FIELD(ExtGStateData, RenderingIntent, "Integer"),
    ACCESSOR(ExtGStateData, FillAlpha, "Double", ExtGStateFloatGetter, ExtGStateFloatSetter),
    ACCESSOR(ExtGStateData, SmoothnessTol, "Double", ExtGStateFloatGetter, ExtGStateFloatSetter),
    ACCESSOR(ExtGStateData, StrokeAlpha, "Double", ExtGStateFloatGetter, ExtGStateFloatSetter),
    FIELD(ExtGStateData, TextKnockout, "Integer"),
    FIELD(ExtGStateData, SoftMaskNone, "Boolean"),
    // The soft mask is an engine pointer: pointer-sized.
    ACCESSOR(ExtGStateData, SoftMask, "Ptr", ExtGStateSoftMaskGetter, ExtGStateSoftMaskSetter),
};

// The blendModes array and its held count have no row here; scripts read the values through the
// BlendMode method instead.
OMBRpropertyDefinition gExtGState2Properties[] = {
    FIELD(ExtGState2Data, AlphaIsShape, "Integer"),
    FIELD(ExtGState2Data, AutoStrokeAdjust, "Integer"),
    FIELD(ExtGState2Data, BlackGen, "Integer"),
    FIELD(ExtGState2Data, BlackGen2, "Integer"),
    FIELD(ExtGState2Data, BlendModeCount, "Integer"),
    ACCESSOR(ExtGState2Data, FillAlpha, "Single", ExtGState2SingleGetter, ExtGState2SingleSetter),
    ACCESSOR(ExtGState2Data, FlatnessTol, "Single", ExtGState2SingleGetter, ExtGState2SingleSetter),
    FIELD(ExtGState2Data, Halftone, "Integer"),
    FIELD(ExtGState2Data, OverPrintFill, "Integer"),
    FIELD(ExtGState2Data, OverPrintStroke, "Integer"),
    FIELD(ExtGState2Data, OverPrintMode, "Integer"),
    FIELD(ExtGState2Data, RenderingIntent, "Integer"),
    ACCESSOR(ExtGState2Data, SmoothnessTol, "Single", ExtGState2SingleGetter, ExtGState2SingleSetter),
    FIELD(ExtGState2Data, SoftMask, "Integer"),
    ACCESSOR(ExtGState2Data, StrokeAlpha, "Single", ExtGState2SingleGetter, ExtGState2SingleSetter),
    FIELD(ExtGState2Data, TextKnockout, "Integer"),
    FIELD(ExtGState2Data, SoftMaskNone, "Boolean"),
};

OMBRpropertyDefinition gOptimizeParamsProperties[] = {
    FIELD(OptimizeParamsData, Min1BitRes, "Integer"),
    FIELD(OptimizeParamsData, Min8BitRes, "Integer"),
    FIELD(OptimizeParamsData, MinLutRes, "Integer"),
    FIELD(OptimizeParamsData, MinColorRes, "Integer"),
    FIELD(OptimizeParamsData, Res1BitImages, "Integer"),
    FIELD(OptimizeParamsData, Res8BitImages, "Integer"),
    FIELD(OptimizeParamsData, ResLutImages, "Integer"),
    FIELD(OptimizeParamsData, ResColorImages, "Integer"),
    ACCESSOR(OptimizeParamsData, MinLineWidth, "Single", OptimizeSingleGetter, OptimizeSingleSetter),
};

// Every row is read-only, so scripts can look at these settings but not change them, and the
// hidden range array is reached through PrintRanges.
OMBRpropertyDefinition gPrintSettingsProperties[] = {
    READ_ONLY(PrintSettingsData, DuplexMode, "Integer"),
    READ_ONLY(PrintSettingsData, NumCopies, "Integer"),
    READ_ONLY(PrintSettingsData, PickTrayByPDFSize, "Integer"),
    READ_ONLY(PrintSettingsData, PrintRangesCount, "Integer"),
    READ_ONLY(PrintSettingsData, PrintScaling, "Integer"),
};

OMBRpropertyDefinition gSigParmsProperties[] = {
    FIELD(SigParmsData, PKCS7ObjLen, "Integer"),  FIELD(SigParmsData, HashType, "Integer"),
    FIELD(SigParmsData, KeyLen, "Integer"),       FIELD(SigParmsData, Restrict, "Integer"),
    FIELD(SigParmsData, Encrypt, "Boolean"),      FIELD(SigParmsData, ContactInfo, "String"),
    FIELD(SigParmsData, Location, "String"),      FIELD(SigParmsData, Reason, "String"),
    FIELD(SigParmsData, Signer, "String"),        FIELD(SigParmsData, OpenPwd, "String"),
    FIELD(SigParmsData, OwnerPwd, "String"),      FIELD(SigParmsData, Range1, "String"),
    FIELD(SigParmsData, Range2, "String"),        FIELD(SigParmsData, Range1Length, "Integer"),
    FIELD(SigParmsData, Range2Length, "Integer"),
};

#undef FIELD
#undef READ_ONLY
#undef ACCESSOR

// Declared early for the same reason as the accessors: the method tables and class definitions
// take these addresses, and the bodies look their data up through the class definitions.
void InitExtGState(HostObject object);
void FreeExtGState2(HostObject object);
std::int32_t BlendModeMethod(HostObject object, std::int32_t index);
void InitOptimizeParams(HostObject object);
void InitPrintSettings(HostObject object);
void FreePrintSettings(HostObject object);
std::int32_t PrintRangesMethod(HostObject object, std::int32_t index);
void ReleaseSigParms(HostObject object);
void ClearParseInterface(HostObject object);
// Serves as the destructor of the optimisation class, whose data is only numbers and so leaves
// nothing to free.
void DoNothing(HostObject) {}

OMBRmethodDefinition gExtGState2Methods[] = {
    {EntryFunction(&BlendModeMethod), nullptr, "BlendMode(index as integer) as integer",
     kFlagConsoleSafe, 0, nullptr},
};
// The defaults are installed by a method row named Constructor, not through the definition's
// constructor slot as for the graphics-state and print classes.
OMBRmethodDefinition gOptimizeParamsMethods[] = {
    {EntryFunction(&InitOptimizeParams), nullptr, "Constructor", kFlagConsoleSafe, 0, nullptr},
};
OMBRmethodDefinition gPrintSettingsMethods[] = {
    {EntryFunction(&PrintRangesMethod), nullptr, "PrintRanges(index as integer) as integer",
     kFlagConsoleSafe, 0, nullptr},
};

// Each row is a declaration in the host's own syntax. A trailing type gives the event a return
// value, so EndPattern and SetLineWidth return nothing while LineTo returns an integer; empty
// brackets after a name, as in Colors(), mark an array.
OMBRevent gParseEvents[] = {
    {"ApplyPattern(ObjectPtr as integer, Type as integer, PatternPtr as integer) as integer", 0, {}},
    {"BeginPattern(ObjectPtr as integer, Fill as Boolean, PatternType as integer, BBox as TarvoniRectZVK, Matrix as TarvoniMatrixZVK, XStep as double, YStep as double) as integer", 0, {}},
    {"BeginTemplate(ObjectPtr as integer, Handle as integer, BBox as TarvoniRectZVK, Matrix as TarvoniMatrixZVK) as integer", 0, {}},
    {"BezierTo1(ObjectPtr as integer, x1 as double, y1 as double, x3 as double, y3 as double) as integer", 0, {}},
    {"BezierTo2(ObjectPtr as integer, x2 as double, y2 as double, x3 as double, y3 as double) as integer", 0, {}},
    {"BezierTo3(ObjectPtr as integer, x1 as double, y1 as double, x2 as double, y2 as double, x3 as double, y3 as double) as integer", 0, {}},
    {"ClipPath(ObjectPtr as integer, EvenOdd as boolean, Mode as integer) as integer", 0, {}},
    {"ClosePath(ObjectPtr as integer, Mode as integer) as integer", 0, {}},
    {"DrawShading(ObjectPtr as integer, Type as integer, Shading as integer) as integer", 0, {}},
    {"EndPattern", 0, {}},
    {"EndTemplate", 0, {}},
    {"InsertImage(image as TarvoniImageZVK) as integer", 0, {}},
    {"LineTo(ObjectPtr as integer, x as double, y as double) as integer", 0, {}},
    {"MoveTo(ObjectPtr as integer, x as double, y as double) as integer", 0, {}},
    {"MulMatrix(ObjectPtr as integer, matrix as TarvoniMatrixZVK)", 0, {}},
    {"Rectangle(ObjectPtr as integer, x as double, y as double, w as double, h as double) as integer", 0, {}},
    {"RestoreGraphicState as integer", 0, {}},
    {"SaveGraphicState as integer", 0, {}},
    {"SetCharSpacing(ObjectPtr as integer, Value as double)", 0, {}},
    {"SetExtGState(ObjectPtr as integer, GS as TarvoniExtGState2ZVK)", 0, {}},
    {"SetFillColor(ObjectPtr as integer, NumComps as integer, Color1 as double, Color2 as double, Color3 as double, Color4 as double, Colors() as double, ColorspaceType as integer, ColorSpace as TarvoniColorSpaceZVK)", 0, {}},
    {"SetFont(ObjectPtr as integer, fontType as integer, Embedded as boolean, FontName as string, Style as integer, FontSize as double, FontHandle as integer, FontInfo as TarvoniFontInfoZVK)", 0, {}},
    {"SetLeading(ObjectPtr as integer, Value as double)", 0, {}},
    {"SetLineCapStyle(ObjectPtr as integer, Style as integer)", 0, {}},
    {"SetLineDashPattern(ObjectPtr as integer, dash as memoryblock, NumValues as integer, Phase as integer)", 0, {}},
    {"SetLineJoinStyle(ObjectPtr as integer, Style as integer)", 0, {}},
    {"SetLineWidth(ObjectPtr as integer, Value as double)", 0, {}},
    {"SetMiterLimit(ObjectPtr as integer, Value as double)", 0, {}},
    {"SetStrokeColor(ObjectPtr as integer, NumComps as integer, Color1 as double, Color2 as double, Color3 as double, Color4 as double, Colors() as double, ColorspaceType as integer, ColorSpace as TarvoniColorSpaceZVK)", 0, {}},
    {"SetTextDrawMode(ObjectPtr as integer, Mode as integer)", 0, {}},
    {"SetTextScale(ObjectPtr as integer, Value as double)", 0, {}},
    {"SetWordSpacing(ObjectPtr as integer, Value as double)", 0, {}},
    {"ShowTextArrayA(ObjectPtr as integer, Matrix as TarvoniMatrixZVK, Kerning() as TarvoniTextRecordAZVK, Count as integer, Width as double) as integer", 0, {}},
    {"ShowTextArrayW(Source() as TarvoniTextRecordAZVK, Matrix as TarvoniMatrixZVK, Kerning() as TarvoniTextRecordWZVK, Count as integer, Width as double, Decoded as boolean) as integer", 0, {}},
    {"BeginLayer(OCHandle as integer, InVisible as boolean) as integer", 0, {}},
    {"EndLayer(OCHandle as integer, InVisible as boolean)", 0, {}},
};

OMBRclassDefinition SettingsClass(const char* name, HostWord dataSize) {
  return MakeClassDefinition(name, dataSize);
}

}  // namespace

// There is no destructor here: the fields are plain values, and the soft mask pointer belongs to
// the engine.
OMBRclassDefinition TarvoniExtGStateZVKClass = [] {
  OMBRclassDefinition d = SettingsClass("TarvoniExtGStateZVK", sizeof(ExtGStateData));
  d.constructor = EntryFunction(&InitExtGState);
  d.properties = gExtGStateProperties;
  d.propertyCount = CountOf(gExtGStateProperties);
  return d;
}();

// The destructor is needed for the copied blend modes, which are plug-in memory owned by the
// object.
OMBRclassDefinition TarvoniExtGState2ZVKClass = [] {
  OMBRclassDefinition d = SettingsClass("TarvoniExtGState2ZVK", sizeof(ExtGState2Data));
  d.destructor = EntryFunction(&FreeExtGState2);
  d.properties = gExtGState2Properties;
  d.propertyCount = CountOf(gExtGState2Properties);
  d.methods = gExtGState2Methods;
  d.methodCount = CountOf(gExtGState2Methods);
  return d;
}();

OMBRclassDefinition TarvoniOptimizeParamsZVKClass = [] {
  OMBRclassDefinition d = SettingsClass("TarvoniOptimizeParamsZVK", sizeof(OptimizeParamsData));
  d.destructor = EntryFunction(&DoNothing);
  d.properties = gOptimizeParamsProperties;
  d.propertyCount = CountOf(gOptimizeParamsProperties);
  d.methods = gOptimizeParamsMethods;
  d.methodCount = CountOf(gOptimizeParamsMethods);
  return d;
}();

// The constructor sets the values meaning nothing was chosen by the caller's record yet, and the
// destructor frees the copied ranges.
OMBRclassDefinition TarvoniPrintSettingsZVKClass = [] {
  OMBRclassDefinition d = SettingsClass("TarvoniPrintSettingsZVK", sizeof(PrintSettingsData));
  d.constructor = EntryFunction(&InitPrintSettings);
  d.destructor = EntryFunction(&FreePrintSettings);
  d.properties = gPrintSettingsProperties;
  d.propertyCount = CountOf(gPrintSettingsProperties);
  d.methods = gPrintSettingsMethods;
  d.methodCount = CountOf(gPrintSettingsMethods);
  return d;
}();

// The destructor matters because the data holds host strings, which need releasing one by one.
OMBRclassDefinition TarvoniSigParmsZVKClass = [] {
  OMBRclassDefinition d = SettingsClass("TarvoniSigParmsZVK", sizeof(SigParmsData));
  d.destructor = EntryFunction(&ReleaseSigParms);
  d.properties = gSigParmsProperties;
  d.propertyCount = CountOf(gSigParmsProperties);
  return d;
}();

OMBRclassDefinition TarvoniParseInterfaceZVKClass = [] {
  OMBRclassDefinition d = SettingsClass("TarvoniParseInterfaceZVK", sizeof(ParseInterfaceData));
  d.destructor = EntryFunction(&ClearParseInterface);
  d.events = gParseEvents;
  d.eventCount = CountOf(gParseEvents);
  return d;
}();

// Defined outside the unnamed namespace because the header offers it to other source files.
ParseInterfaceData* ParseInterfaceRecord(HostObject object) {
  return RecordData<ParseInterfaceData>(object, TarvoniParseInterfaceZVKClass);
}

namespace {

// These short helpers tie each data struct to its own class definition, so a struct cannot be
// paired with the wrong class at a call site. Their callers test for null before touching a field.
ExtGStateData* ExtGState(HostObject o) { return RecordData<ExtGStateData>(o, TarvoniExtGStateZVKClass); }
ExtGState2Data* ExtGState2(HostObject o) { return RecordData<ExtGState2Data>(o, TarvoniExtGState2ZVKClass); }
OptimizeParamsData* Optimize(HostObject o) {
  return RecordData<OptimizeParamsData>(o, TarvoniOptimizeParamsZVKClass);
}
PrintSettingsData* PrintSettings(HostObject o) {
  return RecordData<PrintSettingsData>(o, TarvoniPrintSettingsZVKClass);
}

double ExtGStateFloatGetter(HostObject object, HostWord offset) {
  const float* f = SingleField<ExtGStateData>(object, TarvoniExtGStateZVKClass, offset);
  // Widening is exact but does not bring back lost digits: a script that stores 0.1 reads back
  // about 0.100000001.
  return f ? double(*f) : 0.0;
}
void ExtGStateFloatSetter(HostObject object, HostWord offset, double value) {
  if (float* f = SingleField<ExtGStateData>(object, TarvoniExtGStateZVKClass, offset)) *f = float(value);
}
void* ExtGStateSoftMaskGetter(HostObject object, HostWord) {
  const ExtGStateData* d = ExtGState(object);
  // This is the raw engine pointer, handed out without any change of ownership.
  return d ? d->SoftMask : nullptr;
}
void ExtGStateSoftMaskSetter(HostObject object, HostWord, void* value) {
  // The pointer is stored as given; nothing is locked, copied or freed, so the soft mask must
  // outlive its use through this object.
  if (ExtGStateData* d = ExtGState(object)) d->SoftMask = value;
}
float ExtGState2SingleGetter(HostObject object, HostWord offset) {
  const float* f = SingleField<ExtGState2Data>(object, TarvoniExtGState2ZVKClass, offset);
  return f ? *f : 0.0f;
}
void ExtGState2SingleSetter(HostObject object, HostWord offset, float value) {
  if (float* f = SingleField<ExtGState2Data>(object, TarvoniExtGState2ZVKClass, offset)) *f = value;
}
float OptimizeSingleGetter(HostObject object, HostWord offset) {
  const float* f = SingleField<OptimizeParamsData>(object, TarvoniOptimizeParamsZVKClass, offset);
  return f ? *f : 0.0f;
}
void OptimizeSingleSetter(HostObject object, HostWord offset, float value) {
  if (float* f = SingleField<OptimizeParamsData>(object, TarvoniOptimizeParamsZVKClass, offset)) *f = value;
}

// The engine's own defaults: every field not set.
void InitExtGState(HostObject object) {
  ExtGStateData* d = ExtGState(object);
  if (!d) return;
  // The defaults come from a freshly initialised engine record, so this constructor follows the
  // engine's definition and repeats no values of its own.
  const Tarvoni::TPDFExtGState defaults{};
  d->AutoStrokeAdjust = defaults.AutoStrokeAdjust;
  d->BlendMode = defaults.BlendMode;
  d->FlatnessTol = defaults.FlatnessTol;
  d->OverPrintFill = defaults.OverPrintFill;
  d->OverPrintStroke = defaults.OverPrintStroke;
  d->OverPrintMode = defaults.OverPrintMode;
  d->RenderingIntent = defaults.RenderingIntent;
  d->SmoothnessTol = defaults.SmoothnessTol;
  d->FillAlpha = defaults.FillAlpha;
  d->StrokeAlpha = defaults.StrokeAlpha;
  d->AlphaIsShape = defaults.AlphaIsShape;
  d->TextKnockout = defaults.TextKnockout;
  // The engine keeps this flag as a number and the host as a Boolean; ExtGStateToEngine turns it
  // back into 1 or 0.
  d->SoftMaskNone = defaults.SoftMaskNone != 0;
  d->SoftMask = defaults.SoftMask;
}

void FreeExtGState2(HostObject object) {
  if (ExtGState2Data* d = ExtGState2(object)) {
    // The array is this object's own copy, so freeing it leaves the engine's record untouched.
    PluginFreeField(reinterpret_cast<void**>(&d->blendModes));
    // Both counts drop to zero with the array, so neither describes memory that is gone.
    d->heldBlendModes = 0;
    d->BlendModeCount = 0;
  }
}

std::int32_t BlendModeMethod(HostObject object, std::int32_t index) {
  const ExtGState2Data* d = ExtGState2(object);
  // A wrong or nil object and a record that came without blend modes raise the same exception.
  if (!d || !d->blendModes) {
    RaiseHostException("NilObjectException", "BlendModes are nil");
    return 0;
  }
  // BlendModeCount is writable; reads stay within what is held.
  const std::int32_t count = d->BlendModeCount < d->heldBlendModes ? d->BlendModeCount : d->heldBlendModes;
  // With three modes held, a script that sets BlendModeCount to 10 still gets a count of 3, so
  // index 3 is refused. Setting it to 1 leaves only index 0, and a negative value refuses every
  // index.
  if (index < 0 || index >= count) {
    RaiseOutOfBoundsException(index, 0, count, "index", "BlendMode");
    return 0;
  }
  return d->blendModes[index];
}

void InitOptimizeParams(HostObject object) {
  // The values follow the field order: 200 for the four Min resolutions, 150 for the four Res
  // values, and 0 for MinLineWidth.
  if (OptimizeParamsData* d = Optimize(object))
    *d = OptimizeParamsData{200, 200, 200, 200, 150, 150, 150, 150, 0.0f};
}

void InitPrintSettings(HostObject object) {
  if (PrintSettingsData* d = PrintSettings(object)) {
    // Only these two fields get -1 here; the other fields keep the values they already had.
    d->NumCopies = -1;
    d->PickTrayByPDFSize = -1;
  }
}

void FreePrintSettings(HostObject object) {
  if (PrintSettingsData* d = PrintSettings(object)) {
    // The ranges are a private copy made by CopyInts, so they are freed here and nowhere else in
    // this class.
    PluginFreeField(reinterpret_cast<void**>(&d->ranges));
    d->heldPairs = 0;
  }
}

std::int32_t PrintRangesMethod(HostObject object, std::int32_t index) {
  const PrintSettingsData* d = PrintSettings(object);
  // This covers settings that carried no ranges as well as a failed copy, since CopyInts gives
  // null for both.
  if (!d || !d->ranges) {
    RaiseHostException("NilObjectException", "No Print Ranges.");
    return 0;
  }
  // The index counts single page numbers, not pairs, so the limit is twice heldPairs. Two pairs
  // give 4 and allow indexes 0 to 3. Widening before the multiplication keeps a large pair count
  // from overflowing 32 bits.
  const std::int64_t values = 2 * std::int64_t(d->heldPairs);
  if (index < 0 || index >= values) {
    RaiseOutOfBoundsException(index, 0, values, "index", "PrintRanges");
    return 0;
  }
  return d->ranges[index];
}

void ReleaseSigParms(HostObject object) {
  SigParmsData* d = RecordData<SigParmsData>(object, TarvoniSigParmsZVKClass);
  if (!d) return;
  // The list has to name every string field of the record; a string property added to the table
  // needs an entry here too. The numbers and the Boolean need no release.
  for (HostString* s : {&d->Range1, &d->Range2, &d->ContactInfo, &d->Location, &d->Reason,
                        &d->Signer, &d->OpenPwd, &d->OwnerPwd})
    ReleaseField(*s);
}

void ClearParseInterface(HostObject object) {
  if (auto* d = ParseInterfaceRecord(object)) {
    // The document was stored without a lock, so the pointer is only cleared; releasing it would
    // give back a reference this object does not own.
    d->document = nullptr;
    d->engine = nullptr;
  }
}

// A plug-in copy of count 32-bit values; null for none or when memory runs out.
std::int32_t* CopyInts(const std::int32_t* values, std::int64_t count) {
  // A negative count is treated like an empty one, so it cannot turn into a bad allocation size.
  if (!values || count <= 0) return nullptr;
  // The size is worked out in 64 bits, so three values ask for 12 bytes and large counts do not
  // wrap. The caller owns the block and stores it in a field that its class's destructor frees.
  auto* copy = static_cast<std::int32_t*>(PluginAlloc(count * std::int64_t(sizeof(std::int32_t))));
  if (copy)
    for (std::int64_t i = 0; i < count; ++i) copy[i] = values[i];
  // Null here means the allocation failed; the callers then set their held count to 0.
  return copy;
}

}  // namespace

Tarvoni::TPDFExtGState ExtGStateToEngine(HostObject object) {
  Tarvoni::TPDFExtGState record{};
  const ExtGStateData* d = ExtGState(object);
  // Nil is handled by pointing at an all-zero struct, so the assignments below run the same way in
  // both cases. They also overwrite whatever initial values the engine record has, so nil yields
  // zeros, not the defaults InitExtGState would install.
  const ExtGStateData zero{};
  if (!d) d = &zero;
  record.AutoStrokeAdjust = d->AutoStrokeAdjust;
  record.BlendMode = d->BlendMode;
  record.FlatnessTol = d->FlatnessTol;
  record.OverPrintFill = d->OverPrintFill;
  record.OverPrintStroke = d->OverPrintStroke;
  record.OverPrintMode = d->OverPrintMode;
  record.RenderingIntent = d->RenderingIntent;
  record.SmoothnessTol = d->SmoothnessTol;
  record.FillAlpha = d->FillAlpha;
  record.StrokeAlpha = d->StrokeAlpha;
  record.AlphaIsShape = d->AlphaIsShape;
  record.TextKnockout = d->TextKnockout;
  record.SoftMaskNone = d->SoftMaskNone ? 1 : 0;
  // The host side keeps the soft mask as an untyped pointer, so its engine type is restored here;
  // the record refers to the same mask, not to a copy.
  record.SoftMask = static_cast<Tarvoni::CPDFSoftMask*>(d->SoftMask);
  return record;
}

HostObject MakeHostExtGState2(const Tarvoni::TPDFExtGState2* record) {
  if (!record) return nullptr;
  HostObject object = host::PluginNewInstance("TarvoniExtGState2ZVK");
  ExtGState2Data* d = ExtGState2(object);
  // Without instance data there is nothing to fill, so the result of the creation call is passed
  // on as it is.
  if (!d) return object;
  d->AlphaIsShape = record->AlphaIsShape;
  d->AutoStrokeAdjust = record->AutoStrokeAdjust;
  d->BlackGen = record->BlackGen;
  d->BlackGen2 = record->BlackGen2;
  // The values are copied because the host object may outlive the engine's record.
  d->blendModes = CopyInts(record->BlendMode, record->BlendModeCount);
  // The held count follows the copy, not the record: if the record claims 4 modes but the copy is
  // null, it becomes 0 while BlendModeCount still shows 4.
  d->heldBlendModes = d->blendModes ? record->BlendModeCount : 0;
  d->BlendModeCount = record->BlendModeCount;
  d->FillAlpha = record->FillAlpha;
  d->FlatnessTol = record->FlatnessTol;
  d->Halftone = record->Halftone;
  d->OverPrintFill = record->OverPrintFill;
  d->OverPrintStroke = record->OverPrintStroke;
  d->OverPrintMode = record->OverPrintMode;
  d->RenderingIntent = record->RenderingIntent;
  d->SmoothnessTol = record->SmoothnessTol;
  d->SoftMask = record->SoftMask;
  d->StrokeAlpha = record->StrokeAlpha;
  d->SoftMaskNone = record->SoftMaskNone != 0;
  return object;
}

HostObject MakeHostPrintSettings(const Tarvoni::TPDFPrintSettingsRecord* record) {
  if (!record) return nullptr;
  HostObject object = host::PluginNewInstance("TarvoniPrintSettingsZVK");
  // The name passed to the creation call must stay equal to the one in the class definition,
  // because this lookup accepts only that class.
  PrintSettingsData* d = PrintSettings(object);
  if (!d) return object;
  d->DuplexMode = record->DuplexMode;
  d->NumCopies = record->NumCopies;
  d->PickTrayByPDFSize = record->PickTrayByPDFSize;
  d->PrintRangesCount = record->PrintRangesCount;
  d->PrintScaling = record->PrintScaling;
  // PrintRangesCount counts pairs, so twice as many values are copied: 3 ranges mean 6 integers.
  // The product is formed in 64 bits before CopyInts checks it.
  d->ranges = CopyInts(record->PrintRanges, 2 * std::int64_t(record->PrintRangesCount));
  // This stores pairs again, not values, because PrintRangesMethod does the doubling itself.
  d->heldPairs = d->ranges ? record->PrintRangesCount : 0;
  return object;
}

std::int32_t OptimizeParamsToEngine(HostObject object, Tarvoni::TOptimizeParams* record) {
  const OptimizeParamsData* d = Optimize(object);
  // Zero tells the caller that nothing was written, whether the object or the record was missing,
  // so it must not rely on the record's contents from this call.
  if (!d || !record) return 0;
  *record = Tarvoni::TOptimizeParams{d->Min1BitRes,    d->Min8BitRes,    d->MinLutRes,
                                     d->MinColorRes,   d->Res1BitImages, d->Res8BitImages,
                                     d->ResLutImages,  d->ResColorImages, d->MinLineWidth};
  return 1;
}
