// The texts a TarvoniColorSpaceZVK reads from its embedded ICC profile: the
// description, maker and model, and the display name made from them.
#include <lcms2.h>

#include <cstdint>
#include <string>
#include <vector>

#include "classes/class_records.h"
#include "classes/records/colour/colour_space_records.h"
#include "record_fixture.h"

namespace colour_space_profile_texts_test {

namespace {

using simhost::Object;

// An sRGB profile with the given texts; an empty text leaves its tag out.
std::vector<std::uint8_t> ProfileWith(const char* description, const char* maker, const char* model) {
  cmsHPROFILE profile = cmsCreate_sRGBProfile();
  const std::pair<cmsTagSignature, const char*> tags[] = {
      {cmsSigProfileDescriptionTag, description}, {cmsSigDeviceMfgDescTag, maker}, {cmsSigDeviceModelDescTag, model}};
  for (const auto& [tag, text] : tags) {
    if (!*text) continue;
    // The text object holds a single en-US translation. cmsWriteTag stores its own copy in the
    // profile, so the text object stays the caller's and is freed in the same round.
    cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(mlu, "en", "US", text);
    cmsWriteTag(profile, tag, mlu);
    cmsMLUfree(mlu);
  }
  // Saving takes two calls: with a null buffer the first only reports the size needed, and the
  // second fills a buffer of that size.
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(profile, nullptr, &size);
  std::vector<std::uint8_t> bytes(size);
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  return bytes;
}

class ColourSpaceProfileTexts : public RecordTest {
 protected:
  void SetUp() override {
    RecordTest::SetUp();
    Register({&TarvoniColorSpaceZVKClass, &TarvoniDeviceNAttributesZVKClass});
  }
  // The record only points into the caller's vector. The tests pass temporaries, which are gone by
  // the time they read the properties, so the object made here must hold what it needs by the time
  // this function returns.
  Object* IccSpace(const std::vector<std::uint8_t>& profile) {
    Tarvoni::TPDFColorSpaceObj record{};
    // Type 6 is the ICC-based kind. The 4 passed below is the index, which the tests read back as
    // the Index property.
    record.Type = 6;
    record.NumInComponents = 3;
    record.Buffer = profile.empty() ? nullptr : profile.data();
    record.BufferSize = std::uint32_t(profile.size());
    return Keep(MakeHostColorSpace(&record, 4));
  }
};

TEST_F(ColourSpaceProfileTexts, NameJoinsShortModelAndMaker) {
  // A model of 31 characters is one past the limit for joining: 30 characters still get " - ACME"
  // appended, while 31 stand alone as the name.
  const std::string longModel(31, 'M');
  // Each row gives the three profile texts and the name expected from them. When model and maker
  // are the same text it appears once, and the description serves as the name only when both are
  // empty.
  struct Case {
    const char* description;
    const char* maker;
    std::string model;
    std::string name;
  } cases[] = {
      {"Press", "ACME", "Printer X", "Printer X - ACME"},
      {"Press", "ACME", longModel, longModel},
      {"Press", "ACME", std::string(30, 'M'), std::string(30, 'M') + " - ACME"},
      {"Press", "ACME", "ACME", "ACME"},
      {"Press", "", "Printer X", "Printer X"},
      {"Press", "", "", "Press"},
      // A maker without a model: the model counts as empty, the description
      // is not taken.
      {"Press", "ACME", "", " - ACME"},
  };
  for (const Case& c : cases) {
    Object* space = IccSpace(ProfileWith(c.description, c.maker, c.model.c_str()));
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(Text(space, "Name"), c.name) << c.model;
    EXPECT_EQ(Text(space, "Description"), c.description);
    // An empty text had no tag written for it, so its property is expected to be nil and not an
    // empty string.
    EXPECT_EQ(Text(space, "Manufacturer"), *c.maker ? c.maker : "<nil>");
    EXPECT_EQ(Text(space, "Model"), c.model.empty() ? "<nil>" : c.model);
    EXPECT_EQ(Int(space, "Index"), 4);
  }
}

TEST_F(ColourSpaceProfileTexts, BytesThatAreNoProfileGiveNoTexts) {
  Object* space = IccSpace({'n', 'o', 't', ' ', 'i', 'c', 'c'});
  ASSERT_NE(space, nullptr);
  for (const char* text : {"Name", "Description", "Manufacturer", "Model"}) EXPECT_EQ(Text(space, text), "<nil>");
  // The bytes are kept even though no profile can be read from them; only the texts are missing.
  EXPECT_EQ(Text(space, "Buffer", 0xFFFF), "not icc");
  EXPECT_EQ(Text(IccSpace({}), "Name"), "<nil>");
  EXPECT_EQ(MakeHostColorSpace(nullptr, 0), nullptr);
  EXPECT_EQ(MakeHostColorSpaceFromHandle(nullptr), nullptr);
  EXPECT_EQ(MakeHostDeviceNAttributes(nullptr), nullptr);
}

TEST_F(ColourSpaceProfileTexts, CountsBeyondTheRecordAreCapped) {
  // All 32 slots of the record are filled, while the count claims 1000. Trusting the count would
  // read far past the array.
  const char* names[32] = {};
  for (const char*& n : names) n = "Spot";
  Tarvoni::TPDFColorSpaceObj record{};
  record.Type = 10;
  record.ColorantsCount = 1000;
  std::copy(std::begin(names), std::end(names), std::begin(record.Colorants));
  Object* space = Keep(MakeHostColorSpace(&record, 0));
  ASSERT_NE(space, nullptr);
  EXPECT_EQ(Int(space, "ColorantsCount"), 32);
  EXPECT_EQ(Text(space, "TypeString"), "DeviceN");

  Tarvoni::TDeviceNAttributes attributes{};
  // The two lists have different sizes, so 99 comes down to 8 process colorants and 32
  // separations.
  attributes.ProcessColorantsCount = 99;
  attributes.SeparationsCount = 99;
  Object* dn = Keep(MakeHostDeviceNAttributes(&attributes));
  ASSERT_NE(dn, nullptr);
  EXPECT_EQ(Int(dn, "ProcessColorantsCount"), 8);
  EXPECT_EQ(Int(dn, "SeparationsCount"), 32);
  // Slot 7 is the last valid one and holds no name: the result is nil without an exception. Index
  // 8 is the first that raises.
  EXPECT_EQ(rt.Call<simhost::String*>(dn, "ProcessColorants(index as integer) as string", std::int32_t(7)), nullptr);
  EXPECT_FALSE(rt.TakeException());
  rt.Call<simhost::String*>(dn, "ProcessColorants(index as integer) as string", std::int32_t(8));
  auto raised = rt.TakeException();
  ASSERT_TRUE(raised);
  EXPECT_EQ(raised->className, "OutOfBoundsException");

  // A kind beyond the named ones has no type name.
  record.Type = 42;
  // The record is used again from above, so its colorants are switched off to leave the unknown
  // type as the only thing tested.
  record.ColorantsCount = 0;
  EXPECT_EQ(Text(Keep(MakeHostColorSpace(&record, 0)), "TypeString"), "<nil>");
}

}  // namespace

}  // namespace colour_space_profile_texts_test
