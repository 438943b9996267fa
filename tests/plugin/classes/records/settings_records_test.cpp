// Graphics-state, optimisation, print, signature and parse settings records:
// defaults, conversions to the engine, and the bounds of their
// indexed readers.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "classes/class_records.h"
#include "classes/records/settings_records.h"
#include "document_fixture.h"
#include "record_fixture.h"

namespace settings_records_test {

namespace {

using simhost::Object;

// Works on a runtime with only the classes registered here and calls the conversion functions
// directly; the tests that need a document use PrintSettingsQueries instead.
class SettingsRecords : public RecordTest {
 protected:
  void SetUp() override {
    RecordTest::SetUp();
    // The base class is added first, since the next two name it as their parent. The indexed
    // readers raise those two.
    rt.AddHostClass("RuntimeException");
    rt.AddHostClass("NilObjectException", "RuntimeException");
    rt.AddHostClass("OutOfBoundsException", "RuntimeException");
    Register({&TarvoniExtGStateZVKClass, &TarvoniExtGState2ZVKClass, &TarvoniOptimizeParamsZVKClass,
              &TarvoniPrintSettingsZVKClass, &TarvoniSigParmsZVKClass, &TarvoniParseInterfaceZVKClass});
  }
  // Creates the instance without calling a method named Constructor; the optimisation test makes
  // that call itself.
  Object* New(const char* className) {
    return Keep(reinterpret_cast<HostObject>(rt.NewInstance(className)));
  }
  // Calls an indexed reader; the exception class it raised, or "" for none.
  std::string Indexed(Object* o, const char* declaration, std::int32_t index, std::int32_t* value) {
    *value = rt.Call<std::int32_t>(o, declaration, index);
    // Taking the exception clears it for the next call. The result reads like "NilObjectException:
    // No Print Ranges.", so callers can compare the class alone or the whole text. The value is
    // stored even when the reader raised.
    const auto raised = rt.TakeException();
    return raised ? raised->className + ": " + raised->message : "";
  }
};

// A new object is not all zero: six integers start at 0x7FFFFFFF, RenderingIntent at 4 and the
// four reals at -1. A nil object converts differently, to zeros, as the next test shows.
TEST_F(SettingsRecords, NewExtGStateHasTheEngineDefaults) {
  Object* gs = New("TarvoniExtGStateZVK");
  const struct {
    const char* property;
    std::int64_t value;
  } ints[] = {{"AutoStrokeAdjust", 0x7FFFFFFF}, {"OverPrintFill", 0x7FFFFFFF},
              {"OverPrintStroke", 0x7FFFFFFF},  {"OverPrintMode", 0x7FFFFFFF},
              {"AlphaIsShape", 0x7FFFFFFF},     {"TextKnockout", 0x7FFFFFFF},
              {"BlendMode", 0},                 {"RenderingIntent", 4},
              {"SoftMaskNone", 0},              {"SoftMask", 0}};
  for (const auto& c : ints) EXPECT_EQ(Int(gs, c.property), c.value) << c.property;
  for (const char* p : {"FlatnessTol", "SmoothnessTol", "FillAlpha", "StrokeAlpha"})
    EXPECT_EQ(Real(gs, p), -1.0) << p;
  // The alphas are 32-bit floats inside: 0.1 reads back as the nearest float.
  ASSERT_TRUE(rt.SetProperty(gs, "FillAlpha", 0.1));
  // Widening 0.1f gives about 0.1000000015, so a comparison with the double 0.1 would fail.
  EXPECT_EQ(Real(gs, "FillAlpha"), double(0.1f));
}

// Each value written differs from the default of its property, so a field the conversion forgets
// keeps a recognisable wrong value. OverPrintStroke and AlphaIsShape can use 0 because they start
// at 0x7FFFFFFF.
TEST_F(SettingsRecords, ExtGStateReachesTheEngineRecord) {
  Object* gs = New("TarvoniExtGStateZVK");
  // Serves only as a unique address: it travels as a 64-bit integer and must come out as the same
  // pointer.
  int softMask = 0;
  const struct {
    const char* property;
    simhost::Value value;
  } sets[] = {{"AutoStrokeAdjust", std::int64_t(1)}, {"BlendMode", std::int64_t(12)},
              {"FlatnessTol", 0.5},                  {"OverPrintFill", std::int64_t(1)},
              {"OverPrintStroke", std::int64_t(0)},  {"OverPrintMode", std::int64_t(1)},
              {"RenderingIntent", std::int64_t(2)},  {"SmoothnessTol", 0.25},
              {"FillAlpha", 0.75},                   {"StrokeAlpha", 0.125},
              {"AlphaIsShape", std::int64_t(0)},     {"TextKnockout", std::int64_t(1)},
              {"SoftMaskNone", true},
              {"SoftMask", std::int64_t(reinterpret_cast<std::intptr_t>(&softMask))}};
  for (const auto& s : sets) ASSERT_TRUE(rt.SetProperty(gs, s.property, s.value)) << s.property;
  const Tarvoni::TPDFExtGState r = ExtGStateToEngine(reinterpret_cast<HostObject>(gs));
  EXPECT_EQ(r.AutoStrokeAdjust, 1);
  EXPECT_EQ(r.BlendMode, 12);
  // Exact comparison works because the fractions used here are sums of powers of two and lose
  // nothing as 32-bit floats.
  EXPECT_EQ(r.FlatnessTol, 0.5f);
  EXPECT_EQ(r.OverPrintFill, 1);
  EXPECT_EQ(r.OverPrintStroke, 0);
  EXPECT_EQ(r.OverPrintMode, 1);
  EXPECT_EQ(r.RenderingIntent, 2);
  EXPECT_EQ(r.SmoothnessTol, 0.25f);
  EXPECT_EQ(r.FillAlpha, 0.75f);
  EXPECT_EQ(r.StrokeAlpha, 0.125f);
  EXPECT_EQ(r.AlphaIsShape, 0);
  EXPECT_EQ(r.TextKnockout, 1);
  // Written as a boolean, it arrives in the engine record as the integer 1.
  EXPECT_EQ(r.SoftMaskNone, 1);
  EXPECT_EQ(static_cast<void*>(r.SoftMask), static_cast<void*>(&softMask));
  // A nil object gives an all-zero record.
  const Tarvoni::TPDFExtGState none = ExtGStateToEngine(nullptr);
  // Zero here, not the 4 of a new object, so nil does not stand for the defaults.
  EXPECT_EQ(none.RenderingIntent, 0);
  EXPECT_EQ(none.FillAlpha, 0.0f);
  EXPECT_EQ(none.AutoStrokeAdjust, 0);
  EXPECT_EQ(none.SoftMask, nullptr);
}

TEST_F(SettingsRecords, ParsedGraphicsStateAndItsBlendModes) {
  const std::int32_t modes[] = {3, 7, 11};
  // The text in raised is a prefix: the bounds cases name only the exception class, the nil cases
  // the message too. In the last row the count claims 5 modes without an array, and the missing
  // array decides, although index 0 lies below the count.
  struct Case {
    const char* name;
    const std::int32_t* modes;
    std::int32_t count;
    std::int32_t index;
    std::string raised;
    std::int32_t value;
  } cases[] = {
      {"first", modes, 3, 0, "", 3},
      {"last", modes, 3, 2, "", 11},
      {"past the end", modes, 3, 3, "OutOfBoundsException", 0},
      {"negative", modes, 3, -1, "OutOfBoundsException", 0},
      {"no blend modes", nullptr, 0, 0, "NilObjectException: BlendModes are nil", 0},
      {"count without modes", nullptr, 5, 0, "NilObjectException: BlendModes are nil", 0},
  };
  for (const Case& c : cases) {
    // The braces zero every field, which is why TextKnockout, never assigned below, is expected to
    // be 0.
    Tarvoni::TPDFExtGState2 record{};
    record.AlphaIsShape = 1;
    record.BlackGen = 2;
    record.BlendMode = c.modes;
    record.BlendModeCount = c.count;
    record.FillAlpha = 0.5f;
    record.Halftone = 9;
    record.RenderingIntent = 3;
    record.SoftMask = 44;
    record.StrokeAlpha = 0.25f;
    record.SoftMaskNone = 1;
    Object* gs = Keep(MakeHostExtGState2(&record));
    ASSERT_NE(gs, nullptr) << c.name;
    std::int32_t value = -1;
    const std::string raised = Indexed(gs, "BlendMode", c.index, &value);
    EXPECT_EQ(raised.substr(0, c.raised.size()), c.raised) << c.name;
    // Needed beside the prefix check: for a case that expects no exception the prefix is empty and
    // would match any text.
    EXPECT_EQ(raised.empty(), c.raised.empty()) << c.name << ": " << raised;
    // A reader that raised returns 0, so the -1 set above must be gone in every case.
    EXPECT_EQ(value, c.value) << c.name;
    EXPECT_EQ(Int(gs, "BlendModeCount"), c.count) << c.name;
    EXPECT_EQ(Int(gs, "AlphaIsShape"), 1);
    EXPECT_EQ(Int(gs, "BlackGen"), 2);
    EXPECT_EQ(Int(gs, "Halftone"), 9);
    EXPECT_EQ(Int(gs, "RenderingIntent"), 3);
    EXPECT_EQ(Int(gs, "SoftMask"), 44);
    EXPECT_EQ(Int(gs, "SoftMaskNone"), 1);
    EXPECT_EQ(Int(gs, "TextKnockout"), 0);
    EXPECT_EQ(Real(gs, "FillAlpha"), 0.5);
    EXPECT_EQ(Real(gs, "StrokeAlpha"), 0.25);
  }
  // A null record gives a nil object, not an empty one.
  EXPECT_EQ(MakeHostExtGState2(nullptr), nullptr);
}

TEST_F(SettingsRecords, RaisingBlendModeCountNeverReadsPastTheCopy) {
  const std::int32_t modes[] = {3, 7};
  Tarvoni::TPDFExtGState2 record{};
  record.BlendMode = modes;
  record.BlendModeCount = 2;
  Object* gs = Keep(MakeHostExtGState2(&record));
  // The property is writable, so the count can be raised above the number of modes copied. Index 2
  // is below 1000 but outside the two copied entries and must still raise, while index 1 still
  // reads 7.
  ASSERT_TRUE(rt.SetProperty(gs, "BlendModeCount", std::int64_t(1000)));
  std::int32_t value = -1;
  EXPECT_EQ(Indexed(gs, "BlendMode", 1, &value), "");
  EXPECT_EQ(value, 7);
  EXPECT_NE(Indexed(gs, "BlendMode", 2, &value), "");
}

TEST_F(SettingsRecords, OptimizeParamsDefaultsAndRecord) {
  Object* p = New("TarvoniOptimizeParamsZVK");
  // Called explicitly because New does not do it; the defaults below are those that hold once it
  // has run.
  rt.Call<void>(p, "Constructor");
  const struct {
    const char* property;
    std::int64_t value;
  } defaults[] = {{"Min1BitRes", 200}, {"Min8BitRes", 200}, {"MinLutRes", 200}, {"MinColorRes", 200},
                  {"Res1BitImages", 150}, {"Res8BitImages", 150}, {"ResLutImages", 150},
                  {"ResColorImages", 150}};
  for (const auto& d : defaults) EXPECT_EQ(Int(p, d.property), d.value) << d.property;
  EXPECT_EQ(Real(p, "MinLineWidth"), 0.0);
  // Only two properties are changed, so the conversion must carry 96 and 0.5 across and leave the
  // others at 200 and 150.
  ASSERT_TRUE(rt.SetProperty(p, "ResLutImages", std::int64_t(96)));
  ASSERT_TRUE(rt.SetProperty(p, "MinLineWidth", 0.5));
  Tarvoni::TOptimizeParams r{};
  EXPECT_EQ(OptimizeParamsToEngine(reinterpret_cast<HostObject>(p), &r), 1);
  EXPECT_EQ(r.Min1BitRes, 200);
  EXPECT_EQ(r.Res1BitImages, 150);
  EXPECT_EQ(r.ResLutImages, 96);
  EXPECT_EQ(r.ResColorImages, 150);
  EXPECT_EQ(r.MinLineWidth, 0.5f);
  // Distinct nonzero values make any write visible. For a nil object the function returns 0 and
  // leaves the caller's record as it was, so its result has to be checked before the record is
  // relied on.
  Tarvoni::TOptimizeParams untouched{1, 2, 3, 4, 5, 6, 7, 8, 9.0f};
  EXPECT_EQ(OptimizeParamsToEngine(nullptr, &untouched), 0);
  EXPECT_EQ(untouched.Min1BitRes, 1);
}

TEST_F(SettingsRecords, PrintSettingsRangesAreBounded) {
  Object* fresh = New("TarvoniPrintSettingsZVK");
  EXPECT_EQ(Int(fresh, "NumCopies"), -1);
  EXPECT_EQ(Int(fresh, "PickTrayByPDFSize"), -1);
  EXPECT_EQ(Int(fresh, "PrintRangesCount"), 0);
  EXPECT_FALSE(rt.SetProperty(fresh, "NumCopies", std::int64_t(3)));  // read-only
  std::int32_t value = -1;
  // Without ranges the reader raises for the missing array and not for the index, even at index 0.
  EXPECT_EQ(Indexed(fresh, "PrintRanges", 0, &value), "NilObjectException: No Print Ranges.");

  // The count is in pairs, the index in single integers: two ranges, 1 to 3 and 7 to 9, take four
  // entries. With PrintRangesCount 2 the valid indexes are therefore 0 to 3; index 3 reads 9 and
  // index 4 raises.
  const std::int32_t ranges[] = {1, 3, 7, 9};
  Tarvoni::TPDFPrintSettingsRecord record{};
  record.DuplexMode = 2;
  record.NumCopies = 4;
  record.PickTrayByPDFSize = 1;
  record.PrintRanges = ranges;
  record.PrintRangesCount = 2;
  record.PrintScaling = 1;
  Object* s = Keep(MakeHostPrintSettings(&record));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(Int(s, "DuplexMode"), 2);
  EXPECT_EQ(Int(s, "NumCopies"), 4);
  EXPECT_EQ(Int(s, "PickTrayByPDFSize"), 1);
  EXPECT_EQ(Int(s, "PrintRangesCount"), 2);
  EXPECT_EQ(Int(s, "PrintScaling"), 1);
  const struct {
    std::int32_t index;
    bool inside;
    std::int32_t value;
  } reads[] = {{0, true, 1}, {1, true, 3}, {3, true, 9}, {4, false, 0}, {-1, false, 0}};
  for (const auto& r : reads) {
    const std::string raised = Indexed(s, "PrintRanges", r.index, &value);
    EXPECT_EQ(raised.empty(), r.inside) << r.index << " " << raised;
    if (!r.inside) {
      // Searching backwards from position 0 can match only at the start, which makes this a prefix
      // test that ignores the message.
      EXPECT_EQ(raised.rfind("OutOfBoundsException", 0), 0u) << raised;
    }
    EXPECT_EQ(value, r.value) << r.index;
  }
}

TEST_F(SettingsRecords, ParseInterfaceDeclaresItsEvents) {
  const simhost::ClassInfo* parse = rt.FindClass("TarvoniParseInterfaceZVK");
  ASSERT_NE(parse, nullptr);
  // Fatal on a mismatch, since the lines below index into the list. The checks at the first,
  // twentieth and last place pin the order of the events as well as their text.
  ASSERT_EQ(parse->events.size(), 36u);
  EXPECT_EQ(parse->events.front().declaration,
            "ApplyPattern(ObjectPtr as integer, Type as integer, PatternPtr as integer) as integer");
  EXPECT_EQ(parse->events[19].declaration, "SetExtGState(ObjectPtr as integer, GS as TarvoniExtGState2ZVK)");
  EXPECT_EQ(parse->events.back().declaration, "EndLayer(OCHandle as integer, InVisible as boolean)");
  // The class consists of events alone, so a property or method added to it has to be reflected
  // here.
  EXPECT_TRUE(parse->properties.empty());
  EXPECT_TRUE(parse->methods.empty());
}

// Goes through a real document, so values pass from the engine into the record and not from a
// record filled by the test.
class PrintSettingsQueries : public DocumentTest {};

TEST_F(PrintSettingsQueries, DocumentPrintSettingsReadBack) {
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", static_cast<Object*>(nullptr)));
  // The 3 is the last index, not the length: the loop below fills elements 0 to 3.
  Object* ranges = host.NewArray(simhost::arraytype::kInteger, 3);
  const std::int32_t pages[] = {1, 3, 7, 9};
  for (int i = 0; i < 4; ++i) *static_cast<std::int32_t*>(host.ArrayElement(ranges, i)) = pages[i];
  ASSERT_TRUE(host.Call<bool>(doc, "SetPrintSettings", 1, 0, 2, 1, ranges));
  // The test's reference goes before the settings are fetched, so what is read below must not
  // depend on it.
  host.Unlock(ranges);
  Object* s = host.Call<Object*>(doc, "GetPrintSettings");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(std::get<std::int64_t>(host.GetProperty(s, "NumCopies")), 2);
  // Four integers went in, and they count as two ranges.
  EXPECT_EQ(std::get<std::int64_t>(host.GetProperty(s, "PrintRangesCount")), 2);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(host.Call<std::int32_t>(s, "PrintRanges", i), pages[i]) << i;
  host.Unlock(s);
  // Without an import file there are no import settings.
  EXPECT_EQ(host.Call<Object*>(doc, "GetInPrintSettings"), nullptr);
  const auto raised = host.TakeException();
  // An exception is tolerated here, except one saying that the function is missing from the
  // engine.
  EXPECT_FALSE(raised.has_value() && raised->message.find("Missing function") != std::string::npos);
}

TEST_F(PrintSettingsQueries, ImportFilePrintSettingsReadBack) {
  // A minimal file without pages or a cross-reference table; only the viewer preferences matter.
  // The range [2 5] is one pair, so the count is 1 and index 1 reads 5. The tray preference is
  // absent and must read as -1.
  const std::string pdf =
      "%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R /ViewerPreferences << /Duplex /DuplexFlipLongEdge "
      "/NumCopies 4 /PrintPageRange [2 5] /PrintScaling /None >> >>\nendobj\n"
      "2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n";
  // Uses the full declaration and passes the optional arguments explicitly. A result of 0 means
  // the buffer was opened.
  ASSERT_EQ(host.Call<std::int32_t>(doc, "OpenImportBuffer(Buffer as string, PwdType as integer = 0, Password as string = \"\") as integer", Text(pdf), std::int64_t(0), Text("")), 0);
  Object* s = host.Call<Object*>(doc, "GetInPrintSettings");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(std::get<std::int64_t>(host.GetProperty(s, "DuplexMode")), 3);
  EXPECT_EQ(std::get<std::int64_t>(host.GetProperty(s, "NumCopies")), 4);
  EXPECT_EQ(std::get<std::int64_t>(host.GetProperty(s, "PickTrayByPDFSize")), -1);
  EXPECT_EQ(std::get<std::int64_t>(host.GetProperty(s, "PrintRangesCount")), 1);
  EXPECT_EQ(host.Call<std::int32_t>(s, "PrintRanges", 1), 5);
  host.Unlock(s);
  ASSERT_TRUE(host.Call<bool>(doc, "CloseImportFile"));
  // The settings belong to the open import file: once it is closed the query gives nil again, as
  // in a document that never had one.
  EXPECT_EQ(host.Call<Object*>(doc, "GetInPrintSettings"), nullptr);
  // Drops whatever the nil query may have left pending; either outcome is accepted.
  host.TakeException();
  // The buffer text is given back only now, after the import file has been closed.
  ReleaseTexts();
}

}  // namespace

}  // namespace settings_records_test
