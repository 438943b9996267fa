#include <cstring>

#include "image/image_buffer.h"
#include "image/image_errors.h"
#include "image/jpeg_codec.h"
#include "image/jpeg_glue.h"

namespace DOCDRV {

namespace {

using RowFn = const std::uint8_t* (*)(const void*, std::uint32_t);

std::int32_t AdjustQuality(std::int32_t quality) {
  if (quality > 100) quality /= 10;
  if (quality == 0) return 100;
  // Below 1 the library's lowest quality.
  return quality < 1 ? 1 : quality > 100 ? 100 : quality;
}

// Compresses height rows. `inputBytes` is the number of bytes per pixel
// stored; when it exceeds the components given to the library (CMYK with
// alpha), each row is copied without the extra byte.
std::int32_t WriteJpeg(IByteSink& sink, std::uint32_t resX, std::uint32_t resY,
                       std::uint32_t width, std::uint32_t height, J_COLOR_SPACE space,
                       int components, unsigned inputBytes, std::int32_t level,
                       std::int32_t quality, RowFn rowAt, const void* ctx) {
  jpeg_compress_struct cinfo;
  std::memset(&cinfo, 0, sizeof cinfo);
  JpegErrorJump err;
  cinfo.err = JpegSetErrorJump(err);
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    return ImgErr::OutOfMemory;
  }
  jpeg_create_compress(&cinfo);
  JpegSetStreamDest(&cinfo, sink);
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = components;
  cinfo.in_color_space = space;
  jpeg_set_defaults(&cinfo);
  // CMYK is written with the library's Adobe marker (transform 0), the mark
  // of the inverted samples that readers of CMYK JPEG files expect; the
  // callers that write files invert the samples before.
  cinfo.density_unit = 1;
  cinfo.X_density = static_cast<UINT16>(resX & 0xFFFF);
  cinfo.Y_density = static_cast<UINT16>(resY & 0xFFFF);
  if (level == 3) cinfo.optimize_coding = TRUE;
  jpeg_set_quality(&cinfo, AdjustQuality(quality), TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  JSAMPARRAY copy = nullptr;
  if (inputBytes != static_cast<unsigned>(components))
    copy = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                      width * static_cast<JDIMENSION>(components), 1);
  for (std::uint32_t r = 0; r < height; ++r) {
    JSAMPROW row = const_cast<JSAMPROW>(rowAt(ctx, r));
    if (copy) {
      for (std::uint32_t x = 0; x < width; ++x)
        std::memcpy(copy[0] + x * components, row + x * inputBytes, static_cast<std::size_t>(components));
      row = copy[0];
    }
    if (jpeg_write_scanlines(&cinfo, &row, 1) != 1) {
      jpeg_destroy_compress(&cinfo);
      return ImgErr::OutOfMemory;
    }
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return 0;
}

} // namespace

std::int32_t CJPGEncoder::EncodeImage(CImageBuffer& buffer, std::int32_t, std::int32_t level,
                                      std::int32_t quality) {
  J_COLOR_SPACE space;
  int components;
  switch (buffer.BitsPerPixel()) {
    case 8:
      if (buffer.Palette || buffer.ComponentCount != 1) return ImgErr::PixelFormatNotSupported;
      space = JCS_GRAYSCALE;
      components = 1;
      break;
    case 24:
      if (buffer.BGR) return ImgErr::PixelFormatNotSupported;
      space = JCS_RGB;
      components = 3;
      break;
    case 32:
      if (buffer.BGR) return ImgErr::PixelFormatNotSupported;
      // RGB with an unused fourth byte goes in as RGBX.
      space = buffer.CMYK ? JCS_CMYK : JCS_EXT_RGBX;
      components = 4;
      break;
    default:
      return ImgErr::PixelFormatNotSupported;
  }
  return WriteJpeg(*OutputStream, ResolutionX, ResolutionY, buffer.Width(),
                   static_cast<std::uint32_t>(buffer.Height()), space, components,
                   static_cast<unsigned>(components), level, quality,
                   [](const void* ctx, std::uint32_t r) -> const std::uint8_t* {
                     return static_cast<const CImageBuffer*>(ctx)->Row(static_cast<std::int32_t>(r));
                   },
                   &buffer);
}

std::int32_t CJPGEncoder::EncodeRows(const TRasterRows& rows, std::int32_t pixelFormat,
                                     std::int32_t, std::int32_t level, std::int32_t quality) {
  J_COLOR_SPACE space;
  int components = 4;
  unsigned inputBytes = 4;
  // Stored component orders go to the library as they are stored, so the
  // colours come out right whatever the order.
  switch (pixelFormat) {
    case pxfGray: space = JCS_GRAYSCALE; components = 1; inputBytes = 1; break;
    case pxfRGB: space = JCS_RGB; components = 3; inputBytes = 3; break;
    case pxfBGR: space = JCS_EXT_BGR; components = 3; inputBytes = 3; break;
    case pxfRGBA: space = JCS_EXT_RGBX; break;
    case pxfBGRA: space = JCS_EXT_BGRX; break;
    case pxfARGB: space = JCS_EXT_XRGB; break;
    case pxfABGR: space = JCS_EXT_XBGR; break;
    case pxfCMYK: space = JCS_CMYK; break;
    case pxfCMYKA: space = JCS_CMYK; inputBytes = 5; break;
    default: return ImgErr::PixelFormatNotSupported;
  }
  return WriteJpeg(*OutputStream, ResolutionX, ResolutionY, rows.Width, rows.Height, space,
                   components, inputBytes, level, quality,
                   [](const void* ctx, std::uint32_t r) -> const std::uint8_t* {
                     return static_cast<const TRasterRows*>(ctx)->Rows[r];
                   },
                   &rows);
}

} // namespace DOCDRV
