/*
 * Turns Windows bitmap data into pixel rows, with a colour table, a separate alpha plane or a
 * colour profile where the data has them. Decode checks the file header if there is one, then
 * ReadBitmapInfo parses the information header, the colour table and the rows in stream order, and
 * finally hands run-length, 16-bit and 32-bit pixels to a converter. The sign of m_Stride carries
 * the row order between these steps: negative means the bottom row is stored first. The header,
 * resolution and embedded-image queries parse the header again for themselves, so where the stream
 * stands before a call matters.
 */
#include "image/bmp_decoder.h"

#include <cstdlib>
#include <cstring>

#include "image/image_errors.h"

namespace DOCDRV {

namespace {

inline std::uint16_t LE16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t LE32(const std::uint8_t* p) {
  // The top byte is widened to unsigned before the shift, because a byte of 0x80 or more shifted
  // by 24 would run into the sign bit of an int.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::int64_t Abs32(std::uint32_t v) {
  // Widening to 64 bits before negating lets 0x80000000 become 2147483648 instead of overflowing.
  // A stored height of 0xFFFFFF9C (-100, rows from the top) gives 100.
  const std::int64_t s = static_cast<std::int32_t>(v);
  return s < 0 ? -s : s;
}

bool IsInfoHeaderSize(std::uint32_t size, bool allow56) {
  return size == 40 || size == 108 || size == 124 || (allow56 && size == 56);
}

// The Windows system palette, for colour tables of 16-bit indexes.
const std::uint8_t kSystemPalette[20][3] = {
    {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
    {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
    {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
    {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};

// Entry i of the 256-entry system palette: ten static colours at each end,
// a 6x6x6 colour cube in between.
void SystemPaletteEntry(std::uint32_t i, std::uint8_t* rgb) {
  if (i < 10) {
    std::memcpy(rgb, kSystemPalette[i], 3);
  } else if (i >= 246) {
    // Indexes 246 to 255 map to entries 10 to 19 of the short table.
    std::memcpy(rgb, kSystemPalette[i - 236], 3);
  } else {
    // Red changes fastest and blue slowest, in steps of 51. For i = 53, c is 43, which gives 43 %
    // 6 = 1, 7 % 6 = 1 and 1 % 6 = 1, so the colour is 51, 51, 51.
    const std::uint32_t c = i - 10;
    rgb[0] = static_cast<std::uint8_t>((c % 6) * 51);
    rgb[1] = static_cast<std::uint8_t>(((c / 6) % 6) * 51);
    rgb[2] = static_cast<std::uint8_t>(((c / 36) % 6) * 51);
  }
}

// Shifts that bring the bits of a mask to a value of `bits` bits.
void MaskShifts(std::uint32_t mask, unsigned bits, unsigned& right, unsigned& left) {
  // Callers use the result as ((pixel & mask) >> right) << left. A zero mask must leave here with
  // both shifts 0, since the search for its lowest set bit would never end.
  right = left = 0;
  if (!mask) return;
  // The first loop drops the zeros below the mask, the second drops low bits of a field that is
  // too wide, the third scales up one that is too narrow. With bits = 5, mask 0x07E0 gives right 6
  // (63 becomes 31) and left 0; mask 0x0F00 gives right 8 and left 1, so its largest value is 30.
  const std::uint32_t max = (1u << bits) - 1, top = 1u << (bits - 1);
  while (!((mask >> right) & 1)) ++right;
  while ((mask >> right) > max) ++right;
  while (((mask >> right) << left) < top && left < bits) ++left;
}

} // namespace

// Leaves the stream just behind the 14 bytes, where the information header begins; Decode and
// ReadResolution rely on that position.
std::int32_t CBMPDecoder::ReadFileHeader(CByteSource& source, std::uint32_t& pixelOffset) {
  std::uint8_t h[14];
  if (source.Read(h, 2) != 2 || h[0] != 'B' || h[1] != 'M') return ImgErr::ReadingImage;
  if (source.Read(h + 2, 12) != 12) return ImgErr::ReadingImage;
  std::uint64_t fileSize = LE32(h + 2);
  // The stored size may claim more than the stream holds, so the smaller of the two limits the
  // pixel offset.
  if (fileSize > source.GetLength()) fileSize = source.GetLength();
  pixelOffset = LE32(h + 10);
  if (fileSize < pixelOffset) return ImgErr::ReadingImage;
  return 0;
}

// Fills in size and depth only, without touching palette or pixels. The size field is read at
// readAt, but a header of 40 bytes or more is read again from headerStart; the two differ for
// bitmaps without a file header.
std::int32_t CBMPDecoder::ReadInfoHeader(CByteSource& source, std::size_t readAt, std::size_t headerStart, bool allow56) {
  std::uint8_t h[40];
  source.Seek(readAt);
  if (source.Read(h, 12) != 12) return ImgErr::ReadingImage;
  const std::uint32_t size = LE32(h);
  if (size == 12) {
    m_Core = true;
    const std::uint16_t planes = LE16(h + 8), bits = LE16(h + 10);
    if (planes != 1 || bits < 1 || bits > 24) return ImgErr::ReadingImage;
    // The 12-byte header holds width and height as unsigned 16-bit values, so there is no sign to
    // give a row order.
    m_Width = LE16(h + 4);
    m_Height = LE16(h + 6);
    m_BitsPerPixel = bits;
    return 0;
  }
  if (!IsInfoHeaderSize(size, allow56)) return ImgErr::ReadingImage;
  source.Seek(headerStart);
  if (source.Read(h, 40) != 40) return ImgErr::ReadingImage;
  const std::uint16_t planes = LE16(h + 12), bits = LE16(h + 14);
  const std::uint32_t compression = LE32(h + 16);
  // A depth of 0 is accepted only with compression above 3, such as 4 (JPEG) and 5 (PNG), where
  // the embedded stream carries its own depth. ReadBitmapInfo, which needs real rows, refuses it.
  if (planes != 1 || bits > 32 || (bits == 0 && compression <= 3)) return ImgErr::ReadingImage;
  const std::int64_t w = Abs32(LE32(h + 4)), hh = Abs32(LE32(h + 8));
  if (w > 0xFFFFFFFFll || hh > 0xFFFFFFFFll) return ImgErr::ReadingImage;
  m_Width = static_cast<std::uint32_t>(w);
  m_Height = static_cast<std::uint32_t>(hh);
  m_BitsPerPixel = bits;
  return 0;
}

std::int32_t CBMPDecoder::ReadHeader(CByteSource& source, std::int32_t) {
  std::uint8_t sig[2];
  if (source.Read(sig, 2) != 2 || sig[0] != 'B' || sig[1] != 'M') return ImgErr::ReadingImage;
  // Offset 14 is absolute, so the file has to begin at the start of the stream.
  return ReadInfoHeader(source, 14, 14, true);
}

std::int32_t CDIBDecoder::ReadHeader(CByteSource& source, std::int32_t) {
  // The size is read where the stream stands; a 40-byte or larger header
  // is read again from the stream's start, where a bitmap in memory begins.
  return ReadInfoHeader(source, source.Tell(), 0, false);
}

// Finds a wrapped stream from the compression field alone and decodes nothing. Positions and the
// flag stay positive, so callers can tell them from the negative error codes.
std::int32_t CBMPDecoder::EmbeddedAt(CByteSource& source, std::size_t readAt, std::size_t headerStart, bool allow56) {
  std::uint8_t h[40];
  source.Seek(readAt);
  if (source.Read(h, 12) != 12) return ImgErr::ReadingImage;
  const std::uint32_t size = LE32(h);
  // A 12-byte header has no compression field, so it can only describe ordinary pixels.
  if (size == 12) return 0;
  if (!IsInfoHeaderSize(size, allow56)) return ImgErr::ReadingImage;
  source.Seek(headerStart);
  if (source.Read(h, 40) != 40) return ImgErr::ReadingImage;
  const std::uint32_t compression = LE32(h + 16);
  // The embedded stream is taken to start right behind the header. In a file with a 40-byte header
  // that is 14 + 40 = 54, returned as 54 for PNG and as 0x40000036 for JPEG.
  const std::uint32_t end = static_cast<std::uint32_t>(headerStart + size);
  if (compression == 4) return static_cast<std::int32_t>(end | 0x40000000u);
  if (compression == 5) return static_cast<std::int32_t>(end);
  return 0;
}

std::int32_t CBMPDecoder::GetEmbeddedImage(CByteSource& source) {
  std::uint8_t sig[2];
  if (source.Read(sig, 2) != 2 || sig[0] != 'B' || sig[1] != 'M') return ImgErr::ReadingImage;
  return EmbeddedAt(source, 14, 14, true);
}

std::int32_t CDIBDecoder::GetEmbeddedImage(CByteSource& source) {
  return EmbeddedAt(source, source.Tell(), 0, false);
}

std::int32_t CBMPDecoder::ReadBitmapResolution(CByteSource& source, std::int32_t& x,
                                               std::int32_t& y) {
  x = y = 0;
  // Unlike ReadInfoHeader, this works from the current position and comes back to it for the
  // longer read, so the caller must have passed any file header first.
  const std::size_t start = source.Tell();
  std::uint8_t h[40];
  if (source.Read(h, 12) != 12) return ImgErr::ReadingImage;
  const std::uint32_t size = LE32(h);
  if (size == 12) return 0;
  if (!IsInfoHeaderSize(size, true)) return ImgErr::ReadingImage;
  source.Seek(start);
  if (source.Read(h, 40) != 40) return ImgErr::ReadingImage;
  // The header stores pixels per metre; dividing by the inches in a metre and adding 0.5 rounds to
  // whole dots per inch. 2835 gives 72.009 + 0.5, cut to 72, and 11811 gives 300.
  const std::int32_t rx = static_cast<std::int32_t>(static_cast<std::int32_t>(LE32(h + 24)) / 39.37008 + 0.5);
  const std::int32_t ry = static_cast<std::int32_t>(static_cast<std::int32_t>(LE32(h + 28)) / 39.37008 + 0.5);
  // Anything below 72, including zero and negative values, is reported as 0.
  x = rx < 72 ? 0 : rx;
  y = ry < 72 ? 0 : ry;
  return 0;
}

std::int32_t CBMPDecoder::ReadResolution(CByteSource& source, std::int32_t, std::int32_t& x,
                                         std::int32_t& y) {
  x = y = 0;
  std::uint32_t offset;
  const std::int32_t rc = ReadFileHeader(source, offset);
  if (rc < 0) return rc;
  return ReadBitmapResolution(source, x, y);
}

std::int32_t CDIBDecoder::ReadResolution(CByteSource& source, std::int32_t index, std::int32_t& x,
                                         std::int32_t& y) {
  m_OptionWord = static_cast<std::uint32_t>(index);
  return ReadBitmapResolution(source, x, y);
}

std::int32_t CBMPDecoder::Decode(CByteSource& source, std::int32_t) {
  std::uint32_t offset;
  const std::int32_t rc = ReadFileHeader(source, offset);
  if (rc < 0) return rc;
  return ReadBitmapInfo(source, offset);
}

std::int32_t CDIBDecoder::Decode(CByteSource& source, std::int32_t index) {
  // The option word has to be stored before ReadBitmapInfo runs, because Convert32Bit reads the
  // constant alpha from it during that call.
  m_OptionWord = static_cast<std::uint32_t>(index);
  // Offset 0 means that the pixels follow the colour table directly, as there is no file header to
  // say otherwise.
  return ReadBitmapInfo(source, 0);
}

std::int32_t CBMPDecoder::ReadPalette(CByteSource& source, std::uint32_t count) {
  const std::uint32_t entry = m_Core ? 3 : 4;
  // The old table and its count go first, so an early return leaves no stale palette behind.
  std::free(m_Palette);
  m_Palette = nullptr;
  m_PaletteCount = 0;
  // The count can come straight from the header, so it is held against the bytes really left
  // before memory is requested. The product is formed in 64 bits so that it cannot wrap.
  if (static_cast<std::uint64_t>(count) * entry > source.Remaining()) return ImgErr::ReadingFile;
  m_Palette = static_cast<std::uint8_t*>(std::malloc(3u * count + 1));
  if (!m_Palette) return ImgErr::OutOfMemory;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint8_t e[4];
    source.Read(e, entry);
    // Entries are stored as B, G, R, with a fourth unused byte except after a 12-byte header; they
    // are kept as R, G, B.
    m_Palette[3 * i] = e[2];
    m_Palette[3 * i + 1] = e[1];
    m_Palette[3 * i + 2] = e[0];
  }
  m_PaletteCount = count;
  m_IsBGR = false;
  return 0;
}

// Builds the palette from a table of 16-bit indexes instead of colours. A failed allocation leaves
// m_Palette null and the count 0, which the caller takes as no palette read.
void CBMPDecoder::IndexPalette(CByteSource& source, std::uint32_t count) {
  if (count > 256) count = 256;
  std::free(m_Palette);
  m_Palette = static_cast<std::uint8_t*>(std::malloc(3u * count + 1));
  m_PaletteCount = m_Palette ? count : 0;
  for (std::uint32_t i = 0; i < m_PaletteCount; ++i) {
    // Starting from zeros makes an entry cut off by the end of the stream count as index 0.
    std::uint8_t b[2] = {0, 0};
    source.Read(b, 2);
    const std::uint32_t idx = LE16(b);
    std::uint8_t* d = m_Palette + 3 * i;
    // The logical palette is used only when it has at least as many entries as the table;
    // otherwise the indexes refer to the system palette. An index beyond the chosen palette
    // becomes white.
    if (m_LogPalette && m_LogPaletteCount >= count) {
      if (idx < m_LogPaletteCount)
        std::memcpy(d, m_LogPalette + 4 * idx, 3);
      else
        d[0] = d[1] = d[2] = 255;
    } else if (idx < 256) {
      SystemPaletteEntry(idx, d);
    } else {
      d[0] = d[1] = d[2] = 255;
    }
  }
  m_IsBGR = false;
}

// Expects the stream at the information header. The order of steps matters: the row size must be
// known before the colour table, because the space left over by the rows decides how that table is
// read.
std::int32_t CBMPDecoder::ReadBitmapInfo(CByteSource& source, std::uint32_t pixelOffset) {
  const std::size_t b = source.Tell();
  std::uint8_t h[124];
  if (source.Read(h, 12) != 12) return ImgErr::ReadingImage;
  const std::uint32_t size = LE32(h);
  std::uint32_t colorsUsed = 0;
  std::uint32_t count = 0;
  bool bottomUp = true;
  if (size == 12) {
    m_Core = true;
    const std::uint16_t planes = LE16(h + 8), bits = LE16(h + 10);
    if (planes != 1 || bits < 1 || bits > 24) return ImgErr::ReadingImage;
    m_Width = LE16(h + 4);
    m_Height = LE16(h + 6);
    m_BitsPerPixel = bits;
    m_Compression = 0;
    count = bits == 1 ? 2 : (bits == 4 ? 16 : (bits == 8 ? 256 : 0));
    m_ResX = m_ResY = 0;
  } else if (IsInfoHeaderSize(size, true)) {
    source.Seek(b);
    if (source.Read(h, 40) != 40) return ImgErr::ReadingImage;
    const std::uint16_t planes = LE16(h + 12), bits = LE16(h + 14);
    if (planes != 1 || bits < 1 || bits > 32) return ImgErr::ReadingImage;
    m_ResX = PpmToDpi(static_cast<std::int32_t>(LE32(h + 24)));
    m_ResY = PpmToDpi(static_cast<std::int32_t>(LE32(h + 28)));
    const std::int64_t w = Abs32(LE32(h + 4)), hh = Abs32(LE32(h + 8));
    if (w > 0xFFFFFFFFll || hh > 0xFFFFFFFFll) return ImgErr::ReadingImage;
    m_Width = static_cast<std::uint32_t>(w);
    m_Height = static_cast<std::uint32_t>(hh);
    // A positive height means that the bottom row comes first, a negative one that the top row
    // does. The sign has to be taken here, since m_Height keeps only the magnitude.
    bottomUp = static_cast<std::int32_t>(LE32(h + 8)) > 0;
    m_BitsPerPixel = bits;
    colorsUsed = LE32(h + 32);
    // A stored count of 0 stands for the full table of the depth: 2, 16 or 256 entries.
    count = colorsUsed ? colorsUsed : (bits == 4 ? 16 : (bits == 8 ? 256 : (bits == 1 ? 2 : 0)));
    m_Compression = LE32(h + 16);
    if (m_Compression == 3) {
      // Behind a 40-byte header stand three masks, 12 bytes; the larger headers hold four at the
      // same offset, the last for alpha. m_MaskCount remembers which case it was, so that
      // Convert32Bit can tell a missing alpha mask from one stored as 0.
      const std::uint32_t n = size == 40 ? 12 : 16;
      source.Seek(b + 40);
      std::uint8_t m[16];
      if (source.Read(m, n) != n) return ImgErr::ReadingImage;
      for (int i = 0; i < 3; ++i) m_Masks[i] = LE32(m + 4 * i);
      m_Masks[3] = n == 16 ? LE32(m + 12) : 0;
      m_MaskCount = n == 16 ? 4 : 3;
      // The masks of the larger headers lie inside the header; what follows
      // it is the colour table or the pixels.
      if (size > 40) source.Seek(b + size);
    } else if (size == 124) {
      if (source.Read(h + 40, 84) != 84) return ImgErr::ReadingImage;
      const std::uint32_t csType = LE32(h + 56);
      if (csType == 0x4D424544u) {  // embedded profile
        const std::uint64_t at = b + static_cast<std::uint64_t>(LE32(h + 112));
        const std::uint32_t len = LE32(h + 116);
        // A profile that is empty or reaches past the end of the stream is passed over, and the
        // image is still decoded. The position is relative to the start of the header.
        if (len && at + len <= source.GetLength()) {
          source.Seek(static_cast<std::size_t>(at));
          if (m_ICCProfile.Reserve(len) < 0) return ImgErr::OutOfMemory;
          m_ICCProfile.Write(source.Current(), len);
        }
      }
      // The colour table follows the header whatever the profile is.
      source.Seek(b + 124);
    } else {
      source.Seek(b + size);
    }
  } else {
    return ImgErr::ReadingImage;
  }

  // Every depth from 1 to 32 is read; only 4, 8, 16 and 32 bits are
  // converted, the others keep their rows as stored.
  const std::uint16_t bits = m_BitsPerPixel;
  const bool rle = (m_Compression == 1 && bits == 8) || (m_Compression == 2 && bits == 4);
  // 4- and 8-bit rows are stored plain or in their own run-length form;
  // any other compression value is a damaged header. The compression of
  // the other depths is not looked at: their rows are read as stored.
  if ((bits == 4 || bits == 8) && m_Compression != 0 && !rle) return ImgErr::ReadingImage;
  if (!m_Width || !m_Height) return ImgErr::ReadingImage;

  // Rows are padded to a multiple of 4 bytes. At 24 bits and width 3 this is (72 + 31) >> 5 = 3
  // units, or 12 bytes, of which 9 hold pixels.
  const std::uint64_t stride = ((static_cast<std::uint64_t>(bits) * m_Width + 31) >> 5) * 4;
  std::uint64_t dataSize = stride * m_Height;
  // m_Stride is a signed 32-bit value that may have to hold the negated stride, so larger rows are
  // refused.
  if (stride > 0x7FFFFFFFu) return ImgErr::OutOfMemory;
  const std::size_t pos = source.Tell();
  const std::uint64_t remaining = source.GetLength() - pos;

  // Colour table: only depths up to 8 bits have one.
  bool paletteRead = false;
  if (bits <= 15 && count) {
    // Bytes available for the table: what the rows leave over.
    const std::uint64_t avail = remaining > dataSize ? remaining - dataSize : 0;
    // Plain rows come before the table: if they need all the remaining bytes, no table is read.
    // The size of run-length data is not known in advance, so there the table is read without this
    // test.
    if (rle || avail) {
      const std::uint32_t entry = m_Core ? 3 : 4;
      if (!rle && avail < static_cast<std::uint64_t>(count) * entry) {
        // Exactly two bytes for each entry marks a table of indexes. An 8-bit image of 10 by 10
        // needs 120 bytes for its rows; with 632 bytes remaining, 512 are left over, which is 256
        // * 2.
        if (avail == static_cast<std::uint64_t>(count) * 2) {
          IndexPalette(source, count);
          paletteRead = m_Palette != nullptr;
        } else if (bits <= 8) {
          return ImgErr::ReadingImage;
        }
      } else if (bits <= 8) {
        const std::int32_t rc = ReadPalette(source, count);
        if (rc < 0) return rc;
        paletteRead = true;
      }
    }
  }
  // Also drops a palette kept from an earlier decode on the same object.
  if (!paletteRead) {
    std::free(m_Palette);
    m_Palette = nullptr;
    m_PaletteCount = 0;
  }
  // A black and white pair is reduced to the m_IsMinIsWhite flag. Components from 250 up count as
  // white, but black must be exactly 0; any other pair stays a palette.
  if (bits == 1 && paletteRead && m_PaletteCount == 2) {
    const std::uint8_t* p = m_Palette;
    const bool white0 = p[0] > 249 && p[1] > 249 && p[2] > 249;
    const bool black0 = !p[0] && !p[1] && !p[2];
    const bool white1 = p[3] > 249 && p[4] > 249 && p[5] > 249;
    const bool black1 = !p[3] && !p[4] && !p[5];
    if ((white0 && black1) || (black0 && white1)) {
      m_IsMinIsWhite = white0;
      std::free(m_Palette);
      m_Palette = nullptr;
      m_PaletteCount = 0;
    }
  }

  // The offset of the file header overrides the position reached so far, as there may be a gap
  // before the pixels.
  if (pixelOffset) source.Seek(pixelOffset);
  const std::uint64_t left = source.Remaining();
  if (!rle) {
    // A truncated image keeps its complete rows: with a stride of 12 and 100 bytes left, the
    // height becomes 8 and 96 bytes are read. Without even one full row it is an error.
    if (left < dataSize) {
      const std::uint64_t rows = left / stride;
      if (!rows) return ImgErr::BufferTooShort;
      m_Height = static_cast<std::uint32_t>(rows);
      dataSize = rows * stride;
    }
  } else {
    // Run-length data is taken up to the end of the stream; ConvertRLE stops by itself at the end
    // code or after the last line.
    dataSize = left;
  }
  if (dataSize > 0x7FFFFFFFu) return ImgErr::OutOfMemory;
  std::free(m_Pixels);
  m_Pixels = static_cast<std::uint8_t*>(std::malloc(dataSize ? static_cast<std::size_t>(dataSize) : 1));
  if (!m_Pixels) return ImgErr::OutOfMemory;
  m_PixelSize = static_cast<std::uint32_t>(dataSize);
  if (source.Read(m_Pixels, m_PixelSize) != m_PixelSize) return ImgErr::OutOfMemory;
  if (m_Core) bottomUp = true;
  // m_Pixels stays at the start of the buffer in both cases, so a reader of a negative stride
  // finds image row r at row m_Height - 1 - r.
  m_Stride = bottomUp ? -static_cast<std::int32_t>(stride) : static_cast<std::int32_t>(stride);

  switch (bits) {
    case 4:
    case 8:
      return rle ? ConvertRLE(bits == 4, bottomUp) : 0;
    case 16:
      return Convert16Bit();
    case 32:
      return Convert32Bit();
    default:
      return 0;
  }
}

// Expands RLE4 or RLE8 data into top-down rows (unpadded).
std::int32_t CBMPDecoder::ConvertRLE(bool fourBit, bool bottomUp) {
  // A 4-bit row of 5 pixels takes (20 + 7) >> 3 = 3 bytes.
  const std::uint64_t rowBytes = fourBit ? (4ull * m_Width + 7) >> 3 : m_Width;
  const std::uint64_t size = rowBytes * m_Height + (fourBit ? 0 : 1);
  if (size > 0x7FFFFFFFu) return ImgErr::OutOfMemory;
  // The zero fill matters: pixels skipped by a delta or by an early end of line are never written
  // and so keep index 0.
  std::uint8_t* out = static_cast<std::uint8_t*>(std::calloc(static_cast<std::size_t>(size) + 1, 1));
  if (!out) return ImgErr::OutOfMemory;
  const std::uint8_t* in = m_Pixels;
  const std::uint32_t n = m_PixelSize;
  std::uint32_t i = 0;
  std::uint32_t x = 0, line = 0;
  auto put = [&](std::uint32_t value) {
    if (x < m_Width && line < m_Height) {
      // Lines are flipped while writing, which is why the stride set at the end is positive
      // whatever the order of the source.
      const std::uint32_t row = bottomUp ? m_Height - 1 - line : line;
      std::uint8_t* r = out + rowBytes * row;
      if (fourBit) {
        if (x & 1)
          r[x >> 1] = static_cast<std::uint8_t>((r[x >> 1] & 0xF0) | (value & 0x0F));
        else
          r[x >> 1] = static_cast<std::uint8_t>((r[x >> 1] & 0x0F) | (value << 4));
      } else {
        r[x] = static_cast<std::uint8_t>(value);
      }
    }
    ++x;
  };
  while (i + 1 < n && line < m_Height) {
    const std::uint32_t count = in[i], value = in[i + 1];
    i += 2;
    if (count) {
      // A run counts pixels, not bytes: a 4-bit run of odd length ends
      // inside a byte and the next run goes on from the following nibble.
      // Writing whole bytes would shift every later pixel of the line.
      for (std::uint32_t k = 0; k < count && x < m_Width; ++k)
        put(fourBit ? ((k & 1) ? value & 0x0F : value >> 4) : value);
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++line;
    } else if (value == 1) {  // end of bitmap
      break;
    } else if (value == 2) {  // delta
      if (i + 1 >= n) break;
      x += in[i];
      line += in[i + 1];
      i += 2;
    } else {  // literal run
      // Literal data is padded to an even number of bytes. Five 4-bit pixels take 3 bytes, so i
      // moves on by 4; without the padding the next code pair would be read one byte off.
      const std::uint32_t bytes = fourBit ? (value + 1) / 2 : value;
      for (std::uint32_t k = 0; k < value; ++k) {
        const std::uint32_t bi = i + (fourBit ? k / 2 : k);
        if (bi >= n) break;
        if (x < m_Width) put(fourBit ? ((k & 1) ? in[bi] & 0x0F : in[bi] >> 4) : in[bi]);
      }
      i += bytes + (bytes & 1);
    }
  }
  // The source can be released only now, as the loop above reads from it.
  std::free(m_Pixels);
  m_Pixels = out;
  m_PixelSize = static_cast<std::uint32_t>(rowBytes * m_Height);
  m_Stride = static_cast<std::int32_t>(rowBytes);
  m_IsBGR = false;
  return 0;
}

std::int32_t CBMPDecoder::Convert16Bit() {
  // Pixels grow from 2 to 3 bytes, so the rows go to a new buffer, top row first and without
  // padding.
  const std::uint64_t rowBytes = 3ull * m_Width;
  const std::uint64_t size = rowBytes * m_Height;
  if (size > 0x7FFFFFFFu) return ImgErr::OutOfMemory;
  std::uint8_t* out = static_cast<std::uint8_t*>(std::malloc(size ? static_cast<std::size_t>(size) : 1));
  if (!out) return ImgErr::OutOfMemory;
  const bool fields = m_Compression == 3;
  // Without bit fields, each component has 5 bits with red highest, and the top bit is unused.
  const std::uint32_t masks[3] = {fields ? m_Masks[0] : 0x7C00u, fields ? m_Masks[1] : 0x03E0u,
                                  fields ? m_Masks[2] : 0x001Fu};
  unsigned right[3], left[3];
  for (int c = 0; c < 3; ++c) MaskShifts(masks[c], 5, right[c], left[c]);
  const std::uint32_t abs = static_cast<std::uint32_t>(m_Stride < 0 ? -static_cast<std::int64_t>(m_Stride) : m_Stride);
  for (std::uint32_t r = 0; r < m_Height; ++r) {
    const std::uint8_t* s = m_Pixels + static_cast<std::size_t>(abs) * (m_Stride < 0 ? m_Height - 1 - r : r);
    std::uint8_t* d = out + rowBytes * r;
    for (std::uint32_t x = 0; x < m_Width; ++x, s += 2, d += 3) {
      const std::uint32_t p = LE16(s);
      for (int c = 0; c < 3; ++c) {
        const std::uint32_t v = (((p & masks[c]) >> right[c]) << left[c]) & 31;
        // Spreads 5 bits over 8 with both ends exact: 0 stays 0, 1 becomes 16, 30 becomes 248 and
        // 31 becomes 255.
        d[c] = static_cast<std::uint8_t>(v == 0 ? 0 : (v == 31 ? 255 : 8 * (v + 1)));
      }
    }
  }
  std::free(m_Pixels);
  m_Pixels = out;
  m_PixelSize = static_cast<std::uint32_t>(size);
  m_Stride = static_cast<std::int32_t>(rowBytes);
  m_BitsPerPixel = 24;
  m_IsBGR = false;
  return 0;
}

// Packs the pixels to 3 bytes within their own buffer. Rows keep their distance and order, so
// m_Stride and m_PixelSize stay as they are.
std::int32_t CBMPDecoder::Convert32Bit() {
  const bool fields = m_Compression == 3;
  std::uint32_t amask = fields ? m_Masks[3] : 0;
  std::uint32_t constAlpha = 0;
  if (m_OptionWord & 0x01000000u) {
    constAlpha = (m_OptionWord >> 16) & 0xFF;
    // With only three masks the top byte is taken as alpha. The constant is ORed into each pixel's
    // alpha later, so 255 has to become 0 here or it would hide the pixels' own values. An option
    // word of 0x01800000 gives a constant of 128.
    if (fields && amask == 0 && m_MaskCount == 3) {
      amask = 0xFF000000u;
      if (constAlpha == 255) constAlpha = 0;
    }
  }
  unsigned right[4], left[4];
  for (int c = 0; c < 3; ++c) MaskShifts(m_Masks[c], 8, right[c], left[c]);
  MaskShifts(amask, 8, right[3], left[3]);
  const std::uint32_t abs = static_cast<std::uint32_t>(m_Stride < 0 ? -static_cast<std::int64_t>(m_Stride) : m_Stride);
  auto rowAt = [&](std::uint32_t r) {  // image row r (0 = top)
    return m_Pixels + static_cast<std::size_t>(abs) * (m_Stride < 0 ? m_Height - 1 - r : r);
  };

  enum { kFieldsFlatten, kFieldsKeep, kFieldsColour, kIgnore, kKeep, kFlatten } mode;
  // Bit fields have alpha only if there is a mask for it. For plain pixels the request to ignore
  // the fourth byte goes before m_KeepAlpha.
  if (fields)
    mode = amask ? (m_KeepAlpha ? kFieldsKeep : kFieldsFlatten) : kFieldsColour;
  else
    mode = m_IgnoreFourthByte ? kIgnore : (m_KeepAlpha ? kKeep : kFlatten);
  if (mode == kFlatten || mode == kKeep) {
    // Most writers leave the fourth byte 0 as padding; only when some pixel
    // sets it is it an alpha value (kept as 0 everywhere it would make the
    // whole image invisible).
    bool anyAlpha = false;
    for (std::uint32_t r = 0; r < m_Height && !anyAlpha; ++r) {
      const std::uint8_t* s = rowAt(r);
      for (std::uint32_t x = 0; x < m_Width; ++x)
        if (s[4 * x + 3]) {
          anyAlpha = true;
          break;
        }
    }
    if (!anyAlpha) mode = kIgnore;
  }
  std::uint8_t* alpha = nullptr;
  if (mode == kFieldsKeep || mode == kKeep) {
    const std::uint64_t n = static_cast<std::uint64_t>(m_Width) * m_Height;
    alpha = static_cast<std::uint8_t*>(std::malloc(n ? static_cast<std::size_t>(n) : 1));
    if (!alpha) return ImgErr::OutOfMemory;
  }
  for (std::uint32_t r = 0; r < m_Height; ++r) {
    std::uint8_t* s = rowAt(r);
    std::uint8_t* d = s;
    // The alpha plane has its top row first and no padding, while the colours remain in stored row
    // order.
    std::uint8_t* a = alpha ? alpha + static_cast<std::size_t>(m_Width) * r : nullptr;
    for (std::uint32_t x = 0; x < m_Width; ++x, s += 4, d += 3) {
      // The whole pixel is read before anything is written, because the output overlaps it; d
      // never gets ahead of s.
      const std::uint32_t p = LE32(s);
      std::uint32_t c[3], av;
      if (fields) {
        for (int k = 0; k < 3; ++k) c[k] = (((p & m_Masks[k]) >> right[k]) << left[k]) & 0xFF;
        av = ((((p & amask) >> right[3]) << left[3]) & 0xFF) | constAlpha;
      } else {
        c[0] = (p >> 16) & 0xFF, c[1] = (p >> 8) & 0xFF, c[2] = p & 0xFF;
        av = p >> 24;
      }
      switch (mode) {
        case kFieldsFlatten:
          if (!av) {
            c[0] = c[1] = c[2] = 255;
          } else {
            // Scales the colour towards black. Adding 1 keeps full values exact: 255 at alpha 255
            // gives 256 * 255 >> 8 = 255, and 200 at alpha 128 gives 100.
            for (int k = 0; k < 3; ++k) c[k] = ((c[k] + 1) * av) >> 8;
          }
          break;
        case kFieldsKeep:
        case kKeep:
          a[x] = static_cast<std::uint8_t>(av);
          break;
        case kFlatten:
          // Only fully transparent pixels change here; partly transparent ones keep their colour.
          if (!av) c[0] = c[1] = c[2] = 255;
          break;
        default:
          break;
      }
      d[0] = static_cast<std::uint8_t>(c[0]);
      d[1] = static_cast<std::uint8_t>(c[1]);
      d[2] = static_cast<std::uint8_t>(c[2]);
    }
  }
  // Replaces the plane of an earlier decode, with null when this image keeps no alpha.
  std::free(m_Alpha);
  m_Alpha = alpha;
  m_BitsPerPixel = 24;
  m_IsBGR = false;
  return 0;
}

} // namespace DOCDRV
