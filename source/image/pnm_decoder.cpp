#include "image/pnm_decoder.h"

#include <cstdlib>
#include <cstring>

#include "image/image_errors.h"

namespace DOCDRV {

namespace {

// Reads decimal numbers and digits from the source, skipping white space and
// comments (from # to the end of the line). Works directly on the bounded
// block behind the source, so no number is ever split.
class CNumberReader {
 public:
  explicit CNumberReader(CByteSource& s) : m_Src(s) {}

  // Skips white space and comments; false at the end of the data.
  bool Skip() {
    for (;;) {
      std::uint8_t c;
      if (!Peek(c)) return false;
      if (c == '#') {
        while (Peek(c) && c != '\r' && c != '\n') Advance();
      } else if (c <= 32) {
        Advance();
      } else {
        return true;
      }
    }
  }
  // A decimal number; a sign before it is skipped. False when none is there.
  bool Number(std::uint32_t& v) {
    if (!Skip()) return false;
    std::uint8_t c;
    Peek(c);
    if (c == '+' || c == '-') {
      Advance();
      if (!Peek(c)) return false;
    }
    if (c < '0' || c > '9') return false;
    std::uint64_t n = 0;
    while (Peek(c) && c >= '0' && c <= '9') {
      if (n < 0xFFFFFFFFu) n = n * 10 + static_cast<std::uint32_t>(c - '0');
      Advance();
    }
    if (n > 0xFFFFFFFFu) n = 0xFFFFFFFFu;
    v = static_cast<std::uint32_t>(n);
    return true;
  }
  // One digit of a plain bitmap (digits may be written without separators).
  bool Digit(std::uint32_t& v) {
    if (!Skip()) return false;
    std::uint8_t c;
    Peek(c);
    if (c == '-') {
      Advance();
      if (!Peek(c)) return false;
    }
    Advance();
    v = c == '1' ? 1 : 0;
    return c >= '0' && c <= '9';
  }
  std::size_t Tell() const { return m_Src.Tell(); }
  void Advance() { m_Src.Seek(m_Src.Tell() + 1); }
  bool Peek(std::uint8_t& c) const {
    if (!m_Src.Remaining()) return false;
    c = *m_Src.Current();
    return true;
  }

 private:
  CByteSource& m_Src;
};

std::uint32_t BitsOf(std::uint32_t v) {
  std::uint32_t b = 0;
  while (v) ++b, v >>= 1;
  return b;
}

} // namespace

std::int32_t CPGMDecoder::ReadResolution(CByteSource&, std::int32_t, std::int32_t& x, std::int32_t& y) {
  x = y = 0;
  return 0;
}

std::int32_t CPGMDecoder::ReadHeader(CByteSource& s, std::int32_t) {
  if (s.Remaining() <= 6) return ImgErr::ReadingImage;
  const std::uint8_t* p = s.Current();
  if (p[0] != 'P' || p[1] < '1' || p[1] > '6') return ImgErr::UnsupportedFormat;
  m_Kind = static_cast<std::uint32_t>(p[1] - '0');
  m_Channels = (m_Kind == 3 || m_Kind == 6) ? 3 : 1;
  s.Seek(s.Tell() + 2);
  CNumberReader r(s);
  std::uint32_t w = 0, h = 0;
  if (!r.Number(w) || !r.Number(h)) return ImgErr::ReadingImage;
  m_Width = w;
  m_Height = h;
  if (m_Kind == 1 || m_Kind == 4) {
    m_MaxValue = 1;
    m_BitsPerSample = m_OutBits = 1;
  } else {
    if (!r.Number(m_MaxValue)) return ImgErr::ReadingImage;
    m_BitsPerSample = BitsOf(m_MaxValue);
    const bool raw = m_Kind >= 4;
    const std::uint32_t b = m_BitsPerSample;
    if (m_MaxValue == 1 && m_Channels == 3) return ImgErr::UnsupportedFormat;
    if (b == 1 || b == 8 || ((b == 2 || b == 4) && m_Channels == 1))
      m_OutBits = b;
    else if (b == 2 || b == 4)
      m_OutBits = 8;  // pixmaps of 2 or 4 bits a sample: scaled to 8 bits
    else if (raw ? b == 9 : b >= 8)
      m_OutBits = 8;
    else
      return ImgErr::UnsupportedFormat;
  }
  m_BitsPerPixel = static_cast<std::uint16_t>(m_OutBits * m_Channels);
  if (!m_Width || !m_Height) return ImgErr::ReadingImage;
  // One white-space byte ends the header.
  std::uint8_t c;
  if (r.Peek(c) && c <= 32) r.Advance();
  return static_cast<std::int32_t>(s.Tell() > 0 ? s.Tell() : 1);
}

std::int32_t CPGMDecoder::Decode(CByteSource& s, std::int32_t index) {
  const std::int32_t pos = ReadHeader(s, index);
  if (pos < 0) return pos;
  const std::uint64_t stride = (static_cast<std::uint64_t>(m_BitsPerPixel) * m_Width + 7) >> 3;
  const std::uint64_t size = stride * m_Height;
  const bool raw = m_Kind >= 4;
  const std::uint32_t inBytes = m_MaxValue > 255 ? 2 : 1;
  // Raw data must be at least half there; plain data needs two bytes a
  // sample (one for a bitmap digit).
  const std::uint64_t samples = static_cast<std::uint64_t>(m_Width) * m_Height * m_Channels;
  const std::uint64_t rawBytes = m_Kind == 4 ? size : samples * inBytes;
  if (size > 0x7FFFFFFF) return ImgErr::ReadingImage;
  if (raw ? 2 * static_cast<std::uint64_t>(s.Remaining()) < rawBytes
          : (m_Kind == 1 ? samples : samples * 2) - 1 > s.Remaining())
    return ImgErr::ReadingImage;
  m_Stride = static_cast<std::int32_t>(stride);
  m_Pixels = static_cast<std::uint8_t*>(std::calloc(static_cast<std::size_t>(size) ? size : 1, 1));
  if (!m_Pixels) return ImgErr::OutOfMemory;
  m_PixelSize = static_cast<std::uint32_t>(size);

  if (m_Kind == 4) {
    s.Read(m_Pixels, m_PixelSize);
    return 0;
  }
  const std::uint32_t shift = m_BitsPerSample > 8 ? m_BitsPerSample - 8 : 0;
  // Samples keep their values; only pixmaps of 2 or 4 bits a sample, which
  // have no packed layout of their own, are scaled to the byte range.
  const bool scale = m_OutBits == 8 && m_BitsPerSample < 8;
  CNumberReader r(s);
  const std::uint32_t perRow = m_Width * m_Channels;
  for (std::uint32_t y = 0; y < m_Height; ++y) {
    std::uint8_t* row = m_Pixels + static_cast<std::size_t>(y) * m_PixelSize / m_Height;
    for (std::uint32_t i = 0; i < perRow; ++i) {
      std::uint32_t v = 0;
      if (raw) {
        std::uint8_t b[2];
        if (s.Read(b, inBytes) < inBytes) {
          // A raw file cut after at least half of its data: the rest stays 0.
          return 0;
        }
        v = inBytes == 2 ? static_cast<std::uint32_t>(b[0] << 8 | b[1]) : b[0];
      } else if (m_Kind == 1) {
        if (!r.Digit(v)) return ImgErr::ReadingImage;
      } else if (!r.Number(v)) {
        return ImgErr::ReadingImage;
      }
      if (v > m_MaxValue) v = m_MaxValue;
      if (m_OutBits == 8) {
        row[i] = static_cast<std::uint8_t>(scale ? (v * 255 + m_MaxValue / 2) / m_MaxValue : v >> shift);
      } else {
        const std::uint32_t bit = i * m_OutBits;
        row[bit >> 3] |= static_cast<std::uint8_t>(v << (8 - m_OutBits - (bit & 7)));
      }
    }
  }
  return 0;
}

} // namespace DOCDRV
