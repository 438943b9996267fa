// The host entry layer: lazily resolved cells, missing-entry defaults,
// fallback names and the two-step element procedures.
#include <gtest/gtest.h>

#include <string>

#include "host_fixture.h"

namespace host_entries_test {

namespace {

// Adds no TearDown check of its own, so tests that make host objects call ExpectBalanced
// themselves.
class HostEntries : public HostFixture {};

// Callers rely on these values when an entry is absent. Most are 0, null or false, but a task
// registration gives -1 and a picture type gives 2.
TEST_F(HostEntries, AHostWithoutEntriesGetsTheFixedDefaults) {
  rt.HideAllEntries(true);
  // The outputs start with recognizable values, so that a write by a failing call would be noticed
  // at the end.
  std::int32_t i = 7;
  double d = 1.5;
  bool b = true;
  HostString s = nullptr;
  EXPECT_EQ(host::PluginRegisterBackgroundTask(+[](void*) {}, 1, nullptr), -1);
  EXPECT_EQ(host::PluginPictureGetType(nullptr), 2);
  EXPECT_EQ(host::PluginNewInstance("RuntimeException"), nullptr);
  EXPECT_EQ(host::pluginObjectType("Application"), nullptr);
  EXPECT_FALSE(host::RuntimeObjectIsa(nullptr, nullptr));
  EXPECT_FALSE(host::OMBRGetPropValueInteger(nullptr, "Width", &i));
  EXPECT_FALSE(host::OMBRGetPropValueDouble(nullptr, "Width", &d));
  EXPECT_FALSE(host::OMBRGetPropValueBool(nullptr, "Visible", &b));
  EXPECT_FALSE(host::OMBRSetPropValueInteger(nullptr, "Width", 1));
  EXPECT_FALSE(host::PluginGetStringData(nullptr, 0, nullptr));
  EXPECT_EQ(host::OMBRGetStringEncoding(nullptr), 0u);
  EXPECT_EQ(host::OMBRBuildString("x", 1), nullptr);
  // Without the entry the bound is 0, which is also the bound of an array with one element; an
  // empty array has -1.
  EXPECT_EQ(host::RuntimeUBound(nullptr), 0);
  EXPECT_EQ(host::RuntimeArrayCreateSingleDimBoundedArray(0, 3), nullptr);
  EXPECT_EQ(host::PluginIntegerArrayGetProc(nullptr, 0, &i), 0);
  EXPECT_EQ(host::newPicture(1, 1, 32), nullptr);
  EXPECT_FALSE(host::OMBRLockPictureDescription(nullptr, nullptr, 10));
  EXPECT_EQ(host::newMemoryBlock(4), nullptr);
  EXPECT_EQ(host::memoryBlockGetSize(nullptr), 0);
  EXPECT_EQ(host::OMBRpathFromFolderItem(nullptr), nullptr);
  EXPECT_EQ(host::IntegerToVariant(1), nullptr);
  EXPECT_FALSE(host::OMBRinRuntime());
  EXPECT_EQ(host::StringGetCString(s, nullptr), nullptr);
  // These calls return nothing, so the check is that they come back at all when their entries are
  // absent.
  host::OMBRLockObject(nullptr);
  host::OMBRYieldToZJ();
  host::RuntimeRaiseException(nullptr);
  EXPECT_EQ(i, 7);  // outputs stay untouched
  EXPECT_EQ(d, 1.5);
  EXPECT_EQ(rt.YieldCount(), 0);
}

// A failed lookup must not be remembered, or an entry that appears later would never be used. A
// successful one is kept.
TEST_F(HostEntries, AnEntryTheHostAddsLaterIsPickedUpOnTheNextCall) {
  rt.HideEntry("OMBRYieldToZJ");
  host::OMBRYieldToZJ();
  EXPECT_EQ(rt.YieldCount(), 0);
  rt.ShowEntry("OMBRYieldToZJ");
  host::OMBRYieldToZJ();
  host::OMBRYieldToZJ();
  // Three calls were made, but the first found no entry and did not reach the host.
  EXPECT_EQ(rt.YieldCount(), 2);
  // Asked twice: once missing, once found; then served from the cell.
  EXPECT_EQ(rt.LookupCount("OMBRYieldToZJ"), 2);
}

TEST_F(HostEntries, PropertyCallsFallBackToTheOlderNames) {
  rt.HideEntry("OMBRGetPropValueInteger");
  rt.HideEntry("OMBRSetPropValueInteger");
  simhost::Object* e = rt.NewInstance("RuntimeException");
  // The older setter writes 42 and the older getter reads it back below, so both fallbacks are
  // covered by one value.
  EXPECT_TRUE(host::OMBRSetPropValueInteger(Obj(e), "ErrorNumber", 42));
  std::int32_t value = 0;
  EXPECT_TRUE(host::OMBRGetPropValueInteger(Obj(e), "ErrorNumber", &value));
  EXPECT_EQ(value, 42);
  // The older name was looked up once for the successful read.
  EXPECT_EQ(rt.LookupCount("OMBRGetPropValueInt"), 1);
  // Here the entry exists and the property does not; the refusal comes back as false.
  EXPECT_FALSE(host::OMBRGetPropValueInteger(Obj(e), "NoSuchProperty", &value));
  // The host has no Color entries at all: they go to the Int entries.
  EXPECT_TRUE(host::OMBRSetPropValueColor(Obj(e), "ErrorNumber", 0x00FF00));
  std::int32_t color = 0;
  EXPECT_TRUE(host::OMBRGetPropValueColor(Obj(e), "ErrorNumber", &color));
  EXPECT_EQ(color, 0x00FF00);
  rt.Unlock(e);
  ExpectBalanced();
}

TEST_F(HostEntries, BooleanPropertiesAreReadThroughAOneByteCell) {
  simhost::Object* picture = rt.NewPicture(2, 2, true);
  // Starts as false so that the true below can only come from the call.
  bool alpha = false;
  EXPECT_TRUE(host::OMBRGetPropValueBool(Obj(picture), "HasAlphaChannel", &alpha));
  EXPECT_TRUE(alpha);
  rt.Unlock(picture);
}

TEST_F(HostEntries, ElementProceduresFallBackToTheGenericEntries) {
  // Upper bound 1 means two elements. Inserting at index 1 puts 55 there and raises the bound to
  // 2.
  simhost::Object* array = rt.NewArray(simhost::arraytype::kInteger, 1);
  rt.HideEntry("PluginIntegerArrayInsertProc");
  rt.HideEntry("PluginIntegerArrayGetProc");
  // The procedures report success as 1; a call that could not be carried out returns 0.
  EXPECT_EQ(host::PluginIntegerArrayInsertProc(Obj(array), 1, 55), 1);
  std::int32_t value = 0;
  EXPECT_EQ(host::PluginIntegerArrayGetProc(Obj(array), 1, &value), 1);
  EXPECT_EQ(value, 55);
  EXPECT_EQ(rt.UBound(array), 2);
  rt.Unlock(array);
}

TEST_F(HostEntries, AGetProcedureWithoutAnOperationLeavesTheOutputUnchanged) {
  // The simulated host has no operation for objects that are not arrays.
  simhost::Object* notAnArray = rt.NewMemoryBlock(4);
  std::int32_t value = 99;
  EXPECT_EQ(host::PluginIntegerArrayGetProc(Obj(notAnArray), 0, &value), 0);
  EXPECT_EQ(value, 99);
  double d = 2.5;
  EXPECT_EQ(host::PluginDoubleArrayGetProc(Obj(notAnArray), 0, &d), 0);
  EXPECT_EQ(d, 2.5);
  rt.Unlock(notAnArray);
}

// A null class reference is answered before any lookup, which the count of 0 proves. The second
// half makes a real instance to show that the normal road still works.
TEST_F(HostEntries, CreateInstanceOfNothingAsksNoHost) {
  EXPECT_EQ(host::CreateInstance(nullptr), nullptr);
  EXPECT_EQ(rt.LookupCount("CreateInstance"), 0);
  void* ref = host::pluginObjectType("OutOfBoundsException");
  ASSERT_NE(ref, nullptr);
  HostObject made = host::CreateInstance(ref);
  // OutOfBoundsException derives from RuntimeException, so the new object also counts as one.
  EXPECT_TRUE(host::RuntimeObjectIsa(made, host::pluginObjectType("RuntimeException")));
  host::OMBRUnlockObject(made);
  ExpectBalanced();
}

// LenB is looked up once per binding, also when the host has none; the
// byte length is stored only when the host has it.
TEST_F(HostEntries, StringGetCStringLooksUpLenBOnce) {
  static const char* const kLenB = "LenB( s as string ) as integer";
  // Both variables are static because the replacement below must be a plain function pointer, and
  // a lambda that captures locals cannot become one.
  static void* (*load)(void*, const char*) = nullptr;
  static int asks = 0;
  // The original entry is fetched before it is replaced, so that the replacement can pass each
  // request on.
  load = reinterpret_cast<void* (*)(void*, const char*)>(rt.Resolve("OMBRLoadGlobalMethod"));
  asks = 0;
  rt.DefineEntry("OMBRLoadGlobalMethod", reinterpret_cast<void*>(+[](void* module, const char* declaration) {
                   if (declaration && std::string(declaration) == kLenB) ++asks;
                   return load(module, declaration);
                 }));
  // Kept so that the method can be defined again in the second pass, after the first pass has
  // removed it.
  void* lenB = rt.ObjectMethod(nullptr, kLenB);
  ASSERT_TRUE(lenB);
  simhost::String* s = rt.NewString("abc", 0x0600);
  for (bool hostHasLenB : {false, true}) {
    if (hostHasLenB) rt.DefineObjectMethod(kLenB, lenB);
    else rt.UndefineObjectMethod(kLenB);
    // Binding again starts without a remembered lookup. The counter is cleared afterwards, so
    // requests made during the binding are not counted.
    Bind(2019.0);
    asks = 0;
    // Stays at -1 in the pass without LenB and becomes 3 in the pass that has it.
    std::int64_t length = -1;
    EXPECT_STREQ(host::StringGetCString(Str(s), &length), "abc");
    EXPECT_STREQ(host::StringGetCString(Str(s), &length), "abc");
    EXPECT_EQ(asks, 1) << hostHasLenB;
    EXPECT_EQ(length, hostHasLenB ? 3 : -1);
  }
  rt.Unlock(s);
  ExpectBalanced();
}

TEST_F(HostEntries, BackgroundTasksRunWhenTheHostYields) {
  static int runs = 0;
  runs = 0;
  // The task gets the address of the counter as its data and adds one for each run.
  HostWord id = host::PluginRegisterBackgroundTask(+[](void* data) { ++*static_cast<int*>(data); }, 1, &runs);
  EXPECT_GT(id, 0);
  host::OMBRYieldToZJ();
  // One run comes from the yield and one from this call, which makes 2. Once the task is
  // unregistered, a further call must leave the counter there.
  rt.RunBackgroundTasks();
  EXPECT_EQ(runs, 2);
  host::PluginUnregisterBackgroundTask(id);
  rt.RunBackgroundTasks();
  EXPECT_EQ(runs, 2);
}

}  // namespace

}  // namespace host_entries_test
