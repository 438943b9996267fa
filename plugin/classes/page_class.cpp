// The page handle class.
#include "classes/class_records.h"

namespace {

// Page boundary boxes.
OMBRconstant gPageConstants[] = {
    {"pbArtBox", 0, 0, 0, 0},
    {"pbBleedBox", 0, 1, 0, 0},
    {"pbCropBox", 0, 2, 0, 0},
    {"pbTrimBox", 0, 3, 0, 0},
    {"pbMediaBox", 0, 4, 0, 0},
};

}  // namespace

// The lambda runs once during static initialisation. The record points at gPageConstants, so that
// array has to have static lifetime and cannot be a local.
OMBRclassDefinition TarvoniPageZVKClass = [] {
  OMBRclassDefinition d = MakeClassDefinition("TarvoniPageZVK", 0);
  d.constants = gPageConstants;
  d.constantCount = CountOf(gPageConstants);
  return d;
}();
