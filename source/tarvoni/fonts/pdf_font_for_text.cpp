// The font a text needs when the font it was meant for lacks some of its
// characters: form fields ask for one to draw a value their own font cannot.
#include <memory>
#include <vector>

#include "foundation/drv_exception.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/fonts/pdf_font_manager.h"
#include "tarvoni/fonts/pdf_font_matching.h"
#include "tarvoni/fonts/pdf_host_font_list.h"
#include "tarvoni/fonts/pdf_ifont.h"
#include "tarvoni/api/cpdf.h"

namespace Tarvoni {

namespace {

bool IsItalic(std::uint32_t style) noexcept { return (style & DRV_FONT::fsItalic) != 0; }

// The closer of two near matches of one host font list: italic agreement
// first, then the smaller weight distance; the earlier one keeps a tie.
bool Closer(const CHostFont& record, const CHostFont& than, std::uint32_t style, std::uint32_t weight) noexcept {
  const bool italic = IsItalic(style);
  const bool agrees = IsItalic(record.Style) == italic;
  if (agrees != (IsItalic(than.Style) == italic)) return agrees;
  const auto distance = [weight](const CHostFont& r) {
    const std::int64_t d = static_cast<std::int64_t>(StyleWeight(r.Style)) - static_cast<std::int64_t>(weight);
    return d < 0 ? -d : d;
  };
  return distance(record) < distance(than);
}

} // namespace

DRV_FONT::IFont* CPDFFontManager::FindFontForText(std::uint32_t searchOrder, std::uint32_t style, bool embed,
                                                  const std::uint16_t* text, std::uint32_t length,
                                                  const std::uint32_t masks[4], std::int32_t& error) {
  error = EngineErr::kFontNotFound;
  const std::uint32_t s = NormalizeFontStyle(style);
  const std::uint32_t m = s & ~0xEu;
  const std::uint32_t weight = StyleWeight(m);
  const bool italic = IsItalic(m);
  // A font of the document that has every glyph already.
  const std::vector<DRV_FONT::IFont*> own = OwnFonts();
  CandidateSet near;
  if (DRV_FONT::IFont* font = CFontMatcher::FindFontForText(near, own.data(), static_cast<std::uint32_t>(own.size()),
                                                            m, weight, text, length, masks)) {
    font->SelectCodePage(DRV_FONT::fcpUnicode);
    UseFont(font, 0, false, s);
    return font;
  }
  DRV_FONT::IFont* best = near.Best;
  // One candidate per host font list of the search order.
  std::vector<CHostFont*> candidates;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const std::uint32_t kind = (searchOrder >> shift) & 0xFF;
    if (kind != fbtTrueType && kind != fbtOpenType) continue;
    CHostFont* candidate = nullptr;
    for (const std::unique_ptr<CHostFont>& head : m_Owner.HostFonts().List(static_cast<std::int32_t>(kind)).Heads) {
      bool inexact = true;
      CHostFont* record = CHostFontList::SelectFamilyRecordForRanges(head.get(), m, weight, masks, inexact);
      if (!record) continue;
      if (!inexact) {
        // The ranges are coarse: an exact match is taken only when it has
        // every glyph, else it stands as this list's candidate.
        std::int32_t rc = 0;
        DRV_FONT::IFont* font = LoadHostFont(*record, 0, m, embed, DRV_FONT::fcpUnicode, rc);
        if (!font && (rc == EngineErr::kOutOfMemory || rc == DOCDRV::E_OUT_OF_MEMORY)) {
          error = rc;
          return nullptr;
        }
        if (font && font->FindUnsupportedCharW(text, length) < 0) {
          UseFont(font, 0, false, s);
          return font;
        }
        if (font) {
          RemoveLast();
          delete font;
        }
        candidate = record;
        break;
      }
      if (!candidate || Closer(*record, *candidate, m, weight)) candidate = record;
    }
    if (candidate) candidates.push_back(candidate);
  }
  if (candidates.empty()) {
    if (!best) return nullptr;
    best->SelectCodePage(DRV_FONT::fcpUnicode);
    UseFont(best, 10, false, s);
    return best;
  }
  // With italic asked for the last italic candidate, else the last one;
  // without, the heaviest (the later one when two weigh the same).
  CHostFont* chosen = candidates.front();
  for (std::size_t i = 1; i < candidates.size(); ++i) {
    CHostFont* c = candidates[i];
    if (italic) {
      if (IsItalic(c->Style) || !IsItalic(chosen->Style)) chosen = c;
    } else if (static_cast<std::int64_t>(weight) - StyleWeight(c->Style) <=
               static_cast<std::int64_t>(weight) - StyleWeight(chosen->Style)) {
      chosen = c;
    }
  }
  // A near document font beats a host candidate that is no better.
  if (best) {
    const bool docWins = italic ? !IsItalic(chosen->Style) || IsItalic(best->GetFontStyle())
                                : StyleWeight(best->GetFontStyle()) >= StyleWeight(chosen->Style);
    if (docWins) {
      best->SelectCodePage(DRV_FONT::fcpUnicode);
      UseFont(best, 0, false, s);
      return best;
    }
  }
  DRV_FONT::IFont* font = LoadHostFont(*chosen, 0, m, embed, DRV_FONT::fcpUnicode, error);
  if (!font) return nullptr;
  UseFont(font, 0, false, s);
  return font;
}

} // namespace Tarvoni
