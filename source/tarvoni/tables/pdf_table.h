#pragma once

// The table: columns, rows and their cells, each element with its own
// contents, properties and flags. A table is created on an engine object,
// filled, laid out (column widths, row heights, page portions with
// repeated header rows) and drawn onto the open page of that engine object.
// Errors the table finds itself go straight into the engine's error log.

#include <cstdint>
#include <memory>
#include <vector>

#include "tarvoni/tables/cell_contents.h"
#include "tarvoni/tables/table_props.h"

namespace Tarvoni {

class CPDF;
class CTable;

// What every table element shares: contents, properties and flags.
class ITable {
 public:
  enum TElementKind : std::int32_t { ekCell = 0, ekColumn = 1, ekRow = 2, ekTable = 4 };

  explicit ITable(TElementKind kind) noexcept : m_Kind(kind) {}
  virtual ~ITable() = default;
  ITable(const ITable&) = delete;
  ITable& operator=(const ITable&) = delete;

  virtual void ClearContent(std::uint32_t mask);

  TElementKind Kind() const noexcept { return m_Kind; }
  std::uint32_t Flags() const noexcept { return m_Flags; }
  // With tfAddFlags the flags are added to the stored ones.
  void SetElementFlags(std::uint32_t flags) noexcept;

  ICellProperty* FindProperty(std::int32_t id) const noexcept;
  // Finds the property of that type and id, or makes and appends it.
  template <class P, class... A>
  P& UseProperty(std::int32_t id, A... args) {
    if (ICellProperty* p = FindProperty(id)) return static_cast<P&>(*p);
    auto made = std::make_unique<P>(args...);
    P& ref = *made;
    m_Props.push_back(std::move(made));
    return ref;
  }
  void RemoveProperty(std::int32_t id) noexcept;
  void AppendContent(std::unique_ptr<ICellContent> content);
  // Deletes the first content of that type in the layer.
  void RemoveContent(TableContentType type, bool foreground) noexcept;
  bool HasContents() const noexcept { return !m_Contents.empty(); }
  const std::vector<std::unique_ptr<ICellContent>>& Contents() const noexcept { return m_Contents; }
  // Removes the contents the mask selects by layer and kind.
  void RemoveContents(std::uint32_t mask) noexcept;
  void ForgetContentSizes() noexcept;

  // Copies parent into out and applies this element's properties and flags.
  void ResolveProps(const TCellProps& parent, TCellProps& out) const noexcept;
  void CollectProps(TCellProps& out) const noexcept;

  // Widest content plus the element's horizontal box.
  float ElementWidth(CPDF& pdf, const TCellProps& parent, float available, float minHeight);
  // Tallest content plus the vertical box, at least minHeight.
  float ElementHeight(CPDF& pdf, const TCellProps& parent, float available, float minHeight);
  // Background, contents and border of the element's area.
  void DrawElement(CTable& table, const TCellProps& parent, float x, float y, float w, float h);

 private:
  void DrawFirstOfLayer(CPDF& pdf, const TCellProps& props, bool foreground, float x, float y, float w, float h);

  TElementKind m_Kind;
  std::uint32_t m_Flags = 0;
  std::vector<std::unique_ptr<ICellProperty>> m_Props;
  std::vector<std::unique_ptr<ICellContent>> m_Contents;
};

class CTableCell final : public ITable {
 public:
  CTableCell() noexcept : ITable(ekCell) {}
  void ClearContent(std::uint32_t mask) override;
};

class CTableCol final : public ITable {
 public:
  CTableCol(std::int32_t position, float width) noexcept : ITable(ekColumn), Position(position), Width(width) {
    InnerWidth = width;
  }
  void ClearContent(std::uint32_t) override {}

  float InnerWidth = 0;
  std::int32_t Position;
  float Width;
  float LeftOffset = 0, RightOffset = 0;
};

class CTableRow final : public ITable {
 public:
  CTableRow(float height, std::int32_t cellGrowStep) noexcept
      : ITable(ekRow), Height(height), MinHeight(height), m_CellGrowStep(cellGrowStep) {}
  void ClearContent(std::uint32_t mask) override;

  // Cell `column`, made (with every cell before it) when missing; null when
  // it cannot be made.
  CTableCell* GetCell(std::uint32_t column);
  CTableCell* CellAt(std::size_t column) const noexcept {
    return column < m_Cells.size() ? m_Cells[column].get() : nullptr;
  }
  std::size_t CellCount() const noexcept { return m_Cells.size(); }

  float Draw(CTable& table, const TCellProps& props, float x, float y);
  float ColumnCellWidth(CPDF& pdf, const TCellProps& column, std::size_t index, float available);
  float ComputeHeight(CTable& table, const TCellProps& props);
  float Extent() const noexcept { return Height + TopOffset + BottomOffset; }

  float Height;
  float MinHeight;
  float TopOffset = 0, BottomOffset = 0;
  const CCellColor* GridHorzColor = nullptr;
  float GridHorzWidth = 0;

 private:
  std::vector<std::unique_ptr<CTableCell>> m_Cells;
  std::int32_t m_CellGrowStep;
};

class CTable final : public ITable {
 public:
  // Counts far beyond any real table are refused before anything is
  // allocated: allocated one by one they would exhaust memory until the
  // process is stopped instead of failing. Wide tables of thousands of
  // columns stay well below them.
  static constexpr std::uint32_t kMaxColumns = 1u << 16;
  static constexpr std::uint32_t kMaxRows = 4u << 20;
  // Sub-tables nested deeper than this measure and draw nothing.
  static constexpr std::int32_t kMaxNesting = 32;

  CTable(CPDF* pdf, float width) noexcept : ITable(ekTable), m_PDF(pdf), m_TableWidth(width) {}
  ~CTable() override;
  // Makes numCols columns of equal width; throws the out-of-memory code.
  void Create(std::uint32_t allocRows, std::uint32_t numCols, float defRowHeight);

  // ----- structure
  std::int32_t AddColumn(bool left, float width);
  std::int32_t AddRow(float height);
  std::int32_t AddRows(std::uint32_t count, float height);
  void DeleteCol(std::uint32_t column);
  void DeleteRow(std::uint32_t row);
  void DeleteRows();
  void ClearRow(std::uint32_t types, std::int32_t row);
  void ClearColumn(std::uint32_t types, std::int32_t column);
  void ClearContent(std::uint32_t types) override;
  void SetPDF(CPDF* pdf) noexcept { m_PDF = pdf; }
  CPDF* GetPDF() const noexcept { return m_PDF; }
  std::int32_t GetNumCols() const noexcept { return static_cast<std::int32_t>(m_Cols.size()); }
  std::int32_t GetNumRows() const noexcept { return static_cast<std::int32_t>(m_Rows.size()); }
  std::int32_t GetFirstRow() const noexcept { return m_FirstRow; }
  std::int32_t GetNextRow() const noexcept { return m_NextRow; }
  bool HaveMore() const noexcept { return m_NextRow < GetNumRows(); }
  std::int32_t LastHeaderRow() const noexcept { return m_LastHeaderRow; }

  // ----- sizes, layout and drawing
  void SetTableWidth(float value, std::int32_t adjust, float minColWidth);
  std::int32_t SetColWidth(std::uint32_t column, float width, bool extTable);
  std::int32_t SetRowHeight(std::uint32_t row, float height);
  float GetTableWidth();
  float GetTableHeight();
  float GetNextHeight(float maxHeight, std::int32_t* nextRow);
  float DrawTable(float x, float y, float maxHeight);

  // ----- contents
  std::int32_t SetCellTextA(std::uint32_t row, std::uint32_t column, std::int32_t hAlign, std::int32_t vAlign,
                            const char* text, std::uint32_t length);
  std::int32_t SetCellTextW(std::uint32_t row, std::uint32_t column, std::int32_t hAlign, std::int32_t vAlign,
                            const std::uint16_t* text, std::uint32_t length);
  std::int32_t SetCellImageA(std::int32_t row, std::int32_t column, bool foreground, std::int32_t hAlign,
                             std::int32_t vAlign, float width, float height, const char* path, std::uint32_t index);
  std::int32_t SetCellImageW(std::int32_t row, std::int32_t column, bool foreground, std::int32_t hAlign,
                             std::int32_t vAlign, float width, float height, const std::uint16_t* path,
                             std::uint32_t index);
  std::int32_t SetCellImageData(std::int32_t row, std::int32_t column, bool foreground, std::int32_t hAlign,
                                std::int32_t vAlign, float width, float height, const void* data,
                                std::uint32_t length, std::uint32_t index);
  std::int32_t SetCellTemplate(std::int32_t row, std::int32_t column, bool foreground, std::int32_t hAlign,
                               std::int32_t vAlign, std::int32_t handle, float width, float height);
  std::int32_t SetCellTable(std::uint32_t row, std::uint32_t column, std::int32_t hAlign, std::int32_t vAlign,
                            CTable* subTable);

  // ----- properties
  std::int32_t SetColorPropertyF(std::int32_t row, std::int32_t column, std::int32_t id, const float* comps,
                                 std::int32_t count, std::int32_t kind, std::int32_t handle);
  std::int32_t SetColorProperty(std::int32_t row, std::int32_t column, std::int32_t id, std::int32_t colorSpace,
                                std::uint32_t color);
  std::int32_t SetBoxProperty(std::int32_t row, std::int32_t column, std::int32_t type, float left, float right,
                              float top, float bottom);
  std::int32_t SetFont(std::int32_t row, std::int32_t column, const void* name, bool unicode, std::int32_t style,
                       bool embed, std::int32_t codePage);
  std::int32_t SetFontSize(std::int32_t row, std::int32_t column, float size);
  std::int32_t SetFontSelMode(std::int32_t row, std::int32_t column, std::int32_t mode);
  std::int32_t SetCellOrientation(std::int32_t row, std::int32_t column, std::int32_t orientation);
  std::int32_t SetGridWidth(float horizontal, float vertical);
  std::int32_t SetFlags(std::int32_t row, std::int32_t column, std::uint32_t flags);
  std::int32_t GetFlags(std::int32_t row, std::int32_t column);

  // ----- shared with the elements and contents
  void InvalidateLayout() noexcept;
  void UpdateHeaderRow() noexcept;
  // Logs a message in the engine's error log under the table's source name;
  // returns -1.
  std::int32_t ReportError(std::int32_t line, const char* message) noexcept;
  // Logs the message text of an engine error code; returns the code.
  std::int32_t ReportCode(std::int32_t code, std::int32_t line) noexcept;
  void ApplyFillColor(const CCellColor* color);
  void ApplyStrokeColor(const CCellColor* color);
  const std::vector<std::unique_ptr<CTableCol>>& Columns() const noexcept { return m_Cols; }
  CPDF& Engine() const noexcept { return *m_PDF; }
  // True while this table is measured or drawn (a sub-table that is busy is
  // part of a nesting cycle).
  bool Busy() const noexcept { return m_Busy; }
  static std::int32_t& NestingDepth() noexcept;

 private:
  class CBusyScope;
  // The element at (row, column) by the addressing rule, or null after
  // logging; indexLine and cellLine are the log lines of the two errors.
  ITable* Address(std::int32_t row, std::int32_t column, std::int32_t indexLine, std::int32_t cellLine);
  CTableCell* AddressCell(std::uint32_t row, std::uint32_t column, std::int32_t indexLine, std::int32_t cellLine);
  void TableRecord(TCellProps& out) const noexcept;
  float RowHeightOrDefault(float height) const noexcept;

  void FitWidths(const TCellProps& table);
  float ColumnWidth(const TCellProps& table, std::size_t index, float width);
  void WidenColumn(std::size_t index, float width);
  float LayoutHeights(const TCellProps& table);
  float SplitPortion(const TCellProps& table, float maxHeight);
  void UseAllRows() noexcept;
  // The next row, set from outside a split; no portion is pending after it.
  void SetNextRow(std::int32_t row) noexcept {
    m_NextRow = row;
    m_PortionPending = false;
  }
  // Whether the cached split is the one for this maximum height.
  bool PortionMeasured(float maxHeight) const noexcept;
  // Before a new split: a portion GetNextHeight measured and no pass drew
  // is split again from its first row, so that none of its rows is skipped.
  void ReopenPendingPortion() noexcept;
  const std::vector<CTableRow*>& ActiveRows() const noexcept { return m_UsePortion ? m_Portion : m_AllRows; }
  // The stroke colour of a grid line: its grid colour, or the current stroke
  // space at its initial colour.
  void GridStrokeColor(const CCellColor* color);
  void DrawGrid(float x, float y, const TCellProps& table, float h);
  float DrawPass(float x, float y, float maxHeight);

  CPDF* m_PDF;
  std::vector<std::unique_ptr<CTableCol>> m_Cols;
  std::vector<std::unique_ptr<CTableRow>> m_Rows;
  // Plain views of the rows, all of them or the current page portion.
  std::vector<CTableRow*> m_AllRows;
  std::vector<CTableRow*> m_Portion;
  bool m_UsePortion = false;
  float m_DefRowHeight = 0;
  float m_TableWidth;
  float m_Height = 0;
  bool m_HeightsValid = false, m_WidthsValid = false, m_SplitValid = false;
  float m_SplitHeight = 0, m_SplitResult = 0;
  std::int32_t m_NextRow = 0, m_FirstRow = 0, m_LastHeaderRow = -1;
  std::int32_t m_PortionFirstRow = 0;  // the next row before the current split
  bool m_PortionPending = false;      // split by GetNextHeight, not drawn yet
  bool m_Busy = false;
};

// Marks a table as being measured or drawn and counts the nesting depth of
// sub-tables, so that cycles and absurd nesting end instead of recursing.
class CTable::CBusyScope {
 public:
  explicit CBusyScope(CTable& table) noexcept : m_Table(table) {
    m_Table.m_Busy = true;
    ++NestingDepth();
  }
  ~CBusyScope() {
    m_Table.m_Busy = false;
    --NestingDepth();
  }
  CBusyScope(const CBusyScope&) = delete;
  CBusyScope& operator=(const CBusyScope&) = delete;

 private:
  CTable& m_Table;
};

} // namespace Tarvoni
