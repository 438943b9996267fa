#pragma once

// Small readers of parsed entries shared by the navigation imports. They
// never raise on a value of the wrong type: navigation objects of an import
// file are optional, and a damaged one is skipped rather than failing the
// whole import.

#include <cstdint>
#include <cstring>

#include "foundation/drv_color.h"
#include "tarvoni/reader/pdf_parsed_obj.h"

namespace Tarvoni {
namespace NavImport {

inline bool KeyIs(const CPDFParsedObj* entry, const char* key) {
  const std::size_t n = std::strlen(key);
  return entry->Key && entry->KeyLength() == n && std::memcmp(entry->Key, key, n) == 0;
}

// A resolved value of the type, or null.
inline CPDFParsedDict* AsDict(CPDFParsedObj* value) {
  return value && IsDictLike(value->Type()) ? static_cast<CPDFParsedDict*>(value) : nullptr;
}
inline CPDFParsedArray* AsArray(CPDFParsedObj* value) {
  return value && value->Type() == potArray ? static_cast<CPDFParsedArray*>(value) : nullptr;
}
inline const char* AsName(CPDFParsedObj* value) {
  return value && value->Type() == potName ? static_cast<CPDFParsedName*>(value)->Text : nullptr;
}
inline bool NameIs(CPDFParsedObj* value, const char* name) {
  const char* text = AsName(value);
  return text && std::strcmp(text, name) == 0;
}
inline bool IsNumber(const CPDFParsedObj* value) {
  return value && (value->Type() == potInteger || value->Type() == potReal);
}
inline double AsNumber(const CPDFParsedObj* value) {
  if (!value) return 0;
  if (value->Type() == potInteger) return static_cast<const CPDFParsedInt*>(value)->Value;
  if (value->Type() == potReal) return static_cast<const CPDFParsedReal*>(value)->Value;
  return 0;
}
// A number as an integer, the fraction dropped and clamped to 32 bits.
inline std::int32_t AsInt(const CPDFParsedObj* value) {
  const double v = AsNumber(value);
  if (!(v > -2147483648.0)) return INT32_MIN;
  if (!(v < 2147483647.0)) return INT32_MAX;
  return static_cast<std::int32_t>(v);
}
inline bool AsBool(const CPDFParsedObj* value, bool fallback) {
  return value && value->Type() == potBool ? static_cast<const CPDFParsedBool*>(value)->Value != 0 : fallback;
}
// The elements of an array, or of a run of numbers, as a count.
inline std::int32_t ElementCount(CPDFParsedObj* value) {
  if (!value) return 0;
  if (value->Type() == potIntArray) return static_cast<std::int32_t>(static_cast<CPDFParsedIntArray*>(value)->Count);
  if (value->Type() == potRealArray) return static_cast<std::int32_t>(static_cast<CPDFParsedRealArray*>(value)->Count);
  std::int32_t n = 0;
  if (CPDFParsedArray* a = AsArray(value))
    for (CPDFParsedObj* e = a->First; e; e = e->Next) ++n;
  return n;
}

} // namespace NavImport
} // namespace Tarvoni

namespace Tarvoni {
namespace NavImport {

// Up to `maximum` numbers of a resolved numeric array (a plain array or a
// run), elements that are no numbers read as 0; the count read.
inline std::int32_t ReadNumbers(CPDFParsedObj* value, float* out, std::int32_t maximum) {
  if (!value) return 0;
  std::int32_t n = 0;
  if (value->Type() == potIntArray) {
    auto* run = static_cast<CPDFParsedIntArray*>(value);
    for (std::uint32_t i = 0; i < run->Count && n < maximum; ++i) out[n++] = static_cast<float>(run->Data[i]);
    return n;
  }
  if (value->Type() == potRealArray) {
    auto* run = static_cast<CPDFParsedRealArray*>(value);
    for (std::uint32_t i = 0; i < run->Count && n < maximum; ++i) out[n++] = run->Data[i];
    return n;
  }
  CPDFParsedArray* array = AsArray(value);
  for (CPDFParsedObj* e = array ? array->First : nullptr; e && n < maximum; e = e->Next) {
    if (e->Type() == potIntArray || e->Type() == potRealArray) n += ReadNumbers(e, out + n, maximum - n);
    else out[n++] = static_cast<float>(AsNumber(e));
  }
  return n;
}

// A colour component as a byte: a thousandth above the value, times 255,
// truncated toward zero, so 0.5 gives 127 and a component written back as
// byte / 255 reads as the same byte. Values beyond 0..1 are held at the
// ends rather than wrapped into an unrelated byte.
inline std::uint32_t ColorComponentByte(float v) {
  if (!(v > 0)) return 0;
  if (v >= 1) return 255;
  const float scaled = (v + 0.001f) * 255.0f;
  return scaled >= 255.0f ? 255u : static_cast<std::uint32_t>(scaled);
}

// A colour array (at most four components are read) as a packed colour:
// one component grey, three RGB, four CMYK; false for any other count.
inline bool ReadPackedColor(CPDFParsedObj* value, DOCDRV::TPackedColor& color) {
  float c[4] = {0, 0, 0, 0};
  switch (ReadNumbers(value, c, 4)) {
    case 1: color = {ColorComponentByte(c[0]), DOCDRV::csDeviceGray}; return true;
    case 3:
      color = {ColorComponentByte(c[0]) | ColorComponentByte(c[1]) << 8 | ColorComponentByte(c[2]) << 16,
               DOCDRV::csDeviceRGB};
      return true;
    case 4:
      color = {ColorComponentByte(c[0]) << 24 | ColorComponentByte(c[1]) << 16 | ColorComponentByte(c[2]) << 8 |
                   ColorComponentByte(c[3]),
               DOCDRV::csDeviceCMYK};
      return true;
    default: return false;
  }
}

// A number into a member that records that the file gave it; false for
// any other value.
inline bool ReadGivenNumber(CPDFParsedObj* value, float& out, bool& given) {
  if (!IsNumber(value)) return false;
  out = static_cast<float>(AsNumber(value));
  return given = true;
}

// The count of numbers of a resolved array (plain or a run) that holds
// numbers only; -1 for any other value.
inline std::int32_t NumberCount(CPDFParsedObj* value) {
  if (value && (value->Type() == potIntArray || value->Type() == potRealArray)) return ElementCount(value);
  CPDFParsedArray* array = AsArray(value);
  if (!array) return -1;
  std::int32_t n = 0;
  for (CPDFParsedObj* e = array->First; e; e = e->Next) {
    if (IsNumber(e)) ++n;
    else if (e->Type() == potIntArray || e->Type() == potRealArray) n += ElementCount(e);
    else return -1;
  }
  return n;
}

} // namespace NavImport
} // namespace Tarvoni
