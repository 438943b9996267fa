// FDF import: files written by pdftk generate_fdf load into the engine's
// form, entries are matched by partial name, flags follow the masks, and
// broken input gives clear errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "corpus_sample.h"
#include "form_test_util.h"
#include "render_util.h"
#include "tarvoni/api/pdf_callbacks.h"
#include "tarvoni/forms/pdf_field_errors.h"
#include "tarvoni/forms/pdf_form_types.h"
#include "tarvoni/reader/pdf_reader_errors.h"
#include "tarvoni/reader/reader_test_support.h"
#include "test_requirements.h"

namespace fdf_import_test {

using namespace form_test;
namespace T = Tarvoni;

class FDFImport : public FormDocument {
 protected:
  void SetUp() override { Begin(Stem() + ".pdf"); }
  static std::string Stem() {
    return std::string("fdf_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }
  // A small form: a text field, a check box, a combo box and a radio group.
  void MakeForm() {
    text = pdf.CreateTextField("name", -1, false, 0, 50, 700, 200, 20);
    box = pdf.CreateCheckBox("agree", "Yes", false, -1, 50, 650, 20, 20);
    combo = pdf.CreateComboBox("colour", false, -1, 50, 600, 120, 20);
    ASSERT_EQ(pdf.AddValToChoiceFieldA(combo, nullptr, "Red", false), 0);
    ASSERT_EQ(pdf.AddValToChoiceFieldA(combo, nullptr, "Green", false), 0);
    const std::int32_t size = pdf.CreateRadioButton("size", "S", false, -1, 50, 550, 20, 20);
    ASSERT_GE(size, 0);
    ASSERT_GE(pdf.CreateCheckBox(nullptr, "M", false, size, 80, 550, 20, 20), 0);
  }
  std::string TextValue(std::int32_t field) {
    T::TPDFField record{};
    if (pdf.GetField(field, &record) != 0 || !record.Value) return "";
    return std::string(static_cast<const char*>(record.Value), static_cast<std::size_t>(record.ValLen));
  }
  std::int32_t text = -1, box = -1, combo = -1;
};

TEST_F(FDFImport, DataWrittenByPdftkGenerateFdfLoadsIntoTheForm) {
  // The source: the same form filled by the engine, exported by pdftk.
  MakeForm();
  ASSERT_EQ(pdf.SetTextFieldValueA(text, "Grace Hopper", nullptr, T::taLeft), 0);
  ASSERT_EQ(pdf.SetCheckBoxState(box, true), 0);
  ASSERT_EQ(pdf.SetFieldExpValueEx(combo, 1, true, false), 0);
  ASSERT_EQ(pdf.SetCheckBoxState(pdf.GetFieldCount() - 1, true), 0);
  Close();
  const std::string source = path;
  const std::string fdf = engineobj_test::TmpPath(Stem() + ".fdf");
  test_tools::RunTool("pdftk '" + source + "' generate_fdf output '" + fdf + "'");
  ASSERT_TRUE(engineobj_test::FileExists(fdf));
  Begin(Stem() + "_target.pdf");
  MakeForm();
  ASSERT_EQ(pdf.LoadFDFDataA(fdf.c_str(), nullptr, 0), 0) << pdf.GetErrorMessage();
  EXPECT_EQ(TextValue(text), "Grace Hopper");
  Close();
  const std::vector<TDumpedField> want = PdftkFields(source), got = PdftkFields(path);
  ASSERT_EQ(got.size(), want.size());
  for (const char* name : {"name", "agree", "colour", "size"}) {
    const TDumpedField* a = FindDumped(want, name);
    const TDumpedField* b = FindDumped(got, name);
    ASSERT_NE(a, nullptr) << name;
    ASSERT_NE(b, nullptr) << name;
    EXPECT_EQ(First(*b, "FieldValue"), First(*a, "FieldValue")) << name;
  }
}

TEST_F(FDFImport, NamesStatesAndFlagMasksApplyAndUnknownFieldsAreSkipped) {
  MakeForm();
  ASSERT_EQ(pdf.SetCheckBoxState(box, true), 0);
  ASSERT_EQ(pdf.SetFieldFlags(text, T::ffRequired, false), 0);
  // No cross-reference table, as many FDF writers leave it out.
  const std::string fdf =
      "%FDF-1.2\n1 0 obj\n<</FDF<</Fields["
      "<</T(name)/V(\\376\\377\\000A\\000d\\000a)/ClrFf 2/SetFf 1>>"
      "<</T(agree)/V/Off>>"
      "<</T(nobody)/V(x)>>"
      "<</V(no name)>>"
      "]>>>>\nendobj\ntrailer\n<</Root 1 0 R>>\n%%EOF\n";
  ASSERT_EQ(pdf.LoadFDFDataEx(fdf.data(), static_cast<std::uint32_t>(fdf.size()), nullptr, 0), 0)
      << pdf.GetErrorMessage();
  EXPECT_EQ(pdf.GetFieldFlags(text) & (T::ffRequired | T::ffReadOnly), static_cast<std::int32_t>(T::ffReadOnly));
  Close();
  const std::vector<TDumpedField> fields = PdftkFields(path);
  const TDumpedField* name = FindDumped(fields, "name");
  const TDumpedField* agree = FindDumped(fields, "agree");
  ASSERT_NE(name, nullptr);
  ASSERT_NE(agree, nullptr);
  EXPECT_EQ(First(*name, "FieldValue"), "Ada");
  EXPECT_EQ(First(*agree, "FieldValue"), "Off");
}

// A check box given a name other than its on state is checked under that
// name, and its appearance draws the new state.
TEST_F(FDFImport, ACheckBoxTakesAForeignNameAsItsOnState) {
  MakeForm();  // "agree" is checked as Yes
  const std::string fdf =
      "%FDF-1.2\n1 0 obj\n<</FDF<</Fields[<</T(agree)/V/On>>]>>>>\nendobj\ntrailer\n<</Root 1 0 R>>\n%%EOF\n";
  ASSERT_EQ(pdf.LoadFDFDataEx(fdf.data(), static_cast<std::uint32_t>(fdf.size()), nullptr, 0), 0)
      << pdf.GetErrorMessage();
  Close();
  ASSERT_TRUE(engineobj_test::QpdfCheck(path));
  const std::vector<TDumpedField> fields = PdftkFields(path);
  const TDumpedField* agree = FindDumped(fields, "agree");
  ASSERT_NE(agree, nullptr);
  EXPECT_EQ(First(*agree, "FieldValue"), "On");
  const std::vector<std::string>& states = agree->at("FieldStateOption");
  EXPECT_NE(std::find(states.begin(), states.end(), "On"), states.end());
  EXPECT_EQ(std::find(states.begin(), states.end(), "Yes"), states.end());
}

TEST_F(FDFImport, KidsOfAGroupAreFoundBelowItsName) {
  const std::int32_t group = pdf.CreateGroupField("person", -1);
  ASSERT_GE(group, 0);
  const std::int32_t first = pdf.CreateTextField("first", group, false, 0, 50, 700, 150, 20);
  ASSERT_GE(first, 0);
  ASSERT_EQ(pdf.SetTextFieldValueA(first, "Anna", nullptr, T::taLeft), 0);
  const std::string fdf =
      "%FDF-1.2\n1 0 obj\n<</FDF<</Fields[<</T(person)/Kids[<</T(first)/V(Bert)>>]>>]>>>>\nendobj\n"
      "trailer\n<</Root 1 0 R>>\n%%EOF\n";
  ASSERT_EQ(pdf.LoadFDFDataEx(fdf.data(), static_cast<std::uint32_t>(fdf.size()), nullptr, 0), 0)
      << pdf.GetErrorMessage();
  Close();
  const std::vector<TDumpedField> fields = PdftkFields(path);
  const TDumpedField* field = FindDumped(fields, "person.first");
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(First(*field, "FieldValue"), "Bert");
}

// Warnings of the import name the FDF reader and the line callers know
// them by; a string value of a radio group is no misspelt name and logs
// nothing. The rest of the file is merged all the same.
TEST_F(FDFImport, WarningsNameTheFDFReader) {
  MakeForm();
  const std::string fdf =
      "%FDF-1.2\n1 0 obj\n<</FDF<</ID[<0102>]/Fields["
      "<</T(name)/V(Ada)>>"
      "<</T(nobody)/V(x)>>"
      "<</T(size)/V(M)/Kids[<</T(ghost)/V(y)>>]>>"
      "]>>>>\nendobj\ntrailer\n<</Root 1 0 R>>\n%%EOF\n";
  pdf.ClearErrorLog();
  ASSERT_EQ(pdf.LoadFDFDataEx(fdf.data(), static_cast<std::uint32_t>(fdf.size()), nullptr, 0), 0)
      << pdf.GetErrorMessage();
  std::string log;
  for (std::int32_t i = 0; i < pdf.GetErrLogMessageCount(); ++i) {
    T::TErrLogRecord record{};
    record.StructSize = sizeof(record);
    ASSERT_GE(pdf.GetErrLogMessage(i, &record), 0);
    log += std::string(record.Message ? record.Message : "") + "|" + (record.SrcFile ? record.SrcFile : "") + ":" +
           std::to_string(record.SrcLine) + "\n";
  }
  EXPECT_EQ(log,
            "Invalid File ID!|source/tarvoni/pdf_fdf:455\n"
            "Field not found!|source/tarvoni/pdf_fdf:223\n"
            "Field not found!|source/tarvoni/pdf_fdf:216\n");
  Close();
  const std::vector<TDumpedField> fields = PdftkFields(path);
  const TDumpedField* name = FindDumped(fields, "name");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(First(*name, "FieldValue"), "Ada");
}

// A check box keeps the appearance it came with when the data (or the
// state setter) switches it: the state shown follows /AS, and the file's
// drawings of both states stay as they were.
TEST_F(FDFImport, ACheckBoxKeepsTheAppearanceItCameWith) {
  auto stream = [](const std::string& data) {
    return "<< /Type /XObject /Subtype /Form /BBox [0 0 20 20] /Length " + std::to_string(data.size()) +
           " >>\nstream\n" + data + "\nendstream";
  };
  const std::string source = engineobj_test::TmpPath(Stem() + "_source.pdf");
  engineobj_test::WriteFile(
      source,
      ReaderTest::MakePdf({
          {1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >>"},
          {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
          {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [4 0 R] >>"},
          {4, "<< /Type /Annot /Subtype /Widget /FT /Btn /T (own) /Rect [10 100 30 120] /P 3 0 R /V /Yes /AS /Yes "
              "/AP << /N << /Yes 5 0 R /Off 6 0 R >> >> >>"},
          {5, stream("0 0 1 rg 3 3 14 14 re f")},
          {6, stream("1 0 0 rg 3 3 14 14 re f")},
      }));
  struct TCase {
    const char* name;
    const char* fdfValue;  // null: SetCheckBoxState(false) instead
    const char* state;     // /AS written
  } cases[] = {{"off", "/Off", "/Off"}, {"on", "/Yes", "/Yes"}, {"setter", nullptr, "/Off"}};
  const std::string script =
      "import sys, pikepdf\n"
      "pdf = pikepdf.open(sys.argv[1])\n"
      "a = pdf.pages[0].Annots[0]\n"
      "print(a.AS, a.V, a.AP.N.Yes.read_bytes().decode(), '|', a.AP.N.Off.read_bytes().decode())\n";
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Begin(Stem() + "_" + c.name + ".pdf");
    ASSERT_EQ(pdf.EndPage(), 0);
    pdf.SetImportFlags(0x4FFFFFFEu);
    ASSERT_EQ(pdf.OpenImportFileA(source.c_str(), 0, ""), 0) << pdf.GetErrorMessage();
    ASSERT_EQ(pdf.ImportPDFFile(1, 1.0, 1.0), 1) << pdf.GetErrorMessage();
    pdf.CloseImportFile();
    if (c.fdfValue) {
      const std::string fdf = std::string("%FDF-1.2\n1 0 obj\n<</FDF<</Fields[<</T(own)/V") + c.fdfValue +
                              ">>]>>>>\nendobj\ntrailer\n<</Root 1 0 R>>\n%%EOF\n";
      ASSERT_EQ(pdf.LoadFDFDataEx(fdf.data(), static_cast<std::uint32_t>(fdf.size()), nullptr, 0), 0)
          << pdf.GetErrorMessage();
    } else {
      ASSERT_EQ(pdf.SetCheckBoxState(0, false), 0) << pdf.GetErrorMessage();
    }
    Close();
    EXPECT_EQ(PythonFacts(script, path), std::string(c.state) + " " + c.state +
                                              " 0 0 1 rg 3 3 14 14 re f | 1 0 0 rg 3 3 14 14 re f\n");
  }
}

// A radio group given a name that none of its buttons has stays as it
// was; a button's name checks that button alone.
TEST_F(FDFImport, ARadioGroupTakesOnlyANameOneOfItsButtonsHas) {
  struct TCase {
    const char* value;
    const char* states;  // /AS of the buttons, then the group's /V
  } cases[] = {{"/zzz", "S,Off,Off /S"}, {"/L", "Off,Off,L /L"}};
  const std::string script =
      "import sys, pikepdf\n"
      "pdf = pikepdf.open(sys.argv[1])\n"
      "print(','.join(str(a.AS)[1:] for a in pdf.pages[0].Annots), pdf.Root.AcroForm.Fields[0].get('/V'))\n";
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.value);
    Begin(Stem() + "_" + std::string(c.value + 1) + ".pdf");
    const std::int32_t group = pdf.CreateRadioButton("size", "S", true, -1, 50, 550, 20, 20);
    ASSERT_GE(group, 0);
    ASSERT_GE(pdf.CreateCheckBox(nullptr, "M", false, group, 80, 550, 20, 20), 0);
    ASSERT_GE(pdf.CreateCheckBox(nullptr, "L", false, group, 110, 550, 20, 20), 0);
    const std::string fdf = std::string("%FDF-1.2\n1 0 obj\n<</FDF<</Fields[<</T(size)/V") + c.value +
                            ">>]>>>>\nendobj\ntrailer\n<</Root 1 0 R>>\n%%EOF\n";
    ASSERT_EQ(pdf.LoadFDFDataEx(fdf.data(), static_cast<std::uint32_t>(fdf.size()), nullptr, 0), 0)
        << pdf.GetErrorMessage();
    Close();
    EXPECT_EQ(PythonFacts(script, path), std::string(c.states) + "\n");
  }
}

// The widgets of one check box given a name by the file switch by their
// on-state names: those of that name are checked, the others not.
TEST_F(FDFImport, TheWidgetsOfACheckBoxSwitchByTheNameGiven) {
  struct TCase {
    const char* value;
    const char* states;  // /AS of the widgets, then the field's /V
  } cases[] = {{"/Yes", "Yes,Off /Yes"}, {"/On", "Off,On /On"}};
  const std::string script =
      "import sys, pikepdf\n"
      "pdf = pikepdf.open(sys.argv[1])\n"
      "print(','.join(str(a.AS)[1:] for a in pdf.pages[0].Annots), pdf.Root.AcroForm.Fields[0].get('/V'))\n";
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.value);
    Begin(Stem() + "_" + std::string(c.value + 1) + ".pdf");
    ASSERT_GE(pdf.CreateCheckBox("agree", "Yes", false, -1, 50, 550, 20, 20), 0);
    ASSERT_GE(pdf.CreateCheckBox("agree", "On", false, -1, 80, 550, 20, 20), 0);
    const std::string fdf = std::string("%FDF-1.2\n1 0 obj\n<</FDF<</Fields[<</T(agree)/V") + c.value +
                            ">>]>>>>\nendobj\ntrailer\n<</Root 1 0 R>>\n%%EOF\n";
    ASSERT_EQ(pdf.LoadFDFDataEx(fdf.data(), static_cast<std::uint32_t>(fdf.size()), nullptr, 0), 0)
        << pdf.GetErrorMessage();
    Close();
    EXPECT_EQ(PythonFacts(script, path), std::string(c.states) + "\n");
  }
}

// An encoding the reader does not know, a text value given as a stream and
// a file named by a file specification are read without log entries.
TEST_F(FDFImport, ValuesOfEveryKindAreReadWithoutLogEntries) {
  text = pdf.CreateTextField("name", -1, false, 0, 50, 700, 200, 20);
  ASSERT_GE(text, 0);
  const std::string fdf =
      "%FDF-1.2\n1 0 obj\n<</FDF<</F<</Type/Filespec/F(form.pdf)>>/Encoding/Foo"
      "/Fields[<</T(name)/V 2 0 R>>]>>>>\nendobj\n"
      "2 0 obj\n<</Length 10>>stream\nstreamtext\nendstream\nendobj\n"
      "trailer\n<</Root 1 0 R>>\n%%EOF\n";
  pdf.ClearErrorLog();
  ASSERT_EQ(pdf.LoadFDFDataEx(fdf.data(), static_cast<std::uint32_t>(fdf.size()), nullptr, 0), 0)
      << pdf.GetErrorMessage();
  std::string log;
  for (std::int32_t i = 0; i < pdf.GetErrLogMessageCount(); ++i) {
    T::TErrLogRecord record{};
    record.StructSize = sizeof(record);
    ASSERT_GE(pdf.GetErrLogMessage(i, &record), 0);
    log += std::string(record.Message ? record.Message : "") + "\n";
  }
  EXPECT_EQ(log, "");
  EXPECT_EQ(TextValue(text), "streamtext");
  Close();
}

// A string value of a radio group names its button by the export values
// (/Opt) the group was taken over with; pdftk reads that value back.
TEST_F(FDFImport, StringValueOfARadioGroupPicksTheButtonOfThatExportValue) {
  const std::int32_t group = pdf.CreateRadioButton("size", "S", false, -1, 50, 550, 20, 20);
  ASSERT_GE(group, 0);
  for (const char* value : {"M", "S"}) ASSERT_GE(pdf.CreateCheckBox(nullptr, value, false, group, 50, 550, 20, 20), 0);
  Close();
  const std::string source = path;
  Begin(Stem() + "_target.pdf");
  ASSERT_EQ(pdf.EndPageEx("EndPage", true), 0);
  ASSERT_GE(pdf.OpenImportFileA(source.c_str(), 0, ""), 0);
  ASSERT_GT(pdf.ImportPDFFile(1, 1.0, 1.0), 0) << pdf.GetErrorMessage();
  const std::string fdf =
      "%FDF-1.2\n1 0 obj\n<</FDF<</Fields[<</T(size)/V(M)>>]>>>>\nendobj\ntrailer\n<</Root 1 0 R>>\n%%EOF\n";
  ASSERT_EQ(pdf.LoadFDFDataEx(fdf.data(), static_cast<std::uint32_t>(fdf.size()), nullptr, 0), 0)
      << pdf.GetErrorMessage();
  Close();
  const std::vector<TDumpedField> fields = PdftkFields(path);
  const TDumpedField* size = FindDumped(fields, "size");
  ASSERT_NE(size, nullptr);
  EXPECT_EQ(First(*size, "FieldValue"), "M");
}

// An FDF file with annotations, actions, an appearance and a signature
// value, as pdftk writes none: the annotations land on the page /Page names
// (up to the first page the document does not have), the field takes the
// actions, the appearance and the signature dictionary; pdftk fill_form
// reads the same value from it, and pypdf finds all of it in the output.
TEST_F(FDFImport, AnnotationsActionsAppearancesAndSignatureValuesAreMerged) {
  auto makeForm = [this] {
    ASSERT_GE(pdf.SetFontA("Helvetica", 0, 10, false, 2), 0);
    text = pdf.CreateTextField("name", -1, false, 0, 50, 700, 200, 20);
    ASSERT_GE(pdf.CreateButtonA("go", "Go", -1, 50, 650, 60, 20), 0);
    ASSERT_GE(pdf.CreateSigField("sign", -1, 50, 550, 150, 50), 0) << pdf.GetErrorMessage();
  };
  makeForm();
  Close();
  const std::string base = path;
  const std::string fdf = engineobj_test::TmpPath(Stem() + ".fdf");
  engineobj_test::WriteFile(
      fdf,
      "%FDF-1.2\n1 0 obj\n<</FDF<</ID[<0102030405060708090A0B0C0D0E0F10><1112131415161718191A1B1C1D1E1F20>]"
      "/Encoding/WinAnsiEncoding/Fields["
      "<</T(name)/V(Ada)/AA<</K 2 0 R>>/AP<</N 3 0 R>>>>"
      "<</T(go)/A<</S/URI/URI(https://example.org/)>>>>"
      "<</T(sign)/V<</Type/Sig/Filter/Adobe.PPKLite/SubFilter/adbe.pkcs7.detached/Name(Signer)/Reason(Approved)>>>>"
      "]/Annots["
      "<</Type/Annot/Subtype/Text/Page 0/Rect[300 700 320 720]/Contents(from fdf)>>"
      "<</Type/Annot/Subtype/Square/Page 0/Rect[300 500 400 600]/C[1 0 0]/Contents(square)>>"
      "<</Type/Annot/Subtype/Text/Page 7/Rect[0 0 10 10]/Contents(no such page)>>"
      "<</Type/Annot/Subtype/Text/Page 0/Rect[0 0 10 10]/Contents(after the end)>>"
      "]>>>>\nendobj\n"
      "2 0 obj\n<</S/JavaScript/JS(AFNumber_Keystroke\\(2, 0, 0, 0, \"\", true\\);)>>\nendobj\n"
      "3 0 obj\n<</Type/XObject/Subtype/Form/BBox[0 0 200 20]/Length 20>>stream\n0 g 0 0 200 20 re f\n\nendstream\nendobj\n"
      "trailer\n<</Root 1 0 R>>\n%%EOF\n");

  Begin(Stem() + "_target.pdf");
  makeForm();
  ASSERT_EQ(pdf.LoadFDFDataA(fdf.c_str(), nullptr, 0), 0) << pdf.GetErrorMessage();
  EXPECT_EQ(TextValue(text), "Ada");
  Close();
  const std::string peer = engineobj_test::TmpPath(Stem() + "_pdftk.pdf");
  test_tools::RunTool("pdftk '" + base + "' fill_form '" + fdf + "' output '" + peer + "'");
  EXPECT_EQ(First(*FindDumped(PdftkFields(path), "name"), "FieldValue"),
            First(*FindDumped(PdftkFields(peer), "name"), "FieldValue"));

  const std::string script =
      "import sys\n"
      "from pypdf import PdfReader\n"
      "r = PdfReader(sys.argv[1])\n"
      "for a in r.pages[0]['/Annots']:\n"
      "    a = a.get_object()\n"
      "    if a['/Subtype'] == '/Widget':\n"
      "        t = a.get('/T')\n"
      "        if t == 'name': print('name', a['/AA']['/K'].get_object()['/JS'][:18])\n"
      "        if t == 'go':\n"
      "            act = a.get('/A') or a['/AA']['/U']\n"
      "            print('go', act.get_object()['/URI'])\n"
      "        if t == 'sign':\n"
      "            v = a['/V'].get_object()\n"
      "            print('sign', v['/Filter'], v['/SubFilter'], v['/Name'], v['/Reason'])\n"
      "    elif a['/Subtype'] != '/Popup':\n"
      "        print(a['/Subtype'], a.get('/Contents'), '/Page' in a)\n";
  const std::string facts =
      test_tools::RunTool("/usr/bin/python3 -c \"$(cat <<'PYEOF'\n" + script + "PYEOF\n)\" '" + path + "' | sort");
  EXPECT_EQ(facts,
            "/Square square False\n"
            "/Text from fdf False\n"
            "go https://example.org/\n"
            "name AFNumber_Keystroke\n"
            "sign /Adobe.PPKLite /adbe.pkcs7.detached Signer Approved\n");
  // The field shows the appearance the file brought: a black bar.
  const engineobj_test::GrayPage page = engineobj_test::RenderGray(path, 1, Stem());
  ASSERT_FALSE(page.pixels.empty());
  EXPECT_TRUE(page.Dark(150, page.height - 1 - 710));
}

// A /Popup that names an annotation the data lists is no pop-up: the
// annotation stays what it is.
TEST_F(FDFImport, APopupEntryNamingAListedAnnotationLeavesItAsItIs) {
  const std::string fdf =
      "%FDF-1.2\n1 0 obj\n<</FDF<</Annots[2 0 R 3 0 R]>>>>\nendobj\n"
      "2 0 obj\n<</Type/Annot/Subtype/Text/Page 0/Rect[300 700 320 720]/Contents(note)/Popup 3 0 R>>\nendobj\n"
      "3 0 obj\n<</Type/Annot/Subtype/Square/Page 0/Rect[300 500 400 600]/Contents(square)>>\nendobj\n"
      "trailer\n<</Root 1 0 R>>\n%%EOF\n";
  ASSERT_EQ(pdf.LoadFDFDataEx(fdf.data(), static_cast<std::uint32_t>(fdf.size()), nullptr, 0), 0)
      << pdf.GetErrorMessage();
  Close();
  const std::string script =
      "import sys\n"
      "from pypdf import PdfReader\n"
      "for a in PdfReader(sys.argv[1]).pages[0]['/Annots']:\n"
      "    a = a.get_object()\n"
      "    print(a['/Subtype'], a.get('/Contents'), '/Popup' in a)\n";
  EXPECT_EQ(test_tools::RunTool("/usr/bin/python3 -c \"$(cat <<'PYEOF'\n" + script + "PYEOF\n)\" '" + path + "'"),
            "/Text note False\n/Square square False\n");
}

// Strings without a byte order mark are in the encoding /Encoding names,
// wherever the key stands in the dictionary; pdftk reads the values back.
TEST_F(FDFImport, StringsAreReadInTheEncodingTheFileNames) {
  struct TCase {
    const char* field;
    const char* encoding;
    const char* bytes;  // the value in that encoding
    const char* utf8;
  } cases[] = {{"sj", "Shift-JIS", "\x93\xFA\x96\x7B", "\xE6\x97\xA5\xE6\x9C\xAC"},
               {"gbk", "GBK", "\xD6\xD0\xCE\xC4", "\xE4\xB8\xAD\xE6\x96\x87"},
               {"big5", "BigFive", "\xA4\xA4\xA4\xE5", "\xE4\xB8\xAD\xE6\x96\x87"},
               {"uhc", "UHC", "\xC7\xD1\xB1\xB9", "\xED\x95\x9C\xEA\xB5\xAD"},
               {"doc", "PDFDocEncoding", "\x80\xA0", "\xE2\x80\xA2\xE2\x82\xAC"}};
  double y = 700;
  for (const TCase& c : cases) ASSERT_GE(pdf.CreateTextField(c.field, -1, false, 0, 50, y -= 30, 200, 20), 0);
  bool after = false;
  for (const TCase& c : cases) {
    const std::string fields = std::string("/Fields[<</T(") + c.field + ")/V(" + c.bytes + ")>>]";
    const std::string encoding = std::string("/Encoding/") + c.encoding;
    // Half of the files name the encoding after the fields.
    const std::string fdf = "%FDF-1.2\n1 0 obj\n<</FDF<<" + (after ? fields + encoding : encoding + fields) +
                            ">>>>\nendobj\ntrailer\n<</Root 1 0 R>>\n%%EOF\n";
    after = !after;
    ASSERT_EQ(pdf.LoadFDFDataEx(fdf.data(), static_cast<std::uint32_t>(fdf.size()), nullptr, 0), 0)
        << c.encoding << ": " << pdf.GetErrorMessage();
  }
  Close();
  const std::vector<TDumpedField> dumped = PdftkFields(path);
  for (const TCase& c : cases) {
    const TDumpedField* field = FindDumped(dumped, c.field);
    ASSERT_NE(field, nullptr) << c.field;
    EXPECT_EQ(First(*field, "FieldValue"), c.utf8) << c.encoding;
  }
}

// /IF gives a push button its icon fit; other fields have no icon and
// ignore it. pypdf reads the dictionary back.
TEST_F(FDFImport, IconFitReachesPushButtonsOnly) {
  ASSERT_GE(pdf.SetFontA("Helvetica", 0, 10, false, 2), 0);
  text = pdf.CreateTextField("name", -1, false, 0, 50, 700, 200, 20);
  ASSERT_GE(pdf.CreateButtonA("go", "Go", -1, 50, 650, 60, 20), 0);
  const std::string fdf =
      "%FDF-1.2\n1 0 obj\n<</FDF<</Fields["
      "<</T(go)/IF<</SW/N/S/A/A[0 1]/FB true>>>>"
      "<</T(name)/IF<</SW/B>>>>"
      "]>>>>\nendobj\ntrailer\n<</Root 1 0 R>>\n%%EOF\n";
  ASSERT_EQ(pdf.LoadFDFDataEx(fdf.data(), static_cast<std::uint32_t>(fdf.size()), nullptr, 0), 0)
      << pdf.GetErrorMessage();
  Close();
  const std::string script =
      "import sys\n"
      "from pypdf import PdfReader\n"
      "for a in PdfReader(sys.argv[1]).pages[0]['/Annots']:\n"
      "    a = a.get_object()\n"
      "    fit = a.get('/MK', {}).get('/IF')\n"
      "    if fit is None: print(a['/T'], None); continue\n"
      "    print(a['/T'], fit.get('/SW'), fit.get('/S'), [float(x) for x in fit.get('/A', [])], fit.get('/FB'))\n";
  EXPECT_EQ(test_tools::RunTool("/usr/bin/python3 -c \"$(cat <<'PYEOF'\n" + script + "PYEOF\n)\" '" + path +
                                "' | sort"),
            "go /N /A [0.0, 1.0] True\nname None\n");
}

TEST_F(FDFImport, BrokenInputGivesClearErrors) {
  MakeForm();
  const std::string shortFile = "%FDF-1.2\n1 0 obj\n<<>>\nendobj\n";  // 29 bytes
  ASSERT_EQ(shortFile.size(), 29u);
  const std::string noFDF = "%FDF-1.2\n1 0 obj\n<</Other<<>>>>\nendobj\ntrailer\n<</Root 1 0 R>>\n%%EOF\n";
  const std::string notFDF = "%PDF-1.4\n" + std::string(64, 'x');
  const std::string garbage(200, '\x7f');
  struct TCase {
    const char* what;
    std::string data;
    std::int32_t code;
  } cases[] = {{"short", shortFile, T::ERR_READ_FILE},
               {"no /FDF", noFDF, T::ERR_READ_FILE},
               {"PDF header", notFDF, T::ERR_FILE_HEADER},
               {"garbage", garbage, T::ERR_FILE_HEADER}};
  for (const TCase& c : cases) {
    EXPECT_EQ(pdf.LoadFDFDataEx(c.data.data(), static_cast<std::uint32_t>(c.data.size()), nullptr, 0), c.code)
        << c.what;
    EXPECT_FALSE(std::string(pdf.GetErrorMessage()).empty()) << c.what;
  }
  EXPECT_EQ(pdf.LoadFDFDataEx(nullptr, 10, nullptr, 0), T::FieldErr::kNullString);
  EXPECT_EQ(pdf.LoadFDFDataA("/nonexistent/form.fdf", nullptr, 0), static_cast<std::int32_t>(0xBFFFFF96u));
  // A broken file changes nothing.
  EXPECT_EQ(TextValue(text), "");
  Close();
}

namespace {
std::string CorpusPath(const std::string& rel) { return std::string(TARVONI_CORPUS_DIR) + "/" + rel; }

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
    if (end > at) lines.push_back(text.substr(at, end - at));
  if (at < text.size()) lines.push_back(text.substr(at));
  return lines;
}

// Values the engine's merge gives otherwise than pdftk fill_form, by
// "file|field", with their cause. None at present.
const std::map<std::string, const char*> kKnownValueDifferences = {};

// Corpus forms pdftk fill_form writes no file for, with the cause measured:
// there is nothing of pdftk's to compare them with.
const std::map<std::string, const char*> kPeerFailures = {
    {"pdfbox-AcroFormsBasicFields.pdf",
     "pdftk-java 3.3.2 stops with a NullPointerException in AcroFields.setListSelection: its list box has no /Opt"},
};
} // namespace

// The FDF that pdftk generate_fdf writes for each corpus form, merged into
// the imported form by the engine and into the file by pdftk fill_form:
// pdftk reads the same value of every field from both. Among the rows, a
// check box whose FDF value is the empty name stays off (pdftk reads the
// empty value) and a radio group keeps a value none of its buttons draws.
TEST(FDFCorpus, MergedValuesMatchPdftkFillForm) {
  const std::string multiple = "pdf/forms/pdfium-multiple_form_types.pdf";
  NEED_CORPUS(engineobj_test::FileExists(CorpusPath(multiple)));
  std::vector<std::string> files;
  for (const std::string& name :
       SplitLines(test_tools::RunTool("ls '" TARVONI_CORPUS_DIR "/pdf/forms' | grep '\\.pdf$'")))
    files.push_back("pdf/forms/" + name);
  files = corpus_sample::Take(files);
  if (std::find(files.begin(), files.end(), multiple) == files.end()) files.push_back(multiple);
  int compared = 0;
  std::set<std::string> rows;
  for (const std::string& rel : files) {
    const std::string stem = "fdf_corpus_" + rel.substr(rel.rfind('/') + 1);
    const std::string ours = engineobj_test::TmpPath(stem + "_engine.pdf");
    // pdftk's side depends on the corpus file alone: it is kept per build.
    const std::string peer = engineobj_test::TmpPath(stem + "_pdftk");
    const std::string source = CorpusPath(rel);
    test_tools::RunUncached("rm -rf '" + peer + "' && mkdir -p '" + peer + "'");
    test_tools::RunIntoFolder("pdftk '" + source + "' generate_fdf output '" + peer + "/data.fdf'; pdftk '" + source +
                                  "' fill_form '" + peer + "/data.fdf' output '" + peer + "/filled.pdf'; pdftk '" +
                                  peer + "/filled.pdf' dump_data_fields_utf8 > '" + peer + "/fields.txt'",
                              peer, source);
    const std::string fdf = peer + "/data.fdf";
    ASSERT_TRUE(engineobj_test::FileExists(peer + "/fields.txt")) << rel;
    {
      Tarvoni::CPDF pdf;
      ASSERT_EQ(pdf.CreateNewPDFA(ours.c_str()), 0);
      ASSERT_GE(pdf.OpenImportFileA(CorpusPath(rel).c_str(), 0, ""), 0) << rel;
      ASSERT_GT(pdf.ImportPDFFile(1, 1.0, 1.0), 0) << rel << ": " << pdf.GetErrorMessage();
      pdf.CloseImportFile();
      ASSERT_EQ(pdf.LoadFDFDataA(fdf.c_str(), nullptr, 0), 0) << rel << ": " << pdf.GetErrorMessage();
      ASSERT_EQ(pdf.CloseFile(), 0) << rel << ": " << pdf.GetErrorMessage();
    }
    std::string check;
    EXPECT_TRUE(engineobj_test::QpdfCheck(ours, &check)) << rel << ": " << check;
    // pdftk's filled file is empty or missing when fill_form failed.
    const bool peerFilled = !engineobj_test::ReadFile(peer + "/filled.pdf").empty();
    const auto failure = kPeerFailures.find(rel.substr(rel.rfind('/') + 1));
    if (failure != kPeerFailures.end()) {
      EXPECT_FALSE(peerFilled) << rel << " is listed as failing in pdftk (" << failure->second << ") but was filled";
      continue;
    }
    ASSERT_TRUE(peerFilled) << rel << ": pdftk fill_form wrote no file";
    const std::vector<TDumpedField> want = DumpedFields(engineobj_test::ReadFile(peer + "/fields.txt"));
    EXPECT_FALSE(want.empty()) << rel << ": pdftk reads no field of the filled file";
    const std::vector<TDumpedField> got = PdftkFields(ours);
    for (const TDumpedField& field : want) {
      const std::string name = First(field, "FieldName");
      const std::string key = rel.substr(rel.rfind('/') + 1) + "|" + name;
      const TDumpedField* mine = FindDumped(got, name);
      const std::string value = mine ? First(*mine, "FieldValue") : "(no field)";
      if (kKnownValueDifferences.count(key)) {
        EXPECT_NE(value, First(field, "FieldValue")) << key << " is listed as a known difference but matches";
        continue;
      }
      EXPECT_EQ(value, First(field, "FieldValue")) << key;
      rows.insert(key);
      ++compared;
    }
  }
  EXPECT_TRUE(rows.count("pdfium-multiple_form_types.pdf|Checkbox"));
  EXPECT_TRUE(rows.count("pdfium-multiple_form_types.pdf|radioButton"));
  EXPECT_GE(compared, corpus_sample::AtLeast(40));
}

} // namespace fdf_import_test
