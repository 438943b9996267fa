// TarvoniColorProfilesExZVK: the ICC profiles of a colour-management set-up
// as strings of profile bytes (DefInGray, DefInRGB, DefInCMYK,
// DeviceProfile, SoftProof). The strings are held in the instance data and
// given back when the object goes.
#include <cstddef>

#include "classes/class_records.h"
#include "classes/colour_profile_records.h"
#include "classes/record_fields.h"
#include "host/host_entries.h"

namespace {

void ReleaseProfiles(HostObject self) {
  if (ColorProfilesExData* d = HostColorProfilesEx(self))
    for (HostString& s : d->profiles) ReleaseField(s);
}

void DoNothing(HostObject) {}

OMBRpropertyDefinition gProperties[] = {
    FieldProperty("DefInGray", "String", offsetof(ColorProfilesExData, profiles) + 0 * sizeof(HostString)),
    FieldProperty("DefInRGB", "String", offsetof(ColorProfilesExData, profiles) + 1 * sizeof(HostString)),
    FieldProperty("DefInCMYK", "String", offsetof(ColorProfilesExData, profiles) + 2 * sizeof(HostString)),
    FieldProperty("DeviceProfile", "String", offsetof(ColorProfilesExData, profiles) + 3 * sizeof(HostString)),
    FieldProperty("SoftProof", "String", offsetof(ColorProfilesExData, profiles) + 4 * sizeof(HostString)),
};

OMBRmethodDefinition gMethods[] = {RecordConstructorRow(EntryFunction(&DoNothing))};

}  // namespace

OMBRclassDefinition TarvoniColorProfilesExZVKClass = [] {
  OMBRclassDefinition d = MakeClassDefinition("TarvoniColorProfilesExZVK", sizeof(ColorProfilesExData));
  d.destructor = EntryFunction(&ReleaseProfiles);
  d.properties = gProperties;
  d.propertyCount = CountOf(gProperties);
  d.methods = gMethods;
  d.methodCount = CountOf(gMethods);
  return d;
}();

ColorProfilesExData* HostColorProfilesEx(HostObject object) {
  return RecordData<ColorProfilesExData>(object, TarvoniColorProfilesExZVKClass);
}
