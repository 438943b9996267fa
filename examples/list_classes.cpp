// Loads the PDF plug-in into the simulated host, as a host application
// would at start-up, and lists the classes it registered.
#include <cstdio>
#include <string>

#include "simhost/runtime.h"

int main(int argc, char** argv) {
  simhost::Runtime host;
  if (argc > 1) host.SetVersion(std::stod(argv[1]));
  std::string error;
  if (!host.LoadPlugin(TARVONI_PLUGIN_PATH, &error)) {
    std::fprintf(stderr, "cannot load the plug-in: %s\n", error.c_str());
    return 1;
  }
  std::printf("host version %.3f, plug-in interface version %d, %zu classes:\n", host.Version(),
              host.AnnouncedInterfaceVersion(), host.Classes().size());
  for (const simhost::ClassInfo* c : host.Classes()) {
    std::printf("  %-36s data %4ld bytes, %3zu methods, %2zu events, %4zu constants, %2zu shared methods%s%s\n",
                c->name.c_str(), static_cast<long>(c->dataSize), c->methods.size(), c->events.size(),
                c->constants.size(), c->sharedMethods.size(), c->superName.empty() ? "" : ", inherits ",
                c->superName.c_str());
  }
  return 0;
}
