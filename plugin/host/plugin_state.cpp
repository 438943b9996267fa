/*
 * Keeps shared host state and maps a host version to an interface number, highest threshold first;
 * version 0 gives 9.
 */
#include "host/plugin_state.h"

double HostVersion = 0;
std::int32_t PluginInterfaceVersion = 9;
HostResolver PluginResolver = nullptr;

std::int32_t InterfaceVersionFor(double hostVersion) {
  // Compared as doubles: 2013.035 is below 2013.04 and above 2013.03.
  if (hostVersion >= 2013.04) return 13;
  if (hostVersion >= 2013.03) return 12;
  if (hostVersion >= 2013) return 11;
  if (hostVersion >= 2012) return 10;
  return 9;
}
