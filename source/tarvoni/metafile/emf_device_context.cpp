// Object table and device-context state of the metafile converter:
// creation, selection and deletion of pens, brushes, fonts and palettes,
// the attribute records and SaveDC/RestoreDC.
#include <algorithm>
#include <cstring>

#include "foundation/drv_stream.h"
#include "tarvoni/metafile/emf_converter.h"
#include "tarvoni/metafile/emf_records.h"

namespace Tarvoni {

namespace {

// The 20 static system colours followed by two unused entries.
constexpr std::uint32_t kSystemColors[22] = {
    0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0, 0xC0DCC0, 0xF0CAA6, 0xF0FBFF,
    0xA4A0A0, 0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF, 0,        0};

constexpr const char* kCreateMessages[8] = {
    "Create Brush: Invalid Handle index!",   "Create ExtPen: Invalid Handle index!",
    "Create Font: Invalid Handle index!",    "Create MonoBrush: Invalid Handle index!",
    "Create Palette: Invalid Handle index!", "Create PatternBrush: Invalid Handle index!",
    "Create Pen: Invalid Handle index!",     "Create Region: Invalid Handle index!"};

} // namespace

std::uint32_t ResolveColorRef(std::uint32_t value, std::uint32_t lastIndex, const std::uint8_t* palette,
                              std::uint32_t paletteSize) noexcept {
  if ((value >> 24) == 1 && palette) {
    // LOGPALETTE at 12: version, entry count, then R, G, B, flags each.
    CEMFRecordReader r(palette, paletteSize);
    const std::uint32_t index = value & 0xFFFF, at = 16 + 4 * index;
    if (index < r.U16(14) && r.Fits(at, 1, 4))
      return r.U8(at) | static_cast<std::uint32_t>(r.U8(at + 1)) << 8 | static_cast<std::uint32_t>(r.U8(at + 2)) << 16;
  }
  if (value >= 0x01000000u && value - 0x01000000u <= lastIndex && lastIndex < 22) return kSystemColors[value - 0x01000000u];
  return value & 0xFFFFFF;
}

void CEMF::CreateObject(CEMFRecordReader& r, std::uint32_t kind) {
  if (r.Size() < 12) return;
  const std::uint32_t index = r.U32(8);
  if (index >= m_Objects.size()) {
    Debug(kCreateMessages[kind & 7]);
    return;
  }
  m_Objects[index] = {true, kind, r.Data(), r.Size()};
}

void CEMF::DeleteObject(CEMFRecordReader& r) {
  Debug("DeleteObject32");
  if (r.Size() < 12) return;
  const std::uint32_t index = r.U32(8);
  if (index >= m_Objects.size()) {
    Debug("Invalid object handle!");
    return;
  }
  m_Objects[index].Used = false;
}

void CEMF::SelectObject(CEMFRecordReader& r) {
  Debug("SelectObject32");
  if (r.Size() < 12) return;
  m_OutState.FlushFigure();
  const std::uint32_t index = r.U32(8);
  if (index < m_Objects.size()) {
    const CEMFObjectSlot& slot = m_Objects[index];
    if (!slot.Used) {
      Debug("Select deleted object!");
      return;
    }
    CEMFRecordReader obj(slot.Record, slot.RecordSize);
    switch (slot.Kind) {
      case okExtPen: SetExtPen(obj); break;
      case okFont: SetFont(obj); break;
      case okPen: SetPen(obj); break;
      case okPalette: {
        Debug("SetPalette32");
        // LOGPALETTE at 12: version, entry count, then R, G, B, flags each.
        // A palette without entries, or whose entries do not fit its
        // record, is not selected.
        const std::uint32_t entries = obj.U16(14);
        if (slot.RecordSize < 16 || entries == 0 || !obj.Fits(16, entries, 4)) break;
        m_DC.Palette = slot.Record;
        m_DC.PaletteSize = slot.RecordSize;
        break;
      }
      case okRegion:
        break;
      case okMonoBrush:
      case okPatternBrush: SetPatternBrush(obj, slot.Kind == okMonoBrush); break;
      default: SetBrush(obj); break;
    }
    return;
  }
  if (!(index & 0x80000000u)) {
    Debug("Invalid handle!");
    return;
  }
  const std::uint32_t n = index - 0x80000000u;
  static constexpr std::uint32_t kStockBrushes[5] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0};
  static constexpr const char* kStockNames[9] = {
      "Select white brush", "Select ltgray brush", "Select gray brush", "Select dkgray brush", "Select black brush",
      "Select null brush",  "Select white pen",    "Select black pen",  "Select null pen"};
  if (n <= 8) Debug(kStockNames[n]);
  if (n <= 4) {
    m_DC.DCFlags &= ~dcNullBrush;
    m_DC.BrushColor = kStockBrushes[n];
  } else if (n == 5) {
    m_DC.DCFlags |= dcNullBrush;
  } else if (n == 6 || n == 7) {
    m_DC.DCFlags &= ~dcNullPen;
    m_DC.PenColor = n == 6 ? 0xFFFFFF : 0;
  } else if (n == 8) {
    m_DC.DCFlags |= dcNullPen;
  } else if (n == 15) {
    Debug("Select Default Palette");
    m_DC.Palette = nullptr;
  } else if ((n >= 10 && n <= 14) || n == 16) {
    SelectStockFont(n);
  }
  if (n <= 5) m_DC.BrushPattern = {};
  if (n >= 6 && n <= 9) {
    // A stock pen is solid and one output unit wide.
    m_DC.DashText.clear();
    m_DC.PenPattern = {};
    SetPenWidth(m_ScaleY);
  }
}

void CEMF::SetBrush(CEMFRecordReader& r) {
  Debug("SetBrush32");
  if (r.Size() < 24) return;
  const std::uint32_t style = r.U32(12), color = r.U32(16), hatch = r.U32(20);
  m_DC.BrushPattern = {};
  if (style == 1) {
    m_DC.DCFlags |= dcNullBrush;
    return;
  }
  m_DC.DCFlags &= ~dcNullBrush;
  // Only a solid brush sets the brush colour; a hatched one paints its
  // lines in its own colour. Without standard patterns a hatched brush
  // selects nothing: the brush colour in force fills.
  if (style == 0) m_DC.BrushColor = ColorRef(color, kLastPenBrushIndex);
  if (style == 2 && hatch <= 5) {
    if (m_Flags & mfNoStdPatterns) {
      Debug("Standard Patterns are disabled!");
    } else {
      m_DC.BrushPattern.Hatch = static_cast<std::int32_t>(hatch) + 1;
      m_DC.BrushPattern.HatchColor = ColorRef(color, kLastPenBrushIndex);
    }
  }
}

void CEMF::SetBkMode(CEMFRecordReader& r) {
  Debug("SetBKMode32");
  if (r.Size() < 12) return;
  // Nothing to re-apply here: a hatched brush takes its background from
  // the mode and colour in force when it paints, as GDI paints it.
  // Freezing the background when the brush is selected would lose the
  // SetBkColor or SetBkMode(OPAQUE) that commonly follows the selection,
  // and would keep painting an opaque background (covering what lies
  // below) after the mode turned transparent once the brush was deleted.
  const bool opaque = r.U32(8) == 2;
  Debug(opaque ? "Opaque" : "Transparent");
  if (opaque) m_DC.DCFlags |= dcOpaqueBk;
  else m_DC.DCFlags &= ~dcOpaqueBk;
}

// ---------------------------------------------------------------------------
// SaveDC and RestoreDC

void CEMF::SaveDC() {
  m_OutState.FlushFigure();
  const std::size_t level = m_DCStack.size() + m_UnsavedLevels;
  if (m_Debug) m_Out.Printf("%%SaveStack: %d\n", static_cast<std::int32_t>(level));
  m_Error = 0;
  // A metafile is outside input: saved copies (with their clip regions)
  // are bounded, so that a file of nothing but SaveDC records cannot take
  // the memory. Past the bound a save is only counted (and so is every
  // save above it, to keep the order of the levels): its RestoreDC takes
  // back nothing, and the drawing goes on with the live state.
  std::size_t points = 0;
  for (const auto* region : {&m_DC.ClipRegion, &m_DC.MetaRegion})
    for (const auto& contour : region->Contours) points += contour.size();
  if (m_UnsavedLevels > 0 || m_DCStack.size() >= static_cast<std::size_t>(kMaxSaveLevel) ||
      m_SavedRegionPoints + points > kMaxSavedRegionPoints) {
    ++m_UnsavedLevels;
    return;
  }
  m_DCStack.push_back(m_DC);
  m_SavedRegionPoints += points;
  // Clip levels opened from now on belong to the new level.
  m_DC.ClipDepth = 0;
}

bool CEMF::PopDC() {
  if (m_UnsavedLevels > 0) {
    // A level that was only counted: nothing to take back.
    --m_UnsavedLevels;
    return true;
  }
  if (m_DCStack.empty()) return false;
  m_OutState.RestoreToDCLevel(m_DC);
  m_DC = std::move(m_DCStack.back());
  m_DCStack.pop_back();
  for (const auto* region : {&m_DC.ClipRegion, &m_DC.MetaRegion})
    for (const auto& contour : region->Contours) m_SavedRegionPoints -= std::min(m_SavedRegionPoints, contour.size());
  UpdateTransform();
  if (m_DC.ClipClosed) {
    m_DC.ClipClosed = false;
    ClipChanged();
  }
  return true;
}

void CEMF::RestoreDC(CEMFRecordReader& r) {
  if (r.Size() < 12) return;
  m_OutState.FlushFigure();
  const std::int32_t level = r.I32(8);
  const std::int64_t saved = static_cast<std::int64_t>(m_DCStack.size() + m_UnsavedLevels);
  // A positive level names the state that the SaveDC of that number (the
  // first is 1) saved: it and every state saved after it are taken off.
  std::int64_t pops = level < 0 ? -static_cast<std::int64_t>(level) : saved - level + 1;
  if (level == 0 || pops < 0) pops = 0;
  for (; pops > 0; --pops) {
    // Running out of saved states ends the record there, without its
    // comment.
    if (!PopDC()) return;
  }
  if (m_Debug)
    m_Out.Printf("%% RestoreStack: %d\n", static_cast<std::int32_t>(m_DCStack.size() + m_UnsavedLevels));
}

} // namespace Tarvoni
