/*
 * Offers the table operations as free functions over an opaque handle, so a caller needs neither
 * the definition of CTable nor its layout. A handle comes from tblCreateTable, is passed to the
 * entries that fill, style, measure and draw the table, and is given up through tblDeleteTable,
 * after which no copy of it may be used. Content and style entries address cells by row and
 * column. Text entries take an explicit length, and the A and W forms differ in the character type
 * of their strings.
 */
#pragma once

// Flat entry points of tables: the table handle first, then the
// operation's own arguments. A null table gives the entry's null result (0,
// 0.0 or nothing); booleans reach the table as true or false; success flags
// are 1 or 0.

#include <cstdint>

#include "tarvoni/api/ipdf.h"

namespace Tarvoni {

// Only the name is declared, so code that includes just this header can hold and compare handles
// but not reach members. Such code must leave deletion to tblDeleteTable, because deleting through
// an incomplete class type does not reliably run its destructor.
class CTable;
using TableHandle = CTable*;

// Sizes are floats, so a double argument is narrowed: 0.1 arrives as about 0.100000001.
TableHandle tblCreateTable(IPDF* pdf, std::uint32_t allocRows, std::uint32_t numCols, float width,
                           float defRowHeight);
// Deletes the table and sets the caller's handle to null.
void tblDeleteTable(TableHandle* table);
void tblSetPDFInstance(TableHandle table, IPDF* pdf);
IPDF* tblGetPDFInstance(TableHandle table);

std::int32_t tblGetNumCols(TableHandle table);
// A null table gives 0 as well, so test the handle where an empty table has to be told apart.
std::int32_t tblGetNumRows(TableHandle table);
std::int32_t tblGetFirstRow(TableHandle table);
std::int32_t tblGetNextRow(TableHandle table);
std::int32_t tblHaveMore(TableHandle table);

std::int32_t tblAddColumn(TableHandle table, std::int32_t left, float width);
std::int32_t tblAddRow(TableHandle table, float height);
std::int32_t tblAddRows(TableHandle table, std::uint32_t count, float height);
void tblClearContent(TableHandle table, std::uint32_t types);
void tblClearRow(TableHandle table, std::int32_t row, std::uint32_t types);
void tblClearColumn(TableHandle table, std::int32_t column, std::uint32_t types);
// The row is unsigned here, unlike in tblClearRow: a caller's -1 arrives as 4294967295.
void tblDeleteRow(TableHandle table, std::uint32_t row);
void tblDeleteCol(TableHandle table, std::uint32_t column);
void tblDeleteRows(TableHandle table);

double tblDrawTable(TableHandle table, float x, float y, float maxHeight);
// The flags are set as unsigned but read back as signed, so a value with bit 31 set reads as
// negative.
std::int32_t tblGetFlags(TableHandle table, std::int32_t row, std::int32_t column);
double tblGetNextHeight(TableHandle table, float maxHeight, std::int32_t* nextRow);
double tblGetTableWidth(TableHandle table);
double tblGetTableHeight(TableHandle table);
std::int32_t tblSetColWidth(TableHandle table, std::uint32_t column, float width, std::int32_t extTable);
std::int32_t tblSetFlags(TableHandle table, std::int32_t row, std::int32_t column, std::uint32_t flags);
std::int32_t tblSetFontA(TableHandle table, std::int32_t row, std::int32_t column, const char* name,
                         std::int32_t style, std::int32_t embed, std::int32_t codePage);
// The name uses 16-bit units rather than wchar_t, whose size differs between Windows and Linux.
std::int32_t tblSetFontW(TableHandle table, std::int32_t row, std::int32_t column, const std::uint16_t* name,
                         std::int32_t style, std::int32_t embed, std::int32_t codePage);
std::int32_t tblSetFontSize(TableHandle table, std::int32_t row, std::int32_t column, float size);
std::int32_t tblSetFontSelMode(TableHandle table, std::int32_t row, std::int32_t column, std::int32_t mode);
std::int32_t tblSetGridWidth(TableHandle table, float horizontal, float vertical);
std::int32_t tblSetRowHeight(TableHandle table, std::uint32_t row, float height);
void tblSetTableWidth(TableHandle table, float width, std::int32_t adjustType, float minColWidth);
std::int32_t tblSetBoxProperty(TableHandle table, std::int32_t row, std::int32_t column, std::int32_t property,
                               float left, float top, float right, float bottom);
std::int32_t tblSetColorProperty(TableHandle table, std::int32_t row, std::int32_t column, std::int32_t property,
                                 std::int32_t colorSpace, std::uint32_t color);
// The colour space follows the components here but precedes the colour in tblSetColorProperty. The
// neighbouring arguments are all integers, so a swap still compiles.
std::int32_t tblSetColorPropertyF(TableHandle table, std::int32_t row, std::int32_t column, std::int32_t property,
                                  const float* components, std::int32_t count, std::int32_t colorSpace,
                                  std::int32_t colorSpaceHandle);
std::int32_t tblSetCellTextA(TableHandle table, std::uint32_t row, std::uint32_t column, std::int32_t hAlign,
                             std::int32_t vAlign, const char* text, std::uint32_t length);
std::int32_t tblSetCellTextW(TableHandle table, std::uint32_t row, std::uint32_t column, std::int32_t hAlign,
                             std::int32_t vAlign, const std::uint16_t* text, std::uint32_t length);
std::int32_t tblSetCellImageA(TableHandle table, std::int32_t row, std::int32_t column, std::int32_t foreground,
                              std::int32_t hAlign, std::int32_t vAlign, float width, float height, const char* path,
                              std::uint32_t index);
std::int32_t tblSetCellImageW(TableHandle table, std::int32_t row, std::int32_t column, std::int32_t foreground,
                              std::int32_t hAlign, std::int32_t vAlign, float width, float height,
                              const std::uint16_t* path, std::uint32_t index);
std::int32_t tblSetCellImageData(TableHandle table, std::int32_t row, std::int32_t column, std::int32_t foreground,
                                 std::int32_t hAlign, std::int32_t vAlign, float width, float height,
                                 const void* buffer, std::uint32_t size, std::uint32_t index);
// The template handle stands before width and height. Integers convert to float silently, so
// arguments in the order of the image entries would compile with wrong meanings.
std::int32_t tblSetCellTemplate(TableHandle table, std::int32_t row, std::int32_t column, std::int32_t foreground,
                                std::int32_t hAlign, std::int32_t vAlign, std::int32_t handle, float width,
                                float height);
std::int32_t tblSetCellTable(TableHandle table, std::uint32_t row, std::uint32_t column, std::int32_t hAlign,
                             std::int32_t vAlign, TableHandle subTable);
std::int32_t tblSetCellOrientation(TableHandle table, std::int32_t row, std::int32_t column,
                                   std::int32_t orientation);

} // namespace Tarvoni
