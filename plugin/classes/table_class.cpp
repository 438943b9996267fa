// The table layout class.
#include "classes/class_records.h"

namespace {

// The paramarray colour methods stay last: hosts older than 2008 get the
// table without them.
OMBRmethodDefinition gTableMethods[] = {
    {nullptr, nullptr, "SetGridHorizontalColorFloat(paramarray channels as double) as boolean", 4, 0, nullptr},
    {nullptr, nullptr, "SetGridVerticalColorFloat(paramarray channels as double) as boolean", 4, 0, nullptr},
    {nullptr, nullptr, "SetGridHorizontalColor(paramarray channels as integer) as boolean", 4, 0, nullptr},
    {nullptr, nullptr, "SetGridVerticalColor(paramarray channels as integer) as boolean", 4, 0, nullptr},
    {nullptr, nullptr, "SetImageColorFloat(Row as Integer, Column as Integer, paramarray channels as double) as boolean", 4, 0, nullptr},
    {nullptr, nullptr, "SetTextColorFloat(Row as Integer, Column as Integer, paramarray channels as double) as boolean", 4, 0, nullptr},
    {nullptr, nullptr, "SetBackColorFloat(Row as Integer, Column as Integer, paramarray channels as double) as boolean", 4, 0, nullptr},
    {nullptr, nullptr, "SetBorderColorFloat(Row as Integer, Column as Integer, paramarray channels as double) as boolean", 4, 0, nullptr},
    {nullptr, nullptr, "SetTextColor(Row as Integer, Column as Integer, paramarray channels as integer) as boolean", 4, 0, nullptr},
    {nullptr, nullptr, "SetImageColor(Row as Integer, Column as Integer, paramarray channels as integer) as boolean", 4, 0, nullptr},
    {nullptr, nullptr, "SetBackColor(Row as Integer, Column as Integer, paramarray channels as integer) as boolean", 4, 0, nullptr},
    {nullptr, nullptr, "SetBorderColor(Row as Integer, Column as Integer, paramarray channels as integer) as boolean", 4, 0, nullptr},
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

OMBRclassDefinition TarvoniTableZVKClass = [] {
  OMBRclassDefinition d = MakeClassDefinition("TarvoniTableZVK", 0);
  d.methods = gTableMethods;
  d.methodCount = CountOf(gTableMethods);
  d.constants = gTableConstants;
  d.constantCount = CountOf(gTableConstants);
  return d;
}();
