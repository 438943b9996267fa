// The colour records (this folder): colour profiles and output intents
// (here and colour_profile_classes), colour spaces and DeviceN attributes
// (colour_space_classes).
//
// TarvoniColorProfilesZVK: the ICC profile files of a colour-management
// set-up; TarvoniOutputIntentZVK: one output intent of a document (its ICC
// profile and texts) as the engine reports it.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <new>

#include "classes/class_records.h"
#include "classes/records/colour/colour_profile_records.h"
#include "classes/record_fields.h"
#include "host/folder_item_path.h"
#include "host/host_entries.h"
#include "host/host_string_builder.h"

namespace {

// The host reads and writes these members at the offsets given in gIntentProperties, so they must
// stay plain fields. Each string holds one reference that belongs to the object; a string added
// here must also join the list in ReleaseIntent, or it leaks.
struct OutputIntentData {
  HostString Buffer;
  HostString Info;
  HostString OutputCondition;
  HostString OutputConditionID;
  HostString RegistryName;
  HostString SubType;
  std::int32_t NumComponents;
  std::int32_t BufferSize;
};

OutputIntentData* Intent(HostObject object) {
  return RecordData<OutputIntentData>(object, TarvoniOutputIntentZVKClass);
}

void ReleaseIntent(HostObject self) {
  if (OutputIntentData* d = Intent(self))
    for (HostString* s : {&d->Buffer, &d->Info, &d->OutputCondition, &d->OutputConditionID, &d->RegistryName,
                          &d->SubType})
      ReleaseField(*s);
}

// The path holders of the last conversion stay until the next one or the
// end of the object: the engine reads the paths through them.
void ReleaseHolders(ColorProfilesData& d) {
  // The loop takes each slot by reference, so the slot itself becomes null. A second call, such as
  // the destructor after a conversion, then deletes null pointers, which does nothing. The first
  // call needs slots that start as null.
  for (FolderItemPath*& holder : d.paths) {
    delete holder;
    holder = nullptr;
  }
}

void ReleaseProfiles(HostObject self) {
  ColorProfilesData* d = HostColorProfiles(self);
  if (!d) return;
  ReleaseHolders(*d);
  for (HostFolderItem& item : d->files) ReleaseField(item);
}

// The property name is the member's own name turned into text, so renaming a member renames the
// property that host programs use.
#define FIELD(record, name, type) FieldProperty(#name, type, offsetof(record, name))
OMBRpropertyDefinition gIntentProperties[] = {
    FIELD(OutputIntentData, Buffer, "String"),
    FIELD(OutputIntentData, Info, "String"),
    FIELD(OutputIntentData, OutputCondition, "String"),
    FIELD(OutputIntentData, OutputConditionID, "String"),
    FIELD(OutputIntentData, RegistryName, "String"),
    FIELD(OutputIntentData, SubType, "String"),
    FIELD(OutputIntentData, NumComponents, "Integer"),
    FIELD(OutputIntentData, BufferSize, "Integer"),
};
#undef FIELD

// ReleaseIntent serves the constructor row as well as the destructor, so it also runs on objects
// whose strings are still nil.
OMBRmethodDefinition gIntentMethods[] = {RecordConstructorRow(EntryFunction(&ReleaseIntent))};

// Byte offset of one file slot in the instance data: ProfileAt(2) is the start of files plus two
// item sizes, the CMYK slot. Going through the enum lets the listing order below differ from the
// storage order.
constexpr std::size_t ProfileAt(std::size_t i) { return offsetof(ColorProfilesData, files) + i * sizeof(HostFolderItem); }

// Registered with CMYK before RGB, as host programs have always seen them.
OMBRpropertyDefinition gProfileProperties[] = {
    FieldProperty("DefInGray", "FolderItem", ProfileAt(ColorProfilesData::kDefInGray)),
    FieldProperty("DefInCMYK", "FolderItem", ProfileAt(ColorProfilesData::kDefInCMYK)),
    FieldProperty("DefInRGB", "FolderItem", ProfileAt(ColorProfilesData::kDefInRGB)),
    FieldProperty("DeviceProfile", "FolderItem", ProfileAt(ColorProfilesData::kDeviceProfile)),
    FieldProperty("SoftProof", "FolderItem", ProfileAt(ColorProfilesData::kSoftProof)),
};

}  // namespace

OMBRclassDefinition TarvoniOutputIntentZVKClass = [] {
  OMBRclassDefinition d = MakeClassDefinition("TarvoniOutputIntentZVK", sizeof(OutputIntentData));
  d.destructor = EntryFunction(&ReleaseIntent);
  d.properties = gIntentProperties;
  d.propertyCount = CountOf(gIntentProperties);
  d.methods = gIntentMethods;
  d.methodCount = CountOf(gIntentMethods);
  return d;
}();

// No constructor: host programs make these objects with the default one.
OMBRclassDefinition TarvoniColorProfilesZVKClass = [] {
  OMBRclassDefinition d = MakeClassDefinition("TarvoniColorProfilesZVK", sizeof(ColorProfilesData));
  d.destructor = EntryFunction(&ReleaseProfiles);
  d.properties = gProfileProperties;
  d.propertyCount = CountOf(gProfileProperties);
  return d;
}();

ColorProfilesData* HostColorProfiles(HostObject object) {
  return RecordData<ColorProfilesData>(object, TarvoniColorProfilesZVKClass);
}

bool ColorProfilesToEngine(HostObject object, Tarvoni::TPDFColorProfiles* record) {
  ColorProfilesData* d = HostColorProfiles(object);
  if (!d || !record) return false;
  // This ends the life of the paths from the last conversion, so a record filled earlier from the
  // same object must not be used after this point.
  ReleaseHolders(*d);
  *record = Tarvoni::TPDFColorProfiles{};
  // The targets stand in the order of the enum, because one index runs over files, paths and this
  // table: index 2 is kDefInCMYK and fills DefInCMYKA. A swapped entry would hand the engine the
  // wrong profile.
  const char** paths[ColorProfilesData::kCount] = {&record->DefInGrayA, &record->DefInRGBA, &record->DefInCMYKA,
                                                   &record->DeviceProfileA, &record->SoftProofA};
  for (int i = 0; i < ColorProfilesData::kCount; ++i) {
    // A slot without a file still gets a holder, but its path in the record stays null. A failed
    // allocation also leaves that path null, and the conversion still returns true.
    d->paths[i] = new (std::nothrow) FolderItemPath(d->files[i]);
    if (d->paths[i] && d->files[i]) *paths[i] = d->paths[i]->GetPath();
  }
  return true;
}

HostObject MakeHostOutputIntent(const Tarvoni::TPDFOutputIntent* r) {
  if (!r) return nullptr;
  HostObject object = host::PluginNewInstance("TarvoniOutputIntentZVK");
  OutputIntentData* d = Intent(object);
  // A failed instance creation ends here too, since Intent gives null for a nil object.
  if (!d) return nullptr;
  d->NumComponents = r->NumComponents;
  d->BufferSize = std::int32_t(r->BufSize);
  // The profile is binary, so its length comes from the record and no text encoding is set.
  d->Buffer = BuildHostString(r->Buffer, r->BufSize, HostEncoding::None);
  d->Info = HostTextFromEither(r->Info, r->InfoW);
  d->OutputCondition = HostTextFromEither(r->OutputCondition, r->OutputConditionW);
  d->OutputConditionID = HostTextFromEither(r->OutputConditionID, r->OutputConditionIDW);
  d->RegistryName = HostTextFromEither(r->RegistryName, r->RegistryNameW);
  d->SubType = HostTextFromAnsi(r->SubType);
  return object;
}
