#include <cstddef>

extern "C" {
typedef void* (*OMBRResolver)(const char* name);

__attribute__((visibility("default"))) void OMBRPluginMain(OMBRResolver resolver) {
  (void)resolver;
}
}
