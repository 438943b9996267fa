// The table's structure: creation, columns, rows and cells, addressing,
// header rows, clearing, the layout cache and error logging.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "foundation/drv_exception.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/api/pdf_messages.h"
#include "tarvoni/tables/pdf_table.h"

namespace Tarvoni {

CTableCell* CTableRow::GetCell(std::uint32_t column) {
  try {
    if (column >= m_Cells.size()) {
      const std::size_t step = m_CellGrowStep > 0 ? static_cast<std::size_t>(m_CellGrowStep) : 8;
      if (m_Cells.capacity() <= column) m_Cells.reserve(std::max<std::size_t>(column + 1, m_Cells.size() + step));
      while (m_Cells.size() <= column) m_Cells.push_back(std::make_unique<CTableCell>());
    }
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return m_Cells[column].get();
}

void CTableRow::ClearContent(std::uint32_t mask) {
  if (Flags() & tfStatic) return;
  for (auto& cell : m_Cells) cell->ClearContent(mask);
}

CTable::~CTable() = default;

void CTable::Create(std::uint32_t allocRows, std::uint32_t numCols, float defRowHeight) {
  if (numCols > kMaxColumns) throw DOCDRV::CDrvException(EngineErr::kInvalidValue);
  // Kept as given, also when negative: rows added with the default height
  // and without cells then pull the rows after them up, as negative box sides
  // and grid widths do. Only an endless or undefined height is refused, since
  // it would make every size after it endless too.
  m_DefRowHeight = std::isfinite(defRowHeight) ? defRowHeight : 0;
  try {
    const std::uint32_t rowStep = allocRows < 1 ? 10 : std::min(allocRows, kMaxRows);
    m_Rows.reserve(rowStep);
    m_AllRows.reserve(rowStep);
    m_Cols.reserve(numCols);
    const float w = numCols ? m_TableWidth / static_cast<float>(numCols) : 0.0f;
    for (std::uint32_t i = 0; i < numCols; ++i)
      m_Cols.push_back(std::make_unique<CTableCol>(static_cast<std::int32_t>(i), w));
  } catch (const std::bad_alloc&) {
    throw DOCDRV::CDrvException(EngineErr::kOutOfMemory);
  }
}

std::int32_t& CTable::NestingDepth() noexcept {
  static thread_local std::int32_t depth = 0;
  return depth;
}

// ---------------------------------------------------------------------------
// Errors

std::int32_t CTable::ReportError(std::int32_t line, const char* message) noexcept {
  if (m_PDF) m_PDF->ErrLog().AddMessage(kTableSourceName, line, message, -1, -1);
  return -1;
}

std::int32_t CTable::ReportCode(std::int32_t code, std::int32_t line) noexcept {
  const std::uint32_t number = (0u - static_cast<std::uint32_t>(code)) & 0xFFFFFFu;
  const char* text = "Unknown error code";
  if (number >= 100 && number <= 489) {
    text = ErrorMessageText(number);
    // The table has no operation name to put in front.
    if (std::strncmp(text, "%s: ", 4) == 0) text += 4;
  }
  ReportError(line, text);
  return code;
}

// ---------------------------------------------------------------------------
// Addressing

ITable* CTable::Address(std::int32_t row, std::int32_t column, std::int32_t indexLine, std::int32_t cellLine) {
  // Signed comparison: negative indexes select the table, a row or a column.
  if (row >= GetNumRows() || column >= GetNumCols()) {
    ReportError(indexLine, "Invalid row or column index!");
    return nullptr;
  }
  if (column < 0 && row < 0) return this;
  if (column < 0) return m_Rows[static_cast<std::size_t>(row)].get();
  if (row < 0) return m_Cols[static_cast<std::size_t>(column)].get();
  CTableCell* cell = m_Rows[static_cast<std::size_t>(row)]->GetCell(static_cast<std::uint32_t>(column));
  if (!cell) ReportError(cellLine, "Out of memory!");
  return cell;
}

CTableCell* CTable::AddressCell(std::uint32_t row, std::uint32_t column, std::int32_t indexLine,
                                std::int32_t cellLine) {
  if (row >= static_cast<std::uint32_t>(GetNumRows()) || column >= static_cast<std::uint32_t>(GetNumCols())) {
    ReportError(indexLine, "Invalid row or column index!");
    return nullptr;
  }
  CTableCell* cell = m_Rows[row]->GetCell(column);
  if (!cell) ReportError(cellLine, "Out of memory!");
  return cell;
}

// ---------------------------------------------------------------------------
// Columns and rows

std::int32_t CTable::AddColumn(bool left, float width) {
  if (!(width > 0) || !std::isfinite(width)) width = 0;
  if (m_Cols.size() >= kMaxColumns) {
    ReportError(1943, "Out of Memory!");
    return EngineErr::kOutOfMemory;
  }
  try {
    auto col = std::make_unique<CTableCol>(GetNumCols(), width);
    if (left) {
      m_Cols.insert(m_Cols.begin(), std::move(col));
      for (std::size_t i = 0; i < m_Cols.size(); ++i) m_Cols[i]->Position = static_cast<std::int32_t>(i);
    } else {
      m_Cols.push_back(std::move(col));
    }
  } catch (const std::bad_alloc&) {
    ReportError(1943, "Out of Memory!");
    return EngineErr::kOutOfMemory;
  }
  m_TableWidth += width;
  InvalidateLayout();
  return GetNumCols();
}

// A negative (or not finite) height asks for the default row height.
float CTable::RowHeightOrDefault(float height) const noexcept {
  return height >= 0 && std::isfinite(height) ? height : m_DefRowHeight;
}

std::int32_t CTable::AddRow(float height) {
  height = RowHeightOrDefault(height);
  if (m_Rows.size() >= kMaxRows) {
    ReportError(1954, "Out of Memory!");
    return EngineErr::kOutOfMemory;
  }
  try {
    m_AllRows.reserve(m_Rows.size() + 1);
    m_Rows.push_back(std::make_unique<CTableRow>(height, GetNumCols()));
    m_AllRows.push_back(m_Rows.back().get());
  } catch (const std::bad_alloc&) {
    ReportError(1954, "Out of Memory!");
    return EngineErr::kOutOfMemory;
  }
  InvalidateLayout();
  return GetNumRows() - 1;
}

std::int32_t CTable::AddRows(std::uint32_t count, float height) {
  height = RowHeightOrDefault(height);
  std::int32_t rc = 0;
  // A count that would pass the row limit is refused before anything is
  // allocated, so that an absurd count cannot exhaust memory.
  if (count > kMaxRows - m_Rows.size()) {
    ReportError(1964, "Out of Memory!");
    rc = EngineErr::kOutOfMemory;
  } else {
    try {
      m_Rows.reserve(m_Rows.size() + count);
      m_AllRows.reserve(m_Rows.size() + count);
      for (std::uint32_t i = 0; i < count; ++i) {
        m_Rows.push_back(std::make_unique<CTableRow>(height, GetNumCols()));
        m_AllRows.push_back(m_Rows.back().get());
      }
    } catch (const std::bad_alloc&) {
      ReportError(1964, "Out of Memory!");
      rc = EngineErr::kOutOfMemory;
    }
  }
  InvalidateLayout();
  return rc < 0 ? rc : GetNumRows();
}

void CTable::UseAllRows() noexcept {
  if (m_UsePortion) {
    m_UsePortion = false;
    m_HeightsValid = false;
  }
}

void CTable::DeleteCol(std::uint32_t column) {
  if (column >= m_Cols.size()) return;
  m_TableWidth -= m_Cols[column]->Width;
  m_Cols.erase(m_Cols.begin() + column);
  for (std::size_t i = column; i < m_Cols.size(); ++i) m_Cols[i]->Position = static_cast<std::int32_t>(i);
  InvalidateLayout();
}

void CTable::DeleteRow(std::uint32_t row) {
  if (row >= m_Rows.size()) return;
  const bool header = (m_Rows[row]->Flags() & tfHeaderRow) != 0;
  // The page portion may refer to the row.
  m_Portion.clear();
  m_UsePortion = false;
  m_AllRows.erase(m_AllRows.begin() + row);
  m_Rows.erase(m_Rows.begin() + row);
  if (header) UpdateHeaderRow();
  InvalidateLayout();
}

void CTable::DeleteRows() {
  m_Portion.clear();
  m_UsePortion = false;
  m_AllRows.clear();
  m_Rows.clear();
  InvalidateLayout();
}

void CTable::ClearRow(std::uint32_t types, std::int32_t row) {
  if (row < 0 || row >= GetNumRows()) return;
  SetNextRow(0);
  m_Rows[static_cast<std::size_t>(row)]->ClearContent(types);
  InvalidateLayout();
}

void CTable::ClearColumn(std::uint32_t types, std::int32_t column) {
  if (column < 0 || column >= GetNumCols()) return;
  SetNextRow(0);
  for (auto& row : m_Rows)
    if (CTableCell* cell = row->CellAt(static_cast<std::size_t>(column))) cell->ClearContent(types);
  InvalidateLayout();
}

void CTable::ClearContent(std::uint32_t types) {
  SetNextRow(0);
  for (auto& row : m_Rows) {
    for (std::size_t i = 0; i < row->CellCount(); ++i) {
      // Cells beyond the columns (after DeleteCol) have no column to protect them.
      if (i < m_Cols.size() && (m_Cols[i]->Flags() & tfStatic)) continue;
      row->CellAt(i)->ClearContent(types);
    }
  }
  InvalidateLayout();
}

// ---------------------------------------------------------------------------
// Header rows and the layout cache

void CTable::UpdateHeaderRow() noexcept {
  if (m_LastHeaderRow <= 0) return;
  std::int32_t from = m_LastHeaderRow;
  m_LastHeaderRow = -1;
  if (from > GetNumRows() - 1) from = GetNumRows() - 1;
  for (std::int32_t i = from; i >= 0; --i) {
    if (m_Rows[static_cast<std::size_t>(i)]->Flags() & tfHeaderRow) {
      m_LastHeaderRow = i;
      break;
    }
  }
}

void CTable::InvalidateLayout() noexcept {
  // Every content forgets its size, not only the first of each cell: a
  // second content (an image after a text) would otherwise keep the size of
  // the old column width.
  if (m_HeightsValid || m_WidthsValid) {
    ForgetContentSizes();
    for (auto& col : m_Cols) col->ForgetContentSizes();
    for (auto& row : m_Rows) {
      row->ForgetContentSizes();
      for (std::size_t i = 0; i < row->CellCount(); ++i) row->CellAt(i)->ForgetContentSizes();
    }
  }
  m_HeightsValid = m_WidthsValid = m_SplitValid = false;
}

} // namespace Tarvoni
