#pragma once

#include <cstdint>

namespace DOCDRV {

// Code-page numbers of 8-bit text handed to the engine.
enum TCodepage : std::int32_t {
  cp1250 = 0, cp1251, cp1252, cp1253, cp1254, cp1255, cp1256, cp1257, cp1258,
  cp8859_2 = 9, cp8859_3, cp8859_4, cp8859_5, cp8859_6, cp8859_7, cp8859_8, cp8859_9,
  cp8859_10, cp8859_13, cp8859_14, cp8859_15, cp8859_16,
  cpSymbol = 22,
  cp437 = 23, cp737, cp775, cp850, cp852, cp855, cp857, cp860, cp861, cp862, cp863, cp864,
  cp865, cp866, cp869, cp874,
  cpUnicode = 39,
  cpCJK_Big5_Uni = 40, cpCJK_EUC_JP_Uni, cpCJK_EUC_KR_Uni, cpCJK_EUC_TW_Uni, cpCJK_GBK_Uni,
  cpCJK_GB12345_Uni, cpCJK_HZ_Uni, cpCJK_2022_CN_Uni, cpCJK_2022_JP_Uni, cpCJK_2022_KR_Uni,
  cpCJK_646_CN_Uni, cpCJK_646_JP_Uni, cpCJK_IR_165_Uni, cpCJK_932_Uni, cpCJK_949_Uni,
  cpCJK_950_Uni, cpCJK_JOHAB_Uni = 56,
  // Double-byte code pages of the CJK system fonts.
  cpShiftJIS = 57, cpBig5 = 58, cpGB2312 = 59, cpWansung = 60, cpJohab = 61,
  cpMacRoman = 62,
  cpAdobeStd = 63,
  cpGlyphIndexes = 65,
  cpPDFDocEncoding = 66,
  cpExtCMap = 67,
  cpDingbats = 68,
  cpMacExpert = 69,
  cpRoman8 = 70,
};

static_assert(cp862 == 32 && cp874 == 38 && cpCJK_JOHAB_Uni == 56 && cpCJK_950_Uni == 55,
              "code-page numbers are part of the host interface");

constexpr int kCodePageTableCount = 44;
// Byte-to-UTF-16 tables of the single-byte code pages; 0 means no character.
extern const std::uint16_t CodePageTables[kCodePageTableCount][256];

// The single-byte table of a code page, or null when it has none.
const std::uint16_t* GetCodePageTable(std::int32_t codePage) noexcept;

// The fonts read a few codes of some code pages differently from the text
// conversion (what they can draw, older editions of the code page); those
// code pages have a table of their own.
struct TFontCodePageTable {
  std::int32_t CodePage;
  std::uint16_t Values[256];
};
constexpr int kFontCodePageTableCount = 25;
extern const TFontCodePageTable FontCodePageTables[kFontCodePageTableCount];

// The single-byte table fonts use for a code page: its own font table, else
// the conversion table; null when the code page has none.
const std::uint16_t* GetFontCodePageTable(std::int32_t codePage) noexcept;

// A multi-byte decoder: converts count input bytes into UTF-16 in *buffer,
// first growing the malloc'd buffer (and *capacity, in units) to what the
// input can need. Returns the number of units written before the terminating
// 0 unit, or the out-of-memory code with the buffer unchanged. With no input
// the result is 0 and the buffer is not touched. Unmapped or malformed input
// produces fewer characters, never an error.
using TCJKDecoder = std::int32_t (*)(const std::uint8_t* input, std::uint32_t count,
                                     std::uint16_t** buffer, std::uint32_t* capacity);

std::int32_t DecodeBig5(const std::uint8_t*, std::uint32_t, std::uint16_t**, std::uint32_t*);
std::int32_t DecodeEUCJP(const std::uint8_t*, std::uint32_t, std::uint16_t**, std::uint32_t*);
std::int32_t DecodeEUCKR(const std::uint8_t*, std::uint32_t, std::uint16_t**, std::uint32_t*);
std::int32_t DecodeEUCTW(const std::uint8_t*, std::uint32_t, std::uint16_t**, std::uint32_t*);
std::int32_t DecodeGBK(const std::uint8_t*, std::uint32_t, std::uint16_t**, std::uint32_t*);
std::int32_t DecodeGB12345(const std::uint8_t*, std::uint32_t, std::uint16_t**, std::uint32_t*);
std::int32_t DecodeHZ(const std::uint8_t*, std::uint32_t, std::uint16_t**, std::uint32_t*);
std::int32_t DecodeISO2022CN(const std::uint8_t*, std::uint32_t, std::uint16_t**, std::uint32_t*);
std::int32_t DecodeISO2022JP(const std::uint8_t*, std::uint32_t, std::uint16_t**, std::uint32_t*);
std::int32_t DecodeISO2022KR(const std::uint8_t*, std::uint32_t, std::uint16_t**, std::uint32_t*);
std::int32_t DecodeISO646CN(const std::uint8_t*, std::uint32_t, std::uint16_t**, std::uint32_t*);
std::int32_t DecodeISO646JP(const std::uint8_t*, std::uint32_t, std::uint16_t**, std::uint32_t*);
std::int32_t DecodeISOIR165(const std::uint8_t*, std::uint32_t, std::uint16_t**, std::uint32_t*);
std::int32_t DecodeCP932(const std::uint8_t*, std::uint32_t, std::uint16_t**, std::uint32_t*);
std::int32_t DecodeCP949(const std::uint8_t*, std::uint32_t, std::uint16_t**, std::uint32_t*);
std::int32_t DecodeCP950(const std::uint8_t*, std::uint32_t, std::uint16_t**, std::uint32_t*);
std::int32_t DecodeJohab(const std::uint8_t*, std::uint32_t, std::uint16_t**, std::uint32_t*);

// The decoder of a CJK code page (40-56), or null.
TCJKDecoder GetCJKDecoder(std::int32_t codePage) noexcept;

// The decoder that reads the byte codes of a double-byte code page
// (cpShiftJIS to cpJohab) as characters, or null for other code pages.
TCJKDecoder GetDoubleByteDecoder(std::int32_t codePage) noexcept;

// Per-character lookups shared by the decoders; 0 when unmapped.
std::uint32_t GB2312ToUnicode(std::uint32_t row, std::uint32_t cell) noexcept;
std::uint32_t ISO646CNToUnicode(std::uint32_t byte) noexcept;
std::uint32_t ISOIR165ExtToUnicode(std::uint32_t row, std::uint32_t cell) noexcept;
std::uint32_t ISOIR165ToUnicode(std::uint32_t row, std::uint32_t cell) noexcept;
std::uint32_t CNS11643PlaneToUnicode(std::uint32_t plane, std::uint32_t row, std::uint32_t cell) noexcept;

} // namespace DOCDRV
