// Flate compression and decompression through the engine's compressing
// stream against plain zlib on the same data. The stream adds its filter
// chain and buffer handling; its overhead over zlib should stay small.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/drv_compr_stream.h"
#include "foundation/drv_stream_filters.h"

namespace {

// Large blocks stay in the heap between iterations: otherwise every
// iteration maps fresh pages, and in a virtual machine the page faults of
// multi-megabyte buffers cost more than the compression itself and hide
// what is measured here.
const bool g_KeepHeap = [] {
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
  return true;
}();

// Page content with text and paths, and noisy image-like samples.
std::string ContentData(std::size_t size) {
  std::string s;
  std::uint32_t seed = 12345;
  int k = 0;
  while (s.size() < size) {
    seed = seed * 1103515245u + 12345u;
    if (k % 3 == 0) {
      s += "BT /F1 11 Tf " + std::to_string(72 + seed % 400) + " " + std::to_string(seed % 700) +
           " Td (The quick brown fox " + std::to_string(k) + ") Tj ET\n";
    } else if (k % 3 == 1) {
      s += std::to_string(seed % 600) + "." + std::to_string(seed % 97) + " " +
           std::to_string(seed % 800) + " l\n";
    } else {
      for (int i = 0; i < 48; ++i) {
        seed = seed * 1103515245u + 12345u;
        s.push_back(static_cast<char>((seed >> 16) & 0x3F));
      }
    }
    ++k;
  }
  s.resize(size);
  return s;
}

const std::string& Data() {
  static const std::string d = ContentData(4 << 20);
  return d;
}

const std::string& Packed() {
  static const std::string p = [] {
    uLongf n = compressBound(Data().size());
    std::string out(n, '\0');
    compress2(reinterpret_cast<Bytef*>(&out[0]), &n, reinterpret_cast<const Bytef*>(Data().data()),
              Data().size(), Z_DEFAULT_COMPRESSION);
    out.resize(n);
    return out;
  }();
  return p;
}

// Both sides allocate their output per stream, as every caller of zlib
// does; filling the stream with its data is the writer's work and not timed.
void BM_CompressZlib(benchmark::State& state) {
  const std::string& in = Data();
  for (auto _ : state) {
    uLongf n = compressBound(in.size());
    auto* out = static_cast<Bytef*>(std::malloc(n));
    compress2(out, &n, reinterpret_cast<const Bytef*>(in.data()), in.size(), Z_DEFAULT_COMPRESSION);
    benchmark::DoNotOptimize(out);
    std::free(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}

void BM_CompressStream(benchmark::State& state) {
  const std::string& in = Data();
  for (auto _ : state) {
    state.PauseTiming();
    DOCDRV::CComprStream s(0);
    s.Write(in.data(), static_cast<std::uint32_t>(in.size()));
    state.ResumeTiming();
    benchmark::DoNotOptimize(s.Compress(1, false));
    state.PauseTiming();
    s.Close();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}

void BM_DecompressZlib(benchmark::State& state) {
  const std::string& in = Packed();
  for (auto _ : state) {
    uLongf n = Data().size();
    auto* out = static_cast<Bytef*>(std::malloc(n));
    uncompress(out, &n, reinterpret_cast<const Bytef*>(in.data()), in.size());
    benchmark::DoNotOptimize(out);
    std::free(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Data().size()));
}

void BM_DecompressStream(benchmark::State& state) {
  const std::string& in = Packed();
  for (auto _ : state) {
    state.PauseTiming();
    DOCDRV::CComprStream s(0);
    s.Write(in.data(), static_cast<std::uint32_t>(in.size()));
    s.Filters().Append(DOCDRV::dfFlateDecode);
    state.ResumeTiming();
    s.Decompress();
    benchmark::DoNotOptimize(s.GetSize());
    state.PauseTiming();
    s.Close();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Data().size()));
}

// The decoder alone, sized by the expected image size as image decoding does.
void BM_FlateDecodeExpectedSize(benchmark::State& state) {
  const std::string& in = Packed();
  for (auto _ : state) {
    auto* data = reinterpret_cast<std::uint8_t*>(const_cast<char*>(in.data()));
    std::uint32_t consumed = 0;
    std::int32_t n = DOCDRV::FlateDecode(data, static_cast<std::uint32_t>(in.size()),
                                         static_cast<std::uint32_t>(Data().size()), false, consumed, true);
    benchmark::DoNotOptimize(n);
    std::free(data);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Data().size()));
}

} // namespace

BENCHMARK(BM_CompressZlib)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompressStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecompressZlib)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecompressStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlateDecodeExpectedSize)->Unit(benchmark::kMillisecond);
