/*
 * Turns pixel rows into TIFF data with libtiff, building the file in memory before anything
 * reaches OutputStream. CTIFEncoder collects images as successive directories of one file:
 * EncodeImage and EncodeRows open the handle on demand, write the rows and count the finished
 * image, and Finish sends the whole file out. A refused image costs the handle but not the images
 * before it, because m_Images tells Open whether to append. CCCITTFaxEncoder uses a one-strip TIFF
 * merely as a way to run the fax coder, and each successful call writes the header and coded strip
 * at once, with no closing step.
 */
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "image/image_buffer.h"
#include "image/image_errors.h"
#include "image/tiff_codec.h"

namespace DOCDRV {

namespace {

// Sets the compression fields of a filter; false for an unknown filter.
bool SetCompression(TIFF* tif, std::int32_t filter, std::int32_t level, std::int32_t quality,
                    bool allowLZWBW) {
  switch (filter) {
    // The compression tag has to come first here and in the JPEG case: the codec it selects brings
    // in the quality tags, which the library does not know before that.
    case cfFlate:
    case cfFlateBW: {
      TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_DEFLATE);
      // Maps the caller's level to a zlib level: 0 stores without compressing, 1 gives zlib's
      // default (-1), 2 the fastest (1) and 3 the strongest (9). A level outside 0 to 3, such as
      // 7, also gets the default.
      static const int kLevels[4] = {0, -1, 1, 9};
      TIFFSetField(tif, TIFFTAG_ZIPQUALITY, level >= 0 && level <= 3 ? kLevels[level] : -1);
      return true;
    }
    case cfJPEG:
      // The library takes a quality below 1 as 1.
      if (quality > 100) quality /= 10;
      TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
      // Just the quantization tables are shared through the file's tables field; the Huffman
      // tables travel with the strip data.
      TIFFSetField(tif, TIFFTAG_JPEGTABLESMODE, JPEGTABLESMODE_QUANT);
      // With the division above, 850 becomes 85, while 1500 becomes 150 and is capped at 100 here.
      // A value from 0 to 100 passes unchanged.
      TIFFSetField(tif, TIFFTAG_JPEGQUALITY, quality > 100 ? 100 : quality);
      // Raw mode makes the library compress the samples as given, without converting RGB to YCbCr,
      // so the photometric value set by the caller stays true.
      TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RAW);
      return true;
    case cfCCITT3: TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX3); return true;
    case cfCCITT4: TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4); return true;
    case cfLZW: TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW); return true;
    case cfLZWBW:
      // EncodeImage allows this filter and EncodeRows does not, so there it ends as
      // EnumNotDefined.
      if (!allowLZWBW) return false;
      TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
      return true;
    default: return false;
  }
}

// Sets the fields that do not depend on the pixel format. Rows per strip equals the height, which
// puts the whole image in one strip. No resolution unit is set, so TIFF's default, inches, applies
// to both resolutions.
void SetCommonFields(TIFF* tif, std::uint32_t width, std::uint32_t height, std::uint32_t resX,
                     std::uint32_t resY) {
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
  // The software that wrote the file: the library's whole version text.
  const char* version = TIFFGetVersion();
  if (version && *version) TIFFSetField(tif, TIFFTAG_SOFTWARE, version);
  TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<float>(resX));
  TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<float>(resY));
}

} // namespace

// Pending images are written here if Finish was not called before, so OutputStream must still be
// usable at this point. The result is lost; call Finish directly to learn of a failed write.
CTIFEncoder::~CTIFEncoder() { Finish(); }

// Keeps a handle that is already open, so consecutive good images share it. A new one is needed at
// the start, after Finish and after DropImage.
std::int32_t CTIFEncoder::Open() {
  if (m_TIFF) return 0;
  // Images written before a refused one stay in the file; the next image is
  // added after them.
  if (!m_Images) m_File.Clear();
  m_TIFF = OpenTIFFForWriting(m_File, "CTIFFStream", m_Images > 0);
  return m_TIFF ? 0 : ImgErr::OutOfMemory;
}

// Hands rc back so that callers can return the call itself. m_Images is left alone, since the
// refused image was never counted.
std::int32_t CTIFEncoder::DropImage(std::int32_t rc) {
  // Once the library has begun an image it refuses changes to its fields
  // and keeps the codec it set up, so the handle cannot take another image.
  // It is closed with the file read-only, so that neither the refused
  // image's directory nor a link to it gets into the file.
  m_File.SetReadOnly(true);
  TIFFClose(m_TIFF);
  m_File.SetReadOnly(false);
  m_TIFF = nullptr;
  return rc;
}

// Closing comes before the size is read, because the library may still write to the file while
// closing. The count is reset and the file cleared even when the write fails, so a second call
// writes nothing and the next image starts a new file.
std::int32_t CTIFEncoder::Finish() {
  if (m_TIFF) TIFFClose(m_TIFF);
  m_TIFF = nullptr;
  // Without a finished image the file holds no directory: nothing is written.
  const std::size_t size = m_Images ? m_File.GetSize() : 0;
  m_Images = 0;
  std::int32_t rc = 0;
  // A short write counts as a failure, just as a refused one does.
  if (size && OutputStream->Write(m_File.GetBuffer(), static_cast<std::uint32_t>(size)) != size)
    rc = ImgErr::OutOfMemory;
  m_File.Clear();
  return rc;
}

// Adds one buffer as the next image. The pixel format is checked before Open, so an unsupported
// one leaves the handle and the earlier images untouched; later failures go through DropImage.
// Rows are passed to the library from the buffer itself unless they need reordering.
std::int32_t CTIFEncoder::EncodeImage(CImageBuffer& buffer, std::int32_t filter, std::int32_t level,
                                      std::int32_t quality) {
  std::uint16_t spp = 0, photometric = 0;
  switch (buffer.BitsPerPixel()) {
    case 1: photometric = PHOTOMETRIC_MINISWHITE; break;
    case 8:
      // No colour map is written, so palette images are refused.
      if (buffer.Palette || buffer.ComponentCount != 1) return ImgErr::PixelFormatNotSupported;
      spp = 1;
      photometric = PHOTOMETRIC_MINISBLACK;
      break;
    case 24:
      spp = 3;
      photometric = PHOTOMETRIC_RGB;
      break;
    case 32:
      // The reordering below covers 24-bit rows alone, so 32-bit B, G, R data cannot be taken.
      if (buffer.BGR) return ImgErr::PixelFormatNotSupported;
      spp = 4;
      photometric = buffer.CMYK ? PHOTOMETRIC_SEPARATED : PHOTOMETRIC_RGB;
      break;
    default: return ImgErr::PixelFormatNotSupported;
  }
  std::int32_t rc = Open();
  // This test relies on the error codes being negative.
  if (rc < 0) return rc;
  TIFF* tif = m_TIFF;
  SetCommonFields(tif, buffer.Width(), static_cast<std::uint32_t>(buffer.Height()), ResolutionX, ResolutionY);
  if (buffer.BitsPerPixel() == 1) {
    // Stored as min-is-white: 1 bits are black.
    if (!buffer.MinIsWhite) buffer.InvertRows();
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
  } else {
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, spp);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  }
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
  if (!SetCompression(tif, filter, level, quality, true)) return DropImage(ImgErr::EnumNotDefined);
  // TIFF stores R, G, B: 24-bit B, G, R rows are written reordered (as
  // stored they would show swapped colours).
  const bool swap = buffer.BitsPerPixel() == 24 && buffer.BGR;
  // Stays empty when no swap is needed; otherwise it holds one row and is reused for each.
  std::vector<std::uint8_t> reordered(swap ? 3 * static_cast<std::size_t>(buffer.Width()) : 0);
  for (std::int32_t r = 0; r < buffer.Height(); ++r) {
    std::uint8_t* row = buffer.Row(r);
    if (swap) {
      // Swaps the outer bytes of each pixel: 10, 20, 30 in B, G, R order becomes 30, 20, 10. The
      // buffer's own row is not changed.
      for (std::size_t i = 0; i < reordered.size(); i += 3) {
        reordered[i] = row[i + 2];
        reordered[i + 1] = row[i + 1];
        reordered[i + 2] = row[i];
      }
      row = reordered.data();
    }
    if (TIFFWriteScanline(tif, row, static_cast<std::uint32_t>(r), 0) < 0)
      return DropImage(ImgErr::Compressing);
  }
  // Ends this image and readies the handle for another with fresh fields, which is why every image
  // sets all its fields again. Counting comes after success, as Open and Finish take m_Images as
  // proof of a complete directory.
  if (!TIFFWriteDirectory(tif)) return DropImage(ImgErr::Compressing);
  ++m_Images;
  return 0;
}

// Adds one image from separate row pointers. Each format is reduced to a sample count, a
// photometric value and a byte order, which then drive the fields and the copy loop.
std::int32_t CTIFEncoder::EncodeRows(const TRasterRows& rows, std::int32_t pixelFormat,
                                     std::int32_t filter, std::int32_t level, std::int32_t quality) {
  std::uint16_t spp = 0, photometric = 0;
  bool alpha = false;
  // Byte positions of the stored components in TIFF order (colours, then alpha).
  std::vector<int> order;
  switch (pixelFormat) {
    case pxf1Bit: photometric = PHOTOMETRIC_MINISWHITE; break;
    case pxfGray: spp = 1; photometric = PHOTOMETRIC_MINISBLACK; order = {0}; break;
    case pxfRGB: spp = 3; photometric = PHOTOMETRIC_RGB; order = {0, 1, 2}; break;
    case pxfBGR: spp = 3; photometric = PHOTOMETRIC_RGB; order = {2, 1, 0}; break;
    case pxfRGBA: spp = 4; alpha = true; photometric = PHOTOMETRIC_RGB; order = {0, 1, 2, 3}; break;
    case pxfBGRA: spp = 4; alpha = true; photometric = PHOTOMETRIC_RGB; order = {2, 1, 0, 3}; break;
    // Entry c of the order is the source byte for stored component c: the bytes 255, 10, 20, 30
    // (A, R, G, B) are written as 10, 20, 30, 255.
    case pxfARGB: spp = 4; alpha = true; photometric = PHOTOMETRIC_RGB; order = {1, 2, 3, 0}; break;
    case pxfABGR: spp = 4; alpha = true; photometric = PHOTOMETRIC_RGB; order = {3, 2, 1, 0}; break;
    case pxfGrayA: spp = 2; alpha = true; photometric = PHOTOMETRIC_MINISBLACK; order = {0, 1}; break;
    case pxfCMYK: spp = 4; photometric = PHOTOMETRIC_SEPARATED; order = {0, 1, 2, 3}; break;
    case pxfCMYKA: spp = 5; alpha = true; photometric = PHOTOMETRIC_SEPARATED; order = {0, 1, 2, 3, 4}; break;
    default: return ImgErr::PixelFormatNotSupported;
  }
  std::int32_t rc = Open();
  if (rc < 0) return rc;
  TIFF* tif = m_TIFF;
  SetCommonFields(tif, rows.Width, rows.Height, ResolutionX, ResolutionY);
  if (pixelFormat == pxf1Bit) {
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
  } else {
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, spp);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    if (alpha) {
      // The colours are stored as the caller gives them, not multiplied by
      // their alpha: the alpha is unassociated.
      const std::uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
      TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
  }
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
  if (!SetCompression(tif, filter, level, quality, false)) return DropImage(ImgErr::EnumNotDefined);
  // A null or empty profile is skipped, but one that the library refuses fails the image.
  if (ICCProfile && ICCProfileSize > 0 &&
      !TIFFSetField(tif, TIFFTAG_ICCPROFILE, static_cast<std::uint32_t>(ICCProfileSize), ICCProfile))
    return DropImage(ImgErr::Compressing);
  // Rows are copied, so the caller's rows stay as they are.
  const std::size_t rowBytes = pixelFormat == pxf1Bit ? (static_cast<std::size_t>(rows.Width) + 7) / 8
                                                      : static_cast<std::size_t>(rows.Width) * spp;
  // At least one byte, so that data() gives a real pointer even for a zero width.
  std::vector<std::uint8_t> row(rowBytes ? rowBytes : 1);
  // Components already in TIFF order are copied as they are; the others
  // are reordered with the order known to the loop.
  bool inOrder = true;
  for (std::size_t c = 0; c < order.size(); ++c) inOrder = inOrder && order[c] == static_cast<int>(c);
  int map[5] = {0, 1, 2, 3, 4};
  for (std::size_t c = 0; c < order.size() && c < 5; ++c) map[c] = order[c];
  for (std::uint32_t r = 0; r < rows.Height; ++r) {
    // Each of the Height row pointers must give at least rowBytes readable bytes.
    const std::uint8_t* src = rows.Rows[r];
    std::uint8_t* dst = row.data();
    // Must be tested first: order is empty for one-bit rows, so inOrder is true and they would be
    // copied without inversion.
    if (pixelFormat == pxf1Bit) {
      // Source bits of 1 mean white, while the file is min-is-white, so 0xF0 is stored as 0x0F.
      for (std::size_t i = 0; i < rowBytes; ++i) dst[i] = static_cast<std::uint8_t>(~src[i]);
    } else if (inOrder) {
      std::memcpy(dst, src, rowBytes);
    } else if (spp == 3) {
      for (std::uint32_t x = 0; x < rows.Width; ++x, src += 3, dst += 3)
        dst[0] = src[map[0]], dst[1] = src[map[1]], dst[2] = src[map[2]];
    } else if (spp == 4) {
      for (std::uint32_t x = 0; x < rows.Width; ++x, src += 4, dst += 4)
        dst[0] = src[map[0]], dst[1] = src[map[1]], dst[2] = src[map[2]], dst[3] = src[map[3]];
    } else {
      for (std::uint32_t x = 0; x < rows.Width; ++x)
        for (std::uint16_t c = 0; c < spp; ++c) dst[x * spp + c] = src[x * spp + map[c]];
    }
    // The library may change the row it is given (predictors), so it gets the copy.
    if (TIFFWriteScanline(tif, row.data(), r, 0) < 0) return DropImage(ImgErr::Compressing);
  }
  if (!TIFFWriteDirectory(tif)) return DropImage(ImgErr::Compressing);
  ++m_Images;
  return 0;
}

// --- CCITT fax ----------------------------------------------------------------

CCCITTFaxEncoder::~CCCITTFaxEncoder() {
  if (m_TIFF) TIFFClose(m_TIFF);
}

// Codes one image and writes it out. rowAt fetches row r from ctx, and both are used only during
// the call. An error return may leave the handle open; the next call or the destructor closes it.
std::int32_t CCCITTFaxEncoder::Encode(std::uint32_t width, std::uint32_t height, bool minIsWhite,
                                      std::int32_t filter,
                                      const std::uint8_t* (*rowAt)(const void*, std::uint32_t),
                                      const void* ctx) {
  if (filter != cfCCITT3 && filter != cfCCITT4) return ImgErr::EnumNotDefined;
  // A handle left by a failed call is closed before the file is cleared, since closing may still
  // write to that file.
  if (m_TIFF) TIFFClose(m_TIFF);
  m_File.Clear();
  m_TIFF = OpenTIFFForWriting(m_File, "CTIFFStream");
  if (!m_TIFF) return ImgErr::OutOfMemory;
  TIFF* tif = m_TIFF;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, minIsWhite ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK);
  if (filter == cfCCITT3) {
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX3);
    // Fill bits pad each end-of-line code to end on a byte boundary. The two-dimensional option is
    // not set, so rows are coded one-dimensionally.
    TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS, GROUP3OPT_FILLBITS);
  } else {
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
  }
  for (std::uint32_t r = 0; r < height; ++r)
    if (TIFFWriteScanline(tif, const_cast<std::uint8_t*>(rowAt(ctx, r)), r, 0) < 0)
      return ImgErr::Compressing;
  // Pushes out the coded data still held by the library, so that the strip's offset and size read
  // below are final.
  if (!TIFFFlushData(tif)) return ImgErr::Compressing;
  // The coded strip follows the 8-byte header; the directory after it is
  // dropped.
  toff_t* offsets = nullptr;
  toff_t* counts = nullptr;
  if (!TIFFGetField(tif, TIFFTAG_STRIPOFFSETS, &offsets) ||
      !TIFFGetField(tif, TIFFTAG_STRIPBYTECOUNTS, &counts) || !offsets || !counts)
    return ImgErr::Compressing;
  // The arrays belong to the handle, so the values are copied before it is closed. Entry 0 is
  // enough because the image is a single strip.
  const std::uint64_t off = offsets[0], count = counts[0];
  TIFFClose(tif);
  m_TIFF = nullptr;
  // The strip must lie behind the header and inside the file: offset 8 with 100 bytes needs a file
  // of at least 108.
  if (off < 8 || off + count > m_File.GetSize()) return ImgErr::Compressing;
  // Fetched after the close, which can still add to the file and so might move its buffer.
  const std::uint8_t* data = m_File.GetBuffer();
  std::int32_t rc = 0;
  if (OutputStream->Write(data, 8) != 8 ||
      (count && OutputStream->Write(data + off, static_cast<std::uint32_t>(count)) != count))
    rc = ImgErr::OutOfMemory;
  m_File.Clear();
  return rc;
}

// Level and quality have no meaning for fax coding and are ignored.
std::int32_t CCCITTFaxEncoder::EncodeImage(CImageBuffer& buffer, std::int32_t filter, std::int32_t,
                                           std::int32_t) {
  if (buffer.BitsPerPixel() != 1) return ImgErr::PixelFormatNotSupported;
  return Encode(buffer.Width(), static_cast<std::uint32_t>(buffer.Height()), buffer.MinIsWhite != 0,
                filter,
                [](const void* c, std::uint32_t r) -> const std::uint8_t* {
                  return static_cast<const CImageBuffer*>(c)->Row(static_cast<std::int32_t>(r));
                },
                &buffer);
}

// Passes false for minIsWhite, as pxf1Bit rows use 1 for white here as well.
std::int32_t CCCITTFaxEncoder::EncodeRows(const TRasterRows& rows, std::int32_t pixelFormat,
                                          std::int32_t filter, std::int32_t, std::int32_t) {
  if (pixelFormat != pxf1Bit) return ImgErr::PixelFormatNotSupported;
  return Encode(rows.Width, rows.Height, false, filter,
                [](const void* c, std::uint32_t r) -> const std::uint8_t* {
                  return static_cast<const TRasterRows*>(c)->Rows[r];
                },
                &rows);
}

} // namespace DOCDRV
