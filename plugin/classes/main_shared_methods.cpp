/*
 * Provides the members that work without an open document: packing and unpacking colours,
 * splitting font styles, recognising password errors, multiplying matrices and measuring a space.
 * The functions reach the host through one static table, whose rows pair an entry pointer with the
 * declaration text the host sees. Two accessors at the end hand out that table and its length. The
 * functions share no state, so they can be called in any order. Members that are not built yet
 * still have rows, and raise the missing-function exception when called.
 */
#include "classes/main_shared_methods.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "classes/matrix_records.h"
#include "classes/missing_function.h"
#include "host/call_trace.h"
#include "host/host_string_builder.h"
#include "tarvoni/api/engine_info_helpers.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/fonts/pdf_ifont.h"

// The string is built whether or not tracing is on; only the logging depends on what Begin
// returns. The length comes from strlen, so the engine's version text has to be non-null and
// zero-terminated.
HostString TarvoniVersionGetter() {
  const char* version = Tarvoni::GetTarvoniVersion();
  CallTrace trace;
  if (trace.Begin("GetTarvoniVersion", nullptr)) {
    trace.LogText(version, "Result");
    trace.Flush();
  }
  return BuildHostString(version, std::int64_t(std::strlen(version)), HostEncoding::ASCII);
}

namespace {

using U32 = std::uint32_t;

// Cuts a component to its low eight bits so that it cannot spill into its neighbours when shifted.
// Values wrap rather than clamp: 256 becomes 0 and -1 becomes 255.
U32 Byte(std::int32_t v) { return U32(v) & 0xFF; }

// Colours: RGB and Lab keep their first value in the low byte, CMYK its
// first in the high byte.
std::int32_t RGB(std::int32_t r, std::int32_t g, std::int32_t b) {
  // RGB(255, 128, 0) gives 0xFF | 0x8000 = 0x80FF, which is 33023.
  return std::int32_t(Byte(r) | (Byte(g) << 8) | (Byte(b) << 16));
}
// Negative a and b values survive as two's complement bytes. LAB(50, -10, 20) packs to 0x14F632,
// and AofLAB turns the byte 0xF6 back into -10 through its int8 cast.
std::int32_t LAB(std::int32_t l, std::int32_t a, std::int32_t b) { return RGB(l, a, b); }
// The result is unsigned because a first value of 128 or more sets bit 31: CMYK(255, 0, 0, 0) is
// 0xFF000000, which would be negative as a signed integer.
U32 CMYK(std::int32_t c, std::int32_t m, std::int32_t y, std::int32_t k) {
  return (Byte(c) << 24) | (Byte(m) << 16) | (Byte(y) << 8) | Byte(k);
}
std::int32_t RofRGB(std::int32_t v) { return std::int32_t(U32(v) & 0xFF); }
std::int32_t GofRGB(std::int32_t v) { return std::int32_t((U32(v) >> 8) & 0xFF); }
std::int32_t BofRGB(std::int32_t v) { return std::int32_t((U32(v) >> 16) & 0xFF); }
std::int32_t LofLAB(std::int32_t v) { return std::int32_t(U32(v) & 0xFF); }
// a and b are signed bytes.
std::int32_t AofLAB(std::int32_t v) { return static_cast<std::int8_t>((U32(v) >> 8) & 0xFF); }
std::int32_t BofLAB(std::int32_t v) { return static_cast<std::int8_t>((U32(v) >> 16) & 0xFF); }
std::int32_t CofCMYK(U32 v) { return std::int32_t(v >> 24); }
std::int32_t MofCMYK(U32 v) { return std::int32_t((v >> 16) & 0xFF); }
std::int32_t YofCMYK(U32 v) { return std::int32_t((v >> 8) & 0xFF); }
std::int32_t KofCMYK(U32 v) { return std::int32_t(v & 0xFF); }

// Font styles: the width class from bit 8, the weight from bit 20. The
// width mask is the engine's own (&hD2FF0), which leaves some bits out.
std::int32_t WidthFromStyle(std::int32_t s) { return std::int32_t((U32(s) & 0xD2FF0u) >> 8); }
// The mask keeps ten bits, so weights up to 1023 fit. A weight of 700 is stored as 0x2BC00000 and
// comes back as 700.
std::int32_t WeightFromStyle(std::int32_t s) { return std::int32_t((U32(s) & 0x3FF00000u) >> 20); }
// Shifts without masking, so the result holds only the width bits and has to be combined with the
// rest of a style by the caller. Widths 1 to 15 come back unchanged from WidthFromStyle; 16 lands
// on bit 12, which that mask leaves out, and reads as 0.
std::int32_t WidthToStyle(std::int32_t s) { return std::int32_t(U32(s) << 8); }
std::int32_t WeightToStyle(std::int32_t s) { return std::int32_t(U32(s) << 20); }

// The engine's four password failures: need a password, wrong open
// password, wrong owner password, wrong password.
bool IsWrongPwd(std::int32_t errCode) {
  // The codes are negative as the host sees them, from -1073742005 to -1073742002. Compared as
  // unsigned values they form one unbroken range with both ends included.
  const U32 code = U32(errCode);
  return code >= 0xBFFFFF4Bu && code <= 0xBFFFFF4Eu;
}

bool MultiplyMatrix(HostObject m1, HostObject m2, HostObject newMatrix) {
  CallTrace trace;
  trace.Begin("MultiplyMatrix", nullptr);
  trace.LogPointer(m1, "m1");
  trace.LogPointer(m2, "m2");
  trace.LogPointer(newMatrix, "nm");
  // The third record is the target of the product. The return value only says whether the engine
  // reported success, any non-zero result counting as true.
  const bool result =
      Tarvoni::MultiplyMatrix(HostMatrixRecord(m1), HostMatrixRecord(m2), HostMatrixRecord(newMatrix)) != 0;
  trace.LogBool(result, "Result");
  trace.Flush();
  return result;
}

// IFont is a font handle as the engine hands them out. The width is the
// font's stored space width times the single-precision size and the
// single-precision thousandth, multiplied out in extended precision.
double GetSpaceWidth(std::intptr_t font, double fontSize) {
  CallTrace trace;
  trace.Begin("zjfntGetSpaceWidth", nullptr);
  trace.LogDouble(fontSize, "f");
  double result = 0;
  // A zero handle skips the calculation and gives 0, which is still logged. Any other value is
  // used as a pointer straight away, so it must be a font that is still alive in the engine.
  if (const auto* f = reinterpret_cast<const DRV_FONT::IFont*>(font)) {
    const long double factor = static_cast<long double>(static_cast<float>(fontSize)) *
                               static_cast<long double>(0.001f);
    // The stored width (whole thousandths) is what the font gives for a
    // size of 1000.
    const long stored = std::lround(f->GetSpaceWidth(1000.0));
    // For a stored width of 278 and a size of 12 this gives about 3.33600016 and not 3.336,
    // because 0.001f lies slightly above one thousandth.
    result = static_cast<double>(static_cast<long double>(stored) * factor);
  }
  trace.LogDouble(result, "Result");
  trace.Flush();
  return result;
}

// Members told with the font, text and colour methods, not built here.
HostString TranslateRawCode(std::intptr_t, HostString, double*, bool*, double, double, double) {
  return MissingFunction<HostString>("TranslateRawCode");
}
HostString TranslateString(std::intptr_t, HostString, std::int32_t) {
  return MissingFunction<HostString>("TranslateString");
}
// The table declares this as a second TranslateString that takes a stack, so the exception uses
// that name too.
HostString TranslateStack(HostObject, std::int32_t) { return MissingFunction<HostString>("TranslateString"); }
bool BuildFamilyNameAndStyle(std::intptr_t, HostString*, std::int32_t*) {
  return MissingFunction<bool>("BuildFamilyNameAndStyle");
}
std::int32_t ConvColor(HostArray, std::int32_t, std::int32_t) { return MissingFunction<std::int32_t>("ConvColor"); }

OMBRmethodDefinition Row(void* function, const char* declaration) {
  return {function, nullptr, declaration, kFlagConsoleSafe, 0, nullptr};
}

// The pointer in a row carries no type the compiler could check against the text, so both have to
// be changed together. A byref double in the declaration is a double* in the function, and a
// UInt32 is a U32.
OMBRmethodDefinition gSharedMethods[] = {
    Row(EntryFunction(&TarvoniVersionGetter), "GetTarvoniVersion as String"),
    Row(EntryFunction(&TranslateRawCode),
        "TranslateRawCode(IFont as integer, text as string, byref Width as double, byref Decoded as boolean, "
        "CharSpacing as double, WordSpacing as double, TextScale as double) as string"),
    Row(EntryFunction(&TranslateString), "TranslateString(IFont as integer, text as string, flags as integer) as string"),
    Row(EntryFunction(&TranslateStack), "TranslateString(stack as TarvoniStackZVK, flags as integer) as string"),
    Row(EntryFunction(&BuildFamilyNameAndStyle),
        "BuildFamilyNameAndStyle(IFont as integer, byref name as string, byref style as integer) as boolean"),
    Row(EntryFunction(&WidthFromStyle), "WidthFromStyle(s as integer) as integer"),
    Row(EntryFunction(&WeightFromStyle), "WeightFromStyle(s as integer) as integer"),
    Row(EntryFunction(&WidthToStyle), "WidthToStyle(s as integer) as integer"),
    Row(EntryFunction(&WeightToStyle), "WeightToStyle(s as integer) as integer"),
    Row(EntryFunction(&IsWrongPwd), "IsWrongPwd(errCode as integer) as boolean"),
    Row(EntryFunction(&ConvColor),
        "ConvColor(Colors() as double, SourceColorSpaceHandle as integer, DestColorSpace as integer) as Integer"),
    Row(EntryFunction(&GetSpaceWidth), "GetSpaceWidth(IFont as integer, FontSize as double) as double"),
    Row(EntryFunction(&MultiplyMatrix),
        "MultiplyMatrix(M1 as TarvoniMatrixZVK, M2 as TarvoniMatrixZVK, NewMatrix as TarvoniMatrixZVK) as boolean"),
    Row(EntryFunction(&RGB), "RGB(R as integer, G as integer, B as integer) as integer"),
    Row(EntryFunction(&LAB), "LAB(L as integer, A as integer, B as integer) as integer"),
    Row(EntryFunction(&CMYK), "CMYK(C as integer, M as integer, Y as integer, K as integer) as UInt32"),
    Row(EntryFunction(&RofRGB), "RofRGB(RGB as integer) as integer"),
    Row(EntryFunction(&GofRGB), "GofRGB(RGB as integer) as integer"),
    Row(EntryFunction(&BofRGB), "BofRGB(RGB as integer) as integer"),
    Row(EntryFunction(&LofLAB), "LofLAB(LAB as integer) as integer"),
    Row(EntryFunction(&AofLAB), "AofLAB(LAB as integer) as integer"),
    Row(EntryFunction(&BofLAB), "BofLAB(LAB as integer) as integer"),
    Row(EntryFunction(&CofCMYK), "CofCMYK(CMYK as UInt32) as integer"),
    Row(EntryFunction(&MofCMYK), "MofCMYK(CMYK as UInt32) as integer"),
    Row(EntryFunction(&YofCMYK), "YofCMYK(CMYK as UInt32) as integer"),
    Row(EntryFunction(&KofCMYK), "KofCMYK(CMYK as UInt32) as integer"),
};

}  // namespace

OMBRmethodDefinition* MainClassSharedMethods() { return gSharedMethods; }
// Taken from the array itself, so a new row is counted without another edit.
HostWord MainClassSharedMethodCount() { return HostWord(sizeof gSharedMethods / sizeof gSharedMethods[0]); }
