#pragma once
// Process-wide values set once when the host loads the plug-in.

#include <cstdint>

using HostResolver = void* (*)(const char* name);

// The host's version number (such as 2013.04); 0 when the host does not say.
extern double HostVersion;
// The plug-in interface version agreed with the host: 9 to 13.
extern std::int32_t PluginInterfaceVersion;
// The host's resolver of entry points by name.
extern HostResolver PluginResolver;

// The interface version for a host version.
std::int32_t InterfaceVersionFor(double hostVersion);
