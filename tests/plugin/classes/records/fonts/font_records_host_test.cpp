// CMap and system-font records through the simulated host: filled from the
// engine's CMap catalogue and host font lists, read back, and the system-font
// enumeration walked to its end.
#include <sys/stat.h>

#include <cstdint>
#include <set>
#include <string>
#include <variant>

#include "document_fixture.h"
#include "font_files.h"

namespace font_records_host_test {

namespace {

using simhost::Object;
using simhost::String;

// True for folders as well as files, since stat succeeds on both; the callers here pass folders.
bool Exists(const char* p) {
  struct stat st;
  return stat(p, &st) == 0;
}

// Adds typed property readers to the document fixture. They return a marker instead of failing
// when a property has another type, so a mismatch shows up in the caller's comparison.
class FontRecords : public DocumentTest {
 protected:
  void TearDown() override {
    // Strings made with Text() go back before the base class tears down. The other fixtures in
    // this file lack this override, so their tests call ReleaseTexts at their end or unlock their
    // strings themselves.
    ReleaseTexts();
    DocumentTest::TearDown();
  }
  // A string property as UTF-8; "<nil>" for nil.
  std::string TextOf(Object* o, const char* name) {
    const simhost::Value v = host.GetProperty(o, name);
    // get_if gives null when the value holds another type, so a property that is not a string also
    // reads as "<nil>".
    String* const* s = std::get_if<String*>(&v);
    if (!s || !*s) return "<nil>";
    std::string text = host.Convert(*s, kUTF8);
    // Reading a property hands the caller a reference, which has to be given back once the text is
    // copied out.
    host.Unlock(*s);
    return text;
  }
  std::int64_t IntOf(Object* o, const char* name) {
    const simhost::Value v = host.GetProperty(o, name);
    const std::int64_t* i = std::get_if<std::int64_t>(&v);
    // -999 stands for "not an integer". A boolean or double property lands here too, since the
    // variant is not converted.
    return i ? *i : -999;
  }
  double DoubleOf(Object* o, const char* name) {
    const simhost::Value v = host.GetProperty(o, name);
    const double* d = std::get_if<double>(&v);
    return d ? *d : -999.0;
  }
};

TEST_F(FontRecords, CMapRecordsComeFromTheCatalogueAndOutliveIt) {
  const char* cmaps = "/usr/share/poppler/cMap";
  // The CMap files come from an optional package, so their absence skips the test; the font tests
  // below fail instead when their fonts are missing.
  if (!Exists(cmaps)) GTEST_SKIP() << "poppler-data is not installed";
  host.Call<std::int32_t>(doc, "SetCMapDir(path as string, flags as integer) as integer", Text(cmaps),
                          std::int32_t(1));
  const std::int32_t count = host.Call<std::int32_t>(doc, "GetCMapCount");
  // Makes sure the folder was really read before the search, so a missing entry later means a
  // wrong record and not an empty catalogue.
  ASSERT_GT(count, 10);

  // Find the catalogue's entry for a well-known CMap.
  Object* found = nullptr;
  // Stops at the first match and keeps that reference for the rest of the test; the records passed
  // over are unlocked at once.
  for (std::int32_t i = 0; i < count && !found; ++i) {
    Object* cmap = host.Call<Object*>(doc, "GetCMap", i);
    ASSERT_NE(cmap, nullptr) << i;
    if (TextOf(cmap, "CMapName") == "UniJIS-UTF16-H") {
      found = cmap;
    } else {
      host.Unlock(cmap);
    }
  }
  ASSERT_NE(found, nullptr);
  // The catalogue is dropped; the record keeps its own texts.
  host.Call<std::int32_t>(doc, "SetCMapDir(path as string, flags as integer) as integer",
                          Text("/nonexistent"), std::int32_t(1));
  host.Call<std::int32_t>(doc, "GetCMapCount");

  // These are compared after the folder was switched, so a record that pointed into the catalogue
  // would show wrong or freed text. FilePath must still name the first folder.
  const struct {
    const char* property;
    std::string expected;
  } texts[] = {{"CMapName", "UniJIS-UTF16-H"},
               {"Registry", "Adobe"},
               {"Ordering", "Japan1"},
               {"FileName", "UniJIS-UTF16-H"},
               {"FilePath", std::string(cmaps) + "/Adobe-Japan1/UniJIS-UTF16-H"}};
  for (const auto& t : texts) EXPECT_EQ(TextOf(found, t.property), t.expected) << t.property;
  // The H at the end of the CMap's name marks horizontal writing, which is mode 0.
  EXPECT_EQ(IntOf(found, "WritingMode"), 0);
  EXPECT_GT(IntOf(found, "Supplement"), 0);
  EXPECT_GT(DoubleOf(found, "CMapVersion"), 0.0);
  // Each read builds a new string of the same text.
  const simhost::Value first = host.GetProperty(found, "Registry");
  const simhost::Value second = host.GetProperty(found, "Registry");
  // Compares the pointers, not the characters. Both reads therefore own a string, and both are
  // unlocked.
  EXPECT_NE(std::get<String*>(first), std::get<String*>(second));
  host.Unlock(std::get<String*>(first));
  host.Unlock(std::get<String*>(second));
  // Read-only: the record has no setters.
  EXPECT_FALSE(host.SetProperty(found, "CIDCount", std::int64_t(5)));
  host.Unlock(found);
}

TEST_F(FontRecords, CMapIndexOutsideTheCatalogueGivesNil) {
  const std::int32_t count = host.Call<std::int32_t>(doc, "GetCMapCount");
  // Valid indexes run from 0 to count - 1. The values are one below, the first one above, and one
  // far enough out to show an offset computed before the check.
  for (std::int32_t index : {-1, count, 1 << 30}) {
    EXPECT_EQ(host.Call<Object*>(doc, "GetCMap", index), nullptr) << index;
  }
}

// Walks the same fonts in two ways, by NextFont and by the array, and compares the PostScript
// names. The count returned by AddFontSearchPath is the yardstick for both.
TEST_F(FontRecords, SystemFontEnumerationVisitsEveryFontOnce) {
  const char* folder = test_fonts::FontFolder("DejaVu Sans:style=Book");
  ASSERT_TRUE(Exists(folder)) << "fonts-dejavu-core is missing; scripts/install-deps installs it";
  // No font folder: nothing to enumerate.
  EXPECT_EQ(host.Call<Object*>(doc, "GetSysFontInfo"), nullptr);
  // Without fonts the single call gives nil, but the list call gives an array that exists and is
  // empty, with an upper bound of -1.
  Object* none = host.Call<Object*>(doc, "GetSysFontInfos");
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(host.UBound(none), -1);
  host.Unlock(none);

  const std::int32_t n = host.Call<std::int32_t>(
      doc, "AddFontSearchPath(path as string, recursive as boolean = true) as integer", Text(folder),
      true);
  // At least two fonts are needed, or NextFont would not be seen to deliver a further record.
  ASSERT_GT(n, 1);

  // The cursor: GetSysFontInfo, then NextFont until nil.
  std::set<std::string> walked;
  Object* font = host.Call<Object*>(doc, "GetSysFontInfo");
  int steps = 0;
  // The step limit keeps a cursor that does not end from hanging the test. Such a walk leaves
  // after n + 1 steps with font still set, and the checks below fail. A correct one leaves with
  // font nil and steps equal to n.
  while (font && steps <= n) {
    const std::string path = TextOf(font, "FilePath");
    // rfind from position 0 can match at the start alone, so this tests that the path begins with
    // the folder.
    EXPECT_EQ(path.rfind(folder, 0), 0u) << path;
    EXPECT_NE(TextOf(font, "FamilyName"), "<nil>");
    EXPECT_NE(TextOf(font, "PostScriptName"), "<nil>");
    EXPECT_GT(IntOf(font, "FileSize"), 0);
    walked.insert(TextOf(font, "PostScriptName"));
    // The next record is fetched before the current one is unlocked, because the call needs the
    // current one alive.
    Object* next = host.Call<Object*>(font, "NextFont");
    host.Unlock(font);
    font = next;
    ++steps;
  }
  EXPECT_EQ(font, nullptr) << "the enumeration ends";
  EXPECT_EQ(steps, n) << "the last font is delivered, then nil";

  // The array lists the same fonts; its elements do not continue.
  Object* all = host.Call<Object*>(doc, "GetSysFontInfos");
  ASSERT_NE(all, nullptr);
  // The upper bound is the last index, so n fonts give n - 1.
  ASSERT_EQ(host.UBound(all), n - 1);
  std::set<std::string> listed;
  for (std::int64_t i = 0; i < n; ++i) {
    // The element is read without an Unlock, unlike the objects that Call returns; the array is
    // released as a whole at the end.
    Object* element = host.ArrayGet<Object*>(all, i);
    ASSERT_NE(element, nullptr);
    listed.insert(TextOf(element, "PostScriptName"));
    EXPECT_EQ(host.Call<Object*>(element, "NextFont"), nullptr);
    // Latin coverage is reported for every DejaVu face.
    EXPECT_EQ(IntOf(element, "UnicodeRange1") & 1, 1) << i;
  }
  // Sets ignore order and duplicates, so this compares which names occur; the numbers of fonts
  // were checked above by steps and the upper bound.
  EXPECT_EQ(listed, walked);
  host.Unlock(all);
}

TEST_F(FontRecords, SystemFontPropertiesAreWritableAndFreedWithTheRecord) {
  const char* folder = test_fonts::FontFolder("DejaVu Sans:style=Book");
  ASSERT_TRUE(Exists(folder)) << "fonts-dejavu-core is missing; scripts/install-deps installs it";
  host.Call<std::int32_t>(doc,
                          "AddFontSearchPath(path as string, recursive as boolean = true) as integer",
                          Text(folder), true);
  Object* font = host.Call<Object*>(doc, "GetSysFontInfo");
  ASSERT_NE(font, nullptr);
  // The values probe width and sign. FileSize 4000000000 lies above the signed 32-bit limit of
  // 2147483647 but below 4294967296, and UnicodeRange4 0x80000000 must come back as 2147483648,
  // not as a negative number. Flags, by contrast, must keep its -7.
  const struct {
    const char* property;
    simhost::Value value;
  } cases[] = {{"BaseType", std::int64_t(2)},        {"Flags", std::int64_t(-7)},
               {"Index", std::int64_t(3)},           {"Style", std::int64_t(0x300)},
               {"IsFixedPitch", true},               {"CIDSupplement", std::int64_t(4)},
               {"DataOffset", std::int64_t(12)},     {"FileSize", std::int64_t(4000000000)},
               {"Length1", std::int64_t(1)},         {"Length2", std::int64_t(2)},
               {"UnicodeRange1", std::int64_t(5)},   {"UnicodeRange2", std::int64_t(6)},
               {"UnicodeRange3", std::int64_t(7)},   {"UnicodeRange4", std::int64_t(0x80000000)}};
  for (const auto& c : cases) {
    ASSERT_TRUE(host.SetProperty(font, c.property, c.value)) << c.property;
    // The variant compares type as well as value, so a boolean returned as the integer 1 would
    // fail.
    EXPECT_EQ(host.GetProperty(font, c.property), c.value) << c.property;
  }
  for (const char* name : {"CIDOrdering", "CIDRegistry", "FamilyName", "FilePath", "FullName",
                           "PostScriptName"}) {
    // The text differs per property (xFullName, xFilePath), so a setter that stored into a
    // neighbouring field would be noticed.
    ASSERT_TRUE(host.SetProperty(font, name, Text(std::string("x") + name))) << name;
    EXPECT_EQ(TextOf(font, name), std::string("x") + name);
  }
  // The record holds the document; the fixture's unlock check finds any
  // reference it failed to give back.
  host.Unlock(font);
}

}  // namespace

namespace {

using simhost::Object;

class GlyphAndTextRecords : public DocumentTest {};

// Two checks in a fixed order: the index against OutlineCount, then whether points exist. With a
// count of 5 and no points, index 4 passes the first and raises NilObjectException, while index 5
// already fails the first with OutOfBoundsException.
TEST_F(GlyphAndTextRecords, GlyphOutlineIndexesAreBoundedByTheHeldPoints) {
  Object* outline = host.NewInstance("TarvoniGlyphOutlineZVK");
  ASSERT_NE(outline, nullptr);
  // A new record: no points, OutlineCount 0.
  const struct {
    std::int32_t outlineCount;
    std::int32_t index;
    const char* exceptionClass;
  } cases[] = {{0, 0, "OutOfBoundsException"},
               {0, -1, "OutOfBoundsException"},
               {5, 0, "NilObjectException"},  // a count without points
               {5, 4, "NilObjectException"},
               {5, 5, "OutOfBoundsException"}};
  for (const auto& c : cases) {
    ASSERT_TRUE(host.SetProperty(outline, "OutlineCount", std::int64_t(c.outlineCount)));
    EXPECT_EQ(host.Call<Object*>(outline, "Outline", c.index), nullptr);
    // The failed call returns nil and leaves its exception pending. Taking it here, within the
    // loop, lets the next row see its own.
    auto raised = host.TakeException();
    ASSERT_TRUE(raised) << c.outlineCount << "/" << c.index;
    EXPECT_EQ(raised->className, c.exceptionClass) << c.outlineCount << "/" << c.index;
  }
  // The last row left OutlineCount at 5, so the complaint about missing outlines comes from the
  // absent points and not from a zero count.
  EXPECT_EQ(host.Call<Object*>(outline, "Outlines"), nullptr);
  auto raised = host.TakeException();
  ASSERT_TRUE(raised);
  EXPECT_EQ(raised->message, "No outlines");

  // The writable fields round-trip; the metrics are read-only.
  Object* box = host.NewInstance("TarvoniRectZVK");
  const struct {
    const char* property;
    simhost::Value value;
  } fields[] = {{"Lsb", std::int64_t(-12)}, {"Tsb", std::int64_t(700)},
                {"HaveBBox", true},         {"BBox", box},
                {"OutlineCount", std::int64_t(3)}};
  for (const auto& f : fields) {
    ASSERT_TRUE(host.SetProperty(outline, f.property, f.value)) << f.property;
    simhost::Value back = host.GetProperty(outline, f.property);
    // For BBox this compares object pointers: the record gives back the very rectangle it was
    // given, not a copy.
    EXPECT_EQ(back, f.value) << f.property;
    // An object read back carries a reference for the caller; numbers and booleans need no
    // release.
    if (Object* const* o = std::get_if<Object*>(&back)) host.Unlock(*o);
  }
  // The test gives up its own reference while the outline still has the box set, so the outline
  // must hold one of its own.
  host.Unlock(box);
  for (const char* metric : {"AdvanceX", "AdvanceY", "OriginX", "OriginY"}) {
    EXPECT_EQ(host.GetProperty(outline, metric), simhost::Value(0.0)) << metric;
    EXPECT_FALSE(host.SetProperty(outline, metric, 1.0)) << metric;
  }
  host.Unlock(outline);
}

TEST_F(GlyphAndTextRecords, GlyphOutlineOfTheActiveFont) {
  const char* folder = test_fonts::FontFolder("Nimbus Sans:style=Regular:fontformat=CFF");
  ASSERT_TRUE(Exists(folder)) << "fonts-urw-base35 is missing; scripts/install-deps installs it";
  // The cast gives the variadic Call an object pointer; a bare nullptr would be deduced as
  // std::nullptr_t.
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", static_cast<Object*>(nullptr)));
  ASSERT_TRUE(host.Call<bool>(doc, "Append"));
  // Without an active font the engine reports the error and gives nothing.
  EXPECT_EQ(host.Call<Object*>(doc, "GetGlyphOutline", std::uint32_t(34)), nullptr);
  // Clears whatever the failed call raised. Otherwise the check after the second GetGlyphOutline
  // would pick up this older exception.
  host.TakeException();
  simhost::String* path = host.NewString(folder, kUTF8);
  EXPECT_GT(host.Call<std::int32_t>(doc, "AddFontSearchPath(path as string, recursive as boolean = true) as integer",
                                    path, false),
            0);
  simhost::String* name = host.NewString("Nimbus Sans", kUTF8);
  // A negative result would mean that no font was set; 0 is a valid handle.
  EXPECT_GE(host.Call<std::int32_t>(doc, "SetFont", name, std::int32_t(0), 12.0, true, std::int32_t(2)), 0);
  host.Unlock(path);
  host.Unlock(name);
  // Glyph 34 of Nimbus Sans is "A": two contours of 8 and 3 points.
  Object* outline = host.Call<Object*>(doc, "GetGlyphOutline", std::uint32_t(34));
  EXPECT_FALSE(host.TakeException());
  ASSERT_NE(outline, nullptr);
  // OutlineCount counts points, not contours: 8 + 3 = 11.
  EXPECT_EQ(host.GetProperty(outline, "OutlineCount"), simhost::Value(std::int64_t(11)));
  EXPECT_EQ(host.GetProperty(outline, "AdvanceX"), simhost::Value(667.0));
  host.Unlock(outline);
  ASSERT_TRUE(host.Call<bool>(doc, "EndPage"));
}

// The A and W record classes must look alike from the host, so both run through the same steps.
TEST_F(GlyphAndTextRecords, TextRecordsKeepTheirTextAndLength) {
  for (const char* cls : {"TarvoniTextRecordAZVK", "TarvoniTextRecordWZVK"}) {
    Object* record = host.NewInstance(cls);
    ASSERT_NE(record, nullptr) << cls;
    // The typed null picks the string alternative of the variant. A nil object would not compare
    // equal, so this checks the property's type as well.
    EXPECT_EQ(host.GetProperty(record, "Text"), simhost::Value(static_cast<simhost::String*>(nullptr)));
    simhost::String* text = host.NewString("Hello", kUTF8);
    ASSERT_TRUE(host.SetProperty(record, "Text", text));
    // Length is a field of its own, set here to the five characters of "Hello".
    ASSERT_TRUE(host.SetProperty(record, "Length", std::int64_t(5)));
    simhost::Value back = host.GetProperty(record, "Text");
    EXPECT_EQ(simhost::Runtime::Bytes(std::get<simhost::String*>(back)), "Hello") << cls;
    host.Unlock(std::get<simhost::String*>(back));
    host.Unlock(text);
    EXPECT_EQ(host.GetProperty(record, "Length"), simhost::Value(std::int64_t(5)));
    EXPECT_EQ(host.GetProperty(record, "Advance"), simhost::Value(0.0));
    EXPECT_FALSE(host.SetProperty(record, "Advance", 2.0)) << cls;
    host.Unlock(record);
  }
}

}  // namespace

namespace {

using simhost::Object;
using simhost::Value;

class FontInfoRecord : public DocumentTest {};

// A record made by the host, without an engine font behind it, has to read as empty throughout.
// The loop goes by the class's own property table, so a newly added property is covered without
// touching the test, apart from the count.
TEST_F(FontInfoRecord, NewRecordIsEmptyReadOnlyAndBoundsItsWidths) {
  Object* info = host.NewInstance("TarvoniFontInfoZVK");
  ASSERT_NE(info, nullptr);
  const simhost::ClassInfo* cls = host.FindClass("TarvoniFontInfoZVK");
  ASSERT_NE(cls, nullptr);
  // Pins the size of the property table. Adding or removing a property means changing this number
  // too.
  EXPECT_EQ(cls->properties.size(), 57u);
  for (const simhost::PropertyInfo& p : cls->properties) {
    const Value v = host.GetProperty(info, p.name);
    // One zero for each kind of property. Variant equality needs the same type, so an integer 0
    // does not match 0.0 and the alternatives have to be listed.
    const bool empty = v == Value(std::int64_t(0)) || v == Value(0.0) || v == Value(false) ||
                       v == Value(static_cast<Object*>(nullptr)) ||
                       v == Value(static_cast<simhost::String*>(nullptr));
    EXPECT_TRUE(empty) << p.name;
    EXPECT_FALSE(host.SetProperty(info, p.name, std::int64_t(1))) << p.name << " is read-only";
  }
  const struct {
    const char* method;
  } indexed[] = {{"HorzWidths"}, {"VertWidths"}};
  for (const auto& m : indexed) {
    // Index 0 is already outside, as the record has no widths. 0xFFFFFFFF would turn into -1 if it
    // were taken as signed, and would then slip under a check for the upper limit alone.
    for (std::uint32_t index : {0u, 0xFFFFFFFFu}) {
      // The two methods return different types, a float and an object, so the template argument of
      // Call has to be chosen per method.
      if (std::string(m.method) == "HorzWidths")
        EXPECT_EQ(host.Call<float>(info, m.method, index), 0.0f);
      else
        EXPECT_EQ(host.Call<Object*>(info, m.method, index), nullptr);
      auto raised = host.TakeException();
      ASSERT_TRUE(raised) << m.method << " " << index;
      EXPECT_EQ(raised->className, "OutOfBoundsException");
    }
  }
  host.Unlock(info);
}

TEST_F(FontInfoRecord, CIDMetricRoundTripsAndEngineFontIsReadBack) {
  Object* metric = host.NewInstance("TarvoniCIDMetricZVK");
  for (const char* name : {"Width", "x", "y"}) {
    // -2.5 is exact in both float and double, so the comparison holds whichever width the record
    // stores.
    ASSERT_TRUE(host.SetProperty(metric, name, -2.5));
    EXPECT_EQ(host.GetProperty(metric, name), Value(-2.5)) << name;
  }
  host.Unlock(metric);

  // The engine's font, read back through the host: filled, and nil for a
  // handle without a font.
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", static_cast<Object*>(nullptr)));
  ASSERT_TRUE(host.Call<bool>(doc, "Append"));
  const std::int32_t handle = host.Call<std::int32_t>(doc, "SetFont", Text("Helvetica"), 0, 12.0, false, 2);
  ASSERT_GE(handle, 0);
  // One past the handle just returned has no font yet. The answer is nil without an exception,
  // unlike an index outside the widths.
  EXPECT_EQ(host.Call<Object*>(doc, "GetFontInfoEx", handle + 1), nullptr);
  EXPECT_FALSE(host.TakeException());
  Object* info = host.Call<Object*>(doc, "GetFontInfoEx", handle);
  EXPECT_FALSE(host.TakeException());
  ASSERT_NE(info, nullptr);
  // std::get throws if BaseFont is not a string, which ends the test here instead of passing a
  // wrong value on.
  simhost::String* baseFont = std::get<simhost::String*>(host.GetProperty(info, "BaseFont"));
  EXPECT_EQ(host.Convert(baseFont, kUTF8), "Helvetica");
  host.Unlock(baseFont);
  EXPECT_EQ(host.GetProperty(info, "SpaceWidth"), Value(278.0));
  EXPECT_EQ(host.GetProperty(info, "HorzWidthsCount"), Value(std::int64_t(256)));
  // The widths are indexed by character code: 'A' is 65, well within the 256 entries, and
  // Helvetica's A is 667 units wide.
  EXPECT_EQ(host.Call<float>(info, "HorzWidths", std::uint32_t('A')), 667.0f);
  EXPECT_FALSE(host.TakeException());
  // The font box with each side in its place (Helvetica: -166 -225 1000 931).
  Object* box = std::get<Object*>(host.GetProperty(info, "FontBBox"));
  ASSERT_NE(box, nullptr);
  // Collected as left, bottom, right, top, the order in which a PDF font box lists its sides. All
  // four numbers differ, so two swapped sides would show.
  const double sides[4] = {std::get<double>(host.GetProperty(box, "Left")),
                           std::get<double>(host.GetProperty(box, "Bottom")),
                           std::get<double>(host.GetProperty(box, "Right")),
                           std::get<double>(host.GetProperty(box, "Top"))};
  EXPECT_EQ(std::vector<double>(sides, sides + 4), (std::vector<double>{-166, -225, 1000, 931}));
  host.Unlock(box);
  host.Unlock(info);
  ASSERT_TRUE(host.Call<bool>(doc, "EndPage"));
  ReleaseTexts();
}

}  // namespace

namespace {

using simhost::Object;
using simhost::Value;

class FontRecord : public DocumentTest {};

// First a record filled by the host, where counts can be set without the data they describe, then
// one filled from an engine font, where count and widths belong together.
TEST_F(FontRecord, FieldsRoundTripAndIndexesStayWithinTheCopies) {
  Object* font = host.NewInstance("TarvoniFontZVK");
  ASSERT_NE(font, nullptr);
  // Eight bytes, matching the Length1 written further down.
  Object* block = host.NewMemoryBlock(8);
  simhost::String* name = host.NewString("Helvetica", kUTF8);
  const struct {
    const char* property;
    Value value;
  } fields[] = {{"DefWidth", 500.0},          {"XHeight", 0.5},
                {"SpaceWidth", 278.0},        {"ItalicAngle", -12.0},
                {"Ascent", 718.0},            {"CapHeight", 718.0},
                {"Descent", -207.0},          {"BaseFont", name},
                {"FontFamily", name},         {"FontName", name},
                {"FirstChar", std::int64_t(32)}, {"Flags", std::int64_t(32)},
                {"FontType", std::int64_t(1)},   {"LastChar", std::int64_t(255)},
                {"WidthsCount", std::int64_t(224)}, {"FontFileType", std::int64_t(2)},
                {"FontFile", block},          {"Length1", std::int64_t(8)},
                {"Length2", std::int64_t(0)}, {"Length3", std::int64_t(3)}};
  for (const auto& f : fields) {
    ASSERT_TRUE(host.SetProperty(font, f.property, f.value)) << f.property;
    Value back = host.GetProperty(font, f.property);
    // Strings and the memory block are compared by pointer, so the getter has to return the same
    // object that was set.
    EXPECT_EQ(back, f.value) << f.property;
    if (Object* const* o = std::get_if<Object*>(&back)) host.Unlock(*o);
    if (simhost::String* const* s = std::get_if<simhost::String*>(&back)) host.Unlock(*s);
  }
  host.Unlock(block);
  host.Unlock(name);

  // WidthsCount was raised to 224 without a widths copy: reads give 0, never
  // memory beyond the copy.
  const struct {
    const char* method;
    std::int32_t index;
    bool outOfBounds;
  } cases[] = {{"Widths", 0, false},    {"Widths", 223, false}, {"Widths", 224, true},
               {"Widths", -1, true},    {"Encoding", 0, false}, {"Encoding", 255, false},
               {"Encoding", 256, true}, {"Encoding", -1, true}};
  // The two limits have different sources. Widths follows WidthsCount, so with 224 the last valid
  // index is 223. Encoding has 256 places whatever the record holds, and a place without a name
  // gives nil without an exception.
  for (const auto& c : cases) {
    if (std::string(c.method) == "Widths")
      EXPECT_EQ(host.Call<float>(font, c.method, c.index), 0.0f);
    else
      EXPECT_EQ(host.Call<simhost::String*>(font, c.method, c.index), nullptr);
    auto raised = host.TakeException();
    // Checked in both directions: a row within the limits must leave no exception, although its
    // result is just as empty.
    EXPECT_EQ(bool(raised), c.outOfBounds) << c.method << " " << c.index;
    if (raised) {
      EXPECT_EQ(raised->className, "OutOfBoundsException");
    }
  }
  host.Unlock(font);

  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", static_cast<Object*>(nullptr)));
  ASSERT_TRUE(host.Call<bool>(doc, "Append"));
  const std::int32_t handle = host.Call<std::int32_t>(doc, "SetFont", Text("Helvetica"), 0, 12.0, false, 2);
  ASSERT_GE(handle, 0);
  Object* engineFont = host.Call<Object*>(doc, "GetFontEx", handle);
  EXPECT_FALSE(host.TakeException());
  ASSERT_NE(engineFont, nullptr);
  simhost::String* baseFont = std::get<simhost::String*>(host.GetProperty(engineFont, "BaseFont"));
  EXPECT_EQ(host.Convert(baseFont, kUTF8), "Helvetica");
  host.Unlock(baseFont);
  // The engine's record covers all 256 codes, so the width of 'A' is found at index 65 without
  // subtracting a first character.
  EXPECT_EQ(host.GetProperty(engineFont, "WidthsCount"), Value(std::int64_t(256)));
  EXPECT_EQ(host.Call<float>(engineFont, "Widths", std::int32_t('A')), 667.0f);
  EXPECT_EQ(host.GetProperty(engineFont, "Ascent"), Value(718.0));
  host.Unlock(engineFont);
  EXPECT_EQ(host.Call<Object*>(doc, "GetFontEx", handle + 1), nullptr);
  EXPECT_FALSE(host.TakeException());
  ASSERT_TRUE(host.Call<bool>(doc, "EndPage"));
  // This fixture has no TearDown of its own, so the string made by Text("Helvetica") is given back
  // here.
  ReleaseTexts();
}

}  // namespace

}  // namespace font_records_host_test
