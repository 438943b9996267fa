/*
 * Turns a pixel format constant into the rasterizer template instance for that format, returned
 * behind the format-neutral IRasterizer interface, and holds the explicit instantiations of that
 * template.
 */
#include "quelmir/raster/qlm_ct_rasterizer.h"

namespace ras {

// An explicit instantiation compiles every ordinary member for its format, used or not, so a
// member that does not fit one format fails to build here.
template class CTRasterizer<CPixelFormat1Bit>;
template class CTRasterizer<CPixFmtGray>;
template class CTRasterizer<CPixFmtRGB>;
template class CTRasterizer<CPixFmtBGR>;
template class CTRasterizer<CPixFmtRGBA>;
template class CTRasterizer<CPixFmtBGRA>;
template class CTRasterizer<CPixFmtARGB>;
template class CTRasterizer<CPixFmtABGR>;
template class CTRasterizer<CPixFmtGrayA>;
template class CTRasterizer<CPixFmtCMYK>;
template class CTRasterizer<CPixFmtCMYKA>;

std::unique_ptr<IRasterizer> CreateRasterizer(int pixel_format, const TRasterizerSetup& setup) {
  switch (pixel_format) {
    case pxf1Bit:
      return std::make_unique<CTRasterizer<CPixelFormat1Bit>>(setup);
    case pxfGray:
      return std::make_unique<CTRasterizer<CPixFmtGray>>(setup);
    case pxfRGB:
      return std::make_unique<CTRasterizer<CPixFmtRGB>>(setup);
    case pxfBGR:
      return std::make_unique<CTRasterizer<CPixFmtBGR>>(setup);
    case pxfRGBA:
      return std::make_unique<CTRasterizer<CPixFmtRGBA>>(setup);
    case pxfBGRA:
      return std::make_unique<CTRasterizer<CPixFmtBGRA>>(setup);
    case pxfARGB:
      return std::make_unique<CTRasterizer<CPixFmtARGB>>(setup);
    case pxfABGR:
      return std::make_unique<CTRasterizer<CPixFmtABGR>>(setup);
    case pxfGrayA:
      return std::make_unique<CTRasterizer<CPixFmtGrayA>>(setup);
    case pxfCMYK:
      return std::make_unique<CTRasterizer<CPixFmtCMYK>>(setup);
    case pxfCMYKA:
      return std::make_unique<CTRasterizer<CPixFmtCMYKA>>(setup);
    default:
      // An unknown format yields an empty pointer rather than an exception, so the caller has to
      // test the result before using it.
      return nullptr;
  }
}

}  // namespace ras
