// Fuzz target: a bare CFF program read, its glyphs measured and drawn, and a
// subset of its first glyphs written, name-keyed and CID-keyed, as the font
// objects do.
#include <cstdint>

#include "font/drv_cff.h"
#include "font/drv_font_output.h"
#include "font/drv_font_stream.h"
#include "font/drv_glyph_outline.h"
#include "foundation/drv_exception.h"

namespace {

struct NullSink : DRV_FONT::IGlyphOutlineSink {
  void MoveTo(double, double) override {}
  void LineTo(double, double) override {}
  void QuadTo(double, double, double, double) override {}
  void CubicTo(double, double, double, double, double, double) override {}
  void Close() override {}
};

void Run(const std::uint8_t* data, std::size_t size, bool cidOutput) {
  using namespace DRV_FONT;
  CFontStream stream;
  stream.AttachBuffer(data, static_cast<std::uint32_t>(size));
  CFontOutput output;
  CCFF cff(&stream, &output);
  try {
    cff.ReadFont();
  } catch (const DOCDRV::CDrvException&) {
    return;
  }
  NullSink sink;
  for (std::uint16_t g = 0; g < cff.GlyphCount() && g < 64; ++g) {
    try {
      cff.GetGlyphWidth(g);
      cff.LoadGlyphOutline(g, sink);
      cff.GlyphName(g);
      std::uint16_t v = g;
      cff.AddGlyph(v, g, true);
    } catch (const DOCDRV::CDrvException&) {
    }
  }
  try {
    cff.WriteSubset("Fuzz", cidOutput || cff.IsCIDKeyed(), 0);
  } catch (const DOCDRV::CDrvException&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  Run(data, size, size % 2 == 0);
  return 0;
}
