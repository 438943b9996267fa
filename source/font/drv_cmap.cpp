/*
 * Turns the byte codes of a text into CIDs, UTF-16 units and a total width. Two maps work together
 * in TextToUnicode: the encoding passed in splits off a code and gives its CID, then the map it is
 * called on looks up that CID's Unicode. The units collect in a TUnicodeArray, which owns its
 * buffer through realloc and free.
 */
#include "font/drv_cmap.h"

#include <cstdlib>
#include <cstring>

#include "font/drv_font_errors.h"
#include "font/drv_font_output.h"

namespace DRV_FONT {

TUnicodeArray::~TUnicodeArray() { std::free(Items); }

bool TUnicodeArray::GrowTo(std::uint32_t n) noexcept {
  if (n <= Capacity) return true;
  // At two bytes a unit this limit is 1 GiB, so the byte count below cannot wrap even where size_t
  // has 32 bits.
  if (n > 0x20000000u) return false;
  // Kept apart from Items because a failed realloc leaves the old block allocated; the array then
  // still owns its data.
  void* grown = std::realloc(Items, sizeof(std::uint16_t) * n);
  if (!grown) return false;
  Items = static_cast<std::uint16_t*>(grown);
  Capacity = n;
  return true;
}

void ICMap::WriteToUnicodeCMap(CFontOutput&) { Throw(DOCDRV::E_UNKNOWN_ERROR); }

// This base version takes the CID itself, cut to 16 bits, as the Unicode value; count is 1 even
// when units is null.
std::uint32_t ICMap::DecodeToUnicode(const std::uint8_t* bytes, std::int32_t length, ICMap& encoding,
                                     std::uint16_t* units, std::uint32_t& count) {
  std::uint32_t cid = 0;
  std::uint32_t used = encoding.DecodeCode(bytes, length, cid);
  if (units) units[0] = static_cast<std::uint16_t>(cid);
  count = 1;
  return used;
}

std::int32_t ICMap::TextToUnicode(const std::uint8_t* bytes, std::int32_t length, ICMap& encoding,
                                  TUnicodeArray& out, float& width, const float* widths,
                                  std::uint32_t widthCount, float defaultWidth, float wordSpacing) {
  width = 0.0f;
  if (length < 1) return 0;
  std::int32_t codes = 0;
  std::uint16_t units[32];
  while (length > 0) {
    std::uint32_t cid = 0;
    std::uint32_t n = encoding.DecodeCode(bytes, length, cid);
    if (n == 0) n = 1;
    // Word spacing goes by the code, not the CID: a two-byte 00 20 gets none.
    if (n == 1 && bytes[0] == 0x20) width += wordSpacing;
    width += (widths && cid < widthCount) ? widths[cid] : defaultWidth;
    std::uint32_t k = LookupUnicodeStr(cid, nullptr);
    if (k > 32) k = 32;
    LookupUnicodeStr(cid, units);  // writes at most 32 values
    // On failure, out keeps the units of earlier codes, while width already includes this one.
    if (out.Count + k > out.Capacity && !out.GrowTo(out.Count + k)) return DOCDRV::E_OUT_OF_MEMORY;
    std::memcpy(out.Items + out.Count, units, sizeof(std::uint16_t) * k);
    out.Count += k;
    ++codes;
    // Leaving here keeps length from going negative when a decoder reports more bytes than remain.
    if (n >= static_cast<std::uint32_t>(length)) break;
    bytes += n;
    length -= static_cast<std::int32_t>(n);
  }
  return codes;
}

bool ICMap::GetUCS2CMapName(char* buffer) const noexcept {
  const char* reg = GetRegistry();
  const char* ord = GetOrdering();
  if (!reg || !ord) return false;
  std::size_t lr = std::strlen(reg), lo = std::strlen(ord);
  // Two hyphens, "UCS2" and the terminator take 7 bytes, leaving 121 for both names.
  if (lr + 1 + lo + 5 + 1 > 128) return false;
  std::memcpy(buffer, reg, lr);
  buffer[lr] = '-';
  std::memcpy(buffer + lr + 1, ord, lo);
  std::memcpy(buffer + lr + 1 + lo, "-UCS2", 6);
  return true;
}

std::uint32_t CIdentityCMap1::DecodeCode(const std::uint8_t* bytes, std::int32_t length, std::uint32_t& cid) {
  cid = (bytes && length > 0) ? bytes[0] : 0;
  return 1;
}

// CIdentityCMap2 inherits this, so the full 16-bit unit is kept.
std::uint32_t CIdentityCMap1::DecodeCodeW(const std::uint16_t* units, std::int32_t count, std::uint32_t& cid) {
  cid = (units && count > 0) ? units[0] : 0;
  return 1;
}

void CIdentityCMap1::WriteUnicodeOf(std::uint32_t code, CFontOutput& out) {
  out.Printf("<%.4X>\n", static_cast<unsigned>(code & 0xFFFF));
}

std::uint32_t CIdentityCMap2::DecodeCode(const std::uint8_t* bytes, std::int32_t length, std::uint32_t& cid) {
  if (!bytes || length < 2) {
    // A lone trailing byte is no complete code: consume only what is there so
    // that callers advancing by the result never pass the text's end.
    cid = 0xFFFD;
    return 1;
  }
  // High byte first: 01 02 gives 258.
  cid = static_cast<std::uint32_t>(bytes[0]) << 8 | bytes[1];
  return 2;
}

} // namespace DRV_FONT
