// TarvoniColorProfilesExZVK: the ICC profiles of a colour-management set-up
// as strings of profile bytes. The strings are held in the instance data in
// the order of the engine's record (DefInGray, DefInRGB, DefInCMYK,
// DeviceProfile, SoftProof) and given back when the object goes; the host
// lists them in the order of the file-based class.
#include <cstddef>
#include <cstdint>
#include <new>

#include "classes/class_records.h"
#include "classes/records/colour/colour_profile_records.h"
#include "classes/record_fields.h"
#include "host/host_entries.h"
#include "host/host_strings.h"

namespace {

void ReleaseHolders(ColorProfilesExData& d) {
  for (HostLockedData*& holder : d.holders) {
    delete holder;  // gives its string back
    holder = nullptr;
  }
}

void ReleaseProfiles(HostObject self) {
  ColorProfilesExData* d = HostColorProfilesEx(self);
  if (!d) return;
  ReleaseHolders(*d);
  for (HostString& s : d->profiles) ReleaseField(s);
}

OMBRpropertyDefinition gProperties[] = {
    FieldProperty("DefInGray", "String", offsetof(ColorProfilesExData, profiles) + 0 * sizeof(HostString)),
    FieldProperty("DefInCMYK", "String", offsetof(ColorProfilesExData, profiles) + 2 * sizeof(HostString)),
    FieldProperty("DefInRGB", "String", offsetof(ColorProfilesExData, profiles) + 1 * sizeof(HostString)),
    FieldProperty("DeviceProfile", "String", offsetof(ColorProfilesExData, profiles) + 3 * sizeof(HostString)),
    FieldProperty("SoftProof", "String", offsetof(ColorProfilesExData, profiles) + 4 * sizeof(HostString)),
};

}  // namespace

OMBRclassDefinition TarvoniColorProfilesExZVKClass = [] {
  OMBRclassDefinition d = MakeClassDefinition("TarvoniColorProfilesExZVK", sizeof(ColorProfilesExData));
  d.destructor = EntryFunction(&ReleaseProfiles);
  d.properties = gProperties;
  d.propertyCount = CountOf(gProperties);
  // No constructor: host programs make it with the host's default one.
  return d;
}();

ColorProfilesExData* HostColorProfilesEx(HostObject object) {
  return RecordData<ColorProfilesExData>(object, TarvoniColorProfilesExZVKClass);
}

bool ColorProfilesExToEngine(HostObject object, Tarvoni::TPDFColorProfilesEx* record) {
  ColorProfilesExData* d = HostColorProfilesEx(object);
  if (!d || !record) return false;
  ReleaseHolders(*d);
  *record = Tarvoni::TPDFColorProfilesEx{};
  const void** bytes[5] = {&record->DefInGray, &record->DefInRGB, &record->DefInCMYK, &record->DeviceProfile,
                           &record->SoftProof};
  std::uint32_t* sizes[5] = {&record->DefInGraySize, &record->DefInRGBSize, &record->DefInCMYKSize,
                             &record->DeviceProfileSize, &record->SoftProofSize};
  for (int i = 0; i < 5; ++i) {
    d->holders[i] = new (std::nothrow) HostLockedData();
    if (!d->holders[i] || !d->profiles[i]) continue;
    d->holders[i]->LockString(d->profiles[i]);
    // An empty string passes no profile.
    if (d->holders[i]->length <= 0) continue;
    *bytes[i] = d->holders[i]->data;
    *sizes[i] = static_cast<std::uint32_t>(d->holders[i]->length);
  }
  return true;
}
