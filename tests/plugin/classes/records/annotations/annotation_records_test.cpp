// Annotation records: the short and the full form made from engine records,
// their texts, copied arrays and bounded readers, and the line-annotation
// parameters for the engine.
#include <cstdint>
#include <string>

#include "classes/records/annotations/annotation_records.h"
#include "classes/class_records.h"
#include "record_fixture.h"

namespace annotation_records_test {

namespace {

using simhost::Object;

// Adds to the base fixture the classes the converters and readers rely on: the rectangle class
// behind BBox, DestPos and RD, both annotation forms, the line parameters, and the exception
// classes the bounded readers raise.
class AnnotationRecords : public RecordTest {
 protected:
  void SetUp() override {
    // The base part runs first because it resets the entry cells and sets the resolver and host
    // version; the classes below are added on top of that state.
    RecordTest::SetUp();
    // The base exception is added before the class that names it as its parent.
    rt.AddHostClass("RuntimeException");
    rt.AddHostClass("OutOfBoundsException", "RuntimeException");
    Register({&TarvoniRectZVKClass, &TarvoniAnnotationZVKClass, &TarvoniAnnotationExZVKClass,
              &TarvoniLineAnnotParameterZVKClass});
  }
  // The exception class a call raised, or "" for none.
  std::string Raised() {
    // Taking the exception also clears it, so a second call without a new failure gives an empty
    // string. Callers that need the text more than once keep it in a variable.
    const auto raised = rt.TakeException();
    // The text is the class name, a colon and the message, which is why the tests match the class
    // as a prefix and not as the whole string.
    return raised ? raised->className + ": " + raised->message : "";
  }
};

// A valid pointer to nothing but a terminator, which the converters must treat differently from a
// text and much like a null pointer.
const std::uint16_t kEmpty[] = {0};
const std::uint16_t kWide[] = {u'J', 0x00F6, u'r', u'g', 0};

// One pair of 8-bit and UTF-16 inputs with the UTF-8 text expected from each form. Either pointer
// may be null.
struct TextCase {
  const char* name;
  const char* ansi;
  const std::uint16_t* wide;
  std::string shortForm;  // Windows Latin-1 for 8-bit text
  std::string fullForm;   // ASCII, UTF-8 or Windows Latin-1, as detected
};

// The two forms differ only in the third case. For the bytes C3 B6 the short form reads two
// Latin-1 characters, which become C3 83 C2 B6 in UTF-8, while the full form recognises UTF-8 and
// keeps C3 B6. In the fourth case a lone F6 before "r" is not valid UTF-8, so both forms read it
// as Latin-1 and give C3 B6.
const TextCase kTextCases[] = {
    {"empty UTF-16 falls back to 8-bit", "x", kEmpty, "x", "x"},
    {"UTF-16 wins", "ignored", kWide, "J\xC3\xB6rg", "J\xC3\xB6rg"},
    {"UTF-8 bytes", "J\xC3\xB6rg", nullptr, "J\xC3\x83\xC2\xB6rg", "J\xC3\xB6rg"},
    {"Windows Latin-1 bytes", "J\xF6rg", nullptr, "J\xC3\xB6rg", "J\xC3\xB6rg"},
    {"nothing", nullptr, nullptr, "<nil>", "<nil>"},
};

TEST_F(AnnotationRecords, ShortFormTextsAndFields) {
  for (const TextCase& c : kTextCases) {
    Tarvoni::TPDFAnnotation r{};
    r.Type = 5;
    r.Deleted = 1;
    r.BBox[0] = 1; r.BBox[1] = 2; r.BBox[2] = 3; r.BBox[3] = 4;
    r.BorderWidth = 1.5;
    // The top bit is set here and in BackColor, so a sign-extended copy would show up as a
    // negative number. The property has to read 4293844428.
    r.BorderColor = 0xFFEEDDCCu;
    r.BorderStyle = 2;
    r.BackColor = 0x80000000u;
    r.Handle = 11;
    r.AuthorA = c.ansi; r.AuthorW = c.wide;
    r.ContentA = c.ansi; r.ContentW = c.wide;
    r.NameA = c.ansi; r.NameW = c.wide;
    r.SubjectA = c.ansi; r.SubjectW = c.wide;
    r.PageNum = 3;
    r.HighlightMode = 1;
    Object* a = Keep(MakeHostAnnotation(&r));
    ASSERT_NE(a, nullptr) << c.name;
    for (const char* p : {"Author", "Content", "Name", "Subject"}) EXPECT_EQ(Text(a, p), c.shortForm) << c.name << " " << p;
    EXPECT_EQ(Int(a, "Type"), 5);
    EXPECT_EQ(Int(a, "Deleted"), 1);
    EXPECT_EQ(Real(a, "BorderWidth"), 1.5);
    EXPECT_EQ(Int(a, "BorderColor"), 0xFFEEDDCCll);
    EXPECT_EQ(Int(a, "BorderStyle"), 2);
    EXPECT_EQ(Int(a, "BackColor"), 0x80000000ll);
    EXPECT_EQ(Int(a, "Handle"), 11);
    EXPECT_EQ(Int(a, "PageNum"), 3);
    EXPECT_EQ(Int(a, "HighlightMode"), 1);
    Object* box = ObjectOf(a, "BBox");
    ASSERT_NE(box, nullptr);
    // Top comes from element 3 of the engine's array. The box needs no reference of its own here,
    // as the kept annotation still holds it.
    EXPECT_EQ(Real(box, "Top"), 4.0);
    EXPECT_FALSE(rt.SetProperty(a, "Type", std::int64_t(1)));  // read-only
  }
  EXPECT_EQ(MakeHostAnnotation(nullptr), nullptr);
}

TEST_F(AnnotationRecords, FullFormTextsAreDetected) {
  for (const TextCase& c : kTextCases) {
    Tarvoni::TPDFAnnotationEx r{};
    r.AuthorA = c.ansi; r.AuthorW = c.wide;
    r.SubjectA = c.ansi; r.SubjectW = c.wide;
    r.Intent = c.ansi;
    r.RichText = c.ansi;
    Object* a = Keep(MakeHostAnnotationEx(&r));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(Text(a, "Author"), c.fullForm) << c.name;
    EXPECT_EQ(Text(a, "Subject"), c.fullForm) << c.name;
    // Intent and RichText are given only the 8-bit text. When UTF-16 wins for Author, these two
    // would still yield "ignored", so they are compared only where the expected text comes from
    // the 8-bit input.
    if (!c.wide || !*c.wide) {
      EXPECT_EQ(Text(a, "Intent"), c.fullForm) << c.name;
      EXPECT_EQ(Text(a, "RichText"), c.fullForm) << c.name;
    }
  }
}

TEST_F(AnnotationRecords, FullFormFieldsAndArrays) {
  const float quad[] = {1, 2, 3, 4, 5, 6, 7, 8};
  const float dash[] = {3, 1};
  const float vertices[] = {10, 20, 30};
  const float strokeA[] = {0, 0, 5, 5};
  const float strokeB[] = {9};
  const Tarvoni::TPDFInkList inkA{strokeA, 4}, inkB{strokeB, 1};
  // The null entry in the middle still counts: InkListCount stays 3 and the stroke after it keeps
  // index 2.
  const Tarvoni::TPDFInkList* ink[] = {&inkA, nullptr, &inkB};
  const float rd[] = {1, 1, 2, 2};
  Tarvoni::TPDFAnnotationEx r{};
  r.Type = 14;
  r.BorderWidth = 0.5f;
  // As a signed 32-bit number this would be -2; the property must give 4294967294.
  r.PageNum = 0xFFFFFFFEu;
  r.DestPage = 4;
  r.DestPos[2] = 100;
  r.DestType = 2;
  r.DestFile = "other.pdf";
  r.Icon = 3;
  r.StampName = "Approved";
  r.AnnotFlags = 0x80000004u;
  r.CreateDate = "D:2024";
  r.ModDate = "D:2025";
  r.Grouped = 1;
  r.Open = 0;
  r.Parent = 8;
  r.PopUp = 9;
  r.State = "Accepted";
  r.StateModel = "Review";
  r.EmbeddedFile = 21;
  r.Subtype = "Ink";
  r.PageIndex = 7;
  r.MarkupAnnot = 1;
  r.Opacity = 0.25f;
  r.QuadPoints = quad; r.QuadPointsCount = 8;
  r.DashPattern = dash; r.DashPatternCount = 2;
  r.Vertices = vertices; r.VerticesCount = 3;
  r.LE1 = 1; r.LE2 = 2;
  r.Caption = 1;
  r.CaptionOffsetX = 1.5f; r.CaptionOffsetY = -2.5f; r.CaptionPos = 1;
  r.LeaderLineLen = 10; r.LeaderLineExtend = 2; r.LeaderLineOffset = 1;
  r.BorderEffect = 1;
  r.RichStyle = "font: 12pt";
  r.InkList = ink; r.InkListCount = 3;
  r.OC = 77;
  r.RD = rd;
  r.Rotate = 90;
  Object* a = Keep(MakeHostAnnotationEx(&r));
  ASSERT_NE(a, nullptr);
  // Int() returns -999999 for a property that is neither integer nor boolean, so a wrong type
  // fails here as well as a wrong value.
  const struct {
    const char* property;
    std::int64_t value;
  } ints[] = {{"Type", 14}, {"PageNum", 0xFFFFFFFEll}, {"DestPage", 4}, {"DestType", 2}, {"Icon", 3},
              {"AnnotFlags", 0x80000004ll}, {"Grouped", 1}, {"Open", 0}, {"Parent", 8}, {"PopUp", 9},
              {"EmbeddedFileHandle", 21}, {"PageIndex", 7}, {"MarkupAnnot", 1}, {"QuadPointsCount", 8},
              {"DashPatternCount", 2}, {"VerticesCount", 3}, {"LE1", 1}, {"LE2", 2}, {"Caption", 1},
              {"CaptionPos", 1}, {"BorderEffect", 1}, {"InkListCount", 3}, {"OC", 77}, {"Rotate", 90}};
  for (const auto& i : ints) EXPECT_EQ(Int(a, i.property), i.value) << i.property;
  // These values are exact in binary, so widening from float to double loses nothing and plain
  // equality works.
  const struct {
    const char* property;
    double value;
  } reals[] = {{"BorderWidth", 0.5}, {"Opacity", 0.25}, {"CaptionOffsetX", 1.5}, {"CaptionOffsetY", -2.5},
               {"LeaderLineLen", 10}, {"LeaderLineExtend", 2}, {"LeaderLineOffset", 1}};
  for (const auto& x : reals) EXPECT_EQ(Real(a, x.property), x.value) << x.property;
  const struct {
    const char* property;
    const char* value;
  } texts[] = {{"DestFile", "other.pdf"}, {"StampName", "Approved"}, {"CreateDate", "D:2024"},
               {"ModDate", "D:2025"}, {"State", "Accepted"}, {"StateModel", "Review"},
               {"Subtype", "Ink"}, {"RichStyle", "font: 12pt"}};
  for (const auto& t : texts) EXPECT_EQ(Text(a, t.property), t.value) << t.property;
  EXPECT_EQ(Real(ObjectOf(a, "DestPos"), "Right"), 100.0);
  EXPECT_EQ(Real(ObjectOf(a, "RD"), "Right"), 2.0);

  // For each array the last valid index and the first one past it are tried, such as 7 and 8 for
  // eight values. Index 0xFFFFFFFF would pass an upper-bound check made on signed numbers, where
  // it is -1. A negative value can mark failure because the arrays hold none.
  const struct {
    const char* method;
    std::uint32_t index;
    double value;  // < 0: out of bounds
  } reads[] = {{"QuadPoints", 0, 1}, {"QuadPoints", 7, 8}, {"QuadPoints", 8, -1},
               {"DashPattern", 1, 1}, {"DashPattern", 2, -1}, {"Vertices", 2, 30},
               {"Vertices", 3, -1}, {"Vertices", 0xFFFFFFFFu, -1}};
  for (const auto& read : reads) {
    const float value = rt.Call<float>(a, read.method, read.index);
    // Taken right after each call, so that a failure is not blamed on the next read.
    const std::string raised = Raised();
    if (read.value < 0) {
      // Searching backwards from position 0 can match only at the start, so a result of 0 means
      // the text begins with the class name.
      EXPECT_EQ(raised.rfind("OutOfBoundsException", 0), 0u) << read.method << " " << read.index;
      EXPECT_EQ(value, 0.0f);
    } else {
      EXPECT_EQ(raised, "") << read.method << " " << read.index;
      EXPECT_EQ(value, float(read.value)) << read.method << " " << read.index;
    }
  }

  Object* first = rt.Call<Object*>(a, "InkList", 0u);
  ASSERT_NE(first, nullptr);
  // UBound is the last index, so 3 stands for the stroke's four values.
  EXPECT_EQ(rt.UBound(first), 3);
  EXPECT_EQ(rt.ArrayGet<float>(first, 2), 5.0f);
  // Each call hands over a reference to the array, which must be given back or the lock check in
  // TearDown reports it.
  rt.Unlock(first);
  EXPECT_EQ(rt.Call<Object*>(a, "InkList", 1u), nullptr);  // the engine could not read it
  // A nil result without an exception marks an unreadable stroke; index 3 below also gives nil,
  // but raises.
  EXPECT_EQ(Raised(), "");
  Object* last = rt.Call<Object*>(a, "InkList", 2u);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(rt.ArrayGet<float>(last, 0), 9.0f);
  rt.Unlock(last);
  EXPECT_EQ(rt.Call<Object*>(a, "InkList", 3u), nullptr);
  const std::string raised = Raised();
  EXPECT_EQ(raised.rfind("OutOfBoundsException", 0), 0u) << raised;
  EXPECT_NE(raised.find("InkList"), std::string::npos) << raised;
}

// A count is kept only when its array is present, so a reader never follows a null pointer on the
// strength of the count alone.
TEST_F(AnnotationRecords, MissingArraysAndRectangles) {
  const float values[] = {1};
  Tarvoni::TPDFAnnotationEx r{};
  r.QuadPoints = nullptr; r.QuadPointsCount = 8;     // a count without values
  r.DashPattern = values; r.DashPatternCount = 0;    // values without a count
  r.InkList = nullptr; r.InkListCount = 4;
  Object* a = Keep(MakeHostAnnotationEx(&r));
  EXPECT_EQ(Int(a, "QuadPointsCount"), 0);
  EXPECT_EQ(Int(a, "DashPatternCount"), 0);
  EXPECT_EQ(Int(a, "InkListCount"), 0);
  // A null RD pointer gives a nil property, not a rectangle of zeros.
  EXPECT_EQ(ObjectOf(a, "RD"), nullptr);
  // The record claimed eight values, yet even index 0 is out of bounds because the copied count is
  // 0.
  rt.Call<float>(a, "QuadPoints", 0u);
  EXPECT_EQ(Raised().rfind("OutOfBoundsException", 0), 0u);
  EXPECT_EQ(MakeHostAnnotationEx(nullptr), nullptr);
}

// The last case sets a position with the caption off: CaptionPos is passed on as it is, whatever
// Caption says.
TEST_F(AnnotationRecords, LineParametersReachTheEngineRecord) {
  struct Case {
    bool caption;
    std::int32_t captionPos;
  } cases[] = {{true, 1}, {false, 0}, {false, 1}};
  for (const Case& c : cases) {
    Object* p = Keep(reinterpret_cast<HostObject>(rt.NewInstance("TarvoniLineAnnotParameterZVK")));
    ASSERT_TRUE(rt.SetProperty(p, "Caption", c.caption));
    ASSERT_TRUE(rt.SetProperty(p, "CaptionPos", std::int64_t(c.captionPos)));
    const struct {
      const char* property;
      double value;
    } singles[] = {{"CaptionOffsetX", 1.25}, {"CaptionOffsetY", -3}, {"LeaderLineLen", 12},
                   {"LeaderLineExtend", 4}, {"LeaderLineOffset", 0.5}};
    for (const auto& s : singles) {
      ASSERT_TRUE(rt.SetProperty(p, s.property, s.value)) << s.property;
      EXPECT_EQ(Real(p, s.property), s.value) << s.property;
    }
    // Starts zeroed, so the StructSize checked below can only have been filled in by the
    // converter.
    Tarvoni::TLineAnnotParms record{};
    EXPECT_EQ(LineAnnotParameterToEngine(reinterpret_cast<HostObject>(p), &record), 1);
    EXPECT_EQ(record.StructSize, std::int32_t(sizeof(record)));
    EXPECT_EQ(record.Caption, c.caption ? 1 : 0);
    EXPECT_EQ(record.CaptionPos, c.captionPos);
    EXPECT_EQ(record.CaptionOffsetX, 1.25f);
    EXPECT_EQ(record.CaptionOffsetY, -3.0f);
    EXPECT_EQ(record.LeaderLineLen, 12.0f);
    EXPECT_EQ(record.LeaderLineExtend, 4.0f);
    EXPECT_EQ(record.LeaderLineOffset, 0.5f);
  }
  // The 9 is a marker: for a nil object the converter returns 0 and must leave the caller's record
  // as it was.
  Tarvoni::TLineAnnotParms untouched{};
  untouched.CaptionPos = 9;
  EXPECT_EQ(LineAnnotParameterToEngine(nullptr, &untouched), 0);
  EXPECT_EQ(untouched.CaptionPos, 9);
}

}  // namespace

}  // namespace annotation_records_test
