// Viewport, measure, number-format and point-data records: made from engine
// records, read back, and their arrays handed out with a reference each.
#include <cstdint>
#include <memory>
#include <string>

#include "classes/class_records.h"
#include "classes/records/navigation/measure_records.h"
#include "foundation/drv_string.h"
#include "record_fixture.h"
#include "tarvoni/navigation/measure/pdf_measure.h"
#include "tarvoni/navigation/measure/pdf_number_format.h"
#include "tarvoni/navigation/measure/pdf_point_data.h"

namespace measure_records_test {

namespace {

using simhost::Object;

// The tests build records or engine objects on the stack, turn them into host objects through the
// Make functions or MeasureToHost, and read the properties and arrays back. Text8 supplies the
// engine's optional strings, which their owner holds by unique_ptr; other strings are set in place
// with an explicit length. Engine objects refer to each other by plain address, so whatever is
// referred to is declared before its user. Arrays come out of a method with a reference, which
// ArrayOf returns straight away.
std::unique_ptr<DOCDRV::CString> Text8(const std::string& text) {
  auto s = std::make_unique<DOCDRV::CString>();
  s->SetValue(text.data(), static_cast<std::uint32_t>(text.size()), 0);
  return s;
}

class MeasureRecords : public RecordTest {
 protected:
  void SetUp() override {
    RecordTest::SetUp();
    // The rectangle class is needed as well, because a viewport hands out its BBox as a rectangle
    // object.
    Register({&TarvoniRectZVKClass, &TarvoniViewportZVKClass, &TarvoniMeasureZVKClass,
              &TarvoniNumberFormatZVKClass, &TarvoniPointDataZVKClass,
              &TarvoniPointDataDictionaryZVKClass});
  }
  // The array a method hands out; its reference is given back at once.
  Object* ArrayOf(Object* o, const char* method) {
    // After the unlock the pointer is good only because the object still holds the array itself,
    // so the object must outlive every use of it. Nil passes through for a missing array.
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
    // Zeroing also leaves the measure and point-data fields empty, which the nil checks at the end
    // of the loop depend on.
    Tarvoni::TPDFViewport record{};
    record.StructSize = sizeof(record);
    // Four different numbers show which slot feeds which side: Left is the first, 10, and Top the
    // last, 220.
    record.BBox[0] = 10; record.BBox[1] = 20; record.BBox[2] = 110; record.BBox[3] = 220;
    record.NameA = c.ansi;
    record.NameW = c.wide;
    Object* v = Keep(MakeHostViewport(&record));
    ASSERT_NE(v, nullptr);
    // The UTF-16 name wins when both are given, and with neither the name is nil rather than
    // empty.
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
  // The two coordinate systems get opposite flags and different codes, so values taken from the
  // wrong one would show.
  r.DCS_IsSet = 1; r.DCS_Projected = 0; r.DCS_EPSG = 4326; r.DCS_WKT = "GEOGCS[]";
  r.GCS_Projected = 1; r.GCS_EPSG = 3857; r.GCS_WKT = "PROJCS[]";
  r.GPTS = gpts; r.GPTSCount = 4;
  // The count is passed on as it stands, 7, while the array is nil. Code that reads the points has
  // to check the array and not rely on the count.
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
  // UBound is the last index, so six values give 5.
  EXPECT_EQ(rt.UBound(b), 5);
  EXPECT_EQ(rt.ArrayGet<float>(b, 4), 1.0f);
  Object* g = ArrayOf(m, "GPTS");
  ASSERT_NE(g, nullptr);
  // Read as float on purpose: 48.2 is not exact in binary, and the comparison holds only at the
  // precision in which it was stored.
  EXPECT_EQ(rt.ArrayGet<float>(g, 2), 48.2f);
  EXPECT_EQ(ArrayOf(m, "LPTS"), nullptr);
  for (const char* method : {"Angles", "Area", "Distance", "Slope", "X", "Y"})
    EXPECT_EQ(ArrayOf(m, method), nullptr) << method;
  EXPECT_EQ(MakeHostMeasure(nullptr), nullptr);
}

// Engine number formats of a measure become one object each, with the
// values the engine holds.
TEST_F(MeasureRecords, NumberFormatArraysHoldOneObjectPerEngineFormat) {
  Tarvoni::CPDFNumberFormat inches, feet;
  inches.C = 0.5f;
  inches.D = 100;
  inches.F = Tarvoni::nfFraction;
  inches.FD = 1;
  inches.O = 1;
  inches.U.SetValue("in", 2, 0);
  inches.PS = Text8(" ");
  inches.RD = Text8(",");
  // Only C and U are set here; the other fields keep the engine's defaults, which is where the D
  // of 16 checked below comes from.
  feet.C = 0.25f;
  feet.U.SetValue("ft", 2, 0);
  // The null at the end stands for a format without a handle and is counted like the others.
  const Tarvoni::TNumberFormatHandle handles[] = {static_cast<const DOCDRV::CBaseObject*>(&inches),
                                                  static_cast<const DOCDRV::CBaseObject*>(&feet), nullptr};
  Tarvoni::TPDFMeasure r{};
  r.Distance = handles;
  r.DistanceCount = 3;
  Object* m = Keep(MakeHostMeasure(&r));
  Object* distances = ArrayOf(m, "Distance");
  ASSERT_NE(distances, nullptr);
  // The null handle keeps its slot, so positions in the host array match those of the engine's
  // list.
  EXPECT_EQ(rt.UBound(distances), 2);
  Object* first = rt.ArrayGet<Object*>(distances, 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Real(first, "C"), 0.5);
  EXPECT_EQ(Int(first, "D"), 100);
  EXPECT_EQ(Int(first, "F"), 1);
  EXPECT_EQ(Int(first, "FD"), 1);
  EXPECT_EQ(Int(first, "O"), 1);
  EXPECT_EQ(Text(first, "U"), "in");
  EXPECT_EQ(Text(first, "PS"), " ");
  EXPECT_EQ(Text(first, "RD"), ",");
  // RT was not set on the engine object, and an unset text arrives as nil, not as an empty string.
  EXPECT_EQ(Text(first, "RT"), "<nil>");
  Object* second = rt.ArrayGet<Object*>(distances, 1);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(Real(second, "C"), 0.25);
  EXPECT_EQ(Int(second, "D"), 16);
  EXPECT_EQ(Text(second, "U"), "ft");
  EXPECT_EQ(rt.ArrayGet<Object*>(distances, 2), nullptr);  // no handle, no object
  EXPECT_EQ(Int(m, "DistanceCount"), 3);
  // With a count of 0 or without handles no array is made at all, so a caller gets nil and not an
  // array without elements.
  EXPECT_EQ(MakeHostNumberFormatArray(handles, 0), nullptr);
  EXPECT_EQ(MakeHostNumberFormatArray(nullptr, 2), nullptr);
}

// A rectilinear and a geospatial measure of the engine, read through their
// handles as the viewport and image records give them.
TEST_F(MeasureRecords, EngineMeasuresRoundTripThroughTheirRecords) {
  // Declared before the measure because its lists store the addresses of these locals, which
  // therefore must be destroyed after it.
  Tarvoni::CPDFNumberFormat mile, acre, degree;
  mile.C = 1.5f;
  mile.U.SetValue("mi", 2, 0);
  acre.C = 640;
  acre.U.SetValue("acres", 5, 0);
  degree.U.SetValue("deg", 3, 0);
  Tarvoni::CPDFMeasureRL rl;
  // The length is counted by hand and has to match the text: "1 in = 1 mi" has 11 characters.
  rl.R.SetValue("1 in = 1 mi", 11, 0);
  rl.CXY = 2;
  rl.OriginX = 3;
  rl.OriginY = 4;
  rl.X = {&mile};
  rl.D = {&mile};
  rl.A = {&acre};
  // This list is held through a pointer and may be missing, unlike the three above, which are
  // members of the measure itself.
  rl.T = std::make_unique<Tarvoni::TNumberFormatList>(Tarvoni::TNumberFormatList{&degree});
  // The measure is handed over as a pointer to the base class, so MeasureToHost has to find out by
  // itself which kind it got.
  Object* m = Keep(MeasureToHost(static_cast<const DOCDRV::CBaseObject*>(&rl)));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(Int(m, "IsRectilinear"), 1);
  EXPECT_EQ(Text(m, "R"), "1 in = 1 mi");
  EXPECT_EQ(Real(m, "CXY"), 2.0);
  EXPECT_EQ(Real(m, "OriginX"), 3.0);
  EXPECT_EQ(Real(m, "OriginY"), 4.0);
  // Pairs each array method with its count. The unit shows that D arrives as Distance, A as Area
  // and T as Angles; a null unit marks a list left empty, for which the array must be nil.
  const struct {
    const char* array;
    const char* count;
    std::int64_t n;
    const char* unit;
  } lists[] = {{"X", "XCount", 1, "mi"}, {"Distance", "DistanceCount", 1, "mi"}, {"Area", "AreaCount", 1, "acres"},
               {"Angles", "AnglesCount", 1, "deg"}, {"Slope", "SlopeCount", 0, nullptr}, {"Y", "YCount", 0, nullptr}};
  for (const auto& l : lists) {
    EXPECT_EQ(Int(m, l.count), l.n) << l.count;
    Object* formats = ArrayOf(m, l.array);
    if (!l.unit) {
      EXPECT_EQ(formats, nullptr) << l.array;
      continue;
    }
    ASSERT_NE(formats, nullptr) << l.array;
    Object* format = rt.ArrayGet<Object*>(formats, 0);
    ASSERT_NE(format, nullptr) << l.array;
    EXPECT_EQ(Text(format, "U"), l.unit) << l.array;
  }

  // Only this one coordinate system is attached to the measure, so DCS_IsSet must read 0 while the
  // GCS fields carry its values.
  Tarvoni::CPDFCoordSystem gcs;
  gcs.EPSG = 4326;
  gcs.WKT = Text8("GEOGCS[\"WGS 84\"]");
  Tarvoni::CPDFMeasureGeo geo;
  // Four corner points stored as eight floats. The counts are of floats and not of points, so
  // BoundCount is 8 and the two points in GPTS give 4.
  geo.Bounds = {0, 0, 0, 1, 1, 1, 1, 0};
  geo.GCS = &gcs;
  geo.GPTS = {48.1f, 11.5f, 48.2f, 11.6f};
  geo.LPTS = {0, 0, 1, 1};
  geo.PDU = {"M", "SQM", "DEG"};
  Object* g = Keep(MeasureToHost(static_cast<const DOCDRV::CBaseObject*>(&geo)));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(Int(g, "IsRectilinear"), 0);
  EXPECT_EQ(Int(g, "BoundCount"), 8);
  EXPECT_EQ(Int(g, "DCS_IsSet"), 0);
  EXPECT_EQ(Int(g, "GCS_EPSG"), 4326);
  EXPECT_EQ(Text(g, "GCS_WKT"), "GEOGCS[\"WGS 84\"]");
  EXPECT_EQ(Int(g, "GPTSCount"), 4);
  Object* gpts = ArrayOf(g, "GPTS");
  ASSERT_NE(gpts, nullptr);
  EXPECT_EQ(rt.ArrayGet<float>(gpts, 3), 11.6f);
  EXPECT_EQ(Text(g, "PDU1"), "M");
  EXPECT_EQ(Text(g, "PDU3"), "DEG");
  // Only a measure is read as one.
  EXPECT_EQ(MeasureToHost(static_cast<const DOCDRV::CBaseObject*>(&mile)), nullptr);
}

// Point data: one object per named array, in order.
TEST_F(MeasureRecords, EnginePointDataRoundTripsThroughItsRecords) {
  Tarvoni::CPDFPointData data;
  // The names decide how many objects are made: three names against four value arrays give a Count
  // of 3, and {10, 11, 12} is left out.
  data.Names = {"LAT", "LON", "ALT"};
  data.Points = {{1, 2, 3}, {4, 5, 6}, {7.5f, 8, 9}, {10, 11, 12}};  // one array more than names
  Object* d = Keep(MakeHostPointDataDictionary(&data));
  ASSERT_NE(d, nullptr);
  // The test sets no subtype, so this is what an untouched engine object reports.
  EXPECT_EQ(Text(d, "Subtype"), "Cloud");
  EXPECT_EQ(Int(d, "Count"), 3);
  Object* arrays = ArrayOf(d, "Arrays");
  ASSERT_NE(arrays, nullptr);
  // Asserted rather than expected, because index 2 is read next.
  ASSERT_EQ(rt.UBound(arrays), 2);
  Object* third = rt.ArrayGet<Object*>(arrays, 2);
  ASSERT_NE(third, nullptr);
  // Name and values are matched by position: the third object must carry "ALT" together with the
  // array that starts with 7.5.
  EXPECT_EQ(Text(third, "DataType"), "ALT");
  EXPECT_EQ(Int(third, "ValCount"), 3);
  Object* values = ArrayOf(third, "values");
  ASSERT_NE(values, nullptr);
  EXPECT_EQ(rt.ArrayGet<float>(values, 0), 7.5f);
}

TEST_F(MeasureRecords, NumberFormatTexts) {
  // The degree sign becomes the UTF-8 bytes C2 B0. In the last case it is given next to the 8-bit
  // "deg" and must win.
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
    // 0.001f widened to double is not the double 0.001, so the expected value takes the same route
    // through float.
    EXPECT_EQ(Real(f, "C"), double(0.001f));
    EXPECT_EQ(Int(f, "D"), 100);
    EXPECT_EQ(Int(f, "F"), 1);
    EXPECT_EQ(Int(f, "FD"), 1);
    EXPECT_EQ(Int(f, "O"), 2);
  }
  const simhost::ClassInfo* format = rt.FindClass("TarvoniNumberFormatZVK");
  ASSERT_NE(format, nullptr);
  // Counts the constants the class declares, so adding or removing one there means changing this
  // number.
  EXPECT_EQ(format->constants.size(), 6u);
}

TEST_F(MeasureRecords, PointDataHoldsItsValues) {
  const float values[] = {1.5f, -2.5f, 8};
  // The length is passed apart from the values: 3 becomes ValCount and an upper bound of 2.
  Object* p = Keep(MakeHostPointData("LAT", values, 3));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Text(p, "DataType"), "LAT");
  EXPECT_EQ(Int(p, "ValCount"), 3);
  EXPECT_EQ(Int(p, "Index"), 0);
  Object* array = ArrayOf(p, "values");
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(rt.UBound(array), 2);
  EXPECT_EQ(rt.ArrayGet<float>(array, 1), -2.5f);
  // Without name and values an object is still made, with nil in both places. A null dictionary or
  // measure, by contrast, gives no object at all.
  Object* empty = Keep(MakeHostPointData(nullptr, nullptr, 0));
  EXPECT_EQ(Text(empty, "DataType"), "<nil>");
  EXPECT_EQ(ArrayOf(empty, "values"), nullptr);
  EXPECT_EQ(MakeHostPointDataDictionary(nullptr), nullptr);
  EXPECT_EQ(MeasureToHost(nullptr), nullptr);
}

}  // namespace

}  // namespace measure_records_test
