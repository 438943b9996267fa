// UTF-8 to UTF-16 conversion and PDF number parsing: both run over every
// byte of the text and content the engine reads.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/drv_scan.h"
#include "foundation/drv_unicode.h"

using namespace DOCDRV;

namespace {

// Cutting at exactly n bytes cannot split a character here, because every character is one byte.
std::string AsciiText(std::size_t n) {
  std::string s;
  const char* words[] = {"Lorem ", "ipsum ", "dolor ", "sit ", "amet, ", "consectetur ", "adipiscing ", "elit. "};
  for (std::size_t i = 0; s.size() < n; ++i) s += words[i % 8];
  s.resize(n);
  return s;
}

// Mixes sequences of one to four bytes. The text is not cut to n, since that could split a
// character, so it may run over by part of a word: n = 64 gives 72 bytes.
std::string MixedText(std::size_t n) {
  std::string s;
  const char* words[] = {"Grüße ", "naïve ", "日本語 ", "текст ", "plain ", "😀 "};
  for (std::size_t i = 0; s.size() < n; ++i) s += words[i % 6];
  return s;
}

void ConvertUTF8(benchmark::State& state, const std::string& text) {
  // The buffer and its capacity live across passes, so DecodeUTF8ToBuffer can use the same memory
  // again; it is released once, after the loop.
  std::uint16_t* buf = nullptr;
  std::uint32_t cap = 0;
  for (auto _ : state) {
    std::int32_t n = DecodeUTF8ToBuffer(text.data(), static_cast<std::uint32_t>(text.size()), &buf, &cap, nullptr);
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(buf);
  }
  std::free(buf);
  // Uses the real text size and not the benchmark argument, because MixedText can return more than
  // was asked for.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

void BM_UTF8ToUTF16_Ascii(benchmark::State& state) { ConvertUTF8(state, AsciiText(static_cast<std::size_t>(state.range(0)))); }
void BM_UTF8ToUTF16_Mixed(benchmark::State& state) { ConvertUTF8(state, MixedText(static_cast<std::size_t>(state.range(0)))); }

// Measures short strings through CUnicodeBuffers. The slot is not freed here, and the rate counts
// conversions, not bytes.
void BM_UTF8ToUTF16_RotatingSlots(benchmark::State& state) {
  std::string text = AsciiText(64);
  CUnicodeBuffers buffers;
  for (auto _ : state) {
    const TUnicodeSlot* slot = buffers.UTF8ToUTF16(text.data(), static_cast<std::uint32_t>(text.size()), nullptr);
    benchmark::DoNotOptimize(slot);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

// Content-stream-like numbers: coordinates, integers, negative values.
std::string Numbers(std::size_t count) {
  std::string s;
  for (std::size_t i = 0; i < count; ++i) {
    // Four forms take turns: i = 0 to 3 gives "0.0 -1.5 2 .25 ". Each number ends in a space, the
    // last one too.
    switch (i % 4) {
      case 0: s += std::to_string(i % 612) + "." + std::to_string(i % 1000) + " "; break;
      case 1: s += "-" + std::to_string(i % 97) + ".5 "; break;
      case 2: s += std::to_string(i) + " "; break;
      default: s += ".25 "; break;
    }
  }
  return s;
}

void BM_ParseDouble(benchmark::State& state) {
  std::string text = Numbers(static_cast<std::size_t>(state.range(0)));
  const char* end = text.data() + text.size();
  for (auto _ : state) {
    double sum = 0;
    const char* p = text.data();
    while (p < end) {
      double v;
      // p is both the start and the place where the parser stores how far it got. Leaving the loop
      // on failure matters, as p might not move on and the loop would not end.
      if (!ParseDouble(p, end, p, v)) break;
      sum += v;
      // Also steps over the final space, which brings p to end and finishes the pass.
      SkipSpaces(p, end);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_ParseInt(benchmark::State& state) {
  std::string text;
  // Scatters the values over 0 to 99999 so that their lengths vary: i = 13 gives 102947 % 100000 =
  // 2947. With the registered 10000 numbers the product stays below 80 million and fits an int.
  for (int i = 0; i < state.range(0); ++i) text += std::to_string(i * 7919 % 100000) + " ";
  const char* end = text.data() + text.size();
  for (auto _ : state) {
    std::int64_t sum = 0;
    const char* p = text.data();
    while (p < end) {
      std::int32_t v;
      if (!ParseInt(p, end, p, v)) break;
      sum += v;
      SkipSpaces(p, end);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

} // namespace

BENCHMARK(BM_UTF8ToUTF16_Ascii)->Arg(64)->Arg(4096)->Arg(1 << 20);
BENCHMARK(BM_UTF8ToUTF16_Mixed)->Arg(64)->Arg(4096)->Arg(1 << 20);
BENCHMARK(BM_UTF8ToUTF16_RotatingSlots);
BENCHMARK(BM_ParseDouble)->Arg(10000);
BENCHMARK(BM_ParseInt)->Arg(10000);
