// A host program that makes form fields through TarvoniZVK, gives them a
// font of their own by name and by form-font handle, and reads a choice
// value back as a record object. The file is checked with qpdf and pypdf.
#include <cstdint>
#include <cstdio>
#include <string>

#include "document_fixture.h"
#include "run_tool.h"
#include "font_files.h"

namespace field_methods_test {

namespace {

using simhost::Object;

// One text field and one combo box go through font setting and value reading, and the saved file
// is then checked from outside. The handle returned by SetFieldFont for the text field is reused
// for the combo box, so both must end up with the same font name but different sizes. Choice
// values are read in two ways, as a record object and through byref arguments, and the strings
// received are unlocked by the test.
class FieldMethods : public DocumentTest {
 protected:
  void TearDown() override {
    ReleaseTexts();
    DocumentTest::TearDown();
  }
  template <class... A>
  bool Do(const char* method, A... args) {
    return host.Call<bool>(doc, method, args...);
  }
  // Gives "<nil>" both for a property that is no string and for a nil string. The bytes are copied
  // before the reference is given up.
  std::string Bytes(Object* o, const char* name) {
    const simhost::Value v = host.GetProperty(o, name);
    auto s = std::get_if<simhost::String*>(&v);
    if (!s || !*s) return "<nil>";
    std::string bytes = simhost::Runtime::Bytes(*s);
    host.Unlock(*s);
    return bytes;
  }
};

TEST_F(FieldMethods, HostProgramSetsFieldFontsAndReadsChoiceValues) {
  const std::string path = TempPath("fields.pdf");
  std::remove(path.c_str());
  Object* file = host.NewFolderItem(path);
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", file));
  host.Unlock(file);
  const char* dejavu = test_fonts::FontFolder("DejaVu Sans:style=Book");
  // The folder must be known before SetFieldFont asks for DejaVu Sans by name.
  ASSERT_GT(host.Call<std::int32_t>(doc, "AddFontSearchPath", Text(dejavu), false), 0);
  ASSERT_TRUE(Do("Append"));

  const std::int32_t text = host.Call<std::int32_t>(doc, "CreateTextField", Text("name"), std::int32_t(-1), false,
                                                    std::int32_t(0), 50.0, 700.0, 200.0, 20.0);
  ASSERT_EQ(text, 0);
  const std::int32_t combo = host.Call<std::int32_t>(doc, "CreateComboBox", Text("colour"), false, std::int32_t(-1),
                                                     50.0, 650.0, 120.0, 20.0);
  ASSERT_EQ(combo, 1);
  ASSERT_TRUE(Do("AddValToChoiceField", combo, Text("r"), Text("Red"), false));
  // This is entry 1 of the combo box and the selected one, which the reads by index below depend
  // on.
  ASSERT_TRUE(Do("AddValToChoiceField", combo, Text("g"), Text("Gr\xC3\xBCn"), true));

  const std::int32_t font = host.Call<std::int32_t>(doc, "SetFieldFont", text, Text("DejaVu Sans"), std::int32_t(0),
                                                    12.0, true, std::int32_t(2));
  ASSERT_GE(font, 0);
  // Form-font handles carry the bit 0x10000000. The plain number 5 lacks it and is refused by
  // SetFieldFontEx further down.
  EXPECT_EQ(font & 0x10000000, 0x10000000);
  // Size 0.0 ends up as "0 Tf" in the file, which in PDF means that the viewer picks the size.
  EXPECT_TRUE(Do("SetFieldFontEx", std::uint32_t(combo), std::uint32_t(font), 0.0));
  // The engine's error codes come back as they are.
  EXPECT_LT(host.Call<std::int32_t>(doc, "SetFieldFontAnsi", text, Text("DejaVu Sans"), std::int32_t(0), 12.0, true,
                                    std::int32_t(63)),
            0);
  EXPECT_FALSE(Do("SetFieldFontEx", std::uint32_t(combo), std::uint32_t(5), 0.0));

  Object* choice = host.Call<Object*>(doc, "GetFieldChoiceValue", combo, std::int32_t(1));
  ASSERT_NE(choice, nullptr);
  EXPECT_EQ(Bytes(choice, "ExpValue"), "g");
  EXPECT_EQ(host.GetProperty(choice, "Selected"), simhost::Value(true));
  host.Unlock(choice);
  // The combo box has entries 0 and 1 only, so index 7 gives nil instead of a record.
  EXPECT_EQ(host.Call<Object*>(doc, "GetFieldChoiceValue", combo, std::int32_t(7)), nullptr);

  // Byref results: the old strings are given back and replaced.
  simhost::String* shown = host.NewString("old", kUTF8);
  // One argument starts with an old string and the other as nil, so both starting states are
  // covered.
  simhost::String* exported = nullptr;
  bool selected = false;
  ASSERT_TRUE(Do("GetFieldExpValueEx", combo, std::int32_t(1), &shown, &exported, &selected));
  ASSERT_NE(shown, nullptr);
  ASSERT_NE(exported, nullptr);
  // The text went in as UTF-8 with two bytes for the u umlaut, C3 BC, and comes back in Latin-1
  // with the single byte FC.
  EXPECT_EQ(simhost::Runtime::Bytes(shown), "Gr\xFCn");
  EXPECT_EQ(simhost::Runtime::Bytes(exported), "g");
  EXPECT_TRUE(selected);
  host.Unlock(shown);
  host.Unlock(exported);
  // Both references were just given up. Without the reset, the next call would get the stale
  // pointers as old strings to give back.
  shown = exported = nullptr;
  // A failed call also writes its results: selected was true from entry 1 and must now be false.
  EXPECT_FALSE(Do("GetFieldExpValueEx", combo, std::int32_t(5), &shown, &exported, &selected));
  EXPECT_EQ(shown, nullptr);
  EXPECT_FALSE(selected);
  simhost::String* value = host.NewString("old", kUTF8);
  simhost::String* def = nullptr;
  EXPECT_TRUE(Do("GetTextFieldValue", text, &value, &def));
  EXPECT_EQ(value, nullptr);  // the field has no value yet
  // The combo box is no text field, so the call returns false for it.
  EXPECT_FALSE(Do("GetTextFieldValue", combo, &value, &def));

  ASSERT_TRUE(Do("EndPage"));
  ASSERT_TRUE(Do("CloseFile"));
  const std::string check = test_tools::RunTool("qpdf --check '" + path + "'");
  EXPECT_NE(check.find("No syntax or stream encoding errors"), std::string::npos) << check;
  // Prints the name and the default appearance string of each top-level field, one field to a
  // line.
  const std::string das = test_tools::RunTool(
      "/usr/bin/python3 -c \"import sys; from pypdf import PdfReader; "
      "[print(f.get_object()['/T'], f.get_object()['/DA']) for f in "
      "PdfReader(sys.argv[1]).trailer['/Root']['/AcroForm']['/Fields']]\" '" + path + "'");
  // 12 is the size given to SetFieldFont and 0 the one given to SetFieldFontEx.
  EXPECT_NE(das.find("name /DejaVuSans 12 Tf"), std::string::npos) << das;
  EXPECT_NE(das.find("colour /DejaVuSans 0 Tf"), std::string::npos) << das;
}

}  // namespace

}  // namespace field_methods_test
