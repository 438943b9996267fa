#pragma once

// The coverage of small glyphs as the rasterizer computed it, kept per
// font, code, glyph matrix and quarter-pixel position, so that a glyph met
// again on a page is drawn from its stored scanlines instead of being
// outlined and swept again.

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace Tarvoni {

struct TGlyphCoverageKey {
  const void* Font = nullptr;
  std::uint32_t Code = 0;
  std::uint32_t Length = 0;
  // The glyph-space-to-device matrix without its translation.
  double Matrix[4] = {0, 0, 0, 0};
  // Quarter pixels of the origin's fraction, x * 4 + y.
  std::uint32_t Subpixel = 0;
  bool OneBit = false;
  // Drawn without anti-aliasing of text.
  bool AliasedText = false;

  bool operator==(const TGlyphCoverageKey& o) const noexcept;
};

struct TGlyphCoverageKeyHash {
  std::size_t operator()(const TGlyphCoverageKey& k) const noexcept;
};

class CGlyphCoverageCache {
 public:
  // Stored coverage beyond this is dropped all at once before more is kept.
  static constexpr std::size_t kMaxBytes = std::size_t(16) << 20;
  // A glyph whose coverage is larger is drawn without being kept.
  static constexpr std::size_t kMaxGlyphBytes = std::size_t(64) << 10;
  // Glyphs whose em spans this many device pixels or more are not cached.
  static constexpr double kMaxEmPixels = 500.0;

  // The stored coverage of a key, or null.
  const std::vector<std::uint8_t>* Find(const TGlyphCoverageKey& key) const;
  // Keeps the coverage for the key; the stored copy (null when too large).
  const std::vector<std::uint8_t>* Store(const TGlyphCoverageKey& key, std::vector<std::uint8_t>&& coverage);
  void Clear() noexcept;
  std::size_t Bytes() const noexcept { return m_Bytes; }
  std::size_t Count() const noexcept { return m_Glyphs.size(); }

 private:
  std::unordered_map<TGlyphCoverageKey, std::vector<std::uint8_t>, TGlyphCoverageKeyHash> m_Glyphs;
  std::size_t m_Bytes = 0;
};

} // namespace Tarvoni
