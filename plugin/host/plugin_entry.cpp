// The plug-in's only exported function: the host calls it once after
// loading the file, with its resolver of entry points.
#include "host/class_registration.h"
#include "host/plugin_state.h"

extern "C" __attribute__((visibility("default"))) void OMBRPluginMain(HostResolver resolver) {
  PluginResolver = resolver;
  if (!resolver) return;
  if (auto getVersion = reinterpret_cast<double (*)()>(resolver("OMBRGetZJVersion")))
    HostVersion = getVersion();
  PluginInterfaceVersion = InterfaceVersionFor(HostVersion);
  // A host without the announcement entry still gets the records, in the
  // layout its version calls for.
  if (auto announce = reinterpret_cast<void (*)(int)>(resolver("RegisterPluginVersion")))
    announce(PluginInterfaceVersion);
  RegisterPluginClasses();
}
