// The graphics members of TarvoniZVK (this folder): drawing and the graphics
// state (here); templates, patterns, shadings and graphics states
// (main_templates); layers (main_layers).
//
// Wrappers of the drawing and graphics-state methods of the main document
// class: paths and shapes, coordinates, save and restore, line styles,
// opacity and the graphics-state switches, and the plain colour setters.
// Each passes its arguments unchanged to one engine operation.
#include <cstdint>

#include "classes/class_records.h"
#include "classes/main/graphics/main_drawing.h"
#include "classes/main/main_frame.h"
#include "classes/records/matrix_records.h"
#include "host/host_arrays.h"
#include "host/host_entries.h"
#include "host/host_strings.h"

using Tarvoni::IPDF;

namespace {

// Traces each argument under its label (the labels are separated by ",").
template <class... A>
void TraceArguments(CallTrace& trace, const char* labels, A... arguments) {
  // One buffer serves all labels, so a label is valid only until the next one is read. That works
  // because the comma fold at the end finishes tracing one argument before it fetches the label of
  // the following one.
  char names[256];
  const char* cursor = labels;
  // Reads one label and steps over its comma: "x,y" gives "x", then "y", then empty strings for
  // any further arguments. At most 255 characters fit, and the rest of a longer label would be
  // taken as the next one.
  auto next = [&]() {
    std::size_t n = 0;
    while (*cursor && *cursor != ',' && n + 1 < sizeof(names)) names[n++] = *cursor++;
    if (*cursor == ',') ++cursor;
    names[n] = 0;
    return names;
  };
  (void)next;
  (TraceArgument(trace, arguments, next()), ...);
}

// A method whose engine operation reports success; the result is true
// exactly when the operation succeeded.
template <class F, class... A>
bool FlagCall(HostObject object, const char* name, const char* labels, F function, A... arguments) {
  // The arguments are traced before the engine is fetched, so a call on a document without an
  // engine still shows what it was given.
  MainCall call(object, name);
  TraceArguments(call.trace, labels, arguments...);
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  return call.ResultBool(std::int32_t(CallFlat(function, pdf, arguments...)));
}

// Shared body of the getters that return a double. Without an engine the answer is 0.0, which a
// caller cannot tell from a real value of zero.
template <class F>
double DoubleCall(HostObject object, const char* name, F function) {
  MainCall call(object, name);
  IPDF* pdf = call.Engine();
  if (!pdf) return 0.0;
  return call.ResultDouble(double(CallFlat(function, pdf)));
}

// The name is used three times: for the method, for the trace text and for the address of the
// engine function, so these cannot drift apart. The result is a template that takes its argument
// types from its caller, which is why each method also needs a plain Entry function below: the
// host needs the address of one fixed signature.
#define DRAWING_FLAG(name, labels, ...)                                           \
  template <class... A>                                                           \
  bool name##Method(HostObject object, A... arguments) {                          \
    return FlagCall(object, #name, labels, &Tarvoni::name, arguments...);         \
  }

// The labels are trace text only and need not match the declared parameter names; ScaleCoords logs
// x and y but is declared with sx and sy. Nothing checks that the number of labels equals the
// number of arguments, so both must be changed together with the Entry function.
DRAWING_FLAG(MoveTo, "x,y")
DRAWING_FLAG(LineTo, "x,y")
DRAWING_FLAG(ClosePath, "FillMode")
DRAWING_FLAG(ClipPath, "ClipMode,FillMode")
DRAWING_FLAG(Rectangle, "PosX,PosY,Width,Height,FillMode")
DRAWING_FLAG(RoundRect, "PosX,PosY,Width,Height,Radius,FillMode")
DRAWING_FLAG(RoundRectEx, "PosX,PosY,Width,Height,rWidth,rHeight,FillMode")
DRAWING_FLAG(Ellipse, "PosX,PosY,Width,Height,FillMode")
DRAWING_FLAG(DrawCircle, "PosX,PosY,Radius,FillMode")
DRAWING_FLAG(DrawArc, "PosX,PosY,Radius,StartAngle,EndAngle")
DRAWING_FLAG(DrawArcEx, "PosX,PosY,Width,Height,StartAngle,EndAngle")
DRAWING_FLAG(DrawPie, "PosX,PosY,Width,Height,StartAngle,EndAngle,FillMode")
DRAWING_FLAG(DrawChord, "PosX,PosY,Width,Height,StartAngle,EndAngle,FillMode")
DRAWING_FLAG(Triangle, "x1,y1,x2,y2,x3,y3,FillMode")
DRAWING_FLAG(SaveGraphicState, "")
DRAWING_FLAG(RestoreGraphicState, "")
DRAWING_FLAG(TranslateCoords, "OriginX,OriginY")
DRAWING_FLAG(ScaleCoords, "x,y")
DRAWING_FLAG(RotateCoords, "alpha,OriginX,OriginY")
DRAWING_FLAG(SkewCoords, "alpha,beta,OriginX,OriginY")
DRAWING_FLAG(SetLineWidth, "value")
DRAWING_FLAG(SetMiterLimit, "value")
DRAWING_FLAG(SetOpacity, "value")
DRAWING_FLAG(ResetLineDashPattern, "")
DRAWING_FLAG(SetLineCapStyle, "value")
DRAWING_FLAG(SetLineJoinStyle, "value")
DRAWING_FLAG(SetExtGState, "Handle")
DRAWING_FLAG(SetDrawDirection, "value")
DRAWING_FLAG(SetUseVisibleCoords, "value")
DRAWING_FLAG(SetUseTransparency, "value")
DRAWING_FLAG(SetColors, "value")
DRAWING_FLAG(SetColorSpace, "value")
DRAWING_FLAG(SetFillColorSpace, "Colorspace")
DRAWING_FLAG(SetStrokeColorSpace, "Style")
#undef DRAWING_FLAG

// Declared parameter types of the wrappers above, as the host calls them.
bool MoveToEntry(HostObject o, double x, double y) { return MoveToMethod(o, x, y); }
bool LineToEntry(HostObject o, double x, double y) { return LineToMethod(o, x, y); }
bool ClosePathEntry(HostObject o, std::int32_t mode) { return ClosePathMethod(o, mode); }
bool ClipPathEntry(HostObject o, std::int32_t clip, std::int32_t mode) { return ClipPathMethod(o, clip, mode); }
// The argument types named here decide how each value is traced and passed on, since the method
// template deduces them from this call. Changing a double to an integer here would change both
// without any compiler message in the template.
bool RectangleEntry(HostObject o, double x, double y, double w, double h, std::int32_t mode) {
  return RectangleMethod(o, x, y, w, h, mode);
}
bool RoundRectEntry(HostObject o, double x, double y, double w, double h, double r, std::int32_t mode) {
  return RoundRectMethod(o, x, y, w, h, r, mode);
}
bool RoundRectExEntry(HostObject o, double x, double y, double w, double h, double rw, double rh, std::int32_t mode) {
  return RoundRectExMethod(o, x, y, w, h, rw, rh, mode);
}
bool EllipseEntry(HostObject o, double x, double y, double w, double h, std::int32_t mode) {
  return EllipseMethod(o, x, y, w, h, mode);
}
bool DrawCircleEntry(HostObject o, double x, double y, double r, std::int32_t mode) {
  return DrawCircleMethod(o, x, y, r, mode);
}
// Both arc entries end with the two angles and take no fill mode, unlike the pie and chord entries
// that follow.
bool DrawArcEntry(HostObject o, double x, double y, double r, double a0, double a1) {
  return DrawArcMethod(o, x, y, r, a0, a1);
}
bool DrawArcExEntry(HostObject o, double x, double y, double w, double h, double a0, double a1) {
  return DrawArcExMethod(o, x, y, w, h, a0, a1);
}
bool DrawPieEntry(HostObject o, double x, double y, double w, double h, double a0, double a1, std::int32_t mode) {
  return DrawPieMethod(o, x, y, w, h, a0, a1, mode);
}
bool DrawChordEntry(HostObject o, double x, double y, double w, double h, double a0, double a1, std::int32_t mode) {
  return DrawChordMethod(o, x, y, w, h, a0, a1, mode);
}
bool TriangleEntry(HostObject o, double x1, double y1, double x2, double y2, double x3, double y3, std::int32_t mode) {
  return TriangleMethod(o, x1, y1, x2, y2, x3, y3, mode);
}
// With no arguments the label list is empty and the fold in TraceArguments expands to nothing, so
// only the method name is traced.
bool SaveGraphicStateEntry(HostObject o) { return SaveGraphicStateMethod(o); }
bool RestoreGraphicStateEntry(HostObject o) { return RestoreGraphicStateMethod(o); }
bool TranslateCoordsEntry(HostObject o, double x, double y) { return TranslateCoordsMethod(o, x, y); }
bool ScaleCoordsEntry(HostObject o, double x, double y) { return ScaleCoordsMethod(o, x, y); }
bool RotateCoordsEntry(HostObject o, double a, double x, double y) { return RotateCoordsMethod(o, a, x, y); }
bool SkewCoordsEntry(HostObject o, double a, double b, double x, double y) { return SkewCoordsMethod(o, a, b, x, y); }
bool SetLineWidthEntry(HostObject o, double v) { return SetLineWidthMethod(o, v); }
bool SetMiterLimitEntry(HostObject o, double v) { return SetMiterLimitMethod(o, v); }
bool SetOpacityEntry(HostObject o, double v) { return SetOpacityMethod(o, v); }
bool ResetLineDashPatternEntry(HostObject o) { return ResetLineDashPatternMethod(o); }
bool SetLineCapStyleEntry(HostObject o, std::int32_t v) { return SetLineCapStyleMethod(o, v); }
bool SetLineJoinStyleEntry(HostObject o, std::int32_t v) { return SetLineJoinStyleMethod(o, v); }
bool SetExtGStateEntry(HostObject o, std::int32_t v) { return SetExtGStateMethod(o, v); }
bool SetDrawDirectionEntry(HostObject o, std::int32_t v) { return SetDrawDirectionMethod(o, v); }
// The template deduces bool here, so the value is traced as a bool and not as an integer.
bool SetUseVisibleCoordsEntry(HostObject o, bool v) { return SetUseVisibleCoordsMethod(o, v); }
bool SetUseTransparencyEntry(HostObject o, bool v) { return SetUseTransparencyMethod(o, v); }
bool SetColorsEntry(HostObject o, std::int32_t v) { return SetColorsMethod(o, v); }
bool SetColorSpaceEntry(HostObject o, std::int32_t v) { return SetColorSpaceMethod(o, v); }
bool SetFillColorSpaceEntry(HostObject o, std::int32_t v) { return SetFillColorSpaceMethod(o, v); }
bool SetStrokeColorSpaceEntry(HostObject o, std::int32_t v) { return SetStrokeColorSpaceMethod(o, v); }

// Packed colours go to the engine as the unsigned value of the integer.
bool PackedColorCall(HostObject object, const char* name, std::int32_t (*function)(IPDF*, std::uint32_t),
                     std::int32_t value) {
  // The trace shows the signed value as the host passed it, while the engine gets the same 32 bits
  // unsigned: -1 is logged as -1 and arrives as 4294967295. A colour with its top bit set
  // therefore looks negative in the trace.
  MainCall call(object, name);
  call.trace.LogInt64(value, "value");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  return call.ResultBool(function(pdf, std::uint32_t(value)));
}
bool SetFillColorEntry(HostObject o, std::int32_t v) { return PackedColorCall(o, "SetFillColor", &Tarvoni::SetFillColor, v); }
bool SetStrokeColorEntry(HostObject o, std::int32_t v) {
  return PackedColorCall(o, "SetStrokeColor", &Tarvoni::SetStrokeColor, v);
}

// The reverse of the packed colours: the host hands over an unsigned handle, which is logged
// unsigned and then cast to the signed type of the engine function. A handle of 3000000000 arrives
// as -1294967296, with its bits unchanged.
bool ExtColorSpaceCall(HostObject object, const char* name, std::int32_t (*function)(IPDF*, std::int32_t),
                       std::uint32_t handle) {
  MainCall call(object, name);
  call.trace.LogUInt64(handle, "Handle");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  return call.ResultBool(function(pdf, std::int32_t(handle)));
}
bool SetExtFillColorSpaceEntry(HostObject o, std::uint32_t h) {
  return ExtColorSpaceCall(o, "SetExtFillColorSpace", &Tarvoni::SetExtFillColorSpace, h);
}
bool SetExtStrokeColorSpaceEntry(HostObject o, std::uint32_t h) {
  return ExtColorSpaceCall(o, "SetExtStrokeColorSpace", &Tarvoni::SetExtStrokeColorSpace, h);
}

// Components as a ParamArray of integers: one byte each (the low byte of
// every element), at most 32 of them, in the order of the current colour
// space. An absent, empty or longer list sets nothing.
bool ComponentColorCall(HostObject object, const char* name,
                        std::int32_t (*function)(IPDF*, const std::uint8_t*, std::int32_t), HostArray values) {
  MainCall call(object, name);
  call.trace.LogIntegerArray(values, "a");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  constexpr std::int64_t kMostComponents = 32;
  // Count yields the index of the last element, not the number of elements: three components give
  // 2, an empty array gives -1. A nil array is mapped to the same -1, so one test covers both.
  const std::int64_t upper = values ? HostIntegerArray::Count(values) : -1;
  // An upper index of 31 means 32 components and passes; 32 is refused. The test has to stay ahead
  // of the copy, because the loop below relies on it to remain inside the fixed buffer. A refused
  // list returns false without reaching the engine.
  if (upper < 0 || upper >= kMostComponents) return false;
  std::uint8_t components[kMostComponents] = {};
  // The loop includes the upper index itself. The cast keeps the low byte and does not clamp, so
  // 255 stays 255, 256 becomes 0 and -1 becomes 255.
  for (std::int64_t i = 0; i <= upper; ++i)
    components[i] = static_cast<std::uint8_t>(HostIntegerArray::Value(values, i));
  // The engine wants a number of components, so 1 is added to the upper index: an upper index of 2
  // is sent as 3.
  return call.ResultBool(function(pdf, components, std::int32_t(upper + 1)));
}
// The traced name has an extra A, while the engine operation is SetFillColorEx. This entry and its
// stroke twin are not rows of the drawing table; their wrappers are written out at the end.
bool SetFillColorExEntry(HostObject o, HostArray values) {
  return ComponentColorCall(o, "SetFillColorExA", &Tarvoni::SetFillColorEx, values);
}
bool SetStrokeColorExEntry(HostObject o, HostArray values) {
  return ComponentColorCall(o, "SetStrokeColorExA", &Tarvoni::SetStrokeColorEx, values);
}

double GetLineWidthEntry(HostObject o) { return DoubleCall(o, "GetLineWidth", &Tarvoni::GetLineWidth); }
double GetMiterLimitEntry(HostObject o) { return DoubleCall(o, "GetMiterLimit", &Tarvoni::GetMiterLimit); }
double GetOpacityEntry(HostObject o) { return DoubleCall(o, "GetOpacity", &Tarvoni::GetOpacity); }

// Without an engine this answers 0, which may also be a genuine direction value, so a caller
// cannot use 0 to detect a missing engine.
std::int32_t GetDrawDirectionEntry(HostObject object) {
  MainCall call(object, "GetDrawDirection");
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  return call.ResultInt(std::int32_t(CallFlat(&Tarvoni::GetDrawDirection, pdf)));
}

// Shared body of the parameterless switches. It hands on the full 32-bit answer, unlike
// GetDocUsesTransparency below, which cuts the answer down first.
template <class F>
bool EngineBoolCall(HostObject object, const char* name, F function) {
  MainCall call(object, name);
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  return call.ResultBool(std::int32_t(CallFlat(function, pdf)));
}
bool GetUseVisibleCoordsEntry(HostObject o) { return EngineBoolCall(o, "GetUseVisibleCoords", &Tarvoni::GetUseVisibleCoords); }
bool GetUseTransparencyEntry(HostObject o) { return EngineBoolCall(o, "GetUseTransparency", &Tarvoni::GetUseTransparency); }

// The engine answers a Boolean, not an error code: its low byte counts.
bool GetDocUsesTransparencyEntry(HostObject object, std::uint32_t flags) {
  MainCall call(object, "GetDocUsesTransparency");
  call.trace.LogUInt64(flags, "flags");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  // The inner cast drops everything above the low byte: an answer of 256 becomes 0, and 257
  // becomes 1. Without it, stray upper bits would turn a false answer into true.
  return call.ResultBool(std::int32_t(std::uint8_t(CallFlat(&Tarvoni::GetDocUsesTransparency, pdf, flags))));
}

// This method has no result, so there is no Result call to end it and Finish is called directly.
void SetGStateFlagsEntry(HostObject object, std::int32_t flags, bool reset) {
  MainCall call(object, "SetGStateFlags");
  call.trace.LogInt64(flags, "Flags");
  call.trace.LogBool(reset, "reset");
  IPDF* pdf = call.Engine();
  if (!pdf) return;
  Tarvoni::SetGStateFlags(pdf, std::uint32_t(flags), reset);
  call.Finish();
}

// The matrix object's instance data is the engine's matrix record itself.
Tarvoni::TPDFMatrix* MatrixData(HostObject matrix) { return HostMatrixRecord(matrix); }

bool SetMatrixEntry(HostObject object, HostObject matrix) {
  MainCall call(object, "SetMatrix");
  // Only the address of the matrix object is logged, not its six values.
  call.trace.LogPointer(matrix, "m");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  // A nil matrix is sent as six zeros, not as the identity.
  Tarvoni::TPDFMatrix zero{0, 0, 0, 0, 0, 0};
  // The engine reads straight from the data of the host object, without a copy. The zero record is
  // declared outside the expression so that it still exists during the call.
  Tarvoni::TPDFMatrix* record = matrix ? MatrixData(matrix) : &zero;
  return call.ResultBool(Tarvoni::SetMatrix(pdf, record));
}

// The matrix parameter is byref: it is the address of the caller's variable, which may itself hold
// nil. A null address is refused in the same way as a missing engine.
bool GetMatrixEntry(HostObject object, HostObject* matrix) {
  MainCall call(object, "GetMatrix");
  IPDF* pdf = call.Engine();
  if (!pdf || !matrix) return false;
  if (!*matrix) {
    // The variable is nil: it receives a new matrix object first.
    HostObject created = host::PluginNewInstance("TarvoniMatrixZVK");
    // When no object can be created, the caller's variable stays nil and a false result is
    // reported.
    if (!created) return call.ResultBool(0);
    *matrix = created;
  }
  // The engine writes directly into the object in the variable. An existing matrix is overwritten
  // in place, so other variables that refer to the same object see the new values too. If the
  // engine fails, an object created above stays in the variable.
  const std::int32_t ok = Tarvoni::GetMatrix(pdf, MatrixData(*matrix));
  // Logged after the call, because the pointer may only just have been created and was not known
  // when the method was entered.
  call.trace.LogPointer(*matrix, "m");
  return call.ResultBool(ok);
}

bool SetLineDashPatternEntry(HostObject object, HostString dash, std::int32_t phase) {
  MainCall call(object, "SetLineDashPattern");
  call.trace.LogString(dash, "aValue");
  call.trace.LogInt64(phase, "Phase");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  if (!dash) {
    // No pattern at all; the engine clears it. No result line is traced.
    const bool ok = Tarvoni::SetLineDashPattern(pdf, nullptr, phase) != 0;
    call.Finish();
    return ok;
  }
  // This check comes after the nil branch, since a nil string has no encoding to test and is a
  // valid argument here. A string that fails it returns false and leaves the engine uncalled.
  if (!call.TextsHaveEncoding({dash})) return false;
  HostStringConverter converter;
  converter.Attach(dash);
  return call.ResultBool(Tarvoni::SetLineDashPattern(pdf, converter.Ansi(), phase));
}

// The host passes no adjustment value.
bool ConvertColorsEntry(HostObject object, std::int32_t flags) {
  MainCall call(object, "ConvertColors");
  call.trace.LogInt64(flags, "flags");
  Tarvoni::IPDF* pdf = call.Engine();
  if (!pdf) return false;
  return call.ResultBool(Tarvoni::ConvertColors(pdf, flags, nullptr));
}

}  // namespace

// Unlike the font wrappers, these take the address of the Entry function, because the Method
// templates above have no single address. A table row without an Entry function of the same name
// stops the build here.
#define TARVONI_DRAWING_DEFINE_WRAPPER(name, ...) \
  void* Wrapper_##name() { return EntryFunction(&name##Entry); }
TARVONI_MAIN_DRAWING(TARVONI_DRAWING_DEFINE_WRAPPER)
#undef TARVONI_DRAWING_DEFINE_WRAPPER

void* Wrapper_SetFillColorExParamArray() { return EntryFunction(&SetFillColorExEntry); }
// Written by hand because the macro would look for an Entry function named after the whole
// wrapper, including the ParamArray suffix, and none exists.
void* Wrapper_SetStrokeColorExParamArray() { return EntryFunction(&SetStrokeColorExEntry); }
