// The renderer's image reader on large images: Flate rows converted at the
// image's size, box-filtered to a quarter of it, converted to CMYK, and 1-bit
// stencil coverage at an eighth. Every row passes the decoder, the unpacker
// and the colour converter once; the box filter touches each source byte
// once more.

#include <atomic>
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

#include "foundation/drv_compr_stream.h"
#include "foundation/drv_decode_params.h"
#include "image/drv_ras_image.h"

namespace {

// compressBound gives the largest size the data can need; compress2 then overwrites size with the
// length it really wrote, and the resize drops the unused tail.
std::vector<std::uint8_t> Deflate(const std::vector<std::uint8_t>& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::vector<std::uint8_t> out(size);
  compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), 6);
  out.resize(size);
  return out;
}

// Built on the first call and kept, so every RGB benchmark reads the same bytes. Each row is a
// ramp eight pixels to a step, plus noise of 0 to 15 from the top four bits of seed: byte 3000
// belongs to pixel 1000, so it holds 125 plus the noise. A sum above 255 wraps in the cast.
const std::vector<std::uint8_t>& PhotoRGB() {
  static const std::vector<std::uint8_t> z = [] {
    std::vector<std::uint8_t> rgb(2048u * 1536u * 3u);
    std::uint32_t seed = 7;
    for (std::size_t i = 0; i < rgb.size(); ++i) {
      seed = seed * 1103515245u + 12345u;
      rgb[i] = static_cast<std::uint8_t>((i / 3) % 2048 / 8 + (seed >> 28));
    }
    return Deflate(rgb);
  }();
  return z;
}

const std::vector<std::uint8_t>& StencilBits() {
  static const std::vector<std::uint8_t> z = [] {
    std::vector<std::uint8_t> bits(4096u / 8u * 4096u);
    for (std::size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<std::uint8_t>(i * 37 >> 3);
    return Deflate(bits);
  }();
  return z;
}

// Both inputs are compressed while the arguments are evaluated, before the timed loop starts. One
// reader serves all iterations, but the stream is made anew for each, so every decode starts at
// the first compressed byte.
void Run(benchmark::State& state, const std::vector<std::uint8_t>& data, std::uint32_t w, std::uint32_t h,
         std::uint32_t comps, std::uint32_t bits, bool stencil, std::int32_t target, std::uint32_t dw,
         std::uint32_t dh) {
  std::atomic<std::int32_t> abort{0};
  DOCDRV::CRasImage reader(&abort, nullptr);
  for (auto _ : state) {
    DOCDRV::CComprStream stream(128);
    stream.AttachBuffer(const_cast<std::uint8_t*>(data.data()), static_cast<std::uint32_t>(data.size()));
    stream.Filters().Append(DOCDRV::dfFlateDecode);
    reader.Width = w;
    reader.Height = h;
    reader.Components = comps;
    reader.BitsPerComponent = bits;
    reader.Stencil = stencil;
    reader.StencilColor = 0x336699;
    if (!reader.Decode(stream, false, target, dw, dh)) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(reader.Rows());
  }
  // Counts unpacked source bytes, not output: 2048 * 1536 * 3 * 8 / 8 = 9,437,184 per RGB
  // iteration, whatever dw and dh are, so scaled and unscaled rates compare directly. The 64-bit
  // cast comes first to keep the product from wrapping.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * w * h * comps * bits / 8);
}

void BM_FlateRGBUnscaled(benchmark::State& s) { Run(s, PhotoRGB(), 2048, 1536, 3, 8, false, 0, 2048, 1536); }
void BM_FlateRGBQuarter(benchmark::State& s) { Run(s, PhotoRGB(), 2048, 1536, 3, 8, false, 0, 512, 384); }
void BM_FlateRGBToCMYK(benchmark::State& s) { Run(s, PhotoRGB(), 2048, 1536, 3, 8, false, 1, 2048, 1536); }
void BM_StencilEighth(benchmark::State& s) { Run(s, StencilBits(), 4096, 4096, 1, 1, true, 0, 512, 512); }

} // namespace

BENCHMARK(BM_FlateRGBUnscaled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlateRGBQuarter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlateRGBToCMYK)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StencilEighth)->Unit(benchmark::kMillisecond);
