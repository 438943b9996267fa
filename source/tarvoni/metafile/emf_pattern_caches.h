#pragma once

// The patterns metafile conversions made in the open document, kept by the
// engine object so that a later conversion (the same metafile again, on
// this page or another) paints with them instead of writing them again.
// Entries point at patterns the document owns; the engine object clears
// both caches when the document goes.

#include <array>
#include <cstdint>
#include <map>
#include <tuple>

namespace DOCDRV {
class CBaseResource;
}

namespace Tarvoni {

// Hatch patterns by what their cell holds.
class CEMFResourceCache {
 public:
  struct TKey {
    std::int32_t Style = 0;
    std::uint32_t LineColor = 0, BackColor = 0;
    // The device space the colours are given in, and the line spacing.
    std::int32_t ColorSpace = 0;
    double Distance = 0;
    bool operator<(const TKey& o) const noexcept {
      return std::tie(Style, LineColor, BackColor, ColorSpace, Distance) <
             std::tie(o.Style, o.LineColor, o.BackColor, o.ColorSpace, o.Distance);
    }
  };
  // The pattern kept under the key, or null.
  DOCDRV::CBaseResource* Find(const TKey& key) const noexcept;
  // Keeps the pattern under the key; false when memory runs out (the
  // pattern is then only not found again).
  bool Add(const TKey& key, DOCDRV::CBaseResource* pattern) noexcept;
  void Clear() noexcept { m_Entries.clear(); }

 private:
  std::map<TKey, DOCDRV::CBaseResource*> m_Entries;
};

// Bitmap patterns by a 16-byte digest of everything that makes them: the
// bitmap, its colours and drawing mode, the cell and its matrix.
class CEMFDigestCache {
 public:
  using TKey = std::array<std::uint8_t, 16>;
  DOCDRV::CBaseResource* Find(const TKey& key) const noexcept;
  bool Add(const TKey& key, DOCDRV::CBaseResource* pattern) noexcept;
  void Clear() noexcept { m_Entries.clear(); }

 private:
  std::map<TKey, DOCDRV::CBaseResource*> m_Entries;
};

} // namespace Tarvoni
