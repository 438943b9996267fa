#include "classes/main/main_shared_methods.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "classes/records/matrix_records.h"
#include "classes/content/stack_records.h"
#include "host/call_trace.h"
#include "host/host_arrays.h"
#include "host/host_entries.h"
#include "host/host_string_builder.h"
#include "host/plugin_memory.h"
#include "tarvoni/api/engine_font_records.h"
#include "tarvoni/api/engine_info_helpers.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/fonts/pdf_ifont.h"

// The version query is not traced: hosts ask for it freely (the shared
// property, about boxes), and it would fill the process-wide trace.
HostString TarvoniVersionGetter() {
  const char* version = Tarvoni::GetTarvoniVersion();
  return BuildHostString(version, std::int64_t(std::strlen(version)), HostEncoding::ASCII);
}

namespace {

using U32 = std::uint32_t;

U32 Byte(std::int32_t v) { return U32(v) & 0xFF; }

// Colours: RGB and Lab keep their first value in the low byte, CMYK its
// first in the high byte.
std::int32_t RGB(std::int32_t r, std::int32_t g, std::int32_t b) {
  return std::int32_t(Byte(r) | (Byte(g) << 8) | (Byte(b) << 16));
}
std::int32_t LAB(std::int32_t l, std::int32_t a, std::int32_t b) { return RGB(l, a, b); }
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
std::int32_t WeightFromStyle(std::int32_t s) { return std::int32_t((U32(s) & 0x3FF00000u) >> 20); }
std::int32_t WidthToStyle(std::int32_t s) { return std::int32_t(U32(s) << 8); }
std::int32_t WeightToStyle(std::int32_t s) { return std::int32_t(U32(s) << 20); }

// The engine's four password failures: need a password, wrong open
// password, wrong owner password, wrong password.
bool IsWrongPwd(std::int32_t errCode) {
  const U32 code = U32(errCode);
  return code >= 0xBFFFFF4Bu && code <= 0xBFFFFF4Eu;
}

bool MultiplyMatrix(HostObject m1, HostObject m2, HostObject newMatrix) {
  CallTrace trace;
  trace.Begin("MultiplyMatrix", nullptr);
  trace.LogPointer(m1, "m1");
  trace.LogPointer(m2, "m2");
  trace.LogPointer(newMatrix, "nm");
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
  // Any other integer is no font: 0, as for no font.
  if (const auto* f = reinterpret_cast<const DRV_FONT::IFont*>(font); DRV_FONT::IFont::IsLive(f)) {
    const long double factor = static_cast<long double>(static_cast<float>(fontSize)) *
                               static_cast<long double>(0.001f);
    // The stored width (whole thousandths) is what the font gives for a
    // size of 1000.
    const long stored = std::lround(f->GetSpaceWidth(1000.0));
    result = static_cast<double>(static_cast<long double>(stored) * factor);
  }
  trace.LogDouble(result, "Result");
  trace.Flush();
  return result;
}

// The raw bytes of a host string as stored: character codes of a content
// stream, with no encoding conversion.
struct RawHostText {
  explicit RawHostText(HostString s) : string(s) {
    if (!s) return;
    host::OMBRLockString(s);
    bytes = reinterpret_cast<const std::uint8_t*>(HostStringRecordText(s));
    const std::int64_t n = HostStringRecordLength(s);
    length = n > 0 && n <= 0x7FFFFFFF ? static_cast<std::uint32_t>(n) : 0;
  }
  ~RawHostText() {
    if (string) host::OMBRUnlockString(string);
  }
  RawHostText(const RawHostText&) = delete;
  RawHostText& operator=(const RawHostText&) = delete;
  HostString string;
  const std::uint8_t* bytes = nullptr;
  std::uint32_t length = 0;
};

HostString UTF16HostString(const std::uint16_t* units, std::uint32_t count) {
  return BuildHostString(units, std::int64_t(count) * 2, HostEncoding::UTF16);
}

// The first character code of the text: its Unicode text, with its advance
// width and whether the font maps it to Unicode.
HostString TranslateRawCode(std::intptr_t font, HostString text, double* width, bool* decoded, double charSpacing,
                            double wordSpacing, double textScale) {
  CallTrace trace;
  const bool tracing = trace.Begin("zjfntTranslateRawCode", nullptr);
  if (tracing) {
    trace.LogPointer(reinterpret_cast<const void*>(font), "IFont");
    trace.LogString(text, "s");
    // The by-reference arguments as the caller hands them in.
    trace.LogDouble(width ? *width : 0.0, "Width");
    trace.LogBool(decoded && *decoded, "Decoded");
    trace.LogDouble(charSpacing, "CharSpacing");
    trace.LogDouble(wordSpacing, "WordSpacing");
    trace.LogDouble(textScale, "TextScale");
  }
  if (width) *width = 0.0;
  if (decoded) *decoded = false;
  RawHostText raw(text);
  const std::uint16_t* units = nullptr;
  std::uint32_t count = 0;
  double advance = 0.0;
  bool mapped = false;
  const std::int32_t used =
      Tarvoni::TranslateRawCode(reinterpret_cast<const void*>(font), raw.bytes, raw.length, &advance, &units, &count,
                                &mapped, static_cast<float>(charSpacing), static_cast<float>(wordSpacing),
                                static_cast<float>(textScale));
  if (width) *width = advance;
  if (decoded) *decoded = mapped;
  HostString result = UTF16HostString(units, used > 0 ? count : 0);
  if (tracing) {
    trace.LogDouble(advance, "Width");
    trace.LogBool(mapped, "Decoded");
    trace.LogString(result, "Result");
    trace.Flush();
  }
  return result;
}

// The Unicode text of a translation. Two UTF-16 units per byte hold most
// texts; the engine says how many the whole translation takes, so a text
// of longer ones (ligature codes of a ToUnicode map) is translated again
// into a buffer of that size instead of being cut short. Null when there
// is nothing.
template <class Translate>
HostString TranslatedText(std::uint64_t guess, Translate translate) {
  constexpr std::uint64_t kMaxUnits = 0x7FFFFFF;
  std::uint64_t capacity = std::min(guess, kMaxUnits);
  for (int pass = 0; pass < 2 && capacity > 0; ++pass) {
    auto* buffer = static_cast<std::uint16_t*>(PluginAlloc(std::int64_t(capacity) * 2 + 10));
    if (!buffer) return nullptr;
    const std::int32_t n = translate(buffer, static_cast<std::uint32_t>(capacity));
    if (n > 0 && (std::uint64_t(n) <= capacity || pass == 1 || std::uint64_t(n) > kMaxUnits)) {
      const auto units = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t(n), capacity));
      HostString text = UTF16HostString(buffer, units);
      PluginFree(buffer);
      return text;
    }
    PluginFree(buffer);
    if (n <= 0) return nullptr;
    capacity = std::uint64_t(n);
  }
  return nullptr;
}

// The whole raw text of a font as Unicode. The flags have no effect.
HostString TranslateString(std::intptr_t font, HostString text, std::int32_t flags) {
  CallTrace trace;
  const bool tracing = trace.Begin("zjfntTranslateString2", nullptr);
  if (tracing) {
    trace.LogPointer(reinterpret_cast<const void*>(font), "IFont");
    trace.LogString(text, "s");
    trace.LogInt64(flags, "flags");
  }
  RawHostText raw(text);
  HostString result = nullptr;
  if (raw.length) {
    result = TranslatedText(std::uint64_t(raw.length) * 2, [&](std::uint16_t* buffer, std::uint32_t capacity) {
      return Tarvoni::TranslateString2(reinterpret_cast<const void*>(font), raw.bytes, raw.length, buffer, capacity);
    });
  }
  if (!result) result = UTF16HostString(nullptr, 0);
  if (tracing) {
    trace.LogString(result, "Result");
    trace.Flush();
  }
  return result;
}

// The raw text of a stack object's record as Unicode. The flags have no effect.
HostString TranslateStack(HostObject stack, std::int32_t flags) {
  CallTrace trace;
  const bool tracing = trace.Begin("zjfntTranslateString", nullptr);
  if (tracing) {
    trace.LogPointer(stack, "s");
    trace.LogInt64(flags, "flags");
  }
  HostString result = nullptr;
  const Tarvoni::TPDFStack* record = HostStackRecord(stack);
  if (record && record->TextLen) {
    result = TranslatedText(std::uint64_t(record->TextLen) * 2, [&](std::uint16_t* buffer, std::uint32_t capacity) {
      return Tarvoni::TranslateString(record, buffer, capacity);
    });
  }
  if (!result) result = UTF16HostString(nullptr, 0);
  if (tracing) {
    trace.LogString(result, "Result");
    trace.Flush();
  }
  return result;
}

bool BuildFamilyNameAndStyle(std::intptr_t font, HostString* name, std::int32_t* style) {
  CallTrace trace;
  const bool tracing = trace.Begin("zjfntBuildFamilyNameAndStyle", nullptr);
  if (tracing) trace.LogPointer(reinterpret_cast<const void*>(font), "iFont");
  if (name && *name) {
    host::OMBRUnlockString(*name);
    *name = nullptr;
  }
  if (style) *style = 0;
  char buffer[Tarvoni::kFamilyNameBytes + 1] = {};
  std::uint32_t engineStyle = 0;
  const bool result =
      Tarvoni::BuildFamilyNameAndStyle(reinterpret_cast<const void*>(font), buffer, &engineStyle) != 0;
  if (result) {
    if (name) *name = BuildHostString(buffer, std::int64_t(std::strlen(buffer)), HostEncoding::WindowsLatin1);
    if (style) *style = static_cast<std::int32_t>(engineStyle);
  }
  if (tracing) {
    trace.LogString(name ? *name : nullptr, "name");
    trace.LogInt64(style ? *style : 0, "style");
    trace.LogBool(result, "Result");
    trace.Flush();
  }
  return result;
}

// Colour components converted into a packed device colour: the source is
// an engine colour-space object or, for none, the device space the count
// names. 0 for an empty array or a destination above 2.
std::int32_t ConvColor(HostArray colors, std::intptr_t sourceSpace, std::int32_t destination) {
  CallTrace trace;
  const bool tracing = trace.Begin("ConvColor", nullptr);
  if (tracing) {
    trace.LogDoubleArray(colors, "Colors");
    trace.LogInt64(sourceSpace, "ISourceCS");
    trace.LogInt64(destination, "DestCS");
  }
  std::int32_t result = 0;
  const std::int64_t last = HostDoubleArray::Count(colors);
  if (last >= 0 && last < 0x7FFFFFFF) {
    auto* values = static_cast<double*>(PluginAlloc((last + 1) * std::int64_t(sizeof(double))));
    if (values) {
      for (std::int64_t i = 0; i <= last; ++i) HostDoubleArray::Get(colors, i, &values[i]);
      result = static_cast<std::int32_t>(Tarvoni::ConvertColorComponents(
          values, static_cast<std::int32_t>(last + 1),
          reinterpret_cast<Tarvoni::IPDFColorSpace*>(sourceSpace), destination));
      PluginFree(values);
    }
  }
  if (tracing) {
    trace.LogInt64(result, "Result");
    trace.Flush();
  }
  return result;
}

OMBRmethodDefinition Row(void* function, const char* declaration) {
  return {function, nullptr, declaration, kFlagConsoleSafe, 0, nullptr};
}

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
HostWord MainClassSharedMethodCount() { return HostWord(sizeof gSharedMethods / sizeof gSharedMethods[0]); }
