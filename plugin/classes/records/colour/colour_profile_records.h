#pragma once
// The instance data of TarvoniColorProfilesZVK and TarvoniColorProfilesExZVK,
// and the conversions of the colour-profile and output-intent records.

#include "host/host_types.h"
#include "tarvoni/colour/drv_color_management.h"
#include "tarvoni/api/pdf_colorspace_types.h"

class FolderItemPath;
struct HostLockedData;

// Whole ICC profiles as host strings, in the order DefInGray, DefInRGB,
// DefInCMYK, DeviceProfile, SoftProof; nil when not given. Then the holders
// that keep the strings of the last conversion locked (the engine's record
// points into them) until the next conversion or the end of the object.
struct ColorProfilesExData {
  HostString profiles[5];
  HostLockedData* holders[5];
};

// ICC profile files in the same order, and the path holders of the last
// conversion (the engine reads the paths while the object lives).
struct ColorProfilesData {
  enum : int { kDefInGray, kDefInRGB, kDefInCMYK, kDeviceProfile, kSoftProof, kCount };
  HostFolderItem files[kCount];
  FolderItemPath* paths[kCount];
};

// The instance data of a profiles object; null for nil.
ColorProfilesExData* HostColorProfilesEx(HostObject object);
ColorProfilesData* HostColorProfiles(HostObject object);

// Fills the engine's profiles record with the 8-bit paths of the object's
// files (null for files not given). The paths of an earlier conversion are
// given back first. False for a nil object or record.
bool ColorProfilesToEngine(HostObject object, Tarvoni::TPDFColorProfiles* record);

// Fills the engine's profiles record with the bytes and sizes of the
// object's strings (nil and empty strings give no profile). The strings of an
// earlier conversion are given back first. False for a nil object or record.
bool ColorProfilesExToEngine(HostObject object, Tarvoni::TPDFColorProfilesEx* record);

// A new TarvoniOutputIntentZVK from the record (the UTF-16 form of each text
// when there is one); null for a null record.
HostObject MakeHostOutputIntent(const Tarvoni::TPDFOutputIntent* record);
