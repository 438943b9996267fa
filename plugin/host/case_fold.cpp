/*
 * Builds the folding table: identity first, because the pair list names only the exceptions.
 */
#include "host/case_fold.h"

std::uint16_t CaseFoldTable[65536];

void FillCaseFoldTable() {
  for (std::uint32_t u = 0; u < 65536; ++u) CaseFoldTable[u] = std::uint16_t(u);
  for (const CaseFoldPair& pair : kCaseFoldPairs) CaseFoldTable[pair.unit] = pair.folded;
}
