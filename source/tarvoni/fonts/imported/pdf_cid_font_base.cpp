// Width tables of the descendant CIDFonts of imported Type 0 fonts.
#include "tarvoni/fonts/imported/pdf_cid_font_base.h"

#include <algorithm>
#include <new>

#include "foundation/drv_exception.h"

namespace Tarvoni {

std::int32_t CPDFCIDFontBase::PrepareMetrics() {
  // Once built, the table stays: later changes to W or DefWidth do not reach it. A failed
  // allocation leaves the flag unset, so another call tries again.
  if (m_Prepared) return 0;
  std::uint32_t count = 0;
  for (const TCIDWidthEntry& e : W) {
    // The end is one past the entry's last CID: range 10 to 20 gives 21, three values from CID 5
    // give 8. The 64-bit sum keeps a Last of 0xFFFFFFFF from wrapping to 0.
    const std::uint64_t end = e.IsRange ? static_cast<std::uint64_t>(e.Last) + 1 : e.First + e.Values.size();
    count = static_cast<std::uint32_t>(std::max<std::uint64_t>(count, std::min<std::uint64_t>(end, kMaxCID + 1)));
  }
  try {
    m_Widths.assign(count, DefWidth);
  } catch (const std::bad_alloc&) {
    return DOCDRV::E_OUT_OF_MEMORY;
  }
  // Where entries overlap, the first one that gives a CID a width other
  // than the default decides; later entries fill only what is still default.
  auto take = [&](std::uint64_t cid, float width) {
    if (m_Widths[cid] == DefWidth) m_Widths[cid] = width;
  };
  for (const TCIDWidthEntry& e : W) {
    if (e.Values.empty()) continue;
    if (e.IsRange) {
      for (std::uint64_t cid = e.First; cid <= e.Last && cid < count; ++cid) take(cid, e.Values[0]);
    } else {
      for (std::size_t i = 0; i < e.Values.size() && e.First + i < count; ++i) take(e.First + i, e.Values[i]);
    }
  }
  m_Prepared = true;
  return 0;
}

float CPDFCIDFontBase::VertAdvanceOf(std::uint32_t cid) const noexcept {
  for (const TCIDWidthEntry& e : W2) {
    if (e.IsRange) {
      if (cid >= e.First && cid <= e.Last && !e.Values.empty()) return e.Values[0];
    } else if (cid >= e.First && (cid - e.First) < e.Values.size() / 3) {
      // Each CID owns three values, the advance first: with First 10, CID 12 reads index 6.
      return e.Values[(cid - e.First) * 3];
    }
  }
  return DefW1Y;
}

void CPDFCIDFontBase::VerticalMetricsOf(std::uint32_t cid, float& w1y, float& vx, float& vy) const noexcept {
  w1y = DefW1Y;
  // Before PrepareMetrics has run, WidthOf gives DefWidth, so a default of 1000 makes vx 500.
  vx = WidthOf(cid) / 2.0f;
  vy = DefVertOrigin;
  for (const TCIDWidthEntry& e : W2) {
    const float* v = nullptr;
    if (e.IsRange) {
      if (cid >= e.First && cid <= e.Last && e.Values.size() >= 3) v = e.Values.data();
    } else if (cid >= e.First && (cid - e.First) < e.Values.size() / 3) {
      v = e.Values.data() + std::size_t(cid - e.First) * 3;
    }
    // The first entry that covers the CID ends the search, so later overlapping ones have no
    // effect.
    if (v) {
      w1y = v[0], vx = v[1], vy = v[2];
      return;
    }
  }
}

} // namespace Tarvoni
