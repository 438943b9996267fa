// Typed access to host arrays: bounds, the direct and the procedure roads,
// and references of string and object elements.
#include <gtest/gtest.h>

#include "host/host_arrays.h"
#include "host_fixture.h"

namespace host_arrays_test {

namespace {

// Checks after each test that no exception is left pending and that references balance. A test
// that provokes an error therefore has to collect it through RaisedMessage().
class HostArrays : public HostFixture {
 protected:
  void TearDown() override {
    EXPECT_FALSE(rt.HasPendingException());
    ExpectBalanced();
    HostFixture::TearDown();
  }
  // Takes the pending exception, so each call accounts for one error. The class is checked here
  // and callers compare the message alone.
  std::string RaisedMessage() {
    auto e = rt.TakeException();
    if (!e) return "(nothing raised)";
    EXPECT_EQ(e->className, "OutOfBoundsException");
    return e->message;
  }
  // Hides the typed procedures, with names such as PluginIntegerArrayGetProc, and the generic
  // ones. After that an element can be read only straight from the array's storage, which shows
  // the road an access takes.
  void HideProcedures() {
    for (const char* type : {"Integer", "UInt32", "Single", "Double", "String", "Object"})
      for (const char* op : {"Get", "Set", "Insert"})
        rt.HideEntry(std::string("Plugin") + type + "Array" + op + "Proc");
    for (const char* op : {"Get", "Set", "Insert"}) rt.HideEntry(std::string("RuntimeArrayDirectGet") + op + "Proc");
    rt.HideEntry("RuntimeDirectReadObjectArray");
    rt.HideEntry("RuntimeDirectReadStringArray");
  }
};

TEST_F(HostArrays, AnEmptyArrayRejectsIndexZero) {
  HostArray a = NewHostIntegerArray(-1);
  ASSERT_TRUE(a);
  // Count returns the upper bound and not the number of elements, so an empty array gives -1.
  EXPECT_EQ(HostIntegerArray::Count(a), -1);
  // The 5 is a marker: a refused read must leave the output as it was.
  std::int32_t value = 5;
  HostIntegerArray::Get(a, 0, &value);
  EXPECT_EQ(value, 5);
  EXPECT_EQ(RaisedMessage(), "Parameter index  is too big. Range is 0 to -1, but value is 0.");
  host::OMBRUnlockObject(a);
}

TEST_F(HostArrays, IndexesAreCheckedAgainstTheUpperBound) {
  // Access is direct on the first two host versions and goes through procedures on 2016, and the
  // bounds and messages must be the same on both roads.
  for (double version : {2007.0, 2012.0, 2016.0}) {
    Bind(version);
    HostArray a = NewHostDoubleArray(2);
    HostDoubleArray::Set(a, 2, 4.5);
    double value = 0;
    HostDoubleArray::Get(a, 2, &value);
    EXPECT_EQ(value, 4.5) << version;
    HostDoubleArray::Get(a, 3, &value);
    EXPECT_EQ(RaisedMessage(), "Parameter index  is too big. Range is 0 to 2, but value is 3.");
    HostDoubleArray::Set(a, -1, 9.0);
    EXPECT_EQ(RaisedMessage(), "Parameter index  is too small. Range is 0 to 2, but value is -1.");
    // A nil array reads as 0 with an upper bound of -1 and raises nothing; a raised exception
    // would fail TearDown.
    EXPECT_EQ(HostIntegerArray::Value(nullptr, 0), 0);
    EXPECT_EQ(HostIntegerArray::Count(nullptr), -1);
    EXPECT_EQ(value, 4.5);
    host::OMBRUnlockObject(a);
  }
}

TEST_F(HostArrays, OlderHostsAreReadThroughTheirElementStorage) {
  struct Case {
    double version;
    // Whether this version reads the storage itself. 2015.9 and 2016.0 sit on either side of the
    // change.
    bool direct;
  } cases[] = {{2007.0, true}, {2012.0, true}, {2015.9, true}, {2016.0, false}};
  for (const Case& c : cases) {
    Bind(c.version);
    simhost::Object* array = rt.NewArray(simhost::arraytype::kInteger, 1);
    *static_cast<std::int32_t*>(rt.ArrayElement(array, 1)) = 77;
    // The array is made first, since only reading is under test. With the procedures gone, a
    // direct read still finds 77, while the other road leaves value at -1.
    HideProcedures();
    std::int32_t value = -1;
    HostIntegerArray::Get(Obj(array), 1, &value);
    EXPECT_EQ(value, c.direct ? 77 : -1) << c.version;
    // With the entries back and the cells cleared, the lookups start afresh and both roads must
    // read 77.
    rt.ShowAllEntries();
    host::ResetEntryCells();
    EXPECT_EQ(HostIntegerArray::Value(Obj(array), 1), 77) << c.version;
    rt.Unlock(array);
  }
}

TEST_F(HostArrays, AppendingInsertsAfterTheUpperBound) {
  // Upper bound 4 means five elements, so the appended one gets index 5. Its value has all 32 bits
  // set and must come back unchanged.
  HostArray a = NewHostUInt32Array(4);
  HostUInt32Array::Append(a, 0xFFFFFFFFu);
  EXPECT_EQ(HostUInt32Array::Count(a), 5);
  std::uint32_t value = 0;
  HostUInt32Array::Get(a, 5, &value);
  EXPECT_EQ(value, 0xFFFFFFFFu);
  HostIntegerArray::Append(nullptr, 1);  // nothing for nil
  host::OMBRUnlockObject(a);
}

// Follows the reference counts step by step: a new block has 1, appending makes it 2 and Get makes
// it 3. Whoever gets an element has to unlock it, or the object is never freed.
TEST_F(HostArrays, ObjectAndStringElementsAreHandedOutLocked) {
  for (double version : {2012.0, 2016.0}) {
    Bind(version);
    HostArray a = NewHostObjectArray(-1);
    simhost::Object* first = rt.NewMemoryBlock(1);
    simhost::Object* second = rt.NewMemoryBlock(2);
    HostObjectArray::Append(a, Obj(first));
    EXPECT_EQ(rt.RefCount(first), 2);
    HostObject got = HostObjectArray::Get(a, 0);
    EXPECT_EQ(got, Obj(first));
    EXPECT_EQ(rt.RefCount(first), 3);
    host::OMBRUnlockObject(got);
    // Replacing an element releases the old object and locks the new one, so first falls back to
    // the test's own reference and second rises to 2.
    HostObjectArray::Set(a, 0, Obj(second));
    EXPECT_EQ(rt.RefCount(first), 1);
    EXPECT_EQ(rt.RefCount(second), 2);
    HostObject out = nullptr;
    HostObjectArray::Get(a, 0, &out);
    EXPECT_EQ(out, Obj(second));
    host::OMBRUnlockObject(out);

    HostArray strings = NewHostStringArray(-1);
    simhost::String* text = rt.NewString("x", simhost::encoding::kUTF8);
    HostStringArray::Append(strings, Str(text));
    HostString element = HostStringArray::Get(strings, 0);
    EXPECT_EQ(element, Str(text));
    // Three holders: the test, the array and the element just handed out.
    EXPECT_EQ(rt.RefCount(text), 3);
    host::OMBRUnlockString(element);
    rt.Unlock(text);
    host::OMBRUnlockObject(strings);
    rt.Unlock(first);
    rt.Unlock(second);
    host::OMBRUnlockObject(a);
  }
}

}  // namespace

}  // namespace host_arrays_test
