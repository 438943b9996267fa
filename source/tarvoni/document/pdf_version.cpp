/*
 * Maps a version code to its header text and number through one table indexed by the code, and
 * sorts codes into PDF/A and PDF/X by range tests that do not consult the table.
 */
#include "tarvoni/document/pdf_version.h"

#include "foundation/drv_exception.h"
#include "tarvoni/document/pdf_errors.h"

namespace Tarvoni {

namespace {
struct TVersionEntry {
  const char* text;
  std::int32_t number;
};

// Codes 11 and 13 keep the 1.3 header although they count as 1.4.
constexpr TVersionEntry kVersions[] = {
    {"1.0", 100}, {"1.1", 110}, {"1.2", 120}, {"1.3", 130}, {"1.4", 140}, {"1.5", 150},
    {"1.6", 160}, {"1.7", 170}, {"2.0", 200}, {"1.4", 140}, {"1.3", 130}, {"1.3", 140},
    {"1.3", 130}, {"1.3", 140}, {"1.4", 140}, {"1.6", 160}, {"1.4", 140}, {"1.7", 170},
    {"1.7", 170}, {"1.7", 170}, {"1.7", 170}, {"1.7", 170}, {"1.7", 170},
};
constexpr std::int32_t kVersionCount = sizeof(kVersions) / sizeof(kVersions[0]);

// Codes still carrying ZUGFeRD bits are out of range too: 20 | 0x10000 is 65556 and yields "1.4"
// and 140, not the "1.7" of code 20.
const TVersionEntry& Entry(std::int32_t code) {
  return (code >= 0 && code < kVersionCount) ? kVersions[code] : kVersions[9];
}
} // namespace

const char* PDFVersionText(std::int32_t code) noexcept { return Entry(code).text; }
std::int32_t PDFVersionNumber(std::int32_t code) noexcept { return Entry(code).number; }
bool IsPDFAVersion(std::int32_t code) noexcept { return code == 14 || (code >= 16 && code <= 22); }
bool IsPDFA1Version(std::int32_t code) noexcept { return code == pvPDFA_2005 || code == pvPDFA_1a; }

// The limit is inclusive: with code 14 or 16, 8191 elements pass and 8192 throw; other codes pass
// with any count.
void RefuseBeyondPDFA1ArrayLimit(std::int32_t code, std::size_t count) {
  if (count > kMaxPDFA1ArrayElements && IsPDFA1Version(code)) throw DOCDRV::CDrvException(kErrArrayTooLarge);
}
bool IsPDFXVersion(std::int32_t code) noexcept { return (code >= 10 && code <= 13) || code == 15; }

} // namespace Tarvoni
