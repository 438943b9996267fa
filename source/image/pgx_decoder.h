#pragma once

#include <cstdint>

#include "image/decoder.h"

namespace DOCDRV {

// PGX, the JPEG 2000 reference software's one-component image format: a
// text header ("PG ML + 12 640 480", byte order ML big-endian or LM
// little-endian, an optional sign, the sample precision in bits, width and
// height) and the samples, one, two or four bytes each. It comes out as the
// JPEG 2000 decoder gives gray images: precision 1 as 1-bit rows, others as
// 8-bit samples (a sample v of precision p becomes (v x 256) >> p).
class CPGXDecoder : public CDecoderBase {
 public:
  explicit CPGXDecoder(bool keepAlpha = false) : CDecoderBase(keepAlpha) {}

  // PGX is read as a member of the JPEG 2000 family of formats.
  std::int32_t GetFileFormat() const override { return iffJP2; }
  std::int32_t ReadHeader(CByteSource& source, std::int32_t index) override;
  std::int32_t Decode(CByteSource& source, std::int32_t index) override;
  std::int32_t ReadResolution(CByteSource& source, std::int32_t index, std::int32_t& x,
                              std::int32_t& y) override;

 private:
  bool m_BigEndian = true;
  bool m_Signed = false;
  std::uint32_t m_Precision = 0;
};

} // namespace DOCDRV
