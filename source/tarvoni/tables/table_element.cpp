// The parts every table element shares: flags, the property and content
// lists, property resolution and clearing of contents.
#include <algorithm>

#include "tarvoni/tables/pdf_table.h"

namespace Tarvoni {

namespace {

float Sides(const CCellBorder* b, bool horizontal) noexcept {
  if (!b) return 0;
  return horizontal ? b->LeftPt() + b->RightPt() : b->TopPt() + b->BottomPt();
}

// The mask bit of a content's kind.
std::uint32_t KindBit(TableContentType type) noexcept {
  switch (type) {
    case cctTable: return dcTable;
    case cctTemplate: return dcTemplate;
    case cctImage: return dcImage;
    default: return dcText;
  }
}

} // namespace

// Adds both sides of border, spacing and padding: a border of 1 and a padding of 2 on each side,
// with no spacing, give 2 + 0 + 4 = 6 points. A box that was never set counts as 0.
float TCellProps::HorzBox() const noexcept {
  return Sides(BorderWidth, true) + Sides(CellSpacing, true) + Sides(CellPadding, true);
}

float TCellProps::VertBox() const noexcept {
  return Sides(BorderWidth, false) + Sides(CellSpacing, false) + Sides(CellPadding, false);
}

// Without tfAddFlags the new value replaces all flags, so a bit that is left out, such as
// tfStatic, is cleared.
void ITable::SetElementFlags(std::uint32_t flags) noexcept {
  m_Flags = (flags & tfAddFlags) ? (m_Flags | flags) : flags;
}

// The pointer stays owned by the element's list and dangles once RemoveProperty erases that entry.
ICellProperty* ITable::FindProperty(std::int32_t id) const noexcept {
  for (const auto& p : m_Props)
    if (p->Id() == id) return p.get();
  return nullptr;
}

void ITable::RemoveProperty(std::int32_t id) noexcept {
  auto it = std::find_if(m_Props.begin(), m_Props.end(), [id](const auto& p) { return p->Id() == id; });
  if (it != m_Props.end()) m_Props.erase(it);
}

// Null is dropped here, because the loops over the contents dereference each entry unchecked.
void ITable::AppendContent(std::unique_ptr<ICellContent> content) {
  if (content) m_Contents.push_back(std::move(content));
}

// Takes out the first match only; further contents of the same kind and layer stay.
void ITable::RemoveContent(TableContentType type, bool foreground) noexcept {
  auto it = std::find_if(m_Contents.begin(), m_Contents.end(), [&](const auto& c) {
    return c->Type() == type && c->Foreground() == foreground;
  });
  if (it != m_Contents.end()) m_Contents.erase(it);
}

// A content goes only if the mask holds both its layer bit and its kind bit: dcImage with
// dcForeGround removes foreground images, while dcImage alone removes nothing.
void ITable::RemoveContents(std::uint32_t mask) noexcept {
  m_Contents.erase(std::remove_if(m_Contents.begin(), m_Contents.end(),
                                  [mask](const auto& c) {
                                    const std::uint32_t layer = c->Foreground() ? dcForeGround : dcBackGround;
                                    return (mask & layer) && (mask & KindBit(c->Type()));
                                  }),
                   m_Contents.end());
}

void ITable::ForgetContentSizes() noexcept {
  for (auto& c : m_Contents) c->ForgetSizes();
}

void ITable::ClearContent(std::uint32_t mask) { RemoveContents(mask); }

void CTableCell::ClearContent(std::uint32_t mask) {
  if (!(Flags() & tfStatic)) RemoveContents(mask);
}

// What the element sets wins over the parent's value. The record borrows pointers to the property
// objects, so it must not outlive them.
void ITable::ResolveProps(const TCellProps& parent, TCellProps& out) const noexcept {
  out = parent;
  CollectProps(out);
}

void ITable::CollectProps(TCellProps& out) const noexcept {
  // Flags add up down the chain: a child can add a bit but cannot clear an inherited one.
  out.Flags |= m_Flags;
  for (const auto& p : m_Props) {
    // The id alone decides the cast, so each id must be stored with exactly the type named here. A
    // box replaces the inherited one as a whole, not side by side.
    switch (p->Id()) {
      case tpBackColor: out.BackColor = static_cast<const CCellColor*>(p.get()); break;
      case tpBorderColor: out.BorderColor = static_cast<const CCellColor*>(p.get()); break;
      case tpGridHorzColor: out.GridHorzColor = static_cast<const CCellColor*>(p.get()); break;
      case tpGridVertColor: out.GridVertColor = static_cast<const CCellColor*>(p.get()); break;
      case tcImageColor: out.ImageColor = static_cast<const CCellColor*>(p.get()); break;
      case tpTextColor: out.TextColor = static_cast<const CCellColor*>(p.get()); break;
      case tpBorderWidth: out.BorderWidth = static_cast<const CCellBorder*>(p.get()); break;
      case tpCellSpacing: out.CellSpacing = static_cast<const CCellBorder*>(p.get()); break;
      case tpCellPadding: out.CellPadding = static_cast<const CCellBorder*>(p.get()); break;
      case tpOrientation: out.Orientation = static_cast<const CCellOrientation*>(p.get())->Angle; break;
      case tpFont: out.Font = static_cast<const CCellFont*>(p.get()); break;
      case tpFontSelMode: out.FontSelMode = static_cast<const CCellFontSelMode*>(p.get())->Mode; break;
      case tpFontSize: out.FontSize = static_cast<const CCellFontSize*>(p.get())->Size; break;
      case tpGridWidth: {
        const auto* g = static_cast<const CGridWidth*>(p.get());
        // A row carries the horizontal lines, a column the vertical ones.
        if (m_Kind == ekRow || m_Kind == ekTable) out.GridHorzWidth = g->Horz;
        if (m_Kind == ekColumn || m_Kind == ekTable) out.GridVertWidth = g->Vert;
        break;
      }
      default: break;
    }
  }
}

// The widest content counts, not the sum: with a box of 6 and contents 40 and 55 wide the result
// is 61. An element without contents still needs its box.
float ITable::ElementWidth(CPDF& pdf, const TCellProps& parent, float available, float minHeight) {
  TCellProps e;
  ResolveProps(parent, e);
  const float box = e.HorzBox();
  float widest = 0;
  for (const auto& c : m_Contents) widest = std::max(widest, c->GetWidth(pdf, e, available - box, minHeight));
  return box + widest;
}

float ITable::ElementHeight(CPDF& pdf, const TCellProps& parent, float available, float minHeight) {
  TCellProps e;
  ResolveProps(parent, e);
  const float inner = available - e.HorzBox();
  float tallest = 0;
  for (const auto& c : m_Contents)
    tallest = std::max(tallest, c->GetHeight(pdf, e, inner, std::max(minHeight, tallest)));
  // The minimum includes the box: with a minimum of 20 and a box of 4, a content of 10 gives 20
  // and one of 30 gives 34.
  return std::max(minHeight, e.VertBox() + tallest);
}

} // namespace Tarvoni
