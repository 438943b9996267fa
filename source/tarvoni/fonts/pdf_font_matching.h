#pragma once

#include <cstdint>

#include "tarvoni/fonts/pdf_ifont.h"

namespace Tarvoni {

// Near matches of the last style search of the document's fonts, in the
// order found; Best is the one the font manager weighs against the host
// fonts.
struct CandidateSet {
  static constexpr std::uint32_t kCapacity = 21;
  DRV_FONT::IFont* Fonts[kCapacity] = {};
  std::uint32_t Count = 0;
  DRV_FONT::IFont* Best = nullptr;

  void Reset() noexcept {
    Count = 0;
    Best = nullptr;
  }
  void Append(DRV_FONT::IFont* font) noexcept {
    if (Count < kCapacity) Fonts[Count++] = font;
  }
  // Italic agreement first, then the smallest weight distance; ties keep
  // the earlier candidate.
  void ChooseBest(std::uint32_t style, std::uint32_t weight) noexcept;
};

// Searches of the document's font list (fonts[0..count)). Each returns the
// font found or null; the style searches leave their best near match in the
// candidate set. mode: 0 family name with style, 2 full name, other values
// the PostScript-name key of the given kind.
struct CFontMatcher {
  static bool CodePageOK(DRV_FONT::IFont& font, std::int32_t codePage, bool wide);
  static bool StyleMatch(CandidateSet& set, DRV_FONT::IFont& font, std::uint32_t style, std::uint32_t weight,
                         std::int32_t codePage, bool wide);
  static bool CMapMatch(DRV_FONT::IFont& font, std::int32_t cmapID);
  static bool CIDStyleMatch(CandidateSet& set, DRV_FONT::IFont& font, std::uint32_t style, std::uint32_t weight,
                            std::int32_t cmapID);
  static bool IsWideCodePage(std::int32_t codePage) noexcept {
    return codePage == DRV_FONT::fcpUnicode ||
           (codePage >= DRV_FONT::fcpCJKFirst && codePage <= DRV_FONT::fcpCJKLast) ||
           codePage == DRV_FONT::fcpGlyphIndexes;
  }

  static DRV_FONT::IFont* FindFont(CandidateSet& set, DRV_FONT::IFont* const* fonts, std::uint32_t count,
                                   std::int32_t kind, std::uint32_t key, std::uint32_t style, std::int32_t codePage,
                                   std::int32_t mode);
  static DRV_FONT::IFont* FindCIDFont(CandidateSet& set, DRV_FONT::IFont* const* fonts, std::uint32_t count,
                                      std::int32_t kind, std::uint32_t key, std::int32_t cmapID, std::uint32_t style,
                                      std::int32_t mode);
  static DRV_FONT::IFont* FindFontForText(CandidateSet& set, DRV_FONT::IFont* const* fonts, std::uint32_t count,
                                          std::uint32_t style, std::uint32_t weight, const std::uint16_t* text,
                                          std::uint32_t length, const std::uint32_t masks[4]);
  // Paths compare ASCII letters without case; the caller has turned
  // backslashes into '/'.
  static DRV_FONT::IFont* FindFontByFile(DRV_FONT::IFont* const* fonts, std::uint32_t count, const char* path,
                                         std::int32_t collectionIndex, std::int32_t codePage);
  static DRV_FONT::IFont* FindFontByFileW(DRV_FONT::IFont* const* fonts, std::uint32_t count,
                                          const std::uint16_t* path, std::int32_t collectionIndex,
                                          std::int32_t codePage);
};

} // namespace Tarvoni
