#pragma once

// Properties a table element carries (colours, four-sided boxes, font,
// orientation, grid width) and the record of properties resolved for one
// element from the table down through its column and row.

#include <cstdint>

#include "tarvoni/tables/table_types.h"

namespace Tarvoni {

class ICellProperty {
 public:
  explicit ICellProperty(std::int32_t id) noexcept : m_Id(id) {}
  virtual ~ICellProperty() = default;
  ICellProperty(const ICellProperty&) = delete;
  ICellProperty& operator=(const ICellProperty&) = delete;
  std::int32_t Id() const noexcept { return m_Id; }

 private:
  std::int32_t m_Id;
};

// A colour with its colour space: a device kind, or a kind with the handle
// of a colour space of the document (-1 when the colour came packed).
class CCellColor final : public ICellProperty {
 public:
  static constexpr std::int32_t kMaxComps = 32;
  explicit CCellColor(std::int32_t id) noexcept : ICellProperty(id) {}
  float Comps[kMaxComps] = {};
  std::int32_t NumComps = 0;
  std::int32_t Kind = 0;
  std::int32_t Handle = -1;
};

// Four sides in 1/256 point.
class CCellBorder final : public ICellProperty {
 public:
  explicit CCellBorder(std::int32_t id) noexcept : ICellProperty(id) {}
  std::int16_t Bottom = 0, Left = 0, Right = 0, Top = 0;
  float LeftPt() const noexcept { return Left / 256.0f; }
  float RightPt() const noexcept { return Right / 256.0f; }
  float TopPt() const noexcept { return Top / 256.0f; }
  float BottomPt() const noexcept { return Bottom / 256.0f; }
};

class CCellOrientation final : public ICellProperty {
 public:
  CCellOrientation() noexcept : ICellProperty(tpOrientation) {}
  std::int32_t Angle = 0;
};

// The font by the CRC-32 key of its name; the name itself is not kept.
class CCellFont final : public ICellProperty {
 public:
  CCellFont() noexcept : ICellProperty(tpFont) {}
  std::int32_t CodePage = 2;
  bool Embed = false;
  std::uint32_t NameKey = 0;
  std::int32_t Style = 0;
};

class CCellFontSelMode final : public ICellProperty {
 public:
  CCellFontSelMode() noexcept : ICellProperty(tpFontSelMode) {}
  std::int32_t Mode = 0;
};

class CCellFontSize final : public ICellProperty {
 public:
  CCellFontSize() noexcept : ICellProperty(tpFontSize) {}
  float Size = 10.0f;
};

class CGridWidth final : public ICellProperty {
 public:
  CGridWidth() noexcept : ICellProperty(tpGridWidth) {}
  float Horz = 0, Vert = 0;
};

// Properties resolved for one element: table, then column, then row, then
// cell, each later one overriding field by field. Built on the stack; the
// references point into the elements.
struct TCellProps {
  const CCellColor* BorderColor = nullptr;
  const CCellColor* BackColor = nullptr;
  const CCellBorder* BorderWidth = nullptr;
  const CCellFont* Font = nullptr;
  const CCellBorder* CellSpacing = nullptr;
  const CCellBorder* CellPadding = nullptr;
  std::int32_t Orientation = 0;
  float FontSize = 10.0f;
  const CCellColor* GridHorzColor = nullptr;
  float GridHorzWidth = 0;
  const CCellColor* ImageColor = nullptr;
  std::int32_t FontSelMode = 0;
  const CCellColor* TextColor = nullptr;
  const CCellColor* GridVertColor = nullptr;
  float GridVertWidth = 0;
  std::uint32_t Flags = 0;

  bool Rotated() const noexcept { return Orientation != 0 && Orientation != 180 && Orientation != -180; }
  // Sum of the left and right (horizontal) or top and bottom (vertical)
  // sides of border width, spacing and padding, in points.
  float HorzBox() const noexcept;
  float VertBox() const noexcept;
};

} // namespace Tarvoni
