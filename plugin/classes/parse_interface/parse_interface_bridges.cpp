// The parse-interface class TarvoniParseInterfaceZVK: the engine's content
// parser reporting to the events of a host object.
//
#include "classes/parse_interface/parse_interface_bridges.h"

#include <cstring>
#include <vector>

#include "classes/class_records.h"
#include "classes/records/colour/colour_space_records.h"
#include "classes/records/fonts/font_records.h"
#include "classes/records/geometry_records.h"
#include "classes/records/images/image_object_records.h"
#include "classes/records/matrix_records.h"
#include "classes/records/settings_records.h"
#include "host/host_arrays.h"
#include "host/held_host_objects.h"
#include "host/host_entries.h"
#include "host/host_ref_pair.h"
#include "host/host_string_builder.h"
#include "host/plugin_memory.h"
#include "tarvoni/api/engine_font_records.h"
#include "tarvoni/api/pdf_caller_records.h"
#include "tarvoni/api/pdf_flat_image_records.h"
#include "tarvoni/images/pdf_image.h"
#include "tarvoni/interpreter/pdf_content_parser.h"
#include "tarvoni/interpreter/text/pdf_parse_text.h"

namespace {

using Tarvoni::TParseObj;

// The event rows of the class, in the order of its event table.
enum ParseEvent : int {
  // The values are used as indexes into the class's event table, from 0 for kApplyPattern to 35
  // for kEndLayer, which makes kEventCount 36. Inserting or moving a name here without the same
  // change in the table would send events to the wrong handler.
  kApplyPattern, kBeginPattern, kBeginTemplate, kBezierTo1, kBezierTo2, kBezierTo3, kClipPath, kClosePath,
  kDrawShading, kEndPattern, kEndTemplate, kInsertImage, kLineTo, kMoveTo, kMulMatrix, kRectangle,
  kRestoreGraphicState, kSaveGraphicState, kSetCharSpacing, kSetExtGState, kSetFillColor, kSetFont, kSetLeading,
  kSetLineCapStyle, kSetLineDashPattern, kSetLineJoinStyle, kSetLineWidth, kSetMiterLimit, kSetStrokeColor,
  kSetTextDrawMode, kSetTextScale, kSetWordSpacing, kShowTextArrayA, kShowTextArrayW, kBeginLayer, kEndLayer,
  kEventCount
};

OMBRevent* EventRow(ParseEvent event) { return &TarvoniParseInterfaceZVKClass.events[event]; }

// The parser's opaque data pointer is the host's parse-interface object itself, so getting it back
// takes only a cast.
HostObject Parse(const void* data) { return static_cast<HostObject>(const_cast<void*>(data)); }

// Looks the handler up afresh for each event. Null means that there is no object or no handler,
// and the bridges then do nothing or return 0.
void* Handler(const void* data, ParseEvent event) {
  return data ? host::GetEventInstance(Parse(data), EventRow(event)) : nullptr;
}

// Calls the handler with the parse-interface object first. The object is
// not locked here: ParseContent holds it for the whole parse.
template <class Result, class... Args>
Result Raise(void* handler, const void* data, Args... args) {
  // The handler's signature is deduced from the arguments at the call site, so their exact types
  // matter. That is why the bridges convert flags to bool and pointers to pointer-sized integers
  // first: an argument of another width would not match what the handler expects, and the cast
  // hides this from the compiler.
  auto call = reinterpret_cast<Result (*)(HostObject, Args...)>(handler);
  return call(Parse(data), args...);
}

// Hosts receive parser objects as plain pointer-sized integers. They are identifiers only, and no
// reference is taken on their behalf.
std::intptr_t Ptr(TParseObj object) { return static_cast<std::intptr_t>(reinterpret_cast<std::uintptr_t>(object)); }

// Null stays null, so a handler can be given no matrix. The cast relies on TPDFMatrix having the
// same layout as the bare array of doubles.
HostObject Matrix(const double* m) {
  return m ? MatrixToHost(reinterpret_cast<const Tarvoni::TPDFMatrix*>(m)) : nullptr;
}

HostObject Rect(const double* r) { return r ? MakeHostRect(r) : nullptr; }

// Builds a host array of text records in the order the parser gives them. It starts with an upper
// bound of -1, meaning empty, and grows by one with each insert, so three records end up at 0, 1
// and 2. Null records or a count of zero give an empty array, not null.
HostArray RecordsA(const Tarvoni::TTextRecord* records, std::int32_t count) {
  HostArray array = NewHostObjectArray(-1);
  for (std::int32_t i = 0; array && records && i < count; ++i) {
    const Tarvoni::TTextRecord& r = records[i];
    // The length is passed explicitly, so the raw text does not have to end with a zero byte.
    HostObject item = MakeHostTextRecordA(reinterpret_cast<const char*>(r.Text), static_cast<std::int32_t>(r.Length),
                                          r.Advance);
    HostObjectArray::Insert(array, i, item);
    if (item) host::OMBRUnlockObject(item);  // the array keeps it
  }
  return array;
}

HostArray RecordsW(const Tarvoni::TTextRecordW* records, std::int32_t count) {
  HostArray array = NewHostObjectArray(-1);
  for (std::int32_t i = 0; array && records && i < count; ++i) {
    const Tarvoni::TTextRecordW& r = records[i];
    HostObject item = MakeHostTextRecordW(r.Text, static_cast<std::int32_t>(r.Length), r.Advance, r.Width);
    HostObjectArray::Insert(array, i, item);
    // The array has its own reference by now. Without giving up this one, the record would outlive
    // the array.
    if (item) host::OMBRUnlockObject(item);
  }
  return array;
}

// ------------------------------------------------------------- the bridges

std::int32_t BeginPatternBridge(const void* data, std::int32_t fill, std::int32_t handle, std::int32_t type,
                                const double* bbox, const double* matrix, const double* xStep, const double* yStep) {
  void* h = Handler(data, kBeginPattern);
  if (!h) return 0;
  // The held objects have to last until the handler returns, so this is declared before the call
  // that creates them. It also comes after the handler check, so an event nobody handles builds no
  // host objects.
  host::HeldObjects held;
  // The parser gives the fill flag first; the event declares the pattern first.
  return Raise<std::int32_t>(h, data, static_cast<std::intptr_t>(handle), (fill & 0xFF) != 0, type,
                             held.Hold(Rect(bbox)), held.Hold(Matrix(matrix)), xStep ? *xStep : 0.0,
                             yStep ? *yStep : 0.0);
}

std::int32_t BeginTemplateBridge(const void* data, TParseObj object, std::int32_t handle, const double* bbox,
                                 const double* matrix) {
  void* h = Handler(data, kBeginTemplate);
  if (!h) return 0;
  host::HeldObjects held;
  return Raise<std::int32_t>(h, data, Ptr(object), handle, held.Hold(Rect(bbox)), held.Hold(Matrix(matrix)));
}

// An engine slot is a plain function pointer with no room for an event number, so the event is a
// template argument and each event gets its own function. This one serves the first two curve
// forms and the rectangle.
template <ParseEvent E>
std::int32_t FourDoubles(const void* data, TParseObj object, double a, double b, double c, double d) {
  void* h = Handler(data, E);
  return h ? Raise<std::int32_t>(h, data, Ptr(object), a, b, c, d) : 0;
}

template <ParseEvent E>
std::int32_t TwoDoubles(const void* data, TParseObj object, double a, double b) {
  void* h = Handler(data, E);
  return h ? Raise<std::int32_t>(h, data, Ptr(object), a, b) : 0;
}

// Serves the settings that consist of one number, such as character spacing, leading or line
// width. These slots return nothing, so a missing handler needs no substitute result.
template <ParseEvent E>
void OneDouble(const void* data, TParseObj object, double value) {
  if (void* h = Handler(data, E)) Raise<void>(h, data, Ptr(object), value);
}

template <ParseEvent E>
void OneInt(const void* data, TParseObj object, std::int32_t value) {
  if (void* h = Handler(data, E)) Raise<void>(h, data, Ptr(object), value);
}

template <ParseEvent E>
std::int32_t NoArgumentsWithResult(const void* data) {
  void* h = Handler(data, E);
  return h ? Raise<std::int32_t>(h, data) : 0;
}

template <ParseEvent E>
void NoArguments(const void* data) {
  if (void* h = Handler(data, E)) Raise<void>(h, data);
}

std::int32_t ApplyPatternBridge(const void* data, TParseObj object, std::int32_t type, TParseObj pattern) {
  void* h = Handler(data, kApplyPattern);
  return h ? Raise<std::int32_t>(h, data, Ptr(object), type, Ptr(pattern)) : 0;
}

std::int32_t BezierTo3Bridge(const void* data, TParseObj object, double x1, double y1, double x2, double y2,
                             double x3, double y3) {
  void* h = Handler(data, kBezierTo3);
  return h ? Raise<std::int32_t>(h, data, Ptr(object), x1, y1, x2, y2, x3, y3) : 0;
}

std::int32_t ClipPathBridge(const void* data, TParseObj object, std::int32_t evenOdd, std::int32_t mode) {
  void* h = Handler(data, kClipPath);
  // Only the low byte of the engine's flag is looked at: 1 gives true, while 0x100 gives false.
  // The fill, embedded, decoded and hidden flags of the other bridges are read the same way.
  return h ? Raise<std::int32_t>(h, data, Ptr(object), (evenOdd & 0xFF) != 0, mode) : 0;
}

std::int32_t ClosePathBridge(const void* data, TParseObj object, std::int32_t mode) {
  void* h = Handler(data, kClosePath);
  return h ? Raise<std::int32_t>(h, data, Ptr(object), mode) : 0;
}

std::int32_t DrawShadingBridge(const void* data, TParseObj object, std::int32_t type, TParseObj shading) {
  void* h = Handler(data, kDrawShading);
  return h ? Raise<std::int32_t>(h, data, Ptr(object), type, Ptr(shading)) : 0;
}

std::int32_t InsertImageBridge(const void* data, Tarvoni::TPDFImage* image) {
  void* h = Handler(data, kInsertImage);
  // The record supplies the document and engine that BuildParseInterfaceOps stored before the
  // parse. Without it the image could not be tied to its document, so the event is dropped with
  // result 0.
  const ParseInterfaceData* d = ParseInterfaceRecord(Parse(data));
  if (!h || !image || !d) return 0;
  auto* copy = static_cast<Tarvoni::TPDFImage*>(PluginAlloc(sizeof(Tarvoni::TPDFImage)));
  if (!copy) return 0;
  // Copies the record's fields only. Pointers inside it still lead to the parser's own buffers,
  // which is why the next step has to settle who keeps the image data.
  std::memcpy(static_cast<void*>(copy), image, sizeof(Tarvoni::TPDFImage));
  // The parser frees the event's data when the event ends, and the next
  // event of the image decodes anew: an object the handler keeps takes the
  // data over. A record of no image of the document (an inline image, one
  // of an imported page) keeps nothing there: the object copies its bytes.
  auto* engine = static_cast<Tarvoni::IPDF*>(d->engine);
  // KeepImageRecord works on the copy, so Image is read from the copy after the call and not from
  // the parser's record. Null in kept stands for data that was not taken over.
  void* kept = Tarvoni::KeepImageRecord(engine, copy) ? copy->Image : nullptr;
  host::HeldObjects held;
  // The copied record goes to the new host object here, and this function does not free it
  // afterwards.
  HostObject hostImage = held.Hold(ImageRecordToHost(copy, d->document, engine, kept));
  return Raise<std::int32_t>(h, data, hostImage);
}

void MulMatrixBridge(const void* data, TParseObj object, const double* matrix) {
  void* h = Handler(data, kMulMatrix);
  if (!h) return;
  host::HeldObjects held;
  Raise<void>(h, data, Ptr(object), held.Hold(Matrix(matrix)));
}

void SetExtGStateBridge(const void* data, TParseObj object, const Tarvoni::TPDFExtGState2* gs) {
  void* h = Handler(data, kSetExtGState);
  if (!h) return;
  host::HeldObjects held;
  // A null graphics state still raises the event, with a null object in its place.
  Raise<void>(h, data, Ptr(object), held.Hold(gs ? MakeHostExtGState2(gs) : nullptr));
}

template <ParseEvent E>
void ColorBridge(const void* data, TParseObj object, const double* values, std::int32_t count, std::int32_t kind,
                 TParseObj colorSpace) {
  void* h = Handler(data, E);
  if (!h) return;
  // A null pointer or a negative count becomes zero components. From here on n is used instead of
  // count, so the number the handler sees always matches the length of its array.
  const std::int32_t n = values && count > 0 ? count : 0;
  double c[4] = {0.0, 0.0, 0.0, 0.0};
  // The event offers the first four components as separate arguments and the full list as an
  // array. One grey value of 0.5 arrives as 0.5, 0, 0, 0 with a one-element array; with five
  // components the fifth is found only in the array.
  for (std::int32_t i = 0; i < n && i < 4; ++i) c[i] = values[i];
  host::HeldObjects held;
  // The argument is the upper bound, not the size: three components need 2, and none gives -1, an
  // empty array.
  HostArray colors = held.Hold(NewHostDoubleArray(n - 1));
  for (std::int32_t i = 0; colors && i < n; ++i) HostDoubleArray::Set(colors, i, values[i]);
  // Without a colour space pointer the handler gets null, and can still go by the kind argument.
  HostObject space = held.Hold(colorSpace ? MakeHostColorSpaceFromHandle(const_cast<void*>(colorSpace)) : nullptr);
  Raise<void>(h, data, Ptr(object), n, c[0], c[1], c[2], c[3], colors, kind, space);
}

void SetFontBridge(const void* data, TParseObj object, std::int32_t type, std::int32_t embedded, const char* name,
                   std::int32_t style, double size, TParseObj font) {
  void* h = Handler(data, kSetFont);
  if (!h) return;
  // A font without a name gives a null string. Otherwise the length comes from strlen, so the
  // engine's name has to be zero-terminated.
  HostString hostName =
      name ? BuildHostString(name, std::int64_t(std::strlen(name)), HostEncoding::WindowsLatin1) : nullptr;
  HostObject hostInfo = FontInfoToHost(font, &Tarvoni::GetFontInfo);
  // Covers the two host references made above, and is declared before the call so that it is still
  // in scope while the handler uses them.
  HostRefPair refs(hostInfo, hostName);
  Raise<void>(h, data, Ptr(object), type, (embedded & 0xFF) != 0, hostName, style, size, Ptr(font), hostInfo);
}

void SetLineDashPatternBridge(const void* data, TParseObj object, const double* values, std::int32_t count,
                              std::int32_t phase) {
  void* h = Handler(data, kSetLineDashPattern);
  if (!h) return;
  host::HeldObjects held;
  // The block is made from a bare pointer that carries no length, so count is what tells the
  // handler how far it may read: a count of 2 means two doubles, or 16 bytes.
  HostMemoryBlock block = held.Hold(values ? host::PtrToMemoryBlock(const_cast<double*>(values)) : nullptr);
  Raise<void>(h, data, Ptr(object), block, count, phase);
}

std::int32_t ShowTextArrayABridge(const void* data, TParseObj object, const double* matrix,
                                  const Tarvoni::TTextRecord* records, std::int32_t count, double width) {
  void* h = Handler(data, kShowTextArrayA);
  if (!h) return 0;
  // Both the matrix and the array are created after the handler check, which spares the work of
  // building every text record when nobody listens.
  host::HeldObjects held;
  HostObject m = held.Hold(Matrix(matrix));
  HostArray array = held.Hold(RecordsA(records, count));
  return Raise<std::int32_t>(h, data, Ptr(object), m, array, count, width);
}

std::int32_t ShowTextArrayWBridge(const void* data, const Tarvoni::TTextRecord* source, const double* matrix,
                                  const Tarvoni::TTextRecordW* records, std::int32_t count, double width,
                                  std::int32_t decoded) {
  void* h = Handler(data, kShowTextArrayW);
  if (!h) return 0;
  host::HeldObjects held;
  // Both arrays are built with the same count, so source and records have to hold at least that
  // many entries each. Unlike the A form, this event passes no parser object; it starts with the
  // raw records.
  HostArray unicode = held.Hold(RecordsW(records, count));
  HostArray raw = held.Hold(RecordsA(source, count));
  HostObject m = held.Hold(Matrix(matrix));
  return Raise<std::int32_t>(h, data, raw, m, unicode, count, width, (decoded & 0xFF) != 0);
}

// A layer as the document's layer methods know it: its handle, -1 for none.
std::int32_t LayerHandle(TParseObj layer) { return layer ? Tarvoni::GetOCHandle(layer) : -1; }

// Layers go to the handler as handles and not as pointers, in contrast to the other objects, so a
// handler can use the value with the document's layer methods.
std::int32_t BeginLayerBridge(const void* data, TParseObj layer, std::int32_t hidden) {
  void* h = Handler(data, kBeginLayer);
  return h ? Raise<std::int32_t>(h, data, LayerHandle(layer), (hidden & 0xFF) != 0) : 0;
}

void EndLayerBridge(const void* data, TParseObj layer, std::int32_t hidden) {
  if (void* h = Handler(data, kEndLayer)) Raise<void>(h, data, LayerHandle(layer), (hidden & 0xFF) != 0);
}

bool Implements(HostObject parse, ParseEvent event) { return host::GetEventInstance(parse, EventRow(event)); }

}  // namespace

// Prepares the callback table for one parse. The bridges cast their data pointer back to the
// parse-interface object, so the parser must be given this same object as its data. If the object
// has no record, the table comes back empty and no event is raised.
Tarvoni::TParseInterfaceOps BuildParseInterfaceOps(HostObject parse, Tarvoni::IPDF* engine, HostObject document) {
  Tarvoni::TParseInterfaceOps ops{};
  ParseInterfaceData* d = ParseInterfaceRecord(parse);
  if (!d) return ops;
  // Stored before any bridge can run, because InsertImageBridge reads both during the parse.
  d->document = document;
  d->engine = engine;
  // Fills a slot only when the host object implements the event, so the others stay null. The
  // compiler checks that a bridge fits its slot, but not that the event is the right one:
  // BezierTo1 and BezierTo2 have the same signature, so the event in the first argument, the slot
  // and the template argument have to be kept in agreement by hand.
  auto set = [parse](ParseEvent event, auto& slot, auto bridge) {
    if (Implements(parse, event)) slot = bridge;
  };
  set(kApplyPattern, ops.ApplyPattern, &ApplyPatternBridge);
  set(kBeginPattern, ops.BeginPattern, &BeginPatternBridge);
  set(kBeginTemplate, ops.BeginTemplate, &BeginTemplateBridge);
  set(kBezierTo1, ops.BezierTo1, &FourDoubles<kBezierTo1>);
  set(kBezierTo2, ops.BezierTo2, &FourDoubles<kBezierTo2>);
  set(kBezierTo3, ops.BezierTo3, &BezierTo3Bridge);
  set(kClipPath, ops.ClipPath, &ClipPathBridge);
  set(kClosePath, ops.ClosePath, &ClosePathBridge);
  set(kDrawShading, ops.DrawShading, &DrawShadingBridge);
  set(kEndPattern, ops.EndPattern, &NoArguments<kEndPattern>);
  set(kEndTemplate, ops.EndTemplate, &NoArguments<kEndTemplate>);
  set(kInsertImage, ops.InsertImage, &InsertImageBridge);
  set(kLineTo, ops.LineTo, &TwoDoubles<kLineTo>);
  set(kMoveTo, ops.MoveTo, &TwoDoubles<kMoveTo>);
  set(kMulMatrix, ops.MulMatrix, &MulMatrixBridge);
  set(kRectangle, ops.Rectangle, &FourDoubles<kRectangle>);
  set(kRestoreGraphicState, ops.RestoreGraphicState, &NoArgumentsWithResult<kRestoreGraphicState>);
  set(kSaveGraphicState, ops.SaveGraphicState, &NoArgumentsWithResult<kSaveGraphicState>);
  set(kSetCharSpacing, ops.SetCharSpacing, &OneDouble<kSetCharSpacing>);
  set(kSetExtGState, ops.SetExtGState, &SetExtGStateBridge);
  set(kSetFillColor, ops.SetFillColor, &ColorBridge<kSetFillColor>);
  set(kSetFont, ops.SetFont, &SetFontBridge);
  set(kSetLeading, ops.SetLeading, &OneDouble<kSetLeading>);
  set(kSetLineCapStyle, ops.SetLineCapStyle, &OneInt<kSetLineCapStyle>);
  set(kSetLineDashPattern, ops.SetLineDashPattern, &SetLineDashPatternBridge);
  set(kSetLineJoinStyle, ops.SetLineJoinStyle, &OneInt<kSetLineJoinStyle>);
  set(kSetLineWidth, ops.SetLineWidth, &OneDouble<kSetLineWidth>);
  set(kSetMiterLimit, ops.SetMiterLimit, &OneDouble<kSetMiterLimit>);
  set(kSetStrokeColor, ops.SetStrokeColor, &ColorBridge<kSetStrokeColor>);
  set(kSetTextDrawMode, ops.SetTextDrawMode, &OneInt<kSetTextDrawMode>);
  set(kSetTextScale, ops.SetTextScale, &OneDouble<kSetTextScale>);
  set(kSetWordSpacing, ops.SetWordSpacing, &OneDouble<kSetWordSpacing>);
  set(kShowTextArrayA, ops.ShowTextArrayA, &ShowTextArrayABridge);
  set(kShowTextArrayW, ops.ShowTextArrayW, &ShowTextArrayWBridge);
  set(kBeginLayer, ops.BeginLayer, &BeginLayerBridge);
  set(kEndLayer, ops.EndLayer, &EndLayerBridge);
  // The table holds only function pointers, so returning it by value is enough; the state of the
  // parse lives in the object's record.
  return ops;
}
