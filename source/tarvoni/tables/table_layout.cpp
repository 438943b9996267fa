// Table layout: column widths fitted to the contents, row heights with the
// offsets of grid lines and the table border, page portions with repeated
// header rows, and the width operations.
#include <algorithm>
#include <cmath>
#include <new>

#include "foundation/drv_exception.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/api/pdf_callbacks.h"
#include "tarvoni/tables/pdf_table.h"

namespace Tarvoni {

namespace {

// Adds emUseErrLog to the engine's error mode for the life of the scope.
class CErrLogMode {
 public:
  explicit CErrLogMode(CPDF& pdf) : m_PDF(pdf), m_Mode(pdf.GetErrorMode()) {
    pdf.SetErrorMode(static_cast<std::int32_t>(static_cast<std::uint32_t>(m_Mode) | emUseErrLog));
  }
  // Runs on early returns and exceptions too, so the caller's mode comes back on every way out.
  ~CErrLogMode() { m_PDF.SetErrorMode(m_Mode); }
  CErrLogMode(const CErrLogMode&) = delete;
  CErrLogMode& operator=(const CErrLogMode&) = delete;

 private:
  CPDF& m_PDF;
  std::int32_t m_Mode;
};

} // namespace

// Root of the property chain: columns, rows and cells each lay their own settings over this
// record.
void CTable::TableRecord(TCellProps& out) const noexcept {
  out = TCellProps();
  CollectProps(out);
}

// ---------------------------------------------------------------------------
// Widths

float CTableRow::ColumnCellWidth(CPDF& pdf, const TCellProps& column, std::size_t index, float available) {
  // The row is resolved over the column, so a row setting wins over a column setting; ElementWidth
  // then puts the cell's own on top.
  TCellProps d;
  ResolveProps(column, d);
  if (CTableCell* cell = CellAt(index)) return cell->ElementWidth(pdf, d, available, MinHeight);
  return d.HorzBox();
}

// Returns the width the column needs, offsets included, and stores the offsets. With a border of
// 2, a grid width of 1 and three columns, the left and right offsets are 2 and 0.5, 0.5 and 0.5,
// 0.5 and 2.
float CTable::ColumnWidth(const TCellProps& table, std::size_t index, float width) {
  TCellProps r = table;
  const CCellBorder* b = r.BorderWidth;
  // The table's border surrounds the whole table. Left in the record, it would be inherited by
  // every cell and counted again in each box.
  r.BorderWidth = nullptr;
  CTableCol& col = *m_Cols[index];
  TCellProps c;
  col.ResolveProps(r, c);
  const bool first = index == 0, last = index + 1 == m_Cols.size();
  float left = 0, right = 0;
  if (first) {
    left = b ? b->LeftPt() : 0;
    if (last) right = b ? b->RightPt() : 0;
  }
  if (!last) right = c.GridVertWidth * 0.5f;
  // Reads what the previous call stored, so columns must be measured from left to right.
  if (!first) left = m_Cols[index - 1]->RightOffset;
  if (last && !first) right = b ? b->RightPt() : 0;
  col.LeftOffset = left;
  col.RightOffset = right;
  float widest = 0;
  for (CTableRow* row : ActiveRows())
    widest = std::max(widest, row->ColumnCellWidth(*m_PDF, c, index, width - (left + right)));
  return left + right + widest;
}

// Expects a width above the current one. The columns to the right pay for the growth, each down to
// 0: with 50, 30 and 40, widening the first to 90 leaves 90, 0 and 30. Only the last column makes
// the table itself wider.
void CTable::WidenColumn(std::size_t index, float width) {
  ReportError(2773, "Table width is too small!");
  CTableCol& col = *m_Cols[index];
  float d = width - col.Width;
  col.Width = width;
  if (index + 1 == m_Cols.size()) {
    m_TableWidth += d;
    return;
  }
  for (std::size_t i = index + 1; i < m_Cols.size() && d > 0; ++i) {
    CTableCol& next = *m_Cols[i];
    if (next.Width >= d) {
      next.Width -= d;
      d = 0;
    } else {
      d -= next.Width;
      next.Width = 0;
    }
  }
}

void CTable::FitWidths(const TCellProps& table) {
  // Widths are fitted to all rows, not to one page portion, so the columns stay the same from page
  // to page.
  UseAllRows();
  for (std::size_t i = 0; i < m_Cols.size(); ++i) {
    const float x = ColumnWidth(table, i, m_Cols[i]->Width);
    if (x > m_Cols[i]->Width) WidenColumn(i, x);
  }
  // Has to wait for the end of the loop above, since widening a column still changes the widths of
  // those after it.
  for (auto& col : m_Cols) col->InnerWidth = col->Width - (col->LeftOffset + col->RightOffset);
  m_WidthsValid = true;
}

// ---------------------------------------------------------------------------
// Heights

float CTableRow::ComputeHeight(CTable& table, const TCellProps& props) {
  // Needs valid inner column widths. It also stores the row's grid colour and width, which
  // LayoutHeights reads right after the call.
  CPDF& pdf = table.Engine();
  TCellProps own;
  ResolveProps(props, own);
  GridHorzColor = own.GridHorzColor;
  GridHorzWidth = own.GridHorzWidth;
  const auto& cols = table.Columns();
  // Cells beyond the columns (after a column was deleted) take no part.
  const std::size_t cells = std::min(m_Cells.size(), cols.size());
  float height = 0, box = 0;
  for (std::size_t i = 0; i < cols.size(); ++i) {
    TCellProps c, d;
    cols[i]->ResolveProps(props, c);
    ResolveProps(c, d);
    if (i < cells) {
      height = std::max(height, m_Cells[i]->ElementHeight(pdf, d, cols[i]->InnerWidth, MinHeight));
    } else {
      // A column for which the row has no cell still claims its spacing and padding, but no
      // border.
      const float sp = d.CellSpacing ? d.CellSpacing->TopPt() + d.CellSpacing->BottomPt() : 0;
      const float pd = d.CellPadding ? d.CellPadding->TopPt() + d.CellPadding->BottomPt() : 0;
      box = std::max(box, sp + pd);
    }
  }
  // Without cells the minimum height comes on top of the box: a minimum of 20 and a padding of 3
  // above and below give 26. With cells, ElementHeight has already applied the minimum.
  Height = cells == 0 ? box + MinHeight : std::max(height, box);
  return Height;
}

float CTable::LayoutHeights(const TCellProps& table) {
  if (m_HeightsValid) return m_Height;
  if (!m_WidthsValid) {
    // FitWidths switches to all rows; the flag is put back so that the heights below are those of
    // the portion the caller selected.
    const bool portion = m_UsePortion;
    FitWidths(table);
    m_UsePortion = portion;
  }
  TCellProps r = table;
  const CCellBorder* b = r.BorderWidth;
  r.BorderWidth = nullptr;
  const auto& rows = ActiveRows();
  float total = 0;
  // The total is the rows, the grid lines between them and the table border: three rows of 20, a
  // border of 1 and grid lines of 0.5 give 60 + 1 + 2 = 63.
  if (!rows.empty()) {
    total = rows[0]->ComputeHeight(*this, r);
    if (b) total += b->TopPt() + b->BottomPt();
    rows[0]->TopOffset = b ? b->TopPt() : 0;
    for (std::size_t k = 0; k + 1 < rows.size(); ++k) {
      const float g = rows[k]->GridHorzWidth;
      total += g;
      // Each of the two rows beside a grid line carries half of it.
      rows[k]->BottomOffset = g * 0.5f;
      rows[k + 1]->TopOffset = rows[k]->BottomOffset;
      total += rows[k + 1]->ComputeHeight(*this, r);
    }
    rows.back()->BottomOffset = b ? b->BottomPt() : 0;
  }
  // The table's own contents learn their size for drawing.
  TCellProps own = table;
  // Called for its effect on the content; the returned height is not part of the total.
  for (const auto& c : Contents()) c->GetHeight(*m_PDF, own, m_TableWidth, total);
  m_Height = total;
  m_HeightsValid = true;
  return total;
}

// A portion can be reused only for the same page height, within the tolerance, and until
// InvalidateLayout drops it.
bool CTable::PortionMeasured(float maxHeight) const noexcept {
  return m_SplitValid && std::fabs(m_SplitHeight - maxHeight) <= kTableEpsilon;
}

// Splitting moves the next row past the portion. While that portion is pending, this goes back to
// its first row; otherwise it does nothing.
void CTable::ReopenPendingPortion() noexcept {
  if (m_PortionPending) SetNextRow(m_PortionFirstRow);
}

float CTable::SplitPortion(const TCellProps& table, float maxHeight) {
  if (PortionMeasured(maxHeight)) {
    // A query for the whole table may have switched to all rows since the split, so the portion's
    // offsets are laid out again.
    if (!m_UsePortion) {
      m_UsePortion = true;
      m_HeightsValid = false;
      LayoutHeights(table);
    }
    return m_SplitResult;
  }
  m_Portion.clear();
  m_PortionFirstRow = m_NextRow;
  UseAllRows();
  // The split below adds up row extents, which exist only after all rows have been laid out.
  const float all = LayoutHeights(table);
  if (all < 1) return 0;
  try {
    float result = 0;
    const std::int32_t count = GetNumRows();
    // Rows may have been deleted since the index was set. With -1 the loop does not run and no
    // header is repeated.
    m_LastHeaderRow = std::min(m_LastHeaderRow, count - 1);
    for (std::int32_t i = 0; i <= m_LastHeaderRow; ++i) {
      CTableRow* row = m_Rows[static_cast<std::size_t>(i)].get();
      if (!(row->Flags() & tfHeaderRow)) continue;
      m_Portion.push_back(row);
      result += row->Extent();
    }
    bool haveBody = false;
    while (m_NextRow < count) {
      CTableRow* row = m_Rows[static_cast<std::size_t>(m_NextRow)].get();
      // Header rows already stand at the top of the portion and must not appear again in the body.
      if (row->Flags() & tfHeaderRow) {
        ++m_NextRow;
        continue;
      }
      const float r = row->Extent();
      // With a limit of 100, a header of 20 and rows of 30, the sum reaches 80; a third row would
      // make 110, so it stays as the next row and opens the following portion.
      if (result + r > maxHeight) {
        if (haveBody) break;
        // A row taller than the page still gets a portion of its own.
        m_Portion.push_back(row);
        ++m_NextRow;
        break;
      }
      m_Portion.push_back(row);
      haveBody = true;
      result += r;
      ++m_NextRow;
    }
  } catch (const std::bad_alloc&) {
    throw DOCDRV::CDrvException(EngineErr::kOutOfMemory);
  }
  m_SplitHeight = maxHeight;
  m_SplitValid = true;
  m_UsePortion = true;
  // The portion has its own first and last row, which take the table border in place of a grid
  // half, so offsets and total are computed anew.
  m_HeightsValid = false;
  m_SplitResult = LayoutHeights(table);
  return m_SplitResult;
}

// ---------------------------------------------------------------------------
// Size queries

float CTable::GetTableWidth() {
  if (!m_PDF || !m_PDF->OpenTarget()) return -1;
  if (m_Rows.empty()) return 0;
  if (m_WidthsValid) return m_TableWidth;
  // A table can be the content of a cell. Returning 0 here ends the recursion when a table is
  // reached again while being measured, or when nesting gets too deep.
  if (m_Busy || NestingDepth() >= kMaxNesting) return 0;
  CErrLogMode mode(*m_PDF);
  try {
    CBusyScope busy(*this);
    TCellProps r;
    TableRecord(r);
    FitWidths(r);
    return m_TableWidth;
  } catch (const DOCDRV::CDrvException& e) {
    ReportCode(e.Code(), 2479);
  } catch (...) {
    ReportError(2484, "Unknown error!");
  }
  return -1;
}

float CTable::GetTableHeight() {
  if (!m_PDF || !m_PDF->OpenTarget()) return -1;
  if (m_Rows.empty()) return 0;
  if (m_Busy || NestingDepth() >= kMaxNesting) return 0;
  CErrLogMode mode(*m_PDF);
  try {
    CBusyScope busy(*this);
    TCellProps r;
    TableRecord(r);
    // Cached heights may belong to a page portion; this discards them in that case, so the result
    // covers the whole table.
    UseAllRows();
    return LayoutHeights(r);
  } catch (const DOCDRV::CDrvException& e) {
    ReportCode(e.Code(), 2277);
  } catch (...) {
    ReportError(2282, "Unknown error!");
  }
  return -1;
}

float CTable::GetNextHeight(float maxHeight, std::int32_t* nextRow) {
  if (!m_PDF || !m_PDF->OpenTarget()) return -1;
  if (m_Rows.empty()) return 0;
  CErrLogMode mode(*m_PDF);
  try {
    CBusyScope busy(*this);
    TCellProps r;
    TableRecord(r);
    // A limit of about 0 or less asks for the height of the whole table and leaves nextRow
    // untouched.
    if (maxHeight > kTableEpsilon) {
      // Every portion measured moves the next row on, drawn or not; once
      // the last one is split off the table is done.
      if (m_NextRow >= GetNumRows()) return 0;
      const float h = SplitPortion(r, maxHeight);
      m_PortionPending = true;
      // The index of the first row not yet taken, equal to the row count after the last portion.
      if (nextRow) *nextRow = m_NextRow;
      return h;
    }
    UseAllRows();
    return LayoutHeights(r);
  } catch (const DOCDRV::CDrvException& e) {
    ReportCode(e.Code(), 2380);
  } catch (...) {
    ReportError(2385, "Unknown error!");
  }
  return -1;
}

// ---------------------------------------------------------------------------
// Width operations

void CTable::SetTableWidth(float value, std::int32_t adjust, float minColWidth) {
  if (!std::isfinite(value)) return;
  const float c = std::max(value, 0.0f);
  if (c == m_TableWidth) return;
  const float d = c - m_TableWidth;
  const std::size_t n = m_Cols.size();
  if (adjust == coaUniqueWidth) {
    for (auto& col : m_Cols) col->Width = c / static_cast<float>(n);
  } else if ((adjust == coaAdjLeft || adjust == coaAdjRight) && n > 0) {
    const bool fromLeft = adjust == coaAdjLeft;
    // Numbers the columns in narrowing order, so one loop serves both directions.
    auto at = [&](std::size_t k) -> CTableCol& { return *m_Cols[fromLeft ? k : n - 1 - k]; };
    if (d > 0) {
      at(0).Width += d;
    } else {
      // Narrow from the first (or last) column on; a column never falls
      // below the minimum, the rest of the reduction goes to the next one.
      const float minimum = std::min(std::max(minColWidth, 0.0f), c);
      // Narrowing 50, 40 and 30 to 80 with a minimum of 20 from the left: the first falls to 20
      // and leaves 10 of the excess, the second falls to 30, the last keeps 30.
      float excess = -d;
      float used = 0;  // widths already fixed, in narrowing order
      for (std::size_t k = 0; k < n; ++k) {
        CTableCol& col = at(k);
        // The minimums alone can use up the new width; the columns that remain then get nothing.
        if (used >= c) {
          col.Width = 0;
          continue;
        }
        if (k + 1 == n) {
          float others = 0;
          for (std::size_t j = 0; j + 1 < n; ++j) others += at(j).Width;
          // The last column takes what is left, so the widths add up to the new table width.
          col.Width = std::max(0.0f, c - others);
          break;
        }
        if (excess <= 0) break;
        const float target = col.Width - excess;
        if (target < minimum) {
          excess -= col.Width - minimum;
          col.Width = minimum;
        } else {
          col.Width = target;
          excess = 0;
        }
        used += col.Width;
      }
    }
  }
  m_TableWidth = c;
  InvalidateLayout();
}

std::int32_t CTable::SetColWidth(std::uint32_t column, float width, bool extTable) {
  if (column >= m_Cols.size()) return ReportError(2695, "Invalid column index!");
  // Written as a negation so that an undefined width also becomes 0.
  if (!(width > 0)) width = 0;
  if (width > m_TableWidth) width = m_TableWidth;  // also limits an infinite width
  InvalidateLayout();
  CTableCol& col = *m_Cols[column];
  const float d = width - col.Width;
  col.Width = width;
  if (extTable) {
    m_TableWidth += d;
    return 0;
  }
  const bool last = column + 1 == m_Cols.size();
  // A wider column takes the difference from its neighbours, each down to 0
  // at most; a narrower one gives it to its neighbour.
  auto take = [&](std::int64_t from, std::int64_t step, float need) {
    for (std::int64_t i = from; i >= 0 && i < static_cast<std::int64_t>(m_Cols.size()) && need > 0; i += step) {
      CTableCol& other = *m_Cols[static_cast<std::size_t>(i)];
      const float t = std::min(other.Width, need);
      other.Width -= t;
      need -= t;
    }
    return need;
  };
  if (last) {
    if (d > 0)
      take(static_cast<std::int64_t>(column) - 1, -1, d);
    else if (column > 0)
      m_Cols[column - 1]->Width -= d;
  } else {
    if (d > 0) {
      // The right neighbours pay first, then the left ones: with 50, 40 and 30, setting the middle
      // column to 80 takes 30 from the right and 10 from the left, giving 40, 80 and 0.
      const float rest = take(static_cast<std::int64_t>(column) + 1, 1, d);
      take(static_cast<std::int64_t>(column) - 1, -1, rest);
    } else {
      // The difference is negative here, so subtracting it widens the neighbour.
      m_Cols[column + 1]->Width -= d;
    }
  }
  return 0;
}

std::int32_t CTable::SetRowHeight(std::uint32_t row, float height) {
  if (row >= m_Rows.size()) return ReportError(2951, "Invalid row index!");
  // An endless height would make every later size and drawing endless too.
  if (!std::isfinite(height)) return ReportCode(EngineErr::kInvalidValue, 2951);
  // This is a lower limit only; taller contents still stretch the row.
  m_Rows[row]->MinHeight = std::max(height, 0.0f);
  InvalidateLayout();
  return 0;
}

} // namespace Tarvoni
