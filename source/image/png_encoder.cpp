#include <csetjmp>
#include <zlib.h>

#include "image/image_buffer.h"
#include "image/image_errors.h"
#include "image/png_codec.h"
#include "image/png_glue.h"

namespace DOCDRV {

namespace {

// How rows are handed to the library: the header values and the transforms
// that bring the stored component order to the file's.
struct PngLayout {
  int depth = 8;
  int colorType = PNG_COLOR_TYPE_GRAY;
  bool bgr = false;        // stored B,G,R
  bool swapAlpha = false;  // stored alpha first
  bool stripFiller = false;  // a fourth byte that is not alpha
  // Every row with the Sub filter instead of the best of five tried per
  // row: rendered pages (large areas of one colour) compress about as well
  // at a fraction of the time.
  bool subFilter = false;
};

using RowFn = const std::uint8_t* (*)(const void*, std::uint32_t);

std::int32_t WritePng(IByteSink& sink, std::uint32_t resX, std::uint32_t resY, std::uint32_t width,
                      std::uint32_t height, const PngLayout& layout, RowFn rowAt, const void* ctx) {
  png_structp png = png_create_write_struct_2(PNG_LIBPNG_VER_STRING, nullptr, PngErrorProc,
                                              PngWarningProc, nullptr, PngMallocProc, PngFreeProc);
  if (!png) return ImgErr::OutOfMemory;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return ImgErr::OutOfMemory;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return ImgErr::Compressing;
  }
  png_set_write_fn(png, &sink, PngWriteProc, PngFlushProc);
  png_set_compression_strategy(png, Z_DEFAULT_STRATEGY);
  if (layout.subFilter) png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_set_pHYs(png, info, DpiToPpm(resX), DpiToPpm(resY), PNG_RESOLUTION_METER);
  png_set_IHDR(png, info, width, height, layout.depth, layout.colorType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  if (layout.bgr) png_set_bgr(png);
  if (layout.swapAlpha) png_set_swap_alpha(png);
  if (layout.stripFiller) png_set_filler(png, 0, PNG_FILLER_AFTER);
  for (std::uint32_t r = 0; r < height; ++r)
    png_write_row(png, const_cast<png_bytep>(rowAt(ctx, r)));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return 0;
}

} // namespace

std::int32_t CPNGEncoder::EncodeImage(CImageBuffer& buffer, std::int32_t, std::int32_t, std::int32_t) {
  PngLayout layout;
  switch (buffer.BitsPerPixel()) {
    case 1:
      layout.depth = 1;
      // PNG gray has 0 = black.
      if (buffer.MinIsWhite) buffer.InvertRows();
      break;
    case 8:
      if (buffer.Palette || buffer.ComponentCount != 1) return ImgErr::PixelFormatNotSupported;
      break;
    case 24:
      layout.colorType = PNG_COLOR_TYPE_RGB;
      layout.bgr = buffer.BGR != 0;
      break;
    case 32:
      if (buffer.CMYK) return ImgErr::PixelFormatNotSupported;
      // The fourth byte of a 32-bit RGB buffer carries nothing: write RGB.
      // (libpng strips the filler before it swaps B,G,R.)
      layout.colorType = PNG_COLOR_TYPE_RGB;
      layout.stripFiller = true;
      layout.bgr = buffer.BGR != 0;
      break;
    default:
      return ImgErr::PixelFormatNotSupported;
  }
  return WritePng(*OutputStream, ResolutionX, ResolutionY, buffer.Width(),
                  static_cast<std::uint32_t>(buffer.Height()), layout,
                  [](const void* ctx, std::uint32_t r) -> const std::uint8_t* {
                    return static_cast<const CImageBuffer*>(ctx)->Row(static_cast<std::int32_t>(r));
                  },
                  &buffer);
}

std::int32_t CPNGEncoder::EncodeRows(const TRasterRows& rows, std::int32_t pixelFormat,
                                     std::int32_t, std::int32_t, std::int32_t) {
  PngLayout layout;
  switch (pixelFormat) {
    case pxf1Bit: layout.depth = 1; break;
    case pxfGray: break;
    case pxfRGB: layout.colorType = PNG_COLOR_TYPE_RGB; break;
    case pxfBGR: layout.colorType = PNG_COLOR_TYPE_RGB; layout.bgr = true; break;
    case pxfRGBA: layout.colorType = PNG_COLOR_TYPE_RGB_ALPHA; break;
    case pxfBGRA: layout.colorType = PNG_COLOR_TYPE_RGB_ALPHA; layout.bgr = true; break;
    case pxfARGB: layout.colorType = PNG_COLOR_TYPE_RGB_ALPHA; layout.swapAlpha = true; break;
    case pxfABGR: layout.colorType = PNG_COLOR_TYPE_RGB_ALPHA; layout.bgr = true; layout.swapAlpha = true; break;
    case pxfGrayA: layout.colorType = PNG_COLOR_TYPE_GRAY_ALPHA; break;
    default: return ImgErr::PixelFormatNotSupported;
  }
  layout.subFilter = layout.depth == 8;
  return WritePng(*OutputStream, ResolutionX, ResolutionY, rows.Width, rows.Height, layout,
                  [](const void* ctx, std::uint32_t r) -> const std::uint8_t* {
                    return static_cast<const TRasterRows*>(ctx)->Rows[r];
                  },
                  &rows);
}

} // namespace DOCDRV
