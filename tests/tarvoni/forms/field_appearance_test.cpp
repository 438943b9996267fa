// Appearance streams of every field kind: each widget carries /AP, the
// form no longer asks viewers to build appearances, and poppler shows the
// values and check marks inside the widget rectangles.
#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "form_test_util.h"
#include "tarvoni/document/pdf_document.h"
#include "render_util.h"
#include "tarvoni/annotations/pdf_annot_types.h"
#include "tarvoni/forms/pdf_acro_form.h"
#include "tarvoni/forms/pdf_field_appearance.h"
#include "tarvoni/forms/pdf_field_errors.h"
#include "tarvoni/forms/pdf_form_types.h"
#include "tarvoni/reader/reader_test_support.h"

namespace field_appearance_test {

using namespace form_test;
namespace T = Tarvoni;

// Widget rectangles (x, y, w, h in bottom-up page coordinates).
struct TBox {
  double x, y, w, h;
};

class FieldAppearance : public FormDocument {
 protected:
  void SetUp() override {
    Begin(std::string("field_ap_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".pdf");
    ASSERT_GE(pdf.SetFontA("Helvetica", 0, 10, false, 2), 0);
  }
  // Dark pixels strictly inside the box, away from its border.
  static int DarkInside(const engineobj_test::GrayPage& page, const TBox& b, int margin = 3) {
    int n = 0;
    for (int y = static_cast<int>(b.y) + margin; y < static_cast<int>(b.y + b.h) - margin; ++y)
      for (int x = static_cast<int>(b.x) + margin; x < static_cast<int>(b.x + b.w) - margin; ++x)
        if (page.Dark(x, page.height - 1 - y)) ++n;
    return n;
  }
  // One line per widget: "name|has AP|normal states", and the form's NeedAppearances.
  std::string Widgets() {
    const std::string script =
        "import sys\n"
        "from pypdf import PdfReader\n"
        "r = PdfReader(sys.argv[1])\n"
        "print('need=%s' % r.trailer['/Root']['/AcroForm'].get('/NeedAppearances'))\n"
        "for a in r.pages[0].get('/Annots', []):\n"
        "    a = a.get_object()\n"
        "    if a.get('/Subtype') != '/Widget': continue\n"
        "    name = a.get('/T') or a['/Parent'].get_object().get('/T')\n"
        "    ap = a.get('/AP')\n"
        "    n = ap['/N'] if ap else None\n"
        "    states = ','.join(sorted(n.keys())) if n is not None and not hasattr(n, 'get_data') else 'stream'\n"
        "    print('%s|%s|%s' % (name, ap is not None, states if ap else ''))\n";
    return test_tools::RunTool("/usr/bin/python3 -c \"$(cat <<'PYEOF'\n" + script + "PYEOF\n)\" '" + path + "'");
  }
};

TEST_F(FieldAppearance, EveryWidgetGetsAppearanceStreamsAndNeedAppearancesIsNotSet) {
  const std::int32_t text = pdf.CreateTextField("name", -1, false, 0, 50, 700, 200, 22);
  ASSERT_EQ(pdf.SetTextFieldValueA(text, "Hello", nullptr, T::taLeft), 0);
  ASSERT_GE(pdf.CreateTextField("notes", -1, true, 0, 50, 620, 200, 60), 0);
  const std::int32_t combo = pdf.CreateComboBox("combo", false, -1, 50, 580, 120, 20);
  ASSERT_EQ(pdf.AddValToChoiceFieldA(combo, "r", "Red", true), 0);
  const std::int32_t list = pdf.CreateListBox("list", false, -1, 300, 600, 120, 60);
  ASSERT_EQ(pdf.AddValToChoiceFieldA(list, nullptr, "One", false), 0);
  ASSERT_EQ(pdf.AddValToChoiceFieldA(list, nullptr, "Two", true), 0);
  ASSERT_GE(pdf.CreateCheckBox("agree", "Yes", true, -1, 50, 540, 20, 20), 0);
  const std::int32_t size = pdf.CreateRadioButton("size", "S", true, -1, 50, 500, 20, 20);
  ASSERT_GE(size, 0);
  ASSERT_GE(pdf.CreateCheckBox(nullptr, "M", false, size, 80, 500, 20, 20), 0);
  ASSERT_GE(pdf.CreateButtonA("send", "Send", -1, 50, 450, 80, 24), 0);
  ASSERT_GE(pdf.CreateSigField("sig", -1, 300, 450, 150, 50), 0);
  Close();
  const std::string widgets = Widgets();
  EXPECT_NE(widgets.find("need=None"), std::string::npos) << widgets;
  for (const char* line : {"name|True|stream", "notes|True|stream", "combo|True|stream", "list|True|stream",
                           "agree|True|/Off,/Yes", "send|True|stream", "sig|True|stream"})
    EXPECT_NE(widgets.find(line), std::string::npos) << line << "\n" << widgets;
  EXPECT_EQ(Count(widgets, "size|True|"), 2u) << widgets;
  EXPECT_EQ(Count(widgets, "|False|"), 0u) << widgets;
}

TEST_F(FieldAppearance, PopplerShowsValuesAndCheckMarksInsideTheirRectangles) {
  const TBox textBox{50, 700, 200, 22}, checked{50, 640, 20, 20}, unchecked{100, 640, 20, 20};
  const TBox comboBox{50, 600, 120, 20}, buttonBox{50, 560, 80, 24}, emptyBox{300, 700, 200, 22};
  const std::int32_t text = pdf.CreateTextField("name", -1, false, 0, textBox.x, textBox.y, textBox.w, textBox.h);
  ASSERT_EQ(pdf.SetTextFieldValueA(text, "Hello world", nullptr, T::taLeft), 0);
  ASSERT_GE(pdf.CreateTextField("empty", -1, false, 0, emptyBox.x, emptyBox.y, emptyBox.w, emptyBox.h), 0);
  ASSERT_GE(pdf.CreateCheckBox("on", "Yes", true, -1, checked.x, checked.y, checked.w, checked.h), 0);
  ASSERT_GE(pdf.CreateCheckBox("off", "Yes", false, -1, unchecked.x, unchecked.y, unchecked.w, unchecked.h), 0);
  const std::int32_t combo = pdf.CreateComboBox("combo", false, -1, comboBox.x, comboBox.y, comboBox.w, comboBox.h);
  ASSERT_EQ(pdf.AddValToChoiceFieldA(combo, "r", "Red", true), 0);
  ASSERT_GE(pdf.CreateButtonA("send", "Send", -1, buttonBox.x, buttonBox.y, buttonBox.w, buttonBox.h), 0);
  Close();
  const engineobj_test::GrayPage page = engineobj_test::RenderGray(path, 1, "field_ap_render");
  ASSERT_GT(page.width, 0);
  EXPECT_GT(DarkInside(page, textBox), 40);
  EXPECT_EQ(DarkInside(page, emptyBox), 0);
  EXPECT_GT(DarkInside(page, checked), 5);
  EXPECT_EQ(DarkInside(page, unchecked), 0);
  EXPECT_GT(DarkInside(page, comboBox), 20);
  EXPECT_GT(DarkInside(page, buttonBox), 20);
  // Nothing is drawn outside the widgets: the value stays in its box.
  EXPECT_EQ(DarkInside(page, TBox{260, 640, 30, 100}, 0), 0);
}

TEST_F(FieldAppearance, CheckingARadioButtonMovesTheMarkAndKeepsNeedAppearancesWhenAsked) {
  const TBox first{50, 700, 20, 20}, second{80, 700, 20, 20};
  const std::int32_t group = pdf.CreateRadioButton("size", "S", true, -1, first.x, first.y, first.w, first.h);
  ASSERT_GE(group, 0);
  ASSERT_GE(pdf.CreateCheckBox(nullptr, "M", false, group, second.x, second.y, second.w, second.h), 0);
  const std::int32_t m = pdf.GetFieldCount() - 1;
  ASSERT_EQ(pdf.SetCheckBoxState(m, true), 0);
  ASSERT_EQ(pdf.SetNeedAppearance(true), 0);
  Close();
  const std::string widgets = Widgets();
  EXPECT_NE(widgets.find("need=True"), std::string::npos) << widgets;
  EXPECT_EQ(Count(widgets, "|False|"), 0u) << widgets;
  const engineobj_test::GrayPage page = engineobj_test::RenderGray(path, 1, "field_ap_radio");
  ASSERT_GT(page.width, 0);
  EXPECT_EQ(DarkInside(page, first, 5), 0);
  EXPECT_GT(DarkInside(page, second, 5), 10);
}

TEST_F(FieldAppearance, PasswordsAndLongValuesStayInsideTheField) {
  const std::int32_t secret = pdf.CreateTextField("pin", -1, false, 0, 50, 700, 120, 20);
  ASSERT_EQ(pdf.SetFieldFlags(secret, T::ffPassword, false), 0);
  ASSERT_EQ(pdf.SetTextFieldValueA(secret, "hunter2", nullptr, T::taLeft), 0);
  const std::int32_t longText = pdf.CreateTextField("long", -1, false, 0, 50, 650, 40, 20);
  const std::string value(200, 'W');
  ASSERT_EQ(pdf.SetTextFieldValueA(longText, value.c_str(), nullptr, T::taCenter), 0);
  Close();
  // The appearance shows marks, not the password.
  const std::string text = test_tools::RunTool("mutool draw -q -F txt '" + path + "' 1");
  EXPECT_NE(text.find("*******"), std::string::npos) << text;
  EXPECT_EQ(text.find("hunter2"), std::string::npos) << text;
  // A value that cannot fit even at size 4 is drawn at 4 from the left edge.
  const std::string align = test_tools::RunTool(
      "/usr/bin/python3 -c \"import sys; from pypdf import PdfReader; "
      "print([a.get_object().get('/Q') for a in PdfReader(sys.argv[1]).pages[0]['/Annots'] "
      "if a.get_object().get('/T') == 'long'])\" '" + path + "'");
  EXPECT_EQ(align, "[0]\n") << align;
}

// A value is plain text: "\\FS[30]" in it is shown, not taken as a font
// size, both when written and when the automatic size is measured (the
// slash twin, of the same widths, gets the same size).
TEST_F(FieldAppearance, MultiLineValuesShowBackslashesAsText) {
  const struct {
    const char* name;
    const char* value;
    double size;
  } cases[] = {
      {"fixed", "C:\\FS[30]dir ab", 10},
      {"backslash", "C:\\FS[30]dir ab cd ef gh ij", 0},
      {"slash", "C:/FS[30]dir ab cd ef gh ij", 0},
  };
  double y = 720;
  for (const auto& c : cases) {
    const std::int32_t field = pdf.CreateTextField(c.name, -1, true, 0, 50, y -= 60, 90, 40);
    ASSERT_GE(field, 0);
    ASSERT_EQ(pdf.SetFieldFontSize(field, c.size), 0);
    ASSERT_EQ(pdf.SetTextFieldValueA(field, c.value, nullptr, T::taLeft), 0);
  }
  Close();
  const std::string script =
      "import re, sys, pikepdf\n"
      "pdf = pikepdf.open(sys.argv[1])\n"
      "for a in pdf.pages[0].Annots:\n"
      "    ops = a.AP.N.read_bytes().decode('latin-1')\n"
      "    print('%s|%s' % (a.T, ','.join(re.findall(r'([\\d.]+) Tf', ops))))\n";
  const std::string sizes =
      test_tools::RunTool("/usr/bin/python3 -c \"$(cat <<'PYEOF'\n" + script + "PYEOF\n)\" '" + path + "'");
  EXPECT_NE(sizes.find("fixed|10\n"), std::string::npos) << sizes;
  std::smatch b, s;
  ASSERT_TRUE(std::regex_search(sizes, b, std::regex("backslash\\|([\\d.]+)\n"))) << sizes;
  ASSERT_TRUE(std::regex_search(sizes, s, std::regex("\\nslash\\|([\\d.]+)\n"))) << sizes;
  EXPECT_EQ(b[1].str(), s[1].str()) << sizes;
  const std::string text = test_tools::RunTool("mutool draw -q -F txt '" + path + "' 1");
  EXPECT_NE(text.find("C:\\FS[30]dir"), std::string::npos) << text;
}

TEST_F(FieldAppearance, FlatteningDrawsTheValuesIntoThePageAndRemovesTheForm) {
  const TBox box{50, 700, 200, 22};
  const std::int32_t text = pdf.CreateTextField("name", -1, false, 0, box.x, box.y, box.w, box.h);
  ASSERT_EQ(pdf.SetTextFieldValueA(text, "Flat text", nullptr, T::taLeft), 0);
  ASSERT_GE(pdf.CreateCheckBox("agree", "Yes", true, -1, 50, 650, 20, 20), 0);
  ASSERT_EQ(pdf.EndPageEx("EndPage", true), 0);
  EXPECT_EQ(pdf.FlattenForm(), 0);
  EXPECT_EQ(pdf.GetFieldCount(), 0);
  Close();
  EXPECT_TRUE(PdftkFields(path).empty());
  const std::string text8 = test_tools::RunTool("pdftotext -layout '" + path + "' -");
  EXPECT_NE(text8.find("Flat text"), std::string::npos) << text8;
  const engineobj_test::GrayPage page = engineobj_test::RenderGray(path, 1, "field_ap_flat");
  ASSERT_GT(page.width, 0);
  EXPECT_GT(DarkInside(page, box), 15);
  EXPECT_GT(DarkInside(page, TBox{50, 650, 20, 20}), 5);
}

TEST_F(FieldAppearance, FieldRectanglesMoveAndRefuseBoxesWithoutArea) {
  const std::int32_t text = pdf.CreateTextField("name", -1, false, 0, 50, 700, 100, 20);
  ASSERT_EQ(pdf.SetTextFieldValueA(text, "Moved", nullptr, T::taLeft), 0);
  T::TPDFBoxRect moved{300, 500, 450, 530};
  EXPECT_EQ(pdf.SetFieldBBox(text, &moved), 0);
  T::TPDFBoxRect flat{300, 500, 450, 500};
  EXPECT_LT(pdf.SetFieldBBox(text, &flat), 0);
  EXPECT_NE(std::string(pdf.GetErrorMessage()).find("Bounding box does not exist"), std::string::npos);
  EXPECT_EQ(pdf.SetFieldBBox(text, nullptr), Tarvoni::FieldErr::kNullPointer);
  Close();
  const engineobj_test::GrayPage page = engineobj_test::RenderGray(path, 1, "field_ap_moved");
  ASSERT_GT(page.width, 0);
  EXPECT_EQ(DarkInside(page, TBox{50, 700, 100, 20}, 0), 0);
  EXPECT_GT(DarkInside(page, TBox{300, 500, 150, 30}), 15);
}

TEST_F(FieldAppearance, ListRowsFollowOneAnotherFromTheTopIndex) {
  const std::int32_t list = pdf.CreateListBox("list", false, -1, 300, 600, 120, 60);
  for (const char* option : {"Alpha", "Bravo", "Charlie", "Delta"})
    ASSERT_EQ(pdf.AddValToChoiceFieldA(list, nullptr, option, false), 0);
  ASSERT_EQ(pdf.EndPageEx("EndPage", true), 0);
  ASSERT_EQ(pdf.FlattenForm(), 0);
  Close();
  // Flattened, the rows are page text: one line each, a row height apart.
  const std::string words = test_tools::RunTool("pdftotext -bbox '" + path + "' -");
  auto top = [&](const std::string& word) {
    const std::size_t at = words.find(">" + word + "<");
    if (at == std::string::npos) return -1.0;
    const std::size_t y = words.rfind("yMin=\"", at);
    return std::stod(words.substr(y + 6));
  };
  const double a = top("Alpha"), b = top("Bravo"), c = top("Charlie");
  ASSERT_GT(a, 0) << words;
  EXPECT_GT(b - a, 9);  // at least the font size (10) less rounding
  EXPECT_NEAR(c - b, b - a, 0.5);
}

// A sorted list box shows and stores its options in the order of their
// texts; its selection follows the option it names.
TEST_F(FieldAppearance, SortedListBoxesOrderTheirOptions) {
  const std::int32_t list = pdf.CreateListBox("sorted", true, -1, 300, 600, 120, 60);
  ASSERT_GE(list, 0);
  ASSERT_EQ(pdf.AddValToChoiceFieldA(list, nullptr, "bbb", false), 0);
  ASSERT_EQ(pdf.AddValToChoiceFieldA(list, "a1", "aaa", true), 0);
  ASSERT_EQ(pdf.AddValToChoiceFieldA(list, nullptr, "Ccc", false), 0);
  Close();
  const std::string script =
      "import re, sys, pikepdf\n"
      "pdf = pikepdf.open(sys.argv[1])\n"
      "a = pdf.pages[0].Annots[0]\n"
      "opt = [str(o[1]) if isinstance(o, pikepdf.Array) else str(o) for o in a.Opt]\n"
      "rows = re.findall(r'\\((\\w+)\\)', a.AP.N.read_bytes().decode('latin-1'))\n"
      "print('%s|%s|%s|%s' % (','.join(opt), ','.join(rows), a.V, list(a.get('/I', []))))\n";
  const std::string facts =
      test_tools::RunTool("/usr/bin/python3 -c \"$(cat <<'PYEOF'\n" + script + "PYEOF\n)\" '" + path + "'");
  EXPECT_EQ(facts, "Ccc,aaa,bbb|Ccc,aaa,bbb|a1|[1]\n");
}

// The same form twice: filled by the engine, and empty, then filled by
// pdftk from an FDF file of the same values.
TEST_F(FieldAppearance, ValuesSetByTheEngineMatchPdftkFillingFromFDF) {
  auto makeForm = [&](bool fill) {
    const std::int32_t name = pdf.CreateTextField("name", -1, false, 0, 50, 700, 200, 20);
    const std::int32_t box = pdf.CreateCheckBox("agree", "Yes", false, -1, 50, 650, 20, 20);
    const std::int32_t combo = pdf.CreateComboBox("colour", false, -1, 50, 600, 120, 20);
    ASSERT_EQ(pdf.AddValToChoiceFieldA(combo, nullptr, "Red", false), 0);
    ASSERT_EQ(pdf.AddValToChoiceFieldA(combo, nullptr, "Green", false), 0);
    if (!fill) return;
    ASSERT_EQ(pdf.SetTextFieldValueA(name, "Ada Lovelace", nullptr, T::taLeft), 0);
    ASSERT_EQ(pdf.SetCheckBoxState(box, true), 0);
    ASSERT_EQ(pdf.SetFieldExpValueEx(combo, 1, true, false), 0);
  };
  makeForm(true);
  Close();
  const std::string engineFilled = path;
  Begin("field_ap_pdftk_empty.pdf");
  makeForm(false);
  Close();
  const std::string fdf = engineobj_test::TmpPath("field_ap_pdftk.fdf");
  engineobj_test::WriteFile(fdf,
                            "%FDF-1.2\n1 0 obj\n<</FDF<</Fields[<</T(name)/V(Ada Lovelace)>><</T(agree)/V/Yes>>"
                            "<</T(colour)/V(Green)>>]>>>>\nendobj\ntrailer\n<</Root 1 0 R>>\n%%EOF\n");
  const std::string pdftkFilled = engineobj_test::TmpPath("field_ap_pdftk_filled.pdf");
  test_tools::RunTool("pdftk '" + path + "' fill_form '" + fdf + "' output '" + pdftkFilled + "'");
  const std::vector<TDumpedField> ours = PdftkFields(engineFilled), theirs = PdftkFields(pdftkFilled);
  ASSERT_EQ(ours.size(), 3u);
  ASSERT_EQ(theirs.size(), 3u);
  for (const char* name : {"name", "agree", "colour"}) {
    const TDumpedField* a = FindDumped(ours, name);
    const TDumpedField* b = FindDumped(theirs, name);
    ASSERT_NE(a, nullptr) << name;
    ASSERT_NE(b, nullptr) << name;
    EXPECT_EQ(First(*a, "FieldValue"), First(*b, "FieldValue")) << name;
    EXPECT_FALSE(First(*a, "FieldValue").empty()) << name;
  }
}

// A turned field turns as a whole, counter-clockwise like its value, about
// the corner it was placed at: the lower left, in top-down coordinates the
// upper left. Turned back it is the field it was.
TEST_F(FieldAppearance, TurnedFieldsTurnAboutTheCornerTheyWerePlacedAt) {
  const std::int32_t up = pdf.CreateTextField("up", -1, false, 0, 100, 400, 200, 22);
  const std::int32_t back = pdf.CreateTextField("back", -1, false, 0, 350, 400, 200, 22);
  const std::int32_t half = pdf.CreateTextField("half", -1, false, 0, 350, 200, 200, 22);
  ASSERT_EQ(pdf.SetPageCoords(1), 0);
  const std::int32_t down = pdf.CreateTextField("down", -1, false, 0, 300, 300, 200, 22);  // page y 520 to 542
  for (const std::int32_t field : {up, back, half, down})
    ASSERT_EQ(pdf.SetTextFieldValueA(field, "WWWWWWWWWW", nullptr, T::taLeft), 0);
  ASSERT_EQ(pdf.SetFieldOrientation(down, 270), 0);
  ASSERT_EQ(pdf.SetPageCoords(0), 0);
  ASSERT_EQ(pdf.SetFieldOrientation(up, 90), 0);
  ASSERT_EQ(pdf.SetFieldOrientation(back, 270), 0);
  ASSERT_EQ(pdf.SetFieldOrientation(back, 0), 0);
  ASSERT_EQ(pdf.SetFieldOrientation(half, 180), 0);
  Close();
  const std::string script =
      "import sys\n"
      "import pikepdf\n"
      "pdf = pikepdf.open(sys.argv[1])\n"
      "for a in pdf.pages[0].Annots:\n"
      "    mk = a.get('/MK')\n"
      "    print('%s %s %s' % (a.T, [int(v) for v in a.Rect], int(mk.get('/R', 0)) if mk else 0))\n";
  EXPECT_EQ(PythonFacts(script, path),
            "up [78, 400, 100, 600] 90\n"
            "back [350, 400, 550, 422] 0\n"
            "half [150, 178, 350, 200] 180\n"
            "down [278, 342, 300, 542] 270\n");
  // The values are drawn along the turned fields, not cut off at their width.
  const engineobj_test::GrayPage page = engineobj_test::RenderGray(path, 1, "field_ap_turned");
  ASSERT_GT(page.width, 0);
  EXPECT_GT(DarkInside(page, TBox{78, 440, 22, 60}), 40);
  EXPECT_GT(DarkInside(page, TBox{380, 400, 60, 22}), 40);
  EXPECT_GT(DarkInside(page, TBox{280, 178, 60, 22}), 40);
}

// A field imported turned sideways (/MK /R 90) keeps its shape when its
// value is set: the appearance is drawn for the turned box, not squashed
// into the rectangle.
TEST_F(FieldAppearance, ImportedTurnedFieldsKeepTheirShape) {
  const std::string source = engineobj_test::TmpPath("field_ap_turned_source.pdf");
  engineobj_test::WriteFile(
      source,
      ReaderTest::MakePdf({
          {1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] /DA (/Helv 10 Tf 0 g) >> >>"},
          {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
          {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R] >>"},
          {4, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (up) /Rect [100 400 122 600] /MK << /R 90 >> >>"},
      }));
  ASSERT_EQ(pdf.EndPage(), 0);
  pdf.SetImportFlags(0x8FFFFFFEu);
  ASSERT_EQ(pdf.OpenImportFileA(source.c_str(), 0, ""), 0) << pdf.GetErrorMessage();
  ASSERT_EQ(pdf.ImportPDFFile(1, 1.0, 1.0), 1) << pdf.GetErrorMessage();
  pdf.CloseImportFile();
  ASSERT_EQ(pdf.SetTextFieldValueA(0, "WWWWWWWWWW", nullptr, T::taLeft), 0);
  Close();
  const std::string script =
      "import sys\n"
      "import pikepdf\n"
      "pdf = pikepdf.open(sys.argv[1])\n"
      "for a in pdf.pages[-1].Annots:\n"
      "    print([int(v) for v in a.Rect], [int(v) for v in a.AP.N.BBox], [int(v) for v in a.AP.N.Matrix])\n";
  EXPECT_EQ(PythonFacts(script, path), "[100, 400, 122, 600] [0, 0, 200, 22] [0, 1, -1, 0, 22, 0]\n");
  const engineobj_test::GrayPage page = engineobj_test::RenderGray(path, 1, "field_ap_imported_turned");
  ASSERT_GT(page.width, 0);
  EXPECT_GT(DarkInside(page, TBox{100, 440, 22, 60}), 40);
}

// A default appearance names the text state before the colour: font,
// character spacing, scaling, word spacing; without a font the colour comes
// first and the spacing follows.
TEST_F(FieldAppearance, DefaultAppearancesNameTheTextStateInItsOrder) {
  ASSERT_GE(pdf.SetFontA("Helvetica", 0, 10, false, 2), 0);
  ASSERT_EQ(pdf.SetCharacterSpacing(1), 0);
  ASSERT_EQ(pdf.SetWordSpacing(2), 0);
  ASSERT_EQ(pdf.SetTextScaling(90), 0);
  const std::int32_t field = pdf.CreateTextField("da", -1, false, 0, 10, 10, 100, 20);
  ASSERT_GE(field, 0) << pdf.GetErrorMessage();
  ASSERT_EQ(pdf.SetFieldColor(field, T::fcTextColor, 0, 0x0000FFu), 0) << pdf.GetErrorMessage();  // red
  Close();
  EXPECT_EQ(PythonFacts("import sys, pikepdf\npdf = pikepdf.open(sys.argv[1])\nprint(pdf.pages[0].Annots[0].DA)\n",
                        path),
            "/Helv 10 Tf 1 Tc 90 Tz 2 Tw 1 0 0 rg\n");
  T::CPDFDefaultAppearance fontless;
  fontless.FontName.clear();
  fontless.TextColor = T::TAnnotColor{0x0000FFu, 0};
  fontless.CharSpacing = 1;
  fontless.WordSpacing = 2;
  fontless.TextScaling = 90;
  EXPECT_EQ(fontless.Text(), "1 0 0 rg 1 Tc 90 Tz 2 Tw");
}

// The /MK of a widget taken over from a file is written in its key order
// with what differs from the defaults: a border colour only for a border
// that is drawn, no empty colour, no rotation or caption position of 0, no
// icon fit value that readers assume anyway; captions that are set stay,
// empty ones too.
TEST_F(FieldAppearance, AppearanceCharacteristicsKeepWhatDiffersFromTheDefaults) {
  struct TCase {
    const char* name;
    std::string entries;  // of the widget, after its name
    const char* mk;       // as written, references as "R"
  };
  const std::string button = "/FT /Btn /Ff 65536 /F 4 ";
  const TCase cases[] = {
      {"noborder", button + "/BS << /W 0 /S /S >> /MK << /BC [1 0 0] /IF << /SW /A /S /P /FB false >> >>",
       "/MK<</IF<<>>>>"},
      {"defaults", button + "/BS << /W 1 >> /MK << /BC [] /BG [] /R 0 /TP 0 /CA () "
                            "/IF << /A [0.25 0.75] /FB true /S /A /SW /B >> >>",
       "/MK<</CA()/IF<</A[.25 .75]/FB true/S/A/SW/B>>>>"},
      {"order", button + "/BS << /W 1 >> /MK << /TP 1 /RI 6 0 R /R 90 /RC (R) /IX 6 0 R /IF << /SW /N >> "
                         "/I 6 0 R /CA (C) /BG [0 0 1] /BC [1 0 0] /AC (A) /Mine 1 >>",
       "/MK<</Mine 1/AC(A)/BC[1 0 0]/BG[0 0 1]/CA(C)/I R/IF<</SW/N>>/IX R/RC(R)/RI R/R 90/TP 1>>"},
  };
  std::string fields, widgets;
  std::vector<ReaderTest::TObject> objects = {
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {6, "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Length 14 >>\nstream\n0 0 10 10 re f\nendstream"},
  };
  int number = 10;
  for (const TCase& c : cases) {
    const std::string ref = std::to_string(number) + " 0 R";
    fields += (fields.empty() ? "" : " ") + ref;
    objects.push_back({number, "<< /Type /Annot /Subtype /Widget /T (" + std::string(c.name) + ") /Rect [50 " +
                                   std::to_string(number * 20) + " 150 " + std::to_string(number * 20 + 20) + "] " +
                                   c.entries + " >>"});
    ++number;
  }
  objects.push_back({1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [" + fields + "] >> >>"});
  objects.push_back({3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [" + fields + "] >>"});
  const std::string source = engineobj_test::TmpPath("field_ap_mk_source.pdf");
  engineobj_test::WriteFile(source, ReaderTest::MakePdf(objects));
  ASSERT_TRUE(engineobj_test::QpdfCheck(source));
  ASSERT_EQ(pdf.EndPage(), 0);
  pdf.SetImportFlags(0x8FFFFFFEu);
  ASSERT_EQ(pdf.OpenImportFileA(source.c_str(), 0, ""), 0) << pdf.GetErrorMessage();
  ASSERT_EQ(pdf.ImportPDFFile(1, 1.0, 1.0), 1) << pdf.GetErrorMessage();
  pdf.CloseImportFile();
  Close();
  const std::string file = engineobj_test::ReadFile(path);
  for (const TCase& c : cases) {
    const std::size_t widget = file.find("/T(" + std::string(c.name) + ")");
    ASSERT_NE(widget, std::string::npos) << c.name;
    const std::size_t end = file.find("endobj", widget);
    std::size_t at = file.rfind("obj", widget);
    at = file.find("/MK<<", at);
    ASSERT_LT(at, end) << c.name;
    // The dictionary up to its matching ">>", references shortened.
    std::string mk;
    int depth = 0;
    for (std::size_t i = at; i < end; ++i) {
      if (file.compare(i, 2, "<<") == 0) ++depth, mk += "<<", ++i;
      else if (file.compare(i, 2, ">>") == 0) {
        mk += ">>", ++i;
        if (--depth == 0) break;
      } else mk += file[i];
    }
    mk = std::regex_replace(mk, std::regex("[0-9]+ 0 R"), "R");
    EXPECT_EQ(mk, c.mk) << c.name;
  }
}

// Set on a group, colours, font size and a half turn reach every widget;
// each widget turns about its own lower left corner.
TEST_F(FieldAppearance, ColoursSizeAndTurnSetOnAGroupReachItsWidgets) {
  const TBox filled{250, 700, 100, 20}, empty{250, 650, 100, 20};
  const std::int32_t group = pdf.CreateGroupField("grp", -1);
  ASSERT_GE(group, 0);
  const std::int32_t kid = pdf.CreateTextField("kid", group, false, 0, filled.x, filled.y, filled.w, filled.h);
  ASSERT_EQ(pdf.SetTextFieldValueA(kid, "Kid", nullptr, T::taLeft), 0);
  ASSERT_GE(pdf.CreateTextField("blank", group, false, 0, empty.x, empty.y, empty.w, empty.h), 0);
  ASSERT_EQ(pdf.SetFieldColor(group, T::fcBackColor, 0, 0xFF0000u), 0);  // blue
  ASSERT_EQ(pdf.SetFieldColor(group, T::fcBorderColor, 0, 0x0000FFu), 0);  // red
  ASSERT_EQ(pdf.SetFieldColor(group, T::fcTextColor, 0, 0x00FF00u), 0);  // green
  ASSERT_EQ(pdf.SetFieldFontSize(group, 8), 0);
  ASSERT_EQ(pdf.SetFieldOrientation(group, 180), 0);
  Close();
  const std::string script =
      "import sys, pikepdf\n"
      "pdf = pikepdf.open(sys.argv[1])\n"
      "for a in pdf.pages[0].Annots:\n"
      "    mk = a.MK\n"
      "    print('%s|%s|%s|%s|%s' % (a.T, [float(v) for v in mk.BG], [float(v) for v in mk.BC], mk.get('/R'), a.DA))\n";
  const std::string widgets = PythonFacts(script, path);
  for (const char* name : {"kid", "blank"})
    EXPECT_NE(widgets.find(std::string(name) + "|[0.0, 0.0, 1.0]|[1.0, 0.0, 0.0]|180|/Helv 8 Tf 0 1 0 rg"),
              std::string::npos) << name << "\n" << widgets;
  const engineobj_test::GrayPage page = engineobj_test::RenderGray(path, 1, "field_ap_group");
  ASSERT_GT(page.width, 0);
  // Both widgets are filled with the blue background, the one without a
  // value too, where the half turn put them.
  for (const TBox& placed : {filled, empty}) {
    const TBox turned{placed.x - placed.w, placed.y - placed.h, placed.w, placed.h};
    EXPECT_GT(DarkInside(page, turned), 1000);
    EXPECT_EQ(DarkInside(page, placed), 0);
  }
}

// A size or colour set on a widget that draws with its parent's default
// appearance: the size changes the record where it is kept, and every
// widget sharing it is drawn anew in it; without any record the parent
// gets one. A colour leaves a shared record as it is and gives the widget
// a blank record of its own.
TEST(SharedFieldRecords, SizeAndColourGoWhereTheRecordIsKept) {
  struct TCase {
    const char* name;
    const char* parentDA;  // the input's
    std::int32_t colourType;  // -1: font size 14
    const char* shared;  // the parent's /DA written
    const char* kid0;    // the first widget's /DA written
    const char* drawn;   // what the second widget's appearance shows, or empty when it stays as it came
  };
  const TCase cases[] = {
      {"size, parent record", "/DA (/Helv 10 Tf 0 g)", -1, "/Helv 14 Tf 0 g", "None", " 14 Tf"},
      {"size, no record", "", -1, "/Helv 14 Tf 0 g", "None", " 14 Tf"},
      {"colour, no record", "", T::fcTextColor, "/Helv 0 Tf 1 0 0 rg", "None", "1 0 0 rg"},
      {"colour, parent record", "/DA (/Helv 10 Tf 0 g)", T::fcTextColor, "/Helv 10 Tf 0 g",
       "/Helv 0 Tf 1 0 0 rg", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = std::string("field_ap_shared_record_") + c.name;
    const std::string source = SharedRecordForm(name + "_in.pdf", c.parentDA, "");
    const std::string path = engineobj_test::TmpPath(name + ".pdf");
    T::CPDF pdf;
    ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
    ASSERT_TRUE(ImportForm(pdf, source)) << pdf.GetErrorMessage();
    const std::int32_t parent = pdf.FindFieldA("shared");
    ASSERT_GE(parent, 0);
    const std::int32_t kid = pdf.Doc().Form->At(parent)->Kids.at(0)->Handle;
    const std::int32_t rc = c.colourType < 0 ? pdf.SetFieldFontSize(kid, 14)
                                             : pdf.SetFieldColor(kid, c.colourType, 0, 0x0000FFu);  // red
    ASSERT_EQ(rc, 0) << pdf.GetErrorMessage();
    ASSERT_EQ(pdf.CloseFile(), 0) << pdf.GetErrorMessage();
    std::string report;
    EXPECT_TRUE(engineobj_test::QpdfCheck(path, &report)) << report;
    const std::string facts = SharedRecordFacts(path);
    EXPECT_EQ(FactLine(facts, "shared|"), std::string("shared|") + c.shared) << facts;
    EXPECT_EQ(FactLine(facts, "kid0|").rfind(std::string("kid0|") + c.kid0 + "|", 0), 0u) << facts;
    EXPECT_EQ(FactLine(facts, "kid1|").rfind("kid1|None|", 0), 0u) << facts;
    if (*c.drawn) {
      EXPECT_NE(FactLine(facts, "kid1|").find(c.drawn), std::string::npos) << facts;
    } else {
      EXPECT_EQ(FactLine(facts, "kid1|"), "kid1|None|") << facts;
    }
  }
}

// Colours and a turn set on the parent that two widgets of one name share
// stay with that parent: its widgets keep theirs. A group passes them on
// (see ColoursSizeAndTurnSetOnAGroupReachItsWidgets).
TEST_F(FieldAppearance, ColoursAndTurnSetOnAParentOfWidgetsStayWithIt) {
  ASSERT_GE(pdf.CreateTextField("pair", -1, false, 0, 50, 700, 200, 20), 0) << pdf.GetErrorMessage();
  ASSERT_GE(pdf.CreateTextField("pair", -1, false, 0, 50, 650, 200, 20), 0) << pdf.GetErrorMessage();
  const std::int32_t parent = pdf.FindFieldA("pair");
  ASSERT_GE(parent, 0);
  ASSERT_EQ(pdf.SetFieldColor(parent, T::fcBackColor, 0, 0x00FF00u), 0);    // green
  ASSERT_EQ(pdf.SetFieldColor(parent, T::fcBorderColor, 0, 0x0000FFu), 0);  // red
  ASSERT_EQ(pdf.SetFieldOrientation(parent, 450), 0);
  std::int32_t space = -1;
  std::uint32_t colour = 0;
  ASSERT_EQ(pdf.GetFieldColor(parent, T::fcBackColor, &space, &colour), 0);
  EXPECT_EQ(space, 0);
  EXPECT_EQ(colour, 0x00FF00u);
  EXPECT_EQ(pdf.GetFieldOrientation(parent), 90);
  Close();
  const std::string script =
      "import sys, pikepdf\n"
      "pdf = pikepdf.open(sys.argv[1])\n"
      "for a in pdf.pages[0].Annots:\n"
      "    mk = a.get('/MK', {})\n"
      "    colour = lambda k: [float(v) for v in mk[k]] if k in mk else None\n"
      "    print(colour('/BG'), colour('/BC'), mk.get('/R'), [int(v) for v in a.Rect])\n";
  // The widgets keep what they were made with: no background, a black border, no turn.
  EXPECT_EQ(PythonFacts(script, path),
            "None [0.0, 0.0, 0.0] None [50, 700, 250, 720]\nNone [0.0, 0.0, 0.0] None [50, 650, 250, 670]\n");
}

// The page keeps what it prints: a field shown on screen but not printed
// goes with the form instead of being drawn.
TEST_F(FieldAppearance, FlatteningDropsFieldsThatAreNotPrinted) {
  const std::int32_t printed = pdf.CreateTextField("printed", -1, false, 0, 50, 700, 200, 22);
  const std::int32_t screen = pdf.CreateTextField("screen", -1, false, 0, 50, 600, 200, 22);
  ASSERT_EQ(pdf.SetTextFieldValueA(printed, "PRINTED VALUE", nullptr, T::taLeft), 0);
  ASSERT_EQ(pdf.SetTextFieldValueA(screen, "SCREEN VALUE", nullptr, T::taLeft), 0);
  ASSERT_EQ(pdf.SetFieldFlags(screen, 0, true), 0);  // shown, not printed
  ASSERT_EQ(pdf.EndPageEx("EndPage", true), 0);
  ASSERT_EQ(pdf.FlattenForm(), 0);
  Close();
  const std::string text = test_tools::RunTool("pdftotext '" + path + "' -");
  EXPECT_NE(text.find("PRINTED VALUE"), std::string::npos) << text;
  EXPECT_EQ(text.find("SCREEN VALUE"), std::string::npos) << text;
}

// Page templates spawn fields and document scripts serve them: flattening
// the form removes both name trees with it.
TEST_F(FieldAppearance, FlatteningRemovesPageTemplatesAndDocumentScripts) {
  ASSERT_GE(pdf.CreateTextField("name", -1, false, 0, 50, 700, 200, 22), 0);
  ASSERT_EQ(pdf.EndPageEx("EndPage", true), 0);
  ASSERT_GE(pdf.AddJavaScriptA("docjs", "var a = 1;"), 0);
  ASSERT_GE(pdf.BeginPageTemplate("T1", false), 0);
  ASSERT_EQ(pdf.EndPageEx("EndPage", true), 0);
  ASSERT_EQ(pdf.FlattenForm(), 0);
  Close();
  const std::string script =
      "import sys\n"
      "import pikepdf\n"
      "pdf = pikepdf.open(sys.argv[1])\n"
      "print(sorted(pdf.Root.get('/Names', {}).keys()))\n";
  EXPECT_EQ(PythonFacts(script, path), "[]\n");
}

} // namespace field_appearance_test
