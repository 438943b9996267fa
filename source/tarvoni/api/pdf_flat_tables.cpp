/*
 * Gives table objects a flat interface: each entry tests the table handle, forwards to the table's
 * method and adapts the result. A table is made through an engine object and is destroyed by
 * tblDeleteTable, after which the handle must not be used. Setters that report a result reduce the
 * table's code to 1 or 0 with SuccessFlag, whereas the entries that add rows or columns pass
 * negative error codes through. Integer switches count as true for any value but 0.
 */
#include "tarvoni/api/pdf_flat_tables.h"

#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/pdf_flat_result.h"
#include "tarvoni/tables/pdf_table.h"

namespace Tarvoni {

TableHandle tblCreateTable(IPDF* pdf, std::uint32_t allocRows, std::uint32_t numCols, float width,
                           float defRowHeight) {
  // The cast is unchecked, so a pointer that is not null must really be a CPDF.
  return pdf ? static_cast<CPDF*>(pdf)->CreateTable(allocRows, numCols, width, defRowHeight) : nullptr;
}

void tblDeleteTable(TableHandle* table) {
  // Both the address and the handle in it may be null. Because the caller's variable is cleared
  // after the delete, a second call with the same variable does nothing; other copies of the
  // handle are left dangling.
  if (!table || !*table) return;
  delete *table;
  *table = nullptr;
}

void tblSetPDFInstance(TableHandle table, IPDF* pdf) {
  // A null engine is ignored, so the table keeps the engine it already has and cannot be detached
  // from it through this entry.
  if (table && pdf) table->SetPDF(static_cast<CPDF*>(pdf));
}

IPDF* tblGetPDFInstance(TableHandle table) { return table ? table->GetPDF() : nullptr; }

// In these getters 0 stands for a null handle as well as for a real count or row of 0, so a caller
// who must tell them apart tests the handle first.
std::int32_t tblGetNumCols(TableHandle table) { return table ? table->GetNumCols() : 0; }
std::int32_t tblGetNumRows(TableHandle table) { return table ? table->GetNumRows() : 0; }
std::int32_t tblGetFirstRow(TableHandle table) { return table ? table->GetFirstRow() : 0; }
std::int32_t tblGetNextRow(TableHandle table) { return table ? table->GetNextRow() : 0; }
std::int32_t tblHaveMore(TableHandle table) { return table && table->HaveMore() ? 1 : 0; }

std::int32_t tblAddColumn(TableHandle table, std::int32_t left, float width) {
  if (!table) return 0;
  // AddColumn returns the new number of columns or a negative error code, and the caller gets the
  // index of the new column instead. With three columns before the call, count is 4: a column
  // added on the right has index 3, one added on the left has index 0.
  const std::int32_t count = table->AddColumn(left != 0, width);
  // This test must come before the index is worked out: an error of -1 would otherwise become -2,
  // or 0 for a column on the left.
  if (count < 0) return count;
  return left ? 0 : count - 1;
}

// The table's result is returned unchanged, without SuccessFlag, so negative codes reach the
// caller.
std::int32_t tblAddRow(TableHandle table, float height) { return table ? table->AddRow(height) : 0; }

std::int32_t tblAddRows(TableHandle table, std::uint32_t count, float height) {
  if (!table) return 0;
  // The row count has to be read before the rows are added, as it is then the index of the first
  // new one. With 5 rows in the table, adding 3 returns 5, and the new rows are 5 to 7.
  const std::int32_t first = table->GetNumRows();
  const std::int32_t rc = table->AddRows(count, height);
  return rc < 0 ? rc : first;
}

void tblClearContent(TableHandle table, std::uint32_t types) {
  if (table) table->ClearContent(types);
}
void tblClearRow(TableHandle table, std::int32_t row, std::uint32_t types) {
  // The table takes the content types first and the row second, the reverse of this entry. Both
  // are integers, so a swap would compile without an error.
  if (table) table->ClearRow(types, row);
}
void tblClearColumn(TableHandle table, std::int32_t column, std::uint32_t types) {
  // The order is reversed here too: types first, then the column.
  if (table) table->ClearColumn(types, column);
}
void tblDeleteRow(TableHandle table, std::uint32_t row) {
  // The row is unsigned here but signed in tblClearRow: a caller's -1 arrives as 4294967295, while
  // tblClearRow hands it on as -1.
  if (table) table->DeleteRow(row);
}
void tblDeleteCol(TableHandle table, std::uint32_t column) {
  if (table) table->DeleteCol(column);
}
void tblDeleteRows(TableHandle table) {
  if (table) table->DeleteRows();
}

double tblDrawTable(TableHandle table, float x, float y, float maxHeight) {
  return table ? table->DrawTable(x, y, maxHeight) : 0.0;
}
std::int32_t tblGetFlags(TableHandle table, std::int32_t row, std::int32_t column) {
  return table ? table->GetFlags(row, column) : 0;
}
double tblGetNextHeight(TableHandle table, float maxHeight, std::int32_t* nextRow) {
  // nextRow is passed on untested, and with a null table it is not written, so the caller's
  // variable keeps its old value.
  return table ? table->GetNextHeight(maxHeight, nextRow) : 0.0;
}
double tblGetTableWidth(TableHandle table) { return table ? table->GetTableWidth() : 0.0; }
double tblGetTableHeight(TableHandle table) { return table ? table->GetTableHeight() : 0.0; }

std::int32_t tblSetColWidth(TableHandle table, std::uint32_t column, float width, std::int32_t extTable) {
  // A result of 0 from the table gives 1 and any other value gives 0, so the code itself does not
  // reach the caller. A null table gives 0 as well.
  return table ? SuccessFlag(table->SetColWidth(column, width, extTable != 0)) : 0;
}
std::int32_t tblSetFlags(TableHandle table, std::int32_t row, std::int32_t column, std::uint32_t flags) {
  // Row and column are signed and go on unchecked, so negative values reach the table as they are.
  return table ? SuccessFlag(table->SetFlags(row, column, flags)) : 0;
}
std::int32_t tblSetFontA(TableHandle table, std::int32_t row, std::int32_t column, const char* name,
                         std::int32_t style, std::int32_t embed, std::int32_t codePage) {
  // The false tells SetFont that the name is 8-bit text; tblSetFontW passes true for its 16-bit
  // name. The flag must match the pointer's type.
  return table ? SuccessFlag(table->SetFont(row, column, name, false, style, embed != 0, codePage)) : 0;
}
std::int32_t tblSetFontW(TableHandle table, std::int32_t row, std::int32_t column, const std::uint16_t* name,
                         std::int32_t style, std::int32_t embed, std::int32_t codePage) {
  return table ? SuccessFlag(table->SetFont(row, column, name, true, style, embed != 0, codePage)) : 0;
}
std::int32_t tblSetFontSize(TableHandle table, std::int32_t row, std::int32_t column, float size) {
  return table ? SuccessFlag(table->SetFontSize(row, column, size)) : 0;
}
std::int32_t tblSetFontSelMode(TableHandle table, std::int32_t row, std::int32_t column, std::int32_t mode) {
  return table ? SuccessFlag(table->SetFontSelMode(row, column, mode)) : 0;
}
std::int32_t tblSetGridWidth(TableHandle table, float horizontal, float vertical) {
  return table ? SuccessFlag(table->SetGridWidth(horizontal, vertical)) : 0;
}
std::int32_t tblSetRowHeight(TableHandle table, std::uint32_t row, float height) {
  return table ? SuccessFlag(table->SetRowHeight(row, height)) : 0;
}
void tblSetTableWidth(TableHandle table, float width, std::int32_t adjustType, float minColWidth) {
  // Nothing is returned here, unlike the other setters, so the caller gets no success flag.
  if (table) table->SetTableWidth(width, adjustType, minColWidth);
}
std::int32_t tblSetBoxProperty(TableHandle table, std::int32_t row, std::int32_t column, std::int32_t property,
                               float left, float top, float right, float bottom) {
  // The edges change order on the way: this entry takes left, top, right, bottom, the table takes
  // left, right, top, bottom. Values 1, 2, 3, 4 are therefore passed as 1, 3, 2, 4. All four are
  // floats, so the compiler would not notice a mix-up.
  return table ? SuccessFlag(table->SetBoxProperty(row, column, property, left, right, top, bottom)) : 0;
}
std::int32_t tblSetColorProperty(TableHandle table, std::int32_t row, std::int32_t column, std::int32_t property,
                                 std::int32_t colorSpace, std::uint32_t color) {
  return table ? SuccessFlag(table->SetColorProperty(row, column, property, colorSpace, color)) : 0;
}
std::int32_t tblSetColorPropertyF(TableHandle table, std::int32_t row, std::int32_t column, std::int32_t property,
                                  const float* components, std::int32_t count, std::int32_t colorSpace,
                                  std::int32_t colorSpaceHandle) {
  // The count must match the array behind components, as neither is tested here.
  return table ? SuccessFlag(table->SetColorPropertyF(row, column, property, components, count, colorSpace,
                                               colorSpaceHandle))
               : 0;
}
std::int32_t tblSetCellTextA(TableHandle table, std::uint32_t row, std::uint32_t column, std::int32_t hAlign,
                             std::int32_t vAlign, const char* text, std::uint32_t length) {
  // Text and length are handed on unchanged; no terminator is looked for here.
  return table ? SuccessFlag(table->SetCellTextA(row, column, hAlign, vAlign, text, length)) : 0;
}
std::int32_t tblSetCellTextW(TableHandle table, std::uint32_t row, std::uint32_t column, std::int32_t hAlign,
                             std::int32_t vAlign, const std::uint16_t* text, std::uint32_t length) {
  return table ? SuccessFlag(table->SetCellTextW(row, column, hAlign, vAlign, text, length)) : 0;
}
std::int32_t tblSetCellImageA(TableHandle table, std::int32_t row, std::int32_t column, std::int32_t foreground,
                              std::int32_t hAlign, std::int32_t vAlign, float width, float height, const char* path,
                              std::uint32_t index) {
  return table ? SuccessFlag(table->SetCellImageA(row, column, foreground != 0, hAlign, vAlign, width, height, path, index))
               : 0;
}
std::int32_t tblSetCellImageW(TableHandle table, std::int32_t row, std::int32_t column, std::int32_t foreground,
                              std::int32_t hAlign, std::int32_t vAlign, float width, float height,
                              const std::uint16_t* path, std::uint32_t index) {
  return table ? SuccessFlag(table->SetCellImageW(row, column, foreground != 0, hAlign, vAlign, width, height, path, index))
               : 0;
}
std::int32_t tblSetCellImageData(TableHandle table, std::int32_t row, std::int32_t column, std::int32_t foreground,
                                 std::int32_t hAlign, std::int32_t vAlign, float width, float height,
                                 const void* buffer, std::uint32_t size, std::uint32_t index) {
  return table ? SuccessFlag(table->SetCellImageData(row, column, foreground != 0, hAlign, vAlign, width, height, buffer,
                                              size, index))
               : 0;
}
std::int32_t tblSetCellTemplate(TableHandle table, std::int32_t row, std::int32_t column, std::int32_t foreground,
                                std::int32_t hAlign, std::int32_t vAlign, std::int32_t handle, float width,
                                float height) {
  // The template handle comes before width and height, while the image entries give the size first
  // and the source after it.
  return table ? SuccessFlag(table->SetCellTemplate(row, column, foreground != 0, hAlign, vAlign, handle, width, height))
               : 0;
}
std::int32_t tblSetCellTable(TableHandle table, std::uint32_t row, std::uint32_t column, std::int32_t hAlign,
                             std::int32_t vAlign, TableHandle subTable) {
  // Only the outer table is tested; a null subTable is passed on to it.
  return table ? SuccessFlag(table->SetCellTable(row, column, hAlign, vAlign, subTable)) : 0;
}
std::int32_t tblSetCellOrientation(TableHandle table, std::int32_t row, std::int32_t column,
                                   std::int32_t orientation) {
  return table ? SuccessFlag(table->SetCellOrientation(row, column, orientation)) : 0;
}

} // namespace Tarvoni
