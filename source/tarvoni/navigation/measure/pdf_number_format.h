#pragma once
// Number formats of measure dictionaries: how a measured value is scaled,
// rounded and labelled (/C, /D, /F, /U ...).

#include <cstdint>
#include <memory>

#include "foundation/drv_base_object.h"
#include "foundation/drv_string.h"

namespace DOCDRV {
class CStream;
}

namespace Tarvoni {

class IObjectWriter;

// Fraction formats (/F): 0 decimal (not written), 1 /F, 2 /R, 3 /T.
enum TNumberFraction : std::int32_t { nfDecimal = 0, nfFraction = 1, nfRound = 2, nfTruncate = 3 };
// Where the unit label stands (O): after the number or, written /O/P, before.
enum TLabelPosition : std::int32_t { mlpSuffix = 0, mlpPrefix = 1 };

class CPDFNumberFormat : public DOCDRV::CBaseObject {
 public:
  CPDFNumberFormat() noexcept : CBaseObject(DOCDRV::otNumberFormat) { SetUsed(); }

  float C = 1.0f;               // conversion factor
  std::int32_t D = 16;          // precision or denominator; 16 is the default
  std::int32_t F = nfDecimal;   // TNumberFraction
  std::uint8_t FD = 0;          // force the denominator
  std::int32_t O = 0;           // label position: 1 writes /O/P
  std::unique_ptr<DOCDRV::CString> PS, RD, RT, SS;  // null when not set
  DOCDRV::CString U;            // unit label, always written

  // Written once, when in use and numbered.
  void WriteObject(IObjectWriter& pdf, DOCDRV::CStream& out);
};

} // namespace Tarvoni
