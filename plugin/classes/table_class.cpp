// The table layout class. Tables are not part of the engine yet: its
// methods raise the missing-function exception until they are.
#include <cstdint>

#include "classes/class_records.h"
#include "classes/missing_function.h"

namespace {

// Colours of the grid lines, as components of the current colour space.
#define TABLE_GRID_COLOUR(name) \
  bool name##Entry(HostObject, HostArray) { return MissingFunction<bool>(#name); }
// Colours of one cell (row and column -1 address the whole table).
#define TABLE_CELL_COLOUR(name)                                                 \
  bool name##Entry(HostObject, std::int32_t /*row*/, std::int32_t /*column*/, HostArray) { \
    return MissingFunction<bool>(#name);                                        \
  }
// Each use defines one function named after the method with Entry appended, such as
// SetGridHorizontalColorFloatEntry. It ignores its arguments and passes the method's name to
// MissingFunction. The method table takes these functions by address, so a name changed here must
// change in its row too. The grid macro yields an object and an array parameter. The cell macro
// adds row and column between them, matching the two extra integers in those declarations.
TABLE_GRID_COLOUR(SetGridHorizontalColorFloat)
TABLE_GRID_COLOUR(SetGridVerticalColorFloat)
TABLE_GRID_COLOUR(SetGridHorizontalColor)
TABLE_GRID_COLOUR(SetGridVerticalColor)
TABLE_CELL_COLOUR(SetImageColorFloat)
TABLE_CELL_COLOUR(SetTextColorFloat)
TABLE_CELL_COLOUR(SetBackColorFloat)
TABLE_CELL_COLOUR(SetBorderColorFloat)
TABLE_CELL_COLOUR(SetTextColor)
TABLE_CELL_COLOUR(SetImageColor)
TABLE_CELL_COLOUR(SetBackColor)
TABLE_CELL_COLOUR(SetBorderColor)
#undef TABLE_GRID_COLOUR
#undef TABLE_CELL_COLOUR

// The paramarray colour methods stay last: hosts older than 2008 get the
// table without them.
OMBRmethodDefinition gTableMethods[] = {
    {EntryFunction(&SetGridHorizontalColorFloatEntry), nullptr, "SetGridHorizontalColorFloat(paramarray channels as double) as boolean", 4, 0, nullptr},
    {EntryFunction(&SetGridVerticalColorFloatEntry), nullptr, "SetGridVerticalColorFloat(paramarray channels as double) as boolean", 4, 0, nullptr},
    {EntryFunction(&SetGridHorizontalColorEntry), nullptr, "SetGridHorizontalColor(paramarray channels as integer) as boolean", 4, 0, nullptr},
    {EntryFunction(&SetGridVerticalColorEntry), nullptr, "SetGridVerticalColor(paramarray channels as integer) as boolean", 4, 0, nullptr},
    {EntryFunction(&SetImageColorFloatEntry), nullptr, "SetImageColorFloat(Row as Integer, Column as Integer, paramarray channels as double) as boolean", 4, 0, nullptr},
    {EntryFunction(&SetTextColorFloatEntry), nullptr, "SetTextColorFloat(Row as Integer, Column as Integer, paramarray channels as double) as boolean", 4, 0, nullptr},
    {EntryFunction(&SetBackColorFloatEntry), nullptr, "SetBackColorFloat(Row as Integer, Column as Integer, paramarray channels as double) as boolean", 4, 0, nullptr},
    {EntryFunction(&SetBorderColorFloatEntry), nullptr, "SetBorderColorFloat(Row as Integer, Column as Integer, paramarray channels as double) as boolean", 4, 0, nullptr},
    {EntryFunction(&SetTextColorEntry), nullptr, "SetTextColor(Row as Integer, Column as Integer, paramarray channels as integer) as boolean", 4, 0, nullptr},
    {EntryFunction(&SetImageColorEntry), nullptr, "SetImageColor(Row as Integer, Column as Integer, paramarray channels as integer) as boolean", 4, 0, nullptr},
    {EntryFunction(&SetBackColorEntry), nullptr, "SetBackColor(Row as Integer, Column as Integer, paramarray channels as integer) as boolean", 4, 0, nullptr},
    {EntryFunction(&SetBorderColorEntry), nullptr, "SetBorderColor(Row as Integer, Column as Integer, paramarray channels as integer) as boolean", 4, 0, nullptr},
};

// Cell content types, alignments, column adjustment, content kinds to clear
// and cell flags.
OMBRconstant gTableConstants[] = {
    {"cctText", 0, 0, 0, 0},
    {"cctImage", 0, 1, 0, 0},
    {"cctTable", 0, 2, 0, 0},
    {"cctTemplate", 0, 3, 0, 0},
    {"coLeft", 0, 0, 0, 0},
    {"coTop", 0, 0, 0, 0},
    {"coRight", 0, 1, 0, 0},
    {"coBottom", 0, 1, 0, 0},
    {"coCenter", 0, 2, 0, 0},
    {"coaUniqueWidth", 0, 0, 0, 0},
    {"coaAdjLeft", 0, 1, 0, 0},
    {"coaAdjRight", 0, 2, 0, 0},
    {"dcText", 0, 1, 0, 0},
    {"dcImage", 0, 2, 0, 0},
    {"dcTemplate", 0, 4, 0, 0},
    {"dcTable", 0, 8, 0, 0},
    {"dcAllCont", 0, 31, 0, 0},
    {"dcForeGround", 0, 268435456, 0, 0},
    {"dcBackGround", 0, 536870912, 0, 0},
    {"dcBoth", 0, 805306368, 0, 0},
    {"tfDefault", 0, 0, 0, 0},
    {"tfStatic", 0, 1, 0, 0},
    {"tfHeaderRow", 0, 2, 0, 0},
    {"tfNoLineBreak", 0, 4, 0, 0},
    {"tfScaleToRect", 0, 8, 0, 0},
    {"tfUseImageCS", 0, 16, 0, 0},
    {"tfAddFlags", 0, 32, 0, 0},
};

}  // namespace

// The record is built by a lambda that runs once, during static initialization. It stores pointers
// to the two tables, not copies, so registration edits the same rows that are listed above.
OMBRclassDefinition TarvoniTableZVKClass = [] {
  OMBRclassDefinition d = MakeClassDefinition("TarvoniTableZVK", 0);
  d.methods = gTableMethods;
  // The count is taken from the array, 12 at present, so a new row is included without further
  // change. On hosts older than 2008, registration subtracts kTableParamArrayMethods from it,
  // stopping at zero. That drops rows from the end, so the constant has to keep step with the
  // paramarray rows.
  d.methodCount = CountOf(gTableMethods);
  // The rows hold bare names because registration writes the declarations, adding a k and the
  // value. A value up to 9 is written in decimal and a larger one as eight hex digits: tfStatic
  // becomes "ktfStatic = 1" and dcAllCont, 31, becomes "kdcAllCont = &h0000001F". The row's value
  // is then set to zero.
  d.constants = gTableConstants;
  // Constants are declared from index 0 for this class, so every row counted here needs a bare
  // name without prefix or value.
  d.constantCount = CountOf(gTableConstants);
  return d;
}();
