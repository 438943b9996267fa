#pragma once

#include <cstdint>
#include <unordered_map>

#include "font/drv_glyph_manager.h"

namespace DRV_FONT {

// Where the glyph records of the characters a font has written are, so that
// writing text does not search the records for every character: by code for
// single-byte text (one slot per code), by character value for Unicode text
// (filled on first use).
//
// An entry is only a position in the glyph manager's records and is checked
// against the record on every use: records are sorted, renumbered, truncated
// or replaced with the whole map when the font is subset, written or loaded
// again, and an entry that no longer names its character's record is
// searched again. Entries never go stale silently, so no caller has to
// invalidate them.
class CGlyphRecordCache {
 public:
  // The record of `code` showing `unicode`, or null when none is known.
  TGlyph* ByCode(const IGlyphManager& glyphs, std::uint8_t code, std::uint32_t unicode) const noexcept {
    const std::uint32_t slot = m_ByCode[code];
    if (slot == 0 || slot > glyphs.Count()) return nullptr;
    TGlyph& record = glyphs[slot - 1];
    return record.Code == code && record.Unicode == unicode ? &record : nullptr;
  }
  void RememberCode(const IGlyphManager& glyphs, std::uint8_t code, const TGlyph* record) noexcept {
    m_ByCode[code] = Slot(glyphs, record);
  }

  // A record of character `unicode`: the remembered one while it still is,
  // else the glyph manager's search, remembered for the next time.
  TGlyph* ByUnicode(IGlyphManager& glyphs, std::uint32_t unicode);

  // Forgets every entry (a font whose glyph map is replaced may call it to
  // give the memory back; correctness does not depend on it).
  void Clear() noexcept;

 private:
  static std::uint32_t Slot(const IGlyphManager& glyphs, const TGlyph* record) noexcept {
    if (record == nullptr || record < glyphs.Items() || record >= glyphs.Items() + glyphs.Count()) return 0;
    return static_cast<std::uint32_t>(record - glyphs.Items()) + 1;
  }

  std::uint32_t m_ByCode[256] = {};  // record index + 1; 0: not known
  std::unordered_map<std::uint32_t, std::uint32_t> m_ByUnicode;  // character -> record index
};

} // namespace DRV_FONT
