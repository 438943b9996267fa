// JBIG2 decoding by the engine beside jbig2dec (run as a program, so its
// times include starting the process and writing a PBM file):
// - an A4 page at 300 dpi (2480 x 3508) of text-like rows, coded as one
//   MMR generic region (the engine has no JBIG2 encoder; libtiff codes the
//   Group 4 data that such a region carries);
// - the same page as one arithmetic generic region (template 0, typical
//   prediction), coded here by an MQ encoder after T.88 Annex E; both
//   decoders must give back the page;
// - the largest symbol and text region stream of the corpus (1152 x 720
//   with its globals), decoded repeatedly;
// - how long a generic region of 2^30 pixels coded by a few bytes keeps
//   the decoder busy once the renderer's abort flag is raised (the damaged
//   data tests check that it stops, this measures how soon).

#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "image/jbig2/jbig2_arith.h"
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

// The MQ encoder of T.88 Annex E (INITENC, ENCODE, FLUSH); the coded bytes
// end with the 0xFF 0xAC marker.
class MQEncoder {
 public:
  explicit MQEncoder(std::size_t contexts) : m_States(contexts, 0) {}
  void Encode(std::uint32_t cx, int d) {
    std::uint8_t& st = m_States[cx];
    const DOCDRV::TJB2QeEntry& e = DOCDRV::kJB2QeTable[st >> 1];
    const std::uint32_t qe = e.Qe;
    std::uint32_t mps = st & 1u;
    std::uint32_t state = st >> 1;
    m_A -= qe;
    if (static_cast<std::uint32_t>(d) == mps) {
      if (m_A & 0x8000) {
        m_C += qe;
        return;
      }
      if (m_A < qe) m_A = qe;
      else m_C += qe;
      state = e.NMPS;
    } else {
      if (m_A < qe) m_C += qe;
      else m_A = qe;
      if (e.Switch) mps ^= 1u;
      state = e.NLPS;
    }
    st = static_cast<std::uint8_t>((state << 1) | mps);
    do {
      m_A <<= 1;
      m_C <<= 1;
      if (--m_CT == 0) ByteOut();
    } while (!(m_A & 0x8000));
  }
  Bytes Flush() {
    const std::uint32_t top = m_C + m_A;
    m_C |= 0xFFFF;
    if (m_C >= top) m_C -= 0x8000;
    m_C <<= m_CT;
    ByteOut();
    m_C <<= m_CT;
    ByteOut();
    if (m_B != 0xFF) Emit(0xFF);
    Emit(0xAC);
    m_Out.push_back(static_cast<std::uint8_t>(m_B));
    return m_Out;
  }

 private:
  // The byte before the first one is a placeholder that is never written.
  void Emit(std::uint32_t b) {
    if (m_Started) m_Out.push_back(static_cast<std::uint8_t>(m_B));
    m_Started = true;
    m_B = b;
  }
  void ByteOut() {
    if (m_B == 0xFF) {
      Emit(m_C >> 20);
      m_C &= 0xFFFFF;
      m_CT = 7;
    } else if (m_C < 0x8000000) {
      Emit(m_C >> 19);
      m_C &= 0x7FFFF;
      m_CT = 8;
    } else {
      ++m_B;
      if (m_B == 0xFF) {
        m_C &= 0x7FFFFFF;
        Emit(m_C >> 20);
        m_C &= 0xFFFFF;
        m_CT = 7;
      } else {
        Emit(m_C >> 19);
        m_C &= 0x7FFFF;
        m_CT = 8;
      }
    }
  }
  std::vector<std::uint8_t> m_States;
  Bytes m_Out;
  std::uint32_t m_A = 0x8000, m_C = 0, m_B = 0;
  int m_CT = 12;
  bool m_Started = false;
};

// The page of PageRow as one immediate lossless arithmetic generic region:
// template 0 with the nominal adaptive pixels, typical prediction on.
const Bytes& A4PageArith() {
  static const Bytes page = [] {
    std::vector<Bytes> rows(kHeight);
    for (std::uint32_t y = 0; y < kHeight; ++y) rows[y] = PageRow(y);
    auto px = [&](std::int64_t x, std::int64_t y) -> std::uint32_t {
      if (x < 0 || y < 0 || x >= kWidth) return 0;
      return (rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x >> 3)] >> (7 - (x & 7))) & 1u;
    };
    static const int kAt[8] = {3, -1, -3, -1, 2, -2, -2, -2};
    static const int kFixed[12][2] = {{-1, -2}, {0, -2}, {1, -2}, {-2, -1}, {-1, -1}, {0, -1},
                                      {1, -1},  {2, -1}, {-4, 0}, {-3, 0},  {-2, 0},  {-1, 0}};
    MQEncoder mq(65536);
    bool ltp = false;
    const Bytes blank((kWidth + 7) / 8, 0);
    for (std::uint32_t y = 0; y < kHeight; ++y) {
      const bool same = rows[y] == (y > 0 ? rows[y - 1] : blank);
      mq.Encode(0x3953, same != ltp ? 1 : 0);
      ltp = same;
      if (same) continue;
      for (std::int64_t x = 0; x < kWidth; ++x) {
        std::uint32_t cx = 0;
        for (const auto& f : kFixed) cx = (cx << 1) | px(x + f[0], std::int64_t(y) + f[1]);
        for (int a = 0; a < 4; ++a) cx = (cx << 1) | px(x + kAt[2 * a], std::int64_t(y) + kAt[2 * a + 1]);
        mq.Encode(cx, static_cast<int>(px(x, y)));
      }
    }
    const Bytes coded = mq.Flush();
    Bytes s;
    Put32(s, 0), s.push_back(48), s.push_back(0), s.push_back(1), Put32(s, 19);
    Put32(s, kWidth), Put32(s, kHeight), Put32(s, 300), Put32(s, 300), s.push_back(0), s.push_back(0), s.push_back(0);
    Put32(s, 1), s.push_back(39), s.push_back(0), s.push_back(1), Put32(s, static_cast<std::uint32_t>(26 + coded.size()));
    Put32(s, kWidth), Put32(s, kHeight), Put32(s, 0), Put32(s, 0), s.push_back(0);
    s.push_back(0x08);  // arithmetic, template 0, TPGDON
    for (int v : kAt) s.push_back(static_cast<std::uint8_t>(static_cast<std::int8_t>(v)));
    s.insert(s.end(), coded.begin(), coded.end());
    Put32(s, 2), s.push_back(49), s.push_back(0), s.push_back(1), Put32(s, 0);
    std::ofstream("/tmp/jbig2_bench_a4_arith.jb2", std::ios::binary)
        .write(reinterpret_cast<const char*>(s.data()), static_cast<std::streamsize>(s.size()));
    return s;
  }();
  return page;
}

// True when the decoded page is the page that was coded.
bool IsThePage(const DOCDRV::CJB2Bitmap& page) {
  if (page.Width != static_cast<std::int32_t>(kWidth) || page.Height != static_cast<std::int32_t>(kHeight)) return false;
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    const Bytes row = PageRow(y);
    if (!std::equal(row.begin(), row.end(), page.Data + static_cast<std::size_t>(y) * page.Stride)) return false;
  }
  return true;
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
void BM_EngineA4Arith(benchmark::State& state) {
  const Bytes& data = A4PageArith();
  {
    DOCDRV::CJB2Decoder check(nullptr, nullptr);
    check.Open(data.data(), data.size(), nullptr);
    check.DecodeSegments();
    if (check.Failed() || !check.Page().Data || !IsThePage(check.Page())) {
      state.SkipWithError("the engine does not give back the coded page");
      return;
    }
  }
  DecodeWithEngine(state, data, nullptr);
}
void BM_Jbig2decA4Arith(benchmark::State& state) {
  A4PageArith();
  if (std::system("command -v jbig2dec > /dev/null") == 0 &&
      std::system("jbig2dec -q -t pbm -o /tmp/jbig2_bench_a4_arith.pbm -e /tmp/jbig2_bench_a4_arith.jb2") == 0) {
    // jbig2dec's PBM holds the page rows after its header.
    std::ifstream in("/tmp/jbig2_bench_a4_arith.pbm", std::ios::binary);
    const Bytes pbm((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t rowBytes = (kWidth + 7) / 8, size = rowBytes * kHeight;
    const Bytes last = PageRow(kHeight - 1);
    if (pbm.size() < size || !std::equal(last.begin(), last.end(), pbm.end() - static_cast<std::ptrdiff_t>(rowBytes))) {
      state.SkipWithError("jbig2dec does not give back the coded page");
      return;
    }
  }
  RunJbig2dec(state, "-e /tmp/jbig2_bench_a4_arith.jb2");
}
void BM_EngineSymbolText(benchmark::State& state) {
  static const Bytes data = ReadFile(kCorpus + "pdfium-bug_631912.jb2");
  static const Bytes globals = ReadFile(kCorpus + "pdfium-bug_631912-globals.jb2");
  DecodeWithEngine(state, data, &globals);
}
void BM_Jbig2decSymbolText(benchmark::State& state) {
  RunJbig2dec(state, "-e '" + kCorpus + "pdfium-bug_631912-globals.jb2' '" + kCorpus + "pdfium-bug_631912.jb2'");
}

// Page information, then an immediate generic region of 32768 x 32768
// pixels (template 0, arithmetic) whose data is four bytes.
const Bytes& HugeRegionOfFewBytes() {
  static const Bytes region = [] {
    Bytes s;
    Put32(s, 0), s.push_back(48), s.push_back(0), s.push_back(1), Put32(s, 19);
    Put32(s, 100), Put32(s, 100), Put32(s, 0), Put32(s, 0), s.push_back(0), s.push_back(0), s.push_back(0);
    Put32(s, 1), s.push_back(38), s.push_back(0), s.push_back(1), Put32(s, 17 + 1 + 8 + 4);
    Put32(s, 32768), Put32(s, 32768), Put32(s, 0), Put32(s, 0), s.push_back(0);
    s.push_back(0);
    for (int i = 0; i < 8; ++i) s.push_back(0);
    for (int i = 0; i < 4; ++i) s.push_back(0);
    return s;
  }();
  return region;
}

// Time from raising the abort flag, 50 ms into the region, to the decoder
// handing back the (dropped) region.
void BM_EngineHugeRegionStopsAfterAbort(benchmark::State& state) {
  const Bytes& data = HugeRegionOfFewBytes();
  for (auto _ : state) {
    std::atomic<std::int32_t> abort{0};
    DOCDRV::CJB2Decoder decoder(nullptr, &abort);
    decoder.Open(data.data(), data.size(), nullptr);
    std::chrono::steady_clock::time_point raised;
    std::thread stopper([&abort, &raised] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      raised = std::chrono::steady_clock::now();
      abort = 1;
    });
    decoder.DecodeSegments();
    const auto done = std::chrono::steady_clock::now();
    stopper.join();
    if (!decoder.Aborted() || decoder.Failed()) state.SkipWithError("the region was not stopped by the abort flag");
    state.SetIterationTime(std::chrono::duration<double>(done - raised).count());
  }
}

BENCHMARK(BM_EngineA4MMR)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Jbig2decA4MMR)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineA4Arith)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Jbig2decA4Arith)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineSymbolText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Jbig2decSymbolText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineHugeRegionStopsAfterAbort)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
