// Font programs: opening a TrueType font, character lookups through its
// cmap, writing a subset, and parsing and querying a large predefined CMap.
// Fonts are opened for every new text font and subsets are written for every
// saved document, so these run once per font and per save.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "font/drv_cmap_parser.h"
#include "font/drv_font_stream.h"
#include "font/drv_glyph_manager.h"
#include "font/drv_truetype.h"
#include "../tests/font_match.h"

using namespace DRV_FONT;

namespace {

// Empty when the font is not installed: each benchmark then reports it.
const std::string kFont = test_fonts::MatchFont("DejaVu Sans:style=Book").file;
// Both CMap benchmarks read this file from a fixed path and skip with an error where it can't be
// opened.
constexpr const char* kCMap = "/usr/share/poppler/cMap/Adobe-Japan1/UniJIS-UCS2-H";

// The stream is opened once before the loop, so the timing covers building the font object,
// parsing it and tearing it down, but not opening the file.
void BM_OpenTrueType(benchmark::State& state) {
  CFontStream stream;
  if (!stream.OpenFile(kFont.c_str())) {
    state.SkipWithError("font not installed");
    return;
  }
  for (auto _ : state) {
    IGlyphManager* map = nullptr;
    TFontMetrics metrics;
    // The font holds the addresses of map and metrics, so this block ends its life before the map
    // is deleted below.
    std::uint32_t cp = 2;
    {
      CTrueType font(&stream, &map, &metrics, nullptr);
      benchmark::DoNotOptimize(font.Open(nullptr, nullptr, nullptr, false, nullptr, 0, 0, false, &cp, false));
    }
    delete map;
  }
}
BENCHMARK(BM_OpenTrueType);

void BM_CmapLookups(benchmark::State& state) {
  CFontStream stream;
  if (!stream.OpenFile(kFont.c_str())) {
    state.SkipWithError("font not installed");
    return;
  }
  IGlyphManager* map = nullptr;
  TFontMetrics metrics;
  std::uint32_t cp = 2;
  CTrueType font(&stream, &map, &metrics, nullptr);
  // Open returns 0 on success; map is usable only after that, since it starts as null and is set
  // through the pointer given to the constructor.
  if (font.Open(nullptr, nullptr, nullptr, false, nullptr, 0, 0, false, &cp, false) != 0) {
    state.SkipWithError("font did not open");
    return;
  }
  for (auto _ : state) {
    std::uint32_t sum = 0;
    // Summing the glyph numbers makes every lookup count towards a result the compiler must keep.
    for (std::uint32_t c = 0x20; c < 0x2000; ++c) sum += map->GetGlyph(c);
    benchmark::DoNotOptimize(sum);
  }
  // One pass looks up 0x2000 - 0x20 = 8160 characters, so the rate is per lookup, not per pass.
  state.SetItemsProcessed(state.iterations() * (0x2000 - 0x20));
  delete map;
}
BENCHMARK(BM_CmapLookups);

void BM_WriteSubset(benchmark::State& state) {
  CFontStream stream;
  if (!stream.OpenFile(kFont.c_str())) {
    state.SkipWithError("font not installed");
    return;
  }
  for (auto _ : state) {
    IGlyphManager* map = nullptr;
    TFontMetrics metrics;
    std::uint32_t cp = 2;
    {
      CTrueType font(&stream, &map, &metrics, nullptr);
      font.Open(nullptr, nullptr, nullptr, false, nullptr, 0, 0, false, &cp, false);
      map->Add(0, 0, 0, 0);
      // Selects the 352 codes from 0x20 to 0x17F; each is looked up first because Add takes the
      // glyph and its width along with the code.
      for (std::uint32_t c = 0x20; c < 0x180; ++c) {
        std::uint16_t g = map->GetGlyph(c);
        map->Add(c, g, map->GetGlyphWidth(g), static_cast<std::uint16_t>(c));
      }
      font.WriteSubset(CFontString::FromUTF16(u"DejaVu Sans"), CFontString::FromAnsi("DejaVuSans"));
      benchmark::DoNotOptimize(font.GetOutputStream().Size());
    }
    delete map;
  }
}
BENCHMARK(BM_WriteSubset);

void BM_ParseCMap(benchmark::State& state) {
  CFontStream file;
  if (!file.OpenFile(kCMap)) {
    state.SkipWithError("CMap not installed");
    return;
  }
  // A new parser per iteration makes each parse start from nothing.
  for (auto _ : state) {
    CCMapParser cmap;
    cmap.ParseCMap(nullptr, file, false, false);
    benchmark::DoNotOptimize(cmap.CodeToCID(0x3042));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file.Size()));
}
BENCHMARK(BM_ParseCMap);

void BM_CMapCodeToCID(benchmark::State& state) {
  CFontStream file;
  if (!file.OpenFile(kCMap)) {
    state.SkipWithError("CMap not installed");
    return;
  }
  // Parsed once outside the loop, so only lookups are timed.
  CCMapParser cmap;
  cmap.ParseCMap(nullptr, file, false, false);
  for (auto _ : state) {
    std::uint32_t sum = 0;
    for (std::uint32_t c = 0x3000; c < 0x3100; ++c) sum += cmap.CodeToCID(c);
    for (std::uint32_t c = 0x4E00; c < 0x4F00; ++c) sum += cmap.CodeToCID(c);
    benchmark::DoNotOptimize(sum);
  }
  // The two ranges hold 256 codes each, 512 per pass; change this number along with the loop
  // bounds.
  state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_CMapCodeToCID);

}  // namespace
