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

}  // namespace

OMBRclassDefinition TarvoniTableZVKClass = [] {
  OMBRclassDefinition d = MakeClassDefinition("TarvoniTableZVK", 0);
  d.methods = gTableMethods;
  d.methodCount = CountOf(gTableMethods);
  return d;
}();
