// Wrappers of the template, pattern, shading, transparency-group, soft-mask and
// graphics-state methods of the main document class and of the Bezier and
// path methods. Each converts its arguments and forwards them to one engine
// operation.
#include <cstdint>

#include "classes/records/geometry_records.h"
#include "classes/main/main_frame.h"
#include "classes/main/graphics/main_templates.h"
#include "classes/records/matrix_records.h"
#include "classes/records/settings_records.h"
#include "host/host_entries.h"
#include "host/host_string_builder.h"
#include "host/host_strings.h"
#include "tarvoni/api/pdf_flat.h"

using Tarvoni::IPDF;

namespace {

// Takes the label before the value, the reverse of the trace functions, so that the calls below
// read like the parameter list. Doubles, booleans and signed integers come through here.
template <class T>
void Log(CallTrace& trace, const char* label, T value) {
  TraceArgument(trace, value, label);
}
// An ordinary function wins over a template when both match exactly, so std::uint32_t values land
// here. A color of 0xFFFFFFFF is passed on as 4294967295 and not as -1.
void Log(CallTrace& trace, const char* label, std::uint32_t value) { trace.LogUInt64(value, label); }

// true exactly when the engine operation reported success; traced as true
// or false.
bool Flag(MainCall& call, std::int32_t engineResult) { return call.ResultBool(engineResult); }
// The same, for the methods whose trace prints the flag as a number.
bool FlagNumber(MainCall& call, std::int32_t engineResult) { return call.ResultFlag(engineResult); }

// --------------------------------------------------------------- templates

std::int32_t BeginTemplateEntry(HostObject o, double width, double height) {
  // The frame object is created before anything is logged, since it supplies the trace as well as
  // the engine pointer and the result calls. Without an engine the method returns 0 and no result
  // call is made.
  MainCall call(o, "BeginTemplate", EngineCheck::First);
  Log(call.trace, "Width", width);
  Log(call.trace, "Height", height);
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  return call.ResultInt(Tarvoni::BeginTemplate(pdf, width, height));
}

// Both objects are optional. A nil rectangle or matrix reaches the engine as a null pointer, which
// keeps "not given" apart from a rectangle or matrix full of zeros.
std::int32_t BeginTemplateExEntry(HostObject o, HostObject bbox, HostObject matrix) {
  MainCall call(o, "BeginTemplateEx");
  call.trace.LogPointer(bbox, "re");
  call.trace.LogPointer(matrix, "m");
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  const HostRectRecord* rect = bbox ? HostRectData(bbox) : nullptr;
  // The engine gets a pointer to this local copy, so the pointer is valid only until the method
  // returns. The initializer is positional: left, bottom, right, top.
  Tarvoni::TPDFBoxRect box{};
  if (rect) box = Tarvoni::TPDFBoxRect{rect->left, rect->bottom, rect->right, rect->top};
  // The test is on rect and not on box, because box exists, filled with zeros, even when the
  // caller passed nil.
  return call.ResultInt(Tarvoni::BeginTemplateEx(pdf, rect ? &box : nullptr, matrix ? HostMatrixRecord(matrix) : nullptr));
}

bool EndTemplateEntry(HostObject o) {
  MainCall call(o, "EndTemplate");
  IPDF* pdf = call.Engine();
  // The && does real work here: with a null engine pointer the right side is skipped, so the
  // engine is not called, no result is traced and the method returns false. The other boolean
  // methods written this way rely on the same rule.
  return pdf && Flag(call, Tarvoni::EndTemplate(pdf));
}

// The engine operation is a template argument, so each method gets its own instance with the call
// fixed at compile time. Only operations that take the document and one 32-bit integer fit; name
// and label serve the trace alone.
template <std::int32_t (*Op)(IPDF*, std::int32_t)>
bool HandleFlag(HostObject o, const char* name, const char* label, std::int32_t value) {
  MainCall call(o, name);
  Log(call.trace, label, value);
  IPDF* pdf = call.Engine();
  return pdf && Flag(call, Op(pdf, value));
}
bool EditTemplateEntry(HostObject o, std::int32_t i) { return HandleFlag<&Tarvoni::EditTemplate>(o, "EditTemplate", "Index", i); }
bool EditTemplate2Entry(HostObject o, std::int32_t h) { return HandleFlag<&Tarvoni::EditTemplate2>(o, "EditTemplate2", "Handle", h); }
bool DeleteTemplateEntry(HostObject o, std::int32_t h) { return HandleFlag<&Tarvoni::DeleteTemplate>(o, "DeleteTemplate", "Handle", h); }
bool DeleteTemplateExEntry(HostObject o, std::int32_t i) {
  return HandleFlag<&Tarvoni::DeleteTemplateEx>(o, "DeleteTemplateEx", "Index", i);
}

// Shared body of the methods that put a template at a position with a size. The last two
// parameters let a caller change when the engine is checked and how the flag is traced;
// PlaceTemplate and PlaceTemplateEx keep the defaults, while AutoTemplate replaces both.
template <std::int32_t (*Op)(IPDF*, std::int32_t, double, double, double, double)>
bool Placement(HostObject o, const char* name, const char* handleLabel, std::int32_t handle, double x, double y,
               double w, double h, EngineCheck check = EngineCheck::AfterTrace,
               bool (*result)(MainCall&, std::int32_t) = Flag) {
  MainCall call(o, name, check);
  Log(call.trace, handleLabel, handle);
  Log(call.trace, "PosX", x);
  Log(call.trace, "PosY", y);
  Log(call.trace, "Width", w);
  Log(call.trace, "Height", h);
  IPDF* pdf = call.Engine();
  return pdf && result(call, Op(pdf, handle, x, y, w, h));
}
bool PlaceTemplateEntry(HostObject o, std::int32_t handle, double x, double y, double w, double h) {
  return Placement<&Tarvoni::PlaceTemplate>(o, "PlaceTemplate", "TmplHandle", handle, x, y, w, h);
}
bool PlaceTemplateExEntry(HostObject o, std::int32_t handle, double x, double y, double w, double h) {
  return Placement<&Tarvoni::PlaceTemplateEx>(o, "PlaceTemplateEx", "TmplHandle", handle, x, y, w, h);
}
bool AutoTemplateEntry(HostObject o, std::int32_t handle, double x, double y, double w, double h) {
  return Placement<&Tarvoni::AutoTemplate>(o, "AutoTemplate", "Templ", handle, x, y, w, h, EngineCheck::First,
                                           FlagNumber);
}
bool ClearAutoTemplatesEntry(HostObject o) {
  MainCall call(o, "ClearAutoTemplates");
  IPDF* pdf = call.Engine();
  return pdf && FlagNumber(call, Tarvoni::ClearAutoTemplates(pdf));
}

// The name goes to the engine as Windows-Latin-1 text.
bool BeginPageTemplateEntry(HostObject o, HostString name, bool useAutoTemplates) {
  MainCall call(o, "BeginPageTemplate");
  call.trace.LogString(name, "Name");
  Log(call.trace, "UseAutoTemplates", useAutoTemplates);
  IPDF* pdf = call.Engine();
  // The encoding test must come before the conversion below, which needs to know what the name's
  // bytes mean. When it fails, the method returns false without calling the engine.
  if (!pdf || !call.TextsHaveEncoding({name})) return false;
  // The converter has to stay in scope until the engine call has finished, because the pointer
  // from Ansi() is read during that call.
  HostStringConverter text;
  text.Attach(name);
  return Flag(call, Tarvoni::BeginPageTemplate(pdf, text.Ansi(), useAutoTemplates));
}

// ------------------------------------------------------------- raw content

// The bytes go to the engine as they are: content is no text.
bool SetContentBytes(MainCall& call, IPDF* pdf, HostLockedData& data) {
  // The engine takes the length as a signed 32-bit number. A buffer of 2147483648 bytes would
  // become -2147483648 in the cast below, so anything above 0x7FFFFFFF is replaced by a null
  // pointer with length -1, and the engine's answer to that becomes the result.
  if (data.length > 0x7FFFFFFF) return Flag(call, Tarvoni::SetContent(pdf, nullptr, -1));
  return Flag(call, Tarvoni::SetContent(pdf, reinterpret_cast<const char*>(data.data),
                                        static_cast<std::int32_t>(data.length)));
}

bool SetContentMEntry(HostObject o, HostMemoryBlock buffer) {
  MainCall call(o, "SetContentM");
  call.trace.LogMemoryBlock(buffer, "Buffer");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  // The lock object lives in this method and is passed on by reference, so the bytes stay locked
  // while SetContentBytes hands them to the engine. For a nil block nothing is locked and the
  // object goes on in its initial state.
  HostLockedData data;
  if (buffer) data.LockMemoryBlock(buffer, 0, MemoryBlockSize(buffer));
  return SetContentBytes(call, pdf, data);
}

bool SetContentSEntry(HostObject o, HostString buffer) {
  MainCall call(o, "SetContentS");
  call.trace.LogString(buffer, "Buffer");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  HostLockedData data;
  // Locks the string's own bytes. Unlike BeginPageTemplate, there is no encoding test and no
  // conversion, since either could refuse or alter content that is not text.
  if (buffer) data.LockString(buffer);
  return SetContentBytes(call, pdf, data);
}

HostString GetContentEntry(HostObject o) {
  MainCall call(o, "GetContent");
  IPDF* pdf = call.Engine();
  if (!pdf) return nullptr;
  const char* data = nullptr;
  const std::int32_t length = Tarvoni::GetContent(pdf, &data);
  HostString result = nullptr;
  // The sign is tested before the cast, as a length of -1 would otherwise turn into 4294967295. A
  // negative length or a null pointer gives a nil string, while length 0 with a valid pointer
  // still builds one. The string gets no encoding because the content may hold arbitrary bytes.
  if (length >= 0 && data) result = BuildHostString(data, static_cast<std::uint32_t>(length), HostEncoding::None);
  return call.ResultString(result);
}

// The bounding box of what the open page or template draws; nil when the
// engine could not measure.
HostObject ComputeBBoxEntry(HostObject o, std::int32_t flags) {
  MainCall call(o, "ComputeBBox");
  Log(call.trace, "flags", flags);
  IPDF* pdf = call.Engine();
  if (!pdf) return nullptr;
  Tarvoni::TPDFBoxRect box{};
  HostObject result = nullptr;
  // Only a return value of exactly 1 counts as measured; with any other value, negative ones
  // included, box is ignored and the result stays nil.
  if (Tarvoni::ComputeBBox(pdf, &box, flags) == 1) {
    // MakeHostRect receives a bare array, so the order left, bottom, right, top is the only thing
    // that tells the four numbers apart.
    const double rect[4] = {box.Left, box.Bottom, box.Right, box.Top};
    result = MakeHostRect(rect);
  }
  return call.ResultObject(result);
}

template <double (*Op)(IPDF*, std::int32_t)>
double TemplateSize(HostObject o, const char* name, std::int32_t handle) {
  MainCall call(o, name);
  Log(call.trace, "Handle", handle);
  IPDF* pdf = call.Engine();
  // Without an engine the size is 0.0, so a caller that divides by a template's width or height
  // has to test for zero first.
  if (!pdf) return 0.0;
  return call.ResultDouble(Op(pdf, handle));
}
double GetTemplWidthEntry(HostObject o, std::int32_t h) { return TemplateSize<&Tarvoni::GetTemplWidth>(o, "GetTemplWidth", h); }
double GetTemplHeightEntry(HostObject o, std::int32_t h) { return TemplateSize<&Tarvoni::GetTemplHeight>(o, "GetTemplHeight", h); }

// ---------------------------------------------------------------- patterns

std::int32_t BeginPatternEntry(HostObject o, std::int32_t type, std::int32_t tiling, double w, double h) {
  MainCall call(o, "BeginPattern", EngineCheck::First);
  Log(call.trace, "PatternType", type);
  Log(call.trace, "TilingType", tiling);
  Log(call.trace, "Width", w);
  Log(call.trace, "Height", h);
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  return call.ResultInt(Tarvoni::BeginPattern(pdf, type, tiling, w, h));
}

bool EndPatternEntry(HostObject o) {
  MainCall call(o, "EndPattern");
  IPDF* pdf = call.Engine();
  return pdf && Flag(call, Tarvoni::EndPattern(pdf));
}

bool ApplyPatternEntry(HostObject o, std::int32_t handle, std::int32_t mode, std::int32_t color) {
  MainCall call(o, "ApplyPattern", EngineCheck::First);
  Log(call.trace, "PattHandle", handle);
  Log(call.trace, "ColorMode", mode);
  Log(call.trace, "Color", color);
  IPDF* pdf = call.Engine();
  // The host passes the color as a signed integer and the engine wants it unsigned. The cast keeps
  // all 32 bits, so -1 arrives as 0xFFFFFFFF, while the trace above still shows -1.
  return pdf && FlagNumber(call, Tarvoni::ApplyPattern(pdf, handle, mode, static_cast<std::uint32_t>(color)));
}

std::int32_t CreateStdPatternEntry(HostObject o, std::int32_t kind, double width, double distance, std::int32_t line,
                                   std::int32_t back) {
  MainCall call(o, "CreateStdPattern");
  Log(call.trace, "Pattern", kind);
  Log(call.trace, "LineWidth", width);
  Log(call.trace, "Distance", distance);
  Log(call.trace, "LineColor", line);
  Log(call.trace, "BackColor", back);
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  // Both colors are converted from signed to unsigned with their bits unchanged, as in
  // ApplyPattern.
  return call.ResultInt(Tarvoni::CreateStdPattern(pdf, kind, width, distance, static_cast<std::uint32_t>(line),
                                                  static_cast<std::uint32_t>(back)));
}

// ---------------------------------------------------------------- shadings

bool ApplyShadingEntry(HostObject o, std::int32_t handle) {
  MainCall call(o, "ApplyShading", EngineCheck::First);
  Log(call.trace, "ShadHandle", handle);
  IPDF* pdf = call.Engine();
  return pdf && FlagNumber(call, Tarvoni::ApplyShading(pdf, handle));
}

std::int32_t CreateAxialShadingEntry(HostObject o, double sx, double sy, double ex, double ey, double center,
                                     std::int32_t sColor, std::int32_t eColor, bool extend1, bool extend2) {
  MainCall call(o, "CreateAxialShading");
  // Only the first element names std::pair. The list's element type is deduced from it, as a text
  // pointer and a double, and the remaining braces are converted to that type. If the first one
  // lost its std::pair, the loop would no longer compile.
  for (auto [label, v] : {std::pair{"sX", sx}, {"sY", sy}, {"eX", ex}, {"eY", ey}, {"SCenter", center}})
    Log(call.trace, label, v);
  Log(call.trace, "SColor", sColor);
  Log(call.trace, "EColor", eColor);
  Log(call.trace, "Extend1", extend1);
  Log(call.trace, "Extend2", extend2);
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  return call.ResultInt(Tarvoni::CreateAxialShading(pdf, sx, sy, ex, ey, center, static_cast<std::uint32_t>(sColor),
                                                    static_cast<std::uint32_t>(eColor), extend1, extend2));
}

std::int32_t CreateRadialShadingEntry(HostObject o, double sx, double sy, double r1, double ex, double ey, double r2,
                                      double center, std::int32_t sColor, std::int32_t eColor, bool extend1,
                                      bool extend2) {
  // Each radius follows its own center point: sx, sy, r1 and then ex, ey, r2. Together with center
  // that makes seven doubles in a row, so the compiler accepts two that are swapped; keep this
  // order the same in the signature, the trace and the engine call.
  MainCall call(o, "CreateRadialShading");
  for (auto [label, v] : {std::pair{"sX", sx}, {"sY", sy}, {"R1", r1}, {"eX", ex}, {"eY", ey}, {"R2", r2},
                          {"SCenter", center}})
    Log(call.trace, label, v);
  Log(call.trace, "SColor", sColor);
  Log(call.trace, "EColor", eColor);
  Log(call.trace, "Extend1", extend1);
  Log(call.trace, "Extend2", extend2);
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  return call.ResultInt(Tarvoni::CreateRadialShading(pdf, sx, sy, r1, ex, ey, r2, center,
                                                     static_cast<std::uint32_t>(sColor),
                                                     static_cast<std::uint32_t>(eColor), extend1, extend2));
}

// ------------------------------------------- groups, soft masks, ExtGStates

std::int32_t BeginTransparencyGroupEntry(HostObject o, double x1, double y1, double x2, double y2, bool isolated,
                                         bool knockout, std::int32_t cs, std::int32_t csHandle) {
  MainCall call(o, "BeginTransparencyGroup");
  Log(call.trace, "x1", x1);
  Log(call.trace, "y1", y1);
  Log(call.trace, "x2", x2);
  Log(call.trace, "y2", y2);
  Log(call.trace, "Isolated", isolated);
  Log(call.trace, "Knockout", knockout);
  Log(call.trace, "CS", cs);
  Log(call.trace, "CSHandle", csHandle);
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  // The color space value and its handle go to the engine together and unchecked, so which
  // combinations are valid is for the engine to decide.
  return call.ResultInt(Tarvoni::BeginTransparencyGroup(pdf, x1, y1, x2, y2, isolated, knockout, cs, csHandle));
}

// The soft mask is handed out as its address, an integer of pointer width
// (the host's Integer on the platform the plug-in is built for), which the
// SoftMask property of an ExtGState record takes back.
std::intptr_t CreateSoftMaskEntry(HostObject o, std::uint32_t group, std::int32_t maskType, std::uint32_t back) {
  MainCall call(o, "CreateSoftMask");
  // The group and the back color are std::uint32_t and therefore use the unsigned overload of Log,
  // while the mask type goes through the template.
  Log(call.trace, "TranspGroup", group);
  Log(call.trace, "MaskType", maskType);
  Log(call.trace, "BackColor", back);
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  // The engine takes the group as a signed number. A handle that BeginTransparencyGroup returned
  // as a non-negative Int32 survives the trip through UInt32 and back unchanged.
  void* mask = Tarvoni::CreateSoftMask(pdf, static_cast<std::int32_t>(group), maskType, back);
  // Traced as the signed integer the method returns, like every Integer result.
  call.trace.LogInt64(static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(mask)), "Result");
  // The result is logged by hand because a 64-bit address does not fit the 32-bit integer the
  // other handle methods return, and the call is then finished explicitly. A null mask comes back
  // as 0, the same value as without an engine.
  call.Finish();
  return reinterpret_cast<std::intptr_t>(mask);
}

std::int32_t CreateExtGStateEntry(HostObject o, HostObject state) {
  MainCall call(o, "CreateExtGState");
  call.trace.LogPointer(state, "e");
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  // The host object is translated into a local record that exists only during this call. A soft
  // mask named in it must have been created before, since the record carries just its address.
  Tarvoni::TPDFExtGState record = ExtGStateToEngine(state);
  return call.ResultInt(Tarvoni::CreateExtGState(pdf, &record));
}

// ------------------------------------------------------------ paths

bool Bezier_1_2_3Entry(HostObject o, double x1, double y1, double x2, double y2, double x3, double y3) {
  // The digits in the three Bezier names tell which points are passed: this method takes all of
  // them, Bezier_2_3 leaves out the first and Bezier_1_3 the second. The points left out are not
  // filled in here.
  MainCall call(o, "Bezier_1_2_3");
  for (auto [label, v] : {std::pair{"x1", x1}, {"y1", y1}, {"x2", x2}, {"y2", y2}, {"x3", x3}, {"y3", y3}})
    Log(call.trace, label, v);
  IPDF* pdf = call.Engine();
  return pdf && FlagNumber(call, Tarvoni::Bezier_1_2_3(pdf, x1, y1, x2, y2, x3, y3));
}

bool Bezier_2_3Entry(HostObject o, double x2, double y2, double x3, double y3) {
  MainCall call(o, "Bezier_2_3");
  for (auto [label, v] : {std::pair{"x2", x2}, {"y2", y2}, {"x3", x3}, {"y3", y3}}) Log(call.trace, label, v);
  IPDF* pdf = call.Engine();
  return pdf && FlagNumber(call, Tarvoni::Bezier_2_3(pdf, x2, y2, x3, y3));
}

bool Bezier_1_3Entry(HostObject o, double x1, double y1, double x3, double y3) {
  MainCall call(o, "Bezier_1_3");
  for (auto [label, v] : {std::pair{"x1", x1}, {"y1", y1}, {"x3", x3}, {"y3", y3}}) Log(call.trace, label, v);
  IPDF* pdf = call.Engine();
  return pdf && FlagNumber(call, Tarvoni::Bezier_1_3(pdf, x1, y1, x3, y3));
}

bool StrokePathEntry(HostObject o) {
  MainCall call(o, "StrokePath");
  IPDF* pdf = call.Engine();
  return pdf && FlagNumber(call, Tarvoni::StrokePath(pdf));
}

// The block holds NumValues doubles; a block too short for them is refused
// rather than read beyond its end.
bool SetLineDashPatternExEntry(HostObject o, HostMemoryBlock dash, std::int32_t count, std::int32_t phase) {
  MainCall call(o, "SetLineDashPatternEx", EngineCheck::First);
  call.trace.LogMemoryBlock(dash, "d");
  Log(call.trace, "NumValues", count);
  Log(call.trace, "Phase", phase);
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  const void* values = dash ? MemoryBlockData(dash) : nullptr;
  // A size of -1 marks a nil block, so that it is not mistaken for an empty block of size 0.
  const std::int64_t size = dash ? MemoryBlockSize(dash) : -1;
  // Four values need 32 bytes, so a block of 24 bytes with a count of 4 gives a traced result of
  // false and the engine is not called. The count is widened to 64 bits before the multiplication,
  // as 300000000 values times 8 would overflow 32 bits. With a nil block or a count of zero or
  // less the comparison is skipped and the engine decides.
  if (count > 0 && values && size >= 0 && size < static_cast<std::int64_t>(count) * 8) return FlagNumber(call, 0);
  return FlagNumber(call, Tarvoni::SetLineDashPatternEx(pdf, static_cast<const double*>(values), count, phase));
}

} // namespace

// Joins a row to its function by name: StrokePath yields Wrapper_StrokePath, which returns the
// address of StrokePathEntry. A row without a matching Entry function does not compile.
#define TARVONI_TEMPLATES_DEFINE_WRAPPER(name, ...) \
  void* Wrapper_##name() { return EntryFunction(&name##Entry); }
// Expanded outside the unnamed namespace because the wrappers need external linkage to match their
// declarations in the header. The Entry functions stay local to this file and are reached only
// through the addresses returned here.
TARVONI_MAIN_TEMPLATES(TARVONI_TEMPLATES_DEFINE_WRAPPER)
#undef TARVONI_TEMPLATES_DEFINE_WRAPPER
