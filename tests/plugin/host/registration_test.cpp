// Registration fix-ups of class records and the interface-9 layout.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/case_fold.h"
#include "host/class_registration.h"
#include "host_fixture.h"

namespace registration_test {

namespace {

// Checks how class records are adapted to the host before it receives them. The host version
// selects the interface version, constants are turned into declaration text, marker bits become
// flags or disappear, and data sizes are raised. OMBRRegisterClass changes the caller's record in
// place, and for interface 9 it also builds copies with shorter entries, so the tests look at both
// the static record and the host's view. The last test covers the separate case-folding table.
TEST(InterfaceVersion, FollowsTheHostVersionInFloatingPoint) {
  EXPECT_EQ(InterfaceVersionFor(2013.04), 13);
  EXPECT_EQ(InterfaceVersionFor(2013.035), 12);
  EXPECT_EQ(InterfaceVersionFor(2013.03), 12);
  EXPECT_EQ(InterfaceVersionFor(2013.0), 11);
  EXPECT_EQ(InterfaceVersionFor(2012.99), 10);
  EXPECT_EQ(InterfaceVersionFor(2012.0), 10);
  EXPECT_EQ(InterfaceVersionFor(2011.9), 9);
  EXPECT_EQ(InterfaceVersionFor(0), 9);
}

// Runs one constant through DeclareClassConstants and returns the resulting text. It is copied
// into a std::string, and the value field must have been cleared because the number now stands in
// the text.
std::string Declared(std::uint32_t value, bool withPrefix = true, bool forceDecimal = false) {
  OMBRconstant constants[] = {{"Name", 0, HostWord(std::int32_t(value)), 0, 0}};
  OMBRclassDefinition d{};
  d.constants = constants;
  d.constantCount = 1;
  DeclareClassConstants(&d, 0, withPrefix, forceDecimal);
  EXPECT_EQ(constants[0].value, 0);
  return constants[0].declaration;
}

TEST(DeclareClassConstants, SmallValuesDecimalOthersEightHexDigits) {
  EXPECT_EQ(Declared(0), "kName = 0");
  EXPECT_EQ(Declared(9), "kName = 9");
  // 9 is the last value written in decimal; from 10 on the number is unsigned hex padded to eight
  // digits.
  EXPECT_EQ(Declared(10), "kName = &h0000000A");
  EXPECT_EQ(Declared(16), "kName = &h00000010");
  EXPECT_EQ(Declared(0x80000000u), "kName = &h80000000");
  EXPECT_EQ(Declared(0xFFFFFFF1u), "kName = &hFFFFFFF1");
  EXPECT_EQ(Declared(0xFFFFFFFFu), "kName = &hFFFFFFFF");
  EXPECT_EQ(Declared(5, false), "Name = 5");
  // Forced decimal reads the 32 bits as signed: 0xFFFFFFF1 is 4294967281, and minus 4294967296
  // that gives -15.
  EXPECT_EQ(Declared(0xFFFFFFF1u, true, true), "kName = -15");
  EXPECT_EQ(Declared(0x80000000u, false, true), "Name = -2147483648");
}

TEST(DeclareClassConstants, LeavesEntriesBeforeTheStartAndIgnoresNull) {
  OMBRconstant constants[] = {{"kDone = &h80000000", 0, 0, 0, 0}, {"Bare", 0, 3, 0, 0}};
  OMBRclassDefinition d{};
  d.constants = constants;
  d.constantCount = 2;
  // The start index 1 skips entry 0, whose declaration is already complete; treating it again
  // would add a second prefix and value.
  DeclareClassConstants(&d, 1, true, false);
  EXPECT_STREQ(constants[0].declaration, "kDone = &h80000000");
  EXPECT_STREQ(constants[1].declaration, "kBare = 3");
  DeclareClassConstants(nullptr, 0, true, false);
}

// The class tables are static: registering them again while the plug-in
// stays loaded declares every constant as the first time did.
TEST(DeclareClassConstants, ASecondRegistrationDeclaresTheSameConstants) {
  OMBRconstant constants[] = {{"Ready", 0, 7, 0, 0}, {"Mask", 0, HostWord(0xFF00u), 0, 0}};
  OMBRclassDefinition d{};
  d.constants = constants;
  d.constantCount = 2;
  DeclareClassConstants(&d, 0, true, false);
  // Copies of the texts are kept, since the second call works on the same entries. By then value
  // is 0 and the name is already "kReady = 7", so handling it like a fresh entry would give
  // "kkReady = 7 = 0".
  const std::string first[] = {constants[0].declaration, constants[1].declaration};
  DeclareClassConstants(&d, 0, true, false);
  EXPECT_EQ(constants[0].declaration, first[0]);
  EXPECT_EQ(constants[1].declaration, first[1]);
  EXPECT_EQ(first[0], "kReady = 7");
  EXPECT_EQ(first[1], "kMask = &h0000FF00");
}

TEST(FixMemberFlags, MarkersBecomeFlagsOnlyOnHostsThatKnowThem) {
  // HostVersion is global, so the old value is put back at the end for the tests that follow.
  double saved = HostVersion;
  HostVersion = 2010.029;
  EXPECT_EQ(FixFlagsWord(0x40000), 4);
  EXPECT_EQ(FixFlagsWord(0x80000), 8);
  // The marker bits move down by 16 and join the plain flags: 0xC0000 becomes 12, and 12 | 2 is
  // 14.
  EXPECT_EQ(FixFlagsWord(0xC0000 | 2), 14);
  HostVersion = 2010.02;
  EXPECT_EQ(FixFlagsWord(0x40000), 0);
  // On an older host the marker is removed without a replacement, while the plain flag 4 beside it
  // stays.
  EXPECT_EQ(FixFlagsWord(0x80000 | 4), 4);
  HostVersion = saved;
}

// Provides a small class record with one property, two methods, two events and one constant. The
// arrays are members because registration rewrites the record and its entries, so every test
// starts with unused ones.
class Registration : public HostFixture {
 protected:
  OMBRpropertyDefinition properties[1] = {
      {nullptr, "Width", "Integer", 6, HostAccessesField(), HostAccessesField(), 0, nullptr, 0, nullptr, 0, nullptr}};
  OMBRmethodDefinition methods[2] = {{nullptr, nullptr, "First as Boolean", 4, 0, nullptr},
                                     {nullptr, nullptr, "Second(x as integer)", 4, 0, nullptr}};
  OMBRevent events[2] = {{"Changed()", 0, {0, 0}}, {"Error(Code as integer) as integer", 0, {0, 0}}};
  OMBRconstant constants[1] = {{"kOne = 1", 0, 0, 0, 0}};
  OMBRclassDefinition record{};

  void SetUp() override {
    HostFixture::SetUp();
    record.name = "TestRecordZVK";
    // 36 is not a multiple of 16, so a registered record shows 48.
    record.dataSize = 36;
    record.properties = properties;
    record.propertyCount = 1;
    record.methods = methods;
    record.methodCount = 2;
    record.events = events;
    record.eventCount = 2;
    record.constants = constants;
    record.constantCount = 1;
    record.flags = 4;
  }
};

TEST_F(Registration, DataSizesAreRaisedToMultiplesOf16) {
  // Sizes go up to the next multiple of 16: 36 lies between 32 and 48 and becomes 48, while 0, 16
  // and 48 are kept.
  for (auto [size, expected] : {std::pair<HostWord, HostWord>{1, 16}, {16, 16}, {0, 0}, {36, 48}, {48, 48}}) {
    OMBRclassDefinition d{};
    d.name = "SizedZVK";
    d.dataSize = size;
    OMBRRegisterClass(&d);
    EXPECT_EQ(d.dataSize, expected) << size;
    EXPECT_EQ(rt.FindClass("SizedZVK")->dataSize, expected);
  }
}

TEST_F(Registration, NewerInterfacesGetTheRecordUnchangedButForItsVersion) {
  Bind(2013.04);
  OMBRRegisterClass(&record);
  const simhost::ClassInfo* c = rt.FindClass("TestRecordZVK");
  ASSERT_TRUE(c);
  EXPECT_EQ(record.version, 13);
  // With interface 13 the host works on the caller's record itself, not on a copy, so the record
  // and its arrays must live as long as the host uses them.
  EXPECT_EQ(c->record, &record);
  EXPECT_EQ(record.methods, methods);
  EXPECT_EQ(c->methodEntryBytes, sizeof(OMBRmethodDefinition));
  ASSERT_EQ(c->methods.size(), 2u);
  EXPECT_EQ(c->methods[1].declaration, "Second(x as integer)");
  EXPECT_EQ(c->events[1].declaration, "Error(Code as integer) as integer");
  // The data offset is written back into the static record during registration; plug-in code can
  // read it there.
  EXPECT_EQ(c->dataOffset, record.dataOffset);
  EXPECT_NE(record.dataOffset, 0);
}

TEST_F(Registration, InterfaceNineGetsShortEntriesAndEventsFollowTheirCopies) {
  Bind(2011.0);
  OMBRRegisterClass(&record);
  const simhost::ClassInfo* c = rt.FindClass("TestRecordZVK");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->interfaceVersion, 9);
  EXPECT_EQ(c->methodEntryBytes, 4 * sizeof(HostWord));
  ASSERT_EQ(c->methods.size(), 2u);
  EXPECT_EQ(c->methods[0].declaration, "First as Boolean");
  EXPECT_EQ(c->methods[1].declaration, "Second(x as integer)");
  EXPECT_EQ(c->methods[1].flags, 4);
  ASSERT_EQ(c->properties.size(), 1u);
  EXPECT_EQ(c->properties[0].name, "Width");
  EXPECT_EQ(c->constants[0].declaration, "kOne = 1");
  // The static record now starts with the interface-9 copy.
  EXPECT_NE(record.methods, methods);
  // The record is read as plain machine words here, because its start now has the interface-9
  // layout and the named fields no longer describe it there.
  const HostWord* words = reinterpret_cast<const HostWord*>(&record);
  EXPECT_EQ(words[16], 0);
  EXPECT_EQ(words[17], 0);
  EXPECT_EQ(record.dataSize, 48);
  // The static event entries point at their copies, which hold the host's word.
  const HostWord* copy = reinterpret_cast<const HostWord*>(events[1].hostWord);
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(reinterpret_cast<const char*>(copy[0]), "Error(Code as integer) as integer");
  EXPECT_EQ(copy[1], c->events[1].token);

  // Static, because a lambda that is passed as a plain function pointer cannot capture a local
  // variable.
  static int calls = 0;
  simhost::Object* object = rt.NewInstance("TestRecordZVK");
  auto handler = +[](simhost::Object*, int code) { calls += code; return 0; };
  rt.AttachEvent(object, "Error", reinterpret_cast<void*>(handler));
  // The lookup is given the static entry and has to follow it to its copy to find the host's
  // token.
  void* found = host::GetEventInstance(Obj(object), &events[1]);
  EXPECT_EQ(found, reinterpret_cast<void*>(handler));
  // No handler was attached to Changed, so the result is null and not the handler of the other
  // event.
  EXPECT_EQ(host::GetEventInstance(Obj(object), &events[0]), nullptr);
  rt.Unlock(object);
  ExpectBalanced();
}

TEST_F(Registration, NewerInterfacesNameEventsByTheHostWordOfTheStaticEntry) {
  Bind(2014.0);
  OMBRRegisterClass(&record);
  simhost::Object* object = rt.NewInstance("TestRecordZVK");
  auto handler = +[](simhost::Object*) {};
  rt.AttachEvent(object, "Changed", reinterpret_cast<void*>(handler));
  // Here hostWord of the static entry itself identifies the event, with no copy in between.
  EXPECT_EQ(host::GetEventInstance(Obj(object), &events[0]), reinterpret_cast<void*>(handler));
  EXPECT_EQ(host::GetEventInstance(Obj(object), &events[1]), nullptr);
  rt.Unlock(object);
}

TEST(CaseFoldTable, Has619FoldedUnits) {
  FillCaseFoldTable();
  int differences = 0;
  // The counter is wider than 16 bits, since a 16-bit one would wrap to 0 after 65535 and the loop
  // would not end.
  for (std::uint32_t u = 0; u < 65536; ++u) differences += CaseFoldTable[u] != u;
  EXPECT_EQ(differences, 619);
  // Samples of what folds and what does not: accented Latin letters go to their capital base
  // letter, and full-width forms to ASCII, so 0xFF5A (full-width z) becomes Z. Greek 0x03B1,
  // Cyrillic 0x0430 and letters such as 0x00C6 map to themselves.
  struct { std::uint16_t unit, folded; } cases[] = {
      {'a', 'A'}, {'z', 'Z'}, {'A', 'A'}, {0x00DF, 'S'}, {0x017F, 'S'}, {0x1E9B, 'S'},
      {0x1E9E, 'S'}, {0x00C6, 0x00C6}, {0x00D8, 0x00D8}, {0x0110, 0x0110}, {0x00AA, 0x00AA},
      {0x00B2, 0x00B2}, {0x03B1, 0x03B1}, {0x0430, 0x0430}, {0xFF5A, 'Z'}, {0xFF41, 'A'},
      {0xFF01, '!'}, {0xFF5E, '~'}, {0x00C0, 'A'}, {0x00E0, 'A'}, {0x0130, 'I'}, {0x01D5, 'U'},
      {0x1EA0, 'A'}, {0x037E, ';'}, {0x1FEF, '`'}, {0x212A, 'K'}, {0x212B, 'A'}, {0x2260, '='},
      {0x226E, '<'}, {0x226F, '>'}, {0x00E7, 'C'}, {0x00F1, 'N'}, {0xFFFF, 0xFFFF}};
  for (auto c : cases) EXPECT_EQ(CaseFoldTable[c.unit], c.folded) << std::hex << c.unit;
}

}  // namespace

}  // namespace registration_test
