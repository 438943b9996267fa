/*
 * Keeps rendered glyph coverage in a hash map that is looked up with Find and filled with Store.
 * Stored bytes are counted, and the map is emptied as a whole when an addition would pass the
 * budget, so a pointer from either call may be gone after a later Store or Clear.
 */
#include "tarvoni/render/glyph_coverage_cache.h"

#include <cstring>
#include <functional>

namespace Tarvoni {

bool TGlyphCoverageKey::operator==(const TGlyphCoverageKey& o) const noexcept {
  // The matrix is compared bit for bit, so 0.0 and -0.0 make separate keys.
  return Font == o.Font && Code == o.Code && Length == o.Length && Subpixel == o.Subpixel && OneBit == o.OneBit &&
         AliasedText == o.AliasedText &&
         std::memcmp(Matrix, o.Matrix, sizeof Matrix) == 0;
}

std::size_t TGlyphCoverageKeyHash::operator()(const TGlyphCoverageKey& k) const noexcept {
  std::size_t h = std::hash<const void*>()(k.Font);
  const auto mix = [&h](std::size_t v) { h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2); };
  mix(k.Code);
  mix(k.Length);
  // Multiplying by 4 leaves the two low bits for the flags: position 5 with OneBit set gives 21.
  mix(k.Subpixel * 4u + (k.OneBit ? 1u : 0u) + (k.AliasedText ? 2u : 0u));
  for (double v : k.Matrix) mix(std::hash<double>()(v));
  return h;
}

const std::vector<std::uint8_t>* CGlyphCoverageCache::Find(const TGlyphCoverageKey& key) const {
  auto it = m_Glyphs.find(key);
  return it == m_Glyphs.end() ? nullptr : &it->second;
}

const std::vector<std::uint8_t>* CGlyphCoverageCache::Store(const TGlyphCoverageKey& key,
                                                            std::vector<std::uint8_t>&& coverage) {
  if (coverage.size() > kMaxGlyphBytes) return nullptr;
  if (m_Bytes + coverage.size() > kMaxBytes) Clear();
  m_Bytes += coverage.size();
  auto placed = m_Glyphs.insert_or_assign(key, std::move(coverage));
  return &placed.first->second;
}

void CGlyphCoverageCache::Clear() noexcept {
  m_Glyphs.clear();
  m_Bytes = 0;
}

} // namespace Tarvoni
