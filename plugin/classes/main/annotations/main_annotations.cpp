// The annotation members of TarvoniZVK (this folder): annotations (here) and
// 3D annotations (main_3d_annots).
//
// Wrappers of the annotation methods of the main document class. A method
// without suffix hands its texts to the engine as UTF-16, its twin with
// the suffix Ansi as 8-bit text; the engine does the work.
//
// The text, caret and ink notes record the variant of their texts as the
// document's last text variant (GetMissingGlyphsString answers in that
// form); the other annotation methods leave that record as it is.
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "classes/records/annotations/annotation_records.h"
#include "classes/records/geometry_records.h"
#include "classes/main/annotations/main_annotations.h"
#include "classes/main/main_class.h"
#include "classes/main/main_forwarding.h"
#include "classes/main/main_frame.h"
#include "host/folder_item_path.h"
#include "host/host_arrays.h"
#include "host/host_entries.h"
#include "host/host_exceptions.h"
#include "host/host_string_builder.h"
#include "host/host_strings.h"

using Tarvoni::IPDF;

namespace {

// The host's texts in the form of the method's variant.
template <bool Wide>
class Texts {
 public:
  // Attaches the texts in list order, so t[1] later gives the second one. The array below holds
  // three converters and the index is not checked, so a wrapper with a fourth text must enlarge
  // the array first.
  Texts(std::initializer_list<HostString> texts) {
    std::size_t i = 0;
    for (HostString text : texts) converters_[i++].Attach(text);
  }
  auto operator[](std::size_t i) {
    // The branch has to be chosen at compile time: the two converters' results have different
    // pointer types, and with a plain if the deduced return type would be ambiguous.
    if constexpr (Wide) return converters_[i].UTF16();
    else return converters_[i].Ansi();
  }

 private:
  // Held as members so that they last as long as the Texts object. The wrappers keep that object
  // in a local variable until the engine has returned, because the pointers may refer to buffers
  // of the converters.
  HostStringConverter converters_[3];
};

// Called once the engine and the texts have passed their checks, so a refused call leaves the
// earlier record in place. An object without document data is passed over silently.
void SetTextWide(HostObject object, bool wide) {
  if (DocumentInstanceData* data = DocumentData(object)) data->lastTextWide = wide;
}

// Traces a rectangle under the labels PosX, PosY, Width and Height. The stamp, shape and highlight
// wrappers use the labels x, y, w and h and therefore trace through TraceValues.
void TraceRect(MainCall& call, double x, double y, double w, double h) {
  call.trace.LogDouble(x, "PosX");
  call.trace.LogDouble(y, "PosY");
  call.trace.LogDouble(w, "Width");
  call.trace.LogDouble(h, "Height");
}

// ---------------------------------------------------------------- creators

template <bool Wide>
std::int32_t TextAnnotT(HostObject object, double x, double y, double w, double h, HostString author,
                        HostString text, std::int32_t icon, bool open) {
  // The creators below follow this order: trace, engine, text check, conversion, engine call.
  // Tracing first means that a refused call still shows its arguments. The variant shows in the
  // trace name: TextAnnotAnsi runs here with Wide false and appears as TextAnnotA.
  MainCall call(object, Wide ? "TextAnnotW" : "TextAnnotA");
  TraceRect(call, x, y, w, h);
  call.trace.LogString(author, "Author");
  call.trace.LogString(text, "Text");
  call.trace.LogInt64(icon, "Icon");
  call.trace.LogBool(open, "Open");
  IPDF* pdf = call.Engine();
  // The texts are not even looked at without an engine. Both refusals give 0 and leave the
  // document untouched.
  if (!pdf || !call.TextsHaveEncoding({author, text})) return 0;
  SetTextWide(object, Wide);
  Texts<Wide> t{author, text};
  // A plain if would not compile, since both calls would be checked in each variant and t[0] is
  // 8-bit text in one and UTF-16 in the other.
  if constexpr (Wide) return call.ResultInt(Tarvoni::TextAnnotW(pdf, x, y, w, h, t[0], t[1], icon, open));
  else return call.ResultInt(Tarvoni::TextAnnotA(pdf, x, y, w, h, t[0], t[1], icon, open));
}

// Runs like TextAnnotT, but with three texts, which is as many as Texts can hold, and without
// recording the text variant. subType goes to the engine unread.
template <bool Wide>
std::int32_t StampAnnotT(HostObject object, std::int32_t subType, double x, double y, double w, double h,
                         HostString author, HostString subject, HostString comment) {
  MainCall call(object, Wide ? "StampAnnotW" : "StampAnnotA");
  // Labels and values are paired by position, so a new argument must go into both lists at the
  // same place; otherwise the later values would appear under the wrong names.
  TraceValues(call.trace, {"subtype", "x", "y", "w", "h", "Author", "Subject", "Comment"}, subType, x, y, w, h,
              author, subject, comment);
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({author, subject, comment})) return 0;
  Texts<Wide> t{author, subject, comment};
  if constexpr (Wide) return call.ResultInt(Tarvoni::StampAnnotW(pdf, subType, x, y, w, h, t[0], t[1], t[2]));
  else return call.ResultInt(Tarvoni::StampAnnotA(pdf, subType, x, y, w, h, t[0], t[1], t[2]));
}

// Mixes both ways of tracing: the rectangle through TraceRect, the remaining three arguments
// through TraceValues. The order in the trace is still that of the parameters.
template <bool Wide>
std::int32_t FreeTextAnnotT(HostObject object, double x, double y, double w, double h, HostString author,
                            HostString text, std::int32_t align) {
  MainCall call(object, Wide ? "FreeTextAnnotW" : "FreeTextAnnotA");
  TraceRect(call, x, y, w, h);
  TraceValues(call.trace, {"Author", "Text", "Align"}, author, text, align);
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({author, text})) return 0;
  Texts<Wide> t{author, text};
  if constexpr (Wide) return call.ResultInt(Tarvoni::FreeTextAnnotW(pdf, x, y, w, h, t[0], t[1], align));
  else return call.ResultInt(Tarvoni::FreeTextAnnotA(pdf, x, y, w, h, t[0], t[1], align));
}

template <bool Wide>
std::int32_t CaretAnnotT(HostObject object, double x, double y, double w, double h, std::uint32_t color,
                         std::int32_t colorSpace, HostString author, HostString subject, HostString content) {
  MainCall call(object, Wide ? "CaretAnnotW" : "CaretAnnotA");
  TraceRect(call, x, y, w, h);
  TraceValues(call.trace, {"Color", "cs", "Author", "Subject", "Content"}, color, colorSpace, author, subject, content);
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({author, subject, content})) return 0;
  // Must stay after the check above: a call that never reaches the engine must not change the form
  // in which the document answers later.
  SetTextWide(object, Wide);
  Texts<Wide> t{author, subject, content};
  if constexpr (Wide)
    return call.ResultInt(Tarvoni::CaretAnnotW(pdf, x, y, w, h, color, colorSpace, t[0], t[1], t[2]));
  else return call.ResultInt(Tarvoni::CaretAnnotA(pdf, x, y, w, h, color, colorSpace, t[0], t[1], t[2]));
}

template <bool Wide, bool Circle>
std::int32_t ShapeAnnotT(HostObject object, double x, double y, double w, double h, double lineWidth,
                         std::uint32_t fill, std::uint32_t stroke, std::int32_t colorSpace, HostString author,
                         HostString subject, HostString comment) {
  // One body serves four methods. Circle becomes the engine's flag and, together with Wide, picks
  // the trace name: with Wide false and Circle true the call appears as CircleAnnotA and goes to
  // CircleOrSquareAnnotA with true.
  MainCall call(object, Circle ? (Wide ? "CircleAnnotW" : "CircleAnnotA") : (Wide ? "SquareAnnotW" : "SquareAnnotA"));
  TraceValues(call.trace, {"x", "y", "w", "h", "LineWidth", "FillColor", "StrokeColor", "CS", "Author", "Subject",
                           "Comment"},
              x, y, w, h, lineWidth, fill, stroke, colorSpace, author, subject, comment);
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({author, subject, comment})) return 0;
  Texts<Wide> t{author, subject, comment};
  if constexpr (Wide)
    return call.ResultInt(Tarvoni::CircleOrSquareAnnotW(pdf, Circle, x, y, w, h, lineWidth, fill, stroke, colorSpace,
                                                        t[0], t[1], t[2]));
  else
    return call.ResultInt(Tarvoni::CircleOrSquareAnnotA(pdf, Circle, x, y, w, h, lineWidth, fill, stroke, colorSpace,
                                                        t[0], t[1], t[2]));
}

template <bool Wide>
std::int32_t HighlightAnnotT(HostObject object, std::int32_t subType, double x, double y, double w, double h,
                             std::int32_t color, HostString author, HostString subject, HostString comment) {
  MainCall call(object, Wide ? "HighlightAnnotW" : "HighlightAnnotA");
  TraceValues(call.trace, {"subtype", "x", "y", "w", "h", "color", "Author", "Subject", "Comment"}, subType, x, y, w,
              h, color, author, subject, comment);
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({author, subject, comment})) return 0;
  Texts<Wide> t{author, subject, comment};
  // This method declares its colour as a signed integer, unlike the other creators with colours,
  // so it is converted here with the bits kept: -1 becomes 0xFFFFFFFF. The trace above still shows
  // the signed number.
  const auto packed = static_cast<std::uint32_t>(color);
  if constexpr (Wide)
    return call.ResultInt(Tarvoni::HighlightAnnotW(pdf, subType, x, y, w, h, packed, t[0], t[1], t[2]));
  else return call.ResultInt(Tarvoni::HighlightAnnotA(pdf, subType, x, y, w, h, packed, t[0], t[1], t[2]));
}

// Takes two end points in place of a rectangle, each with its own line end style. The last text is
// called content here but appears in the trace as Comment.
template <bool Wide>
std::int32_t LineAnnotT(HostObject object, double x1, double y1, double x2, double y2, double lineWidth,
                        std::int32_t startStyle, std::int32_t endStyle, std::uint32_t fill, std::uint32_t stroke,
                        std::int32_t colorSpace, HostString author, HostString subject, HostString content) {
  MainCall call(object, Wide ? "LineAnnotW" : "LineAnnotA");
  TraceValues(call.trace, {"x1", "y1", "x2", "y2", "LineWidth", "StartLineEndStyle", "EndLineEndStyle", "FillColor",
                           "StrokeColor", "CS", "Author", "Subject", "Comment"},
              x1, y1, x2, y2, lineWidth, startStyle, endStyle, fill, stroke, colorSpace, author, subject, content);
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({author, subject, content})) return 0;
  Texts<Wide> t{author, subject, content};
  if constexpr (Wide)
    return call.ResultInt(Tarvoni::LineAnnotW(pdf, x1, y1, x2, y2, lineWidth, startStyle, endStyle, fill, stroke,
                                              colorSpace, t[0], t[1], t[2]));
  else
    return call.ResultInt(Tarvoni::LineAnnotA(pdf, x1, y1, x2, y2, lineWidth, startStyle, endStyle, fill, stroke,
                                              colorSpace, t[0], t[1], t[2]));
}

// From here on come the plain functions the host calls. They only fix the template arguments, true
// for UTF-16 and false for 8-bit text. Their addresses are handed over without a C++ type, so the
// parameters must agree with the declared host signature in number, order and type; the compiler
// cannot check it.
std::int32_t TextAnnotEntry(HostObject o, double x, double y, double w, double h, HostString a, HostString t,
                            std::int32_t icon, bool open) {
  return TextAnnotT<true>(o, x, y, w, h, a, t, icon, open);
}
std::int32_t TextAnnotAnsiEntry(HostObject o, double x, double y, double w, double h, HostString a, HostString t,
                                std::int32_t icon, bool open) {
  return TextAnnotT<false>(o, x, y, w, h, a, t, icon, open);
}
std::int32_t StampAnnotEntry(HostObject o, std::int32_t s, double x, double y, double w, double h, HostString a,
                             HostString b, HostString c) {
  return StampAnnotT<true>(o, s, x, y, w, h, a, b, c);
}
std::int32_t StampAnnotAnsiEntry(HostObject o, std::int32_t s, double x, double y, double w, double h, HostString a,
                                 HostString b, HostString c) {
  return StampAnnotT<false>(o, s, x, y, w, h, a, b, c);
}
std::int32_t FreeTextAnnotEntry(HostObject o, double x, double y, double w, double h, HostString a, HostString t,
                                std::int32_t align) {
  return FreeTextAnnotT<true>(o, x, y, w, h, a, t, align);
}
std::int32_t FreeTextAnnotAnsiEntry(HostObject o, double x, double y, double w, double h, HostString a, HostString t,
                                    std::int32_t align) {
  return FreeTextAnnotT<false>(o, x, y, w, h, a, t, align);
}
std::int32_t CaretAnnotEntry(HostObject o, double x, double y, double w, double h, std::uint32_t c, std::int32_t cs,
                             HostString a, HostString s, HostString t) {
  return CaretAnnotT<true>(o, x, y, w, h, c, cs, a, s, t);
}
std::int32_t CaretAnnotAnsiEntry(HostObject o, double x, double y, double w, double h, std::uint32_t c,
                                 std::int32_t cs, HostString a, HostString s, HostString t) {
  return CaretAnnotT<false>(o, x, y, w, h, c, cs, a, s, t);
}
// The four shape entries differ only in the two template flags: the first is the text form, the
// second is true for a circle and false for a square.
std::int32_t CircleAnnotEntry(HostObject o, double x, double y, double w, double h, double lw, std::uint32_t f,
                              std::uint32_t s, std::int32_t cs, HostString a, HostString b, HostString c) {
  return ShapeAnnotT<true, true>(o, x, y, w, h, lw, f, s, cs, a, b, c);
}
std::int32_t CircleAnnotAnsiEntry(HostObject o, double x, double y, double w, double h, double lw, std::uint32_t f,
                                  std::uint32_t s, std::int32_t cs, HostString a, HostString b, HostString c) {
  return ShapeAnnotT<false, true>(o, x, y, w, h, lw, f, s, cs, a, b, c);
}
std::int32_t SquareAnnotEntry(HostObject o, double x, double y, double w, double h, double lw, std::uint32_t f,
                              std::uint32_t s, std::int32_t cs, HostString a, HostString b, HostString c) {
  return ShapeAnnotT<true, false>(o, x, y, w, h, lw, f, s, cs, a, b, c);
}
std::int32_t SquareAnnotAnsiEntry(HostObject o, double x, double y, double w, double h, double lw, std::uint32_t f,
                                  std::uint32_t s, std::int32_t cs, HostString a, HostString b, HostString c) {
  return ShapeAnnotT<false, false>(o, x, y, w, h, lw, f, s, cs, a, b, c);
}
std::int32_t HighlightAnnotEntry(HostObject o, std::int32_t st, double x, double y, double w, double h,
                                 std::int32_t c, HostString a, HostString s, HostString t) {
  return HighlightAnnotT<true>(o, st, x, y, w, h, c, a, s, t);
}
std::int32_t HighlightAnnotAnsiEntry(HostObject o, std::int32_t st, double x, double y, double w, double h,
                                     std::int32_t c, HostString a, HostString s, HostString t) {
  return HighlightAnnotT<false>(o, st, x, y, w, h, c, a, s, t);
}
// Two line end styles stand between the line width and the colours; all of these pass as plain
// numbers, so swapping two of them in the forwarding call would go unnoticed by the compiler.
std::int32_t LineAnnotEntry(HostObject o, double x1, double y1, double x2, double y2, double lw, std::int32_t le1,
                            std::int32_t le2, std::uint32_t f, std::uint32_t s, std::int32_t cs, HostString a,
                            HostString b, HostString c) {
  return LineAnnotT<true>(o, x1, y1, x2, y2, lw, le1, le2, f, s, cs, a, b, c);
}
std::int32_t LineAnnotAnsiEntry(HostObject o, double x1, double y1, double x2, double y2, double lw,
                                std::int32_t le1, std::int32_t le2, std::uint32_t f, std::uint32_t s,
                                std::int32_t cs, HostString a, HostString b, HostString c) {
  return LineAnnotT<false>(o, x1, y1, x2, y2, lw, le1, le2, f, s, cs, a, b, c);
}

// ---------------------------------------------------------------- links

std::int32_t PageLinkEntry(HostObject object, double x, double y, double w, double h, std::int32_t destPage) {
  MainCall call(object, "PageLink");
  TraceRect(call, x, y, w, h);
  call.trace.LogInt64(destPage, "DestPage");
  IPDF* pdf = call.Engine();
  // Without texts to check, a missing engine is the only reason to answer 0 before the engine is
  // asked.
  if (!pdf) return 0;
  return call.ResultInt(Tarvoni::PageLink(pdf, x, y, w, h, destPage));
}

// The four numbers a to d go to the engine in their order, whatever destType says; no choice among
// them is made here.
std::int32_t PageLinkExEntry(HostObject object, double x, double y, double w, double h, std::int32_t destType,
                             std::int32_t destPage, double a, double b, double c, double d) {
  MainCall call(object, "PageLinkEx");
  TraceRect(call, x, y, w, h);
  call.trace.LogInt64(destType, "DestType");
  call.trace.LogInt64(destPage, "DestPage");
  call.trace.LogDouble(a, "a");
  call.trace.LogDouble(b, "b");
  call.trace.LogDouble(c, "c");
  call.trace.LogDouble(d, "d");
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  return call.ResultInt(Tarvoni::PageLinkEx(pdf, x, y, w, h, destType, destPage, a, b, c, d));
}

// With a name that fails the check and no engine, the text failure is the one that is handled, the
// reverse of the other wrappers. Moving the check would change what a host program sees in that
// case.
std::int32_t PageLink3Entry(HostObject object, double x, double y, double w, double h, HostString name) {
  MainCall call(object, "PageLink3");
  TraceRect(call, x, y, w, h);
  call.trace.LogString(name, "NamedDest");
  // The name is checked before the engine.
  if (!call.TextsHaveEncoding({name})) return 0;
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  // The UTF-16 form is fixed here, because this method is not a template over the text variant.
  Texts<true> t{name};
  return call.ResultInt(Tarvoni::PageLink3W(pdf, x, y, w, h, t[0]));
}

template <bool Wide, bool Web>
std::int32_t TextLinkT(HostObject object, double x, double y, double w, double h, HostString text) {
  // Serves the web and file links in both text variants. With both flags false it is traced as
  // FileLinkA, its text is labelled file, and it ends in the engine's FileLinkA.
  MainCall call(object, Web ? (Wide ? "WebLinkW" : "WebLinkA") : (Wide ? "FileLinkW" : "FileLinkA"));
  TraceRect(call, x, y, w, h);
  call.trace.LogString(text, Web ? "aText" : "file");
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({text})) return 0;
  Texts<Wide> t{text};
  // The order of the branches carries meaning: the second is reached only when Wide is false, so
  // Web alone is enough there, and the third only when Web is false. Reordering them would need
  // fuller conditions.
  if constexpr (Web && Wide) return call.ResultInt(Tarvoni::WebLinkW(pdf, x, y, w, h, t[0]));
  else if constexpr (Web) return call.ResultInt(Tarvoni::WebLinkA(pdf, x, y, w, h, t[0]));
  else if constexpr (Wide) return call.ResultInt(Tarvoni::FileLinkW(pdf, x, y, w, h, t[0]));
  else return call.ResultInt(Tarvoni::FileLinkA(pdf, x, y, w, h, t[0]));
}

std::int32_t WebLinkEntry(HostObject o, double x, double y, double w, double h, HostString t) {
  return TextLinkT<true, true>(o, x, y, w, h, t);
}
std::int32_t WebLinkAnsiEntry(HostObject o, double x, double y, double w, double h, HostString t) {
  return TextLinkT<false, true>(o, x, y, w, h, t);
}
std::int32_t FileLinkEntry(HostObject o, double x, double y, double w, double h, HostString t) {
  return TextLinkT<true, false>(o, x, y, w, h, t);
}
std::int32_t FileLinkAnsiEntry(HostObject o, double x, double y, double w, double h, HostString t) {
  return TextLinkT<false, false>(o, x, y, w, h, t);
}

// ---------------------------------------------------------------- setters

template <bool Wide>
bool SetAnnotSubjectT(HostObject object, std::int32_t handle, HostString value) {
  MainCall call(object, Wide ? "SetAnnotSubjectW" : "SetAnnotSubjectA");
  call.trace.LogInt64(handle, "Handle");
  // The subject appears in the trace under the label Name, so look for that label when reading a
  // log.
  call.trace.LogString(value, "Name");
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({value})) return false;
  Texts<Wide> t{value};
  if constexpr (Wide) return call.ResultBool(Tarvoni::SetAnnotSubjectW(pdf, handle, t[0]));
  else return call.ResultBool(Tarvoni::SetAnnotSubjectA(pdf, handle, t[0]));
}
bool SetAnnotSubjectEntry(HostObject o, std::int32_t h, HostString v) { return SetAnnotSubjectT<true>(o, h, v); }
bool SetAnnotSubjectAnsiEntry(HostObject o, std::int32_t h, HostString v) { return SetAnnotSubjectT<false>(o, h, v); }

// Like SetAnnotSubjectT with one more number: type goes to the engine unread and says there which
// string is meant.
template <bool Wide>
bool SetAnnotStringT(HostObject object, std::int32_t handle, std::int32_t type, HostString value) {
  MainCall call(object, Wide ? "SetAnnotStringW" : "SetAnnotStringA");
  call.trace.LogInt64(handle, "Handle");
  call.trace.LogInt64(type, "StringType");
  call.trace.LogString(value, "Value");
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({value})) return false;
  Texts<Wide> t{value};
  if constexpr (Wide) return call.ResultBool(Tarvoni::SetAnnotStringW(pdf, handle, type, t[0]));
  else return call.ResultBool(Tarvoni::SetAnnotStringA(pdf, handle, type, t[0]));
}
bool SetAnnotStringEntry(HostObject o, std::int32_t h, std::int32_t t, HostString v) {
  return SetAnnotStringT<true>(o, h, t, v);
}
bool SetAnnotStringAnsiEntry(HostObject o, std::int32_t h, std::int32_t t, HostString v) {
  return SetAnnotStringT<false>(o, h, t, v);
}

// Returns the engine's flag as a Boolean; a missing engine or a text that fails the check gives
// false, which the host cannot tell apart from a refusal by the engine.
template <bool Wide>
bool ChangeAnnotNameT(HostObject object, std::int32_t handle, HostString name) {
  MainCall call(object, Wide ? "ChangeAnnotNameW" : "ChangeAnnotNameA");
  call.trace.LogInt64(handle, "Handle");
  call.trace.LogString(name, "Name");
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({name})) return false;
  Texts<Wide> t{name};
  if constexpr (Wide) return call.ResultBool(Tarvoni::ChangeAnnotNameW(pdf, handle, t[0]));
  else return call.ResultBool(Tarvoni::ChangeAnnotNameA(pdf, handle, t[0]));
}
bool ChangeAnnotNameEntry(HostObject o, std::int32_t h, HostString n) { return ChangeAnnotNameT<true>(o, h, n); }
bool ChangeAnnotNameAnsiEntry(HostObject o, std::int32_t h, HostString n) { return ChangeAnnotNameT<false>(o, h, n); }

// Answers with an integer from the engine and not with a flag, so the result goes through
// ResultInt and a refused call gives 0 in place of false.
template <bool Wide>
std::int32_t SetAnnotMigrationStateT(HostObject object, std::int32_t handle, std::int32_t state, HostString name) {
  MainCall call(object, Wide ? "SetAnnotMigrationStateW" : "SetAnnotMigrationStateA");
  call.trace.LogInt64(handle, "Handle");
  call.trace.LogInt64(state, "State");
  call.trace.LogString(name, "Name");
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({name})) return 0;
  Texts<Wide> t{name};
  if constexpr (Wide) return call.ResultInt(Tarvoni::SetAnnotMigrationStateW(pdf, handle, state, t[0]));
  else return call.ResultInt(Tarvoni::SetAnnotMigrationStateA(pdf, handle, state, t[0]));
}
std::int32_t SetAnnotMigrationStateEntry(HostObject o, std::int32_t h, std::int32_t s, HostString n) {
  return SetAnnotMigrationStateT<true>(o, h, s, n);
}
std::int32_t SetAnnotMigrationStateAnsiEntry(HostObject o, std::int32_t h, std::int32_t s, HostString n) {
  return SetAnnotMigrationStateT<false>(o, h, s, n);
}

// Setters of one handle and one plain value; FlagAsNumber for those whose
// trace prints the result as a number rather than true or false.
template <auto Flat, bool FlagAsNumber = false, class T>
bool HandleValueT(HostObject object, const char* name, const char* label, std::int32_t handle, T value) {
  // Flat is the engine function itself, given as template argument, and T follows from the value
  // the entry passes: bool for the open state, double for the border width, std::int32_t for the
  // icon. A new setter of this shape needs only an entry with its names.
  MainCall call(object, name);
  call.trace.LogInt64(handle, "Handle");
  // Takes the value in its own type, so one line traces a Boolean, an integer or a double.
  TraceArgument(call.trace, value, label);
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  const std::int32_t flag = Flat(pdf, handle, value);
  // Both branches give the host the same Boolean; the switch affects the trace alone.
  return FlagAsNumber ? call.ResultFlag(flag) : call.ResultBool(flag);
}

bool SetAnnotOpenStateEntry(HostObject o, std::int32_t h, bool v) {
  return HandleValueT<&Tarvoni::SetAnnotOpenState>(o, "SetAnnotOpenState", "Open", h, v);
}
bool SetAnnotIconEntry(HostObject o, std::int32_t h, std::int32_t v) {
  return HandleValueT<&Tarvoni::SetAnnotIcon>(o, "SetAnnotIcon", "AnnotIcon", h, v);
}
bool SetAnnotHighlightModeEntry(HostObject o, std::int32_t h, std::int32_t v) {
  return HandleValueT<&Tarvoni::SetAnnotHighlightMode>(o, "SetAnnotHighlightMode", "HighlightMode", h, v);
}
bool SetAnnotFlagsExEntry(HostObject o, std::int32_t h, std::int32_t v) {
  return HandleValueT<&Tarvoni::SetAnnotFlagsEx>(o, "SetAnnotFlagsEx", "Flags", h, v);
}
bool SetAnnotBorderWidthEntry(HostObject o, std::int32_t h, double v) {
  return HandleValueT<&Tarvoni::SetAnnotBorderWidth>(o, "SetAnnotBorderWidth", "LineWidth", h, v);
}
bool SetAnnotBorderStyleEntry(HostObject o, std::int32_t h, std::int32_t v) {
  return HandleValueT<&Tarvoni::SetAnnotBorderStyle>(o, "SetAnnotBorderStyle", "BorderStyle", h, v);
}
bool SetAnnotBorderEffectEntry(HostObject o, std::int32_t h, std::int32_t v) {
  return HandleValueT<&Tarvoni::SetAnnotBorderEffect>(o, "SetAnnotBorderEffect", "v", h, v);
}
// The one setter of this group that sets FlagAsNumber, so a success is traced as a number.
bool SetAnnotOpacityEntry(HostObject o, std::int32_t h, double v) {
  return HandleValueT<&Tarvoni::SetAnnotOpacity, true>(o, "SetAnnotOpacity", "d", h, v);
}

// Takes no annotation handle, in contrast to SetAnnotFlagsEx, and therefore cannot be an instance
// of HandleValueT.
bool SetAnnotFlagsEntry(HostObject object, std::int32_t flags) {
  MainCall call(object, "SetAnnotFlags");
  call.trace.LogInt64(flags, "Flags");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  return call.ResultBool(Tarvoni::SetAnnotFlags(pdf, flags));
}

bool SetAnnotColorEntry(HostObject object, std::int32_t handle, std::int32_t colorType, std::int32_t colorSpace,
                        std::int32_t color) {
  MainCall call(object, "SetAnnotColor");
  call.trace.LogInt64(handle, "Handle");
  call.trace.LogInt64(colorType, "ColorType");
  call.trace.LogInt64(colorSpace, "PDFColorSpace");
  call.trace.LogInt64(color, "Color");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  // The trace shows the colour as the signed number the host passed, the engine gets the same bits
  // unsigned: -16777216 becomes 0xFF000000. Type and colour space are not checked here.
  return call.ResultBool(Tarvoni::SetAnnotColor(pdf, handle, colorType, colorSpace, static_cast<std::uint32_t>(color)));
}

bool SetAnnotLineEndStyleEntry(HostObject object, std::uint32_t handle, std::int32_t start, std::int32_t end) {
  MainCall call(object, "SetAnnotLineEndStyle");
  call.trace.LogUInt64(handle, "handle");
  call.trace.LogInt64(start, "StartLineStyle");
  call.trace.LogInt64(end, "EndLineStyle");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  // The handle is unsigned for the host and in the trace but signed for the engine: 4294967295 is
  // traced as such and arrives as -1.
  return call.ResultBool(Tarvoni::SetAnnotLineEndStyle(pdf, static_cast<std::int32_t>(handle), start, end));
}

bool ChangeAnnotPosEntry(HostObject object, std::int32_t handle, double x, double y, double w, double h) {
  MainCall call(object, "ChangeAnnotPos");
  call.trace.LogInt64(handle, "theHandle");
  TraceRect(call, x, y, w, h);
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  // Position and size travel as the same four numbers as in the creators; the handle stands in
  // front of them.
  return call.ResultBool(Tarvoni::ChangeAnnotPos(pdf, handle, x, y, w, h));
}

// ---------------------------------------------------------------- look-ups, deletion, flattening

HostObject GetAnnotBBoxEntry(HostObject object, std::int32_t handle) {
  MainCall call(object, "GetAnnotBBox");
  call.trace.LogInt64(handle, "Handle");
  IPDF* pdf = call.Engine();
  if (!pdf) return nullptr;
  Tarvoni::TPDFBoxRect rect{};
  HostObject result = nullptr;
  if (Tarvoni::GetAnnotBBox(pdf, handle, &rect)) {
    // The order left, bottom, right, top is that of the instance data of TarvoniRectZVK. The
    // values are named one by one, so the result does not depend on the field order of the
    // engine's record.
    const double box[4] = {rect.Left, rect.Bottom, rect.Right, rect.Top};
    result = MakeHostRect(box);
  }
  // When the engine finds no box, the nil still passes through the call, so it is closed in the
  // same way as one with a result.
  return call.ResultObject(result);
}

bool DeleteAnnotationEntry(HostObject object, std::int32_t handle) {
  MainCall call(object, "DeleteAnnotation");
  call.trace.LogInt64(handle, "Handle");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  return call.ResultBool(Tarvoni::DeleteAnnotation(pdf, handle));
}

std::int32_t FlattenAnnotsEntry(HostObject object, std::int32_t flags) {
  // The tag selects another constructor of MainCall, for the process-wide trace; the other
  // wrappers in this file use the form with two arguments.
  MainCall call(object, "FlattenAnnots", MainCall::ProcessWideTrace{});
  call.trace.LogInt64(flags, "Flags");
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  return call.ResultInt(Tarvoni::FlattenAnnots(pdf, static_cast<std::uint32_t>(flags)));
}

// ---------------------------------------------------------------- point arrays

// The points of a host array of TarvoniPointZVK, as 32-bit floats; a nil
// element stays (0, 0). Empty for a nil or empty array.
std::vector<Tarvoni::TFltPoint> PointsToVertexArray(HostArray array) {
  std::vector<Tarvoni::TFltPoint> points;
  if (!array) return points;
  // Count gives the last index and not the number of elements: an array of three elements gives 2,
  // an empty one -1. Hence the plus one in the size and the loop that includes last.
  const std::int64_t last = HostObjectArray::Count(array);
  if (last < 0) return points;
  // The vector gets its full size and zeros up front, so an element skipped in the loop keeps its
  // place. With (5, 6), nil, (7, 8) the result has three points, the middle one (0, 0), and the
  // engine's count stays that of the array.
  points.assign(static_cast<std::size_t>(last) + 1, Tarvoni::TFltPoint{0, 0});
  for (std::int64_t i = 0; i <= last; ++i) {
    HostObject element = HostObjectArray::Get(array, i);
    if (!element) continue;
    // An object that yields no point data also stays (0, 0). The conversion to float keeps about
    // seven significant digits, so 16777217 becomes 16777216.
    if (const HostPointRecord* p = HostPointData(element))
      points[static_cast<std::size_t>(i)] = Tarvoni::TFltPoint{static_cast<float>(p->x), static_cast<float>(p->y)};
    // Get returns a reference that this loop has to give back. The line stands outside the if
    // above, so that an element without point data is released as well.
    host::OMBRUnlockObject(element);
  }
  return points;
}

// An empty vector's data pointer need not be null, so null is given explicitly and goes with a
// count of 0. Otherwise the pointer is good only while the vector lives, which is why the callers
// keep it in a local variable and do not pass a temporary.
const Tarvoni::TFltPoint* PointData(const std::vector<Tarvoni::TFltPoint>& points) {
  return points.empty() ? nullptr : points.data();
}

template <bool Wide, bool PolyLine>
std::int32_t PolyAnnotT(HostObject object, HostArray vertices, double lineWidth, std::int32_t startStyle,
                        std::int32_t endStyle, std::uint32_t fill, std::uint32_t stroke, std::int32_t colorSpace,
                        HostString author, HostString subject, HostString content) {
  // Serves polygon and polyline in both text variants; the two flags pick the trace name, and
  // PolyLine is also passed to the engine as its selector. With both flags true the name is
  // PolyLineAnnotW.
  MainCall call(object, PolyLine ? (Wide ? "PolyLineAnnotW" : "PolyLineAnnotA")
                                 : (Wide ? "PolygonAnnotW" : "PolygonAnnotA"));
  call.trace.LogObjectArray(vertices, "Vertices");
  call.trace.LogDouble(lineWidth, "LineWidth");
  // A polygon has no line ends and its host method has no such parameters. They are left out of
  // its trace, although the engine call below still receives the two values.
  if constexpr (PolyLine) {
    call.trace.LogInt64(startStyle, "StartLineEndStyle");
    call.trace.LogInt64(endStyle, "EndLineEndStyle");
  }
  call.trace.LogUInt64(fill, "FillColor");
  call.trace.LogUInt64(stroke, "StrokeColor");
  call.trace.LogInt64(colorSpace, "CS");
  call.trace.LogString(author, "Author");
  call.trace.LogString(subject, "Subject");
  call.trace.LogString(content, "Comment");
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({author, subject, content})) return 0;
  Texts<Wide> t{author, subject, content};
  // Built only after the checks, so a refused call does not walk the array. The local variable
  // must outlive the engine call, which reads the points through a bare pointer.
  const std::vector<Tarvoni::TFltPoint> points = PointsToVertexArray(vertices);
  const auto count = static_cast<std::uint32_t>(points.size());
  if constexpr (Wide)
    return call.ResultInt(Tarvoni::PolygonOrPolyLineAnnotW(pdf, PolyLine, PointData(points), count, lineWidth,
                                                           startStyle, endStyle, fill, stroke, colorSpace, t[0], t[1],
                                                           t[2]));
  else
    return call.ResultInt(Tarvoni::PolygonOrPolyLineAnnotA(pdf, PolyLine, PointData(points), count, lineWidth,
                                                           startStyle, endStyle, fill, stroke, colorSpace, t[0], t[1],
                                                           t[2]));
}

std::int32_t PolygonAnnotEntry(HostObject o, HostArray v, double lw, std::uint32_t f, std::uint32_t s,
                               std::int32_t cs, HostString a, HostString b, HostString c) {
  // The two zeros fill the line end styles, which a polygon does not use.
  return PolyAnnotT<true, false>(o, v, lw, 0, 0, f, s, cs, a, b, c);
}
std::int32_t PolygonAnnotAnsiEntry(HostObject o, HostArray v, double lw, std::uint32_t f, std::uint32_t s,
                                   std::int32_t cs, HostString a, HostString b, HostString c) {
  return PolyAnnotT<false, false>(o, v, lw, 0, 0, f, s, cs, a, b, c);
}
// In contrast to the polygon entries, the host's two line end styles are passed on here.
std::int32_t PolyLineAnnotEntry(HostObject o, HostArray v, double lw, std::int32_t le1, std::int32_t le2,
                                std::uint32_t f, std::uint32_t s, std::int32_t cs, HostString a, HostString b,
                                HostString c) {
  return PolyAnnotT<true, true>(o, v, lw, le1, le2, f, s, cs, a, b, c);
}
std::int32_t PolyLineAnnotAnsiEntry(HostObject o, HostArray v, double lw, std::int32_t le1, std::int32_t le2,
                                    std::uint32_t f, std::uint32_t s, std::int32_t cs, HostString a, HostString b,
                                    HostString c) {
  return PolyAnnotT<false, true>(o, v, lw, le1, le2, f, s, cs, a, b, c);
}

template <bool Wide>
std::int32_t InkAnnotT(HostObject object, HostArray points, double lineWidth, std::uint32_t color,
                       std::int32_t colorSpace, HostString author, HostString subject, HostString content) {
  // A single array of points describes the ink; it is traced as an object array before its
  // elements are read.
  MainCall call(object, Wide ? "InkAnnotW" : "InkAnnotA");
  call.trace.LogObjectArray(points, "points");
  call.trace.LogDouble(lineWidth, "LineWidth");
  call.trace.LogUInt64(color, "Color");
  call.trace.LogInt64(colorSpace, "cs");
  call.trace.LogString(author, "Author");
  call.trace.LogString(subject, "Subject");
  call.trace.LogString(content, "Content");
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({author, subject, content})) return 0;
  // The variant is recorded before the engine runs, so the record is already right if the host
  // asks for missing glyphs after this call, whether or not the annotation was made.
  SetTextWide(object, Wide);
  Texts<Wide> t{author, subject, content};
  // Nil elements become (0, 0) and are not dropped, so they still count in the number passed
  // below.
  const std::vector<Tarvoni::TFltPoint> values = PointsToVertexArray(points);
  const auto count = static_cast<std::uint32_t>(values.size());
  if constexpr (Wide)
    return call.ResultInt(Tarvoni::InkAnnotW(pdf, PointData(values), count, lineWidth, color, colorSpace, t[0], t[1],
                                             t[2]));
  else
    return call.ResultInt(Tarvoni::InkAnnotA(pdf, PointData(values), count, lineWidth, color, colorSpace, t[0], t[1],
                                             t[2]));
}

std::int32_t InkAnnotEntry(HostObject o, HostArray p, double lw, std::uint32_t c, std::int32_t cs, HostString a,
                           HostString b, HostString t) {
  return InkAnnotT<true>(o, p, lw, c, cs, a, b, t);
}
std::int32_t InkAnnotAnsiEntry(HostObject o, HostArray p, double lw, std::uint32_t c, std::int32_t cs, HostString a,
                               HostString b, HostString t) {
  return InkAnnotT<false>(o, p, lw, c, cs, a, b, t);
}

// Point-array setters of one annotation.
template <auto Flat>
bool HandlePointsT(HostObject object, const char* name, const char* label, std::uint32_t handle, HostArray points) {
  // Here label names the handle in the trace, not the value as in HandleValueT; the label of the
  // array is fixed.
  MainCall call(object, name);
  call.trace.LogUInt64(handle, label);
  call.trace.LogObjectArray(points, "points");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  const std::vector<Tarvoni::TFltPoint> values = PointsToVertexArray(points);
  // A nil or empty array reaches the engine as a null pointer with a count of 0; the wrapper does
  // not refuse it. The handle is cast to the signed form the engine uses.
  return call.ResultBool(
      Flat(pdf, static_cast<std::int32_t>(handle), PointData(values), static_cast<std::uint32_t>(values.size())));
}

bool AddInkListEntry(HostObject o, std::uint32_t h, HostArray p) {
  return HandlePointsT<&Tarvoni::AddInkList>(o, "AddInkList", "InkAnnot", h, p);
}
// In PDF a quadrilateral consists of four points, so two marked areas make an array of 8. The
// number of points is passed on as counted.
bool SetAnnotQuadPointsEntry(HostObject o, std::uint32_t h, HostArray p) {
  return HandlePointsT<&Tarvoni::SetAnnotQuadPoints>(o, "SetAnnotQuadPoints", "InkAnnot", h, p);
}

// The file's path goes to the engine as UTF-8; the texts as 8-bit text.
std::int32_t FileAttachAnnotEntry(HostObject object, double x, double y, std::int32_t icon, HostString author,
                                  HostString desc, HostFolderItem file, bool compress) {
  MainCall call(object, "FileAttachAnnotWfile");
  call.trace.LogDouble(x, "PosX");
  call.trace.LogDouble(y, "PosY");
  call.trace.LogInt64(icon, "Icon");
  call.trace.LogString(author, "Author");
  call.trace.LogString(desc, "Desc");
  call.trace.LogFolderItem(file, "File");
  call.trace.LogBool(compress, "Compress");
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({author, desc})) return 0;
  // Tested after the engine and the texts, so their failures come first. A nil file raises an
  // exception and does not merely return 0, and the call is closed by hand because no Result
  // function runs here.
  if (!file) {
    call.Finish();
    RaiseNilObjectException("folderitem is nil");
    return 0;
  }
  Texts<false> t{author, desc};
  // The path object stays in scope through the engine call, since the pointer from GetPath may
  // refer to its buffer.
  FolderItemPath path(file);
  const char* native = path.GetPath();
  // A null and an empty path both become null, so the engine has only one form of a missing path
  // to deal with.
  return call.ResultInt(
      Tarvoni::FileAttachAnnotA(pdf, x, y, icon, t[0], t[1], native && *native ? native : nullptr, compress));
}

// Gives back the integer the engine answers with, and 0 when there is no engine.
std::int32_t CreateAnnotAPEntry(HostObject object, std::int32_t handle) {
  MainCall call(object, "CreateAnnotAP");
  call.trace.LogInt64(handle, "annot");
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  return call.ResultInt(Tarvoni::CreateAnnotAP(pdf, handle));
}

// ---------------------------------------------------------------- link targets

std::int32_t PageLink2Entry(HostObject object, double x, double y, double w, double h, std::int32_t namedDest) {
  MainCall call(object, "PageLink2");
  TraceRect(call, x, y, w, h);
  call.trace.LogInt64(namedDest, "NamedDest");
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  // The destination is given by number, whereas PageLink3 takes its name as text. The host's
  // signed value is traced as it is and cast only for the engine.
  return call.ResultInt(Tarvoni::PageLink2(pdf, x, y, w, h, static_cast<std::uint32_t>(namedDest)));
}

bool ChangeLinkAnnotEntry(HostObject object, std::int32_t handle, HostString url) {
  MainCall call(object, "ChangeLinkAnnot");
  call.trace.LogInt64(handle, "Handle");
  call.trace.LogString(url, "Text");
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({url})) return false;
  // The new address goes out as 8-bit text; this method has no UTF-16 form here.
  Texts<false> t{url};
  return call.ResultBool(Tarvoni::ChangeLinkAnnot(pdf, handle, t[0]));
}

HostString GetAnnotLinkEntry(HostObject object, std::int32_t handle) {
  MainCall call(object, "GetAnnotLink");
  call.trace.LogInt64(handle, "Handle");
  IPDF* pdf = call.Engine();
  // Even without an engine the nil goes through the call, unlike in GetAnnotBBox, which returns it
  // directly.
  if (!pdf) return call.ResultString(nullptr);
  const char* text = Tarvoni::GetAnnotLink(pdf, handle);
  // A null answer of the engine becomes a nil string. The bytes are labelled Windows Latin 1,
  // since the engine's answer is 8-bit text without an encoding of its own.
  return call.ResultString(text ? BuildHostStringN(text, HostEncoding::WindowsLatin1, 0) : nullptr);
}

std::int32_t FindLinkAnnotEntry(HostObject object, HostString url) {
  MainCall call(object, "FindLinkAnnot");
  call.trace.LogString(url, "URL");
  IPDF* pdf = call.Engine();
  // A refused call gives 0, so a host program that reads the result as a handle should make sure
  // that the engine was available.
  if (!pdf || !call.TextsHaveEncoding({url})) return 0;
  Texts<false> t{url};
  return call.ResultInt(Tarvoni::FindLinkAnnot(pdf, t[0]));
}

// ---------------------------------------------------------------- line parameters and dates

bool SetLineAnnotParmsEntry(HostObject object, std::uint32_t handle, std::int32_t fontHandle, double fontSize,
                            HostObject params) {
  MainCall call(object, "SetLineAnnotParms");
  call.trace.LogUInt64(handle, "handle");
  call.trace.LogInt64(fontHandle, "FontHandle");
  call.trace.LogDouble(fontSize, "FontSize");
  // Only the address of the parameter object is traced, not its fields, and nil is accepted.
  call.trace.LogPointer(params, "Params");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  // Zeroed first, so a field the converter leaves alone is 0 and not a chance value, and the size
  // is entered before the converter and the engine see the record.
  Tarvoni::TLineAnnotParms record{};
  record.StructSize = sizeof(record);
  // The converter's 0 means that there is nothing to pass on. The engine then gets a null pointer,
  // which says that no parameters were given; an empty record would instead look like parameters
  // that are all zero.
  const bool given = LineAnnotParameterToEngine(params, &record) != 0;
  return call.ResultBool(
      Tarvoni::SetLineAnnotParms(pdf, static_cast<std::int32_t>(handle), fontHandle, fontSize, given ? &record : nullptr));
}

bool SetAnnotOrFieldDateEntry(HostObject object, std::uint32_t handle, bool isField, std::int32_t type,
                              std::uint32_t dateTime) {
  MainCall call(object, "SetAnnotOrFieldDate");
  call.trace.LogUInt64(handle, "CSHandle");
  call.trace.LogBool(isField, "IsField");
  call.trace.LogInt64(type, "Type");
  call.trace.LogUInt64(dateTime, "DateTime");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  // One handle parameter serves annotations and fields, and isField tells the engine which of the
  // two it means. Passing the wrong flag with a handle would address a different object.
  return call.ResultBool(
      Tarvoni::SetAnnotOrFieldDate(pdf, static_cast<std::int32_t>(handle), isField, type, dateTime));
}

// ---------------------------------------------------------------- records

template <bool Ex, bool OnPage>
HostObject AnnotRecordT(HostObject object, std::int32_t handle) {
  // One body for four look-ups: Ex picks the larger record and its converter, OnPage the engine
  // function. With OnPage the same number is traced as page instead of as a handle.
  MainCall call(object, OnPage ? (Ex ? "GetPageAnnotEx" : "GetPageAnnot") : (Ex ? "GetAnnotEx" : "GetAnnot"));
  // GetAnnot names its handle "Handle", GetAnnotEx "ahandle".
  call.trace.LogInt64(handle, OnPage ? "page" : (Ex ? "ahandle" : "Handle"));
  IPDF* pdf = call.Engine();
  if (!pdf) return call.ResultObject(nullptr);
  HostObject result = nullptr;
  if constexpr (Ex) {
    // Starts out zeroed and is turned into a host object only when the engine reports success, so
    // a failed look-up gives nil and not an object full of zeros.
    Tarvoni::TPDFAnnotationEx record{};
    // Both functions take the same arguments, so a plain conditional on the template flag is
    // enough here; the two record types are kept apart by the if constexpr around it.
    const std::int32_t ok = OnPage ? Tarvoni::GetPageAnnotEx(pdf, handle, &record)
                                   : Tarvoni::GetAnnotEx(pdf, handle, &record);
    if (ok) result = MakeHostAnnotationEx(&record);
  } else {
    Tarvoni::TPDFAnnotation record{};
    const std::int32_t ok = OnPage ? Tarvoni::GetPageAnnot(pdf, handle, &record)
                                   : Tarvoni::GetAnnot(pdf, handle, &record);
    if (ok) result = MakeHostAnnotation(&record);
  }
  // Found or not, the result passes through the call; nil is the answer for an annotation the
  // engine does not deliver.
  return call.ResultObject(result);
}

// The template flags stand in the order Ex, OnPage: GetAnnotEx is true, false and GetPageAnnot is
// false, true. Swapping them would still compile, as all four share one signature.
HostObject GetAnnotEntry(HostObject o, std::int32_t h) { return AnnotRecordT<false, false>(o, h); }
HostObject GetAnnotExEntry(HostObject o, std::int32_t h) { return AnnotRecordT<true, false>(o, h); }
HostObject GetPageAnnotEntry(HostObject o, std::int32_t h) { return AnnotRecordT<false, true>(o, h); }
HostObject GetPageAnnotExEntry(HostObject o, std::int32_t h) { return AnnotRecordT<true, true>(o, h); }

}  // namespace

#define TARVONI_ANNOTATIONS_DEFINE_WRAPPER(name, ...) \
  void* Wrapper_##name() { return EntryFunction(&name##Entry); }
// Each row of the list in the header yields a Wrapper_ function that returns the address of its
// entry: a row TextAnnotAnsi needs TextAnnotAnsiEntry above. The expansion stands outside the
// unnamed namespace, so that other source files can link to the wrappers while the entries stay
// private.
TARVONI_MAIN_ANNOTATIONS(TARVONI_ANNOTATIONS_DEFINE_WRAPPER)
#undef TARVONI_ANNOTATIONS_DEFINE_WRAPPER
