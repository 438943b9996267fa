// The coverage cache of small glyphs: a glyph is found again only under the
// same font, code, matrix and quarter-pixel position; oversized coverage is
// not kept, and the store empties itself before it outgrows its bound.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tarvoni/render/glyph_coverage_cache.h"

namespace glyph_coverage_cache_test {

using Tarvoni::CGlyphCoverageCache;
using Tarvoni::TGlyphCoverageKey;

TGlyphCoverageKey Key(std::uint32_t code, double scale = 0.012, std::uint32_t subpixel = 0) {
  static const int font = 0;
  TGlyphCoverageKey k;
  k.Font = &font;
  k.Code = code;
  k.Length = 1;
  k.Matrix[0] = k.Matrix[3] = scale;
  k.Subpixel = subpixel;
  return k;
}

TEST(GlyphCoverageCache, FindsAGlyphOnlyUnderTheSameKey) {
  CGlyphCoverageCache cache;
  const std::vector<std::uint8_t>* kept = cache.Store(Key('A'), std::vector<std::uint8_t>{1, 2, 3});
  ASSERT_NE(kept, nullptr);
  ASSERT_NE(cache.Find(Key('A')), nullptr);
  EXPECT_EQ(*cache.Find(Key('A')), (std::vector<std::uint8_t>{1, 2, 3}));
  struct {
    const char* what;
    TGlyphCoverageKey key;
  } const others[] = {{"other code", Key('B')}, {"other size", Key('A', 0.013)}, {"other position", Key('A', 0.012, 5)}};
  for (const auto& other : others) EXPECT_EQ(cache.Find(other.key), nullptr) << other.what;
  TGlyphCoverageKey oneBit = Key('A');
  oneBit.OneBit = true;
  EXPECT_EQ(cache.Find(oneBit), nullptr);
  EXPECT_EQ(cache.Bytes(), 3u);
}

TEST(GlyphCoverageCache, KeepsNoOversizedGlyphAndEmptiesBeforeItsBound) {
  CGlyphCoverageCache cache;
  EXPECT_EQ(cache.Store(Key(1), std::vector<std::uint8_t>(CGlyphCoverageCache::kMaxGlyphBytes + 1)), nullptr);
  EXPECT_EQ(cache.Count(), 0u);
  const std::size_t each = CGlyphCoverageCache::kMaxGlyphBytes;
  const std::uint32_t fit = static_cast<std::uint32_t>(CGlyphCoverageCache::kMaxBytes / each);
  for (std::uint32_t code = 0; code < fit; ++code) ASSERT_NE(cache.Store(Key(code), std::vector<std::uint8_t>(each)), nullptr);
  EXPECT_EQ(cache.Count(), fit);
  // One more empties the store first: only the new glyph remains.
  ASSERT_NE(cache.Store(Key(fit), std::vector<std::uint8_t>(each)), nullptr);
  EXPECT_EQ(cache.Count(), 1u);
  EXPECT_EQ(cache.Bytes(), each);
  EXPECT_NE(cache.Find(Key(fit)), nullptr);
}

} // namespace glyph_coverage_cache_test
