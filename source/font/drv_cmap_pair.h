#pragma once

#include <cstdint>

#include "font/drv_font_errors.h"

namespace DRV_FONT {

class ICMap;

// The CMap pair of a composite font: the encoding CMap (codes to CIDs) and
// the Unicode CMap (CIDs or codes to Unicode). Neither map is owned here.
// kEmbedCMap: the encoding CMap goes into the document as CMap streams (its
// kept program text and that of the CMaps it uses), not only by name.
struct TToUnicodeMaps {
  enum : std::uint32_t { kEncodingLoaded = 1, kUnicodeLoaded = 2, kEmbedCMap = 4 };
  ICMap* Encoding{nullptr};
  ICMap* Unicode{nullptr};
  std::uint32_t Flags{0};
};

// Throws "Error loading CMap file!" when neither map of the pair is loaded.
inline void CheckCMapLoaded(const TToUnicodeMaps& pair) {
  if ((pair.Flags & (TToUnicodeMaps::kEncodingLoaded | TToUnicodeMaps::kUnicodeLoaded)) == 0)
    Throw(E_ERR_LOADING_CMAP);
}

} // namespace DRV_FONT
