// Layer, content-usage and layer-group records: made from engine records,
// read back, converted back to the engine's record, and their references
// held exactly as long as the objects live.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "classes/class_records.h"
#include "classes/records/graphics/layer_records.h"
#include "record_fixture.h"

namespace layer_records_test {

namespace {

using simhost::Object;

// Each test fills an engine record or a fresh host object, reads it back through its properties,
// and in several tests converts it to the engine's form again. SetUp registers the four classes
// first, because every object here is created by its class name or by a Make function that needs
// one of them. Results whose lifetime does not matter go through Keep; tests that count references
// unlock by hand, so that the count at each step is known.
class LayerRecords : public RecordTest {
 protected:
  void SetUp() override {
    RecordTest::SetUp();
    Register({&TarvoniOCGZVKClass, &TarvoniOCGContUsageZVKClass, &TarvoniLayerGroupZVKClass,
              &TarvoniRectZVKClass});
  }
  // Copies units up to the terminating zero. A null pointer gives an empty string, so a missing
  // text fails the comparison without a crash; where absent and empty must differ, the tests
  // compare the pointer with nullptr.
  static std::u16string Wide(const std::uint16_t* text) {
    std::u16string s;
    for (; text && *text; ++text) s.push_back(char16_t(*text));
    return s;
  }
};

TEST_F(LayerRecords, IntentBitsReadAsFlags) {
  // Flags are bits, so they must be masked and not compared with the whole number. 34 is 2 + 32
  // and turns on exactly IsVisible and IsDesign, 4 | 16 turns on exactly IsView and IsEmpty, and
  // -1 has every bit set and turns on all five.
  struct Case {
    std::int32_t intent;
    bool visible, design, view, all, empty;
  } cases[] = {
      {34, true, true, false, false, false},
      {0, false, false, false, false, false},
      {2 | 4 | 8 | 16 | 32, true, true, true, true, true},
      {4 | 16, false, false, true, false, true},
      {-1, true, true, true, true, true},
  };
  for (const Case& c : cases) {
    // The initialiser is positional: size, handle, intent, 8-bit name, UTF-16 name, then the three
    // numbers read back as HaveContUsage, AppEvents and Categories. Their values 1, 3 and 5 differ
    // so that swapped fields show.
    Tarvoni::TPDFOCG record{sizeof(Tarvoni::TPDFOCG), 17, c.intent, "Notes", nullptr, 1, 3, 5};
    Object* o = Keep(MakeHostOCG(&record));
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(Int(o, "Intent"), c.intent);
    EXPECT_EQ(Int(o, "IsVisible"), c.visible) << c.intent;
    EXPECT_EQ(Int(o, "IsDesign"), c.design) << c.intent;
    EXPECT_EQ(Int(o, "IsView"), c.view) << c.intent;
    EXPECT_EQ(Int(o, "IsAll"), c.all) << c.intent;
    EXPECT_EQ(Int(o, "IsEmpty"), c.empty) << c.intent;
    EXPECT_EQ(Int(o, "Handle"), 17);
    EXPECT_EQ(Int(o, "HaveContUsage"), 1);
    EXPECT_EQ(Int(o, "AppEvents"), 3);
    EXPECT_EQ(Int(o, "Categories"), 5);
    EXPECT_EQ(Text(o, "Name"), "Notes");
  }
  EXPECT_EQ(MakeHostOCG(nullptr), nullptr);
}

TEST_F(LayerRecords, LayerNamePrefersUnicode) {
  // The no-break space 0x00A0 must come out as the two UTF-8 bytes C2 A0. The expected literal is
  // split before its "1", since a hex escape would otherwise take that digit in as well.
  const std::uint16_t wide[] = {u'E', u'b', u'e', u'n', u'e', 0x00A0, u'1', 0};
  struct Case {
    const char* ansi;
    const std::uint16_t* wide;
    std::string expected;
  } cases[] = {
      {"Plan", nullptr, "Plan"}, {"ignored", wide, "Ebene\xC2\xA0" "1"}, {nullptr, nullptr, "<nil>"},
  };
  for (const Case& c : cases) {
    Tarvoni::TPDFOCG record{sizeof(Tarvoni::TPDFOCG), 1, 0, c.ansi, c.wide, 0, 0, 0};
    Object* o = Keep(MakeHostOCG(&record));
    EXPECT_EQ(Text(o, "Name"), c.expected);
  }
}

TEST_F(LayerRecords, ContentUsageFromTheEngineAndBack) {
  const std::uint16_t creator[] = {u'T', u'o', u'o', u'l', 0};
  // Zeroing leaves every unset pointer null. InfoCreator then exists only as UTF-16 and Language
  // only as 8-bit, so both ways in are covered.
  Tarvoni::TPDFOCGContUsage in{};
  in.StructSize = sizeof(in);
  in.ExportState = 1;
  in.InfoCreatorW = creator;
  in.InfoSubtype = "Artwork";
  in.LanguageA = "de";
  in.LangPreferred = 2;
  in.PageElement = 3;
  in.PrintState = 4;
  in.PrintSubtype = "Watermark";
  in.UserNamesCount = 5;
  in.UserType = 6;
  in.ViewState = 7;
  // 0.5 and 8.25 are exact in binary, so they survive the change between float and double and can
  // be compared with EXPECT_EQ.
  in.ZoomMin = 0.5f;
  in.ZoomMax = 8.25f;
  Object* u = Keep(MakeHostOCGContUsage(&in));
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(Text(u, "InfoCreator"), "Tool");
  EXPECT_EQ(Text(u, "InfoSubtype"), "Artwork");
  EXPECT_EQ(Text(u, "Language"), "de");
  EXPECT_EQ(Text(u, "PrintSubtype"), "Watermark");
  EXPECT_EQ(Real(u, "ZoomMin"), 0.5);
  EXPECT_EQ(Real(u, "ZoomMax"), 8.25);

  // The text pointers in the result are views held by the object, so u must stay alive as long as
  // out is read.
  const Tarvoni::TPDFOCGContUsage out = OCGContUsageToEngine(reinterpret_cast<HostObject>(u));
  EXPECT_EQ(out.StructSize, std::int32_t(sizeof(out)));
  // Texts that may be Unicode travel in their UTF-16 slots, the 8-bit slots stay empty.
  EXPECT_EQ(out.InfoCreatorA, nullptr);
  EXPECT_EQ(Wide(out.InfoCreatorW), u"Tool");
  EXPECT_EQ(out.LanguageA, nullptr);
  EXPECT_EQ(Wide(out.LanguageW), u"de");
  ASSERT_NE(out.InfoSubtype, nullptr);
  EXPECT_STREQ(out.InfoSubtype, "Artwork");
  ASSERT_NE(out.PrintSubtype, nullptr);
  EXPECT_STREQ(out.PrintSubtype, "Watermark");
  // Listed in the order of the values 1 to 7 given above, so one comparison catches a lost or
  // swapped field.
  const std::int32_t ints[] = {out.ExportState, out.LangPreferred, out.PageElement, out.PrintState,
                               out.UserNamesCount, out.UserType, out.ViewState};
  const std::int32_t expected[] = {1, 2, 3, 4, 5, 6, 7};
  EXPECT_EQ(std::memcmp(ints, expected, sizeof ints), 0);
  EXPECT_EQ(out.ZoomMin, 0.5f);
  EXPECT_EQ(out.ZoomMax, 8.25f);
}

TEST_F(LayerRecords, ConversionViewsLiveUntilTheObjectDies) {
  Object* u = rt.NewInstance("TarvoniOCGContUsageZVK");
  simhost::String* language = rt.NewString("fr", 0x08000100);
  ASSERT_TRUE(rt.SetProperty(u, "Language", language));
  // Counted after the property is set, so that only the references added by the conversions show
  // up below.
  const int before = rt.RefCount(language);
  std::vector<const std::uint16_t*> views;
  for (int i = 0; i < 3; ++i)
    views.push_back(OCGContUsageToEngine(reinterpret_cast<HostObject>(u)).LanguageW);
  // Every conversion's view is still readable after the later ones.
  for (const std::uint16_t* view : views) EXPECT_EQ(Wide(view), u"fr");
  // One reference per conversion: they add up while the object lives, and a view stays valid
  // because none is given back early.
  EXPECT_EQ(rt.RefCount(language), before + 3);
  // From here on the views must not be read. The object drops its own reference and the three from
  // the conversions, which leaves the one the test got from NewString.
  rt.Unlock(u);
  EXPECT_EQ(rt.RefCount(language), 1);
  rt.Unlock(language);
}

TEST_F(LayerRecords, NilContentUsageGivesAnEmptyRecord) {
  // Nil is accepted and gives a record that is zero except for StructSize. The memcmp covers every
  // byte, so a field with another default would fail here.
  const Tarvoni::TPDFOCGContUsage out = OCGContUsageToEngine(nullptr);
  Tarvoni::TPDFOCGContUsage empty{};
  empty.StructSize = sizeof(empty);
  EXPECT_EQ(std::memcmp(&out, &empty, sizeof out), 0);
  // A new object without texts passes absent texts, not empty ones.
  Object* u = Keep(reinterpret_cast<HostObject>(rt.NewInstance("TarvoniOCGContUsageZVK")));
  const Tarvoni::TPDFOCGContUsage blank = OCGContUsageToEngine(reinterpret_cast<HostObject>(u));
  EXPECT_EQ(blank.InfoCreatorW, nullptr);
  EXPECT_EQ(blank.LanguageW, nullptr);
  EXPECT_EQ(blank.InfoSubtype, nullptr);
  EXPECT_EQ(blank.PrintSubtype, nullptr);
}

TEST_F(LayerRecords, LayerGroupKeepsItsOwnerAlive) {
  Object* owner = rt.NewInstance("TarvoniRectZVK");  // any object stands for the document
  // A local variable stands in for the engine's node; the test compares only its address.
  int node = 0;
  auto* g = reinterpret_cast<Object*>(MakeHostLayerGroup(&node, reinterpret_cast<HostObject>(owner)));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(rt.RefCount(owner), 2);
  EXPECT_EQ(Int(g, "Handle"), std::int64_t(reinterpret_cast<std::intptr_t>(&node)));
  EXPECT_EQ(ObjectOf(g, "Owner"), owner);
  // The owner cannot be replaced from the host side, so the reference taken at creation stays
  // paired with the one released at the end.
  EXPECT_FALSE(rt.SetProperty(g, "Owner", static_cast<Object*>(nullptr)));
  EXPECT_EQ(LayerGroupNode(reinterpret_cast<HostObject>(g)), &node);
  rt.Unlock(owner);
  EXPECT_EQ(rt.RefCount(owner), 1);  // still held by the group
  rt.Unlock(g);                      // the group gives it back
}

TEST_F(LayerRecords, LayerGroupNodeOfNilOrForeignObjectsIsNull) {
  int node = 0;
  EXPECT_EQ(MakeHostLayerGroup(nullptr, nullptr), nullptr);
  EXPECT_EQ(LayerGroupNode(nullptr), nullptr);
  Object* rect = Keep(reinterpret_cast<HostObject>(rt.NewInstance("TarvoniRectZVK")));
  // A non-zero field makes the foreign object's data differ from a blank one, so a null result has
  // to come from telling the class apart and not from reading zeros.
  rt.SetProperty(rect, "Left", 1234.0);
  EXPECT_EQ(LayerGroupNode(reinterpret_cast<HostObject>(rect)), nullptr);
  // A group without an owner is allowed; only a null node gives no group at all.
  Object* g = Keep(MakeHostLayerGroup(&node, nullptr));
  EXPECT_EQ(LayerGroupNode(reinterpret_cast<HostObject>(g)), &node);
}

TEST_F(LayerRecords, IntentFlagsAreReadOnlyAndTheConstructorReleases) {
  // The intent flags are read-only.
  Object* layer = Keep(reinterpret_cast<HostObject>(rt.NewInstance("TarvoniOCGZVK")));
  EXPECT_FALSE(rt.SetProperty(layer, "IsVisible", true));
  // The hidden constructor row releases: a used layer reads nil afterwards.
  StringRoundTrip(layer, "Name", "x");
  // Called by hand on a live object, the constructor must drop the name set just before and leave
  // nil.
  rt.Call<void>(layer, "Constructor");
  EXPECT_EQ(Text(layer, "Name"), "<nil>");
}

}  // namespace

}  // namespace layer_records_test
