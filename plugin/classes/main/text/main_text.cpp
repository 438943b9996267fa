// The text members of TarvoniZVK (this folder): text output and state (here),
// formatted text (main_ftext), page text (main_page_text), content parsing
// and text replacement (main_content_edit), the page statistic and text
// highlighting (main_content_search, text_highlight).
//
// Wrappers of the text output, text state and font selection methods of
// the main document class. Text comes in three forms: without suffix as
// UTF-16, "Ansi" as Windows Latin-1 and "Direct" as the string's stored
// bytes; glyph arrays pass their elements' low 16 or 8 bits as codes.
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "classes/class_records.h"
#include "classes/main/main_class.h"
#include "classes/main/main_frame.h"
#include "classes/main/text/main_text.h"
#include "classes/main/text/text_arguments.h"
#include "classes/records/matrix_records.h"
#include "host/host_arrays.h"
#include "host/host_strings.h"

using Tarvoni::IPDF;
using Tarvoni::TPDFMatrix;

namespace {

// The six doubles of a matrix object, passed on without a copy.
const TPDFMatrix* MatrixFromHost(HostObject matrix) { return HostMatrixRecord(matrix); }

// Notes in the document's instance data whether the last text went out as 16-bit or as 8-bit
// codes. The plain, angled and measuring methods set it just before their engine call, so it
// changes even when the engine then refuses the text, while a call turned away earlier leaves it
// as it was. The matrix and continued text methods do not touch it. An object without instance
// data is passed over silently.
void SetTextWide(HostObject object, bool wide) {
  if (DocumentInstanceData* data = DocumentData(object)) data->lastTextWide = wide;
}

// Turns a signed length into the unsigned count the engine takes. A plain cast would make
// 4294967295 out of -1; here -1 and 0 both give 0, and 5 stays 5.
std::uint32_t Len(std::int32_t n) { return n > 0 ? static_cast<std::uint32_t>(n) : 0u; }

// ------------------------------------------------------------- WriteText

bool WriteTextMethod(HostObject object, double x, double y, HostString text) {
  // The arguments are traced ahead of the engine and encoding checks below, so a refused call
  // still shows what it was given. The trace carries the W or A form rather than the host name:
  // the host's WriteText appears as WriteTextW.
  MainCall call(object, "WriteTextW");
  call.trace.LogDouble(x, "PosX");
  call.trace.LogDouble(y, "PosY");
  call.trace.LogString(text, "aText");
  IPDF* pdf = call.Engine();
  // The test stops at a missing engine, so the text's encoding is looked at only when there is an
  // engine to write with. Both refusals return before the wide flag is changed.
  if (!pdf || !call.TextsHaveEncoding({text})) return false;
  HostStringConverter converter;
  converter.Attach(text);
  SetTextWide(object, true);
  // C++ does not fix which of the two converter calls runs first, so neither may rely on the other
  // having run.
  return call.ResultBool(Tarvoni::WriteTextExW(pdf, x, y, converter.UTF16(), Len(converter.UTF16Length())));
}

// Follows WriteTextMethod step by step. Pointer, length and flag have to change together: Ansi()
// goes with AnsiLength() and with false, because the two forms of a text are counted separately.
bool WriteTextAnsiMethod(HostObject object, double x, double y, HostString text) {
  MainCall call(object, "WriteTextA");
  call.trace.LogDouble(x, "PosX");
  call.trace.LogDouble(y, "PosY");
  call.trace.LogString(text, "aText");
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({text})) return false;
  HostStringConverter converter;
  converter.Attach(text);
  SetTextWide(object, false);
  return call.ResultBool(Tarvoni::WriteTextExA(pdf, x, y, converter.Ansi(), Len(converter.AnsiLength())));
}

// There is no encoding check here, since the stored bytes go out unconverted and their encoding
// does not matter. An "é" stored as UTF-8 is sent as the two bytes C3 A9, where the Ansi form
// sends the single byte E9.
bool WriteTextDirectMethod(HostObject object, double x, double y, HostString text) {
  MainCall call(object, "WriteTextADirect");
  call.trace.LogDouble(x, "PosX");
  call.trace.LogDouble(y, "PosY");
  call.trace.LogString(text, "aText");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  // The local string owns the bytes, so the pointer from c_str() holds until the engine call is
  // over. size() also counts zero bytes inside the text, so the count does not stop at the first
  // of them.
  const std::string bytes = DirectBytes(text);
  SetTextWide(object, false);
  return call.ResultBool(
      Tarvoni::WriteTextExA(pdf, x, y, bytes.c_str(), static_cast<std::uint32_t>(bytes.size())));
}

bool WriteTextArrayMethod(HostObject object, double x, double y, HostArray glyphs) {
  MainCall call(object, "WriteTextArrayW");
  call.trace.LogDouble(x, "PosX");
  call.trace.LogDouble(y, "PosY");
  call.trace.LogIntegerArray(glyphs, kGlyphArrayLabel);
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  // The flag picks the width of the codes and must match the accessor used below: true with
  // Wide(), false with Narrow(). An element of 65601 (hex 10041) becomes 65 as a 16-bit code,
  // because only its low 16 bits are kept.
  GlyphCodes codes(glyphs, true);
  // An array that could not be turned into codes ends the call before the wide flag is set, so the
  // flag still describes the text before it.
  if (!codes.ok) return false;
  SetTextWide(object, true);
  return call.ResultBool(Tarvoni::WriteTextExW(pdf, x, y, codes.Wide(), codes.count));
}

bool WriteTextArrayDirectMethod(HostObject object, double x, double y, HostArray glyphs) {
  MainCall call(object, "WriteTextArrayA");
  call.trace.LogDouble(x, "PosX");
  call.trace.LogDouble(y, "PosY");
  call.trace.LogIntegerArray(glyphs, kGlyphArrayLabel);
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  // Narrow codes keep the low 8 bits of each element: 321 (hex 141) is sent as 65, while the wide
  // form would send 321 itself.
  GlyphCodes codes(glyphs, false);
  if (!codes.ok) return false;
  SetTextWide(object, false);
  return call.ResultBool(Tarvoni::WriteTextExA(pdf, x, y, codes.Narrow(), codes.count));
}

// ------------------------------------------------------- WriteTextMatrix

bool WriteTextMatrixMethod(HostObject object, HostObject matrix, HostString text) {
  MainCall call(object, "WriteTextMatrixW");
  call.trace.LogPointer(matrix, "m");
  call.trace.LogString(text, "aText");
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({text})) return false;
  // The nil test comes after the engine and encoding checks, so a call with several faults reports
  // the earlier one. The return has to follow the raise, because raising does not stand in for
  // leaving the function and the matrix is read just below.
  if (!matrix) {
    RaiseNilObjectException("Matrix Parameter is nil.");
    return false;
  }
  HostStringConverter converter;
  converter.Attach(text);
  // The position comes from the matrix alone, so no x and y are passed. The wide flag is left as
  // the last plain, angled or measured text set it.
  return call.ResultBool(Tarvoni::WriteTextMatrixExW(pdf, MatrixFromHost(matrix), converter.UTF16(),
                                                     Len(converter.UTF16Length())));
}

bool WriteTextMatrixAnsiMethod(HostObject object, HostObject matrix, HostString text) {
  MainCall call(object, "WriteTextMatrixA");
  call.trace.LogPointer(matrix, "m");
  call.trace.LogString(text, "aText");
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({text})) return false;
  if (!matrix) {
    RaiseNilObjectException("Matrix Parameter is nil.");
    return false;
  }
  HostStringConverter converter;
  converter.Attach(text);
  return call.ResultBool(
      Tarvoni::WriteTextMatrixExA(pdf, MatrixFromHost(matrix), converter.Ansi(), Len(converter.AnsiLength())));
}

bool WriteTextMatrixDirectMethod(HostObject object, HostObject matrix, HostString text) {
  MainCall call(object, "WriteTextMatrixADirect");
  call.trace.LogPointer(matrix, "m");
  call.trace.LogString(text, "aText");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  if (!matrix) {
    RaiseNilObjectException("Matrix Parameter is nil.");
    return false;
  }
  // The bytes are taken only after the matrix has passed its nil test, so a refused call does no
  // work on the text.
  const std::string bytes = DirectBytes(text);
  return call.ResultBool(Tarvoni::WriteTextMatrixExA(pdf, MatrixFromHost(matrix), bytes.c_str(),
                                                     static_cast<std::uint32_t>(bytes.size())));
}

bool WriteTextMatrixArrayMethod(HostObject object, HostObject matrix, HostArray glyphs) {
  MainCall call(object, "WriteTextMatrixArrayW");
  call.trace.LogPointer(matrix, "m");
  call.trace.LogIntegerArray(glyphs, kGlyphArrayLabel);
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  if (!matrix) {
    RaiseNilObjectException("Matrix Parameter is nil.");
    return false;
  }
  GlyphCodes codes(glyphs, true);
  // An empty array ends here with a zero result and the engine is not called. The 8-bit variant
  // below tests only codes.ok and hands a count of 0 on to the engine.
  if (!codes.ok || codes.count == 0) return call.ResultBool(0);
  return call.ResultBool(Tarvoni::WriteTextMatrixExW(pdf, MatrixFromHost(matrix), codes.Wide(), codes.count));
}

bool WriteTextMatrixArrayDirectMethod(HostObject object, HostObject matrix, HostArray glyphs) {
  MainCall call(object, "WriteTextMatrixArrayA");
  call.trace.LogPointer(matrix, "m");
  call.trace.LogIntegerArray(glyphs, kGlyphArrayLabel);
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  if (!matrix) {
    RaiseNilObjectException("Matrix Parameter is nil.");
    return false;
  }
  GlyphCodes codes(glyphs, false);
  if (!codes.ok) return false;
  return call.ResultBool(Tarvoni::WriteTextMatrixExA(pdf, MatrixFromHost(matrix), codes.Narrow(), codes.count));
}

// -------------------------------------------------------- WriteAngleText

void TraceAngleArguments(MainCall& call, double angle, double x, double y, double radius, double yOrigin) {
  // Shared by the five angled text methods, which trace their text or glyphs first and then these
  // values, so all five leave their arguments in the same order. The engine takes the values in
  // this order too.
  call.trace.LogDouble(angle, "Angle");
  call.trace.LogDouble(x, "PosX");
  call.trace.LogDouble(y, "PosY");
  call.trace.LogDouble(radius, "Radius");
  call.trace.LogDouble(yOrigin, "YOrigin");
}

bool WriteAngleTextMethod(HostObject object, HostString text, double angle, double x, double y, double radius,
                          double yOrigin) {
  MainCall call(object, "WriteAngleTextW");
  call.trace.LogString(text, "aText");
  TraceAngleArguments(call, angle, x, y, radius, yOrigin);
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({text})) return false;
  HostStringConverter converter;
  converter.Attach(text);
  SetTextWide(object, true);
  // Unlike WriteTextExW, this engine function is given no length, so the end of the text has to be
  // found from the data itself.
  return call.ResultBool(Tarvoni::WriteAngleTextW(pdf, converter.UTF16(), angle, x, y, radius, yOrigin));
}

bool WriteAngleTextAnsiMethod(HostObject object, HostString text, double angle, double x, double y,
                              double radius, double yOrigin) {
  MainCall call(object, "WriteAngleTextA");
  call.trace.LogString(text, "aText");
  TraceAngleArguments(call, angle, x, y, radius, yOrigin);
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({text})) return false;
  HostStringConverter converter;
  converter.Attach(text);
  SetTextWide(object, false);
  // The 8-bit engine call goes through ResultInt, which gets the number as it is; only the value
  // handed to the host is reduced to a Boolean. A result of 3 thus reaches the host as true, and 0
  // as false.
  return call.ResultInt(Tarvoni::WriteAngleTextA(pdf, converter.Ansi(), angle, x, y, radius, yOrigin)) != 0;
}

bool WriteAngleTextDirectMethod(HostObject object, HostString text, double angle, double x, double y,
                                double radius, double yOrigin) {
  MainCall call(object, "WriteAngleTextADirect");
  call.trace.LogString(text, "aText");
  TraceAngleArguments(call, angle, x, y, radius, yOrigin);
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  // As in the other Direct methods, the named string keeps the bytes alive until the engine call
  // returns; c_str() on a temporary in an earlier statement would leave a dangling pointer.
  const std::string bytes = DirectBytes(text);
  SetTextWide(object, false);
  return call.ResultInt(Tarvoni::WriteAngleTextA(pdf, bytes.c_str(), angle, x, y, radius, yOrigin)) != 0;
}

bool WriteAngleTextArrayMethod(HostObject object, HostArray glyphs, double angle, double x, double y,
                               double radius, double yOrigin) {
  MainCall call(object, "WriteAngleTextArrayW");
  call.trace.LogIntegerArray(glyphs, kGlyphArrayLabel);
  TraceAngleArguments(call, angle, x, y, radius, yOrigin);
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  GlyphCodes codes(glyphs, true);
  if (!codes.ok) return false;
  SetTextWide(object, true);
  return call.ResultBool(Tarvoni::WriteAngleTextW(pdf, codes.Wide(), angle, x, y, radius, yOrigin));
}

bool WriteAngleTextArrayDirectMethod(HostObject object, HostArray glyphs, double angle, double x, double y,
                                     double radius, double yOrigin) {
  MainCall call(object, "WriteAngleTextArrayA");
  call.trace.LogIntegerArray(glyphs, kGlyphArrayLabel);
  TraceAngleArguments(call, angle, x, y, radius, yOrigin);
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  GlyphCodes codes(glyphs, false);
  if (!codes.ok) return false;
  // Set only once the glyph codes are ready, and to the same width as the GlyphCodes flag above.
  SetTextWide(object, false);
  return call.ResultInt(Tarvoni::WriteAngleTextA(pdf, codes.Narrow(), angle, x, y, radius, yOrigin)) != 0;
}

// -------------------------------------------------------- continued text

// A refused continued text leaves only the raiser's line in the trace: the
// trace is opened once the engine and the text passed.
bool AddContinueTextCall(HostObject object, const char* traceName, bool wide, HostString text) {
  // Serves both forms of continued text. The traceName and wide arguments have to agree, since one
  // labels the trace and the other picks the engine function; the two methods below pass them in
  // matching pairs.
  MainCall call(object, MainCall::TraceAfterChecks{});
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({text})) return false;
  // The trace has to be opened before the text is logged, and stands after both refusals for the
  // reason given above.
  call.BeginTrace(traceName);
  call.trace.LogString(text, "aText");
  HostStringConverter converter;
  converter.Attach(text);
  // Only the chosen branch is evaluated, so the text is converted to one form and not to both. No
  // length is passed, and any nonzero engine result counts as true.
  return call.ResultInt(wide ? Tarvoni::AddContinueTextW(pdf, converter.UTF16())
                             : Tarvoni::AddContinueTextA(pdf, converter.Ansi())) != 0;
}
bool AddContinueTextMethod(HostObject object, HostString text) {
  return AddContinueTextCall(object, "AddContinueTextW", true, text);
}
bool AddContinueTextAnsiMethod(HostObject object, HostString text) {
  return AddContinueTextCall(object, "AddContinueTextA", false, text);
}

bool EndContinueTextMethod(HostObject object) {
  MainCall call(object, "EndContinueText");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  return call.ResultBool(Tarvoni::EndContinueText(pdf));
}

bool BeginContinueTextMethod(HostObject object, double x, double y) {
  // The one call in these methods built with EngineCheck::First. The pointer is still fetched and
  // tested below, because the engine function needs it.
  MainCall call(object, "BeginContinueText", EngineCheck::First);
  call.trace.LogDouble(x, "PosX");
  call.trace.LogDouble(y, "PosY");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  return call.ResultFlag(Tarvoni::BeginContinueText(pdf, x, y));
}

// ------------------------------------------------------------- measuring

double GetTextWidthMethod(HostObject object, HostString text) {
  // Measuring sets the wide flag just as writing does, so a width query between two outputs
  // changes what the flag says. A refused call returns 0.0, which the caller cannot tell from a
  // measured width of zero.
  MainCall call(object, "GetTextWidthW");
  call.trace.LogString(text, "aText");
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({text})) return 0.0;
  HostStringConverter converter;
  converter.Attach(text);
  SetTextWide(object, true);
  return call.ResultDouble(Tarvoni::GetTextWidthExW(pdf, converter.UTF16(), Len(converter.UTF16Length())));
}

double GetTextWidthAnsiMethod(HostObject object, HostString text) {
  MainCall call(object, "GetTextWidthA");
  call.trace.LogString(text, "aText");
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({text})) return 0.0;
  HostStringConverter converter;
  converter.Attach(text);
  SetTextWide(object, false);
  // The engine measures the same converted bytes and length that WriteTextAnsiMethod would send
  // for this string, so use this form for text written with that method and the wide form for
  // UTF-16 output.
  return call.ResultDouble(Tarvoni::GetTextWidthExA(pdf, converter.Ansi(), Len(converter.AnsiLength())));
}

// ------------------------------------------------------------ text state

#define TEXT_DOUBLE_SETTER(name)                            \
  bool name##Method(HostObject object, double value) {      \
    MainCall call(object, #name);                           \
    call.trace.LogDouble(value, "value");                   \
    IPDF* pdf = call.Engine();                              \
    if (!pdf) return false;                                 \
    return call.ResultBool(Tarvoni::name(pdf, value));      \
  }
// The one macro argument serves three times: as the stem of the method's name, as the trace text
// and as the engine function's name. A method fits here only if all three agree; one that needs
// another trace name or engine call has to be written out. The value goes to the engine without a
// range check.
#define TEXT_INT_SETTER(name)                                \
  bool name##Method(HostObject object, std::int32_t value) { \
    MainCall call(object, #name);                            \
    call.trace.LogInt64(value, "value");                     \
    IPDF* pdf = call.Engine();                               \
    if (!pdf) return false;                                  \
    return call.ResultBool(Tarvoni::name(pdf, value));       \
  }
// With no engine the answer is 0.0, the same as a real setting of zero, so the value alone does
// not show that the call failed.
#define TEXT_DOUBLE_GETTER(name)                     \
  double name##Method(HostObject object) {           \
    MainCall call(object, #name);                    \
    IPDF* pdf = call.Engine();                       \
    if (!pdf) return 0.0;                            \
    return call.ResultDouble(Tarvoni::name(pdf));    \
  }

// Each line expands to a whole function: SetLeading here yields SetLeadingMethod, which traces
// "SetLeading" and calls Tarvoni::SetLeading. A new line also needs a row in TARVONI_MAIN_TEXT, or
// the host has no way to reach it.
TEXT_DOUBLE_SETTER(SetCharacterSpacing)
TEXT_DOUBLE_SETTER(SetWordSpacing)
TEXT_DOUBLE_SETTER(SetLeading)
TEXT_DOUBLE_SETTER(SetTextRise)
TEXT_DOUBLE_SETTER(SetTextScaling)
TEXT_INT_SETTER(SetTextDrawMode)
TEXT_INT_SETTER(SetTabLen)
TEXT_INT_SETTER(SetBidiMode)
TEXT_INT_SETTER(SetFontSelMode)
TEXT_INT_SETTER(SetFontWeight)
TEXT_INT_SETTER(SetFontOrigin)
TEXT_DOUBLE_GETTER(GetCharacterSpacing)
TEXT_DOUBLE_GETTER(GetWordSpacing)
TEXT_DOUBLE_GETTER(GetLeading)
TEXT_DOUBLE_GETTER(GetTextRise)
TEXT_DOUBLE_GETTER(GetTextScaling)
TEXT_DOUBLE_GETTER(GetLastTextPosX)
TEXT_DOUBLE_GETTER(GetLastTextPosY)

bool SetTextRectMethod(HostObject object, double x, double y, double width, double height) {
  // The four numbers are passed on unchanged, so a negative or zero width or height is left for
  // the engine to judge.
  MainCall call(object, "SetTextRect");
  call.trace.LogDouble(x, "PosX");
  call.trace.LogDouble(y, "PosY");
  call.trace.LogDouble(width, "Width");
  call.trace.LogDouble(height, "Height");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  return call.ResultBool(Tarvoni::SetTextRect(pdf, x, y, width, height));
}

bool GetTextRectMethod(HostObject object, double* x, double* y, double* width, double* height) {
  MainCall call(object, "GetTextRect");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  // The engine writes straight into the caller's variables, so they can be traced only after this
  // call, and the result is kept in a local until that is done.
  const bool ok = call.ResultBool(Tarvoni::GetTextRect(pdf, x, y, width, height));
  // A null pointer is traced as 0.0 rather than read. The values are traced after a failed call
  // too, and then show whatever the variables held at that point.
  call.trace.LogDouble(x ? *x : 0.0, "PosX");
  call.trace.LogDouble(y ? *y : 0.0, "PosY");
  call.trace.LogDouble(width ? *width : 0.0, "Width");
  call.trace.LogDouble(height ? *height : 0.0, "Height");
  // The other methods here trace their arguments before the result; these four lines come after it
  // and are therefore flushed explicitly.
  call.trace.Flush();
  return ok;
}

// -------------------------------------------------------- font selection

void TraceFontArguments(MainCall& call, HostString name, std::int32_t style, double size, bool embed,
                        std::int32_t cp) {
  // Used through SelectFont alone. SetCIDFontMethod traces its own arguments, as it has a CMap
  // handle and no CP.
  call.trace.LogString(name, "aName");
  call.trace.LogInt64(style, "Style");
  call.trace.LogDouble(size, "Size");
  call.trace.LogBool(embed, "Embed");
  call.trace.LogInt64(cp, "CP");
}

// The four font-selection methods differ only in the engine call and the
// form of the name they hand over.
template <class Select>
std::int32_t SelectFont(HostObject object, const char* traceName, HostString name, std::int32_t style,
                        double size, bool embed, std::int32_t cp, Select&& select) {
  // Does the tracing, checking and converting once, then lets the callback choose the form of the
  // name. A refusal returns 0 without running the callback.
  MainCall call(object, traceName);
  TraceFontArguments(call, name, style, size, embed, cp);
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({name})) return 0;
  HostStringConverter converter;
  converter.Attach(name);
  // The callback runs before this function returns, so both the converter and the arguments its
  // lambda captured by reference are still alive.
  return call.ResultInt(select(pdf, converter));
}

std::int32_t SetFontMethod(HostObject object, HostString name, std::int32_t style, double size, bool embed,
                           std::int32_t cp) {
  // Style, size, embed and CP are given twice: as arguments for the trace, and through the capture
  // for the engine call. A change to one of them has to be made in both places.
  return SelectFont(object, "SetFontW", name, style, size, embed, cp, [&](IPDF* pdf, HostStringConverter& c) {
    return Tarvoni::SetFontW(pdf, c.UTF16(), style, size, embed, cp);
  });
}

std::int32_t SetFontAnsiMethod(HostObject object, HostString name, std::int32_t style, double size, bool embed,
                               std::int32_t cp) {
  return SelectFont(object, "SetFontA", name, style, size, embed, cp, [&](IPDF* pdf, HostStringConverter& c) {
    return Tarvoni::SetFontA(pdf, c.Ansi(), style, size, embed, cp);
  });
}

std::int32_t SetFontExMethod(HostObject object, HostString name, std::int32_t style, double size, bool embed,
                             std::int32_t cp) {
  // Differs from SetFontMethod only in the trace name and the engine function; the checks and the
  // name's form are the same.
  return SelectFont(object, "SetFontExW", name, style, size, embed, cp, [&](IPDF* pdf, HostStringConverter& c) {
    return Tarvoni::SetFontExW(pdf, c.UTF16(), style, size, embed, cp);
  });
}

std::int32_t SetFontExAnsiMethod(HostObject object, HostString name, std::int32_t style, double size, bool embed,
                                 std::int32_t cp) {
  return SelectFont(object, "SetFontExA", name, style, size, embed, cp, [&](IPDF* pdf, HostStringConverter& c) {
    return Tarvoni::SetFontExA(pdf, c.Ansi(), style, size, embed, cp);
  });
}

// The name's encoding is checked before the engine object.
std::int32_t SetCIDFontMethod(HostObject object, std::int32_t cmapHandle, HostString name, std::int32_t style,
                              double size, bool embed) {
  MainCall call(object, "SetCIDFont");
  call.trace.LogInt64(cmapHandle, "CMapHandle");
  call.trace.LogString(name, "Name");
  call.trace.LogInt64(style, "Style");
  call.trace.LogDouble(size, "Size");
  call.trace.LogBool(embed, "Embed");
  // A call with neither a usable name nor an engine is refused for the name here, while SelectFont
  // refuses it for the engine.
  if (!call.TextsHaveEncoding({name})) return 0;
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  HostStringConverter converter;
  converter.Attach(name);
  // The name is sent in its 8-bit form only; this method has no UTF-16 twin.
  return call.ResultInt(Tarvoni::SetCIDFontA(pdf, cmapHandle, converter.Ansi(), style, size, embed));
}

bool ChangeFontMethod(HostObject object, std::int32_t handle) {
  // The four Change methods trace their one argument, need an engine and pass the value on
  // unchecked, so an unknown handle or style is the engine's to refuse.
  MainCall call(object, "ChangeFont");
  call.trace.LogInt64(handle, "theHandle");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  return call.ResultBool(Tarvoni::ChangeFont(pdf, handle));
}

bool ChangeFontSizeMethod(HostObject object, double size) {
  MainCall call(object, "ChangeFontSize");
  call.trace.LogDouble(size, "size");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  return call.ResultBool(Tarvoni::ChangeFontSize(pdf, size));
}

bool ChangeFontStyleMethod(HostObject object, std::int32_t style) {
  MainCall call(object, "ChangeFontStyle");
  call.trace.LogInt64(style, "Style");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  return call.ResultBool(Tarvoni::ChangeFontStyle(pdf, style));
}

bool ChangeFontStyleExMethod(HostObject object, std::int32_t style) {
  // Kept apart from ChangeFontStyleMethod by the engine function alone; the argument and its trace
  // label are the same.
  MainCall call(object, "ChangeFontStyleEx");
  call.trace.LogInt64(style, "Style");
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  return call.ResultBool(Tarvoni::ChangeFontStyleEx(pdf, style));
}

}  // namespace

// Defined outside the unnamed namespace because the header declares these functions for other
// sources, while the methods themselves stay private to this one. The row's second entry, the host
// declaration, falls into the dots and is dropped.
#define TARVONI_MAIN_DEFINE_TEXT_WRAPPER(name, ...) \
  void* Wrapper_##name() { return EntryFunction(&name##Method); }
// Has to come after every method definition. A row whose method is absent stops the build here,
// but nothing compares a method's parameters with the declaration text in its row, so the two must
// be kept in step by hand.
TARVONI_MAIN_TEXT(TARVONI_MAIN_DEFINE_TEXT_WRAPPER)
#undef TARVONI_MAIN_DEFINE_TEXT_WRAPPER
