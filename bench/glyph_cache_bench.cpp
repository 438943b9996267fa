// The two designs of a cache of small rendered glyphs, fed the glyph stream
// of a text page (60 lines of Helvetica 10 pt rendered at 150 dpi, each
// glyph at the fractional position its advance gives it):
//   coverage: the renderer's page-level cache (CGlyphCoverageCache), keyed
//             by font, code, glyph matrix and quarter-pixel position;
//   per_font: the per-font cache of four rendering-state slots with glyph
//             nodes found by a list walk (CGlyphOutlineCache), keyed by code.
// Each stored glyph holds coverage bytes of its pixel box. Counters: the
// glyphs stored ("stored"), the bytes the cache holds ("bytes") and the
// glyphs drawn at another quarter-pixel position than they were rendered at
// ("misplaced", which the per-font design replays at whole pixels).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "tarvoni/api/cpdf.h"
#include "tarvoni/render/glyph_coverage_cache.h"
#include "tarvoni/render/glyph_outline_cache.h"

namespace {

constexpr double kDpi = 150, kSize = 10;
constexpr int kLines = 60;

struct TGlyphUse {
  std::uint16_t Code;
  std::uint32_t Subpixel;  // quarter pixels of the origin's fraction, x * 4 + y
  std::uint32_t Bytes;     // coverage of the glyph's pixel box
};

// The page's glyphs in drawing order, with the Helvetica advances the
// engine measures.
const std::vector<TGlyphUse>& Stream() {
  static const std::vector<TGlyphUse> glyphs = [] {
    Tarvoni::CPDF pdf;
    if (pdf.CreateNewPDFA(nullptr) < 0 || pdf.Append() < 0) std::abort();
    pdf.SetFontA("Helvetica", 0, kSize, false, 2);
    double advance[128] = {};
    for (int c = 32; c < 127; ++c) {
      const char text[2] = {static_cast<char>(c), 0};
      advance[c] = pdf.GetTextWidthA(text);
    }
    const double scale = kDpi / 72.0;
    std::vector<TGlyphUse> out;
    for (int line = 0; line < kLines; ++line) {
      const std::string text = "Line " + std::to_string(line + 1) +
                               ": The quick brown fox jumps over the lazy dog; pack my box with five dozen jugs.";
      double x = 36 * scale;
      const double y = (36 + line * 12.0) * scale + 0.37 * line;
      for (char ch : text) {
        const int c = static_cast<unsigned char>(ch) < 128 ? ch : ' ';
        const double w = advance[c] * scale;
        const auto fx = static_cast<std::uint32_t>((x - std::floor(x)) * 4) & 3;
        const auto fy = static_cast<std::uint32_t>((y - std::floor(y)) * 4) & 3;
        const auto box = static_cast<std::uint32_t>((std::ceil(w) + 2) * std::ceil(kSize * scale * 0.95));
        if (c != ' ') out.push_back({static_cast<std::uint16_t>(c), fx * 4 + fy, box});
        x += w;
      }
    }
    return out;
  }();
  return glyphs;
}

void BM_CoverageCache(benchmark::State& state) {
  const std::vector<TGlyphUse>& glyphs = Stream();
  const double m = kSize * kDpi / 72.0 / 1000.0;
  int font = 0;
  std::size_t stored = 0, bytes = 0;
  for (auto _ : state) {
    Tarvoni::CGlyphCoverageCache cache;
    Tarvoni::TGlyphCoverageKey key;
    key.Font = &font;
    key.Length = 1;
    key.Matrix[0] = m;
    key.Matrix[3] = -m;
    for (const TGlyphUse& g : glyphs) {
      key.Code = g.Code;
      key.Subpixel = g.Subpixel;
      const std::vector<std::uint8_t>* coverage = cache.Find(key);
      if (!coverage) coverage = cache.Store(key, std::vector<std::uint8_t>(g.Bytes, 0x80));
      benchmark::DoNotOptimize(coverage);
    }
    stored = cache.Count();
    // Each entry also costs its hash node: key, vector header, links.
    bytes = cache.Bytes() + stored * (sizeof(Tarvoni::TGlyphCoverageKey) + sizeof(std::vector<std::uint8_t>) + 16);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * glyphs.size()));
  state.counters["stored"] = static_cast<double>(stored);
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["misplaced"] = 0;
}
BENCHMARK(BM_CoverageCache);

void BM_PerFontCache(benchmark::State& state) {
  const std::vector<TGlyphUse>& glyphs = Stream();
  const std::int32_t matrix[4] = {static_cast<std::int32_t>(kSize * kDpi / 72.0 / 1000.0 * 65536 + 0.5), 0, 0,
                                  -static_cast<std::int32_t>(kSize * kDpi / 72.0 / 1000.0 * 65536 + 0.5)};
  std::size_t stored = 0, bytes = 0, misplaced = 0;
  for (auto _ : state) {
    Tarvoni::CGlyphOutlineCache cache(0);
    std::uint32_t renderedAt[128] = {};
    stored = misplaced = 0;
    Tarvoni::CGlyphOutlineSlot& slot = cache.SelectSlot(matrix, 0, 0);
    for (const TGlyphUse& g : glyphs) {
      const Tarvoni::TCachedGlyph* node = slot.Lookup(g.Code);
      if (!node) {
        benchmark::DoNotOptimize(slot.Insert(g.Bytes, g.Code, 0, 0));
        renderedAt[g.Code & 127] = g.Subpixel;
        ++stored;
      } else if (renderedAt[g.Code & 127] != g.Subpixel) {
        ++misplaced;
      }
      benchmark::DoNotOptimize(node);
    }
    bytes = cache.Bytes();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * glyphs.size()));
  state.counters["stored"] = static_cast<double>(stored);
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["misplaced"] = static_cast<double>(misplaced);
}
BENCHMARK(BM_PerFontCache);

}  // namespace
