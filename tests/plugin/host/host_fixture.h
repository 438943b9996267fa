#pragma once
// A simulated host bound to the plug-in layer linked into the test program.

#include <gtest/gtest.h>

#include "host/host_entries.h"
#include "host/plugin_state.h"
#include "simhost/runtime.h"

class HostFixture : public ::testing::Test {
 protected:
  void SetUp() override { Bind(2019.0); }
  void TearDown() override {
    host::ResetEntryCells();
    PluginResolver = nullptr;
  }
  // Binds the plug-in layer to a fresh view of the host at a version.
  void Bind(double version) {
    host::ResetEntryCells();
    PluginResolver = simhost::Runtime::Resolver();
    rt.SetVersion(version);
    HostVersion = version;
    PluginInterfaceVersion = InterfaceVersionFor(version);
  }
  HostObject Obj(simhost::Object* o) { return reinterpret_cast<HostObject>(o); }
  HostString Str(simhost::String* s) { return reinterpret_cast<HostString>(s); }
  simhost::Object* Sim(HostObject o) { return reinterpret_cast<simhost::Object*>(o); }
  simhost::String* Sim(HostString s) { return reinterpret_cast<simhost::String*>(s); }
  void ExpectBalanced() {
    for (const auto& problem : rt.UnbalancedLocks()) ADD_FAILURE() << problem;
  }

  simhost::Runtime rt;
};
