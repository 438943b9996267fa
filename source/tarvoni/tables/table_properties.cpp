// The table operations that set properties and flags on the table, a
// column, a row or a cell: colours, four-sided boxes, font, font size and
// selection mode, orientation, grid width and flags.
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>

#include "foundation/drv_crc32.h"
#include "foundation/drv_exception.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/colour/pdf_color_value.h"
#include "tarvoni/colour/pdf_colorspace.h"
#include "tarvoni/tables/pdf_table.h"

namespace Tarvoni {

namespace {

using DOCDRV::MakeErrCode;
// The results of the colour checks: 387 for a colour-space kind a cell colour
// cannot have, 359 for a wrong number of components. They are returned, never
// logged, so the message texts of the two numbers play no part.
constexpr std::int32_t kUnusableColorSpaceKind = MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 387);
constexpr std::int32_t kWrongComponentCount = MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 359);

// Runs a property change; an engine error is logged with its message, any
// other failure (a property that cannot be allocated) as "Unknown error!".
template <class F>
std::int32_t Guarded(CTable& table, std::int32_t line, std::int32_t unknownLine, F&& change) {
  try {
    return change();
  } catch (const DOCDRV::CDrvException& e) {
    return table.ReportCode(e.Code(), line);
  } catch (...) {
    table.ReportError(unknownLine, "Unknown error!");
    return 0;
  }
}

// Points to 1/256 point, limited to what 16 bits hold.
std::int16_t ToBoxUnits(float points) noexcept {
  const double v = std::trunc(static_cast<double>(points) * 256.0);
  if (v >= std::numeric_limits<std::int16_t>::max()) return std::numeric_limits<std::int16_t>::max();
  if (v <= std::numeric_limits<std::int16_t>::min()) return std::numeric_limits<std::int16_t>::min();
  return static_cast<std::int16_t>(v);
}

// Grid colours belong to rows (horizontal) and columns (vertical); elsewhere
// they are accepted and ignored.
bool IgnoredGridColor(std::int32_t id, ITable::TElementKind kind) noexcept {
  if (id == tpGridHorzColor) return kind == ITable::ekCell || kind == ITable::ekColumn;
  if (id == tpGridVertColor) return kind == ITable::ekCell || kind == ITable::ekRow;
  return false;
}

void StoreColor(ITable& element, std::int32_t id, const float* comps, std::int32_t count, std::int32_t kind,
                std::int32_t handle) {
  CCellColor& c = element.UseProperty<CCellColor>(id, id);
  for (std::int32_t i = 0; i < CCellColor::kMaxComps; ++i) c.Comps[i] = i < count ? comps[i] : 0.0f;
  c.NumComps = count;
  c.Kind = kind;
  c.Handle = handle;
}

} // namespace

std::int32_t CTable::SetColorPropertyF(std::int32_t row, std::int32_t column, std::int32_t id, const float* comps,
                                       std::int32_t count, std::int32_t kind, std::int32_t handle) {
  ITable* element = Address(row, column, 2673, 2683);
  if (!element) return -1;
  IPDFColorSpace* space = nullptr;
  if (kind > esDeviceGray) {
    space = m_PDF ? m_PDF->ColorSpaces().At(handle) : nullptr;
    if (!space || static_cast<std::uint32_t>(handle) >= static_cast<std::uint32_t>(m_PDF->GetColorSpaceCount()))
      return EngineErr::kInvalidHandle;
  }
  if (kind < 0 || kind > esNChannel || kind == esPattern) return kUnusableColorSpaceKind;
  std::int32_t expected = 1;
  switch (kind) {
    case esDeviceRGB:
    case esCalRGB:
    case esLab: expected = 3; break;
    case esDeviceCMYK: expected = 4; break;
    case esICCBased:
    case esDeviceN:
    case esNChannel: expected = space->GetNumComponents(); break;
    default: break;
  }
  if (count != expected || count > CCellColor::kMaxComps) return kWrongComponentCount;
  if (count > 0 && !comps) return EngineErr::kNullPointer;
  if (static_cast<std::uint32_t>(id) > tpTextColor) return ReportCode(EngineErr::kEnumUndefined, 550);
  if (IgnoredGridColor(id, element->Kind())) return 0;
  return Guarded(*this, 550, 554, [&] {
    StoreColor(*element, id, comps, count, kind, handle);
    return 0;
  });
}

std::int32_t CTable::SetColorProperty(std::int32_t row, std::int32_t column, std::int32_t id,
                                      std::int32_t colorSpace, std::uint32_t color) {
  ITable* element = Address(row, column, 2653, 2663);
  if (!element) return -1;
  if (static_cast<std::uint32_t>(colorSpace) > 2 || static_cast<std::uint32_t>(id) > tpTextColor)
    return ReportCode(EngineErr::kEnumUndefined, 489);
  if (IgnoredGridColor(id, element->Kind())) return 0;
  float comps[4] = {};
  std::int32_t count = 3;
  auto byte = [color](int i) { return static_cast<float>((color >> (8 * i)) & 0xFF) / 255.0f; };
  if (colorSpace == esDeviceRGB) {
    comps[0] = byte(0);
    comps[1] = byte(1);
    comps[2] = byte(2);
  } else if (colorSpace == esDeviceCMYK) {
    count = 4;
    comps[0] = byte(3);
    comps[1] = byte(2);
    comps[2] = byte(1);
    comps[3] = byte(0);
  } else {
    count = 1;
    comps[0] = static_cast<float>(color < 255 ? color : 255) / 255.0f;
  }
  return Guarded(*this, 489, 493, [&] {
    StoreColor(*element, id, comps, count, colorSpace, -1);
    return 0;
  });
}

std::int32_t CTable::SetBoxProperty(std::int32_t row, std::int32_t column, std::int32_t type, float left,
                                    float right, float top, float bottom) {
  ITable* element = Address(row, column, 2500, 2512);
  if (!element) return -1;
  InvalidateLayout();
  if (static_cast<std::uint32_t>(type) > 2) return ReportCode(EngineErr::kEnumUndefined, 356);
  // Negative sides are kept (they pull the contents and neighbours closer;
  // a border side not above 0 is not stroked). Endless or undefined sides
  // would make every size after them endless too.
  for (float side : {left, right, top, bottom})
    if (!std::isfinite(side)) return ReportCode(EngineErr::kInvalidValue, 356);
  return Guarded(*this, 356, 360, [&] {
    const std::int32_t id = type + tpBorderWidth;
    CCellBorder& b = element->UseProperty<CCellBorder>(id, id);
    b.Left = ToBoxUnits(left);
    b.Right = ToBoxUnits(right);
    b.Top = ToBoxUnits(top);
    b.Bottom = ToBoxUnits(bottom);
    return 0;
  });
}

std::int32_t CTable::SetFont(std::int32_t row, std::int32_t column, const void* name, bool unicode,
                             std::int32_t style, bool embed, std::int32_t codePage) {
  ITable* element = Address(row, column, 2837, 2847);
  if (!element) return -1;
  if (static_cast<std::uint32_t>(codePage) >= 70) return ReportCode(EngineErr::kEnumUndefined, 627);
  const bool empty = !name || (unicode ? *static_cast<const std::uint16_t*>(name) == 0
                                       : *static_cast<const char*>(name) == 0);
  if (empty) return ReportCode(EngineErr::kInvalidValue, 627);
  // A different font measures differently: the cached sizes go.
  InvalidateLayout();
  return Guarded(*this, 627, 631, [&] {
    std::uint32_t state = 0xFFFFFFFFu;
    const std::uint32_t key = unicode
                                  ? DOCDRV::CRC32StrW(state, DOCDRV::crcExact, static_cast<const std::uint16_t*>(name))
                                  : DOCDRV::CRC32Str(state, DOCDRV::crcExact, static_cast<const char*>(name));
    CCellFont& f = element->UseProperty<CCellFont>(tpFont);
    f.NameKey = key;
    f.Style = style;
    f.Embed = embed;
    f.CodePage = codePage;
    return 0;
  });
}

std::int32_t CTable::SetFontSize(std::int32_t row, std::int32_t column, float size) {
  ITable* element = Address(row, column, 2875, 2887);
  if (!element) return -1;
  InvalidateLayout();
  if (!(size > 0.1f) || !std::isfinite(size)) return ReportCode(EngineErr::kInvalidValue, 677);
  return Guarded(*this, 677, 681, [&] {
    element->UseProperty<CCellFontSize>(tpFontSize).Size = size;
    return 0;
  });
}

std::int32_t CTable::SetFontSelMode(std::int32_t row, std::int32_t column, std::int32_t mode) {
  ITable* element = Address(row, column, 2856, 2866);
  if (!element) return -1;
  if (static_cast<std::uint32_t>(mode) > 2) return ReportCode(EngineErr::kEnumUndefined, 652);
  // The mode decides which font a cell's font name finds, and so its
  // metrics: like a font change it makes the cached sizes stale.
  InvalidateLayout();
  return Guarded(*this, 652, 656, [&] {
    element->UseProperty<CCellFontSelMode>(tpFontSelMode).Mode = mode;
    return 0;
  });
}

std::int32_t CTable::SetCellOrientation(std::int32_t row, std::int32_t column, std::int32_t orientation) {
  if (orientation % 90 != 0) return ReportError(2581, "Invalid orientation!");
  ITable* element = Address(row, column, 2582, 2593);
  if (!element) return -1;
  InvalidateLayout();
  std::int32_t angle = orientation % 360;
  if (angle == -180) angle = 180;
  return Guarded(*this, 702, 706, [&] {
    element->UseProperty<CCellOrientation>(tpOrientation).Angle = angle;
    return 0;
  });
}

std::int32_t CTable::SetGridWidth(float horizontal, float vertical) {
  // A negative width is kept: it pulls the rows or columns together and
  // draws no line (only widths above 0 are stroked). Endless or undefined
  // widths would make every size after them endless too.
  if (!std::isfinite(horizontal) || !std::isfinite(vertical)) return ReportCode(EngineErr::kInvalidValue, 2912);
  InvalidateLayout();
  return Guarded(*this, 2912, 2916, [&] {
    CGridWidth& g = UseProperty<CGridWidth>(tpGridWidth);
    g.Horz = horizontal;
    g.Vert = vertical;
    return 0;
  });
}

std::int32_t CTable::SetFlags(std::int32_t row, std::int32_t column, std::uint32_t flags) {
  if (row >= GetNumRows() || column >= GetNumCols()) return ReportError(2802, "Invalid row or column index!");
  InvalidateLayout();
  if (row >= 0 && (flags & tfHeaderRow)) {
    // A header flag always marks the row, whatever the column.
    m_Rows[static_cast<std::size_t>(row)]->SetElementFlags(flags);
    if (row > m_LastHeaderRow) m_LastHeaderRow = row;
    return 0;
  }
  ITable* element = Address(row, column, 2802, 2828);
  if (!element) return -1;
  if (element->Kind() == ekRow) {
    const bool wasHeader = (element->Flags() & tfHeaderRow) != 0;
    element->SetElementFlags(flags);
    if (wasHeader && !(element->Flags() & tfHeaderRow)) UpdateHeaderRow();
    return 0;
  }
  element->SetElementFlags(element->Kind() == ekColumn ? flags : flags & ~static_cast<std::uint32_t>(tfHeaderRow));
  return 0;
}

std::int32_t CTable::GetFlags(std::int32_t row, std::int32_t column) {
  ITable* element = Address(row, column, 2244, 2254);
  if (!element) return -1;
  return static_cast<std::int32_t>(element->Flags());
}

} // namespace Tarvoni
