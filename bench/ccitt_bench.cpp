// Fax decoding of an A4 page at 300 dpi (Group 4 and Group 3 2-D) by the
// engine's decoder against libtiff decoding the same strip. The engine's
// whole-buffer decoding should stay in libtiff's range.

#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "image/ccitt_decoder.h"

namespace {

// Draws a synthetic black-and-white page, has libtiff compress it into a single-strip TIFF in
// /tmp, and reads the coded strip back without decoding it. The engine loop then decodes that
// strip from memory, while the libtiff loop opens the same file by its path. G4() and G3() build
// their page on first use and keep it, so coding stays outside the timed loops. Both loops report
// decoded bytes, which makes their throughput directly comparable.
constexpr std::uint32_t kWidth = 2480, kHeight = 3508;

// Text-like rows: short black runs in lines of "characters", white margins
// and blank lines between them.
std::vector<std::uint8_t> PageRow(std::uint32_t y) {
  std::vector<std::uint8_t> row((kWidth + 7) / 8, 0);
  // Bands of 40 rows alternate: rows 240 to 279 (y / 40 = 6) carry text, rows 280 to 319 (7) stay
  // blank.
  if (y < 200 || y > kHeight - 200 || (y / 40) % 2) return row;
  std::uint32_t seed = y * 2654435761u;
  for (std::uint32_t x = 150; x < kWidth - 150;) {
    seed = seed * 1103515245u + 12345u;
    // Runs are 2 to 10 pixels long. Another bit of the seed picks black or white, so neighbouring
    // runs of one colour merge into longer ones.
    const std::uint32_t run = 2 + (seed >> 16) % 9;
    if ((seed >> 8) & 1)
      for (std::uint32_t i = x; i < x + run && i < kWidth; ++i) row[i >> 3] |= static_cast<std::uint8_t>(0x80 >> (i & 7));
    x += run;
  }
  return row;
}

struct TCoded {
  std::string path;
  std::vector<std::uint8_t> strip;
};

TCoded Code(std::uint16_t compression, std::uint32_t options) {
  TCoded c;
  // The compression number in the name keeps the Group 3 and Group 4 files apart.
  c.path = "/tmp/ccitt_bench_" + std::to_string(compression) + ".tif";
  TIFF* tif = TIFFOpen(c.path.c_str(), "w");
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kWidth);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kHeight);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  // One strip holds the whole page, so strip 0 is all that either decoder needs.
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, kHeight);
  TIFFSetField(tif, TIFFTAG_YRESOLUTION, 300.0);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
  // This tag belongs to the Group 3 codec, so it can only be set once the compression is.
  if (compression == COMPRESSION_CCITTFAX3) TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS, options);
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    std::vector<std::uint8_t> row = PageRow(y);
    TIFFWriteScanline(tif, row.data(), y, 0);
  }
  // Closing writes out the pending strip and the directory; the file can't be reopened for reading
  // before that.
  TIFFClose(tif);
  tif = TIFFOpen(c.path.c_str(), "r");
  c.strip.resize(static_cast<std::size_t>(TIFFRawStripSize(tif, 0)));
  TIFFReadRawStrip(tif, 0, c.strip.data(), static_cast<tmsize_t>(c.strip.size()));
  TIFFClose(tif);
  return c;
}

const TCoded& G4() {
  static const TCoded c = Code(COMPRESSION_CCITTFAX4, 0);
  return c;
}
const TCoded& G3() {
  static const TCoded c = Code(COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING);
  return c;
}

// k follows the PDF convention: negative for pure two-dimensional Group 4, positive for mixed one-
// and two-dimensional Group 3 rows.
void Engine(benchmark::State& state, const TCoded& coded, std::int32_t k) {
  DOCDRV::CCCITTDecodeParams params;
  params.K = k;
  params.Columns = kWidth;
  for (auto _ : state) {
    DOCDRV::CCCITTFaxSlDecoder decoder;
    bool invert = false;
    std::uint32_t consumed = 0;
    if (decoder.DecodeBuffer(const_cast<std::uint8_t*>(coded.strip.data()),
                             static_cast<std::uint32_t>(coded.strip.size()), false, kWidth, kHeight, invert, &params,
                             consumed) != 0)
      state.SkipWithError("decoding failed");
    std::uint32_t size = 0;
    // The buffer now belongs to the caller, which frees it in each iteration.
    std::uint8_t* out = decoder.TakeOutput(size);
    benchmark::DoNotOptimize(out);
    std::free(out);
  }
  // Counts decoded size, not coded size: 310 bytes per row times 3508 rows, 1,087,480 bytes per
  // iteration.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * ((kWidth + 7) / 8) * kHeight);
}

void Libtiff(benchmark::State& state, const TCoded& coded) {
  TIFF* tif = TIFFOpen(coded.path.c_str(), "r");
  std::vector<std::uint8_t> out(static_cast<std::size_t>(TIFFStripSize(tif)));
  for (auto _ : state) {
    if (TIFFReadEncodedStrip(tif, 0, out.data(), static_cast<tmsize_t>(out.size())) < 0)
      state.SkipWithError("libtiff failed");
    benchmark::DoNotOptimize(out.data());
  }
  TIFFClose(tif);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * ((kWidth + 7) / 8) * kHeight);
}

void BM_EngineG4(benchmark::State& state) { Engine(state, G4(), -1); }
void BM_LibtiffG4(benchmark::State& state) { Libtiff(state, G4()); }
void BM_EngineG3TwoD(benchmark::State& state) { Engine(state, G3(), 4); }
void BM_LibtiffG3TwoD(benchmark::State& state) { Libtiff(state, G3()); }

BENCHMARK(BM_EngineG4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibtiffG4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineG3TwoD)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibtiffG3TwoD)->Unit(benchmark::kMillisecond);

} // namespace
