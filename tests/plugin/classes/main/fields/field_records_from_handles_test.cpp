// Records whose fields the engine gives as handles: the reset and submit
// actions list their fields, a full field record its kids, and a barcode
// field its parameters; each is read into a host object with the engine's
// values.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "document_fixture.h"

namespace field_records_from_handles_test {

namespace {

using simhost::Object;

// Each test builds fields on the open page, links them to an action or a barcode, and then asks
// the document for a record object that describes them. Values are read from the record as host
// properties through Str and Int, and listed fields through its Fields method. SetUp creates a
// document without a file and opens the page that the tests end themselves. Objects received go
// through Held, so TearDown can unlock them together.
class FieldRecordsFromHandles : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", static_cast<Object*>(nullptr)));
    ASSERT_TRUE(host.Call<bool>(doc, "Append"));
  }
  // The held objects and the texts are given up before the base class takes down its part.
  void TearDown() override {
    for (Object* o : held_) host.Unlock(o);
    ReleaseTexts();
    DocumentTest::TearDown();
  }
  std::int32_t TextField(const char* name) {
    return host.Call<std::int32_t>(doc, "CreateTextField", Text(name), std::int32_t(-1), false, std::int32_t(0), 50.0,
                                   600.0, 150.0, 20.0);
  }
  // Passes nil through without storing it, so a call can be wrapped before its result is checked.
  // A stored object is unlocked in TearDown even when an ASSERT ends the test early.
  Object* Held(Object* o) {
    if (o) held_.push_back(o);
    return o;
  }
  // A property of another type and a nil string both read as "<nil>", so a wrong type fails the
  // comparison instead of throwing.
  std::string Str(Object* o, const char* property) {
    simhost::Value v = host.GetProperty(o, property);
    auto* s = std::get_if<simhost::String*>(&v);
    if (!s || !*s) return "<nil>";
    std::string bytes = simhost::Runtime::Bytes(*s);
    host.Unlock(*s);
    return bytes;
  }
  // A bool is returned as 0 or 1, so Include being true compares equal to 1. Any other type gives
  // -999, a value that no test expects.
  std::int64_t Int(Object* o, const char* property) {
    simhost::Value v = host.GetProperty(o, property);
    if (auto* i = std::get_if<std::int64_t>(&v)) return *i;
    if (auto* b = std::get_if<bool>(&v)) return *b;
    return -999;
  }
  // Fields is called as a method with a zero-based index, and each result is an object reference
  // of its own that has to be held.
  Object* Field(Object* record, std::int32_t index) {
    return Held(host.Call<Object*>(record, "Fields", index));
  }
  std::vector<Object*> held_;
};

TEST_F(FieldRecordsFromHandles, ResetActionListsItsFields) {
  const std::int32_t first = TextField("first");
  const std::int32_t second = TextField("second");
  ASSERT_GE(second, 0);
  const std::int32_t action = host.Call<std::int32_t>(doc, "CreateResetAction");
  ASSERT_GE(action, 0);
  // The order of these two calls is the order in the record: index 0 is "first" and index 1 is
  // "second".
  ASSERT_TRUE(host.Call<bool>(doc, "AddFieldToFormAction", action, first, true));
  ASSERT_TRUE(host.Call<bool>(doc, "AddFieldToFormAction", action, second, true));
  Object* reset = Held(host.Call<Object*>(doc, "GetResetAction", std::uint32_t(action)));
  ASSERT_NE(reset, nullptr);
  EXPECT_EQ(Int(reset, "Include"), 1);
  EXPECT_EQ(Int(reset, "FieldsCount"), 2);
  Object* f0 = Field(reset, 0);
  Object* f1 = Field(reset, 1);
  ASSERT_TRUE(f0 && f1);
  EXPECT_EQ(Str(f0, "FieldName"), "first");
  EXPECT_EQ(Int(f0, "Handle"), first);
  // Page numbers start at 1, unlike the field index.
  EXPECT_EQ(Int(f0, "PageNum"), 1);
  EXPECT_EQ(Str(f1, "FieldName"), "second");
  EXPECT_EQ(Int(f1, "Handle"), second);
  // A handle that is no reset action gives nil.
  EXPECT_EQ(host.Call<Object*>(doc, "GetResetAction", std::uint32_t(action + 100)), nullptr);
  ASSERT_TRUE(host.Call<bool>(doc, "EndPage"));
}

TEST_F(FieldRecordsFromHandles, SubmitActionListsItsFieldsAndAddress) {
  const std::int32_t field = TextField("name");
  const std::int32_t action =
      host.Call<std::int32_t>(doc, "CreateSubmitAction", std::int32_t(4), Text("https://example.invalid/form"));
  ASSERT_GE(action, 0);
  ASSERT_TRUE(host.Call<bool>(doc, "AddFieldToFormAction", action, field, true));
  Object* submit = Held(host.Call<Object*>(doc, "GetSubmitAction", std::uint32_t(action)));
  ASSERT_NE(submit, nullptr);
  // Only the bit passed to CreateSubmitAction is tested, so other flags may be set without failing
  // the test.
  EXPECT_EQ(Int(submit, "Flags") & 4, 4);
  EXPECT_EQ(Str(submit, "URL"), "https://example.invalid/form");
  ASSERT_EQ(Int(submit, "FieldsCount"), 1);
  Object* f = Field(submit, 0);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(Str(f, "FieldName"), "name");
  ASSERT_TRUE(host.Call<bool>(doc, "EndPage"));
}

TEST_F(FieldRecordsFromHandles, BarcodeFieldGivesItsParameters) {
  Object* barcode = Held(host.NewInstance("TarvoniBarcodeZVK"));
  ASSERT_NE(barcode, nullptr);
  // The three properties are set as a string, a double and a 64-bit integer, so different kinds of
  // value pass from the host object to the engine.
  ASSERT_TRUE(host.SetProperty(barcode, "Symbology", Text("PDF417")));
  ASSERT_TRUE(host.SetProperty(barcode, "ECC", 3.0));
  ASSERT_TRUE(host.SetProperty(barcode, "Resolution", std::int64_t(600)));
  const std::int32_t field = host.Call<std::int32_t>(doc, "CreateBarcodeField", Text("code"), std::int32_t(-1), 50.0,
                                                     50.0, 100.0, 40.0, barcode);
  ASSERT_GE(field, 0);
  Object* record = Held(host.Call<Object*>(doc, "GetFieldEx", field));
  ASSERT_NE(record, nullptr);
  simhost::Value v = host.GetProperty(record, "Barcode");
  // std::get throws if the property holds no object at all, while a nil object passes and is
  // caught by the ASSERT below.
  Object* read = Held(std::get<Object*>(v));
  ASSERT_NE(read, nullptr);
  // The object read here comes from the field record and not from the variable barcode, so the
  // values have made the way through the engine and back.
  EXPECT_EQ(Str(read, "Symbology"), "PDF417");
  EXPECT_EQ(Int(read, "Resolution"), 600);
  // A plain text field has none.
  Object* plain = Held(host.Call<Object*>(doc, "GetFieldEx", TextField("plain")));
  ASSERT_NE(plain, nullptr);
  simhost::Value none = host.GetProperty(plain, "Barcode");
  // The property still has the object type and only its pointer is nil. With any other type
  // std::get would throw.
  EXPECT_EQ(std::get<Object*>(none), nullptr);
  ASSERT_TRUE(host.Call<bool>(doc, "EndPage"));
}

} // namespace

}  // namespace field_records_from_handles_test
