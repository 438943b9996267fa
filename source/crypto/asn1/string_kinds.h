#pragma once
// Conversion of text between the encodings that certificate and container
// strings arrive in: ISO-2022-JP, Shift_JIS, EUC-JP, UCS-2 (big-endian, the
// BMPString form) and UTF-8 (one to three octets, the Basic Multilingual
// Plane). Japanese characters go through the engine's JIS X 0208 table.

#include <cstddef>
#include <cstdint>
#include <limits>

#include "crypto/asn1/der.h"

namespace DOCDRV {

enum UconvKind : int {
  kUconvIso2022Jp = 1,
  kUconvShiftJis = 2,
  kUconvEucJp = 3,
  kUconvUcs2 = 4,
  kUconvUtf8 = 5,
};

// Converts length octets of source text from one kind to another into out
// (replacing its contents); at most capacity octets are written, and a
// character that does not fit ends the conversion early without an error
// (in ISO-2022-JP its escape sequence may already be written). ISO-2022-JP
// output starts in ASCII and adds no return to ASCII at the end. Shift_JIS
// reaches EUC-JP and ISO-2022-JP by arithmetic on the JIS X 0208 code, and
// UCS-2 and UTF-8 through the JIS X 0208 table (U+30FB where it has no
// character); Unicode reaches the Japanese kinds through the reverse table,
// where a code point of U+0080-U+0451, U+2000-U+9FA0 or U+FF01-U+FFE5
// without a JIS character gives code 0. ISO-2022-JP and EUC-JP text converts
// character by character (JisTextConvert, EucTextConvert). Returns the
// octets written, or -1: a kind outside 1-5 ("bad parameter"), a malformed
// source ("bad UTF8 code", "bad JIS code", "unsupported code") or a code
// point outside those ranges ("unknown code"); module 114.
int UconvConvert(int from, int to, const std::uint8_t* source, std::size_t length, Bytes* out,
                 std::size_t capacity = std::numeric_limits<std::size_t>::max());

// The UTF-8 form (one to three octets) of a UCS-2 code unit; the octet count.
std::size_t Utf8FromUnit(std::uint16_t unit, std::uint8_t out[3]);

// The JIS X 0208 code (row << 8 | cell) of two Shift_JIS octets.
std::uint16_t SjisToJisCode(std::uint8_t lead, std::uint8_t trail);

}  // namespace DOCDRV
