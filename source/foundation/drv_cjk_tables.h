#pragma once

#include <cstdint>

// Character-set tables of the CJK decoders (generated data, see
// scripts/gen-codepage-tables.py). 94 x 94 sets are indexed by
// (row - 0x21) * 94 + (cell - 0x21); double-byte code pages by lead byte and
// trail-byte position. 0 means unmapped.
namespace DOCDRV {

constexpr int kSet94Size = 94 * 94;
constexpr int kBig5Trails = 157;   // 0x40-0x7E, 0xA1-0xFE
constexpr int kSJISTrails = 188;   // 0x40-0x7E, 0x80-0xFC
constexpr int kGBKTrails = 191;    // 0x40-0xFE
constexpr int kUHCTrails = 178;    // 0x41-0x5A, 0x61-0x7A, 0x81-0xFE

extern const std::uint16_t GB2312Table[kSet94Size];
extern const std::uint16_t GB12345Table[kSet94Size];
extern const std::uint16_t ISOIR165Table[kSet94Size];
extern const std::uint16_t JISX0208Table[kSet94Size];
extern const std::uint16_t JISX0212Table[kSet94Size];
extern const std::uint16_t KSX1001Table[kSet94Size];
extern const std::uint16_t CNSPlane1Table[kSet94Size];
extern const std::uint16_t CNSPlane2Table[kSet94Size];
extern const std::uint32_t CNSPlane3Table[kSet94Size];
extern const std::uint32_t CNSPlane4Table[kSet94Size];
extern const std::uint32_t CNSPlane5Table[kSet94Size];
extern const std::uint32_t CNSPlane6Table[kSet94Size];
extern const std::uint32_t CNSPlane7Table[kSet94Size];
extern const std::uint32_t CNSPlane15Table[kSet94Size];

// Lead bytes 0xA1-0xF9.
extern const std::uint16_t Big5Table[(0xF9 - 0xA1 + 1) * kBig5Trails];
extern const std::uint16_t CP950Table[(0xF9 - 0xA1 + 1) * kBig5Trails];
// Lead bytes 0x87-0xFE; entries may lie above U+FFFF.
extern const std::uint32_t HKSCSTable[(0xFE - 0x87 + 1) * kBig5Trails];
// HKSCS codes that stand for a base letter with a combining mark.
struct THKSCSPair {
  std::uint16_t Code;
  std::uint16_t First;
  std::uint16_t Second;
};
extern const THKSCSPair HKSCSPairs[4];
// Lead bytes 0x87, 0xED, 0xEE, 0xFA, 0xFB, 0xFC, in this order.
extern const std::uint16_t CP932ExtTable[6 * kSJISTrails];
// Lead bytes 0x81-0xFE.
extern const std::uint16_t GBKTable[(0xFE - 0x81 + 1) * kGBKTrails];
// Hangul syllables of the Unified Hangul Code, lead bytes 0x81-0xC6.
extern const std::uint16_t UHCTable[(0xC6 - 0x81 + 1) * kUHCTrails];

} // namespace DOCDRV
