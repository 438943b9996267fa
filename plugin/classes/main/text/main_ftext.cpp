// Wrappers of the formatted-text methods of the main document class. Text
// comes as UTF-16 (no suffix), Windows Latin-1 ("Ansi"), the string's
// stored bytes ("Direct") or glyph arrays; the engine reads each up to its
// first zero.
#include <cstdint>
#include <string>

#include "classes/class_records.h"
#include "classes/main/main_class.h"
#include "classes/main/main_frame.h"
#include "classes/main/text/main_ftext.h"
#include "classes/main/text/text_arguments.h"
#include "host/host_arrays.h"
#include "host/host_strings.h"

using Tarvoni::IPDF;

namespace {

// Notes in the document's instance data whether the latest text was 16-bit or 8-bit; an object
// without that data is passed over. The callers set it before they enter the engine, so it already
// holds while the engine works.
void SetTextWide(HostObject object, bool wide) {
  if (DocumentInstanceData* data = DocumentData(object)) data->lastTextWide = wide;
}

// The forms of a text argument, each handed to `write` with the engine and
// the zero-terminated text; -1 when the checks before the engine failed.
template <class WriteW>
std::int32_t Unicode(MainCall& call, HostObject object, HostString text, WriteW&& write) {
  // The -1 stands apart from the engine's own 0, and Done treats the two differently.
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({text})) return -1;
  HostStringConverter converter;
  converter.Attach(text);
  // Set only once the checks have passed: a refused text leaves the earlier value standing.
  SetTextWide(object, true);
  // The text comes from a converter local to this function, so `write` has to use the pointer at
  // once and must not keep it.
  return write(pdf, converter.UTF16());
}

// Works like Unicode, with the same encoding check, but hands over 8-bit text and records the
// document's last text as narrow.
template <class WriteA>
std::int32_t Ansi(MainCall& call, HostObject object, HostString text, WriteA&& write) {
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({text})) return -1;
  HostStringConverter converter;
  converter.Attach(text);
  SetTextWide(object, false);
  return write(pdf, converter.Ansi());
}

// Skips the encoding check of the other string forms, because the stored bytes are passed on
// without conversion.
template <class WriteA>
std::int32_t Direct(MainCall& call, HostObject object, HostString text, WriteA&& write) {
  IPDF* pdf = call.Engine();
  if (!pdf) return -1;
  // The copy has to outlive the call below, and c_str() supplies the closing zero. Bytes 41 00 42
  // therefore arrive as the one character 41, since the engine stops at the first zero.
  const std::string bytes = DirectBytes(text);
  SetTextWide(object, false);
  return write(pdf, bytes.c_str());
}

// `write` receives both pointer types, but just one of them is set: the 16-bit one when `wide` is
// true, the 8-bit one otherwise. The lambda must use the one that matches the flag it passed.
template <class Write>
std::int32_t Glyphs(MainCall& call, HostObject object, HostArray glyphs, bool wide, Write&& write) {
  IPDF* pdf = call.Engine();
  if (!pdf) return -1;
  GlyphCodes codes(glyphs, wide);
  // An array that could not be turned into codes ends here, before the flag changes and before the
  // engine is called.
  if (!codes.ok) return -1;
  SetTextWide(object, wide);
  if (wide) {
    // An empty array becomes an empty text, a pointer to a single zero, so the engine does not get
    // a null pointer. The narrow form uses "" for the same purpose.
    static const std::uint16_t kEmptyW = 0;
    return write(pdf, codes.count ? codes.Wide() : &kEmptyW, static_cast<const char*>(nullptr));
  }
  return write(pdf, static_cast<const std::uint16_t*>(nullptr), codes.count ? codes.Narrow() : "");
}

// Turns the result of the text helpers into the host's Boolean. -1 returns false without going
// through ResultBool, as the engine was not reached; 0 and 1 are engine results and are passed to
// it.
bool Done(MainCall& call, std::int32_t rc) { return rc < 0 ? false : call.ResultBool(rc); }

// ------------------------------------------------------------ WriteFText

void TraceAlign(MainCall& call, std::int32_t align) { call.trace.LogInt64(align, "Align"); }

// Sets the pattern of the writers below: trace the arguments, let a helper check and convert the
// text, and have the lambda make the engine call. The arguments are traced first, so a refused
// call still shows them. Capturing by reference works because the helper runs the lambda before it
// returns.
bool WriteFTextMethod(HostObject object, std::int32_t align, HostString text) {
  MainCall call(object, "WriteFTextW");
  TraceAlign(call, align);
  call.trace.LogString(text, "aText");
  return Done(call, Unicode(call, object, text, [&](IPDF* pdf, const std::uint16_t* t) {
                return Tarvoni::WriteFTextW(pdf, align, t);
              }));
}

bool WriteFTextAnsiMethod(HostObject object, std::int32_t align, HostString text) {
  MainCall call(object, "WriteFTextA");
  TraceAlign(call, align);
  call.trace.LogString(text, "aText");
  return Done(call, Ansi(call, object, text, [&](IPDF* pdf, const char* t) {
                return Tarvoni::WriteFTextA(pdf, align, t);
              }));
}

// Uses the same engine function as the Ansi form; what differs is how the bytes are obtained and
// the name in the trace.
bool WriteFTextDirectMethod(HostObject object, std::int32_t align, HostString text) {
  MainCall call(object, "WriteFTextADirect");
  TraceAlign(call, align);
  call.trace.LogString(text, "aText");
  return Done(call, Direct(call, object, text, [&](IPDF* pdf, const char* t) {
                return Tarvoni::WriteFTextA(pdf, align, t);
              }));
}

// Glyph codes take the same engine function as UTF-16 text, so a code of 0 inside the array ends
// the text early.
bool WriteFTextArrayMethod(HostObject object, std::int32_t align, HostArray glyphs) {
  MainCall call(object, "WriteFTextArrayW");
  TraceAlign(call, align);
  call.trace.LogIntegerArray(glyphs, kGlyphArrayLabel);
  return Done(call, Glyphs(call, object, glyphs, true, [&](IPDF* pdf, const std::uint16_t* w, const char*) {
                return Tarvoni::WriteFTextW(pdf, align, w);
              }));
}

// The 16-bit parameter is left unnamed because it is null when `wide` is false.
bool WriteFTextArrayDirectMethod(HostObject object, std::int32_t align, HostArray glyphs) {
  MainCall call(object, "WriteFTextArrayA");
  TraceAlign(call, align);
  call.trace.LogIntegerArray(glyphs, kGlyphArrayLabel);
  return Done(call, Glyphs(call, object, glyphs, false, [&](IPDF* pdf, const std::uint16_t*, const char* a) {
                return Tarvoni::WriteFTextA(pdf, align, a);
              }));
}

// ---------------------------------------------------------- WriteFTextEx

struct TBox {
  // Groups the box for TraceBox only; the engine calls take the four values one by one.
  double x, y, w, h;
};

// Logs in the order of the host declaration, box first and alignment last, so the trace reads like
// the call.
void TraceBox(MainCall& call, const TBox& b, std::int32_t align) {
  call.trace.LogDouble(b.x, "PosX");
  call.trace.LogDouble(b.y, "PosY");
  call.trace.LogDouble(b.w, "Width");
  call.trace.LogDouble(b.h, "Height");
  TraceAlign(call, align);
}

// Differs from WriteFText only in passing the caller's box to the engine along with the alignment.
bool WriteFTextExMethod(HostObject object, double x, double y, double w, double h, std::int32_t align,
                        HostString text) {
  MainCall call(object, "WriteFTextExW");
  TraceBox(call, {x, y, w, h}, align);
  call.trace.LogString(text, "aText");
  return Done(call, Unicode(call, object, text, [&](IPDF* pdf, const std::uint16_t* t) {
                return Tarvoni::WriteFTextExW(pdf, x, y, w, h, align, t);
              }));
}

bool WriteFTextExAnsiMethod(HostObject object, double x, double y, double w, double h, std::int32_t align,
                            HostString text) {
  MainCall call(object, "WriteFTextExA");
  TraceBox(call, {x, y, w, h}, align);
  call.trace.LogString(text, "aText");
  return Done(call, Ansi(call, object, text, [&](IPDF* pdf, const char* t) {
                return Tarvoni::WriteFTextExA(pdf, x, y, w, h, align, t);
              }));
}

// As in WriteFTextDirect, the bytes reach the 8-bit engine function without an encoding check.
bool WriteFTextExDirectMethod(HostObject object, double x, double y, double w, double h, std::int32_t align,
                              HostString text) {
  MainCall call(object, "WriteFTextExADirect");
  TraceBox(call, {x, y, w, h}, align);
  call.trace.LogString(text, "aText");
  return Done(call, Direct(call, object, text, [&](IPDF* pdf, const char* t) {
                return Tarvoni::WriteFTextExA(pdf, x, y, w, h, align, t);
              }));
}

bool WriteFTextExArrayMethod(HostObject object, double x, double y, double w, double h, std::int32_t align,
                             HostArray glyphs) {
  MainCall call(object, "WriteFTextExArrayW");
  TraceBox(call, {x, y, w, h}, align);
  call.trace.LogIntegerArray(glyphs, kGlyphArrayLabel);
  return Done(call, Glyphs(call, object, glyphs, true, [&](IPDF* pdf, const std::uint16_t* t, const char*) {
                return Tarvoni::WriteFTextExW(pdf, x, y, w, h, align, t);
              }));
}

// The `false` given to Glyphs and the use of the char pointer belong together: changing one alone
// would pass null to the engine.
bool WriteFTextExArrayDirectMethod(HostObject object, double x, double y, double w, double h, std::int32_t align,
                                   HostArray glyphs) {
  MainCall call(object, "WriteFTextExArrayA");
  TraceBox(call, {x, y, w, h}, align);
  call.trace.LogIntegerArray(glyphs, kGlyphArrayLabel);
  return Done(call, Glyphs(call, object, glyphs, false, [&](IPDF* pdf, const std::uint16_t*, const char* t) {
                return Tarvoni::WriteFTextExA(pdf, x, y, w, h, align, t);
              }));
}

// -------------------------------------------------------- GetFTextHeight

template <class Measure>
double Height(MainCall& call, HostObject object, HostString text, bool wide, Measure&& measure) {
  // A failed check gives 0.0, so the caller cannot tell it from a negative engine result, which
  // also ends as 0.0.
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({text})) return 0.0;
  HostStringConverter converter;
  converter.Attach(text);
  // Measuring changes the document's flag just as writing does.
  SetTextWide(object, wide);
  // Only the form that is needed gets converted, and the other pointer is null, so the lambda has
  // to read the one that matches `wide`.
  const double height = wide ? measure(pdf, converter.UTF16(), nullptr) : measure(pdf, nullptr, converter.Ansi());
  // Negative results are cut to zero: -1.0 becomes 0.0, while 12.5 stays 12.5.
  return call.ResultDouble(height < 0 ? 0.0 : height);
}

double GetFTextHeightMethod(HostObject object, std::int32_t align, HostString text) {
  MainCall call(object, "GetFTextHeightW");
  TraceAlign(call, align);
  call.trace.LogString(text, "aText");
  return Height(call, object, text, true, [&](IPDF* pdf, const std::uint16_t* w, const char*) {
    return Tarvoni::GetFTextHeightW(pdf, align, w);
  });
}

double GetFTextHeightAnsiMethod(HostObject object, std::int32_t align, HostString text) {
  MainCall call(object, "GetFTextHeightA");
  TraceAlign(call, align);
  call.trace.LogString(text, "aText");
  return Height(call, object, text, false, [&](IPDF* pdf, const std::uint16_t*, const char* a) {
    return Tarvoni::GetFTextHeightA(pdf, align, a);
  });
}

// Passes the caller's width to the engine; GetFTextHeight has no width to give.
double GetFTextHeightExMethod(HostObject object, double width, std::int32_t align, HostString text) {
  MainCall call(object, "GetFTextHeightExW");
  call.trace.LogDouble(width, "Width");
  TraceAlign(call, align);
  call.trace.LogString(text, "aText");
  return Height(call, object, text, true, [&](IPDF* pdf, const std::uint16_t* w, const char*) {
    return Tarvoni::GetFTextHeightExW(pdf, width, align, w);
  });
}

double GetFTextHeightExAnsiMethod(HostObject object, double width, std::int32_t align, HostString text) {
  MainCall call(object, "GetFTextHeightExA");
  call.trace.LogDouble(width, "Width");
  TraceAlign(call, align);
  call.trace.LogString(text, "aText");
  return Height(call, object, text, false, [&](IPDF* pdf, const std::uint16_t*, const char* a) {
    return Tarvoni::GetFTextHeightExA(pdf, width, align, a);
  });
}

}  // namespace

// The array forms need their own identifiers here because EntryFunction takes the address of one
// function per row.
#define TARVONI_MAIN_DEFINE_FTEXT_WRAPPER(name, ...) \
  void* Wrapper_##name() { return EntryFunction(&name##Method); }
TARVONI_MAIN_FTEXT(TARVONI_MAIN_DEFINE_FTEXT_WRAPPER)
#undef TARVONI_MAIN_DEFINE_FTEXT_WRAPPER
