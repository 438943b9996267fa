// Wrappers of the raw-record and bitmap image insertion, image resolution,
// appearance rendering and formatted-text height methods of the main
// document class.
#include "classes/main/images/main_image_extras.h"

#include <cstdint>
#include <string>

#include "classes/records/images/image_object_records.h"
#include "classes/records/images/image_records.h"
#include "classes/main/main_class.h"
#include "classes/main/main_forwarding.h"
#include "classes/records/matrix_records.h"
#include "classes/record_fields.h"
#include "host/host_strings.h"
#include "tarvoni/api/pdf_render_types.h"

using Tarvoni::IPDF;

namespace {

// An image object read back from the document goes into the image file the
// program opened with CreateImage. Traced on the process-wide trace.
bool AddImageMethod(HostObject o, std::int32_t filter, std::int32_t flags, HostObject image) {
  // This method does by hand what MainCall does for the others: it begins the trace, logs the
  // arguments, fetches the engine and raises the error when there is none. The first flush comes
  // before the engine is used, so the arguments are out even if the call does not return.
  CallTrace trace;
  trace.Begin("AddImage", nullptr);
  trace.LogInt64(filter, "Filter");
  trace.LogInt64(flags, "Flags");
  trace.LogPointer(image, "p");
  trace.Flush();
  IPDF* pdf = DocumentEngine(o);
  if (!pdf) {
    RaiseNotInitializedFunction(o);
    return false;
  }
  // Any nonzero value from the engine counts as true here.
  const bool result = Tarvoni::AddImage(pdf, filter, flags, GetImageEngineRecord(image)) != 0;
  trace.LogBool(result, "Result");
  trace.Flush();
  return result;
}

std::int32_t InsertRawImageExMethod(HostObject o, double x, double y, double w, double h, HostObject image) {
  MainCall call(o, "zjInsertRawImageEx");
  // Labels and values are matched by position, so both lists must have the same length and order.
  TraceValues(call.trace, {"x", "y", "w", "h"}, x, y, w, h);
  call.trace.LogPointer(image, "image");
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  // Checked after the engine, so a missing engine is dealt with first when both are absent. The
  // method ends with 0 and no traced result.
  if (!image) {
    RaiseNilObjectException("image is nil");
    return 0;
  }
  Tarvoni::TPDFRawImage record{};
  // An image object that cannot be converted gives a traced -1 without an engine call, which
  // differs from the 0 returned for a nil image or a missing engine.
  if (!RawImageToEngine(image, &record)) return call.ResultInt(-1);
  return call.ResultInt(Tarvoni::InsertRawImageEx(pdf, x, y, w, h, &record));
}

// The address is the program's own: the engine reads the bitmap's size from
// its header there.
std::int32_t InsertBMPFromBufferMethod(HostObject o, double x, double y, double w, double h, std::intptr_t buffer) {
  MainCall call(o, "InsertBMPFromBuffer");
  TraceValues(call.trace, {"PosX", "PosY", "ScaleWidth", "ScaleHeight"}, x, y, w, h);
  call.trace.LogInt64(buffer, "Buffer");
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  // The address is passed on unchecked and 0 becomes a null pointer. The memory has to stay valid
  // for the whole call.
  return call.ResultInt(Tarvoni::InsertBMPFromBuffer(pdf, x, y, w, h, reinterpret_cast<const void*>(buffer)));
}

std::int32_t InsertBMPFromHandleMethod(HostObject o, double x, double y, double w, double h, std::intptr_t bitmap) {
  MainCall call(o, "InsertBMPFromHandle");
  TraceValues(call.trace, {"PosX", "PosY", "ScaleWidth", "ScaleHeight"}, x, y, w, h);
  call.trace.LogInt64(bitmap, "hBitmap");
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  // The cast changes only the sign interpretation, not the bits of the handle. Nothing in this
  // method deletes the bitmap, so the program still has to do that.
  return call.ResultInt(Tarvoni::InsertBMPFromHandle(pdf, x, y, w, h, static_cast<std::uintptr_t>(bitmap)));
}

bool ReadImageResolutionExBlockMethod(HostObject o, HostMemoryBlock buffer, std::int32_t index, std::int32_t* resX,
                                 std::int32_t* resY) {
  MainCall call(o, "ReadImageResolutionExM");
  call.trace.LogMemoryBlock(buffer, "Buffer");
  call.trace.LogInt64(index, "Index");
  // Cleared before the engine is checked, so that an early return leaves zeros and not old values
  // in the caller's variables. Either pointer may be null.
  if (resX) *resX = 0;
  if (resY) *resY = 0;
  IPDF* pdf = call.Engine();
  if (!pdf) return false;
  HostLockedData data;
  data.LockMemoryBlock(buffer, 0, 0);
  // A block the engine cannot address as one buffer is not handed over.
  const std::uint32_t size = data.length > 0 && data.length <= 0x7FFFFFFF ? std::uint32_t(data.length) : 0;
  std::int32_t x = 0, y = 0;
  const std::int32_t result = Tarvoni::ReadImageResolutionEx(pdf, size ? data.data : nullptr, size,
                                                             static_cast<std::uint32_t>(index), &x, &y);
  // Stored whatever the result says; values the engine did not set are still 0.
  if (resX) *resX = x;
  if (resY) *resY = y;
  call.trace.LogInt64(x, "ResX");
  call.trace.LogInt64(y, "ResY");
  return call.ResultBool(result);
}

std::int32_t RenderAnnotOrFieldMethod(HostObject o, std::uint32_t handle, bool isAnnot, std::int32_t state,
                                      HostObject matrix, std::int32_t flags, std::int32_t pixFmt, std::int32_t filter,
                                      HostObject* out) {
  // The variable is emptied before anything can fail.
  if (out) ReleaseField(*out);
  MainCall call(o, "RenderAnnotOrField");
  call.trace.LogUInt64(handle, "Handle");
  call.trace.LogBool(isAnnot, "IsAnnot");
  call.trace.LogInt64(state, "State");
  call.trace.LogPointer(matrix, "Matrix");
  TraceValues(call.trace, {"Flags", "PixFmt", "Filter"}, flags, pixFmt, filter);
  IPDF* pdf = call.Engine();
  if (!pdf) return 0;
  // The engine call takes the address of the matrix's first field and so treats the record as a
  // plain array, which makes the field order matter. A nil matrix is passed as null.
  const Tarvoni::TPDFMatrix* m = matrix ? HostMatrixRecord(matrix) : nullptr;
  Tarvoni::TPDFBitmap record{};
  const std::int32_t result =
      Tarvoni::RenderAnnotOrField(pdf, static_cast<std::int32_t>(handle), isAnnot, state,
                                  m ? &m->a : nullptr, static_cast<std::uint32_t>(flags), pixFmt, filter, &record);
  // Here 0 means success, unlike in the boolean methods, and only then is a bitmap object made.
  // The method also returns 0 without an engine, but the out variable is then empty.
  if (result == 0 && out) {
    // The initializer is positional and has height and stride before width, so it must follow the
    // field order of EngineBitmap.
    const EngineBitmap bitmap{record.StructSize, record.Buffer, record.BufSize, record.DestX,
                              record.DestY,      record.Height, record.Stride,  record.Width};
    *out = MakeHostBitmap(&bitmap);
  }
  call.trace.LogPointer(out ? *out : nullptr, "out");
  return call.ResultInt(result);
}

// ----------------------------------------------------------- text height

// Formatted text reads a backslash as the start of a command: a literal one
// is doubled.
template <class Char>
std::basic_string<Char> EscapeBackslashes(const Char* text) {
  std::basic_string<Char> escaped;
  // Null text gives an empty string. The text C:\new has six characters and comes out as C:\\new
  // with seven.
  for (; text && *text; ++text) {
    escaped += *text;
    if (*text == Char('\\')) escaped += *text;
  }
  return escaped;
}

void SetTextWide(HostObject object, bool wide) {
  // The flag belongs to the document and keeps the value of the latest call, so both the wide and
  // the Ansi methods set it. Without instance data nothing happens.
  if (DocumentInstanceData* data = DocumentData(object)) data->lastTextWide = wide;
}

// Width < 0 selects the plain height (the text's own width).
double TextHeight(HostObject o, const char* traceName, bool wide, const double* width, std::int32_t align,
                  HostString text) {
  MainCall call(o, traceName);
  // A null pointer, not a negative number, marks the methods without a width; a negative width is
  // traced and handed to the engine's Ex function like any other.
  if (width) call.trace.LogDouble(*width, "Width");
  call.trace.LogInt64(align, "Align");
  call.trace.LogString(text, "aText");
  IPDF* pdf = call.Engine();
  if (!pdf || !call.TextsHaveEncoding({text})) return 0.0;
  // The methods that hand UTF-16 to the engine say so, so that the missing
  // glyphs are reported as UTF-16 codes.
  SetTextWide(o, wide);
  HostStringConverter converter;
  converter.Attach(text);
  double height = 0.0;
  if (wide) {
    // Escaping comes after the conversion and makes a new string. It must stay alive through the
    // engine call, because units points into it.
    const std::u16string escaped = EscapeBackslashes(reinterpret_cast<const char16_t*>(converter.UTF16()));
    const auto* units = reinterpret_cast<const std::uint16_t*>(escaped.c_str());
    height = width ? Tarvoni::GetFTextHeightExW(pdf, *width, align, units) : Tarvoni::GetFTextHeightW(pdf, align, units);
  } else {
    // The same steps on single bytes, for the engine functions that take Ansi text.
    const std::string escaped = EscapeBackslashes(converter.Ansi());
    height = width ? Tarvoni::GetFTextHeightExA(pdf, *width, align, escaped.c_str())
                   : Tarvoni::GetFTextHeightA(pdf, align, escaped.c_str());
  }
  return call.ResultDouble(height);
}

double GetTextHeightMethod(HostObject o, std::int32_t align, HostString text) {
  return TextHeight(o, "GetTextHeightW", true, nullptr, align, text);
}
double GetTextHeightAnsiMethod(HostObject o, std::int32_t align, HostString text) {
  return TextHeight(o, "GetTextHeightA", false, nullptr, align, text);
}
double GetTextHeightExMethod(HostObject o, double width, std::int32_t align, HostString text) {
  // The address of the parameter is enough, as TextHeight reads it only before it returns.
  return TextHeight(o, "GetTextHeightExW", true, &width, align, text);
}
double GetTextHeightExAnsiMethod(HostObject o, double width, std::int32_t align, HostString text) {
  return TextHeight(o, "GetTextHeightExA", false, &width, align, text);
}

}  // namespace

// For a row named N this defines Wrapper_N, which returns the address of NMethod, so the functions
// above must keep the Method suffix.
#define TARVONI_MAIN_DEFINE_IMAGE_EXTRA_WRAPPER(name, ...) \
  void* Wrapper_##name() { return EntryFunction(&name##Method); }
TARVONI_MAIN_IMAGE_EXTRAS(TARVONI_MAIN_DEFINE_IMAGE_EXTRA_WRAPPER)
#undef TARVONI_MAIN_DEFINE_IMAGE_EXTRA_WRAPPER
