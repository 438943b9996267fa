#pragma once

// Decode-parameter objects of stream filters. The reader fills the Flate and
// LZW predictor parameters; the image side derives its own kinds (CCITT fax,
// DCT, JBIG2) from the same base.

#include <cstdint>

namespace DOCDRV {

class CBaseDecodeParams {
 public:
  enum TKind : std::int32_t { dpFlate = 1, dpCCITT = 2, dpDCT = 3, dpJBIG2 = 4 };
  explicit CBaseDecodeParams(std::int32_t kind) : m_Kind(kind) {}
  virtual ~CBaseDecodeParams() = default;
  CBaseDecodeParams(const CBaseDecodeParams&) = default;
  CBaseDecodeParams& operator=(const CBaseDecodeParams&) = default;
  std::int32_t Kind() const { return m_Kind; }

 private:
  std::int32_t m_Kind;
};

// Parameters of the Flate and LZW predictors, with their PDF defaults.
class CFlateDecodeParams : public CBaseDecodeParams {
 public:
  CFlateDecodeParams() : CBaseDecodeParams(dpFlate) {}
  std::int32_t BitsPerComponent = 8;
  std::int32_t Colors = 1;
  std::int32_t Columns = 1;
  std::int32_t EarlyChange = 1;
  std::int32_t Predictor = 1;
};

} // namespace DOCDRV
