/*
 * Small helpers for writing PDF text and reading fonts: splitting style suffixes off font names,
 * escaping literal strings, formatting numbers, decoding name-table strings and packing colours.
 * They share no state and can be called in any order. Results go into caller buffers, a new
 * malloc'd block, or a CString that adopts the decoded units. Packed RGB has red in the lowest
 * byte, while packed CMYK has black there.
 */
#include "foundation/drv_textutil.h"

#include <cstdlib>
#include <cstring>

#include "foundation/drv_color.h"
#include "foundation/drv_exception.h"
#include "foundation/drv_string.h"

namespace DOCDRV {

namespace {

// One less than the 128 bytes of the output buffer, which leaves room for the terminator.
constexpr std::uint32_t kMaxFontName = 127;

bool StartsWith(const char* text, std::uint32_t length, const char* prefix) noexcept {
  std::size_t n = std::strlen(prefix);
  return length >= n && std::memcmp(text, prefix, n) == 0;
}

// Number of leading units to drop as font-subset prefixes (groups of six
// characters and "+", each followed by at least two more units).
template <class T>
std::uint32_t SubsetPrefixLength(const T* text, std::uint32_t n) noexcept {
  // Only the position of "+" is tested, not the six characters before it. "ABCDEF+Arial" has n =
  // 12, so one group fits and 7 is returned; a second would need n above 15.
  std::uint32_t k = 0;
  while (n > 7 * k + 8 && text[7 * k + 6] == '+') ++k;
  return 7 * k;
}

inline std::uint32_t ColorByte(double x) noexcept {
  double v = x * 255.0;
  // Written as a negated test so that NaN also gives 0. The final cast truncates: 0.5 gives 127.5
  // and so 127.
  if (!(v > 0.0)) return 0;
  if (v >= 255.0) return 255;
  return static_cast<std::uint32_t>(v);
}

} // namespace

int ParseFontStyleSuffix(const char* name, std::uint32_t n, char* out, std::uint32_t* style) noexcept {
  if (!name) {
    if (out) out[0] = 0;
    return 0;
  }
  if (n > 7 && name[6] == '+') {
    name += 7;
    n -= 7;
  }
  if (n > kMaxFontName) n = kMaxFontName;
  // The comma is looked for in the whole zero-terminated name: the length
  // only limits the copy of a name without style suffix.
  if (const char* comma = std::strchr(name, ',')) {
    const std::size_t position = static_cast<std::size_t>(comma - name);
    const auto a = static_cast<std::uint32_t>(position < kMaxFontName ? position : kMaxFontName);
    const char* suffix = comma + 1;
    // Sixteen characters are enough for the longest suffix, and StartsWith compares nothing beyond
    // them.
    const auto rest = static_cast<std::uint32_t>(strnlen(suffix, 16));
    std::uint32_t bits = 0;
    // "BoldItalic" must be tested before "Bold", which is a prefix of it. The bits are ORed in, so
    // the caller has to initialise *style. "ABCDEF+Arial,Bold" gives out = "Arial" and adds
    // fsBold; an unknown suffix adds nothing but still returns 1.
    if (StartsWith(suffix, rest, "BoldItalic")) bits = fsBold | fsItalic;
    else if (StartsWith(suffix, rest, "Italic")) bits = fsItalic;
    else if (StartsWith(suffix, rest, "Bold")) bits = fsBold;
    if (style) *style |= bits;
    if (out) {
      std::memcpy(out, name, a);
      out[a] = 0;
    }
    return 1;
  }
  if (out) {
    std::memcpy(out, name, n);
    out[n] = 0;
  }
  return std::memchr(name, ' ', n) ? 1 : 0;
}

char* EscapeLiteralString(const void* bytes, std::uint32_t* count, bool parentheses) noexcept {
  if (!count) return nullptr;
  std::uint32_t n = bytes ? *count : 0;
  // Worst case: two output bytes for each input byte, two parentheses and the terminator.
  auto* out = static_cast<char*>(std::malloc(2 * static_cast<std::size_t>(n) + 3));
  if (!out) return nullptr;
  const auto* p = static_cast<const unsigned char*>(bytes);
  std::uint32_t w = 0;
  // Empty input yields "()" even when no parentheses were asked for.
  if (parentheses || n == 0) out[w++] = '(';
  for (std::uint32_t i = 0; i < n; ++i) {
    const char esc = LiteralStringEscape(p[i]);
    if (esc) {
      out[w++] = '\\';
      out[w++] = esc;
    } else {
      out[w++] = static_cast<char>(p[i]);
    }
  }
  if (parentheses || n == 0) out[w++] = ')';
  out[w] = 0;
  *count = w;
  return out;
}

int FormatDecimal(char* field, std::uint32_t value, int minDigits) noexcept {
  if (!field) return 0;
  int pos = 9, digits = 0;
  // Digits are written from index 9 leftwards. With 42 and minDigits 5, '4' and '2' land at 8 and
  // 9, zeros at 5 to 7, and the result is 2. Cells further left stay untouched and no terminator
  // is written. Zero has no significant digit, so it shows only through minDigits.
  while (value && pos >= 0) {
    field[pos--] = static_cast<char>('0' + value % 10);
    value /= 10;
    ++digits;
  }
  if (minDigits > 10) minDigits = 10;
  for (int filled = digits; filled < minDigits; ++filled) field[pos--] = '0';
  return digits;
}

std::int32_t DecodeFontNameString(std::uint16_t languageId, const std::uint8_t* bytes, std::uint32_t n,
                                  CString& target) {
  if (n == 0 || !bytes) return 0;
  if (languageId != 0 || bytes[0] == 0) {
    // An odd last byte is ignored.
    std::uint32_t units = n / 2;
    auto* buf = static_cast<std::uint16_t*>(std::malloc((static_cast<std::size_t>(units) + 1) * 2));
    if (!buf) throw CDrvException(E_OUT_OF_MEMORY);
    for (std::uint32_t i = 0; i < units; ++i) buf[i] = static_cast<std::uint16_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
    std::uint32_t skip = SubsetPrefixLength(buf, units);
    // The ranges can overlap, hence memmove.
    if (skip) std::memmove(buf, buf + skip, (units - skip) * 2);
    units -= skip;
    buf[units] = 0;
    void* p = buf;
    // The result stays UTF-16 even for pure ASCII, unlike text set through SetUnicode.
    target.Adopt(&p, units, CString::kUnicode);
    return 0;
  }
  std::uint32_t skip = SubsetPrefixLength(bytes, n);
  bytes += skip;
  n -= skip;
  auto* buf = static_cast<std::uint16_t*>(std::malloc((static_cast<std::size_t>(n) + 1) * 2));
  if (!buf) return E_OUT_OF_MEMORY;
  // Latin-1 codes equal the first 256 Unicode code points, so widening is the whole conversion.
  for (std::uint32_t i = 0; i < n; ++i) buf[i] = bytes[i];
  buf[n] = 0;
  void* p = buf;
  target.Adopt(&p, n, CString::kUnicode);
  return 0;
}

std::uint32_t ColorValueToPacked(const double* v, std::int32_t count, std::int32_t target) noexcept {
  if (!v || target < 0 || target > 2) return 0;
  switch (count) {
    case 1: {
      std::uint32_t g = ColorByte(v[0]);
      if (target == csDeviceRGB) return g | g << 8 | g << 16;
      // Gray becomes black ink alone: only the low byte is filled, with the inverted value.
      if (target == csDeviceCMYK) return ColorByte(1.0 - v[0]);
      return g;
    }
    case 3: {
      if (target == csDeviceRGB) return ColorByte(v[0]) | ColorByte(v[1]) << 8 | ColorByte(v[2]) << 16;
      if (target == csDeviceCMYK) {
        std::uint32_t c = ColorByte(1.0 - v[0]), m = ColorByte(1.0 - v[1]), y = ColorByte(1.0 - v[2]);
        // The ink common to all three moves into black. For (0.5, 0, 0), c = 127 and m = y = 255,
        // so k = 127 and the result has c = 0, m = y = 128.
        std::uint32_t k = c < m ? (c < y ? c : y) : (m < y ? m : y);
        return (c - k) << 24 | (m - k) << 16 | (y - k) << 8 | k;
      }
      // The weights add up to 256 and 128 rounds the division, so white stays 255.
      return (ColorByte(v[0]) * 77 + 128 + ColorByte(v[1]) * 151 + ColorByte(v[2]) * 28) / 256;
    }
    case 4: {
      if (target == csDeviceCMYK)
        return ColorByte(v[0]) << 24 | ColorByte(v[1]) << 16 | ColorByte(v[2]) << 8 | ColorByte(v[3]);
      std::uint32_t rgb = CMYKToRGB(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]),
                                    static_cast<float>(v[3]));
      if (target == csDeviceRGB) return rgb;
      return ((rgb & 0xFF) * 77 + 128 + ((rgb >> 8) & 0xFF) * 151 + ((rgb >> 16) & 0xFF) * 28) / 256;
    }
    default:
      return 0;
  }
}

std::uint32_t DarkenPackedColor(std::uint32_t color, std::uint32_t amount) noexcept {
  std::uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    std::uint32_t b = (color >> shift) & 0xFF;
    // Working byte by byte keeps a borrow out of the neighbouring component: 0x00102030 lowered by
    // 0x18 gives 0x00000818.
    b = b > amount ? b - amount : 0;
    out |= b << shift;
  }
  return out;
}

} // namespace DOCDRV
