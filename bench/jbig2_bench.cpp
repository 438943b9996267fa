// JBIG2 decoding by the engine beside jbig2dec (run as a program, so its
// times include starting the process and writing a PBM file):
// - an A4 page at 300 dpi (2480 x 3508) of text-like rows, coded as one
//   MMR generic region (the engine has no JBIG2 encoder; libtiff codes the
//   Group 4 data that such a region carries);
// - the largest symbol and text region stream of the corpus (1152 x 720
//   with its globals), decoded repeatedly.

#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "image/jbig2/jbig2_decoder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::uint32_t kWidth = 2480, kHeight = 3508;
const std::string kCorpus = std::string(TARVONI_CORPUS_DIR) + "/images/jbig2/";

Bytes PageRow(std::uint32_t y) {
  Bytes row((kWidth + 7) / 8, 0);
  if (y < 200 || y > kHeight - 200 || (y / 40) % 2) return row;
  std::uint32_t seed = y * 2654435761u;
  for (std::uint32_t x = 150; x < kWidth - 150;) {
    seed = seed * 1103515245u + 12345u;
    const std::uint32_t run = 2 + (seed >> 16) % 9;
    if ((seed >> 8) & 1)
      for (std::uint32_t i = x; i < x + run && i < kWidth; ++i) row[i >> 3] |= static_cast<std::uint8_t>(0x80 >> (i & 7));
    x += run;
  }
  return row;
}

void Put32(Bytes& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

// Page information, one immediate lossless MMR generic region, end of page.
const Bytes& A4Page() {
  static const Bytes page = [] {
    const std::string path = "/tmp/jbig2_bench_g4.tif";
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kHeight);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, kHeight);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    for (std::uint32_t y = 0; y < kHeight; ++y) {
      Bytes row = PageRow(y);
      TIFFWriteScanline(tif, row.data(), y, 0);
    }
    TIFFClose(tif);
    tif = TIFFOpen(path.c_str(), "r");
    Bytes strip(static_cast<std::size_t>(TIFFRawStripSize(tif, 0)));
    TIFFReadRawStrip(tif, 0, strip.data(), static_cast<tmsize_t>(strip.size()));
    TIFFClose(tif);

    Bytes s;
    Put32(s, 0), s.push_back(48), s.push_back(0), s.push_back(1), Put32(s, 19);
    Put32(s, kWidth), Put32(s, kHeight), Put32(s, 300), Put32(s, 300), s.push_back(0), s.push_back(0), s.push_back(0);
    Put32(s, 1), s.push_back(39), s.push_back(0), s.push_back(1), Put32(s, static_cast<std::uint32_t>(18 + strip.size()));
    Put32(s, kWidth), Put32(s, kHeight), Put32(s, 0), Put32(s, 0), s.push_back(0);
    s.push_back(1);  // MMR
    s.insert(s.end(), strip.begin(), strip.end());
    Put32(s, 2), s.push_back(49), s.push_back(0), s.push_back(1), Put32(s, 0);
    std::ofstream("/tmp/jbig2_bench_a4.jb2", std::ios::binary).write(reinterpret_cast<const char*>(s.data()),
                                                                        static_cast<std::streamsize>(s.size()));
    return s;
  }();
  return page;
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void DecodeWithEngine(benchmark::State& state, const Bytes& data, const Bytes* globalsData) {
  DOCDRV::CJB2SegmentList globals;
  if (globalsData) {
    DOCDRV::CJB2Decoder g(nullptr, nullptr);
    g.DecodeGlobals(globalsData->data(), globalsData->size(), globals);
  }
  std::int64_t bytes = 0;
  for (auto _ : state) {
    DOCDRV::CJB2Decoder decoder(nullptr, nullptr);
    decoder.Open(data.data(), data.size(), globalsData ? &globals : nullptr);
    decoder.DecodeSegments();
    if (decoder.Failed() || !decoder.Page().Data) state.SkipWithError("decoding failed");
    bytes += static_cast<std::int64_t>(decoder.Page().Stride) * decoder.Page().Height;
    benchmark::DoNotOptimize(decoder.Page().Data);
  }
  state.SetBytesProcessed(bytes);
}

void RunJbig2dec(benchmark::State& state, const std::string& arguments) {
  if (std::system("command -v jbig2dec > /dev/null") != 0) {
    state.SkipWithError("jbig2dec is not installed");
    return;
  }
  const std::string command = "jbig2dec -q -t pbm -o /dev/null " + arguments;
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("jbig2dec failed");
}

void BM_EngineA4MMR(benchmark::State& state) { DecodeWithEngine(state, A4Page(), nullptr); }
void BM_Jbig2decA4MMR(benchmark::State& state) {
  A4Page();
  RunJbig2dec(state, "-e /tmp/jbig2_bench_a4.jb2");
}
void BM_EngineSymbolText(benchmark::State& state) {
  static const Bytes data = ReadFile(kCorpus + "pdfium-bug_631912.jb2");
  static const Bytes globals = ReadFile(kCorpus + "pdfium-bug_631912-globals.jb2");
  DecodeWithEngine(state, data, &globals);
}
void BM_Jbig2decSymbolText(benchmark::State& state) {
  RunJbig2dec(state, "-e '" + kCorpus + "pdfium-bug_631912-globals.jb2' '" + kCorpus + "pdfium-bug_631912.jb2'");
}

BENCHMARK(BM_EngineA4MMR)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Jbig2decA4MMR)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineSymbolText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Jbig2decSymbolText)->Unit(benchmark::kMillisecond);

} // namespace
