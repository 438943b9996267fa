#pragma once
// The instance data of TarvoniColorProfilesExZVK.

#include "host/host_types.h"

// Whole ICC profiles as host strings, in the order DefInGray, DefInRGB,
// DefInCMYK, DeviceProfile, SoftProof; nil when not given.
struct ColorProfilesExData {
  HostString profiles[5];
};

// The instance data of a profiles object; null for nil.
ColorProfilesExData* HostColorProfilesEx(HostObject object);
