// The simulated host on its own: class records, objects, methods,
// properties, events, strings, background tasks and reference counts.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "simhost/runtime.h"

namespace runtime_test {

namespace {

using simhost::Object;
using simhost::Runtime;
using simhost::Word;

// A small class of a pretend plug-in, as records of pointer-sized words.
Word gRecord[29];
// Count has -1 in both accessor slots and is read straight from the instance data; Twice puts its
// getter and setter there.
Word gProperties[2][12];
Word gMethods[2][6];
Word gShared[1][6];
Word gEvents[1][4];
int gDestroyed = 0;

// Finds the instance data through gRecord[4], which registration fills with the offset inside the
// object. Before RegisterClass has run the word is zero and this would point at the object's own
// header.
std::int32_t* Count(Object* self) {
  return reinterpret_cast<std::int32_t*>(reinterpret_cast<char*>(self) + gRecord[4]);
}
void Construct(Object* self) { *Count(self) = 10; }
void Destroy(Object*) { ++gDestroyed; }
// Changes the count, then raises the Changed event by hand: the token that registration wrote into
// gEvents[0][1] is exchanged for a handler address, which is null while nothing is attached. The
// handler sees the count after the addition.
std::int32_t Add(Object* self, std::int32_t n) {
  *Count(self) += n;
  if (auto handler = reinterpret_cast<void (*)(Object*, std::int32_t)>(
          Runtime::Current()->EventHandler(self, gEvents[0][1])))
    handler(self, *Count(self));
  return *Count(self);
}
// The new string carries a lock that passes to the caller, who must unlock it or it shows up in
// UnbalancedLocks.
simhost::String* Name(Object*) { return Runtime::Current()->NewString("thing", simhost::encoding::kUTF8); }
std::int32_t Twice(Object* self, Word) { return 2 * *Count(self); }
// Integer division drops the odd unit: setting 51 stores 25, and Twice then reads 50.
void SetTwice(Object* self, Word, std::int32_t value) { *Count(self) = value / 2; }
std::int32_t Version() { return 7; }

template <class F>
Word Fn(F* f) {
  return reinterpret_cast<Word>(f);
}
Word Text(const char* t) { return reinterpret_cast<Word>(t); }

// Rebuilds the record and its tables from scratch, since registration writes into them (the data
// offset, the event tokens). The local tables are copied into globals because the record keeps
// plain addresses, which must stay valid after this function returns. Each table address is
// followed by its entry count: words 7 and 8 for properties, 9 and 10 for methods, 11 and 12 for
// events, 23 and 24 for shared methods. A count must change together with its table.
void FillRecord(int interfaceVersion) {
  std::memset(gRecord, 0, sizeof gRecord);
  Word props[2][12] = {{0, Text("Count"), Text("Integer"), 6, -1, -1, 0},
                       {0, Text("Twice"), Text("Integer"), 6, Fn(&Twice), Fn(&SetTwice), 0}};
  Word methods[2][6] = {{Fn(&Add), 0, Text("Add(n as integer) as integer"), 4},
                        {Fn(&Name), 0, Text("Name as String"), 4}};
  std::memcpy(gProperties, props, sizeof props);
  std::memcpy(gMethods, methods, sizeof methods);
  Word shared[1][6] = {{Fn(&Version), 0, Text("Version as integer"), 4}};
  std::memcpy(gShared, shared, sizeof shared);
  gEvents[0][0] = Text("Changed(n as integer)");
  gEvents[0][1] = 0;
  gRecord[0] = interfaceVersion;
  gRecord[1] = Text("ThingZVK");
  gRecord[3] = 16;
  gRecord[5] = Fn(&Construct);
  gRecord[6] = Fn(&Destroy);
  gRecord[7] = reinterpret_cast<Word>(gProperties);
  gRecord[8] = 2;
  gRecord[9] = reinterpret_cast<Word>(gMethods);
  gRecord[10] = 2;
  gRecord[11] = reinterpret_cast<Word>(gEvents);
  gRecord[12] = 1;
  gRecord[20] = 4;
  gRecord[23] = reinterpret_cast<Word>(gShared);
  gRecord[24] = 1;
}

// Gives each test its own runtime with ThingZVK registered from a freshly filled record, so locks,
// handlers and pending errors do not carry over from one test to the next.
class SimHost : public ::testing::Test {
 protected:
  void SetUp() override {
    FillRecord(13);
    rt.RegisterClass(gRecord);
    gDestroyed = 0;
  }
  Runtime rt;
};

TEST_F(SimHost, ObjectsRunConstructorsMethodsAndDestructors) {
  // The new object holds one lock, owned by the test. Unlocking it below drops the count to zero,
  // which runs Destroy.
  Object* thing = rt.NewInstance("ThingZVK");
  ASSERT_TRUE(thing);
  EXPECT_EQ(gRecord[4], Word(simhost::kInstanceDataOffset));
  EXPECT_EQ(*static_cast<std::int32_t*>(rt.InstanceData(thing, "ThingZVK")), 10);
  // Construct left 10 in the count, so adding 5 answers 15.
  EXPECT_EQ(rt.Call<std::int32_t>(thing, "Add(n as integer) as integer", 5), 15);
  EXPECT_EQ(rt.Call<std::int32_t>(thing, "add", 1), 16);  // by name when unique
  simhost::String* name = rt.Call<simhost::String*>(thing, "Name");
  EXPECT_EQ(Runtime::Bytes(name), "thing");
  rt.Unlock(name);
  EXPECT_EQ(rt.CallShared<std::int32_t>("ThingZVK", "Version as integer"), 7);
  rt.Unlock(thing);
  EXPECT_EQ(gDestroyed, 1);
  EXPECT_TRUE(rt.UnbalancedLocks().empty());
}

TEST_F(SimHost, PropertiesAreReadDirectlyOrThroughAccessors) {
  Object* thing = rt.NewInstance("ThingZVK");
  EXPECT_EQ(std::get<std::int64_t>(rt.GetProperty(thing, "Count")), 10);
  EXPECT_EQ(std::get<std::int64_t>(rt.GetProperty(thing, "Twice")), 20);
  EXPECT_TRUE(rt.SetProperty(thing, "Twice", simhost::Value(std::int64_t(50))));
  // Setting Twice to 50 stored 25 through SetTwice. The lower-case name shows that property lookup
  // ignores case.
  EXPECT_EQ(std::get<std::int64_t>(rt.GetProperty(thing, "count")), 25);
  EXPECT_TRUE(rt.SetProperty(thing, "Count", simhost::Value(std::int64_t(3))));
  EXPECT_EQ(*Count(thing), 3);
  // Starts as true so that the failed lookup has to clear it.
  bool found = true;
  rt.GetProperty(thing, "Missing", &found);
  EXPECT_FALSE(found);
  rt.Unlock(thing);
}

TEST_F(SimHost, EventsReachTheHandlersATestAttached) {
  // Static, because a lambda converted to a plain function pointer cannot capture a local.
  static std::int32_t seen = 0;
  Object* thing = rt.NewInstance("ThingZVK");
  // Takes the count from 10 to 11 with no handler attached, so seen stays 0; the second call
  // reports 12.
  rt.Call<std::int32_t>(thing, "Add", 1);
  EXPECT_EQ(seen, 0);
  rt.AttachEvent(thing, "Changed", reinterpret_cast<void*>(+[](Object*, std::int32_t n) { seen = n; }));
  rt.Call<std::int32_t>(thing, "Add", 1);
  EXPECT_EQ(seen, 12);
  rt.Unlock(thing);
}

TEST_F(SimHost, InterfaceNineRecordsHaveShortEntries) {
  Runtime other;
  // Interface 9 uses four words per method and two per event, where the interface 13 tables above
  // use six and four. The runtime must pick the stride from record[0]: with the wider event stride
  // it would look for the second event past the end of this table.
  Word record[25] = {};
  Word methods[1][4] = {{Fn(&Version), 0, Text("Short as integer"), 4}};
  Word events[2][2] = {{Text("A()"), 0}, {Text("B()"), 0}};
  record[0] = 9;
  record[1] = Text("OldZVK");
  record[9] = reinterpret_cast<Word>(methods);
  record[10] = 1;
  record[11] = reinterpret_cast<Word>(events);
  record[12] = 2;
  other.RegisterClass(record);
  const simhost::ClassInfo* c = other.FindClass("OldZVK");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->methods[0].declaration, "Short as integer");
  EXPECT_EQ(c->events[1].declaration, "B()");
  // Registration writes each event's token back into the plug-in's own table, and the tokens must
  // differ or two events would share handlers.
  EXPECT_EQ(events[1][1], c->events[1].token);
  EXPECT_NE(events[0][1], events[1][1]);
}

// Overloads that differ only in the kind of one parameter; each answers
// which one ran.
std::int32_t PutBlock(Object*, double, Object*) { return 1; }
std::int32_t PutText(Object*, double, simhost::String*) { return 2; }
std::int32_t PutAddress(Object*, double, std::intptr_t) { return 3; }
std::int32_t PutScaled(Object*, double, double) { return 4; }
std::int32_t PutCount(Object*, double, std::int32_t*) { return 5; }

// Calls Put by its bare name, so the C++ type of each argument is what selects the overload. The
// functions answer 1 to 5, which tells the test which one ran.
TEST_F(SimHost, OverloadsAreChosenByTheKindOfEachArgument) {
  Runtime other;
  Word record[29] = {};
  Word methods[5][6] = {
      {Fn(&PutBlock), 0, Text("Put(x as double, Buffer as memoryblock) as integer"), 4},
      {Fn(&PutText), 0, Text("Put(x as double, Buffer as string) as integer"), 4},
      {Fn(&PutAddress), 0, Text("Put(x as double, BufferAddress as integer) as integer"), 4},
      {Fn(&PutScaled), 0, Text("Put(x as double, Scale as single = 1.0) as integer"), 4},
      {Fn(&PutCount), 0, Text("Put(x as double, byref Count as integer) as integer"), 4}};
  record[0] = 13;
  record[1] = Text("PutZVK");
  record[9] = reinterpret_cast<Word>(methods);
  record[10] = 5;
  other.RegisterClass(record);
  Object* put = other.NewInstance("PutZVK");
  ASSERT_TRUE(put);
  std::int32_t count = 0;
  simhost::String* text = other.NewString("bytes", simhost::encoding::kUTF8);
  Object* block = other.NewMemoryBlock(4);
  EXPECT_EQ(other.Call<std::int32_t>(put, "Put", 1.0, block), 1);
  EXPECT_EQ(other.Call<std::int32_t>(put, "Put", 1.0, text), 2);
  // An address held in an integer never reaches the memory-block overload.
  EXPECT_EQ(other.Call<std::int32_t>(put, "Put", 1.0, reinterpret_cast<std::intptr_t>(&count)), 3);
  EXPECT_EQ(other.Call<std::int32_t>(put, "Put", 1.0, 2.5f), 4);
  // The same address as two calls earlier, but typed as a pointer to an integer, so it goes to the
  // byref parameter.
  EXPECT_EQ(other.Call<std::int32_t>(put, "Put", 1.0, &count), 5);
  // The full declaration still names one overload whatever the arguments.
  EXPECT_EQ(other.Call<std::int32_t>(put, "Put(x as double, Buffer as string) as integer", 1.0, text), 2);
  EXPECT_EQ(other.MethodFunction(put, "Put", true, "ib"), nullptr);
  other.Unlock(block);
  other.Unlock(text);
  other.Unlock(put);
}

// Overloads told apart by an object's class, an array's element type and
// the Color type; each answers which one ran.
int gOverloadRuns = 0;
// The comma expression counts the run and then answers the overload's number. The counter lets a
// test prove that a refused call reached no function at all, which the returned 0 alone would not
// show.
std::int32_t TakeBlock(Object*, Object*) { return ++gOverloadRuns, 1; }
std::int32_t TakeFile(Object*, Object*) { return ++gOverloadRuns, 2; }
std::int32_t TakeDoubles(Object*, Object*) { return ++gOverloadRuns, 3; }
std::int32_t TakeSingles(Object*, Object*) { return ++gOverloadRuns, 4; }
std::int32_t TakeColor(Object*, std::uint32_t) { return ++gOverloadRuns, 5; }
std::int32_t TakeInteger(Object*, std::int32_t) { return ++gOverloadRuns, 6; }
std::int32_t TakeAddress(Object*, double, std::intptr_t) { return ++gOverloadRuns, 7; }
std::int32_t TakeCount(Object*, double, std::int32_t*) { return ++gOverloadRuns, 8; }

class Overloads : public ::testing::Test {
 protected:
  void SetUp() override {
    // Static, as the record stores the table's address; it is initialised once and registered
    // again with the new runtime of each test.
    static Word methods[8][6] = {
        {Fn(&TakeBlock), 0, Text("Take(Buffer as MemoryBlock) as integer"), 4},
        {Fn(&TakeFile), 0, Text("Take(File as FolderItem) as integer"), 4},
        {Fn(&TakeDoubles), 0, Text("Take(values() as double) as integer"), 4},
        {Fn(&TakeSingles), 0, Text("Take(values() as single) as integer"), 4},
        {Fn(&TakeColor), 0, Text("Tint(Value as Color) as integer"), 4},
        {Fn(&TakeInteger), 0, Text("Tint(Value as integer) as integer"), 4},
        {Fn(&TakeAddress), 0, Text("Mark(x as double, Address as Ptr) as integer"), 4},
        {Fn(&TakeCount), 0, Text("Mark(x as double, byref Count as integer) as integer"), 4}};
    record_[0] = 13;
    record_[1] = Text("PickZVK");
    record_[9] = reinterpret_cast<Word>(methods);
    record_[10] = 8;
    rt.RegisterClass(record_);
    pick = rt.NewInstance("PickZVK");
    gOverloadRuns = 0;
  }
  // Releases the fixture's object before checking the locks, so every test here must already have
  // unlocked whatever it created.
  void TearDown() override {
    rt.Unlock(pick);
    EXPECT_TRUE(rt.UnbalancedLocks().empty());
  }
  // The message of the host's error the last call raised, "" when none.
  std::string Refusal() {
    // Taking the exception also clears it, so the next call starts with none pending. An
    // unexpected class name fails the test here, whatever message is compared later.
    auto raised = rt.TakeException();
    if (!raised) return "";
    EXPECT_EQ(raised->className, "TypeMismatchException");
    return raised->message;
  }

  Runtime rt;
  Word record_[29] = {};
  Object* pick = nullptr;
};

// All four arguments are Object* to the compiler. The runtime therefore has to look at the object
// itself, its class or its array element type, to choose between the Take overloads.
TEST_F(Overloads, ObjectsReachTheOverloadOfTheirClassOrArrayType) {
  Object* block = rt.NewMemoryBlock(4);
  Object* file = rt.NewFolderItem("/tmp/x");
  Object* doubles = rt.NewArray(simhost::arraytype::kDouble, 1);
  Object* singles = rt.NewArray(simhost::arraytype::kSingle, 1);
  EXPECT_EQ(rt.Call<std::int32_t>(pick, "Take", block), 1);
  EXPECT_EQ(rt.Call<std::int32_t>(pick, "Take", file), 2);
  EXPECT_EQ(rt.Call<std::int32_t>(pick, "Take", doubles), 3);
  EXPECT_EQ(rt.Call<std::int32_t>(pick, "Take", singles), 4);
  EXPECT_EQ(Refusal(), "");
  for (Object* o : {block, file, doubles, singles}) rt.Unlock(o);
}

TEST_F(Overloads, AnIntegerPrefersTheIntegerOverloadAndConvertsWhereItMust) {
  EXPECT_EQ(rt.Call<std::int32_t>(pick, "Tint", std::int32_t(0xFF0000)), 6);
  // The full declaration bypasses the choice by argument type, which is how an integer value gets
  // to the Color overload.
  EXPECT_EQ(rt.Call<std::int32_t>(pick, "Tint(Value as Color) as integer", std::uint32_t(0xFF0000)), 5);
  std::int32_t count = 0;
  // One address, two overloads: as a pointer to an integer it fits the byref parameter, as an
  // address-sized integer it fits the Ptr parameter.
  EXPECT_EQ(rt.Call<std::int32_t>(pick, "Mark", 1.0, &count), 8);
  EXPECT_EQ(rt.Call<std::int32_t>(pick, "Mark", 1.0, reinterpret_cast<std::intptr_t>(&count)), 7);
  EXPECT_EQ(Refusal(), "");
}

TEST_F(Overloads, MismatchedAndAmbiguousCallsRaiseTheHostsErrorAndRunNothing) {
  Object* picture = rt.NewPicture(2, 2);
  Object* integers = rt.NewArray(simhost::arraytype::kInteger, 1);
  // Each call is stored as a function and run later in the loop, so its error can be taken before
  // the next call raises another. Two messages are told apart: no overload fits, or several fit
  // equally. Nil gives the second, as it has no class or element type to rule out any of the four
  // Take overloads.
  const struct {
    const char* what;
    std::function<std::int32_t()> call;
    const char* message;
  } cases[] = {
      {"object of no overload's class", [&] { return rt.Call<std::int32_t>(pick, "Take", picture); },
       "Take: There is more than one method with this name but this does not match any of the available "
       "signatures."},
      {"array of no overload's type", [&] { return rt.Call<std::int32_t>(pick, "Take", integers); },
       "Take: There is more than one method with this name but this does not match any of the available "
       "signatures."},
      {"integer for an object", [&] { return rt.Call<std::int32_t>(pick, "Take", std::int64_t(1)); },
       "Take: There is more than one method with this name but this does not match any of the available "
       "signatures."},
      {"nil fits every object overload",
       [&] { return rt.Call<std::int32_t>(pick, "Take", static_cast<Object*>(nullptr)); },
       "Take: There are several items with this name and it is not clear which one the call refers to."},
      {"too many arguments", [&] { return rt.Call<std::int32_t>(pick, "Tint", std::int32_t(1), std::int32_t(2)); },
       "Tint: There is more than one method with this name but this does not match any of the available "
       "signatures."},
      {"floating point for an integer", [&] { return rt.Call<std::int32_t>(pick, "Tint", 1.5); },
       "Tint: There is more than one method with this name but this does not match any of the available "
       "signatures."},
  };
  for (const auto& c : cases) {
    // A refused call answers 0, a value none of the overloads returns. It must run before Refusal,
    // which picks up the error it left.
    EXPECT_EQ(c.call(), 0) << c.what;
    EXPECT_EQ(Refusal(), c.message) << c.what;
  }
  EXPECT_EQ(gOverloadRuns, 0);
  rt.Unlock(picture);
  rt.Unlock(integers);
}

TEST_F(SimHost, AMethodWithoutOverloadsStillChecksItsArguments) {
  Object* thing = rt.NewInstance("ThingZVK");
  // A fraction is refused for an integer parameter instead of being cut to 2. Add does not run, so
  // the count is still 10 and the valid call below answers 12.
  EXPECT_EQ(rt.Call<std::int32_t>(thing, "Add", 2.5), 0);
  auto raised = rt.TakeException();
  ASSERT_TRUE(raised);
  EXPECT_EQ(raised->className, "TypeMismatchException");
  EXPECT_EQ(raised->message, "Add: Parameters are not compatible with this function.");
  EXPECT_EQ(rt.Call<std::int32_t>(thing, "Add", std::int32_t(2)), 12);
  EXPECT_FALSE(rt.HasPendingException());
  rt.Unlock(thing);
}

// Provokes one lock released too often and two never released. The report lists the surplus unlock
// first, then the object still held, then the string, and the checks rely on that order.
TEST_F(SimHost, UnbalancedLocksAreReported) {
  Object* kept = rt.NewInstance("ThingZVK");
  simhost::String* text = rt.NewString("left", simhost::encoding::kUTF8);
  Object* gone = rt.NewMemoryBlock(1);
  rt.Unlock(gone);
  rt.Unlock(gone);  // one unlock too many
  auto problems = rt.UnbalancedLocks();
  ASSERT_EQ(problems.size(), 3u);
  EXPECT_NE(problems[0].find("unlock of a released MemoryBlock"), std::string::npos);
  EXPECT_NE(problems[1].find("ThingZVK still holds 1"), std::string::npos);
  EXPECT_NE(problems[2].find("\"left\" still holds 1"), std::string::npos);
  rt.Unlock(kept);
  rt.Unlock(text);
}

TEST_F(SimHost, StringsConvertBetweenEncodings) {
  simhost::String* s = rt.NewString("\xC3\xA9\xE2\x82\xAC", simhost::encoding::kUTF8);
  // The text is U+00E9 and U+20AC. Windows Latin-1 has the euro sign at 0x80; Latin-1 has no place
  // for it, so a question mark stands in.
  EXPECT_EQ(rt.Convert(s, simhost::encoding::kWindowsLatin1), "\xE9\x80");
  EXPECT_EQ(rt.Convert(s, simhost::encoding::kLatin1), "\xE9?");
  // Low byte first in each unit. The explicit length of 4 is needed because the second byte is
  // zero and would end a plain literal.
  EXPECT_EQ(rt.Convert(s, simhost::encoding::kUTF16), std::string("\xE9\x00\xAC\x20", 4));
  // Two bytes for the first character and three for the second; the zero checked below follows
  // them and is not counted.
  EXPECT_EQ(s->buffer[0], 5);  // the length byte
  EXPECT_EQ(s->Text()[5], 0);
  rt.Unlock(s);
}

TEST_F(SimHost, BackgroundTasksRunUntilRemoved) {
  static int runs = 0;
  // The task gets the address of gRecord[28], a global word borrowed to hold its own id. The id is
  // known only once this call returns, so it is stored right after and before anything runs the
  // task.
  Word id = rt.AddBackgroundTask(reinterpret_cast<void*>(+[](void* data) {
                                   ++runs;
                                   // A task may remove itself while it runs.
                                   if (runs == 2) Runtime::Current()->RemoveBackgroundTask(*static_cast<Word*>(data));
                                 }),
                                 1, &gRecord[28]);
  gRecord[28] = id;
  rt.Yield();
  rt.RunBackgroundTasks();
  rt.RunBackgroundTasks();
  // The second run removed the task, so a later round has nothing to call and the counter stays at
  // 2.
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(rt.BackgroundTaskCount(), 0u);
  EXPECT_EQ(rt.YieldCount(), 1);
}

TEST_F(SimHost, HostArraysPublishTheirStorageByVersion) {
  // One version from each range: below 2008 the storage is published in storageOld, from 2008 up
  // to 2016 in storage, and from 2016 in neither. The bound must be right in all three cases. The
  // version is set before the array is made.
  for (double version : {2007.0, 2012.0, 2016.0}) {
    rt.SetVersion(version);
    Object* a = rt.NewArray(simhost::arraytype::kInteger, 2);
    EXPECT_EQ(a->storageOld != nullptr, version < 2008) << version;
    EXPECT_EQ(a->storage != nullptr, version >= 2008 && version < 2016) << version;
    EXPECT_EQ(rt.UBound(a), 2);
    rt.Unlock(a);
  }
}

}  // namespace

}  // namespace runtime_test
