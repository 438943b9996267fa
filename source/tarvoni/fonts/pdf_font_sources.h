#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "font/drv_cmap.h"
#include "font/drv_cmap_pair.h"
#include "font/drv_cmap_parser.h"
#include "tarvoni/fonts/pdf_host_font_list.h"

namespace Tarvoni {

class CDocumentGlyphCache;

// A CMap loaded for CID-keyed text, with the map from its CIDs (or codes)
// to Unicode that the ToUnicode data is made of.
struct TLoadedCMap {
  enum : std::uint32_t { lcfEmbed = 4 };
  std::unique_ptr<DRV_FONT::CCMapParser> CMap;
  std::uint32_t Flags{0};
  std::unique_ptr<DRV_FONT::ICMap> ToUnicode;  // identity for Unicode-coded CMaps
  std::int32_t Index{0};
  // The pair a CID font is loaded with: the CMap and its Unicode map.
  DRV_FONT::TToUnicodeMaps Pair;
  void BindPair() noexcept {
    Pair.Encoding = CMap.get();
    Pair.Unicode = ToUnicode.get();
    Pair.Flags = (CMap ? DRV_FONT::TToUnicodeMaps::kEncodingLoaded : 0u) |
                 (ToUnicode ? DRV_FONT::TToUnicodeMaps::kUnicodeLoaded : 0u) |
                 ((Flags & lcfEmbed) && CMap ? DRV_FONT::TToUnicodeMaps::kEmbedCMap : 0u);
  }
};

// Where fonts and CMaps come from: the host font folders with the CMap
// catalogue, and the CMaps loaded so far (a handle is an index).
class CFontSources {
 public:
  CFontSources();
  ~CFontSources();
  CFontSources(const CFontSources&) = delete;
  CFontSources& operator=(const CFontSources&) = delete;

  CHostFontList HostFonts;
  std::vector<std::unique_ptr<TLoadedCMap>> CMaps;
  // The glyphs of the open document's fonts as the renderer read them,
  // kept from page to page (made by the first page rendered, dropped with
  // the document's fonts).
  std::unique_ptr<CDocumentGlyphCache> RenderGlyphs;

  // Handle of the loaded CMap with that name key, or -1.
  std::int32_t FindCMap(std::uint32_t nameKey) const noexcept;
};

// Whether a CMap's codes are Unicode itself (UTF-16 or UCS-2 codes), so
// that its codes serve as the Unicode values.
bool IsUnicodeCodedCMap(const char* cmapName) noexcept;

} // namespace Tarvoni
