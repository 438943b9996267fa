#pragma once
// The case- and accent-folding table of UTF-16 code units used by the
// case-insensitive text comparisons and the page-text search.

#include <cstddef>
#include <cstdint>

// One entry per UTF-16 code unit; filled once at registration, read-only after.
extern std::uint16_t CaseFoldTable[65536];

// Fills the table: identity, then the folded forms below.
void FillCaseFoldTable();

struct CaseFoldPair {
  std::uint16_t unit;
  std::uint16_t folded;
};
constexpr std::size_t kCaseFoldPairCount = 619;
// The units that fold to something else, in ascending order (generated).
extern const CaseFoldPair kCaseFoldPairs[kCaseFoldPairCount];
