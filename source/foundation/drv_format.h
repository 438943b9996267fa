#pragma once

#include <cstdarg>
#include <cstdint>
#include <ctime>

namespace DOCDRV {

// The engine's formatted output, through which the PDF syntax is written.
// limit is the address of the last byte the formatter may write: text stops
// before it, the terminating 0 may land on it. Returns the bytes written
// without the terminator, which is always added.
//
// Conversions: %d %u (32-bit), %l (zero-padded to the precision), %x %X
// (precision digits), %f (at most 5 decimals, no trailing zeros, no leading
// 0), %s, %R (object number and generation as "n g R"), %n (name, escaped),
// %a (WinAnsi name, escaped bytes through PDFDocEncoding), %N (UTF-16 name
// as escaped UTF-8), %S (UTF-16 text as WinAnsi bytes), %% and "%.p" with
// one digit p (precision of %x %X %l for the rest of the call; decimals of
// the next %f).
std::int32_t FormatStrV(char* dest, char* limit, const char* format, va_list args);
std::int32_t FormatStr(char* dest, char* limit, const char* format, ...);

// The number form of "%.pf" with p = decimals (0 to 9), without the
// formatter: the same bytes, for writers of many numbers. At most 22 bytes,
// no terminator; returns the count.
std::int32_t FixedToStr(char* dest, double value, std::int32_t decimals);

// The %f number form, but always with an integer part ("0.5").
std::int32_t FloatToStr(char* dest, double value);

// localtime of t into out (may be null) and the offset east of UTC in
// seconds; 1 on success, 0 (out zeroed, offset 0) when t cannot be converted.
std::int32_t GetLocalTime(struct tm* out, std::time_t t, std::int32_t& offset);

// Writes the XMP date of a local time and its UTC offset (seconds), at most
// 26 bytes with the terminator.
void FormatXMPDate(const struct tm& time, std::int32_t offset, char* dest);

// True when the path can be stat'ed; otherwise false with errno reset to 0.
bool FileExists(const char* path);

} // namespace DOCDRV
