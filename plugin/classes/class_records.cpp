#include "classes/class_records.h"

OMBRclassDefinition* const* PluginClassRecords(std::size_t* count) {
#define TARVONI_CLASS_ADDRESS(name) &name##Class,
  static OMBRclassDefinition* const records[] = {TARVONI_CLASSES(TARVONI_CLASS_ADDRESS)};
#undef TARVONI_CLASS_ADDRESS
  static_assert(sizeof(records) / sizeof(records[0]) == kPluginClassCount, "57 classes");
  if (count) *count = kPluginClassCount;
  return records;
}
