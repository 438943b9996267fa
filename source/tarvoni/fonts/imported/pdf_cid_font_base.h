#pragma once

// The descendant CIDFont of an imported Type 0 font: its CIDSystemInfo,
// default widths and the /W and /W2 width lists, from which a width per
// CID is built for measuring.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/drv_base_object.h"
#include "tarvoni/fonts/imported/pdf_unicode_maps.h"

namespace DOCDRV {
class CErrLog;
}
namespace DRV_FONT {
class IFont;
}

namespace Tarvoni {

class CPDFFontDescriptor;
class IHostFontFinder;

// One entry of /W (c [w1 w2 ...] or first last w) or /W2 (c [w1y vx vy
// ...] or first last w1y vx vy). Values of /W2 come in triples.
struct TCIDWidthEntry {
  std::uint32_t First = 0;
  std::uint32_t Last = 0;      // ranges only
  bool IsRange = false;
  std::vector<float> Values;   // range: one width (or one triple); array: one per CID
};

class CPDFCIDFontBase : public DOCDRV::CBaseObject {
 public:
  static constexpr std::int32_t kTypeCode = 16;
  // Highest CID a width table is built for.
  static constexpr std::uint32_t kMaxCID = 0xFFFF;

  CPDFCIDFontBase() noexcept : DOCDRV::CBaseObject(kTypeCode) {}

  std::string BaseFont;  // with slash
  bool IsCIDFontType2 = false;
  std::int32_t FileSubtype = 9;  // ffs constants of the embedded program
  CPDFFontDescriptor* Descriptor = nullptr;  // importer-owned
  TCIDSystemInfo CIDSystemInfo;
  float DefWidth = 1000.0f;   // /DW
  float DefW1Y = -1000.0f;    // /DW2 second value
  float DefVertOrigin = 880.0f;  // /DW2 first value
  bool HasDW2 = false;           // /DW2 holds the two values it must
  std::vector<TCIDWidthEntry> W;
  std::vector<TCIDWidthEntry> W2;
  std::int32_t UseCount = 1;
  // /CIDToGIDMap as a stream: the glyph of each CID; CIDs past its end map
  // to glyph 0. Without it (/Identity or absent) a CID is its glyph.
  std::vector<std::uint16_t> GidMap;
  bool HasGidMap = false;
  // The host font that draws a CIDFont without program (owned by the
  // engine's substitute font list), or null.
  DRV_FONT::IFont* AltFont = nullptr;

  // The host font for a CIDFont without program: the font its name gives
  // (family and style), else one that covers its character collection's
  // language, else any sans-serif font of the host. Null when none fits.
  DRV_FONT::IFont* FindAltFont(IHostFontFinder& finder, std::uint32_t searchOrder, std::uint32_t descriptorFlags);
  // Binds AltFont through FindAltFont; without one the log says so. True
  // when a host font is bound.
  bool LoadAltFont(IHostFontFinder& finder, DOCDRV::CErrLog* log, std::uint32_t searchOrder,
                   std::uint32_t descriptorFlags);

  // The glyph of a CID in the embedded program.
  std::uint32_t GlyphOf(std::uint32_t cid) const noexcept {
    if (!HasGidMap) return cid;
    return cid < GidMap.size() ? GidMap[cid] : 0;
  }

  // Builds the width per CID from /W; 0 or the out-of-memory code.
  std::int32_t PrepareMetrics();
  // The horizontal width of a CID in glyph units (1000 per em).
  float WidthOf(std::uint32_t cid) const noexcept {
    return cid < m_Widths.size() ? m_Widths[cid] : DefWidth;
  }
  // The vertical advance (w1y) of a CID.
  float VertAdvanceOf(std::uint32_t cid) const noexcept;
  // The vertical metrics of a CID in glyph units: the advance w1y and the
  // position vector (vx, vy) from its horizontal to its vertical origin
  // (/W2, else half the width and the /DW2 origin).
  void VerticalMetricsOf(std::uint32_t cid, float& w1y, float& vx, float& vy) const noexcept;
  const std::vector<float>& Widths() const noexcept { return m_Widths; }

 private:
  std::vector<float> m_Widths;
  bool m_Prepared = false;
};

} // namespace Tarvoni
