// The host classes of the plug-in, in folders by class family: main (the
// document class TarvoniZVK, with its members in one folder per area of the
// engine object), records (the record classes, by area), rasterizer (the
// rasterizer and raster-image classes), table, content (text stack, edit
// text, page statistic) and parse_interface. This folder keeps what they all
// share: the class records in their order of registration, the building
// blocks of record fields, the members whose engine work is missing and the
// plug-in's exception class.
//
#include "classes/class_records.h"

OMBRclassDefinition* const* PluginClassRecords(std::size_t* count) {
#define TARVONI_CLASS_ADDRESS(name) &name##Class,
  static OMBRclassDefinition* const records[] = {TARVONI_CLASSES(TARVONI_CLASS_ADDRESS)};
#undef TARVONI_CLASS_ADDRESS
  static_assert(sizeof(records) / sizeof(records[0]) == kPluginClassCount, "57 classes");
  if (count) *count = kPluginClassCount;
  return records;
}
