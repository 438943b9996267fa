#include <cstdlib>
#include <cstring>

#include "foundation/drv_num_convert.h"
#include "image/image_errors.h"
#include "image/tiff_codec.h"

namespace DOCDRV {

namespace {

// Closes a libtiff handle on every way out.
struct TIFFHandle {
  TIFF* tif;
  explicit TIFFHandle(TIFF* t) : tif(t) {}
  ~TIFFHandle() {
    if (tif) TIFFClose(tif);
  }
  TIFFHandle(const TIFFHandle&) = delete;
  TIFFHandle& operator=(const TIFFHandle&) = delete;
};

// Moves to directory number index (1 = the first).
std::int32_t SelectDirectory(TIFF* tif, std::int32_t index) {
  if (index <= 0) return ImgErr::InvalidImageIndex;
  for (std::int32_t i = 1; i < index; ++i)
    if (!TIFFReadDirectory(tif)) return ImgErr::InvalidImageIndex;
  return 0;
}

// Compressed data cannot describe images beyond a generous ratio to its own
// size; larger claims are taken as damage rather than allocated.
std::uint64_t PixelLimit(std::size_t fileSize) {
  std::uint64_t limit = static_cast<std::uint64_t>(fileSize) * 1024u;
  if (limit < (64u << 20)) limit = 64u << 20;
  if (limit > (1u << 30)) limit = 1u << 30;
  return limit;
}

std::uint16_t BitsFromScanline(TIFF* tif, std::uint32_t width) {
  const tmsize_t s = TIFFScanlineSize(tif);
  if (s <= 0 || width == 0) return 0;
  const std::uint64_t sz = static_cast<std::uint64_t>(s);
  if (width < sz) return static_cast<std::uint16_t>(8 * (sz / width));
  if (width < 8) return 1;
  return static_cast<std::uint16_t>(sz / (width / 8));
}

// Whether the current directory of an opened file lists a tag. libtiff
// keeps XResolution and YResolution under one "is set" bit, so a file with
// only one of them cannot be told apart through TIFFGetField; the directory
// entries themselves can. Every read is checked against the file's size.
bool DirectoryListsTag(TIFF* tif, const TTIFFReadFile& file, std::uint16_t tag) {
  if (!file.Data || file.Size < 8) return false;
  const bool big = TIFFIsBigTIFF(tif) != 0;
  const bool littleEndian = file.Data[0] == 'I';  // "II" or "MM", checked by libtiff on opening
  const std::uint64_t offset = TIFFCurrentDirOffset(tif);
  auto read = [&](std::uint64_t at, int bytes, std::uint64_t& value) {
    if (at > file.Size || static_cast<std::uint64_t>(bytes) > file.Size - at) return false;
    std::uint64_t v = 0;
    const std::uint8_t* p = file.Data + at;
    if (littleEndian) {
      for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
    } else {
      for (int i = 0; i < bytes; ++i) v = v << 8 | p[i];
    }
    value = v;
    return true;
  };
  std::uint64_t count = 0;
  if (!read(offset, big ? 8 : 2, count)) return false;
  const std::uint64_t entrySize = big ? 20 : 12;
  const std::uint64_t first = offset + (big ? 8 : 2);
  for (std::uint64_t i = 0; i < count; ++i) {
    std::uint64_t code = 0;
    if (!read(first + i * entrySize, 2, code)) return false;
    if (code == tag) return true;
  }
  return false;
}

// A malloc'd block freed on every way out.
struct MallocBlock {
  std::uint8_t* data;
  explicit MallocBlock(std::size_t size)
      : data(static_cast<std::uint8_t*>(std::malloc(size ? size : 1))) {}
  ~MallocBlock() { std::free(data); }
  MallocBlock(const MallocBlock&) = delete;
  MallocBlock& operator=(const MallocBlock&) = delete;
};

// One 64-bit sample as a byte. Floating-point samples are on the 0..1
// scale writers use for them (ImageMagick records it as the sample's
// minimum and maximum): 1.0 is full intensity, values outside clamp and NaN
// is 0. Integer samples keep their top byte, as 16-bit samples keep their
// high byte, so their full range maps onto 0..255; signed ones count from
// 0, negative values being below black.
std::uint8_t SixtyFourBitSampleToByte(const std::uint8_t* sample, std::uint16_t format) {
  if (format == SAMPLEFORMAT_IEEEFP) {
    double v;
    std::memcpy(&v, sample, 8);
    if (!(v > 0)) return 0;
    if (v >= 1) return 255;
    return static_cast<std::uint8_t>(v * 255 + 0.5);
  }
  std::uint64_t u;
  std::memcpy(&u, sample, 8);
  if (format == SAMPLEFORMAT_INT) {
    if (u >> 63) return 0;
    return static_cast<std::uint8_t>(u >> 55);
  }
  return static_cast<std::uint8_t>(u >> 56);
}

} // namespace

CTIFDecoder::~CTIFDecoder() { FreeSpotColors(m_SpotHead); }

void CTIFDecoder::TakeSpotColors(TSpotColor*& head) {
  if (!m_SpotHead) return;
  head = m_SpotHead;
  m_SpotHead = m_SpotTail = nullptr;
}

std::int32_t CTIFDecoder::GetImageCount(CByteSource& source) {
  TTIFFReadFile file{source.Current(), source.Remaining(), 0};
  TIFFHandle h(OpenTIFFForReading(file, "CTIFFStream"));
  if (!h.tif) return ImgErr::ReadingImage;
  std::int32_t count = 1;
  while (count < 0xFFFF && TIFFReadDirectory(h.tif)) ++count;
  return count;
}

std::int32_t CTIFDecoder::ReadHeader(CByteSource& source, std::int32_t index) {
  TTIFFReadFile file{source.Current(), source.Remaining(), 0};
  TIFFHandle h(OpenTIFFForReading(file, "CTIFFStream"));
  if (!h.tif) return ImgErr::ReadingImage;
  std::int32_t rc = SelectDirectory(h.tif, index);
  if (rc < 0) return rc;
  std::uint32_t w = 0, ht = 0;
  if (!TIFFGetField(h.tif, TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(h.tif, TIFFTAG_IMAGELENGTH, &ht) ||
      !w || !ht)
    return ImgErr::ReadingImage;
  m_Width = w;
  m_Height = ht;
  const tmsize_t scan = TIFFScanlineSize(h.tif);
  m_Stride = scan > 0 && scan < 0x7FFFFFFF ? static_cast<std::int32_t>(scan) : 0;
  std::uint16_t spp = 1, bps = 1;
  TIFFGetFieldDefaulted(h.tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
  TIFFGetFieldDefaulted(h.tif, TIFFTAG_BITSPERSAMPLE, &bps);
  if (bps == 0) bps = BitsFromScanline(h.tif, w);
  // Depths beyond 16 bits of count are damage.
  const std::uint32_t bpp = static_cast<std::uint32_t>(spp) * bps;
  m_BitsPerPixel = static_cast<std::uint16_t>(bpp <= 0xFFFF ? bpp : 0);
  float xres = 0, yres = 0;
  if (m_BitsPerPixel == 1 && TIFFGetField(h.tif, TIFFTAG_XRESOLUTION, &xres)) {
    TIFFGetField(h.tif, TIFFTAG_YRESOLUTION, &yres);
    std::uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(h.tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    if (unit == RESUNIT_CENTIMETER) {
      xres *= 2.54f;
      yres *= 2.54f;
    }
    m_ResX = xres;
    m_ResY = yres;
    // Fax pages of 204 x 98 dpi are reported with square pixels. The ratio
    // comes from the file and may be anything (a resolution of 1e-43 makes it
    // infinite): a factor that would not leave a 32-bit size is ignored.
    if (xres != yres && xres > 0 && yres > 0) {
      std::uint32_t f = 0;
      if (yres < xres) {
        if (ToIntegerChecked(static_cast<double>(xres) / yres, f) && f > 0 &&
            static_cast<std::uint64_t>(m_Height) * f <= 0xFFFFFFFFu)
          m_Height *= f;
      } else {
        if (ToIntegerChecked(static_cast<double>(yres) / xres, f) && f > 0 &&
            static_cast<std::uint64_t>(m_Width) * f <= 0xFFFFFFFFu)
          m_Width *= f;
      }
    }
  }
  return m_BitsPerPixel ? 0 : ImgErr::ReadingImage;
}

std::int32_t CTIFDecoder::ReadResolution(CByteSource& source, std::int32_t index, std::int32_t& x,
                                         std::int32_t& y) {
  x = y = 0;
  TTIFFReadFile file{source.Current(), source.Remaining(), 0};
  TIFFHandle h(OpenTIFFForReading(file, "CTIFFStream"));
  if (!h.tif) return ImgErr::ReadingImage;
  std::int32_t rc = SelectDirectory(h.tif, index);
  if (rc < 0) return rc;
  float xres = 0, yres = 0;
  if (!TIFFGetField(h.tif, TIFFTAG_XRESOLUTION, &xres)) return 0;
  auto clampInt = [](float v) -> std::int32_t {
    return v > 0 && v < 2147483647.0f ? static_cast<std::int32_t>(v) : 0;
  };
  if (DirectoryListsTag(h.tif, file, TIFFTAG_YRESOLUTION) && TIFFGetField(h.tif, TIFFTAG_YRESOLUTION, &yres)) {
    std::uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(h.tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    if (unit == RESUNIT_CENTIMETER) {
      xres *= 2.54f;
      yres *= 2.54f;
    }
    x = clampInt(xres);
    y = clampInt(yres);
    if (x < 72) x = 0;
    if (y < 72) y = 0;
  } else {
    x = y = clampInt(xres);
  }
  return 0;
}

std::int32_t CTIFDecoder::ConvertPalette(TIFF* tif) {
  // The index is the whole pixel: an extra sample beside it makes more
  // colours than a palette holds.
  if (m_BitsPerPixel > 8) return ImgErr::ReadingImage;
  const std::uint32_t count = 1u << m_BitsPerPixel;
  std::uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
  if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b) || !r || !g || !b) return ImgErr::ReadingImage;
  bool wide = false;
  for (std::uint32_t i = 0; i < count && !wide; ++i) wide = r[i] > 255 || g[i] > 255 || b[i] > 255;
  std::free(m_Palette);
  m_Palette = static_cast<std::uint8_t*>(std::malloc(3 * count));
  if (!m_Palette) return ImgErr::OutOfMemory;
  const int shift = wide ? 8 : 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    m_Palette[3 * i] = static_cast<std::uint8_t>(r[i] >> shift);
    m_Palette[3 * i + 1] = static_cast<std::uint8_t>(g[i] >> shift);
    m_Palette[3 * i + 2] = static_cast<std::uint8_t>(b[i] >> shift);
  }
  m_PaletteCount = count;
  return 0;
}

std::int32_t CTIFDecoder::SetupDirectory(TIFF* tif) {
  std::uint32_t w = 0, h = 0;
  if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h) || !w ||
      !h)
    return ImgErr::ReadingImage;
  m_Width = w;
  m_Height = h;
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &m_Samples);
  float xres = 0, yres = 0;
  if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xres)) {
    TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yres);
    std::uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    if (unit == RESUNIT_CENTIMETER) {
      xres *= 2.54f;
      yres *= 2.54f;
    }
    m_ResX = xres;
    m_ResY = yres;
  }
  TIFFGetFieldDefaulted(tif, TIFFTAG_PHOTOMETRIC, &m_Photometric);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &m_Planar);
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &m_Compression);
  std::uint16_t* types = nullptr;
  if (TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &m_ExtraCount, &types)) {
    m_ExtraTypes = types;
  } else {
    m_ExtraCount = 0;
    m_ExtraTypes = nullptr;
  }
  if (m_Photometric == PHOTOMETRIC_LOGL || m_Photometric == PHOTOMETRIC_LOGLUV) {
    if (!TIFFSetField(tif, TIFFTAG_SGILOGDATAFMT, SGILOGDATAFMT_8BIT)) return ImgErr::UnsupportedFormat;
  }
  if (!TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &m_BitsPerSample)) m_BitsPerSample = BitsFromScanline(tif, w);
  // Samples come out as whole bytes, or as packed gray and palette indexes
  // of 1 or 4 bits; other packed depths (2 bits too) are refused with the
  // colour-count error, and wider samples (32- and 64-bit, floating point)
  // have no place in the pixel layouts either. Three 64-bit samples are let
  // through: Decode turns RGB planes of them into 24-bit RGB itself.
  const std::uint16_t bps = m_BitsPerSample;
  if (bps != 1 && bps != 4 && bps % 8 != 0) return ImgErr::ColorCount;
  if (bps != 1 && bps != 4 && bps != 8 && bps != 16 && !(bps == 64 && m_Samples == 3))
    return ImgErr::UnsupportedDepth;
  if (m_Samples > 1 && bps < 8) return ImgErr::UnsupportedFormat;
  if (m_Samples == 0 || m_Samples > 32) return ImgErr::UnsupportedFormat;
  m_BitsPerPixel = static_cast<std::uint16_t>(bps * m_Samples);
  const std::uint64_t stride = (static_cast<std::uint64_t>(m_BitsPerPixel) * w + 7) >> 3;
  if (stride > 0x7FFFFFFF) return ImgErr::ReadingImage;
  m_Stride = static_cast<std::int32_t>(stride);

  const bool ojpeg24 = m_Compression == COMPRESSION_OJPEG && m_BitsPerPixel == 24;
  if (!ojpeg24) {
    switch (m_Photometric) {
      case PHOTOMETRIC_MINISWHITE: m_MinIsWhite = true; break;
      case PHOTOMETRIC_PALETTE: {
        std::int32_t rc = ConvertPalette(tif);
        if (rc < 0) return rc;
        break;
      }
      case PHOTOMETRIC_ICCLAB:
        LabRange[0] = 0, LabRange[1] = 255, LabRange[2] = 0, LabRange[3] = 255;
        break;
      case PHOTOMETRIC_ITULAB:
        LabRange[0] = -85, LabRange[1] = 85, LabRange[2] = -75, LabRange[3] = 124;
        break;
      default: break;
    }
  } else if (m_Photometric != PHOTOMETRIC_YCBCR) {
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
    m_Photometric = PHOTOMETRIC_YCBCR;
  }
  if (m_Photometric == PHOTOMETRIC_YCBCR && m_Compression == COMPRESSION_JPEG) {
    // libtiff's JPEG codec converts to RGB itself.
    TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    m_Photometric = PHOTOMETRIC_RGB;
  }
  return 0;
}

std::int32_t CTIFDecoder::ReadRGBA(TIFF* tif) {
  const std::uint64_t n = static_cast<std::uint64_t>(m_Width) * m_Height;
  if (n * 4 > PixelLimit(m_FileSize)) return ImgErr::ReadingImage;
  auto* raster = static_cast<std::uint32_t*>(std::malloc(static_cast<std::size_t>(n * 4)));
  if (!raster) return ImgErr::OutOfMemory;
  if (!TIFFReadRGBAImage(tif, m_Width, m_Height, raster, 0)) {
    std::free(raster);
    return ImgErr::ReadingImage;
  }
  // The raster's first row is the bottom row of the image.
  for (std::uint32_t y = 0; y < m_Height; ++y) {
    const std::uint32_t* src = raster + static_cast<std::size_t>(m_Height - 1 - y) * m_Width;
    std::uint8_t* dst = m_Pixels + static_cast<std::size_t>(y) * static_cast<std::uint32_t>(m_Stride);
    for (std::uint32_t x = 0; x < m_Width; ++x) {
      dst[3 * x] = static_cast<std::uint8_t>(TIFFGetR(src[x]));
      dst[3 * x + 1] = static_cast<std::uint8_t>(TIFFGetG(src[x]));
      dst[3 * x + 2] = static_cast<std::uint8_t>(TIFFGetB(src[x]));
    }
  }
  std::free(raster);
  return 0;
}

std::int32_t CTIFDecoder::Read64BitRGB(TIFF* tif) {
  std::uint16_t format = SAMPLEFORMAT_UINT;
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
  if (format != SAMPLEFORMAT_UINT && format != SAMPLEFORMAT_INT && format != SAMPLEFORMAT_IEEEFP &&
      format != SAMPLEFORMAT_VOID)
    return ImgErr::UnsupportedDepth;
  // A row of one plane; rows far beyond what the file can hold are damage.
  const std::uint64_t rowBytes = static_cast<std::uint64_t>(m_Width) * 8;
  const tmsize_t scan = TIFFScanlineSize(tif);
  if (scan <= 0 || static_cast<std::uint64_t>(scan) != rowBytes ||
      rowBytes > PixelLimit(m_FileSize))
    return ImgErr::ReadingImage;
  MallocBlock row(static_cast<std::size_t>(rowBytes));
  if (!row.data) return ImgErr::OutOfMemory;
  // Row by row, one plane after the other: only a row of 64-bit samples is
  // held at a time, never the whole image at eight times its final size.
  for (std::uint16_t s = 0; s < 3; ++s) {
    for (std::uint32_t r = 0; r < m_Height; ++r) {
      if (TIFFReadScanline(tif, row.data, r, s) < 0) return ImgErr::ReadingImage;
      std::uint8_t* dst =
          m_Pixels + static_cast<std::size_t>(r) * static_cast<std::uint32_t>(m_Stride) + s;
      const std::uint8_t* src = row.data;
      for (std::uint32_t x = 0; x < m_Width; ++x, dst += 3, src += 8)
        *dst = SixtyFourBitSampleToByte(src, format);
    }
  }
  m_BitsPerSample = 8;
  return 0;
}

std::int32_t CTIFDecoder::ReadScanlines(TIFF* tif) {
  const tmsize_t scan = TIFFScanlineSize(tif);
  if (scan <= 0 || scan > m_Stride) return ImgErr::ReadingImage;
  const std::uint16_t planes = m_Planar == PLANARCONFIG_SEPARATE ? m_Samples : 1;
  for (std::uint16_t s = 0; s < planes; ++s) {
    for (std::uint32_t r = 0; r < m_Height; ++r) {
      std::uint8_t* row = m_Pixels + static_cast<std::size_t>(r) * static_cast<std::uint32_t>(m_Stride);
      if (TIFFReadScanline(tif, row, r, s) < 0) {
        if (planes > 1 || r < m_Height / 2) return ImgErr::ReadingImage;
        // Most of the page is there: the missing rows become white.
        std::memset(row, 255, static_cast<std::size_t>(m_Height - r) * static_cast<std::uint32_t>(m_Stride));
        return 0;
      }
    }
  }
  return 0;
}

std::int32_t CTIFDecoder::ReadStrips(TIFF* tif) {
  const tmsize_t stripSize = TIFFStripSize(tif);
  const std::uint32_t strips = TIFFNumberOfStrips(tif);
  if (stripSize <= 0) return ImgErr::ReadingImage;
  std::size_t pos = 0;
  for (std::uint32_t s = 0; s < strips; ++s) {
    const std::size_t room = m_PixelSize - pos;
    if (room == 0) break;
    const tmsize_t want = static_cast<std::size_t>(stripSize) < room ? stripSize : static_cast<tmsize_t>(room);
    const tmsize_t got = TIFFReadEncodedStrip(tif, s, m_Pixels + pos, want);
    if (got < 0) return ImgErr::ReadingImage;
    pos += static_cast<std::size_t>(got);
  }
  return 0;
}

std::int32_t CTIFDecoder::ReadTiles(TIFF* tif) {
  std::uint32_t tw = 0, tl = 0;
  if (!TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw) || !TIFFGetField(tif, TIFFTAG_TILELENGTH, &tl) || !tw || !tl)
    return ImgErr::ReadingImage;
  const tmsize_t tileSize = TIFFTileSize(tif);
  if (tileSize <= 0) return ImgErr::ReadingImage;
  // Tiles may overhang the image, but not by gigabytes: a tile beyond four
  // times the image (at least 1 MB) is damage, not something to allocate.
  const std::uint64_t imageBytes = static_cast<std::uint64_t>(m_PixelSize) > (1u << 20) ? m_PixelSize : (1u << 20);
  if (static_cast<std::uint64_t>(tileSize) > 4 * imageBytes || static_cast<std::uint64_t>(tileSize) > (1u << 30))
    return ImgErr::ReadingImage;
  const bool separate = m_Planar == PLANARCONFIG_SEPARATE && m_Samples > 1;
  const std::uint32_t planes = separate ? m_Samples : 1;
  const std::uint32_t bits = separate ? m_BitsPerSample : m_BitsPerPixel;
  const std::uint64_t tileRow = (static_cast<std::uint64_t>(tw) * bits + 7) >> 3;
  if (tileRow * tl > static_cast<std::uint64_t>(tileSize)) return ImgErr::ReadingImage;
  const std::uint64_t planeStride = separate ? (static_cast<std::uint64_t>(m_Width) * bits + 7) >> 3
                                             : static_cast<std::uint32_t>(m_Stride);
  const std::uint64_t planeSize = planeStride * m_Height;
  auto* work = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(tileSize)));
  if (!work) return ImgErr::OutOfMemory;
  const std::uint32_t bytesPerPixel = (bits + 7) >> 3;
  std::uint32_t tile = 0;
  for (std::uint32_t p = 0; p < planes; ++p) {
    std::uint8_t* plane = m_Pixels + planeSize * p;
    for (std::uint32_t ty = 0; ty < m_Height; ty += tl) {
      for (std::uint32_t tx = 0; tx < m_Width; tx += tw, ++tile) {
        if (TIFFReadEncodedTile(tif, tile, work, tileSize) < 0) {
          std::free(work);
          return ImgErr::Decompressing;
        }
        const std::uint32_t cw = m_Width - tx < tw ? m_Width - tx : tw;
        const std::uint32_t ch = m_Height - ty < tl ? m_Height - ty : tl;
        for (std::uint32_t r = 0; r < ch; ++r) {
          const std::uint8_t* src = work + tileRow * r;
          std::uint8_t* dst = plane + planeStride * (ty + r);
          if (bits >= 8) {
            std::memcpy(dst + static_cast<std::size_t>(tx) * bytesPerPixel, src,
                        static_cast<std::size_t>(cw) * bytesPerPixel);
          } else if (bits == 1 && tw % 8 == 0) {
            std::memcpy(dst + tx / 8, src, (cw + 7) / 8);
          } else {
            // Packed pixels at any bit offset, most significant bit first.
            for (std::uint32_t x = 0; x < cw; ++x) {
              const std::uint32_t sbit = x * bits, dbit = (tx + x) * bits;
              const std::uint32_t mask = (1u << bits) - 1;
              const std::uint32_t v = (src[sbit >> 3] >> (8 - bits - (sbit & 7))) & mask;
              const int shift = static_cast<int>(8 - bits - (dbit & 7));
              dst[dbit >> 3] = static_cast<std::uint8_t>((dst[dbit >> 3] & ~(mask << shift)) | (v << shift));
            }
          }
        }
      }
    }
  }
  std::free(work);
  return 0;
}

std::int32_t CTIFDecoder::Reduce16Bit() {
  // libtiff hands 16-bit samples over in host byte order.
  const std::size_t n = m_PixelSize / 2;
  for (std::size_t i = 0; i < n; ++i) {
    std::uint16_t v;
    std::memcpy(&v, m_Pixels + 2 * i, 2);
    m_Pixels[i] = static_cast<std::uint8_t>(v >> 8);
  }
  m_BitsPerSample = 8;
  m_BitsPerPixel = static_cast<std::uint16_t>(8 * m_Samples);
  m_Stride = static_cast<std::int32_t>(m_Samples * m_Width);
  m_PixelSize = static_cast<std::uint32_t>(m_Stride) * m_Height;
  return 0;
}

std::int32_t CTIFDecoder::ReadSpotColors(TIFF* tif, bool alphaTaken) {
  std::uint32_t size = 0;
  const std::uint8_t* data = nullptr;
  void* raw = nullptr;
  if (TIFFGetField(tif, TIFFTAG_PHOTOSHOP, &size, &raw)) data = static_cast<const std::uint8_t*>(raw);
  std::uint32_t names = 0;
  const std::uint8_t* display = nullptr;
  std::uint32_t displaySize = 0;
  bool skipFirst = alphaTaken;
  bool outOfMemory = false;
  ForEachPhotoshopResource(data, size, [&](std::uint32_t id, const std::uint8_t* d, std::uint32_t len) {
    if (id == kPSResourceChannelNames) {
      ForEachChannelName(d, len, [&](const std::uint8_t* name, std::size_t n) {
        if (skipFirst) {
          skipFirst = false;
          return true;
        }
        if (!AppendSpotColor(m_SpotHead, m_SpotTail, name, n)) {
          outOfMemory = true;
          return false;
        }
        ++names;
        return true;
      });
      return !outOfMemory;
    }
    if (id == kPSResourceDisplayInfo) {
      if (names) return false;
      display = d;
      displaySize = len;
    }
    return true;
  });
  if (outOfMemory) return ImgErr::OutOfMemory;
  const std::uint32_t spots = m_ExtraCount - (alphaTaken ? 1u : 0u);
  if (names != spots) return ImgErr::ReadingImage;
  if (display && displaySize > 13) {
    std::uint32_t k = 0;
    for (TSpotColor* n = m_SpotHead; n && (k + 1) * 14 <= displaySize; n = n->Next, ++k) {
      const std::uint8_t* e = display + 14 * k;
      n->Color[0] = e[2], n->Color[1] = e[4], n->Color[2] = e[6];
    }
  }
  // Spot channels are stored as ink coverage the other way round.
  const std::uint32_t bpp = m_BitsPerPixel / 8;
  const std::size_t pixels = static_cast<std::size_t>(m_Width) * m_Height;
  for (std::size_t p = 0; p < pixels; ++p)
    for (std::uint32_t c = bpp - spots; c < bpp; ++c) m_Pixels[p * bpp + c] ^= 0xFF;
  return 0;
}

std::int32_t CTIFDecoder::ArrangeSamples(TIFF* tif) {
  const std::size_t pixels = static_cast<std::size_t>(m_Width) * m_Height;
  std::uint32_t samples = m_Samples;
  if (m_Planar == PLANARCONFIG_SEPARATE && samples > 1) {
    if (m_BitsPerPixel < 8) return ImgErr::UnsupportedFormat;
    auto* out = static_cast<std::uint8_t*>(std::malloc(m_PixelSize ? m_PixelSize : 1));
    if (!out) return ImgErr::OutOfMemory;
    for (std::uint32_t s = 0; s < samples; ++s) {
      const std::uint8_t* plane = m_Pixels + pixels * s;
      for (std::size_t p = 0; p < pixels; ++p) out[p * samples + s] = plane[p];
    }
    std::free(m_Pixels);
    m_Pixels = out;
  }
  if (m_ExtraCount == 0) return 0;
  // Extra samples as many as the samples leave no colour. This is decided
  // before any alpha is taken out: taking the alpha of a one-sample image
  // would leave pixels of no sample at all.
  if (m_ExtraCount >= samples) return ImgErr::ReadingImage;
  std::uint32_t extras = m_ExtraCount;
  bool alphaTaken = false;
  for (std::uint32_t k = 0; k < extras; ++k) {
    // Alpha with colours as they are (unassociated, as this engine and
    // most writers store it) is an alpha channel as much as associated
    // alpha: dropping it would lose the image's transparency.
    if (m_ExtraTypes[k] != EXTRASAMPLE_ASSOCALPHA && m_ExtraTypes[k] != EXTRASAMPLE_UNASSALPHA) continue;
    const std::uint32_t at = samples - extras + k;
    std::free(m_Alpha);
    m_Alpha = static_cast<std::uint8_t*>(std::malloc(pixels ? pixels : 1));
    if (!m_Alpha) return ImgErr::OutOfMemory;
    std::uint8_t* d = m_Pixels;
    for (std::size_t p = 0; p < pixels; ++p) {
      const std::uint8_t* s = m_Pixels + p * samples;
      m_Alpha[p] = s[at];
      for (std::uint32_t c = 0; c < samples; ++c)
        if (c != at) *d++ = s[c];
    }
    --samples;
    --extras;
    alphaTaken = true;
    m_BitsPerPixel = static_cast<std::uint16_t>(8 * samples);
    m_Stride = static_cast<std::int32_t>(samples * m_Width);
    m_PixelSize = static_cast<std::uint32_t>(pixels * samples);
    break;
  }
  if (extras == 0) return 0;
  if (ReadSpotChannels && samples - extras == 4) return ReadSpotColors(tif, alphaTaken);
  const std::uint32_t keep = samples - extras;
  for (std::size_t p = 0; p < pixels; ++p)
    std::memmove(m_Pixels + p * keep, m_Pixels + p * samples, keep);
  m_BitsPerPixel = static_cast<std::uint16_t>(8 * keep);
  m_Stride = static_cast<std::int32_t>(keep * m_Width);
  m_PixelSize = static_cast<std::uint32_t>(pixels * keep);
  return 0;
}

std::int32_t CTIFDecoder::Expand4BitGray() {
  const std::uint32_t inStride = (m_Width + 1) / 2;
  auto* out = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(m_Width) * m_Height));
  if (!out) return ImgErr::OutOfMemory;
  for (std::uint32_t y = 0; y < m_Height; ++y) {
    const std::uint8_t* s = m_Pixels + static_cast<std::size_t>(y) * inStride;
    std::uint8_t* d = out + static_cast<std::size_t>(y) * m_Width;
    for (std::uint32_t x = 0; x < m_Width; ++x) {
      const std::uint32_t v = (x & 1) ? (s[x / 2] & 0x0F) : (s[x / 2] >> 4);
      // v x 17 maps 15 to 255: the file's white stays white (v x 16 would
      // make it 240 and darken every image, the white fill of unreadable
      // rows too), as every TIFF and PDF reader shows 4-bit gray.
      d[x] = static_cast<std::uint8_t>(v * 17);
    }
  }
  std::free(m_Pixels);
  m_Pixels = out;
  m_BitsPerPixel = 8;
  m_Stride = static_cast<std::int32_t>(m_Width);
  m_PixelSize = m_Width * m_Height;
  return 0;
}

std::int32_t CTIFDecoder::Decode(CByteSource& source, std::int32_t index) {
  m_FileSize = source.Remaining();
  TTIFFReadFile file{source.Current(), source.Remaining(), 0};
  TIFFHandle h(OpenTIFFForReading(file, "T"));
  if (!h.tif) return ImgErr::CannotOpenFile;
  std::int32_t rc = SelectDirectory(h.tif, index);
  if (rc < 0) return rc;
  rc = SetupDirectory(h.tif);
  if (rc < 0) return rc;
  // Three 64-bit samples are read only as RGB planes in strips.
  const bool rgb64 = m_BitsPerSample == 64;
  if (rgb64) {
    if (m_Photometric != PHOTOMETRIC_RGB || m_Planar != PLANARCONFIG_SEPARATE || TIFFIsTiled(h.tif))
      return ImgErr::UnsupportedDepth;
    m_BitsPerPixel = 24;
    m_ExtraCount = 0;
    m_Stride = static_cast<std::int32_t>(3 * m_Width);
  }
  const bool rgba = m_Photometric == PHOTOMETRIC_YCBCR;
  if (rgba) {
    m_BitsPerPixel = 24;
    m_Samples = 3;
    m_ExtraCount = 0;
    m_Stride = static_cast<std::int32_t>(3 * m_Width);
  }
  const std::uint64_t size = static_cast<std::uint64_t>(static_cast<std::uint32_t>(m_Stride)) * m_Height;
  if (size > PixelLimit(m_FileSize) || size > 0xFFFFFFFFu) return ImgErr::ReadingImage;
  std::free(m_Pixels);
  m_Pixels = static_cast<std::uint8_t*>(std::calloc(static_cast<std::size_t>(size), 1));
  if (!m_Pixels) return ImgErr::OutOfMemory;
  m_PixelSize = static_cast<std::uint32_t>(size);

  if (rgb64) {
    rc = Read64BitRGB(h.tif);
  } else if (rgba) {
    rc = ReadRGBA(h.tif);
  } else if (m_Samples == 1 && m_BitsPerSample == 4 && !TIFFIsTiled(h.tif)) {
    rc = ReadScanlines(h.tif);
  } else {
    rc = TIFFIsTiled(h.tif) ? ReadTiles(h.tif) : ReadStrips(h.tif);
    if (rc >= 0 && m_BitsPerSample == 16) rc = Reduce16Bit();
    // Four samples of RGB without an ExtraSamples tag: the fourth is unused.
    if (rc >= 0 && m_Photometric == PHOTOMETRIC_RGB && m_Samples == 4 && m_ExtraCount == 0) {
      static const std::uint16_t kUnspecified[1] = {EXTRASAMPLE_UNSPECIFIED};
      m_ExtraCount = 1;
      m_ExtraTypes = kUnspecified;
    }
    if (rc >= 0) rc = ArrangeSamples(h.tif);
  }
  if (rc < 0) return rc;

  if (m_Photometric == PHOTOMETRIC_MINISWHITE) {
    for (std::uint32_t i = 0; i < m_PixelSize; ++i) m_Pixels[i] ^= 0xFF;
    m_MinIsWhite = false;
  } else if (m_Photometric == PHOTOMETRIC_CIELAB || m_Photometric == PHOTOMETRIC_ICCLAB ||
             m_Photometric == PHOTOMETRIC_ITULAB) {
    ColorKind = kTIFFColorKindLab;
    if (m_BitsPerPixel == 24)
      for (std::uint32_t i = 0; i + 2 < m_PixelSize; i += 3) {
        m_Pixels[i + 1] = static_cast<std::uint8_t>(m_Pixels[i + 1] - 128);
        m_Pixels[i + 2] = static_cast<std::uint8_t>(m_Pixels[i + 2] - 128);
      }
  }
  if (m_BitsPerPixel == 4 && m_Samples == 1 && !m_Palette) {
    rc = Expand4BitGray();
    if (rc < 0) return rc;
  } else if (m_BitsPerPixel == 32 && m_Photometric != PHOTOMETRIC_SEPARATED) {
    for (std::uint32_t i = 0; i < m_PixelSize; ++i) m_Pixels[i] ^= 0xFF;
  }
  std::uint32_t iccSize = 0;
  void* icc = nullptr;
  if (TIFFGetField(h.tif, TIFFTAG_ICCPROFILE, &iccSize, &icc) && icc && iccSize) {
    if (m_ICCProfile.Write(icc, iccSize) != iccSize) return ImgErr::OutOfMemory;
  }
  return 0;
}

} // namespace DOCDRV
