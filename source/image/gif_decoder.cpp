#include "image/gif_decoder.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "image/image_errors.h"

namespace DOCDRV {

namespace {

std::uint32_t LE16(const std::uint8_t* p) { return static_cast<std::uint32_t>(p[0] | p[1] << 8); }

bool ReadByte(CByteSource& s, std::uint8_t& b) { return s.Read(&b, 1) == 1; }

// Skips data sub-blocks up to their zero-length terminator.
void SkipSubBlocks(CByteSource& s) {
  std::uint8_t len;
  while (ReadByte(s, len) && len) s.Seek(s.Tell() + len);
}

// Walks extensions and stray bytes up to an image descriptor (0x2C) or the
// trailer (0x3B); the graphic control extension is kept in `control`.
std::int32_t SkipToImage(CByteSource& s, std::uint8_t* control) {
  std::uint8_t b;
  if (!ReadByte(s, b)) return ImgErr::ReadingImage;
  for (;;) {
    if (b == 0x2C || b == 0x3B) return b;
    if (b == 0x21) {
      std::uint8_t label;
      if (!ReadByte(s, label)) return ImgErr::ReadingImage;
      if (label == 0xF9) {
        if (s.Read(control, 6) == 0) return ImgErr::ReadingImage;
      } else if (label == 0x01 || label == 0xFE || label == 0xFF) {
        SkipSubBlocks(s);
      } else {
        b = label;
        continue;
      }
    }
    if (!ReadByte(s, b)) return ImgErr::ReadingImage;
  }
}

// Reads the file header: signature and logical screen.
std::int32_t ReadScreen(CByteSource& s, std::uint8_t* screen) {
  std::uint8_t sig[6];
  if (s.Read(sig, 6) < 6) return ImgErr::ReadingImage;
  if ((sig[0] | 0x20) != 'g' || (sig[1] | 0x20) != 'i' || (sig[2] | 0x20) != 'f') return ImgErr::UnsupportedGIF;
  if (s.Read(screen, 7) < 7) return ImgErr::ReadingImage;
  return 0;
}

} // namespace

std::int32_t CGIFDecoder::ReadResolution(CByteSource&, std::int32_t, std::int32_t& x, std::int32_t& y) {
  x = y = 0;
  return 0;
}

std::int32_t CGIFDecoder::ReadHeader(CByteSource& s, std::int32_t) {
  std::uint8_t screen[7];
  std::int32_t rc = ReadScreen(s, screen);
  if (rc < 0) return rc;
  if (screen[4] & 0x80) s.Seek(s.Tell() + 3u * (2u << (screen[4] & 7)));
  std::uint8_t control[6] = {};
  if (SkipToImage(s, control) != 0x2C) return ImgErr::ReadingImage;
  std::uint8_t d[9];
  if (s.Read(d, 9) < 9) return ImgErr::ReadingImage;
  m_Width = LE16(d + 4) ? LE16(d + 4) : LE16(screen);
  m_Height = LE16(d + 6) ? LE16(d + 6) : LE16(screen + 2);
  // A local table gives the image its own depth; Decode reads only 1 and 8.
  m_BitsPerPixel = d[8] & 0x80 ? static_cast<std::uint16_t>((d[8] & 7) + 1) : 8;
  if (!m_Width || !m_Height) return ImgErr::ReadingImage;
  return 0;
}

std::int32_t CGIFDecoder::Decode(CByteSource& s, std::int32_t) {
  std::uint8_t screen[7];
  std::int32_t rc = ReadScreen(s, screen);
  if (rc < 0) return rc;
  if (screen[4] & 0x80) {
    const std::uint32_t count = 2u << (screen[4] & 7);
    m_Palette = static_cast<std::uint8_t*>(std::malloc(3 * count));
    if (!m_Palette) return ImgErr::OutOfMemory;
    if (s.Read(m_Palette, 3 * count) < 3 * count) return ImgErr::ReadingImage;
    m_PaletteCount = count;
  }
  std::uint8_t control[6] = {};
  if (SkipToImage(s, control) != 0x2C) return ImgErr::ReadingImage;
  std::uint8_t d[9];
  if (s.Read(d, 9) < 9) return ImgErr::ReadingImage;
  m_Width = LE16(d + 4) ? LE16(d + 4) : LE16(screen);
  m_Height = LE16(d + 6) ? LE16(d + 6) : LE16(screen + 2);
  if (!m_Width || !m_Height) return ImgErr::ReadingImage;
  m_BitsPerPixel = 8;
  if (d[8] & 0x80) {
    const std::uint32_t count = 2u << (d[8] & 7);
    m_BitsPerPixel = static_cast<std::uint16_t>((d[8] & 7) + 1);
    if (!m_Palette || m_PaletteCount < count) {
      std::free(m_Palette);
      m_Palette = static_cast<std::uint8_t*>(std::malloc(3 * count));
      if (!m_Palette) return ImgErr::OutOfMemory;
    }
    if (s.Read(m_Palette, 3 * count) < 3 * count) return ImgErr::ReadingImage;
    m_PaletteCount = count;
  }
  if ((control[1] & 1) && control[4] < m_PaletteCount) {
    TransparentIndex.HasTransparency = true;
    TransparentIndex.Index = control[4];
  }
  std::uint8_t m;
  if (!ReadByte(s, m) || m > 8) return ImgErr::ReadingImage;
  // The LZW output is written as 1-bit bitmaps or 8-bit indexes only:
  // images with a local table of 4 to 128 colours are not read.
  if (m_BitsPerPixel != 1 && m_BitsPerPixel != 8) return ImgErr::UnsupportedFormat;
  m_Stride = static_cast<std::int32_t>((m_BitsPerPixel * m_Width + 7) >> 3);
  const std::uint64_t want = static_cast<std::uint64_t>(static_cast<std::uint32_t>(m_Stride)) * m_Height;
  std::uint32_t decoded = 0;
  rc = DecodeLZW(s, m, decoded);
  if (rc < 0) return rc;
  if (decoded != want) return ImgErr::Decompressing;
  if (d[8] & 0x40) {
    // Interlaced rows come in four passes: every 8th row from 0, every 8th
    // from 4, every 4th from 2, every 2nd from 1.
    auto* out = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(want) + 1));
    if (!out) return ImgErr::OutOfMemory;
    static const std::uint32_t kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    std::uint32_t src = 0;
    const std::size_t stride = static_cast<std::uint32_t>(m_Stride);
    for (int pass = 0; pass < 4; ++pass)
      for (std::uint32_t y = kStart[pass]; y < m_Height; y += kStep[pass], ++src)
        std::memcpy(out + y * stride, m_Pixels + src * stride, stride);
    std::free(m_Pixels);
    m_Pixels = out;
  }
  return 0;
}

std::int32_t CGIFDecoder::DecodeLZW(CByteSource& s, std::uint32_t m, std::uint32_t& decoded) {
  const std::uint64_t pixels = static_cast<std::uint64_t>(m_Width) * m_Height;
  const std::uint64_t size = static_cast<std::uint64_t>(static_cast<std::uint32_t>(m_Stride)) * m_Height;
  // One code yields at most 4096 pixels and a byte holds at most 8 codes:
  // an image beyond that cannot be in the data that is left.
  if (pixels > static_cast<std::uint64_t>(s.Remaining()) * 8 * 4096 || size > 0x7FFFFFFF)
    return ImgErr::ReadingImage;
  const bool mono = m_BitsPerPixel == 1;
  std::free(m_Pixels);
  m_Pixels = static_cast<std::uint8_t*>(mono ? std::calloc(static_cast<std::size_t>(size) + 1, 1)
                                             : std::malloc(static_cast<std::size_t>(size) + 1));
  m_PixelSize = 0;
  if (!m_Pixels) return ImgErr::OutOfMemory;

  std::vector<std::uint16_t> prefix(4096);
  std::vector<std::uint8_t> suffix(4096), stack(4097);
  const std::uint32_t clear = 1u << m, end = clear + 1;
  std::uint32_t next = clear + 2, width = m + 1, mask = (1u << width) - 1;
  for (std::uint32_t i = 0; i < clear; ++i) {
    prefix[i] = 4096;
    suffix[i] = static_cast<std::uint8_t>(i);
  }
  std::uint32_t prev = 4096, first = 0;
  std::uint32_t bits = 0, held = 0;
  std::uint64_t out = 0;  // pixels written
  std::uint32_t x = 0, row = 0;
  auto put = [&](std::uint8_t v) {
    if (mono) {
      if (v) m_Pixels[row * static_cast<std::uint32_t>(m_Stride) + (x >> 3)] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
      if (++x == m_Width) x = 0, ++row;
    } else {
      m_Pixels[out] = v;
    }
    ++out;
  };
  std::uint8_t block[256];
  bool done = false;
  while (!done && out < pixels) {
    std::uint8_t len;
    if (!ReadByte(s, len) || len == 0) break;
    if (s.Read(block, len) < len) break;
    for (std::uint32_t i = 0; i < len && !done && out < pixels; ++i) {
      bits |= static_cast<std::uint32_t>(block[i]) << held;
      held += 8;
      while (held >= width && !done && out < pixels) {
        const std::uint32_t code = bits & mask;
        bits >>= width;
        held -= width;
        if (code == end) {
          done = true;
          break;
        }
        if (code == clear) {
          width = m + 1;
          mask = (1u << width) - 1;
          next = clear + 2;
          prev = 4096;
          continue;
        }
        if (code > next) continue;
        if (prev == 4096) {
          if (code >= clear) continue;
          first = suffix[code];
          put(static_cast<std::uint8_t>(first));
          prev = code;
          continue;
        }
        std::uint32_t sp = 0, walk = code;
        if (code == next) {
          stack[sp++] = static_cast<std::uint8_t>(first);
          walk = prev;
        }
        while (walk > clear && walk < 4096 && sp < 4096) {
          stack[sp++] = suffix[walk];
          walk = prefix[walk];
        }
        if (sp >= 4096 || walk >= 4096) {
          done = true;
          break;
        }
        first = suffix[walk];
        stack[sp++] = static_cast<std::uint8_t>(first);
        if (width <= 11 && next == mask) {
          ++width;
          mask = (1u << width) - 1;
        }
        while (sp && out < pixels) put(stack[--sp]);
        if (next < 4096) {
          prefix[next] = static_cast<std::uint16_t>(prev);
          suffix[next] = static_cast<std::uint8_t>(first);
          ++next;
        }
        prev = code;
      }
    }
  }
  if (mono) {
    // Bitmap rows start cleared: data that simply runs out, after some
    // pixels or before the first, leaves the rest of the image at index 0,
    // while an end code or a broken code chain before the last pixel keeps
    // only the whole rows written.
    decoded = static_cast<std::uint32_t>(size);
    if (done && out < pixels)
      decoded = static_cast<std::uint32_t>(out / m_Width) * static_cast<std::uint32_t>(m_Stride);
  } else {
    decoded = static_cast<std::uint32_t>(out);
  }
  m_PixelSize = decoded;
  if (!decoded) {
    std::free(m_Pixels);
    m_Pixels = nullptr;
    m_PixelSize = 0;
  }
  return 0;
}

} // namespace DOCDRV
