// Form field, choice value, barcode and signature-dictionary records: made
// from engine records, read back, and the barcode passed back to the engine.
#include <cstdint>
#include <string>

#include "classes/class_records.h"
#include "classes/records/fields/field_records.h"
#include "record_fixture.h"

namespace field_records_test {

namespace {

using simhost::Object;

// RecordTest with the five record classes these tests build registered on top of it. The rectangle
// is among them because a field hands out its BBox as an object of its own, whose Right is read
// below.
class FieldRecords : public RecordTest {
 protected:
  void SetUp() override {
    RecordTest::SetUp();
    Register({&TarvoniRectZVKClass, &TarvoniFieldZVKClass, &TarvoniChoiceValueZVKClass,
              &TarvoniBarcodeZVKClass, &TarvoniSigDictZVKClass});
  }
  // Copies 16-bit units up to the terminating zero, so a comparison can show a readable string.
  // Null gives an empty string, the same as an empty text, which is why the barcode test checks a
  // null CaptionW separately.
  static std::u16string Wide(const std::uint16_t* text) {
    std::u16string s;
    for (; text && *text; ++text) s.push_back(char16_t(*text));
    return s;
  }
};

const std::uint16_t kWideName[] = {u'N', u'a', u'm', u'e', 0};

// FieldName is an untyped pointer without a width flag, while Value has UniVal. The rows give a
// name length that matches the 8-bit text (Street, 6) and one that does not: read as bytes on a
// little-endian machine, kWideName ends after N, at 1 instead of 4. For values, length 4 cuts
// "Main St. 5" to "Main", length 0 makes an 8-bit value nil, yet a UTF-16 value with length 0 is
// still read up to its zero.
TEST_F(FieldRecords, FieldTextsTakeTheirForms) {
  struct Case {
    const char* name;
    const void* fieldName;
    std::int32_t fieldNameLen;
    const void* value;
    bool valueUnicode;
    std::int32_t valueLen;
    std::string expectedName, expectedValue;
  } cases[] = {
      {"8-bit name and value", "Street", 6, "Main St. 5", false, 4, "Street", "Main"},
      {"length differs: UTF-16 name", kWideName, 4, kWideName, true, 0, "Name", "Name"},
      {"no name", nullptr, 6, nullptr, false, 3, "<nil>", "<nil>"},
      {"zero name length", "Street", 0, "x", false, 0, "<nil>", "<nil>"},
      {"8-bit value with a zero byte", "A", 1, "v\0w", false, 3, "A", std::string("v\0w", 3)},
  };
  for (const Case& c : cases) {
    Tarvoni::TPDFField r{};
    r.FieldType = 3;
    r.Deleted = 1;
    r.BBox[2] = 200;
    r.Handle = 12;
    r.FieldName = c.fieldName;
    r.FieldNameLen = c.fieldNameLen;
    r.BackCS = 1; r.TextCS = 2; r.BackColor = 0xFF; r.BorderColor = 0xFF00; r.TextColor = 0xFF0000;
    r.Checked = 1;
    r.Parent = -1;
    r.KidCount = 4;
    r.Font = "Helvetica";
    r.FontSize = 10.5;
    r.Value = c.value;
    r.UniVal = c.valueUnicode;
    r.ValLen = c.valueLen;
    // The zero byte inside the text counts: length 3 must bring back T, zero and p, where a plain
    // C string would end after T.
    r.ToolTip = "T\0p";
    r.ToolTipLen = 3;
    Object* f = Keep(MakeHostField(&r));
    ASSERT_NE(f, nullptr) << c.name;
    EXPECT_EQ(Text(f, "FieldName"), c.expectedName) << c.name;
    EXPECT_EQ(Text(f, "Value"), c.expectedValue) << c.name;
    EXPECT_EQ(Text(f, "ToolTip"), std::string("T\0p", 3)) << c.name;
    EXPECT_EQ(Text(f, "Font"), "Helvetica") << c.name;
    EXPECT_EQ(Real(f, "FontSize"), 10.5) << c.name;
    EXPECT_EQ(Real(ObjectOf(f, "BBox"), "Right"), 200.0) << c.name;
    // Plain numbers pass through unchanged, whatever became of the texts: in the "no name" row
    // FieldNameLen still reads 6 although FieldName is nil. Parent -1 shows that the sign
    // survives.
    const struct {
      const char* property;
      std::int64_t value;
    } ints[] = {{"FieldType", 3}, {"Deleted", 1}, {"Handle", 12}, {"FieldNameLen", c.fieldNameLen},
                {"BackCS", 1}, {"TextCS", 2}, {"BackColor", 0xFF}, {"BorderColor", 0xFF00},
                {"TextColor", 0xFF0000}, {"Checked", 1}, {"Parent", -1}, {"KidCount", 4}};
    for (const auto& i : ints) EXPECT_EQ(Int(f, i.property), i.value) << c.name << " " << i.property;
    EXPECT_FALSE(rt.SetProperty(f, "Handle", std::int64_t(1)));  // read-only
  }
  EXPECT_EQ(MakeHostField(nullptr), nullptr);
}

// The UTF-16 export value wins over the 8-bit one and ignores ExpLen: length 1 still gives both
// letters of "Ja". The 8-bit form obeys its length, so "yes-and-more" with 3 gives "yes".
TEST_F(FieldRecords, ChoiceValuesAndTheirRelease) {
  const std::uint16_t wide[] = {u'J', u'a', 0};
  struct Case {
    const char* expA;
    const std::uint16_t* expW;
    std::int32_t expLen;
    std::string expected;
  } cases[] = {{"yes-and-more", nullptr, 3, "yes"},
               {"e\0x", nullptr, 3, std::string("e\0x", 3)},
               {"ignored", wide, 1, "Ja"},
               {nullptr, nullptr, 0, "<nil>"}};
  for (const Case& c : cases) {
    // Filled by position, so the order must follow the struct's declaration. The 5 is the length
    // of "Sh\0wn" with its inner zero, and the final 1 is Selected.
    Tarvoni::TPDFChoiceValue r{sizeof(Tarvoni::TPDFChoiceValue), c.expA, c.expW, c.expLen, "Sh\0wn", nullptr, 5, 1};
    Object* v = Keep(MakeHostChoiceValue(&r));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(Text(v, "ExpValue"), c.expected);
    EXPECT_EQ(Text(v, "Value"), std::string("Sh\0wn", 5));
    EXPECT_EQ(Int(v, "Selected"), 1);
    // Its constructor row is its release routine.
    rt.Call<void>(v, "Constructor");
    // The object outlives its release routine, so a text read afterwards must come back as nil and
    // not reach the freed string.
    EXPECT_EQ(Text(v, "Value"), "<nil>");
  }
}

// Here the 8-bit caption wins when both forms are set, the reverse of the choice value's export
// text. The UTF-16 caption is used when CaptionA is null, and U+00E9 then reads as the UTF-8 bytes
// C3 A9.
TEST_F(FieldRecords, BarcodeFromAndToTheEngine) {
  const std::uint16_t wideCaption[] = {u'C', 0x00E9, 0};
  struct Case {
    const char* captionA;
    const std::uint16_t* captionW;
    std::string expected;
  } cases[] = {{"PDF417", wideCaption, "PDF417"}, {nullptr, wideCaption, "C\xC3\xA9"}, {nullptr, nullptr, "<nil>"}};
  for (const Case& c : cases) {
    Tarvoni::TPDFBarcode r{};
    r.StructSize = sizeof(r);
    r.CaptionA = c.captionA;
    r.CaptionW = c.captionW;
    r.ECC = 2; r.Height = 50; r.nCodeWordCol = 4; r.nCodeWordRow = 10;
    r.Resolution = 300;
    r.Symbology = "QRCode";
    // 0.5 and 0.25 are exact in binary, so the float fields can be compared for equality after
    // widening to double.
    r.Version = 1; r.Width = 120; r.XSymHeight = 0.5f; r.XSymWidth = 0.25f;
    Object* b = Keep(MakeHostBarcode(&r));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Text(b, "Caption"), c.expected);
    EXPECT_EQ(Text(b, "Symbology"), "QRCode");
    EXPECT_EQ(Int(b, "Resolution"), 300);
    EXPECT_EQ(Real(b, "XSymHeight"), 0.5);

    Tarvoni::TPDFBarcode out{};
    ASSERT_EQ(BarcodeToEngine(reinterpret_cast<HostObject>(b), &out), 1);
    // The struct went in zeroed, so this size was written by the conversion itself.
    EXPECT_EQ(out.StructSize, std::int32_t(sizeof(out)));
    // Whichever form the caption came in, it goes back as UTF-16.
    EXPECT_EQ(out.CaptionA, nullptr);
    if (c.expected == "<nil>") {
      EXPECT_EQ(out.CaptionW, nullptr);
    } else {
      EXPECT_EQ(Wide(out.CaptionW), c.captionA ? u"PDF417" : u"C\u00E9");
    }
    ASSERT_NE(out.Symbology, nullptr);
    EXPECT_STREQ(out.Symbology, "QRCode");
    EXPECT_EQ(out.ECC, 2.0f);
    EXPECT_EQ(out.Height, 50.0f);
    EXPECT_EQ(out.nCodeWordCol, 4.0f);
    EXPECT_EQ(out.nCodeWordRow, 10.0f);
    EXPECT_EQ(out.Resolution, 300);
    EXPECT_EQ(out.Version, 1.0f);
    EXPECT_EQ(out.Width, 120.0f);
    EXPECT_EQ(out.XSymWidth, 0.25f);
  }
  // A null barcode is refused with 0 before the target is written, so the 7 stays.
  Tarvoni::TPDFBarcode untouched{};
  untouched.Resolution = 7;
  EXPECT_EQ(BarcodeToEngine(nullptr, &untouched), 0);
  EXPECT_EQ(untouched.Resolution, 7);
}

TEST_F(FieldRecords, SignatureDictionaryKeepsItsBytes) {
  // The zero at index 2 would cut the certificate to two bytes if it were handled as a C string;
  // all five must come back.
  const std::uint8_t cert[] = {0x30, 0x82, 0x00, 0x01, 0xFF};
  const std::uint16_t wideReason[] = {u'A', u'p', u'p', u'r', u'o', u'v', u'e', u'd', 0};
  Tarvoni::TPDFSigDict r{};
  r.StructSize = sizeof(r);
  r.Cert = cert; r.CertLen = sizeof cert;
  r.Filter = "Adobe.PPKLite";
  r.ContactInfoA = "mail@example.org";
  r.Contents = nullptr; r.ContentsLen = 4096;  // a length without bytes
  r.LocationA = "Berlin";
  r.SignTime = "D:20240101";
  r.NameA = "Signer";
  r.PropAuthTime = 60;
  r.PropAuthType = "PIN";
  // With both forms present the UTF-16 reason is the one that shows.
  r.ReasonA = "ignored"; r.ReasonW = wideReason;
  r.Revision = 2;
  r.SubFilter = "adbe.pkcs7.detached";
  r.Version = 1;
  Object* s = Keep(MakeHostSigDict(&r));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(Text(s, "Cert", 0xFFFF), std::string(reinterpret_cast<const char*>(cert), sizeof cert));
  EXPECT_EQ(Text(s, "Contents"), "<nil>");
  const struct {
    const char* property;
    const char* value;
  } texts[] = {{"Filter", "Adobe.PPKLite"}, {"ContactInfo", "mail@example.org"}, {"Location", "Berlin"},
               {"SignTime", "D:20240101"}, {"Name", "Signer"}, {"PropAuthType", "PIN"},
               {"Reason", "Approved"}, {"SubFilter", "adbe.pkcs7.detached"}};
  for (const auto& t : texts) EXPECT_EQ(Text(s, t.property), t.value) << t.property;
  EXPECT_EQ(Int(s, "PropAuthTime"), 60);
  EXPECT_EQ(Int(s, "Revision"), 2);
  EXPECT_EQ(Int(s, "Version"), 1);
  EXPECT_EQ(MakeHostSigDict(nullptr), nullptr);
}

// A barcode converted twice keeps one view per text, given back at its end.
TEST_F(FieldRecords, BarcodeConvertedTwiceKeepsOneViewPerText) {
  Object* b = Keep(reinterpret_cast<HostObject>(rt.NewInstance("TarvoniBarcodeZVK")));
  simhost::String* caption = rt.NewString("Cap", 0x08000100);
  ASSERT_TRUE(rt.SetProperty(b, "Caption", caption));
  Tarvoni::TPDFBarcode out{};
  // The same struct is filled twice without a release in between. If both calls held on to a view
  // of the caption, the count below would be 4 instead of 3.
  BarcodeToEngine(reinterpret_cast<HostObject>(b), &out);
  BarcodeToEngine(reinterpret_cast<HostObject>(b), &out);
  EXPECT_EQ(Wide(out.CaptionW), u"Cap");
  EXPECT_EQ(rt.RefCount(caption), 3);  // the test, the field and one view
  rt.Unlock(caption);
}

}  // namespace

}  // namespace field_records_test
