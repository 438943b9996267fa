// A nested table in a cell: measured and drawn by the sub-table itself.
#include "tarvoni/api/cpdf.h"
#include "tarvoni/tables/pdf_table.h"

namespace Tarvoni {

namespace {

// A sub-table that is being measured or drawn already belongs to a nesting
// cycle; it, and tables nested too deep, take no space and draw nothing.
bool Reachable(const CTable* table) noexcept {
  return table && !table->Busy() && CTable::NestingDepth() < CTable::kMaxNesting;
}

} // namespace

float CCellTable::GetWidth(CPDF& pdf, const TCellProps&, float, float) {
  if (!(m_Flags & kWidthCached)) {
    if (!Reachable(m_Table)) return 0;
    m_Table->SetPDF(&pdf);
    const float w = m_Table->GetTableWidth();
    m_Width = w > 0 ? w : 0;
    m_Flags |= kWidthCached;
  }
  return m_Width;
}

float CCellTable::GetHeight(CPDF& pdf, const TCellProps&, float, float) {
  if (!(m_Flags & kHeightCached)) {
    if (!Reachable(m_Table)) return 0;
    m_Table->SetPDF(&pdf);
    const float h = m_Table->GetTableHeight();
    m_Height = h > 0 ? h : 0;
    m_Flags |= kHeightCached;
  }
  return m_Height;
}

void CCellTable::Draw(CPDF& pdf, const TCellProps& props, float x, float y, float w, float h) {
  if (!Reachable(m_Table)) return;
  m_Table->SetPDF(&pdf);
  const float width = GetWidth(pdf, props, w, h);
  const float height = GetHeight(pdf, props, w, h);
  const std::int32_t hAlign = m_Align & 0xFFFF, vAlign = m_Align >> 16;
  // Only right alignment moves a nested table across; every other value
  // keeps it at the cell's left edge.
  if (hAlign == coRight) x += w - width;
  if (vAlign == coBottom) y -= h - height;
  else if (vAlign == coCenter) y -= (h - height) * 0.5f;
  m_Table->DrawTable(x, y, 0);
}

} // namespace Tarvoni
