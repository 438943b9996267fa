// Layer records: a layer, its content-usage dictionary and a node of the
// layer display tree.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <new>

#include "classes/class_records.h"
#include "classes/records/graphics/layer_records.h"
#include "classes/record_fields.h"
#include "host/host_entries.h"
#include "host/host_string_builder.h"
#include "host/host_strings.h"

namespace {

// Carries the engine's layer data to the host as three kinds of object and hands parts of it back.
// The MakeHost functions fill a new object from a record or a bare node pointer, and the property
// tables expose the fields by offset or through small accessors. OCGContUsageToEngine goes the
// other way: it builds an engine record whose texts come from converters kept by the host object,
// so that object has to outlive the record's use. LayerGroupNode returns the stored node. Each
// class has one release routine, used as its destructor and in its constructor row.
struct OCGData {
  std::int32_t Handle;
  std::int32_t Intent;
  HostString Name;
  bool HaveContUsage;
  std::int32_t AppEvents;
  std::int32_t Categories;
};

// The texts are host strings held until ReleaseContUsage. A changed field stays in this object
// until OCGContUsageToEngine copies it out.
struct ContUsageData {
  std::int32_t ExportState;
  HostString InfoCreator;
  HostString InfoSubtype;
  HostString Language;
  std::int32_t LangPreferred;
  std::int32_t PageElement;
  std::int32_t PrintState;
  HostString PrintSubtype;
  std::int32_t UserNamesCount;
  std::int32_t UserType;
  std::int32_t ViewState;
  float ZoomMin;
  float ZoomMax;
  // Views handed to the engine by earlier conversions; kept to the end.
  HostStringConverter* converters;
};

// Handle is the engine's node and isn't owned here. Owner is locked at creation, so the document
// object stays alive while a node object refers to it.
struct LayerGroupData {
  void* Handle;
  HostObject Owner;
};

// Declared ahead to break a circle: the method tables need these addresses, the class definitions
// need the tables, and the bodies need the class definitions to find their data.
void ReleaseOCG(HostObject object);
void ReleaseContUsage(HostObject object);
void ReleaseLayerGroup(HostObject object);

// Intent bits of a layer.
constexpr HostWord kIntentDesign = 2, kIntentView = 4, kIntentAll = 8, kIntentEmpty = 16,
                   kIntentVisible = 32;

bool IntentBit(HostObject object, HostWord bit);

enum ZoomField : HostWord { kZoomMin, kZoomMax };
float ZoomGetter(HostObject object, HostWord field);
void ZoomSetter(HostObject object, HostWord field, float value);

// Uses the member's name for both the offset and the host property, so renaming a member also
// renames what host code sees.
#define FIELD(record, name, type) FieldProperty(#name, type, offsetof(record, name))

// The rows from IsVisible on have no storage of their own. They test bits of Intent, so a write to
// Intent shows in them at once, and they have no setter.
OMBRpropertyDefinition gOCGProperties[] = {
    FIELD(OCGData, Handle, "Integer"),
    FIELD(OCGData, Intent, "Integer"),
    FIELD(OCGData, Name, "String"),
    FIELD(OCGData, HaveContUsage, "Boolean"),
    FIELD(OCGData, AppEvents, "Integer"),
    FIELD(OCGData, Categories, "Integer"),
    AccessorProperty("IsVisible", "Boolean", EntryFunction(&IntentBit), nullptr, kIntentVisible),
    AccessorProperty("IsDesign", "Boolean", EntryFunction(&IntentBit), nullptr, kIntentDesign),
    AccessorProperty("IsView", "Boolean", EntryFunction(&IntentBit), nullptr, kIntentView),
    AccessorProperty("IsAll", "Boolean", EntryFunction(&IntentBit), nullptr, kIntentAll),
    AccessorProperty("IsEmpty", "Boolean", EntryFunction(&IntentBit), nullptr, kIntentEmpty),
};

// The converters list has no row, which keeps it out of the properties that host code sees.
OMBRpropertyDefinition gContUsageProperties[] = {
    FIELD(ContUsageData, InfoCreator, "String"),
    FIELD(ContUsageData, InfoSubtype, "String"),
    FIELD(ContUsageData, Language, "String"),
    FIELD(ContUsageData, PrintSubtype, "String"),
    FIELD(ContUsageData, ExportState, "Integer"),
    FIELD(ContUsageData, LangPreferred, "Integer"),
    FIELD(ContUsageData, PageElement, "Integer"),
    FIELD(ContUsageData, PrintState, "Integer"),
    FIELD(ContUsageData, UserNamesCount, "Integer"),
    FIELD(ContUsageData, UserType, "Integer"),
    FIELD(ContUsageData, ViewState, "Integer"),
    AccessorProperty("ZoomMin", "Single", EntryFunction(&ZoomGetter), EntryFunction(&ZoomSetter),
                     kZoomMin),
    AccessorProperty("ZoomMax", "Single", EntryFunction(&ZoomGetter), EntryFunction(&ZoomSetter),
                     kZoomMax),
};

// The node is an engine pointer: a pointer-sized field, read-only like Owner.
OMBRpropertyDefinition gLayerGroupProperties[] = {
    FieldProperty("Handle", "Ptr", offsetof(LayerGroupData, Handle), false),
    FieldProperty("Owner", "TarvoniZVK", offsetof(LayerGroupData, Owner), false),
};

#undef FIELD

// Each constructor row is the release routine: nothing to give back on a new
// object.
OMBRmethodDefinition gOCGMethods[] = {RecordConstructorRow(EntryFunction(&ReleaseOCG))};
OMBRmethodDefinition gContUsageMethods[] = {RecordConstructorRow(EntryFunction(&ReleaseContUsage))};
OMBRmethodDefinition gLayerGroupMethods[] = {
    RecordConstructorRow(EntryFunction(&ReleaseLayerGroup))};

// P and M are deduced from the arrays, so the counts follow the tables when rows are added. This
// needs references to arrays, as a plain pointer would lose the length.
template <std::size_t P, std::size_t M>
OMBRclassDefinition LayerClass(const char* name, HostWord dataSize,
                               OMBRpropertyDefinition (&properties)[P],
                               OMBRmethodDefinition (&methods)[M], void (*destructor)(HostObject)) {
  OMBRclassDefinition d = MakeClassDefinition(name, dataSize);
  d.properties = properties;
  d.propertyCount = HostWord(P);
  d.methods = methods;
  d.methodCount = HostWord(M);
  d.destructor = EntryFunction(destructor);
  return d;
}

}  // namespace

// The struct whose size is given here must be the one the matching accessor below casts to, and
// the release routine must be the one for that struct.
OMBRclassDefinition TarvoniOCGZVKClass =
    LayerClass("TarvoniOCGZVK", sizeof(OCGData), gOCGProperties, gOCGMethods, &ReleaseOCG);
OMBRclassDefinition TarvoniOCGContUsageZVKClass =
    LayerClass("TarvoniOCGContUsageZVK", sizeof(ContUsageData), gContUsageProperties,
               gContUsageMethods, &ReleaseContUsage);
OMBRclassDefinition TarvoniLayerGroupZVKClass =
    LayerClass("TarvoniLayerGroupZVK", sizeof(LayerGroupData), gLayerGroupProperties,
               gLayerGroupMethods, &ReleaseLayerGroup);

namespace {

// This and the next two functions pair a struct with its class definition. A wrong pair would look
// for the data at another class's offset. Callers test the result for null.
OCGData* OCG(HostObject object) { return RecordData<OCGData>(object, TarvoniOCGZVKClass); }
ContUsageData* ContUsage(HostObject object) {
  return RecordData<ContUsageData>(object, TarvoniOCGContUsageZVKClass);
}
LayerGroupData* LayerGroup(HostObject object) {
  return RecordData<LayerGroupData>(object, TarvoniLayerGroupZVKClass);
}

// Each constant is a single bit, so a non-zero result is enough. An Intent of 36 is 4 + 32: IsView
// and IsVisible are true, the other three false.
bool IntentBit(HostObject object, HostWord bit) {
  const OCGData* d = OCG(object);
  return d && (d->Intent & bit) != 0;
}

// Any index but kZoomMin means the maximum. Without instance data the value is 0.
float ZoomGetter(HostObject object, HostWord field) {
  const ContUsageData* d = ContUsage(object);
  if (!d) return 0.0f;
  return field == kZoomMin ? d->ZoomMin : d->ZoomMax;
}

void ZoomSetter(HostObject object, HostWord field, float value) {
  if (ContUsageData* d = ContUsage(object)) (field == kZoomMin ? d->ZoomMin : d->ZoomMax) = value;
}

void ReleaseOCG(HostObject object) {
  if (OCGData* d = OCG(object)) ReleaseField(d->Name);
}

void ReleaseContUsage(HostObject object) {
  ContUsageData* d = ContUsage(object);
  if (!d) return;
  for (HostString* s : {&d->InfoCreator, &d->InfoSubtype, &d->Language, &d->PrintSubtype})
    ReleaseField(*s);
  // Ends the life of the texts given out by OCGContUsageToEngine, so no engine record built from
  // this object may be used after this. The head is cleared so that it doesn't point at freed
  // converters.
  HostStringConverter::FreeList(d->converters);
  d->converters = nullptr;
}

void ReleaseLayerGroup(HostObject object) {
  if (LayerGroupData* d = LayerGroup(object)) {
    // Gives back the document locked in MakeHostLayerGroup.
    ReleaseField(d->Owner);
    // The node is forgotten, not freed, because it belongs to the engine.
    d->Handle = nullptr;
  }
}

// A converter of one of the object's strings, kept in the object's list;
// null when no memory is left for it.
HostStringConverter* KeptConverter(ContUsageData* d, HostString string) {
  // With nothrow a failed allocation gives null instead of an exception, and the caller then
  // leaves that text of the record null.
  auto* converter = new (std::nothrow) HostStringConverter();
  if (!converter) return nullptr;
  converter->Attach(string);
  // Without the link, ReleaseContUsage couldn't find the converter and it would leak.
  HostStringConverter::Link(&d->converters, converter);
  return converter;
}

}  // namespace

HostObject MakeHostOCG(const Tarvoni::TPDFOCG* record) {
  if (!record) return nullptr;
  HostObject object = host::PluginNewInstance("TarvoniOCGZVK");
  OCGData* d = OCG(object);
  if (!d) return object;
  d->Handle = record->Handle;
  d->Intent = record->Intent;
  d->Name = HostTextFromEither(record->NameA, record->NameW);
  // The engine's flag is a number; any value but 0 counts as true.
  d->HaveContUsage = record->HaveContUsage != 0;
  d->AppEvents = record->AppEvents;
  d->Categories = record->Categories;
  return object;
}

// Creator and language can come as narrow or wide text, the two subtypes as narrow text alone,
// hence the two helpers. A null record gives nil.
HostObject MakeHostOCGContUsage(const Tarvoni::TPDFOCGContUsage* record) {
  if (!record) return nullptr;
  HostObject object = host::PluginNewInstance("TarvoniOCGContUsageZVK");
  ContUsageData* d = ContUsage(object);
  if (!d) return object;
  d->ExportState = record->ExportState;
  d->InfoCreator = HostTextFromEither(record->InfoCreatorA, record->InfoCreatorW);
  d->InfoSubtype = HostTextFromAnsi(record->InfoSubtype);
  d->Language = HostTextFromEither(record->LanguageA, record->LanguageW);
  d->LangPreferred = record->LangPreferred;
  d->PageElement = record->PageElement;
  d->PrintState = record->PrintState;
  d->PrintSubtype = HostTextFromAnsi(record->PrintSubtype);
  d->UserNamesCount = record->UserNamesCount;
  d->UserType = record->UserType;
  d->ViewState = record->ViewState;
  d->ZoomMin = record->ZoomMin;
  d->ZoomMax = record->ZoomMax;
  return object;
}

// Each call adds up to four converters to the object and leaves the earlier ones in place. Records
// from earlier calls thus keep their texts, but the memory is held until the object is released.
// Without instance data the record has just its size set.
Tarvoni::TPDFOCGContUsage OCGContUsageToEngine(HostObject object) {
  // The braces zero the record, so a text that gets no converter stays null.
  Tarvoni::TPDFOCGContUsage record{};
  record.StructSize = sizeof(record);
  ContUsageData* d = ContUsage(object);
  if (!d) return record;
  record.ExportState = d->ExportState;
  record.LangPreferred = d->LangPreferred;
  record.PageElement = d->PageElement;
  record.PrintState = d->PrintState;
  record.UserNamesCount = d->UserNamesCount;
  record.UserType = d->UserType;
  record.ViewState = d->ViewState;
  record.ZoomMin = d->ZoomMin;
  record.ZoomMax = d->ZoomMax;
  // A nil text reaches the engine as absent; an empty one as "", which the
  // engine writes where the key allows it (an empty /Creator of /CreatorInfo).
  if (HostStringConverter* c = KeptConverter(d, d->InfoCreator))
    record.InfoCreatorW = d->InfoCreator ? c->UTF16() : nullptr;
  // Like the creator, the language goes out through the wide field, even if it came in as narrow
  // text; the narrow field stays null.
  if (HostStringConverter* c = KeptConverter(d, d->Language))
    record.LanguageW = d->Language ? c->UTF16() : nullptr;
  // The two subtype fields take narrow text, so the converter is asked for its Ansi form.
  if (HostStringConverter* c = KeptConverter(d, d->InfoSubtype))
    record.InfoSubtype = d->InfoSubtype ? c->Ansi() : nullptr;
  if (HostStringConverter* c = KeptConverter(d, d->PrintSubtype))
    record.PrintSubtype = d->PrintSubtype ? c->Ansi() : nullptr;
  return record;
}

// Wraps a node of the display tree. A null node gives nil rather than an object with an empty
// handle.
HostObject MakeHostLayerGroup(void* node, HostObject document) {
  if (!node) return nullptr;
  HostObject object = host::PluginNewInstance("TarvoniLayerGroupZVK");
  LayerGroupData* d = LayerGroup(object);
  if (!d) return object;
  d->Handle = node;
  // Each node object takes its own lock, which ReleaseLayerGroup gives back. A nil document is
  // accepted and leaves Owner nil.
  if (document) host::OMBRLockObject(document);
  d->Owner = document;
  return object;
}

// Gets back the pointer that MakeHostLayerGroup stored, or null for an object of another class.
// The caller mustn't free it.
void* LayerGroupNode(HostObject object) {
  // Reading another class's data as a layer group would read foreign memory.
  if (!IsHostObjectOfClass(object, "TarvoniLayerGroupZVK")) return nullptr;
  const LayerGroupData* d = LayerGroup(object);
  return d ? d->Handle : nullptr;
}
