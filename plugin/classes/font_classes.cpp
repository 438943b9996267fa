// Font, font information, CMap, glyph outline and text records.
// Instance data sizes grow with the fields each class gets with its members.
#include <cstdint>

#include "classes/class_records.h"

OMBRclassDefinition TarvoniFontInfoZVKClass = MakeClassDefinition("TarvoniFontInfoZVK", 0);
OMBRclassDefinition TarvoniCIDMetricZVKClass = MakeClassDefinition("TarvoniCIDMetricZVK", 0);
OMBRclassDefinition TarvoniFontZVKClass = MakeClassDefinition("TarvoniFontZVK", 0);
OMBRclassDefinition TarvoniCMapZVKClass = MakeClassDefinition("TarvoniCMapZVK", 0);
OMBRclassDefinition TarvoniGlyphOutlineZVKClass = MakeClassDefinition("TarvoniGlyphOutlineZVK", 0);
OMBRclassDefinition TarvoniTextRecordAZVKClass = MakeClassDefinition("TarvoniTextRecordAZVK", 0);
OMBRclassDefinition TarvoniTextRecordWZVKClass = MakeClassDefinition("TarvoniTextRecordWZVK", 0);

// Constants: the first three are complete declarations; the bare entries
// after them are declared at registration.
static OMBRconstant gSysFontConstants[] = {
    {"kurNewTaiLue = &h80000000", 0, 0, 0, 0},
    {"kurGeneralPunctuation = &h80000000", 0, 0, 0, 0},
    {"kurArabicPresentationFormsA = &h80000000", 0, 0, 0, 0},
};

OMBRclassDefinition TarvoniSysFontZVKClass = [] {
  OMBRclassDefinition d = MakeClassDefinition("TarvoniSysFontZVK", 0);
  d.constants = gSysFontConstants;
  d.constantCount = CountOf(gSysFontConstants);
  return d;
}();
