// TarvoniColorProfilesExZVK: the ICC profiles of a colour-management set-up
// as strings of profile bytes. The strings are held in the instance data in
// the order of the engine's record (DefInGray, DefInRGB, DefInCMYK,
// DeviceProfile, SoftProof) and given back when the object goes; the host
// lists them in the order of the file-based class.
#include <cstddef>

#include "classes/class_records.h"
#include "classes/records/colour/colour_profile_records.h"
#include "classes/record_fields.h"
#include "host/host_entries.h"

namespace {

void ReleaseProfiles(HostObject self) {
  if (ColorProfilesExData* d = HostColorProfilesEx(self))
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
