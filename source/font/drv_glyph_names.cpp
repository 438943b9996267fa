/*
 * Translates between glyph names, character values and encoding positions using constant tables.
 * Lookups by name are binary searches that rely on the tables' byte order, while the lookup by
 * value has to scan. Names missing from the table may still be decoded from a stem or from hex
 * digits in the name. Nothing is allocated, and returned names point into the tables.
 */
#include "font/drv_glyph_names.h"

#include <cstring>

namespace DRV_FONT {

using namespace GlyphNameData;

namespace {

int CompareBytes(const char* a, const char* b, std::size_t bLen) noexcept {
  // Compares the C string a with the first bLen bytes of b, as unsigned bytes.
  for (std::size_t i = 0;; ++i) {
    unsigned ca = static_cast<unsigned char>(a[i]);
    // b counts as ending after bLen bytes, so a stem can be compared without copying it: "A.alt"
    // with bLen 1 equals "A", while "AE" sorts after it.
    unsigned cb = i < bLen ? static_cast<unsigned char>(b[i]) : 0u;
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
}

// Index of a name (its first len bytes) in the sorted table, -1 when absent.
int FindName(const char* name, std::size_t len) noexcept {
  int lo = 0, hi = kGlyphNameCount - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int c = CompareBytes(kNames[mid], name, len);
    if (c == 0) return mid;
    if (c < 0) lo = mid + 1; else hi = mid - 1;
  }
  return -1;
}

bool IsUpperHex(char c) noexcept { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

int UpperHexDigit(char c) noexcept { return c <= '9' ? c - '0' : c - 'A' + 10; }

std::size_t CountUpperHex(const char* p) noexcept {
  std::size_t n = 0;
  while (IsUpperHex(p[n])) ++n;
  return n;
}

std::uint16_t FourHex(const char* p) noexcept {
  return static_cast<std::uint16_t>(UpperHexDigit(p[0]) << 12 | UpperHexDigit(p[1]) << 8 | UpperHexDigit(p[2]) << 4 | UpperHexDigit(p[3]));
}

}  // namespace

std::uint16_t GlyphNameToUnicode(const char* name) noexcept {
  if (!name) return 0;
  std::size_t len = std::strlen(name);
  int idx = FindName(name, len);
  if (idx >= 0) return kUnicode[idx];
  // The search starts at the second character so that a leading dot, as in ".notdef", is no
  // suffix. A dot anywhere wins over an underscore.
  const char* cut = len > 1 ? std::strchr(name + 1, '.') : nullptr;
  if (!cut && len > 1) cut = std::strchr(name + 1, '_');
  if (cut) {
    std::size_t stem = static_cast<std::size_t>(cut - name);
    if (stem > 126) return 0;
    idx = FindName(name, stem);
    return idx >= 0 ? kUnicode[idx] : 0;
  }
  if (std::strncmp(name, "uni", 3) == 0) {
    std::size_t n = CountUpperHex(name + 3);
    // Several groups of four digits are accepted but the first one alone counts: "uni00410042"
    // gives 0x0041.
    if (n > 0 && n % 4 == 0) return FourHex(name + 3);
    return 0;
  }
  // Exactly four digits are required, as the result has 16 bits: "u0041" gives 0x41, "u1F600"
  // gives 0.
  if (name[0] == 'u' && CountUpperHex(name + 1) == 4) return FourHex(name + 1);
  return 0;
}

std::uint16_t GlyphNameToUnicodeExact(const char* name) noexcept {
  if (!name) return 0;
  std::size_t len = std::strlen(name);
  int idx = FindName(name, len);
  if (idx >= 0) return kUnicode[idx];
  // Unlike GlyphNameToUnicode, the uXXXX form is not decoded here.
  if (std::strncmp(name, "uni", 3) != 0) return 0;
  for (std::size_t i = 0; i < len && i < 127; ++i) {
    if (name[i] == '.' || name[i] == '_') return 0;
  }
  std::size_t n = CountUpperHex(name + 3);
  if (n > 0 && n % 4 == 0) return FourHex(name + 3);
  return 0;
}

const char* UnicodeToGlyphName(std::uint32_t value) noexcept {
  // kUnicode follows the order of the names, not of the values, so no binary search is possible.
  // When names share a value, the one nearest either end is returned.
  for (int i = 0, j = kGlyphNameCount - 1; i <= j; ++i, --j) {
    if (kUnicode[i] == value) return kNames[i];
    if (kUnicode[j] == value) return kNames[j];
  }
  return nullptr;
}

const char* StandardEncodingName(std::uint32_t code, std::uint16_t* index) noexcept {
  std::uint16_t idx = kStandardEncoding[code & 0xFF];
  if (index) *index = idx;
  // Index 0 means no name, so kNames[0] is never returned here.
  return idx ? kNames[idx] : nullptr;
}

const char* GlyphNameAt(std::uint32_t index) noexcept {
  return index < static_cast<std::uint32_t>(kGlyphNameCount) ? kNames[index] : nullptr;
}

const char* MacGlyphName(std::uint32_t index) noexcept {
  return index < static_cast<std::uint32_t>(kMacGlyphCount) ? kNames[kMacGlyphOrder[index]] : nullptr;
}

std::uint8_t DingbatsNameToCode(const char* name) noexcept {
  if (!name) return 0;
  int lo = 0, hi = kDingbatsCount - 1;
  std::size_t len = std::strlen(name);
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    // The full length is passed, so a suffixed name matches only if the table holds it whole.
    int c = CompareBytes(kDingbats[mid].Name, name, len);
    if (c == 0) return kDingbats[mid].Code;
    if (c < 0) lo = mid + 1; else hi = mid - 1;
  }
  return 0;
}

} // namespace DRV_FONT
