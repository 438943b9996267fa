// Viewport, measure, number-format and point-data records: made from engine
// records, read back, and their arrays handed out with a reference each.
#include <cstdint>
#include <string>

#include "classes/class_records.h"
#include "classes/records/navigation/measure_records.h"
#include "record_fixture.h"

namespace measure_records_test {

namespace {

using simhost::Object;

class MeasureRecords : public RecordTest {
 protected:
  void SetUp() override {
    RecordTest::SetUp();
    Register({&TarvoniRectZVKClass, &TarvoniViewportZVKClass, &TarvoniMeasureZVKClass,
              &TarvoniNumberFormatZVKClass, &TarvoniPointDataZVKClass,
              &TarvoniPointDataDictionaryZVKClass});
  }
  // The array a method hands out; its reference is given back at once.
  Object* ArrayOf(Object* o, const char* method) {
    Object* array = rt.Call<Object*>(o, method);
    if (array) rt.Unlock(array);
    return array;
  }
};

TEST_F(MeasureRecords, ViewportFromTheEngineRecord) {
  const std::uint16_t wide[] = {u'K', u'a', u'r', u't', u'e', 0};
  struct Case {
    const char* ansi;
    const std::uint16_t* wide;
    std::string expected;
  } cases[] = {{"Map", nullptr, "Map"}, {"ignored", wide, "Karte"}, {nullptr, nullptr, "<nil>"}};
  for (const Case& c : cases) {
    Tarvoni::TPDFViewport record{};
    record.StructSize = sizeof(record);
    record.BBox[0] = 10; record.BBox[1] = 20; record.BBox[2] = 110; record.BBox[3] = 220;
    record.NameA = c.ansi;
    record.NameW = c.wide;
    Object* v = Keep(MakeHostViewport(&record));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(Text(v, "Name"), c.expected);
    Object* box = ObjectOf(v, "BBox");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(Real(box, "Left"), 10.0);
    EXPECT_EQ(Real(box, "Top"), 220.0);
    EXPECT_EQ(ObjectOf(v, "Measure"), nullptr);
    EXPECT_EQ(ObjectOf(v, "PtData"), nullptr);
  }
  EXPECT_EQ(MakeHostViewport(nullptr), nullptr);
}

TEST_F(MeasureRecords, MeasureFieldsAndArrays) {
  const float bounds[] = {0, 0, 1, 0, 1, 1};
  const float gpts[] = {48.1f, 11.5f, 48.2f, 11.6f};
  const std::uint16_t ratio[] = {u'1', u':', u'5', u'0', 0};
  Tarvoni::TPDFMeasure r{};
  r.StructSize = sizeof(r);
  r.IsRectilinear = 1;
  r.CXY = 1.5f;
  r.OriginX = 2;
  r.OriginY = 3;
  r.RW = ratio;
  r.Bounds = bounds; r.BoundsCount = 6;
  r.DCS_IsSet = 1; r.DCS_Projected = 0; r.DCS_EPSG = 4326; r.DCS_WKT = "GEOGCS[]";
  r.GCS_Projected = 1; r.GCS_EPSG = 3857; r.GCS_WKT = "PROJCS[]";
  r.GPTS = gpts; r.GPTSCount = 4;
  r.LPTS = nullptr; r.LPTSCount = 7;  // a count without values
  r.PDU1 = "m"; r.PDU2 = "sqm"; r.PDU3 = "deg";
  Object* m = Keep(MakeHostMeasure(&r));
  ASSERT_NE(m, nullptr);
  const struct {
    const char* property;
    std::int64_t value;
  } ints[] = {{"IsRectilinear", 1}, {"BoundCount", 6}, {"DCS_IsSet", 1}, {"DCS_Projected", 0},
              {"DCS_EPSG", 4326}, {"GCS_Projected", 1}, {"GCS_EPSG", 3857}, {"GPTSCount", 4},
              {"LPTSCount", 7}, {"AnglesCount", 0}};
  for (const auto& i : ints) EXPECT_EQ(Int(m, i.property), i.value) << i.property;
  EXPECT_EQ(Real(m, "CXY"), 1.5);
  EXPECT_EQ(Real(m, "OriginX"), 2.0);
  EXPECT_EQ(Real(m, "OriginY"), 3.0);
  const struct {
    const char* property;
    const char* value;
  } texts[] = {{"R", "1:50"}, {"DCS_WKT", "GEOGCS[]"}, {"GCS_WKT", "PROJCS[]"},
               {"PDU1", "m"}, {"PDU2", "sqm"}, {"PDU3", "deg"}};
  for (const auto& t : texts) EXPECT_EQ(Text(m, t.property), t.value) << t.property;

  Object* b = ArrayOf(m, "Bounds");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(rt.UBound(b), 5);
  EXPECT_EQ(rt.ArrayGet<float>(b, 4), 1.0f);
  Object* g = ArrayOf(m, "GPTS");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(rt.ArrayGet<float>(g, 2), 48.2f);
  EXPECT_EQ(ArrayOf(m, "LPTS"), nullptr);
  for (const char* method : {"Angles", "Area", "Distance", "Slope", "X", "Y"})
    EXPECT_EQ(ArrayOf(m, method), nullptr) << method;
  EXPECT_EQ(MakeHostMeasure(nullptr), nullptr);
}

TEST_F(MeasureRecords, NumberFormatArraysHoldOneSlotPerHandle) {
  // Number formats are read by handle, which the engine cannot do yet: the
  // array has its slots, each nil.
  int first = 0, second = 0;
  const Tarvoni::TNumberFormatHandle handles[] = {&first, &second};
  Tarvoni::TPDFMeasure r{};
  r.Distance = handles;
  r.DistanceCount = 2;
  Object* m = Keep(MakeHostMeasure(&r));
  Object* distances = ArrayOf(m, "Distance");
  ASSERT_NE(distances, nullptr);
  EXPECT_EQ(rt.UBound(distances), 1);
  EXPECT_EQ(rt.ArrayGet<Object*>(distances, 0), nullptr);
  EXPECT_EQ(Int(m, "DistanceCount"), 2);
  EXPECT_EQ(MakeHostNumberFormatArray(handles, 0), nullptr);
  EXPECT_EQ(MakeHostNumberFormatArray(nullptr, 2), nullptr);
}

TEST_F(MeasureRecords, NumberFormatTexts) {
  const std::uint16_t unit[] = {0x00B0, 0};
  struct Case {
    const char* name;
    const char* ps;
    const std::uint16_t* uw;
    const char* ua;
    std::string expectedPS, expectedU;
  } cases[] = {
      {"no texts", nullptr, nullptr, nullptr, "<nil>", "<nil>"},
      {"8-bit", " ", nullptr, "km", " ", "km"},
      {"UTF-16 unit", nullptr, unit, "deg", "<nil>", "\xC2\xB0"},
  };
  for (const Case& c : cases) {
    Tarvoni::TPDFNumberFormat r{};
    r.StructSize = sizeof(r);
    r.C = 0.001f;
    r.D = 100;
    r.F = 1;
    r.FD = 1;
    r.O = 2;
    r.PSA = c.ps;
    r.UA = c.ua;
    r.UW = c.uw;
    Object* f = Keep(MakeHostNumberFormat(&r));
    ASSERT_NE(f, nullptr) << c.name;
    EXPECT_EQ(Text(f, "PS"), c.expectedPS) << c.name;
    EXPECT_EQ(Text(f, "U"), c.expectedU) << c.name;
    for (const char* p : {"RD", "RT", "SS"}) EXPECT_EQ(Text(f, p), "<nil>") << c.name << " " << p;
    EXPECT_EQ(Real(f, "C"), double(0.001f));
    EXPECT_EQ(Int(f, "D"), 100);
    EXPECT_EQ(Int(f, "F"), 1);
    EXPECT_EQ(Int(f, "FD"), 1);
    EXPECT_EQ(Int(f, "O"), 2);
  }
  const simhost::ClassInfo* format = rt.FindClass("TarvoniNumberFormatZVK");
  ASSERT_NE(format, nullptr);
  EXPECT_EQ(format->constants.size(), 6u);
}

TEST_F(MeasureRecords, PointDataHoldsItsValues) {
  const float values[] = {1.5f, -2.5f, 8};
  Object* p = Keep(MakeHostPointData("LAT", values, 3));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Text(p, "DataType"), "LAT");
  EXPECT_EQ(Int(p, "ValCount"), 3);
  EXPECT_EQ(Int(p, "Index"), 0);
  Object* array = ArrayOf(p, "values");
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(rt.UBound(array), 2);
  EXPECT_EQ(rt.ArrayGet<float>(array, 1), -2.5f);
  Object* empty = Keep(MakeHostPointData(nullptr, nullptr, 0));
  EXPECT_EQ(Text(empty, "DataType"), "<nil>");
  EXPECT_EQ(ArrayOf(empty, "values"), nullptr);
  EXPECT_EQ(MakeHostPointDataDictionary(nullptr), nullptr);
  EXPECT_EQ(MeasureToHost(nullptr), nullptr);
}

}  // namespace

}  // namespace measure_records_test
