#pragma once

// The glyphs a document's pages are drawn with, kept from page to page:
// the outlines of its fonts (each program decrypted and parsed once) and
// the coverage of its small glyphs at each size and quarter-pixel
// position. The engine object keeps one for the open document and drops
// it with the document's fonts.

#include "tarvoni/render/font_glyph_store.h"
#include "tarvoni/render/glyph_coverage_cache.h"

namespace Tarvoni {

class CDocumentGlyphCache {
 public:
  CDocumentGlyphCache(DOCDRV::CErrLog* log, TSubstituteFinder substitutes)
      : m_Outlines(log, std::move(substitutes)) {
    // Coverage is keyed by font and code: a font read again may give a
    // code another glyph.
    m_Outlines.SetOnGlyphsDropped([this] { m_Coverage.Clear(); });
  }
  CDocumentGlyphCache(const CDocumentGlyphCache&) = delete;
  CDocumentGlyphCache& operator=(const CDocumentGlyphCache&) = delete;

  // Before each page (or appearance) drawn with the cache.
  void BeginPage() { m_Outlines.BeginPage(); }
  CFontGlyphStore& Outlines() noexcept { return m_Outlines; }
  CGlyphCoverageCache& Coverage() noexcept { return m_Coverage; }

 private:
  // Declared first: the store's hook clears the coverage, so the coverage
  // must not be gone before the store.
  CGlyphCoverageCache m_Coverage;
  CFontGlyphStore m_Outlines;
};

} // namespace Tarvoni
