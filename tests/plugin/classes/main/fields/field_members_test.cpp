// A host program that makes fields of every kind through TarvoniZVK, gives a
// push button an image, changes properties and values, loads values from
// FDF data, reads the fields back and deletes one. pdftk lists the file's
// fields as they were set; qpdf checks it.
#include <cstdint>
#include <cstdio>
#include <string>

#include "document_fixture.h"
#include "run_tool.h"

namespace field_members_test {

namespace {

using simhost::Object;

// The tests drive one document object by method name and look at what comes back: the returned
// value, a pending host exception, the finished PDF or the trace text. Do and Int wrap calls on
// doc by result type, Str copies out a text result and ExpectRaised takes the exception of the
// call before it. Handles returned by the Create calls are the input of the later set, get and
// delete calls. The first test ends the page and closes the file before the command line tools
// read it.
class FieldMembers : public DocumentTest {
 protected:
  void TearDown() override {
    ReleaseTexts();
    DocumentTest::TearDown();
  }
  // Argument types are deduced and passed on as they are, so callers spell out std::int32_t(0) or
  // static_cast<Object*>(nullptr). A bare nullptr would be deduced as std::nullptr_t, not as an
  // object pointer.
  template <class... A>
  bool Do(const char* method, A... args) {
    return host.Call<bool>(doc, method, args...);
  }
  template <class... A>
  std::int32_t Int(const char* method, A... args) {
    return host.Call<std::int32_t>(doc, method, args...);
  }
  // Belongs directly after the failing call. An ASSERT here leaves only this helper, so the
  // calling test goes on even when nothing was raised.
  void ExpectRaised(const char* className, const char* message) {
    auto raised = host.TakeException();
    ASSERT_TRUE(raised);
    EXPECT_EQ(raised->className, className);
    EXPECT_EQ(raised->message, message);
  }
  // A nil result becomes "<nil>", which keeps it apart from an empty string. The bytes are copied
  // before Unlock gives up the reference that the call returned.
  std::string Str(const char* method, std::int32_t field) {
    simhost::String* s = host.Call<simhost::String*>(doc, method, field);
    if (!s) return "<nil>";
    std::string bytes = simhost::Runtime::Bytes(s);
    host.Unlock(s);
    return bytes;
  }
};

TEST_F(FieldMembers, HostProgramMakesEveryKindChangesAndReadsThem) {
  const std::string path = TempPath("members.pdf");
  // Clears a file that may be left at this path, so the tools at the end cannot read an old
  // result.
  std::remove(path.c_str());
  Object* file = host.NewFolderItem(path);
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", file));
  host.Unlock(file);
  ASSERT_TRUE(Do("Append"));
  // As the parent argument, -1 puts a field at the top level, so its full name is just its own
  // name.
  const std::int32_t none = -1;
  // This call takes no field handle: the border color is set on the document and read back from it
  // with the same value.
  ASSERT_TRUE(Do("SetFieldBorderColor", std::int32_t(0xFF0000)));
  EXPECT_EQ(Int("GetFieldBorderColor"), 0xFF0000);
  ASSERT_TRUE(Do("SetCheckBoxChar", std::int32_t(2)));
  const std::int32_t check =
      Int("CreateCheckBox", Text("agree"), Text("Yes"), true, none, 50.0, 700.0, 20.0, 20.0);
  ASSERT_GE(check, 0);
  const std::int32_t radio = Int("CreateRadioButton", Text("size"), Text("S"), false, none, 50.0, 660.0, 20.0, 20.0);
  ASSERT_GE(radio, 0);
  // The radio button's handle is the parent here and the name is empty, so this box belongs to
  // "size" and brings no name of its own.
  ASSERT_GE(Int("CreateCheckBox", Text(""), Text("M"), true, radio, 80.0, 660.0, 20.0, 20.0), 0);
  const std::int32_t list = Int("CreateListBox", Text("list"), false, none, 50.0, 560.0, 120.0, 60.0);
  ASSERT_GE(list, 0);
  ASSERT_TRUE(Do("AddValToChoiceField", list, Text("a"), Text("A"), false));
  // Entry 0 is the one added by the line before, so the two calls cannot change places.
  ASSERT_TRUE(Do("SetFieldExpValue", list, std::int32_t(0), Text("\xCE\x91\xCE\xB2"), Text("ab"), true));
  // The caption keeps characters outside Latin-1; the name is 8-bit text.
  const std::int32_t button =
      Int("CreateButton", Text("send"), Text("\xCE\xA3\xCF\x84"), none, 200.0, 700.0, 80.0, 30.0);
  ASSERT_GE(button, 0);
  const std::string image = std::string(TARVONI_CORPUS_DIR) + "/images/png/pngsuite/basn0g01.png";
  Object* imageFile = host.NewFolderItem(image);
  EXPECT_TRUE(Do("AddButtonImage", button, std::int32_t(0), Text("Go"), imageFile));
  host.Unlock(imageFile);
  // A nil image gives both a false result and a host exception. The exception is taken at once, so
  // it is not left pending for the calls that follow.
  EXPECT_FALSE(Do("AddButtonImage", check, std::int32_t(0), Text("Go"), static_cast<Object*>(nullptr)));
  ExpectRaised("NilObjectException", "folderitem is nil");
  const std::int32_t group = Int("CreateGroupField", Text("person"), none);
  ASSERT_GE(group, 0);
  // The group is the parent, so the full name is "person.first", while the field's own name stays
  // "first". FindField below looks for the full name and GetFieldName returns the short one.
  const std::int32_t text = host.Call<std::int32_t>(doc, "CreateTextField", Text("first"), group, false,
                                                    std::int32_t(0), 200.0, 600.0, 150.0, 20.0);
  ASSERT_GE(text, 0);
  const std::int32_t sig = Int("CreateSigField", Text("sig"), none, 300.0, 500.0, 150.0, 40.0);
  ASSERT_GE(sig, 0);
  EXPECT_TRUE(Do("PlaceSigFieldValidateIcon", sig, 0.0, 0.0, 40.0, 40.0));

  EXPECT_TRUE(Do("SetTextFieldValue", text, Text("Anna"), Text(""), std::int32_t(0)));
  EXPECT_TRUE(Do("SetFieldToolTip", text, Text("First name")));
  EXPECT_TRUE(Do("SetFieldMapNameAnsi", text, Text("given")));
  EXPECT_TRUE(Do("SetFieldFlags", text, std::int32_t(2), false));
  EXPECT_TRUE(Do("SetMaxFieldLen", text, std::int32_t(20)));
  EXPECT_TRUE(Do("SetFieldColor", text, std::int32_t(0), std::int32_t(2), std::int32_t(200)));
  EXPECT_TRUE(Do("SetCheckBoxState", check, false));
  // text + 100 is a handle that no field has. The call just returns false, and no exception is
  // expected.
  EXPECT_FALSE(Do("SetFieldBorderStyle", text + 100, std::int32_t(0)));

  // Queries.
  EXPECT_EQ(Int("FindField", Text("person.first")), text);
  EXPECT_EQ(Int("FindFieldAnsi", Text("agree")), check);
  EXPECT_EQ(Str("GetFieldName", text), "first");
  EXPECT_EQ(Str("GetFieldToolTip", text), "First name");
  EXPECT_EQ(Str("GetFieldMapName", text), "given");
  // Both start at 7, which is neither expected result, so the checks for 2 and 200 show that the
  // call really wrote them.
  std::int32_t space = 7, color = 7;
  EXPECT_EQ(Int("GetFieldColor", text, std::int32_t(0), &space, &color), 1);
  EXPECT_EQ(space, 2);
  EXPECT_EQ(color, 200);
  // A failed query returns 0 and also overwrites space, which held 2 from the call before, with 0.
  EXPECT_EQ(Int("GetFieldColor", text + 100, std::int32_t(0), &space, &color), 0);
  EXPECT_EQ(space, 0);
  Object* record = host.Call<Object*>(doc, "GetFieldEx", text);
  ASSERT_NE(record, nullptr);
  host.Unlock(record);
  EXPECT_EQ(host.Call<Object*>(doc, "GetField", text + 100), nullptr);
  // Handles count up from 0, so the count must be greater than any handle in use.
  EXPECT_GT(Int("GetFieldCount"), text);

  // FDF data from a string sets the text field.
  const std::string fdf =
      "%FDF-1.2\n1 0 obj\n<</FDF<</Fields[<</T(person)/Kids[<</T(first)/V(Bert)>>]>>]>>>>\nendobj\n"
      "trailer\n<</Root 1 0 R>>\n%%EOF\n";
  // The overloads share one name, so the full signature picks the string version. In the data
  // "first" is a kid of "person", matching the field tree built above, and its value Bert replaces
  // the Anna set earlier.
  EXPECT_TRUE(Do("LoadFDFDataEx(Buffer as string, Password as string, Flags as integer) as Boolean", Text(fdf),
                 Text(""), std::int32_t(0)));
  // Deleted only after the other calls, so the handles used above were all taken while the list
  // still existed. The dump must not name it any more.
  ASSERT_TRUE(Do("DeleteField", list));
  ASSERT_TRUE(Do("EndPage"));
  ASSERT_TRUE(Do("CloseFile"));

  const std::string check2 = test_tools::RunTool("qpdf --check '" + path + "'");
  EXPECT_NE(check2.find("No syntax or stream encoding errors"), std::string::npos) << check2;
  const std::string dump = test_tools::RunTool("pdftk '" + path + "' dump_data_fields_utf8");
  // Each line is looked for anywhere in the dump. Bert shows that the FDF value won over Anna, Off
  // fits the check box that was created checked and then cleared, and 20 is the length given to
  // SetMaxFieldLen.
  for (const char* line : {"FieldName: person.first", "FieldValue: Bert", "FieldName: agree", "FieldValue: Off",
                           "FieldName: size", "FieldName: send", "FieldName: sig", "FieldMaxLength: 20"})
    EXPECT_NE(dump.find(line), std::string::npos) << line << "\n" << dump;
  EXPECT_EQ(dump.find("FieldName: list"), std::string::npos) << dump;
}

// Here a nil object must stop the call before a field is made. CreateBarcodeField then returns 0,
// which is also the handle of a document's first field, so the result alone proves nothing: the
// exception and the field count of 0 do.
TEST_F(FieldMembers, MissingObjectsRaiseAndNothingIsCreated) {
  const std::string path = TempPath("nil.pdf");
  Object* file = host.NewFolderItem(path);
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", file));
  host.Unlock(file);
  ASSERT_TRUE(Do("Append"));
  EXPECT_EQ(Int("CreateBarcodeField", Text("bc"), std::int32_t(-1), 50.0, 50.0, 100.0, 40.0,
                static_cast<Object*>(nullptr)),
            0);
  ExpectRaised("NilObjectException", "Barcode object is empty.");
  EXPECT_EQ(Int("GetFieldCount"), 0);
  EXPECT_FALSE(Do("LoadFDFData", static_cast<Object*>(nullptr), Text(""), std::int32_t(0)));
  ExpectRaised("NilObjectException", "folderitem is nil");
  ASSERT_TRUE(Do("EndPage"));
  ASSERT_TRUE(Do("CloseFile"));
}

}  // namespace

// The text queries and the FDF buffer overloads write their trace names,
// argument lines and results; texts beyond Latin-1 come back whole.
TEST_F(FieldMembers, TextQueriesAndBufferOverloadsTraceTheirCalls) {
  // A nil file is accepted here without an exception, unlike the nil file given to LoadFDFData
  // above.
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", static_cast<Object*>(nullptr)));
  ASSERT_TRUE(Do("Append"));
  const std::int32_t field = host.Call<std::int32_t>(doc, "CreateTextField", Text("first"), std::int32_t(-1), false,
                                                     std::int32_t(0), 200.0, 600.0, 150.0, 20.0);
  ASSERT_GE(field, 0);
  const std::int32_t check = Int("CreateCheckBox", Text("agree"), Text("Yes"), true, std::int32_t(-1), 50.0, 700.0,
                                 20.0, 20.0);
  ASSERT_GE(check, 0);
  ASSERT_TRUE(Do("SetFieldToolTip", field, Text("\xCE\xA3 tip")));
  ASSERT_TRUE(Do("SetFieldMapName", field, Text("\xCE\xB1\xCE\xB2")));
  const std::string trace = TempPath("trace.txt");
  // Tracing starts only after the fields are set up, so the expected text holds none of the calls
  // that create or name them.
  SetTraceFile(trace);
  EXPECT_EQ(Str("GetFieldName", field), "first");
  EXPECT_EQ(Str("GetFieldToolTip", field), "\xCE\xA3 tip");
  EXPECT_EQ(Str("GetFieldMapName", field), "\xCE\xB1\xCE\xB2");
  EXPECT_EQ(Str("GetFieldExpValue", check), "Yes");
  // The host gets a nil string for the bad handle, while the trace writes the result as an empty
  // text in quotes.
  EXPECT_EQ(Str("GetFieldName", field + 100), "<nil>");
  // The nil buffer is reported as an engine error, code 50 in the trace, and the call returns
  // false.
  EXPECT_FALSE(Do("LoadFDFDataEx(Buffer as memoryblock, Password as string, Flags as integer) as Boolean",
                  static_cast<Object*>(nullptr), Text("pw"), std::int32_t(0)));
  EXPECT_FALSE(Do("LoadFDFDataEx(Buffer as string, Password as string, Flags as integer) as Boolean",
                  Text("no fdf"), Text(""), std::int32_t(1)));
  SetTraceFile("");
  // The whole trace is compared, so order counts. An error block stands between the arguments of
  // the call and its result: the first Result: 0 belongs to MyTErrorProc, the next Result to the
  // call itself. Fields 0 and 1 are the two made above, and 100 is field + 100. The endings M and
  // S tell the two buffer overloads apart, and the password is written as (hidden), even when it
  // is empty.
  EXPECT_EQ(ReadFile(trace),
            "GetFieldName\n\tField: 0\n\tResult: \"first\"\n"
            "GetFieldToolTip\n\tField: 0\n\tResult: \"\xCE\xA3 tip\"\n"
            "GetFieldMapName\n\tField: 0\n\tResult: \"\xCE\xB1\xCE\xB2\"\n"
            "GetFieldExpValue\n\tField: 1\n\tResult: \"Yes\"\n"
            "GetFieldName\n\tField: 100\n"
            "MyTErrorProc\n\tErrCode: 40\n\tErrMessage: GetFieldName: Invalid handle!\n\tErrType: 134217728\n"
            "\tResult: 0\n\tResult: \"\"\n"
            "LoadFDFDataExM\n\tBuffer: nil MemoryBlock\n\tPassword: (hidden)\n\tFlags: 0\n"
            "MyTErrorProc\n\tErrCode: 50\n\tErrMessage: LoadFDFData: String value cannot be NULL!\n"
            "\tErrType: 134217728\n\tResult: 0\n\tResult: false\n"
            "LoadFDFDataExS\n\tBuffer: \"no fdf\"\n\tPassword: (hidden)\n\tFlags: 1\n"
            "MyTErrorProc\n\tErrCode: 62\n\tErrMessage: LoadFDFData: Error reading file!\n"
            "\tErrType: 1073741824\n\tResult: 0\n\tResult: false\n");
}

}  // namespace field_members_test
