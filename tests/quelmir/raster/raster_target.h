#pragma once
// A rasterizer over its own output rows, with the renderer-side pieces a
// rasterizer is handed (abort flag, dirty rectangle, clip polygons, the
// current path and its stroke pipelines).

#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>

#include "quelmir/pixfmt/qlm_pixel_formats.h"
#include "quelmir/raster/qlm_rasterizer.h"

namespace raster_test {

inline int BytesPerRow(int format, int width) {
  return format == ras::pxf1Bit ? (width + 7) / 8 : width * ras::ChannelCount(format);
}

struct Target {
  ras::CRasterBuffer out;
  std::int32_t abort_flag = 0;
  std::int32_t dirty[4] = {INT_MAX, INT_MAX, INT_MIN + 1, INT_MIN + 1};
  ras::CClipPolygons polygons;
  ras::CPathStorage path;
  ras::CCurveConverter curves{&path};
  ras::CStrokeConverter stroke{curves};
  ras::CDashConverter dash{curves};
  ras::CDashedStrokeConverter dashed{dash};
  std::unique_ptr<ras::IRasterizer> r;
  int format;

  // Rows cleared to fill (every byte), page started.
  Target(int pixel_format, int width, int height, std::uint8_t fill = 0xFF) : format(pixel_format) {
    out.Init(std::uint32_t(width), std::uint32_t(height), BytesPerRow(pixel_format, width), true);
    std::memset(out.Data(), fill,
                std::size_t(BytesPerRow(pixel_format, width)) * std::size_t(height));
    ras::TRasterizerSetup setup;
    setup.abort_flag = &abort_flag;
    setup.output = &out;
    setup.dirty_rect = dirty;
    setup.clip_polygons = &polygons;
    setup.stroke = &stroke;
    setup.dashed_stroke = &dashed;
    r = ras::CreateRasterizer(pixel_format, setup);
    r->BeginPage(0);
    r->SetBackground(fill == 0xFF);
  }

  void SetLineWidth(double w) {
    ras::CStrokeGenerator& g = stroke.Generator();
    g.m_Width = g.m_WidthX = g.m_WidthY = w / 2;
    g.m_WidthEps = g.m_Width / 1024;
  }

  const std::uint8_t* Pixel(int x, int y) const {
    return out.Row(std::uint32_t(y)) + std::size_t(x) * std::size_t(ras::ChannelCount(format));
  }
  bool White1Bit(int x, int y) const {
    return out.Row(std::uint32_t(y))[x >> 3] & (0x80 >> (x & 7));
  }
};

}  // namespace raster_test
