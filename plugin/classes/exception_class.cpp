// The exception the plug-in raises for a document without an engine.
#include "classes/class_records.h"

OMBRclassDefinition TarvoniNotInitializedExceptionZVKClass = [] {
  OMBRclassDefinition d = MakeClassDefinition("TarvoniNotInitializedExceptionZVK", 0);
  d.superName = "RuntimeException";
  return d;
}();
