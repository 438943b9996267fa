// Drawing a laid-out table onto the open page: all rows or the next page
// portion, each element's background, contents and border, and the grid.
#include <cmath>
#include <new>

#include "foundation/drv_exception.h"
#include "tarvoni/api/pdf_graphics_types.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/api/pdf_callbacks.h"
#include "tarvoni/tables/cell_graphics.h"
#include "tarvoni/tables/pdf_table.h"

namespace Tarvoni {

namespace {

constexpr std::int32_t fmFill = 0;
constexpr std::int32_t fmStroke = 1;
constexpr std::int32_t fmFillStroke = 2;

struct TRect {
  float x, y, w, h;  // y is the top edge
  void Inset(const CCellBorder* b) noexcept {
    if (!b) return;
    x += b->LeftPt();
    w -= b->LeftPt() + b->RightPt();
    y -= b->TopPt();
    h -= b->TopPt() + b->BottomPt();
  }
};

} // namespace

void CTable::ApplyFillColor(const CCellColor* color) { ApplyCellColor(*m_PDF, color, false); }

void CTable::ApplyStrokeColor(const CCellColor* color) { ApplyCellColor(*m_PDF, color, true); }

void ITable::DrawFirstOfLayer(CPDF& pdf, const TCellProps& props, bool foreground, float x, float y, float w,
                              float h) {
  for (const auto& c : m_Contents) {
    if (c->Foreground() != foreground) continue;
    c->Draw(pdf, props, x, y, w, h);
    return;
  }
}

void ITable::DrawElement(CTable& table, const TCellProps& parent, float x, float y, float w, float h) {
  CPDF& pdf = table.Engine();
  TCellProps e;
  ResolveProps(parent, e);
  bool backDrawn = !e.BackColor;
  if (HasContents()) {
    TRect r{x, y, w, h};
    r.Inset(e.BorderWidth);
    r.Inset(e.CellSpacing);
    if (e.BackColor) {
      table.ApplyFillColor(e.BackColor);
      pdf.Rectangle(r.x, r.y - r.h, r.w, r.h, fmFill);
      backDrawn = true;
    }
    DrawFirstOfLayer(pdf, e, false, r.x, r.y, r.w, r.h);
    r.Inset(e.CellPadding);
    DrawFirstOfLayer(pdf, e, true, r.x, r.y, r.w, r.h);
  }
  TRect inside{x, y, w, h};
  inside.Inset(e.CellSpacing);
  // The table's border runs round its full area; every other border, and
  // a background without a border (the table's too), lies inside the spacing.
  const TRect b = Kind() == ekTable ? TRect{x, y, w, h} : inside;
  const CCellBorder* bw = e.BorderWidth;
  if (bw && (bw->Left > 0 || bw->Right > 0 || bw->Top > 0 || bw->Bottom > 0)) {
    table.ApplyStrokeColor(e.BorderColor);
    if (bw->Left == bw->Right && bw->Left == bw->Top && bw->Left == bw->Bottom) {
      const float s = bw->LeftPt();
      pdf.SetLineWidth(s);
      std::int32_t mode = fmStroke;
      if (!backDrawn) {
        table.ApplyFillColor(e.BackColor);
        mode = fmFillStroke;
      }
      pdf.Rectangle(b.x + s / 2, b.y - b.h + s / 2, b.w - s, b.h - s, mode);
      return;
    }
    const float l = bw->LeftPt(), r = bw->RightPt(), t = bw->TopPt(), bo = bw->BottomPt();
    if (!backDrawn) {
      table.ApplyFillColor(e.BackColor);
      pdf.Rectangle(b.x + l, b.y - b.h + bo, b.w - l - r, b.h - t - bo, fmFill);
    }
    // One line per side with its own width, stroked before the next starts.
    auto side = [&](float width, float x0, float y0, float x1, float y1) {
      if (width <= 0) return;
      pdf.SetLineWidth(width);
      pdf.MoveTo(x0, y0);
      pdf.LineTo(x1, y1);
      pdf.StrokePath();
    };
    side(t, b.x, b.y - t / 2, b.x + b.w, b.y - t / 2);
    side(r, b.x + b.w - r / 2, b.y - t, b.x + b.w - r / 2, b.y - b.h);
    side(bo, b.x + b.w, b.y - b.h + bo / 2, b.x, b.y - b.h + bo / 2);
    side(l, b.x + l / 2, b.y - b.h, b.x + l / 2, b.y);
    return;
  }
  if (!backDrawn) {
    table.ApplyFillColor(e.BackColor);
    pdf.Rectangle(inside.x, inside.y - inside.h, inside.w, inside.h, fmFill);
  }
}

float CTableRow::Draw(CTable& table, const TCellProps& props, float x, float y) {
  const auto& cols = table.Columns();
  for (std::size_t i = 0; i < cols.size(); ++i) {
    const CTableCol& col = *cols[i];
    TCellProps c, d;
    col.ResolveProps(props, c);
    ResolveProps(c, d);
    // A position without a cell shows the row's own background and contents.
    ITable* element = i < CellCount() ? static_cast<ITable*>(CellAt(i)) : this;
    element->DrawElement(table, d, x + col.LeftOffset, y - TopOffset, col.InnerWidth, Height);
    x += col.Width;
  }
  return Extent();
}

void CTable::GridStrokeColor(const CCellColor* color) {
  // A grid colour is applied with its own colour space: components of one
  // space must not be read in another (a CMYK border before an RGB grid).
  if (color) ApplyStrokeColor(color);
  // Without one the stroke keeps its space (a spot-coloured border gives a
  // spot-coloured grid) at that space's initial colour.
  else ResetStrokeColor(*m_PDF);
}

void CTable::DrawGrid(float x, float y, const TCellProps& table, float h) {
  const CCellBorder* b = table.BorderWidth;
  const float bl = b ? b->LeftPt() : 0, br = b ? b->RightPt() : 0;
  const float bt = b ? b->TopPt() : 0, bb = b ? b->BottomPt() : 0;
  const auto& rows = ActiveRows();
  const float xl = x + bl, width = m_TableWidth - bl - br;
  float yl = y;
  for (std::size_t k = 0; k + 1 < rows.size(); ++k) {
    const CTableRow& row = *rows[k];
    yl -= row.Extent();
    if (row.GridHorzWidth <= 0) continue;
    m_PDF->SetLineWidth(row.GridHorzWidth);
    GridStrokeColor(row.GridHorzColor);
    m_PDF->MoveTo(xl, yl);
    m_PDF->LineTo(xl + width, yl);
    m_PDF->StrokePath();
  }
  TCellProps r = table;
  r.BorderWidth = nullptr;
  const float top = y - bt, length = h - bt - bb;
  float xv = x;
  for (std::size_t i = 0; i + 1 < m_Cols.size(); ++i) {
    xv += m_Cols[i]->Width;
    TCellProps c;
    m_Cols[i]->ResolveProps(r, c);
    if (c.GridVertWidth <= 0) continue;
    m_PDF->SetLineWidth(c.GridVertWidth);
    GridStrokeColor(c.GridVertColor);
    m_PDF->MoveTo(xv, top);
    m_PDF->LineTo(xv, top - length);
    m_PDF->StrokePath();
  }
}

float CTable::DrawPass(float x, float y, float maxHeight) {
  TCellProps r;
  TableRecord(r);
  const CCellColor* back = r.BackColor;
  if (m_PDF->GetPageCoords() == pcTopDown) {
    y = static_cast<float>(m_PDF->GetPageHeight()) - y;
    m_PDF->SetPageCoords(pcBottomUp);
  }
  float h;
  if (maxHeight > kTableEpsilon) {
    // A portion GetNextHeight measured is drawn as measured, even when it
    // is the last one; otherwise a finished table starts over.
    const bool measured = PortionMeasured(maxHeight);
    if (!measured) ReopenPendingPortion();
    if (!measured && m_NextRow >= GetNumRows()) m_NextRow = 0;
    // The first row is the next row as the pass finds it: where a preceding
    // GetNextHeight left it when that portion is drawn now.
    m_FirstRow = m_NextRow;
    h = SplitPortion(r, maxHeight);
    m_PortionPending = false;
  } else {
    SetNextRow(0);
    m_FirstRow = 0;
    // A portion measured before is not drawn now; the next page-portion
    // pass starts over at row 0 instead of drawing it without moving on.
    m_SplitValid = false;
    UseAllRows();
    h = LayoutHeights(r);
  }
  if (h < 1) {
    SetNextRow(GetNumRows());
    return 0;
  }
  const bool ownBehind = HasContents() || back;
  if (ownBehind) DrawElement(*this, TCellProps(), x, y, m_TableWidth, h);
  TCellProps rows = r;
  rows.BackColor = nullptr;
  rows.BorderWidth = nullptr;
  float yr = y;
  for (CTableRow* row : ActiveRows()) yr -= row->Draw(*this, rows, x, yr);
  // Without a background of its own the table's border goes over the rows.
  if (!ownBehind) DrawElement(*this, TCellProps(), x, y, m_TableWidth, h);
  DrawGrid(x, y, r, h);
  if (maxHeight > kTableEpsilon) m_SplitValid = false;
  else SetNextRow(GetNumRows());
  return h;
}

float CTable::DrawTable(float x, float y, float maxHeight) {
  if (!m_PDF || !m_PDF->OpenTarget() || m_Rows.empty() || m_Cols.empty()) return 0;
  if (m_Busy || NestingDepth() >= kMaxNesting) return 0;
  CPDF& pdf = *m_PDF;
  const std::int32_t mode = pdf.GetErrorMode();
  const std::uint32_t gflags = pdf.GetGStateFlags();
  const std::int32_t coords = pdf.GetPageCoords();
  pdf.SetErrorMode(static_cast<std::int32_t>(static_cast<std::uint32_t>(mode) | emUseErrLog));
  pdf.SetGStateFlags(gfRestorePageCoords, false);
  bool saved = false;
  float h = -1;
  try {
    CBusyScope busy(*this);
    if (pdf.SaveGraphicState() < 0) throw DOCDRV::CDrvException(EngineErr::kOutOfMemory);
    saved = true;
    h = DrawPass(x, y, maxHeight);
  } catch (const DOCDRV::CDrvException& e) {
    SetNextRow(GetNumRows());
    ReportCode(e.Code(), 2234);
    h = -1;
  } catch (const std::bad_alloc&) {
    SetNextRow(GetNumRows());
    ReportCode(EngineErr::kOutOfMemory, 2234);
    h = -1;
  } catch (...) {
    // Nothing may leave a table operation; the pass ends like a failed one.
    SetNextRow(GetNumRows());
    ReportError(2234, "Unknown error!");
    h = -1;
  }
  if (saved) pdf.RestoreGraphicState();
  // Restoring the graphics state brings the page coordinates back with
  // gfRestorePageCoords; the mode is set again in case it did not.
  if (pdf.GetPageCoords() != coords) pdf.SetPageCoords(coords);
  pdf.SetErrorMode(mode);
  pdf.SetGStateFlags(gflags, true);
  return h;
}

} // namespace Tarvoni
