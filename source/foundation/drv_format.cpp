#include "foundation/drv_format.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/drv_codetables.h"
#include "foundation/drv_unicode.h"
#include "foundation/drv_utf8.h"

namespace DOCDRV {

namespace {

constexpr std::uint32_t kPowersOfTen[10] = {1,      10,      100,      1000,      10000,
                                           100000, 1000000, 10000000, 100000000, 1000000000};

// Writes the decimal digits of v into buf (no terminator); returns the count.
int UnsignedDigits(char* buf, std::uint32_t v) {
  char tmp[10];
  int n = 0;
  do {
    tmp[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v);
  for (int i = 0; i < n; ++i) buf[i] = tmp[n - 1 - i];
  return n;
}

int SignedDigits(char* buf, std::int32_t v) {
  if (v >= 0) return UnsignedDigits(buf, static_cast<std::uint32_t>(v));
  buf[0] = '-';
  return 1 + UnsignedDigits(buf + 1, 0u - static_cast<std::uint32_t>(v));
}

// The fraction: C in decimal with its leading 1 replaced by "." and without
// trailing zeros (nothing at all when only the point would remain).
int FractionDigits(char* buf, std::uint32_t c) {
  int n = UnsignedDigits(buf, c);
  buf[0] = '.';
  while (n > 1 && buf[n - 1] == '0') --n;
  return n == 1 ? 0 : n;
}

// Values of magnitude 2^31 or more do not fit the number form's 32-bit
// integer part; they are written as the whole number nearest to them, so a
// file's 3000000000 is written back as such. Beyond 2^63 (no value a file
// means) they are held at the largest whole number below it. NaN is 0.
bool IsOutsideNumberForm(double v) { return !std::isnan(v) && (v >= 2147483648.0 || v <= -2147483648.0); }

int WholeNumberForm(char* buf, double v) {
  constexpr double kLargest = 9223372036854774784.0;  // the largest double below 2^63
  double whole = std::nearbyint(std::fabs(v));
  if (!(whole <= kLargest)) whole = kLargest;
  std::uint64_t magnitude = static_cast<std::uint64_t>(whole);
  int len = 0;
  if (v < 0) buf[len++] = '-';
  char tmp[20];
  int n = 0;
  do {
    tmp[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude);
  while (n) buf[len++] = tmp[--n];
  return len;
}

// The %f form with scale e = 10^p; returns the bytes written into buf (at
// most 22).
// C of the number form: between e and 2e, C - e is the fraction in units of
// 1/e, halves rounded away from zero. It is defined by extended-precision
// arithmetic on the value moved one unit away from zero; plain doubles give
// the same C unless the scaled fraction lies within their error of a half,
// and only then is the extended arithmetic done.
std::uint32_t ScaledFraction(double value, std::int32_t n, bool negative, std::uint32_t e) {
  const double fraction = std::fabs(value - n);  // exact
  const double scaled = fraction * e + 0.5;
  const double whole = std::floor(scaled);
  const double margin = (std::fabs(value) + 2.0) * e * 0x1p-48;
  if (scaled - whole > margin && whole + 1.0 - scaled > margin) return e + static_cast<std::uint32_t>(whole);
  long double y = negative ? static_cast<long double>(value) - 1.0L : static_cast<long double>(value) + 1.0L;
  return static_cast<std::uint32_t>(std::fabs(static_cast<long double>(e) * (y - n)) + 0.5L);
}

int NumberForm(char* buf, double value, std::uint32_t e) {
  if (std::isnan(value)) value = 0.0;
  if (IsOutsideNumberForm(value)) return WholeNumberForm(buf, value);
  auto n = static_cast<std::int32_t>(value);
  bool negative = value < 0; // negative zero counts as zero
  auto c = ScaledFraction(value, n, negative, e);
  std::uint32_t magnitude = n < 0 ? 0u - static_cast<std::uint32_t>(n) : static_cast<std::uint32_t>(n);
  int len = 0;
  if (c == 2 * e) {
    // The fraction rounds up to a whole unit.
    if (negative) buf[len++] = '-';
    return len + UnsignedDigits(buf + len, magnitude + 1);
  }
  if (n != 0) {
    if (negative) buf[len++] = '-';
    len += UnsignedDigits(buf + len, magnitude);
    if (c != e) len += FractionDigits(buf + len, c);
    return len;
  }
  if (c == e) {
    buf[len++] = '0';
    return len;
  }
  if (negative) buf[len++] = '-';
  return len + FractionDigits(buf + len, c);
}

inline bool IsNameDelimiter(std::uint8_t b) {
  switch (b) {
    case '(': case ')': case '<': case '>': case '[': case ']':
    case '{': case '}': case '/': case '%': case '#':
      return true;
    default:
      return false;
  }
}

const char kUpperHex[] = "0123456789ABCDEF";
const char kLowerHex[] = "0123456789abcdef";

// Output cursor of one formatter call.
struct COut {
  char* pos;
  char* limit;

  // Writes a whole text, or nothing when it would reach the limit.
  bool Text(const char* s, int n) {
    if (pos + n >= limit) return false;
    std::memcpy(pos, s, static_cast<std::size_t>(n));
    pos += n;
    return true;
  }
  // Writes one name byte, escaped when needed.
  void NameByte(std::uint8_t b, bool escape, std::uint8_t shown) {
    if (!escape) {
      if (pos < limit) *pos++ = static_cast<char>(shown);
      return;
    }
    if (pos + 3 < limit) {
      *pos++ = '#';
      *pos++ = kUpperHex[shown >> 4];
      *pos++ = kUpperHex[shown & 15];
    }
  }
};

} // namespace

std::int32_t FormatStrV(char* dest, char* limit, const char* format, va_list args) {
  COut out{dest, limit};
  int precision = 2;
  std::uint32_t floatScale = 100000;
  bool pendingPercent = false;
  char num[32];
  const char* f = format;
  while (*f && out.pos + 10 < out.limit) {
    char ch = *f++;
    if (ch != '%') {
      *out.pos++ = ch;
      continue;
    }
    char conv = *f;
    if (conv == 0) {
      *out.pos++ = '%';
      break;
    }
    ++f;
    if (conv == '.') {
      char digit = *f;
      if (digit >= '0' && digit <= '9') {
        precision = digit - '0';
        floatScale = kPowersOfTen[precision];
        ++f;
        conv = *f;
        if (conv == 0) break;
        ++f;
      } else {
        // Not a precision: the point and the character after it are plain
        // text (even a "%", which starts no conversion here), and the "%"
        // goes in front of the next conversion.
        *out.pos++ = '.';
        if (digit) {
          *out.pos++ = digit;
          ++f;
        }
        pendingPercent = true;
        continue;
      }
    }
    bool isConversion = std::strchr("duxXlfsRnaNS", conv) != nullptr;
    if (isConversion && pendingPercent) {
      *out.pos++ = '%';
      pendingPercent = false;
    }
    switch (conv) {
      case 'd': {
        int n = SignedDigits(num, va_arg(args, std::int32_t));
        if (!out.Text(num, n)) goto done;
        break;
      }
      case 'u': {
        int n = UnsignedDigits(num, va_arg(args, std::uint32_t));
        if (!out.Text(num, n)) goto done;
        break;
      }
      case 'l': {
        std::int32_t v = va_arg(args, std::int32_t);
        int n;
        if (v < 0) {
          n = SignedDigits(num, v);
        } else {
          char digits[12];
          int d = UnsignedDigits(digits, static_cast<std::uint32_t>(v));
          int pad = precision > d ? precision - d : 0;
          std::memset(num, '0', static_cast<std::size_t>(pad));
          std::memcpy(num + pad, digits, static_cast<std::size_t>(d));
          n = pad + d;
        }
        if (!out.Text(num, n)) goto done;
        break;
      }
      case 'x':
      case 'X': {
        std::uint32_t v = va_arg(args, std::uint32_t);
        const char* hex = conv == 'x' ? kLowerHex : kUpperHex;
        int n;
        if (precision == 0) {
          num[0] = num[1] = '0';
          n = 2;
        } else if (precision < 8) {
          n = precision;
          for (int k = 0; k < n; ++k) num[k] = hex[(v >> (4 * (n - 1 - k))) & 15];
        } else {
          n = precision;
          for (int k = 0; k < n; ++k) {
            int shift = 4 * (n - 1 - k);
            num[k] = shift >= 32 ? '0' : hex[(v >> shift) & 15];
          }
        }
        if (!out.Text(num, n)) goto done;
        break;
      }
      case 'f': {
        int n = NumberForm(num, va_arg(args, double), floatScale);
        floatScale = 100000;
        if (!out.Text(num, n)) goto done;
        break;
      }
      case 's': {
        const char* s = va_arg(args, const char*);
        if (!s) s = "NULL";
        while (*s && out.pos < out.limit) *out.pos++ = *s++;
        break;
      }
      case 'R': {
        std::int32_t obj = va_arg(args, std::int32_t);
        std::int32_t gen = va_arg(args, std::int32_t);
        int n = SignedDigits(num, obj);
        num[n++] = ' ';
        n += SignedDigits(num + n, gen);
        num[n++] = ' ';
        num[n++] = 'R';
        if (!out.Text(num, n)) goto done;
        break;
      }
      case 'n':
      case 'a': {
        const char* s = va_arg(args, const char*);
        if (!s) {
          out.Text("NULL", 4);
          break;
        }
        auto* p = reinterpret_cast<const std::uint8_t*>(s);
        if (*p && out.pos < out.limit) *out.pos++ = static_cast<char>(*p++);
        else if (*p) break;
        for (; *p; ++p) {
          std::uint8_t b = *p;
          bool escape = b <= 0x20 || IsNameDelimiter(b) || b > 0x80;
          std::uint8_t shown = escape && conv == 'a' ? WinAnsiToPDFDoc[b] : b;
          out.NameByte(b, escape, shown);
          if (out.pos >= out.limit) break;
        }
        break;
      }
      case 'N': {
        const std::uint16_t* u = va_arg(args, const std::uint16_t*);
        if (!u) {
          out.Text("NULL", 4);
          break;
        }
        std::uint32_t count = 0;
        while (u[count]) ++count;
        char utf8[256];
        std::uint32_t n = EncodeUTF8(u, count, utf8, 255);
        for (std::uint32_t k = 0; k < n && out.pos < out.limit; ++k) {
          std::uint8_t b = static_cast<std::uint8_t>(utf8[k]);
          out.NameByte(b, b <= 0x20 || IsNameDelimiter(b), b);
        }
        break;
      }
      case 'S': {
        const std::uint16_t* u = va_arg(args, const std::uint16_t*);
        if (!u) {
          out.Text("NULL", 4);
          break;
        }
        for (; *u && out.pos < out.limit; ++u) *out.pos++ = static_cast<char>(UnicodeToWinAnsiByte(*u));
        break;
      }
      default:
        // Not a conversion: the character itself, no argument.
        *out.pos++ = conv;
        break;
    }
  }
done:
  *out.pos = 0;
  return static_cast<std::int32_t>(out.pos - dest);
}

std::int32_t FormatStr(char* dest, char* limit, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::int32_t n = FormatStrV(dest, limit, format, args);
  va_end(args);
  return n;
}

std::int32_t FixedToStr(char* dest, double value, std::int32_t decimals) {
  if (decimals < 0) decimals = 0;
  if (decimals > 9) decimals = 9;
  return NumberForm(dest, value, kPowersOfTen[decimals]);
}

std::int32_t FloatToStr(char* dest, double value) {
  if (std::isnan(value)) value = 0.0;
  if (IsOutsideNumberForm(value)) {
    const int whole = WholeNumberForm(dest, value);
    dest[whole] = 0;
    return whole;
  }
  int len = 0;
  if (value < 0) dest[len++] = '-';
  auto n = static_cast<std::int32_t>(value);
  double whole;
  double fraction = std::modf(value, &whole);
  fraction = value < 0 ? fraction - 1.0 : fraction + 1.0;
  auto c = static_cast<std::uint32_t>(std::fabs(static_cast<long double>(fraction) * 100000.0L) + 0.5L);
  std::int64_t magnitude = n < 0 ? -static_cast<std::int64_t>(n) : n;
  if (c == 200000) {
    magnitude += 1;
    len += UnsignedDigits(dest + len, static_cast<std::uint32_t>(magnitude));
  } else {
    len += UnsignedDigits(dest + len, static_cast<std::uint32_t>(magnitude));
    len += FractionDigits(dest + len, c);
  }
  dest[len] = 0;
  return len;
}

std::int32_t GetLocalTime(struct tm* out, std::time_t t, std::int32_t& offset) {
  struct tm local;
  struct tm utc;
  if (!localtime_r(&t, &local) || !gmtime_r(&t, &utc)) {
    if (out) std::memset(out, 0, sizeof(*out));
    offset = 0;
    return 0;
  }
  if (out) *out = local;
  // gmtime's broken-down time says "no summer time"; mktime would then read
  // it as standard time and the offset would be an hour short all summer.
  // Letting mktime decide gives the true offset from UTC at that moment.
  utc.tm_isdst = -1;
  offset = static_cast<std::int32_t>(t - std::mktime(&utc));
  return 1;
}

void FormatXMPDate(const struct tm& time, std::int32_t offset, char* dest) {
  int h = offset / 3600;
  int m = (offset - 3600 * h) / 60;
  int year = time.tm_year + 1900, month = time.tm_mon + 1;
  // Wide enough for any field values; a real date takes at most 25 bytes.
  char text[96];
  if (offset == 0) {
    std::snprintf(text, sizeof(text), "%04d-%02d-%02dT%02d:%02d:%02dZ", year, month, time.tm_mday, time.tm_hour,
                  time.tm_min, time.tm_sec);
  } else {
    std::snprintf(text, sizeof(text), "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", year, month, time.tm_mday,
                  time.tm_hour, time.tm_min, time.tm_sec, offset > 0 ? '+' : '-', h < 0 ? -h : h,
                  m < 0 ? -m : m);
  }
  std::size_t n = std::strlen(text);
  if (n > 25) n = 25;
  std::memcpy(dest, text, n);
  dest[n] = 0;
}

bool FileExists(const char* path) {
  struct stat st;
  if (path && ::stat(path, &st) == 0) return true;
  errno = 0;
  return false;
}

} // namespace DOCDRV
