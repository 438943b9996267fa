// Values of fields as written: options and selections of choice fields,
// shared option lists, check states and radio groups, long text values,
// and the errors of bad values.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "form_test_util.h"
#include "tarvoni/forms/pdf_acro_form.h"
#include "tarvoni/forms/pdf_field_errors.h"
#include "tarvoni/forms/pdf_field_kinds.h"
#include "tarvoni/forms/pdf_form_types.h"
#include "tarvoni/reader/reader_test_support.h"

namespace field_values_test {

using namespace form_test;
namespace T = Tarvoni;
namespace Err = Tarvoni::FieldErr;

// The file's objects as qpdf shows them in JSON, without white space
// outside strings.
std::string CompactObjects(const std::string& pdf) {
  const std::string json = test_tools::RunTool("qpdf --json=2 --json-key=qpdf '" + pdf + "'");
  std::string out;
  bool inString = false;
  for (std::size_t i = 0; i < json.size(); ++i) {
    const char c = json[i];
    if (c == '"' && (i == 0 || json[i - 1] != '\\')) inString = !inString;
    if (!inString && std::isspace(static_cast<unsigned char>(c))) continue;
    out += c;
  }
  return out;
}

class FieldValues : public FormDocument {};

TEST_F(FieldValues, ChoiceOptionsSelectionsAndFreeText) {
  Begin("field_values_choice.pdf");
  const std::int32_t list = pdf.CreateListBox("list", false, -1, 50, 600, 100, 80);
  for (const char* v : {"A", "B", "C"}) ASSERT_EQ(pdf.AddValToChoiceFieldA(list, nullptr, v, false), 0);
  // One selection at a time without MultiSelect.
  ASSERT_EQ(pdf.SetFieldExpValueEx(list, 0, true, false), 0);
  ASSERT_EQ(pdf.SetFieldExpValueEx(list, 1, true, false), 0);
  const char* value = nullptr;
  ASSERT_EQ(pdf.GetFieldExpValue(list, &value), 1);
  EXPECT_STREQ(value, "B");
  EXPECT_EQ(pdf.GetFieldExpValCount(list), 3);
  EXPECT_EQ(pdf.SetFieldExpValueEx(list, 3, true, false), Err::kValueIndex);
  // Renaming to another option's text is refused; an empty text removes the option.
  EXPECT_EQ(pdf.SetFieldExpValueA(list, 0, "C", nullptr, false), Err::kDuplicateValue);
  ASSERT_EQ(pdf.SetFieldExpValueA(list, 2, "", nullptr, false), 0);
  EXPECT_EQ(pdf.GetFieldExpValCount(list), 2);

  const std::int32_t combo = pdf.CreateComboBox("combo", false, -1, 200, 600, 100, 20);
  ASSERT_EQ(pdf.AddValToChoiceFieldA(combo, "x", "Ex", true), 0);
  EXPECT_EQ(pdf.SetFieldExpValueW(combo, -1, reinterpret_cast<const std::uint16_t*>(u"abc"), nullptr, true),
            Err::kComboNotEditable);
  ASSERT_EQ(pdf.SetFieldFlags(combo, T::ffEdit, false), 0);
  ASSERT_EQ(pdf.SetFieldExpValueW(combo, -1, reinterpret_cast<const std::uint16_t*>(u"abc"), nullptr, true), 0);
  // A second combo box shares the first one's options.
  const std::int32_t twin = pdf.CreateComboBox("twin", false, -1, 350, 600, 100, 20);
  ASSERT_EQ(pdf.CopyChoiceValues(combo, twin, true), 0);
  EXPECT_EQ(pdf.CopyChoiceValues(list, pdf.CreateTextField("t", -1, false, 0, 50, 500, 50, 20), true),
            Err::kInvalidHandle);
  Close();

  const std::string objects = CompactObjects(path);
  EXPECT_NE(objects.find("\"/I\":[1],"), std::string::npos) << objects;
  EXPECT_NE(objects.find("\"/Opt\":[\"u:A\",\"u:B\"]"), std::string::npos);
  EXPECT_NE(objects.find("\"/V\":\"u:abc\""), std::string::npos);
  // The shared list is one object that both boxes refer to.
  const std::size_t shared = objects.find("[[\"u:x\",\"u:Ex\"]]");
  EXPECT_NE(shared, std::string::npos);
  const std::string ref = objects.substr(objects.rfind("\"obj:", shared) + 5, 5);
  const std::string number = ref.substr(0, ref.find(' '));
  EXPECT_EQ(Count(objects, "\"/Opt\":\"" + number + " 0 R\""), 2u) << number;
  const std::vector<TDumpedField> fields = PdftkFields(path);
  EXPECT_EQ(First(*FindDumped(fields, "twin"), "FieldStateOption"), "x");
}

TEST_F(FieldValues, AnOptionGivenANewExportValueLeavesNoStaleSelection) {
  Begin("field_values_renamed_option.pdf");
  // Each option is added selected, then added again with an export value.
  struct TCase {
    const char* name;
    bool multi, selectedAgain;
    const char* value;  // as pypdf reads /V
  } cases[] = {{"single", false, false, "None"}, {"multi", true, true, "['A', 'bx']"}};
  double y = 700;
  for (const TCase& c : cases) {
    const std::int32_t list = pdf.CreateListBox(c.name, false, -1, 50, y -= 80, 100, 60);
    if (c.multi) {
      ASSERT_EQ(pdf.SetFieldFlags(list, T::ffMultiSelect, false), 0);
    }
    for (const char* v : {"A", "B"}) ASSERT_EQ(pdf.AddValToChoiceFieldA(list, nullptr, v, true), 0);
    ASSERT_EQ(pdf.AddValToChoiceFieldA(list, "bx", "B", c.selectedAgain), 0);
    EXPECT_EQ(pdf.GetFieldExpValCount(list), 2) << c.name;
  }
  Close();
  const std::string fields = PypdfFields(path);
  for (const TCase& c : cases)
    EXPECT_NE(fields.find(std::string(c.name) + "|/Ch|" + (c.multi ? "2097152" : "0") + "|" + c.value + "|A,B"),
              std::string::npos) << c.name << "\n" << fields;
}

TEST_F(FieldValues, ButtonsOfOneNameSwitchTogether) {
  // Radios in unison named A, B, A (B created on), or two widgets of one
  // check box; one of them is switched.
  struct TCase {
    bool radios;
    std::int32_t widget;  // the one switched, in creation order
    bool checked;
    const char* states;  // /AS of the widgets in page order
  } cases[] = {{true, 1, true, "Off,B,Off"},
               {true, 2, true, "A,Off,A"},
               {false, 0, false, "Off,Off"},
               {false, 1, true, "Yes,Yes"}};
  const std::string script =
      "import sys, pikepdf\n"
      "pdf = pikepdf.open(sys.argv[1])\n"
      "print(','.join(str(a.AS)[1:] for a in pdf.pages[0].Annots))\n";
  for (const TCase& c : cases) {
    const std::size_t n = static_cast<std::size_t>(&c - cases);
    SCOPED_TRACE(n);
    Begin("field_values_same_names_" + std::to_string(n) + ".pdf");
    std::vector<std::int32_t> widgets;
    if (c.radios) {
      const std::int32_t group = pdf.CreateRadioButton("uni", "A", false, -1, 50, 700, 20, 20);
      ASSERT_GE(group, 0);
      widgets.push_back(pdf.GetFieldCount() - 1);
      for (const char* name : {"B", "A"}) {
        ASSERT_GE(pdf.CreateCheckBox(nullptr, name, name[0] == 'B', group, 50 + 30.0 * widgets.size(), 700, 20, 20), 0);
        widgets.push_back(pdf.GetFieldCount() - 1);
      }
      ASSERT_EQ(pdf.SetFieldFlags(group, T::ffRadioIsUnion, false), 0);
    } else {
      // Created in the state the switch leaves.
      widgets.push_back(pdf.CreateCheckBox("agree", "Yes", !c.checked, -1, 50, 700, 20, 20));
      ASSERT_GE(pdf.CreateCheckBox("agree", "Yes", !c.checked, -1, 80, 700, 20, 20), 0);
      widgets.push_back(pdf.GetFieldCount() - 1);
    }
    ASSERT_EQ(pdf.SetCheckBoxState(widgets[static_cast<std::size_t>(c.widget)], c.checked), 0);
    Close();
    EXPECT_EQ(PythonFacts(script, path), std::string(c.states) + "\n");
  }
}

TEST_F(FieldValues, SelectingAButtonOfARadioGroupByIndexTurnsTheOthersOff) {
  Begin("field_values_radio_index.pdf");
  const std::int32_t group = pdf.CreateRadioButton("size", "S", true, -1, 50, 700, 20, 20);
  ASSERT_GE(group, 0);
  ASSERT_GE(pdf.CreateCheckBox(nullptr, "M", false, group, 80, 700, 20, 20), 0);
  ASSERT_EQ(pdf.SetFieldExpValueEx(group, 1, true, false), 0);
  Close();
  const std::string script =
      "import sys, pikepdf\n"
      "pdf = pikepdf.open(sys.argv[1])\n"
      "print(','.join(str(a.AS)[1:] for a in pdf.pages[0].Annots), pdf.Root.AcroForm.Fields[0].V)\n";
  EXPECT_EQ(PythonFacts(script, path), "Off,M /M\n");
}

TEST_F(FieldValues, CheckBoxesAndRadioGroupsWriteTheirStates) {
  Begin("field_values_check.pdf");
  const std::int32_t box = pdf.CreateCheckBox("box", "On", false, -1, 50, 700, 16, 16);
  const char* value = nullptr;
  EXPECT_EQ(pdf.GetFieldExpValue(box, &value), 3);
  EXPECT_STREQ(value, "Off");
  ASSERT_EQ(pdf.SetCheckBoxState(box, true), 0);
  EXPECT_EQ(pdf.GetFieldExpValue(box, &value), 2);
  EXPECT_STREQ(value, "On");
  EXPECT_EQ(pdf.GetCheckBoxCharEx(box), '4');
  ASSERT_EQ(pdf.SetCheckBoxDefState(box, true), 0);
  EXPECT_EQ(pdf.GetCheckBoxDefState(box), 1);

  // Two buttons with one export value on one page: written as the names 0
  // and 1 with the values in /Opt.
  const std::int32_t group = pdf.CreateRadioButton("pick", "Yes", false, -1, 50, 650, 16, 16);
  ASSERT_GE(pdf.CreateCheckBox(nullptr, "Yes", true, group, 80, 650, 16, 16), 0);
  EXPECT_EQ(pdf.GetCheckBoxCharEx(group), 108);
  // Checking one button of a group unchecks the others.
  const std::int32_t other = pdf.CreateRadioButton("unique", "a", true, -1, 50, 600, 16, 16);
  ASSERT_GE(pdf.CreateCheckBox(nullptr, "b", true, other, 80, 600, 16, 16), 0);
  ASSERT_EQ(pdf.GetFieldExpValue(other + 1, &value), 3);
  Close();

  const std::string py = PypdfFields(path);
  EXPECT_NE(py.find("box|/Btn|0|/On|"), std::string::npos) << py;
  EXPECT_NE(py.find("pick|/Btn|49152|/1|Yes,Yes"), std::string::npos) << py;
  EXPECT_NE(py.find("unique|/Btn|49152|/b|"), std::string::npos) << py;
}

// A radio button's default state is set as its state is: checked by
// default, the group's other buttons default to off.
TEST_F(FieldValues, DefaultStatesOfRadioButtonsFollowOneAnother) {
  Begin("field_values_default_states.pdf");
  const std::int32_t group = pdf.CreateRadioButton("defs", "d1", false, -1, 50, 700, 16, 16);
  const std::int32_t second = pdf.CreateCheckBox(nullptr, "d2", false, group, 80, 700, 16, 16);
  ASSERT_GE(second, 0);
  const std::int32_t first = group + 1;
  ASSERT_EQ(pdf.SetCheckBoxDefState(first, true), 0);
  auto defaultState = [&](std::int32_t handle) {
    const auto* box = dynamic_cast<const T::CPDFCheckBox*>(pdf.Doc().Form->At(handle));
    return box ? box->DefaultState : -1;
  };
  EXPECT_EQ(defaultState(first), T::cbChecked);
  EXPECT_EQ(defaultState(second), T::cbUnChecked);
  Close();
}

// Imported fields changed through the setters name each key once: an empty
// /MK gives way to the colours set, and a box without appearance states
// takes the export value set as its state.
TEST_F(FieldValues, SettersOnImportedFieldsWriteEachKeyOnce) {
  const std::string source = engineobj_test::TmpPath("field_values_imported_source.pdf");
  engineobj_test::WriteFile(
      source,
      ReaderTest::MakePdf({
          {1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R] >> >>"},
          {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
          {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [4 0 R 5 0 R] >>"},
          {4, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /Rect [10 200 150 220] /MK << >> >>"},
          {5, "<< /Type /Annot /Subtype /Widget /FT /Btn /T (agree) /Rect [10 100 30 120] /AS /Off >>"},
      }));
  Begin("field_values_imported.pdf");
  ASSERT_EQ(pdf.EndPage(), 0);
  pdf.SetImportFlags(0x8FFFFFFEu);
  ASSERT_EQ(pdf.OpenImportFileA(source.c_str(), 0, ""), 0) << pdf.GetErrorMessage();
  ASSERT_EQ(pdf.ImportPDFFile(1, 1.0, 1.0), 1) << pdf.GetErrorMessage();
  pdf.CloseImportFile();
  ASSERT_EQ(pdf.GetFieldCount(), 2);
  EXPECT_EQ(pdf.SetFieldColor(0, T::fcBackColor, 0, 0x0000FF), 0);
  EXPECT_EQ(pdf.SetFieldExpValueA(1, 0, nullptr, "Yes", true), 0);
  Close();
  EXPECT_EQ(PythonFacts("import sys, pikepdf\n"
                        "pdf = pikepdf.open(sys.argv[1])\n"
                        "for a in pdf.pages[0].Annots:\n"
                        "    print(a.T, [float(v) for v in a.MK.BG] if '/MK' in a else '-', a.get('/AS'), a.get('/V'))\n",
                        path),
            "name [1.0, 0.0, 0.0] None None\nagree - /Yes /Yes\n");
}

// A field without a default appearance of its own or of a parent reports
// the text colour of the form's; a field with its own reports that one.
TEST_F(FieldValues, TextColourComesFromTheFormsDefaultAppearance) {
  const std::string source = engineobj_test::TmpPath("field_values_form_da_source.pdf");
  engineobj_test::WriteFile(
      source,
      ReaderTest::MakePdf({
          {1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R] /DA (/Helv 0 Tf 1 0 0 rg) >> >>"},
          {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
          {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [4 0 R 5 0 R] >>"},
          {4, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (plain) /Rect [10 200 150 220] >>"},
          {5, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (own) /Rect [10 100 150 120] /DA (/Helv 0 Tf 0 0 1 rg) >>"},
      }));
  Begin("field_values_form_da.pdf");
  ASSERT_EQ(pdf.EndPage(), 0);
  pdf.SetImportFlags(0x4FFFFFFEu);
  ASSERT_EQ(pdf.OpenImportFileA(source.c_str(), 0, ""), 0) << pdf.GetErrorMessage();
  ASSERT_EQ(pdf.ImportPDFFile(1, 1.0, 1.0), 1) << pdf.GetErrorMessage();
  pdf.CloseImportFile();
  ASSERT_EQ(pdf.GetFieldCount(), 2);
  const struct {
    std::int32_t field;
    std::uint32_t colour;
  } cases[] = {{0, 0x0000FFu}, {1, 0xFF0000u}};
  for (const auto& c : cases) {
    std::int32_t space = -1;
    std::uint32_t value = 1;
    ASSERT_EQ(pdf.GetFieldColor(c.field, T::fcTextColor, &space, &value), 0) << c.field;
    EXPECT_EQ(space, 0) << c.field;
    EXPECT_EQ(value, c.colour) << c.field;
  }
  Close();
}

// The value that means "no colour" means it in the RGB space only: in
// CMYK or gray it is a colour and written as one.
TEST_F(FieldValues, TheNoColourValueIsAColourInOtherSpaces) {
  Begin("field_values_no_colour.pdf");
  const struct {
    std::int32_t space;
    const char* written;
  } cases[] = {{0, "None None"}, {1, "[1.0, 1.0, 1.0, 0.9451] [1.0, 1.0, 1.0, 0.9451]"}, {2, "[0.9451] [0.9451]"}};
  for (const auto& c : cases) {
    const std::string name = "f" + std::to_string(c.space);
    const std::int32_t field = pdf.CreateTextField(name.c_str(), -1, false, 0, 50, 700 - 40 * c.space, 200, 20);
    ASSERT_GE(field, 0) << pdf.GetErrorMessage();
    ASSERT_EQ(pdf.SetFieldColor(field, T::fcBackColor, c.space, 0xFFFFFFF1u), 0) << c.space;
    ASSERT_EQ(pdf.SetFieldColor(field, T::fcBorderColor, c.space, 0xFFFFFFF1u), 0) << c.space;
  }
  Close();
  const std::string facts = PythonFacts(
      "import sys, pikepdf\n"
      "pdf = pikepdf.open(sys.argv[1])\n"
      "def c(mk, key):\n"
      "    return [round(float(x), 4) for x in mk[key]] if key in mk else None\n"
      "for f in pdf.Root.AcroForm.Fields:\n"
      "    mk = f.get('/MK', {})\n"
      "    print(str(f.T), c(mk, '/BG'), c(mk, '/BC'))\n",
      path);
  for (const auto& c : cases)
    EXPECT_NE(facts.find("f" + std::to_string(c.space) + " " + c.written), std::string::npos) << c.space << facts;
}

TEST_F(FieldValues, LongTextValuesStayStringsThatReadersShow) {
  Begin("field_values_long.pdf");
  const std::int32_t longField = pdf.CreateTextField("long", -1, true, 0, 50, 600, 300, 100);
  const std::int32_t edge = pdf.CreateTextField("edge", -1, true, 0, 50, 400, 300, 100);
  ASSERT_EQ(pdf.SetTextFieldValueA(longField, std::string(300, 'x').c_str(), nullptr, 0), 0);
  ASSERT_EQ(pdf.SetTextFieldValueA(edge, std::string(256, 'y').c_str(), nullptr, 0), 0);
  // MaxLen cuts a value that is set with its default.
  ASSERT_EQ(pdf.SetMaxFieldLen(edge, 5), 0);
  ASSERT_EQ(pdf.SetTextFieldValueA(edge, "12345678", "abcdefgh", 0), 0);
  Close();
  const std::string objects = CompactObjects(path);
  EXPECT_NE(objects.find("\"/V\":\"u:12345\""), std::string::npos);
  EXPECT_NE(objects.find("\"/DV\":\"u:abcde\""), std::string::npos);
  const std::string listed = test_tools::RunTool("pdftk '" + path + "' dump_data_fields_utf8");
  EXPECT_NE(listed.find("FieldValue: " + std::string(300, 'x')), std::string::npos) << listed;
}

// A rich value (/RV) shows viewers of rich text what the field held: a
// value set afterwards, or a new border, drops it rather than leaving the
// old text on show; one that comes with the new value stays.
TEST_F(FieldValues, ANewValueDropsTheRichValueItReplaces) {
  Begin("field_values_rich.pdf");
  struct TCase {
    const char* name;
    const char* value;  // set by the engine after the merge, or null
    bool newBorder;
    const char* want;   // "/V|/RV" as pikepdf reads them
  } cases[] = {{"merged", nullptr, false, "old|<b>old</b>"},
               {"set", "new", false, "new|None"},
               {"border", nullptr, true, "old|None"}};
  double y = 700;
  std::string fields;
  for (const TCase& c : cases) {
    ASSERT_GE(pdf.CreateTextField(c.name, -1, false, 0, 50, y -= 40, 200, 20), 0);
    fields += std::string("<</T(") + c.name + ")/V(old)/RV(<b>old</b>)>>";
  }
  const std::string fdf = "%FDF-1.2\n1 0 obj\n<</FDF<</Fields[" + fields +
                          "]>>>>\nendobj\ntrailer\n<</Root 1 0 R>>\n%%EOF\n";
  ASSERT_EQ(pdf.LoadFDFDataEx(fdf.data(), static_cast<std::uint32_t>(fdf.size()), nullptr, 0), 0)
      << pdf.GetErrorMessage();
  for (const TCase& c : cases) {
    const std::int32_t field = pdf.FindFieldA(c.name);
    if (c.value) {
      ASSERT_EQ(pdf.SetTextFieldValueA(field, c.value, nullptr, 0), 0);
    }
    if (c.newBorder) {
      ASSERT_EQ(pdf.SetFieldBorderWidth(field, 3), 0);
    }
  }
  Close();
  const std::string facts = PythonFacts(
      "import sys, pikepdf\n"
      "pdf = pikepdf.open(sys.argv[1])\n"
      "for f in pdf.Root.AcroForm.Fields:\n"
      "    print('%s=%s|%s' % (f.T, f.V, f.get('/RV')))\n",
      path);
  for (const TCase& c : cases)
    EXPECT_NE(facts.find(std::string(c.name) + "=" + c.want + "\n"), std::string::npos) << c.name << "\n" << facts;
}

TEST_F(FieldValues, FormatScriptsCallTheViewersFormFunctions) {
  Begin("field_values_formats.pdf");
  const std::int32_t date = pdf.CreateTextField("date", -1, false, 0, 50, 700, 100, 20);
  const std::int32_t money = pdf.CreateTextField("money", -1, false, 0, 50, 650, 100, 20);
  const std::int32_t box = pdf.CreateCheckBox("box", "On", false, -1, 50, 600, 16, 16);
  ASSERT_EQ(pdf.SetDateTimeFormat(date, 2), 0);
  ASSERT_EQ(pdf.SetNumberFormat(money, 0, 2, 2, "\"EUR", true), 0);
  EXPECT_EQ(pdf.SetDateTimeFormat(date, 18), Err::kEnumUndefined);
  EXPECT_EQ(pdf.SetDateTimeFormat(box, 0), Err::kInvalidHandle);
  EXPECT_EQ(pdf.SetNumberFormat(box, 0, 2, 0, nullptr, false), Err::kNotTextField);
  Close();
  const std::string objects = CompactObjects(path);
  for (const char* script : {"AFDate_KeystrokeEx(\\\"mm/dd/yy\\\");", "AFDate_FormatEx(\\\"mm/dd/yy\\\");",
                             "AFNumber_Keystroke(2, 0, 2, 0, \\\"\\\\\\\"EUR\\\", true);",
                             "AFNumber_Format(2, 0, 2, 0, \\\"\\\\\\\"EUR\\\", true);"})
    EXPECT_NE(objects.find(script), std::string::npos) << script << "\n" << objects;
  EXPECT_EQ(Count(objects, "\"/AA\":{\"/F\":"), 2u) << objects;
}

TEST(FieldTreeWalks, ACycleOfParentsEndsTheWalks) {
  // Trees from outside files may loop; the walks up stop after a fixed depth.
  T::CPDFAcroForm form;
  auto* a = form.Add(std::make_unique<T::CPDFBaseField>(&form, T::ftGroup, 0, nullptr));
  auto* b = form.Add(std::make_unique<T::CPDFBaseField>(&form, T::ftGroup, 1, nullptr));
  a->Parent = b;
  b->Parent = a;
  EXPECT_EQ(a->GetFieldFlags(), 0u);
  EXPECT_EQ(a->GetOwnDARecord(), nullptr);
  EXPECT_GT(a->AssignObjNumbers(1, false, true), 1);
}

} // namespace field_values_test
