#pragma once
// Japanese source text converted character by character: ISO-2022-JP text,
// whose shifts and escape sequences select ASCII, JIS X 0208 or half-width
// katakana, and EUC-JP text. JIS X 0208 characters reach Shift_JIS, EUC-JP
// and ISO-2022-JP by arithmetic on their codes, so a code point without a
// character passes through; UCS-2 and UTF-8 take them through the JIS X 0208
// table, where such a code point becomes U+30FB (KATAKANA MIDDLE DOT), the
// usual stand-in for a character that cannot be shown.

#include <cstddef>
#include <cstdint>

#include "crypto/asn1/der.h"

namespace DOCDRV {

// The two Shift_JIS octets of the JIS X 0208 code (j1, j2).
void JisToSjisChar(std::uint8_t j1, std::uint8_t j2, std::uint8_t sjis[2]);
// The UCS-2 code unit (big-endian) of the JIS X 0208 code (j1, j2): U+30FB
// for a code point without a character or past the table. 0, or -1 with
// "bad JIS code" (module 114) when an octet has its top bit set or the code
// lies before the table.
int JisToUcs2Char(std::uint8_t j1, std::uint8_t j2, std::uint8_t ucs2[2]);

// ISO-2022-JP (JisTextConvert) or EUC-JP (EucTextConvert) text converted
// to another kind of UconvKind into out, at most capacity octets. A
// character that does not fit, or a two-octet character cut off by the end
// of the text, ends the conversion with what was written. Returns the
// octets written, or -1 with the error word set (module 114) and out empty:
// a character the table or the destination cannot take ("bad JIS code"),
// or an EUC-JP octet that starts no character ("unsupported code").
int JisTextConvert(int to, const std::uint8_t* source, std::size_t length, Bytes* out,
                   std::size_t capacity);
int EucTextConvert(int to, const std::uint8_t* source, std::size_t length, Bytes* out,
                   std::size_t capacity);

}  // namespace DOCDRV
