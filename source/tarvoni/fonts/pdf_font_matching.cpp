/*
 * Searches an array of fonts for one that can be reused, chosen by name key, CMap, text coverage
 * or font file. The searches share one scan that stops at the first font their test accepts. Where
 * style counts, the test also has a side effect: a font that is close but not exact is refused and
 * appended to the CandidateSet. Such a search resets the set on entry and picks Best from it only
 * when the scan found nothing, so Best stays null after a hit and is overwritten by the next
 * search using the same set.
 */
#include "tarvoni/fonts/pdf_font_matching.h"

#include <cstdlib>

#include "tarvoni/fonts/pdf_host_font_list.h"

namespace Tarvoni {

using DRV_FONT::IFont;

namespace {

// Calls test(font) on the fonts in the order 0, n-1, 1, n-2, ...; the first
// font the test accepts is returned.
template <class Test>
IFont* BothEnds(IFont* const* fonts, std::uint32_t n, Test&& test) {
  // For n = 5 the order is 0, 4, 1, 3, 2. The middle slot of an odd count is tested again if
  // refused, so a test must tolerate a repeated call. For n = 0 the condition fails before n - 1
  // could wrap.
  for (std::uint32_t i = 0; 2 * i + 1 <= n; ++i) {
    if (fonts[i] && test(*fonts[i])) return fonts[i];
    if (fonts[n - 1 - i] && test(*fonts[n - 1 - i])) return fonts[n - 1 - i];
  }
  return nullptr;
}

bool VerticalAgrees(IFont& font, std::uint32_t style) {
  return font.IsVertical() == ((style & DRV_FONT::fsVerticalMode) != 0);
}

// Limits which near matches may stand in. An upright font may serve an italic request, but not the
// reverse.
bool ItalicAndWeightOK(IFont& font, std::uint32_t style, std::uint32_t weight) {
  const std::uint32_t f = font.GetFontStyle();
  if ((f & DRV_FONT::fsItalic) && !(style & DRV_FONT::fsItalic)) return false;
  // Signed 64-bit arithmetic keeps the subtraction from wrapping for weights under 100. For a
  // requested 400, a font of 500 passes (400 <= 400); one of 700 fails the first test and passes
  // only without the fsBoldRequest bit, because 400 > 300.
  return static_cast<std::int64_t>(StyleWeight(f)) - 100 <= static_cast<std::int64_t>(weight) ||
         (!(f & DRV_FONT::fsBoldRequest) && weight > 300);
}

// The code-page verdict of an exactly matching style.
bool CodePageVerdict(IFont& font, std::int32_t cp, bool wide) {
  if (font.GetFontType() == DRV_FONT::ftType1) {
    if (cp == DRV_FONT::fcpUnicode)
      return font.GetEncodingCodePage() == DRV_FONT::fcp1252 || font.GetEncodingCodePage() == DRV_FONT::fcpSymbol;
    return font.GetEncodingCodePage() == cp || font.IsSymbolic();
  }
  // A wide request asks only for two-byte codes here; the font's own code page is not compared.
  if (wide) return font.HasTwoByteCodes();
  return font.GetCodePage() == cp || font.IsSymbolic();
}

// ASCII letters compared without case, other characters by value.
std::uint32_t Fold(std::uint32_t c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

// Compares unit by unit, so a path stored as bytes can equal one given in 16-bit units. The
// unsigned cast keeps bytes above 127 from turning into huge values.
template <class GetRequested>
bool PathEquals(const DOCDRV::CString& path, GetRequested requested, std::uint32_t requestedLength) {
  if (path.Length() != requestedLength) return false;
  for (std::uint32_t i = 0; i < requestedLength; ++i) {
    const std::uint32_t a =
        path.IsUnicode() ? path.Units()[i] : static_cast<std::uint8_t>(path.Bytes()[i]);
    if (Fold(a) != Fold(requested(i))) return false;
  }
  return true;
}

} // namespace

void CandidateSet::ChooseBest(std::uint32_t style, std::uint32_t weight) noexcept {
  Best = nullptr;
  const bool italic = (style & DRV_FONT::fsItalic) != 0;
  for (std::uint32_t i = 0; i < Count; ++i) {
    IFont* f = Fonts[i];
    if (!Best) {
      Best = f;
      continue;
    }
    const bool fAgrees = ((f->GetFontStyle() & DRV_FONT::fsItalic) != 0) == italic;
    const bool bAgrees = ((Best->GetFontStyle() & DRV_FONT::fsItalic) != 0) == italic;
    // Italic agreement outranks weight: for an italic 700 request, an italic 400 replaces an
    // upright 700.
    if (fAgrees != bAgrees) {
      if (fAgrees) Best = f;
      continue;
    }
    const long fd = std::labs(static_cast<long>(StyleWeight(f->GetFontStyle())) - static_cast<long>(weight));
    const long bd = std::labs(static_cast<long>(StyleWeight(Best->GetFontStyle())) - static_cast<long>(weight));
    if (fd < bd) Best = f;
  }
}

bool CFontMatcher::CodePageOK(IFont& font, std::int32_t cp, bool wide) {
  // Fonts encoded through an external CMap are left to the CMap searches, since a code page alone
  // does not identify them.
  if (font.IsExcludedFromReuse() || font.GetEncodingCodePage() == DRV_FONT::fcpExtCMap) return false;
  if (font.GetFontType() == DRV_FONT::ftType1 && cp == DRV_FONT::fcpUnicode)
    return font.GetEncodingCodePage() == DRV_FONT::fcp1252 || font.GetEncodingCodePage() == DRV_FONT::fcpSymbol;
  if (wide) return font.HasTwoByteCodes();
  return font.GetCodePage() == cp || font.IsSymbolic();
}

bool CFontMatcher::StyleMatch(CandidateSet& set, IFont& font, std::uint32_t style, std::uint32_t weight,
                              std::int32_t cp, bool wide) {
  if (font.IsExcludedFromReuse() || font.GetEncodingCodePage() == DRV_FONT::fcpExtCMap) return false;
  const bool exact = (StylesMatchExactly(font.GetMatchStyle(), style) || StylesMatchExactly(font.GetFontStyle(), style)) &&
                     VerticalAgrees(font, style);
  // An exact style settles the matter: if the code page fails, the font is refused without
  // becoming a near match.
  if (exact) return CodePageVerdict(font, cp, wide);
  bool near;
  if (font.GetFontType() == DRV_FONT::ftType1) {
    near = CodePageVerdict(font, cp, wide) && !(style & DRV_FONT::fsVerticalMode);
  } else {
    // Stricter than the exact case: a wide request needs two-byte codes and also the same code
    // page or a symbolic font.
    near = (!wide || font.HasTwoByteCodes()) && (font.GetCodePage() == cp || font.IsSymbolic()) &&
           VerticalAgrees(font, style);
  }
  if (near && ItalicAndWeightOK(font, style, weight)) set.Append(&font);
  return false;
}

bool CFontMatcher::CMapMatch(IFont& font, std::int32_t cmapID) {
  if (font.IsExcludedFromReuse() || font.GetCodePage() != DRV_FONT::fcpExtCMap) return false;
  return font.GetCMapID() == cmapID;
}

// The CMap counterpart of StyleMatch. The CMap ID must agree for near matches too, so only style
// and weight are negotiable.
bool CFontMatcher::CIDStyleMatch(CandidateSet& set, IFont& font, std::uint32_t style, std::uint32_t weight,
                                 std::int32_t cmapID) {
  if (font.IsExcludedFromReuse() || font.GetCodePage() != DRV_FONT::fcpExtCMap) return false;
  if (StylesMatchExactly(font.GetMatchStyle(), style) || StylesMatchExactly(font.GetFontStyle(), style))
    return font.GetCMapID() == cmapID;
  if (font.GetCMapID() == cmapID && ItalicAndWeightOK(font, style, weight)) set.Append(&font);
  return false;
}

IFont* CFontMatcher::FindFont(CandidateSet& set, IFont* const* fonts, std::uint32_t count, std::int32_t kind,
                              std::uint32_t key, std::uint32_t style, std::int32_t cp, std::int32_t mode) {
  set.Reset();
  const bool wide = IsWideCodePage(cp);
  if (mode == 0) {
    const std::uint32_t w = StyleWeight(style);
    IFont* found = BothEnds(fonts, count, [&](IFont& f) {
      // The key is tested first, so only fonts of the requested family can enter the candidate
      // set.
      return f.HasKey(kind, key) && StyleMatch(set, f, style, w, cp, wide);
    });
    if (!found) set.ChooseBest(style, w);
    return found;
  }
  if (mode == 2)
    return BothEnds(fonts, count, [&](IFont& f) { return f.FullName().HasKey(kind, key) && CodePageOK(f, cp, wide); });
  // The name modes ignore style and append nothing, so Best remains null when they fail.
  return BothEnds(fonts, count, [&](IFont& f) { return f.HasNameKey(kind, key) && CodePageOK(f, cp, wide); });
}

IFont* CFontMatcher::FindCIDFont(CandidateSet& set, IFont* const* fonts, std::uint32_t count, std::int32_t kind,
                                 std::uint32_t key, std::int32_t cmapID, std::uint32_t style, std::int32_t mode) {
  set.Reset();
  if (mode == 0) {
    const std::uint32_t w = StyleWeight(style);
    IFont* found = BothEnds(fonts, count, [&](IFont& f) {
      return f.HasKey(kind, key) && CIDStyleMatch(set, f, style, w, cmapID);
    });
    if (!found) set.ChooseBest(style, w);
    return found;
  }
  if (mode == 2)
    return BothEnds(fonts, count, [&](IFont& f) { return f.FullName().HasKey(kind, key) && CMapMatch(f, cmapID); });
  return BothEnds(fonts, count, [&](IFont& f) { return f.HasNameKey(kind, key) && CMapMatch(f, cmapID); });
}

IFont* CFontMatcher::FindFontForText(CandidateSet& set, IFont* const* fonts, std::uint32_t count,
                                     std::uint32_t style, std::uint32_t weight, const std::uint16_t* text,
                                     std::uint32_t length, const std::uint32_t masks[4]) {
  set.Reset();
  IFont* found = BothEnds(fonts, count, [&](IFont& f) {
    const std::uint32_t* ranges = f.GetMetrics().UnicodeRanges;
    for (int k = 0; k < 4; ++k)
      if ((ranges[k] & masks[k]) != masks[k]) return false;
    // StyleMatch runs before the glyph check, so near matches are recorded without it and Best may
    // lack some of the text's characters. An exact match with a missing glyph is refused and not
    // recorded.
    return StyleMatch(set, f, style, weight, DRV_FONT::fcpUnicode, true) && f.FindUnsupportedCharW(text, length) < 0;
  });
  if (!found) set.ChooseBest(style, weight);
  return found;
}

IFont* CFontMatcher::FindFontByFile(IFont* const* fonts, std::uint32_t count, const char* path,
                                    std::int32_t collectionIndex, std::int32_t cp) {
  if (!path) return nullptr;
  const bool wide = IsWideCodePage(cp);
  std::uint32_t n = 0;
  while (path[n]) ++n;
  return BothEnds(fonts, count, [&](IFont& f) {
    const DOCDRV::CString* own = f.GetFontFilePath();
    // The collection index is part of the identity, because the members of one collection share a
    // path.
    return own && f.GetCollectionIndex() == collectionIndex &&
           PathEquals(*own, [path](std::uint32_t i) { return static_cast<std::uint8_t>(path[i]); }, n) &&
           CodePageOK(f, cp, wide);
  });
}

IFont* CFontMatcher::FindFontByFileW(IFont* const* fonts, std::uint32_t count, const std::uint16_t* path,
                                     std::int32_t collectionIndex, std::int32_t cp) {
  if (!path) return nullptr;
  const bool wide = IsWideCodePage(cp);
  std::uint32_t n = 0;
  while (path[n]) ++n;
  return BothEnds(fonts, count, [&](IFont& f) {
    const DOCDRV::CString* own = f.GetFontFilePath();
    return own && f.GetCollectionIndex() == collectionIndex &&
           PathEquals(*own, [path](std::uint32_t i) { return path[i]; }, n) && CodePageOK(f, cp, wide);
  });
}

} // namespace Tarvoni
