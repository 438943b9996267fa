// The host glue against a resolver whose entries the tests switch on and
// off: lazy binding, defaults for missing entries, argument passing.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "shell/sdk/host_glue.h"
#include "shell/shell_class.h"

namespace shell_glue_test {

namespace {

// The resolver answers from this table. It outlives each test and entries are only ever added, so
// a test that needs an entry to be missing has to ask for it before adding it.
std::map<std::string, void*> gEntries;
std::map<std::string, int> gAsked;
double gVersion = 2013.04;
long gAnnouncedVersion = 0;
std::vector<std::string> gRegistered;
std::vector<OMBRword> gRegisteredFlags;
void* gLastMethods = nullptr;

// Misses are counted as well as hits, which lets a test tell a cached answer from a repeated
// question. The lookup uses find, so asking for an unknown name leaves no null entry behind.
void* Resolver(const char* name) {
  ++gAsked[name];
  auto it = gEntries.find(name);
  return it == gEntries.end() ? nullptr : it->second;
}

double Version() { return gVersion; }
void Announce(long v) { gAnnouncedVersion = v; }
// Name and flags are copied, but of the method table only the address from the latest registration
// is kept. That address shows whether the glue passed the caller's table or a converted one.
void Register(OMBRclassDefinition* c) {
  gRegistered.push_back(c->name);
  gRegisteredFlags.push_back(c->flags);
  gLastMethods = c->methods;
}
long RegisterTask(OMBRBackgroundTaskProc, long, void*) { return 42; }

// Per-array procedures record how they were called.
std::vector<long> gCall;
// Value comes first here and index first in InsertProc. Both record their arguments as received,
// so a swapped call would show {3, -5} where {-5, 3} is expected.
void SetProc(OMBRarrayStruct*, int32_t value, long index) { gCall = {value, index}; }
int32_t GetProc(OMBRarrayStruct*, long index) { return static_cast<int32_t>(index * 10 - 1); }
void InsertProc(OMBRarrayStruct*, long index, int32_t value) { gCall = {index, value}; }
// The array entries work in two steps: the host entry gets the array and answers with a procedure,
// and that procedure then handles the single element.
void* SetEntry(OMBRarrayStruct*) { return reinterpret_cast<void*>(SetProc); }
void* GetEntry(OMBRarrayStruct*) { return reinterpret_cast<void*>(GetProc); }
void* InsertEntry(OMBRarrayStruct*) { return reinterpret_cast<void*>(InsertProc); }

// Hands the reference back as a pointer, so the caller can see which number the glue took from the
// event record.
void* GetEventInstanceEntry(OMBRobjectStruct*, OMBRword reference) {
  return reinterpret_cast<void*>(reference);
}

class ShellGlue : public ::testing::Test {
 protected:
  // Runs once, before the first test. The entries must be in the table before OMBRPluginMain,
  // which announces the version and registers the classes through them.
  static void SetUpTestSuite() {
    gEntries["OMBRGetZJVersion"] = reinterpret_cast<void*>(Version);
    gEntries["RegisterPluginVersion"] = reinterpret_cast<void*>(Announce);
    gEntries["PluginRegisterClass"] = reinterpret_cast<void*>(Register);
    OMBRPluginMain(Resolver);
  }
};

}  // namespace

TEST_F(ShellGlue, EntryAnnouncesVersion9AndRegistersTheThreeClasses) {
  EXPECT_EQ(gAnnouncedVersion, 9);
  EXPECT_EQ(gRegistered, (std::vector<std::string>{"ShellNotRunningException",
                                                   "ShellNotAvailableException", "Shell"}));
  // Bit 4 is the one SetClassConsoleSafe sets, as ClassFlagsAndData shows with 0x100 becoming
  // 0x104.
  for (OMBRword flags : gRegisteredFlags) EXPECT_EQ(flags & 4, 4);
  EXPECT_EQ(ShellClass.version, 9);
  EXPECT_EQ(ShellClass.propertyCount, 8);
  EXPECT_EQ(ShellClass.methodCount, 7);
  EXPECT_EQ(ShellClass.eventCount, 2);
  EXPECT_STREQ(ShellClass.methods[6].declaration, "Poll");
  EXPECT_STREQ(ShellClass.events[1].declaration, "Completed()");
  EXPECT_STREQ(ShellNotRunningException.superName, "RuntimeException");
  EXPECT_EQ(ShellNotRunningException.dataSize, 0);
  EXPECT_EQ(gAsked["OMBRGetZJVersion"], 1) << "version must be resolved once and cached";
}

TEST_F(ShellGlue, MissingBackgroundTaskEntryAnswersMinusOneAndIsAskedAgain) {
  // Counts are relative to this start. Two misses ask twice (before + 2), the first hit asks a
  // third time, and the fourth call uses the cached entry, so the count stays at before + 3.
  const int before = gAsked["PluginRegisterBackgroundTask"];
  EXPECT_EQ(OMBRRegisterBackgroundTask(nullptr, 1, nullptr), -1);
  EXPECT_EQ(OMBRRegisterBackgroundTask(nullptr, 1, nullptr), -1);
  EXPECT_EQ(gAsked["PluginRegisterBackgroundTask"], before + 2);
  gEntries["PluginRegisterBackgroundTask"] = reinterpret_cast<void*>(RegisterTask);
  EXPECT_EQ(OMBRRegisterBackgroundTask(nullptr, 1, nullptr), 42);
  EXPECT_EQ(OMBRRegisterBackgroundTask(nullptr, 1, nullptr), 42);
  EXPECT_EQ(gAsked["PluginRegisterBackgroundTask"], before + 3);
}

TEST_F(ShellGlue, MissingEntriesAnswerTheirDefaults) {
  EXPECT_EQ(OMBRBuildString("x", 1), nullptr);
  EXPECT_EQ(OMBRinRuntime(), 0);
  EXPECT_EQ(OMBRGetArrayUBound(nullptr), 0);
  unsigned char b = 7;
  EXPECT_EQ(OMBRGetPropValue(nullptr, "p", &b), 0);
  OMBRstringStruct s{};
  OMBRInterpretConstantValue(&s);  // no host entry and no lock entry: no crash
  // The same pointer comes back even though nothing could be interpreted.
  EXPECT_EQ(OMBRInterpretConstantValue(&s), &s);
  OMBRevent e{"E()", 5};
  EXPECT_EQ(OMBRGetEventInstance(nullptr, &e), nullptr);
  gEntries["GetEventInstance"] = reinterpret_cast<void*>(GetEventInstanceEntry);
  EXPECT_EQ(OMBRGetEventInstance(nullptr, &e), reinterpret_cast<void*>(5));
  EXPECT_EQ(OMBRnewInstance(static_cast<OMBRclassRefStruct*>(nullptr)), nullptr);
}

TEST_F(ShellGlue, OldHostsGetThreeWordMethodRecords) {
  // The function addresses 1 and 2 are only compared, never called.
  OMBRmethodDefinition methods[2] = {{reinterpret_cast<void*>(1), nullptr, "A", 4},
                                     {reinterpret_cast<void*>(2), nullptr, "B", 4}};
  OMBRclassDefinition c{};
  c.name = "Old";
  c.methods = methods;
  c.methodCount = 2;
  // 5.8 and 5.9 lie on either side of the switch between record layouts. The entry is cached but
  // its answer is not, so changing gVersion takes effect at the next registration.
  gVersion = 5.8;
  OMBRRegisterClass(&c);
  auto* old = static_cast<OMBRmethodDefinitionV6*>(gLastMethods);
  // This has to stop the test on failure, because the free below would otherwise be given the
  // array on the stack.
  ASSERT_NE(static_cast<void*>(old), static_cast<void*>(methods));
  // The second record is checked because its position depends on the record size; the first would
  // match at any size.
  EXPECT_EQ(old[1].function, reinterpret_cast<void*>(2));
  EXPECT_STREQ(old[1].declaration, "B");
  std::free(old);

  OMBRclassDefinition current{};
  current.name = "Current";
  current.methods = methods;
  current.methodCount = 2;
  gVersion = 5.9;
  OMBRRegisterClass(&current);
  EXPECT_EQ(gLastMethods, static_cast<void*>(methods));
  // The version is shared by the whole suite, so it goes back to its starting value.
  gVersion = 2013.04;
}

TEST_F(ShellGlue, ArrayFamiliesPassIndexAndValueInTheirOrder) {
  OMBRarrayStruct* array = reinterpret_cast<OMBRarrayStruct*>(&gCall);
  gEntries["RuntimeArrayDirectGetSetProc"] = reinterpret_cast<void*>(SetEntry);
  gEntries["RuntimeArrayDirectGetInsertProc"] = reinterpret_cast<void*>(InsertEntry);
  // A short goes through the 32-bit procedure, and -5 must keep its sign on the way.
  OMBRSetArrayValue(array, 3, static_cast<short>(-5));
  EXPECT_EQ(gCall, (std::vector<long>{-5, 3}));
  OMBRInsertArrayValue(array, 3, static_cast<char>(9));
  EXPECT_EQ(gCall, (std::vector<long>{3, 9}));

  short out = 0;
  OMBRGetArrayValue(array, 2, &out);  // family entry still missing
  EXPECT_EQ(out, 0);
  gEntries["RuntimeArrayDirectGetGetProc"] = reinterpret_cast<void*>(GetEntry);
  OMBRGetArrayValue(array, 2, &out);
  // GetProc answers index * 10 - 1, so index 2 gives 19.
  EXPECT_EQ(out, 19);
  OMBRGetArrayValue(array, 2, static_cast<short*>(nullptr));
}

TEST_F(ShellGlue, HostStringViews) {
  size_t length = 99;
  EXPECT_EQ(OMBRGetStringContents(nullptr, &length), nullptr);
  // The 99 set above is still there: a null string leaves the length untouched.
  EXPECT_EQ(length, 99u);
  EXPECT_STREQ(OMBRstringStruct::CString(nullptr), "");
  EXPECT_EQ(OMBRstringStruct::PString(nullptr)[0], 0);
  EXPECT_EQ(OMBRstringStruct::Length(nullptr), 0u);
  // The buffer holds a length byte, the characters and a closing zero. The C view therefore starts
  // at the second byte and the P view at the first.
  unsigned char buffer[] = {3, 'a', 'b', 'c', 0};
  OMBRstringStruct s{};
  s.buffer = buffer;
  s.length = 3;
  EXPECT_STREQ(OMBRGetStringContents(&s, &length), "abc");
  EXPECT_EQ(length, 3u);
  EXPECT_EQ(OMBRstringStruct::PString(&s), buffer);
}

TEST_F(ShellGlue, ClassFlagsAndData) {
  OMBRclassDefinition c{};
  c.flags = 8;
  SetClassWebOnly(&c);
  // Bit 8 is gone and 0x100 is set, so the web flag replaces the earlier one, while the console
  // flag below is added to it.
  EXPECT_EQ(c.flags, 0x100);
  SetClassConsoleSafe(&c);
  EXPECT_EQ(c.flags, 0x104);
  c.dataOffset = 24;
  char object[64];
  EXPECT_EQ(OMBRGetClassData(reinterpret_cast<OMBRobjectStruct*>(object), &c), object + 24);
}

}  // namespace shell_glue_test
