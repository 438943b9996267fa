#pragma once
// A simulated host bound to the plug-in layer linked into the test program,
// with chosen record classes registered, so that converters can be fed
// engine records made by the test.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <variant>

#include "classes/records/fonts/font_records.h"
#include "host/class_registration.h"
#include "host/host_entries.h"
#include "host/plugin_state.h"
#include "simhost/runtime.h"

class RecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::ResetEntryCells();
    PluginResolver = simhost::Runtime::Resolver();
    rt.SetVersion(2019.0);
    HostVersion = 2019.0;
    PluginInterfaceVersion = InterfaceVersionFor(2019.0);
  }
  void TearDown() override {
    for (simhost::Object* o : made_) rt.Unlock(o);
    // No document object is destroyed here to empty the plug-in's caches of
    // the font and font information converted last: they are given back here.
    ForgetFont();
    ForgetFontInfo();
    for (const std::string& problem : rt.UnbalancedLocks()) ADD_FAILURE() << problem;
    host::ResetEntryCells();
    PluginResolver = nullptr;
  }
  void Register(std::initializer_list<OMBRclassDefinition*> classes) {
    for (OMBRclassDefinition* c : classes) OMBRRegisterClass(c);
  }
  // Keeps an object made by a converter until the end of the test.
  simhost::Object* Keep(HostObject object) {
    auto* o = reinterpret_cast<simhost::Object*>(object);
    if (o) made_.push_back(o);
    return o;
  }

  std::int64_t Int(simhost::Object* o, const char* name) {
    const simhost::Value v = rt.GetProperty(o, name);
    if (auto b = std::get_if<bool>(&v)) return *b;
    auto i = std::get_if<std::int64_t>(&v);
    return i ? *i : -999999;
  }
  double Real(simhost::Object* o, const char* name) {
    const simhost::Value v = rt.GetProperty(o, name);
    auto d = std::get_if<double>(&v);
    return d ? *d : -999999.0;
  }
  // The text of a string property in UTF-8; "<nil>" for nil.
  std::string Text(simhost::Object* o, const char* name, std::uint32_t as = 0x08000100) {
    const simhost::Value v = rt.GetProperty(o, name);
    auto s = std::get_if<simhost::String*>(&v);
    if (!s || !*s) return "<nil>";
    std::string text = as == 0xFFFF ? simhost::Runtime::Bytes(*s) : rt.Convert(*s, as);
    rt.Unlock(*s);
    return text;
  }
  // An object property, its reference given back at once.
  simhost::Object* ObjectOf(simhost::Object* o, const char* name) {
    const simhost::Value v = rt.GetProperty(o, name);
    auto p = std::get_if<simhost::Object*>(&v);
    if (!p || !*p) return nullptr;
    rt.Unlock(*p);
    return *p;
  }
  // Sets a string property from UTF-8 text and reads it back.
  std::string StringRoundTrip(simhost::Object* o, const char* name, const std::string& text) {
    simhost::String* s = rt.NewString(text, 0x08000100);
    const bool set = rt.SetProperty(o, name, s);
    rt.Unlock(s);
    return set ? Text(o, name) : "<not set>";
  }

  simhost::Runtime rt;

 private:
  std::vector<simhost::Object*> made_;
};
