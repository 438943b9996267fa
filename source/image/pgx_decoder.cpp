/*
 * Reads a one-line PGX text header and turns the samples after it into packed 1-bit or 8-bit gray
 * rows. Decode runs ReadHeader first; that sets size, precision, sign and byte order in members
 * and leaves the source at the first sample. The samples are then read directly from the source's
 * memory, and the source is moved past them at the end.
 */
#include "image/pgx_decoder.h"

#include <cstdlib>

#include "image/image_errors.h"

namespace DOCDRV {

namespace {

// The header is one short line; anything longer is not a PGX file.
constexpr std::size_t kMaxHeader = 256;

// Cursor over at most the first 256 bytes. It does not move the source; ReadHeader seeks by
// Position() once the whole header is accepted.
class CHeaderReader {
 public:
  CHeaderReader(const std::uint8_t* p, std::size_t n) : m_P(p), m_N(n < kMaxHeader ? n : kMaxHeader) {}
  void SkipSpaces() {
    while (m_At < m_N && (m_P[m_At] == ' ' || m_P[m_At] == '\t')) ++m_At;
  }
  // Moves the cursor only on a full match, so a failed "ML" leaves it in place for the "LM" test.
  bool Literal(const char* text) {
    for (std::size_t i = 0; text[i]; ++i)
      if (m_At + i >= m_N || m_P[m_At + i] != static_cast<std::uint8_t>(text[i])) return false;
    while (*text++) ++m_At;
    return true;
  }
  bool Number(std::uint32_t& v) {
    SkipSpaces();
    std::uint64_t n = 0;
    const std::size_t start = m_At;
    while (m_At < m_N && m_P[m_At] >= '0' && m_P[m_At] <= '9') {
      n = n * 10 + (m_P[m_At++] - '0');
      // Tested after each digit, so n is still below 2^32 before the next multiplication and
      // cannot wrap.
      if (n > 0xFFFFFFFFu) return false;
    }
    v = static_cast<std::uint32_t>(n);
    return m_At > start;
  }
  // The header ends with one line break (CR LF counts as one).
  bool EndOfLine() {
    SkipSpaces();
    if (m_At < m_N && m_P[m_At] == '\r') ++m_At;
    // A CR without a following LF is refused.
    if (m_At >= m_N || m_P[m_At] != '\n') return false;
    ++m_At;
    return true;
  }
  bool Peek(std::uint8_t& c) const {
    if (m_At >= m_N) return false;
    c = m_P[m_At];
    return true;
  }
  // Has no bounds check of its own: call it only after Peek has succeeded.
  void Advance() { ++m_At; }
  std::size_t Position() const { return m_At; }

 private:
  const std::uint8_t* m_P;
  std::size_t m_N;
  std::size_t m_At = 0;
};

} // namespace

std::int32_t CPGXDecoder::ReadResolution(CByteSource&, std::int32_t, std::int32_t& x, std::int32_t& y) {
  x = y = 0;
  return 0;
}

std::int32_t CPGXDecoder::ReadHeader(CByteSource& s, std::int32_t) {
  CHeaderReader r(s.Current(), s.Remaining());
  if (!r.Literal("PG")) return ImgErr::UnsupportedFormat;
  r.SkipSpaces();
  if (r.Literal("ML")) m_BigEndian = true;
  else if (r.Literal("LM")) m_BigEndian = false;
  else return ImgErr::UnsupportedFormat;
  r.SkipSpaces();
  std::uint8_t c = 0;
  m_Signed = false;
  if (r.Peek(c) && (c == '+' || c == '-')) {
    m_Signed = c == '-';
    r.Advance();
  }
  std::uint32_t w = 0, h = 0;
  if (!r.Number(m_Precision) || !r.Number(w) || !r.Number(h) || !r.EndOfLine()) return ImgErr::ReadingImage;
  if (!w || !h) return ImgErr::ReadingImage;
  // The samples of precision 2 have no gray layout here; beyond 16 bits the
  // reference software writes four bytes a sample, which no PDF image holds.
  if (m_Precision == 0 || m_Precision == 2 || m_Precision > 16) return ImgErr::UnsupportedDepth;
  m_Width = w;
  m_Height = h;
  m_BitsPerPixel = m_Precision == 1 ? 1 : 8;
  s.Seek(s.Tell() + r.Position());
  return static_cast<std::int32_t>(s.Tell());
}

std::int32_t CPGXDecoder::Decode(CByteSource& s, std::int32_t index) {
  const std::int32_t pos = ReadHeader(s, index);
  // On success ReadHeader returns the offset of the first sample, so only a negative value is an
  // error.
  if (pos < 0) return pos;
  const std::uint32_t inBytes = m_Precision > 8 ? 2 : 1;
  const std::uint64_t samples = static_cast<std::uint64_t>(m_Width) * m_Height;
  const std::uint64_t stride = (static_cast<std::uint64_t>(m_BitsPerPixel) * m_Width + 7) >> 3;
  const std::uint64_t size = stride * m_Height;
  // The size test must come first: it keeps samples below 2^34 even for 1-bit rows, so the product
  // with inBytes cannot overflow.
  if (size > 0x7FFFFFFF || samples * inBytes > s.Remaining()) return ImgErr::ReadingImage;
  m_Stride = static_cast<std::int32_t>(stride);
  // The memory must start as zeros, because 1-bit rows only have bits set in them, never cleared.
  m_Pixels = static_cast<std::uint8_t*>(std::calloc(static_cast<std::size_t>(size), 1));
  if (!m_Pixels) return ImgErr::OutOfMemory;
  m_PixelSize = static_cast<std::uint32_t>(size);
  const std::uint8_t* p = s.Current();
  const std::uint32_t mask = m_Precision >= 16 ? 0xFFFFu : (1u << m_Precision) - 1;
  for (std::uint32_t y = 0; y < m_Height; ++y) {
    std::uint8_t* row = m_Pixels + static_cast<std::size_t>(y) * stride;
    for (std::uint32_t x = 0; x < m_Width; ++x, p += inBytes) {
      std::uint32_t raw = inBytes == 1 ? p[0] : m_BigEndian ? (std::uint32_t(p[0]) << 8) | p[1]
                                                            : (std::uint32_t(p[1]) << 8) | p[0];
      raw &= mask;
      // A signed sample in two's complement of its precision.
      std::int32_t v = static_cast<std::int32_t>(raw);
      // At precision 12, raw 0xFFF becomes 4095 - 4096 = -1.
      if (m_Signed && (raw >> (m_Precision - 1)) & 1u) v -= static_cast<std::int32_t>(mask) + 1;
      if (m_Precision == 1) {
        // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
        if (v) row[x >> 3] |= static_cast<std::uint8_t>(0x80u >> (x & 7));
      } else {
        // Unsigned 12-bit 4095 gives 1048320 >> 12 = 255, while 4-bit 15 gives 3840 >> 4 = 240.
        row[x] = static_cast<std::uint8_t>((v * 256) >> m_Precision);
      }
    }
  }
  s.Seek(s.Tell() + static_cast<std::size_t>(samples * inBytes));
  return 0;
}

} // namespace DOCDRV
