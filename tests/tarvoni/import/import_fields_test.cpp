// Form fields of import files become the engine's fields: qpdf and pdftk
// read the same names, types and values from source and output, the
// imported fields can be found and filled through the engine, and parent
// loops and misfit parents import with log entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "corpus_sample.h"
#include "import_fixture.h"
#include "script_facts.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/pdf_callbacks.h"
#include "tarvoni/api/pdf_caller_records.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/forms/pdf_acro_form.h"
#include "tarvoni/reader/reader_test_support.h"
#include "test_requirements.h"

namespace import_fields_test {

using namespace Tarvoni;
using engineobj_test::QpdfCheck;
using engineobj_test::RunTool;
using ReaderTest::MakePdf;
using ReaderTest::TObject;

namespace {

using script_facts::Quote;

using import_fixture::kImportAll;


// The "field" lines of the annotation facts.
std::map<std::string, std::string> FieldFacts(const std::vector<std::string>& files) {
  std::map<std::string, std::string> out;
  for (const auto& [file, text] :
       script_facts::FactsByFile(TARVONI_QPDF_ANNOTATIONS, script_facts::ListFileOfTest("fields_"), files)) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
      if (line.rfind("field ", 0) == 0) out[file] += line + "\n";
  }
  return out;
}

// What pdftk lists of each field: type, name and value, one record a
// field, sorted (the form lists its fields in the order they were made). An
// empty value is no value.
std::vector<std::string> PdftkFields(const std::string& file) {
  std::istringstream in(RunTool("pdftk " + Quote(file) + " dump_data_fields_utf8 2>/dev/null"));
  std::vector<std::string> records;
  for (std::string line; std::getline(in, line);) {
    if (line == "---") records.emplace_back();
    else if (!records.empty() && (line.rfind("FieldName:", 0) == 0 || line.rfind("FieldType:", 0) == 0 ||
                                  (line.rfind("FieldValue:", 0) == 0 && line != "FieldValue: ")))
      records.back() += line + "\n";
  }
  // A button whose value is "Off" has no value.
  for (std::string& r : records) {
    const std::size_t off = r.find("FieldValue: Off\n");
    if (r.rfind("FieldType: Button", 0) == 0 && off != std::string::npos) r.erase(off, 16);
  }
  std::sort(records.begin(), records.end());
  return records;
}

// Every record of `part` is one of `whole`.
bool Includes(const std::vector<std::string>& whole, const std::vector<std::string>& part) {
  return std::includes(whole.begin(), whole.end(), part.begin(), part.end());
}

bool Lists(const std::vector<std::string>& records, const std::string& text) {
  for (const std::string& r : records)
    if (r.find(text) != std::string::npos) return true;
  return false;
}

// A text field, a group with a text field below it, a radio group of two
// buttons (the second on and repeating the group's flags), a check box that is on, a combo box and a list
// with options, a push button and an unsigned signature field.
std::string FormDocument() {
  const std::vector<TObject> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [10 0 R 11 0 R 13 0 R 16 0 R 17 0 R 18 0 R 19 0 R "
          "20 0 R] /DA (/Helv 0 Tf 0 g) >> >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] "
          "/Annots [10 0 R 12 0 R 14 0 R 15 0 R 16 0 R 17 0 R 18 0 R 19 0 R 20 0 R] >>"},
      {10, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (Alice) /Rect [10 350 150 370] /DA (/Helv 12 Tf 0 g) "
           "/MaxLen 20 /TU (Your name) /F 4 >>"},
      {11, "<< /T (grp) /Kids [12 0 R] >>"},
      {12, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (city) /V (Paris) /Parent 11 0 R /Rect [10 320 150 340] "
           "/DA (/Helv 12 Tf 0 g) >>"},
      {13, "<< /FT /Btn /Ff 49152 /T (choice) /V /B /Kids [14 0 R 15 0 R] >>"},
      {14, "<< /Type /Annot /Subtype /Widget /Parent 13 0 R /Rect [10 280 30 300] /AS /Off "
           "/AP << /N << /A 30 0 R /Off 31 0 R >> >> >>"},
      // The second button repeats the group's type and radio flag.
      {15, "<< /Type /Annot /Subtype /Widget /FT /Btn /Ff 49152 /Parent 13 0 R /Rect [40 280 60 300] /AS /B "
           "/AP << /N << /B 30 0 R /Off 31 0 R >> >> >>"},
      {16, "<< /Type /Annot /Subtype /Widget /FT /Btn /T (agree) /V /Yes /AS /Yes /Rect [10 250 30 270] "
           "/AP << /N << /Yes 30 0 R /Off 31 0 R >> >> /MK << /CA (4) >> >>"},
      {17, "<< /Type /Annot /Subtype /Widget /FT /Ch /Ff 131072 /T (colour) /Opt [(Red) (Green) (Blue)] /V (Green) "
           "/Rect [10 220 150 240] /DA (/Helv 10 Tf 0 g) >>"},
      {18, "<< /Type /Annot /Subtype /Widget /FT /Ch /T (sizes) /Opt [[(s) (Small)] [(l) (Large)]] /V (l) "
           "/Rect [10 170 150 210] /DA (/Helv 10 Tf 0 g) >>"},
      {19, "<< /Type /Annot /Subtype /Widget /FT /Btn /Ff 65536 /T (go) /Rect [160 350 220 370] /MK << /CA (Go) >> >>"},
      {20, "<< /Type /Annot /Subtype /Widget /FT /Sig /T (sign) /Rect [160 300 280 340] >>"},
      {30, "<< /BBox [0 0 20 20] /Length 14 >>\nstream\n0 g 5 5 10 10 re f\nendstream"},
      {31, "<< /BBox [0 0 20 20] /Length 0 >>\nstream\n\nendstream"},
  };
  return MakePdf(objects);
}

class ImportFields : public import_fixture::ImportDocumentTest {
 protected:
  ImportFields() : ImportDocumentTest("fields_") {}
};

TEST_F(ImportFields, AFormKeepsItsFieldsAndValues) {
  const std::string source = Source("form_source.pdf", FormDocument());
  const std::string expected = FieldFacts({source})[source];
  EXPECT_EQ(expected,
            "field name /Tx Alice\n"
            "field grp.city /Tx Paris\n"
            "field choice /Btn /B\n"
            "field choice /Btn /B\n"
            "field agree /Btn /Yes\n"
            "field colour /Ch Green\n"
            "field sizes /Ch l\n"
            "field go /Btn \n"
            "field sign /Sig \n");
  ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  const std::string output = Create("form_output.pdf");
  EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
  // The fields are the engine's: found by name and counted.
  EXPECT_GE(GetFieldCount(pdf), 10);
  EXPECT_GE(FindFieldA(pdf, "name"), 0);
  Close(output);
  CloseImportFile(pdf);
  auto sorted = [](const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
  };
  EXPECT_EQ(sorted(FieldFacts({output})[output]), sorted(expected));
  EXPECT_EQ(PdftkFields(output), PdftkFields(source));
  const std::string qdf = RunTool("qpdf --qdf --object-streams=disable " + Quote(output) + " -");
  for (const char* entry : {"/MaxLen 20", "/TU (Your name)", "/CA (Go)", "/DA (/Helv 12 Tf 0 g)"})
    EXPECT_NE(qdf.find(entry), std::string::npos) << entry;
}

TEST_F(ImportFields, ImportedFieldsCanBeFilled) {
  const std::string source = Source("fill_source.pdf", FormDocument());
  ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  const std::string output = Create("fill_output.pdf");
  EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
  const std::int32_t field = FindFieldA(pdf, "name");
  ASSERT_GE(field, 0);
  EXPECT_EQ(SetTextFieldValueA(pdf, field, "Bob", "", 0), 1);
  const std::int32_t colour = FindFieldA(pdf, "colour");
  ASSERT_GE(colour, 0);
  EXPECT_EQ(SetFieldExpValueA(pdf, colour, 2, "Blue", "", true), 1);
  Close(output);
  CloseImportFile(pdf);
  const std::string facts = FieldFacts({output})[output];
  EXPECT_NE(facts.find("field name /Tx Bob\n"), std::string::npos) << facts;
  EXPECT_NE(facts.find("field colour /Ch Blue\n"), std::string::npos) << facts;
}

// A page imported at half its size keeps the text of its fields in
// proportion: the rectangle and the default appearance's font size both
// halve; an automatic size (0) stays automatic.
TEST_F(ImportFields, AScaledPageScalesTheTextSizeOfItsFields) {
  const std::string source = Source("scaled_source.pdf", FormDocument());
  ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  const std::string output = Create("scaled_output.pdf");
  ASSERT_EQ(Append(pdf), 1);
  EXPECT_EQ(ImportPageEx(pdf, 1, 0.5, 0.5), 0);
  EXPECT_EQ(EndPage(pdf), 1);
  Close(output);
  CloseImportFile(pdf);
  const std::string script =
      "import sys, pikepdf\npdf = pikepdf.open(sys.argv[1])\n"
      "for a in pdf.pages[0].Annots:\n"
      "  if a.get('/T') == 'name': print([float(v) for v in a.Rect], str(a.DA))\n"
      "print(str(pdf.Root.AcroForm.DA))\n";
  EXPECT_EQ(RunTool("/usr/bin/python3 -c " + Quote(script) + " " + Quote(output) + " 2>&1"),
            "[5.0, 175.0, 75.0, 185.0] /Helv 6 Tf 0 g\n/Helv 0 Tf 0 g\n");
}

// A default appearance is read from left to right with the operands on a
// stack: the colour operators take their colour model from the number of
// operands, seven numbers lose the operator they precede, comments and
// strings are skipped, components are truncated.
TEST_F(ImportFields, DefaultAppearancesAreReadAsOperatorsOnAnOperandStack) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/Helv 10 Tf 1 0 0 g", "/Helv 10 Tf 1 0 0 rg"},
      {"/Helv 10 Tf 0.5 rg", "/Helv 10 Tf 0.498 g"},
      {"/Helv 10 Tf 0 g % 1 0 0 rg", "/Helv 10 Tf 0 g"},
      {"/Helv 8 Tf 0 0 0 0 0 0 0.5 g", "/Helv 8 Tf 0.498 g"},
      {"/Helv 9 Tf (1 0 0 rg) Tj 0 0 1 0 k", "/Helv 9 Tf 0 0 1 0 k"},
      {"/Helv 12 Tf 0 g 4 5 Tz", "/Helv 12 Tf 0 g"},
  };
  std::vector<TObject> objects = {{1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [] >> >>"},
                                  {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"}};
  std::string annots, expected;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::int32_t number = static_cast<std::int32_t>(10 + i);
    annots += std::to_string(number) + " 0 R ";
    objects.push_back({number, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (f" + std::to_string(i) + ") /Rect [10 " +
                                   std::to_string(10 + 30 * i) + " 150 " + std::to_string(30 + 30 * i) +
                                   "] /DA (" + cases[i].first + ") >>"});
    expected += "f" + std::to_string(i) + " " + cases[i].second + "\n";
  }
  objects.push_back({3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [" + annots + "] >>"});
  const std::string output = ImportWhole(Source("da_source.pdf", MakePdf(objects)), "da_output.pdf");
  const std::string script =
      "import sys, pikepdf\npdf = pikepdf.open(sys.argv[1])\n"
      "for a in pdf.pages[0].Annots: print(str(a.T), str(a.DA))\n";
  EXPECT_EQ(RunTool("/usr/bin/python3 -c " + Quote(script) + " " + Quote(output) + " 2>&1"), expected);
}

// The size, scaling and colour of a default appearance are the string's:
// a negative size (mirrored text) and a scaling of 0 are kept, and a string
// without a colour operator gives black in gray. A field whose scaling
// cannot be drawn still takes a value and gets an appearance.
TEST_F(ImportFields, DefaultAppearanceValuesAreTakenAsGiven) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/Helv -5 Tf 0 g", "/Helv -5 Tf 0 g"},
      {"/Helv 11 Tf 0 Tz 0 g", "/Helv 11 Tf 0 Tz 0 g"},
      {"/Helv 12 Tf", "/Helv 12 Tf 0 g"},
  };
  std::vector<TObject> objects = {{1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [] >> >>"},
                                  {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"}};
  std::string annots, expected;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::int32_t number = static_cast<std::int32_t>(10 + i);
    annots += std::to_string(number) + " 0 R ";
    objects.push_back({number, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (f" + std::to_string(i) + ") /Rect [10 " +
                                   std::to_string(10 + 30 * i) + " 150 " + std::to_string(30 + 30 * i) +
                                   "] /DA (" + cases[i].first + ") >>"});
    expected += "f" + std::to_string(i) + " " + cases[i].second + "\n";
  }
  objects.push_back({3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [" + annots + "] >>"});
  const std::string source = Source("da_given_source.pdf", MakePdf(objects));
  ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  const std::string output = Create("da_given_output.pdf");
  EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
  TPDFFieldEx field{};
  field.StructSize = sizeof(field);
  ASSERT_EQ(GetFieldEx(pdf, FindFieldA(pdf, "f2"), &field), 1);
  EXPECT_EQ(field.TextColorSP, 2);
  EXPECT_EQ(field.TextColor, 0);
  // The value of the field without scaling is drawn at the plain width.
  EXPECT_EQ(SetTextFieldValueA(pdf, FindFieldA(pdf, "f1"), "Bob", "", 0), 1);
  Close(output);
  CloseImportFile(pdf);
  const std::string script =
      "import sys, pikepdf\npdf = pikepdf.open(sys.argv[1])\n"
      "for a in pdf.pages[0].Annots: print(str(a.T), str(a.DA))\n";
  EXPECT_EQ(RunTool("/usr/bin/python3 -c " + Quote(script) + " " + Quote(output) + " 2>&1"), expected);
  EXPECT_NE(RunTool("pdftotext " + Quote(output) + " - 2>/dev/null").find("Bob"), std::string::npos);
}

// A widget's border style of a name the engine has no name for is written
// by that name, with its width.
TEST_F(ImportFields, ABorderStyleOfAnotherNameKeepsItsName) {
  const std::vector<TObject> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [10 0 R] >> >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [10 0 R] >>"},
      {10, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (t) /Rect [10 10 150 30] /DA (/Helv 12 Tf 0 g) "
           "/MK << /BC [1 0 0] >> /BS << /S /Foo /W 2 >> >>"},
  };
  const std::string source = Source("bs_name_source.pdf", MakePdf(objects));
  ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  const std::string output = Create("bs_name_output.pdf");
  EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
  Close(output);
  CloseImportFile(pdf);
  const std::string script =
      "import sys, pikepdf\npdf = pikepdf.open(sys.argv[1])\n"
      "for a in pdf.pages[0].Annots: print(str(a.T), str(a.BS.get('/S')), float(a.BS.W))\n";
  EXPECT_EQ(RunTool("/usr/bin/python3 -c " + Quote(script) + " " + Quote(output) + " 2>&1"), "t /Foo 2.0\n");
}

// A barcode field's data preparation is written once, with its own value.
TEST_F(ImportFields, ABarcodeFieldWritesItsDataPrepOnce) {
  const std::vector<TObject> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [10 0 R] >> >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [10 0 R] >>"},
      {10, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (code) /Rect [10 10 150 60] /DataPrep 5 "
           "/PMD << /Symbology /PDF417 /Caption (c) >> >>"},
  };
  const std::string output = ImportWhole(Source("dataprep_source.pdf", MakePdf(objects)), "dataprep_output.pdf");
  const char* script =
      "import pikepdf,sys\n"
      "p=pikepdf.open(sys.argv[1])\n"
      "print(float(p.pages[0].Annots[0].DataPrep))\n";
  EXPECT_EQ(RunTool("/usr/bin/python3 -c " + Quote(script) + " " + Quote(output) + " 2>&1"), "5.0\n");
  const std::string qdf = RunTool("qpdf --qdf --object-streams=disable " + Quote(output) + " - 2>/dev/null");
  std::size_t count = 0;
  for (std::size_t at = qdf.find("/DataPrep"); at != std::string::npos; at = qdf.find("/DataPrep", at + 1)) ++count;
  EXPECT_EQ(count, 1u) << qdf;
}

// A parent field keeps the widget keys it carries as the file has them.
TEST_F(ImportFields, AParentFieldKeepsItsWidgetKeys) {
  const std::vector<TObject> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [20 0 R 22 0 R] >> >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [21 0 R 23 0 R] >>"},
      {20, "<< /T (grp) /Kids [21 0 R] /Rect [1 2 3 4] /Subtype /Widget /AS /Off /StructParent 7 /Foo 7 >>"},
      {21, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (kid) /Parent 20 0 R /Rect [10 100 150 120] >>"},
      {22, "<< /FT /Tx /T (txt) /Kids [23 0 R] /Rect [5 6 7 8] /P 3 0 R >>"},
      {23, "<< /Type /Annot /Subtype /Widget /Parent 22 0 R /Rect [10 150 150 170] >>"},
  };
  const std::string output = ImportWhole(Source("parent_keys_source.pdf", MakePdf(objects)), "parent_keys_output.pdf");
  const char* script =
      "import pikepdf,sys\n"
      "p=pikepdf.open(sys.argv[1])\n"
      "a=p.pages[0].Annots\n"
      "g=a[0].Parent\n"
      "print(str(g.T), [float(v) for v in g.Rect], str(g.Subtype), str(g.AS), int(g.StructParent), int(g.Foo))\n"
      "t=a[1].Parent\n"
      "print(str(t.T), [float(v) for v in t.Rect], t.P.objgen == p.pages[0].objgen)\n";
  EXPECT_EQ(RunTool("/usr/bin/python3 -c " + Quote(script) + " " + Quote(output) + " 2>&1"),
            "grp [1.0, 2.0, 3.0, 4.0] /Widget /Off 7 7\ntxt [5.0, 6.0, 7.0, 8.0] True\n");
}

// The icon fit of a push button: an unknown scaling condition leaves the
// default (always, not written), any scaling but /P is anamorphic, and the
// alignment takes up to two numbers, 0 for those missing.
TEST_F(ImportFields, IconFitValuesOfNoKnownMeaningTakeTheDefaults) {
  const std::string source = Source(
      "icon_fit_source.pdf",
      MakePdf({{1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [10 0 R] >> >>"},
               {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
               {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [10 0 R] >>"},
               {10, "<< /Type /Annot /Subtype /Widget /FT /Btn /Ff 65536 /T (go) /Rect [10 10 90 40] "
                    "/MK << /CA (Go) /IF << /SW /Q /S /X /A [0.25] >> >> >>"}}));
  const std::string output = ImportWhole(source, "icon_fit_output.pdf");
  const std::string script =
      "import sys, pikepdf\npdf = pikepdf.open(sys.argv[1])\n"
      "f = pdf.pages[0].Annots[0].MK.IF\n"
      "print('/SW' in f, str(f.get('/S')), [float(v) for v in f.A])\n";
  EXPECT_EQ(RunTool("/usr/bin/python3 -c " + Quote(script) + " " + Quote(output) + " 2>&1"),
            "False /A [0.25, 0.0]\n");
}

// The form's calculation order comes along in the file's order, also when
// the fields it lists sit on pages imported one after the other.
TEST_F(ImportFields, TheCalculationOrderIsTakenOver) {
  const std::string calc = "/AA << /C << /S /JavaScript /JS (event.value = 1;) >> >>";
  const std::vector<TObject> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [10 0 R 11 0 R 12 0 R] /CO [11 0 R 10 0 R] >> >>"},
      {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [10 0 R 12 0 R] >>"},
      {4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [11 0 R] >>"},
      {10, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (sum) /Rect [10 10 100 30] " + calc + " >>"},
      {11, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (tax) /Rect [10 10 100 30] " + calc + " >>"},
      {12, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (plain) /Rect [10 40 100 60] >>"},
  };
  const std::string output = ImportWhole(Source("calc_order.pdf", MakePdf(objects)), "calc_order_out.pdf");
  const std::string script = "import sys, pikepdf\npdf = pikepdf.open(sys.argv[1])\n"
                             "print([str(f.T) for f in pdf.Root.AcroForm.get('/CO', [])])\n";
  EXPECT_EQ(RunTool("/usr/bin/python3 -c " + Quote(script) + " " + Quote(output) + " 2>&1"), "['tax', 'sum']\n");
}

// An XFA form is taken over as it is, one stream or named packets, and
// keeps the document's fields from being edited.
TEST_F(ImportFields, XFAFormsAreKeptAndBlockFieldCreation) {
  struct TCase {
    const char* name;
    const char* xfa;
    const char* annots;
    const char* written;
  };
  const TCase cases[] = {
      {"xfa_stream", "20 0 R", "/Annots [10 0 R]", "stream:<xdp/>\n"},
      {"xfa_packets", "[(template) 20 0 R (datasets) 21 0 R]", "", "template:<xdp/>\ndatasets:<data/>\n"},
      // A last name without its stream is left out.
      {"xfa_odd", "[(template) 20 0 R (datasets) 21 0 R (odd)]", "", "template:<xdp/>\ndatasets:<data/>\n"},
  };
  const char* script =
      "import pikepdf,sys\n"
      "x=pikepdf.open(sys.argv[1]).Root.AcroForm.XFA\n"
      "if isinstance(x,pikepdf.Stream): print('stream:'+x.read_bytes().decode())\n"
      "else: [print(str(x[i])+':'+x[i+1].read_bytes().decode()) for i in range(0,len(x),2)]\n";
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<TObject> objects = {
        {1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [" + std::string(*c.annots ? "10 0 R" : "") +
                "] /XFA " + c.xfa + " >> >>"},
        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
        {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] " + std::string(c.annots) + " >>"},
        {10, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /Rect [10 10 100 30] >>"},
        {20, import_fixture::Stream("", "<xdp/>")},
        {21, import_fixture::Stream("", "<data/>")},
    };
    const std::string source = Source(std::string(c.name) + ".pdf", MakePdf(objects));
    ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
    const std::string output = Create(std::string(c.name) + "_out.pdf");
    EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
    ASSERT_EQ(Append(pdf), 1);
    EXPECT_EQ(CreateTextField(pdf, "new", -1, false, 0, 10, 50, 100, 20), static_cast<std::int32_t>(0xFDFFFE97));
    EXPECT_EQ(EndPage(pdf), 1);
    Close(output);
    CloseImportFile(pdf);
    EXPECT_EQ(import_fixture::PikepdfFacts(script, output), c.written);
  }
}

// The packets of two XFA forms cannot be combined into one form: the
// import of the second fails with the fatal error that says so.
TEST_F(ImportFields, ASecondXFAFormIsRefused) {
  const std::vector<TObject> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [] /XFA [(template) 20 0 R (datasets) 21 0 R] >> >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"},
      {20, import_fixture::Stream("", "<xdp/>")},
      {21, import_fixture::Stream("", "<data/>")},
  };
  const std::string first = Source("xfa_first.pdf", MakePdf(objects));
  const std::string second = Source("xfa_second.pdf", MakePdf(objects));
  ASSERT_EQ(CreateNewPDFA(pdf, nullptr), 1);  // in memory: nothing is written
  ASSERT_EQ(OpenImportFileA(pdf, first.c_str(), 0, ""), 0);
  EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
  CloseImportFile(pdf);
  ASSERT_EQ(OpenImportFileA(pdf, second.c_str(), 0, ""), 0);
  EXPECT_EQ(ImportPDFFile(pdf, 2, 1.0, 1.0), static_cast<std::int32_t>(0xDFFFFE55));
  EXPECT_NE(std::string(GetErrorMessage(pdf)).find("XFA Forms cannot be merged!"), std::string::npos)
      << GetErrorMessage(pdf);
  CloseImportFile(pdf);
}

// A widget that another widget names as its parent becomes a node of the
// field tree: the page lists the kid, and no longer the node, which is no
// annotation.
TEST_F(ImportFields, AWidgetNamedAsAParentLeavesThePagesAnnotations) {
  const std::vector<TObject> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [10 0 R] >> >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [10 0 R 11 0 R] >>"},
      {10, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (wpar) /Rect [10 100 90 120] /Kids [11 0 R] >>"},
      {11, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (wkid) /Parent 10 0 R /Rect [10 50 90 70] >>"},
  };
  const std::string output = ImportWhole(Source("widget_parent.pdf", MakePdf(objects)), "widget_parent_out.pdf");
  const char* script =
      "import pikepdf,sys\n"
      "p=pikepdf.open(sys.argv[1])\n"
      "print([(str(a.get('/Subtype')), str(a.T), str(a.Parent.T)) for a in p.pages[0].Annots])\n";
  EXPECT_EQ(import_fixture::PikepdfFacts(script, output), "[('/Widget', 'wkid', 'wpar')]\n");
}

TEST_F(ImportFields, ParentLoopsAndMisfitParentsImportWithLogEntries) {
  const std::vector<TObject> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [10 0 R 20 0 R] >> >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [12 0 R 13 0 R 21 0 R] >>"},
      // Two parents that name each other above a widget.
      {10, "<< /T (a) /FT /Tx /Kids [11 0 R] /Parent 11 0 R >>"},
      {11, "<< /T (b) /FT /Tx /Kids [10 0 R 12 0 R] /Parent 10 0 R >>"},
      {12, "<< /Type /Annot /Subtype /Widget /T (c) /Parent 11 0 R /Rect [0 0 50 20] >>"},
      // A widget that is its own parent.
      {13, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (self) /Parent 13 0 R /Kids [13 0 R] /Rect [0 30 50 50] >>"},
      // A check box (its own flags say so) below a push-button parent.
      {20, "<< /T (push) /FT /Btn /Ff 65536 /Kids [21 0 R] >>"},
      {21, "<< /Type /Annot /Subtype /Widget /FT /Btn /Ff 0 /T (box) /Parent 20 0 R /Rect [0 60 20 80] >>"},
  };
  const std::string source = Source("hostile_source.pdf", MakePdf(objects));
  ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  const std::string output = Create("hostile_output.pdf");
  EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
  Close(output);
  CloseImportFile(pdf);
  EXPECT_TRUE(Logged("A form field is its own ancestor (a loop), the link is cut!"));
  EXPECT_TRUE(Logged("Invalid parent field type!"));
  EXPECT_TRUE(Lists(PdftkFields(output), "FieldName: box"));
}

// The buttons of this file, as pikepdf reads them from the written file:
// name, /AS and /V.
std::string ButtonStates(const std::string& output) {
  return import_fixture::PikepdfFacts(
      "import sys, pikepdf\n"
      "p = pikepdf.open(sys.argv[1])\n"
      "print([(str(a.T), str(a.get('/AS')), str(a.get('/V'))) for a in p.pages[0].Annots])\n",
      output);
}

// Check boxes alone, each with the appearance states /Yes and /Off.
std::string CheckBoxPage(const std::vector<std::string>& boxes) {
  std::vector<TObject> objects = {{1, ""}, {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                                  {30, "<< /BBox [0 0 20 20] /Length 14 >>\nstream\n0 g 5 5 10 10 re f\nendstream"},
                                  {31, "<< /BBox [0 0 20 20] /Length 0 >>\nstream\n\nendstream"}};
  std::string list;
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const int number = static_cast<int>(10 + i);
    list += std::to_string(number) + " 0 R ";
    objects.push_back({number, "<< /Type /Annot /Subtype /Widget /FT /Btn /Rect [10 " + std::to_string(10 + 30 * i) +
                                   " 30 " + std::to_string(30 + 30 * i) + "] " + boxes[i] + " >>"});
  }
  objects[0].Body = "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [" + list + "] >> >>";
  objects.push_back({3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [" + list + "] >>"});
  return MakePdf(objects);
}

// The state a box shows (/AS) decides over its value, which is written to
// agree with it.
TEST_F(ImportFields, ACheckBoxTakesTheStateItShowsOverItsValue) {
  const std::string source = Source(
      "shown_state_source.pdf",
      CheckBoxPage({"/T (on) /AS /Yes /V /Off /AP << /N << /Yes 30 0 R /Off 31 0 R >> >>",
                    "/T (off) /AS /Off /V /Yes /AP << /N << /Yes 30 0 R /Off 31 0 R >> >>",
                    "/T (value) /V /Yes /AP << /N << /Yes 30 0 R /Off 31 0 R >> >>"}));
  const std::string output = ImportWhole(source, "shown_state_output.pdf");
  EXPECT_EQ(ButtonStates(output), "[('on', '/Yes', '/Yes'), ('off', '/Off', '/Off'), ('value', '/Yes', '/Yes')]\n");
}

// The on state is the first normal appearance state that is not /Off,
// whatever its name.
TEST_F(ImportFields, TheOnStateIsTheFirstNormalStateThatIsNotOff) {
  const std::string source = Source(
      "first_on_state_source.pdf",
      CheckBoxPage({"/T (check) /V /Check /AP << /N << /Check 30 0 R /Yes 30 0 R /Off 31 0 R >> >>",
                    "/T (mark) /AS /Mark /AP << /N << /Off 31 0 R /Mark 30 0 R /On 30 0 R >> >>"}));
  const std::string output = ImportWhole(source, "first_on_state_output.pdf");
  EXPECT_EQ(ButtonStates(output), "[('check', '/Check', '/Check'), ('mark', '/Mark', '/Mark')]\n");
}

// A widget that names its own type still takes the flags its parent
// gives: a push button below a push-button parent, a combo box below a
// combo-box parent.
TEST_F(ImportFields, AFieldThatNamesItsTypeTakesItsFlagsFromItsParent) {
  const std::vector<TObject> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [20 0 R 22 0 R] >> >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [21 0 R 23 0 R] >>"},
      {20, "<< /FT /Btn /Ff 65536 /T (push) /Kids [21 0 R] >>"},
      {21, "<< /Type /Annot /Subtype /Widget /FT /Btn /Parent 20 0 R /Rect [0 0 40 20] >>"},
      {22, "<< /FT /Ch /Ff 131072 /T (combo) /Opt [(a) (b)] /Kids [23 0 R] >>"},
      {23, "<< /Type /Annot /Subtype /Widget /FT /Ch /Parent 22 0 R /Rect [0 40 80 60] >>"},
  };
  const std::string source = Source("parent_flags_source.pdf", MakePdf(objects));
  ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  const std::string output = Create("parent_flags_output.pdf");
  EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
  std::vector<std::int32_t> types;
  for (std::int32_t i = 0; i < GetFieldCount(pdf); ++i) types.push_back(pdf->GetFieldType(i));
  std::sort(types.begin(), types.end());
  EXPECT_EQ(types, (std::vector<std::int32_t>{ftButton, ftButton, ftComboBox, ftComboBox}));
  EXPECT_FALSE(Logged("Invalid parent field type!"));
  Close(output);
  CloseImportFile(pdf);
  EXPECT_TRUE(Lists(PdftkFields(output), "FieldName: push"));
  EXPECT_TRUE(Lists(PdftkFields(output), "FieldName: combo"));
}

// A text that starts with a byte-order mark is UTF-16 only with an even
// number of bytes; with an odd one it is 8-bit text and keeps every byte.
TEST_F(ImportFields, AnOddLengthTextWithAByteOrderMarkKeepsItsBytes) {
  const std::vector<TObject> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [10 0 R 11 0 R] >> >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [10 0 R 11 0 R] >>"},
      {10, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (odd) /V <FEFF004142> /Rect [0 0 80 20] >>"},
      {11, "<< /Type /Annot /Subtype /Widget /FT /Ch /T (even) /Opt [(AB)] /V <FEFF00410042> /Rect [0 40 80 60] >>"},
  };
  const std::string output = ImportWhole(Source("bom_source.pdf", MakePdf(objects)), "bom_output.pdf");
  EXPECT_EQ(import_fixture::PikepdfFacts("import sys, pikepdf\n"
                                         "p = pikepdf.open(sys.argv[1])\n"
                                         "print([(str(a.T), bytes(a.V)) for a in p.pages[0].Annots])\n",
                                         output),
            "[('odd', b'\\xfe\\xff\\x00AB'), ('even', b'\\xfe\\xff\\x00A\\x00B')]\n");
}

// /Ff and /TI need an integer: another value fails the field and with it
// the import of its page; the page is left empty, no field of it is
// written, and the import reports the error.
TEST_F(ImportFields, IntegerKeysOfAnotherTypeFailThePage) {
  const char* const widgets[] = {
      "<< /Type /Annot /Subtype /Widget /FT /Ch /T (bad) /Opt [(x) (y)] /TI (x) /Rect [0 0 80 20] >>",
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (bad) /Ff /Multiline /Rect [0 0 80 20] >>",
  };
  for (const char* widget : widgets) {
    SCOPED_TRACE(widget);
    const std::vector<TObject> objects = {
        {1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [10 0 R 11 0 R] >> >>"},
        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
        {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [10 0 R 11 0 R] >>"},
        {10, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (good) /Ff 4096 /Rect [0 40 80 60] >>"},
        {11, widget},
    };
    const std::string source = Source("int_keys_source.pdf", MakePdf(objects));
    ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
    const std::string output = Create("int_keys_output.pdf");
    EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
    Close(output);
    CloseImportFile(pdf);
    EXPECT_TRUE(PdftkFields(output).empty()) << ::testing::PrintToString(PdftkFields(output));
    EXPECT_EQ(import_fixture::PikepdfFacts("import sys, pikepdf\n"
                                           "p = pikepdf.open(sys.argv[1])\n"
                                           "print('/Annots' in p.pages[0].obj)\n",
                                           output),
              "False\n");
  }
}

TEST_F(ImportFields, AListSelectedByIndicesAloneKeepsItsSelection) {
  // Multiple selection, the indices in a run and as single numbers, one
  // beyond the options and one repeated.
  const std::vector<TObject> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [10 0 R 11 0 R] >> >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Annots [10 0 R 11 0 R] >>"},
      {10, "<< /Type /Annot /Subtype /Widget /FT /Ch /Ff 2097152 /T (many) /Opt [(A) (B) (C) (D)] /I [0 2 9 2] "
           "/Rect [10 300 150 380] /DA (/Helv 10 Tf 0 g) >>"},
      // With a value, the value decides.
      {11, "<< /Type /Annot /Subtype /Widget /FT /Ch /T (one) /Opt [[(x) (X)] [(y) (Y)]] /I [0] /V (y) "
           "/Rect [10 200 150 280] /DA (/Helv 10 Tf 0 g) >>"},
  };
  const std::string output = ImportWhole(Source("indices.pdf", MakePdf(objects)), "indices_out.pdf");
  const std::vector<std::string> fields = PdftkFields(output);
  EXPECT_TRUE(Lists(fields, "FieldName: many\nFieldValue: A\nFieldValue: C\n")) << ::testing::PrintToString(fields);
  EXPECT_TRUE(Lists(fields, "FieldName: one\nFieldValue: y\n")) << ::testing::PrintToString(fields);
  const std::string qdf = RunTool("qpdf --qdf --object-streams=disable " + Quote(output) + " - 2>/dev/null");
  EXPECT_NE(qdf.find("/I [\n    0\n    2\n  ]"), std::string::npos) << qdf;
}

// The lock and seed values of a signature field come through as the
// engine's objects and are written again under the keys they were read
// from; pikepdf reads every value back.
TEST_F(ImportFields, SignatureLockAndSeedValuesAreKept) {
  const std::vector<TObject> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [10 0 R] /SigFlags 1 >> >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Annots [10 0 R] >>"},
      {10, "<< /Type /Annot /Subtype /Widget /FT /Sig /T (sign) /Rect [10 300 200 350] /Lock 11 0 R /SV 12 0 R >>"},
      {11, "<< /Type /SigFieldLock /Action /Include /Fields [(name) (city)] /P 2 >>"},
      {12, "<< /Type /SV /Ff 3 /Filter /Adobe.PPKLite /SubFilter [/adbe.pkcs7.detached /ETSI.CAdES.detached] "
           "/DigestMethod /SHA256 /Reasons [(I agree) (I wrote it)] /LegalAttestation (none) /AddRevInfo true "
           "/MDP << /P 1 >> /TimeStamp << /URL (https://tsa.example/) /Ff 1 >> /LockDocument /true /V 2 "
           "/Cert << /Type /SVCert /Ff 2 /Issuer [<3003020101>] /KeyUsage [(1X)] /URL (https://ca.example/) "
           "/URLType /Browser /Custom 7 >> /Extra (kept) >>"},
      {13, "<< /Unused (dictionary without entries in the field) >>"},
  };
  const std::string output = ImportWhole(Source("sigdicts.pdf", MakePdf(objects)), "sigdicts_out.pdf");
  const char* script =
      "import pikepdf,sys\n"
      "p=pikepdf.open(sys.argv[1])\n"
      "f=[a for a in p.pages[0].Annots if a.get('/FT')=='/Sig'][0]\n"
      "l=f.Lock; s=f.SV; c=s.Cert\n"
      "print(str(l.Action), [str(x) for x in l.Fields], int(l.P))\n"
      "print(int(s.Ff), str(s.Filter), [str(x) for x in s.SubFilter], [str(x) for x in s.DigestMethod])\n"
      "print([str(x) for x in s.Reasons], [str(x) for x in s.LegalAttestation], bool(s.AddRevInfo))\n"
      "print(int(s.MDP.P), str(s.TimeStamp.URL), int(s.TimeStamp.Ff), str(s.LockDocument), float(s.V), str(s.Extra))\n"
      "print(str(c.Type), int(c.Ff), bytes(c.Issuer[0]).hex(), [str(x) for x in c.KeyUsage], str(c.URL), "
      "str(c.URLType), int(c.Custom))\n";
  const std::string got =
      RunTool("/usr/bin/python3 -c " + Quote(script) + " " + Quote(output) + " 2>&1");
  EXPECT_EQ(got,
            "/Include ['name', 'city'] 2\n"
            "3 /Adobe.PPKLite ['/adbe.pkcs7.detached', '/ETSI.CAdES.detached'] ['/SHA256']\n"
            "['I agree', 'I wrote it'] ['none'] True\n"
            "1 https://tsa.example/ 1 /true 2.0 kept\n"
            "/SVCert 2 3003020101 ['1X'] https://ca.example/ /Browser 7\n");
}

// A key an imported field keeps as read gives way to the value the engine
// sets for it later: the flags set on a parent written as the parent's /F,
// once.
TEST_F(ImportFields, AKeptKeyGivesWayToTheValueTheEngineSets) {
  const std::vector<TObject> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [20 0 R] >> >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [21 0 R] >>"},
      {20, "<< /FT /Tx /T (grp) /Kids [21 0 R] /F 2 >>"},
      {21, "<< /Type /Annot /Subtype /Widget /T (kid) /Parent 20 0 R /Rect [10 100 150 120] >>"},
  };
  const std::string source = Source("kept_flags_source.pdf", MakePdf(objects));
  ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  const std::string output = Create("kept_flags_output.pdf");
  EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 1);
  const std::int32_t parent = FindFieldA(pdf, "grp");
  ASSERT_GE(parent, 0);
  EXPECT_EQ(SetFieldFlags(pdf, parent, 0x20, false), 1);  // the print flag of the widget flags
  Close(output);
  CloseImportFile(pdf);
  const char* script =
      "import pikepdf,sys\n"
      "p=pikepdf.open(sys.argv[1])\n"
      "print(int(p.pages[0].Annots[0].Parent.F))\n";
  EXPECT_EQ(RunTool("/usr/bin/python3 -c " + Quote(script) + " " + Quote(output) + " 2>&1"), "4\n");
}

// The MDP and time-stamp parts of a seed value keep the keys they do not
// name; a part without entries is none.
TEST_F(ImportFields, SeedValuePartsKeepTheirOtherKeysAndEmptyPartsAreNone) {
  const std::vector<TObject> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [10 0 R 11 0 R] >> >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Annots [10 0 R 11 0 R] >>"},
      {10, "<< /Type /Annot /Subtype /Widget /FT /Sig /T (one) /Rect [10 300 200 350] "
           "/SV << /MDP << /P 2 /Zm 1 >> /TimeStamp << /URL (http://ts) /Ff 1 /Zt (t) >> >> >>"},
      {11, "<< /Type /Annot /Subtype /Widget /FT /Sig /T (two) /Rect [10 200 200 250] "
           "/SV << /MDP << >> /TimeStamp << >> /V 1 >> >>"},
  };
  const std::string output = ImportWhole(Source("seed_parts.pdf", MakePdf(objects)), "seed_parts_out.pdf");
  const char* script =
      "import pikepdf,sys\n"
      "p=pikepdf.open(sys.argv[1])\n"
      "for f in p.pages[0].Annots:\n"
      "  s=f.SV\n"
      "  print(str(f.T), sorted((k, str(v)) for k, v in s.MDP.items()) if '/MDP' in s else None,\n"
      "        sorted((k, str(v)) for k, v in s.TimeStamp.items()) if '/TimeStamp' in s else None)\n";
  EXPECT_EQ(RunTool("/usr/bin/python3 -c " + Quote(script) + " " + Quote(output) + " 2>&1"),
            "one [('/P', '2'), ('/Zm', '1')] [('/Ff', '1'), ('/URL', 'http://ts'), ('/Zt', 't')]\n"
            "two None None\n");
}

// The form dictionary keeps its default alignment and the keys of no known
// meaning; flags about signatures go with the signature fields, and the
// file has none left.
TEST_F(ImportFields, TheFormDictionaryKeepsItsAlignmentAndOwnKeys) {
  const std::string source = Source(
      "form_dict.pdf",
      MakePdf({
          {1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [10 0 R] /Q 1 /SigFlags 3 /MyFormKey (kept) >> >>"},
          {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
          {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Annots [10 0 R] >>"},
          {10, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (Ada) /Rect [10 100 200 130] >>"},
      }));
  const std::string output = ImportWhole(source, "form_dict_out.pdf");
  const char* script =
      "import pikepdf,sys\n"
      "form=pikepdf.open(sys.argv[1]).Root.AcroForm\n"
      "print(form.get('/Q'), form.get('/MyFormKey'), form.get('/SigFlags'))\n";
  EXPECT_EQ(RunTool("/usr/bin/python3 -c " + Quote(script) + " " + Quote(output) + " 2>&1"), "1 kept None\n");
}

// A signature belongs to the bytes of the file it was made in: a signed
// field is left out of the new document (the engine notes that a signature
// went), while an unsigned one comes along and is the field a later
// signing fills. qpdf and pikepdf find no trace of the signed one.
TEST_F(ImportFields, SignedFieldsAreLeftOutAndUnsignedOnesAreSigned) {
  const std::vector<TObject> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [10 0 R 11 0 R 12 0 R] /SigFlags 3 >> >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Annots [10 0 R 11 0 R 12 0 R] >>"},
      {10, "<< /Type /Annot /Subtype /Widget /FT /Sig /T (signed) /Rect [10 300 200 350] /V 20 0 R >>"},
      {11, "<< /Type /Annot /Subtype /Widget /FT /Sig /T (blank) /Rect [10 200 200 250] >>"},
      {12, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (Ada) /Rect [10 100 200 130] >>"},
      {20, "<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached /Name (Signer) "
           "/ByteRange [0 100 200 50] /Contents <3082010A0282010100> >>"},
  };
  const std::string source = Source("signed.pdf", MakePdf(objects));
  ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  const std::string output = Create("signed_out.pdf");
  ASSERT_GT(ImportPDFFile(pdf, 1, 1.0, 1.0), 0);
  auto* engine = static_cast<CPDF*>(pdf);
  EXPECT_NE(engine->OptionFlags() & CPDF::kOptDroppedSignatures, 0u);
  // A signing run now uses the imported blank field, not a new one.
  const std::int32_t blank = engine->FindFieldA("blank");
  ASSERT_GE(blank, 0);
  EXPECT_EQ(engine->Form().SigField, blank);
  // The file's "signatures exist" flag went with its signature; append-only stays.
  EXPECT_EQ(engine->Form().SigFlags, 2u);
  Close(output);
  CloseImportFile(pdf);
  const char* script =
      "import pikepdf,sys\n"
      "p=pikepdf.open(sys.argv[1])\n"
      "print(sorted(str(f.T) for f in p.Root.AcroForm.Fields))\n"
      "print(sorted(str(a.T) for a in p.pages[0].Annots))\n"
      "print(any(o.get('/Type')=='/Sig' for o in p.objects if isinstance(o, pikepdf.Dictionary)))\n"
      "print(p.Root.AcroForm.get('/SigFlags'))\n";
  EXPECT_EQ(RunTool("/usr/bin/python3 -c " + Quote(script) + " " + Quote(output) + " 2>&1"),
            "['blank', 'name']\n['blank', 'name']\nFalse\n2\n");
  // A document without a signed field sets no such note.
  std::vector<TObject> unsigned_ = objects;
  unsigned_[3].Body = "<< /Type /Annot /Subtype /Widget /FT /Sig /T (signed) /Rect [10 300 200 350] >>";
  unsigned_.pop_back();
  const std::string plain = Source("unsigned.pdf", MakePdf(unsigned_));
  ASSERT_EQ(OpenImportFileA(pdf, plain.c_str(), 0, ""), 0);
  const std::string plainOut = Create("unsigned_out.pdf");
  ASSERT_GT(ImportPDFFile(pdf, 1, 1.0, 1.0), 0);
  EXPECT_EQ(engine->OptionFlags() & CPDF::kOptDroppedSignatures, 0u);
  Close(plainOut);
  CloseImportFile(pdf);
}

// ------------------------------------------------------------------ corpus

std::string Corpus(const std::string& rel) { return std::string(TARVONI_CORPUS_DIR) + "/" + rel; }

TEST_F(ImportFields, CorpusFormsKeepTheirFields) {
  NEED_CORPUS(std::filesystem::exists(Corpus("README.md")));
  std::vector<std::string> sources;
  for (const char* folder : {"pdf/forms", "pdf/valid"})
    for (const auto& entry : std::filesystem::directory_iterator(Corpus(folder)))
      if (entry.path().extension() == ".pdf") sources.push_back(entry.path().string());
  sources = corpus_sample::Take(sources);
  const std::map<std::string, std::string> expected = FieldFacts(sources);
  std::vector<std::string> outputs;
  std::map<std::string, std::string> sourceOf;
  for (const std::string& source : sources) {
    const auto facts = expected.find(source);
    if (facts == expected.end() || facts->second.empty()) continue;
    std::string report;
    if (!QpdfCheck(source, &report)) continue;
    // A list selected by its indices alone gets that selection as its value
    // (AListSelectedByIndicesAloneKeepsItsSelection).
    if (source.find("pdfium-listbox_form") != std::string::npos) continue;
    if (OpenImportFileA(pdf, source.c_str(), 0, "") < 0) continue;
    // Forms with XFA data are not the engine's to edit; signature values of
    // encrypted files are compared where the reader learns that signature
    // contents are not encrypted.
    if (GetInIsXFAForm(pdf) || GetInIsEncrypted(pdf)) {
      CloseImportFile(pdf);
      continue;
    }
    SCOPED_TRACE(source);
    const std::string output = Create("corpus_" + std::to_string(outputs.size()) + ".pdf");
    EXPECT_GT(ImportPDFFile(pdf, 1, 1.0, 1.0), 0);
    Close(output);
    CloseImportFile(pdf);
    outputs.push_back(output);
    sourceOf[output] = source;
  }
  const std::map<std::string, std::string> written = FieldFacts(outputs);
  // Signed signature fields are left out of the new document
  // (SignedFieldsAreLeftOutAndUnsignedOnesAreSigned): their lines and their
  // pdftk records are not expected.
  auto isSigned = [](const std::string& line) {
    const std::size_t sig = line.find(" /Sig {");
    const std::size_t contents = line.find("'/Contents': 'b:", sig == std::string::npos ? line.size() : sig);
    return contents != std::string::npos && line.compare(contents + 16, 1, "'") != 0;
  };
  auto unsignedOnly = [&](const std::string& text, std::vector<std::string>* names) {
    std::istringstream in(text);
    std::string out;
    for (std::string line; std::getline(in, line);) {
      if (!isSigned(line)) out += line + "\n";
      else if (names) names->push_back(line.substr(6, line.find(" /Sig {") - 6));
    }
    return out;
  };
  // A button value "Off" is no value.
  auto sorted = [](const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      if (line.find(" /Btn ") != std::string::npos && line.size() > 4 && line.compare(line.size() - 4, 4, "/Off") == 0)
        line.erase(line.size() - 4);
      lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
  };
  for (const std::string& output : outputs) {
    SCOPED_TRACE(sourceOf[output]);
    const auto facts = written.find(output);
    std::vector<std::string> signedNames;
    const std::string want = unsignedOnly(expected.at(sourceOf[output]), &signedNames);
    EXPECT_EQ(sorted(facts == written.end() ? std::string() : facts->second), sorted(want));
    // pdftk lists the fields reached from the form's field list: fields a
    // source left out of it are listed in the output too.
    std::vector<std::string> sourceRecords = PdftkFields(sourceOf[output]);
    sourceRecords.erase(std::remove_if(sourceRecords.begin(), sourceRecords.end(),
                                       [&](const std::string& r) {
                                         for (const std::string& name : signedNames)
                                           if (r.find("FieldName: " + name + "\n") != std::string::npos) return true;
                                         return false;
                                       }),
                        sourceRecords.end());
    EXPECT_TRUE(Includes(PdftkFields(output), sourceRecords));
  }
  EXPECT_GE(outputs.size(), static_cast<std::size_t>(corpus_sample::AtLeast(8)));
}

// The /V of each field, by its full name, as pypdf reads it ("-" for none),
// and the /AS of each widget of the field, one line a field.
std::string PypdfButtonStates(const std::string& file) {
  const std::string script =
      "import sys\n"
      "from pypdf import PdfReader\n"
      "r = PdfReader(sys.argv[1])\n"
      "def walk(f, prefix, depth):\n"
      "    f = f.get_object()\n"
      "    name = prefix + str(f.get('/T', ''))\n"
      "    kids = f.get('/Kids') or []\n"
      "    states = [str(k.get_object().get('/AS', '-')) for k in kids]\n"
      "    if '/T' in f and f.get('/FT') == '/Btn':\n"
      "        print('%s V=%s AS=%s' % (name, f.get('/V', '-'), ','.join(states) if kids else f.get('/AS', '-')))\n"
      "    for k in kids if depth < 32 else []: walk(k, name + '.', depth + 1)\n"
      "for f in r.trailer['/Root']['/AcroForm'].get('/Fields', []): walk(f, '', 0)\n";
  return RunTool("/usr/bin/python3 -c \"$(cat <<'PYEOF'\n" + script + "PYEOF\n)\" " + Quote(file));
}

// The value pdftk reads for one field ("" for none).
std::string PdftkValue(const std::string& file, const std::string& field) {
  std::istringstream in(RunTool("pdftk " + Quote(file) + " dump_data_fields_utf8 2>/dev/null"));
  std::string name, value;
  for (std::string line; std::getline(in, line);) {
    if (line == "---") {
      if (name == field) return value;
      name.clear();
      value.clear();
    } else if (line.rfind("FieldName: ", 0) == 0) {
      name = line.substr(11);
    } else if (line.rfind("FieldValue: ", 0) == 0) {
      value = line.substr(12);
    }
  }
  return name == field ? value : std::string();
}

// Buttons without appearance states: a radio group keeps the value it came
// with, and a button checked through the engine gets an on-state name that
// its value and its state both name (never an empty name, never "Off").
TEST_F(ImportFields, ButtonsWithoutAppearancesKeepAndTakeTheirValues) {
  NEED_CORPUS(std::filesystem::exists(Corpus("README.md")));
  struct TCase {
    const char* File;
    const char* Field;
    bool Set;                  // SetCheckBoxState(true) before writing
    const char* PdftkValue;    // what pdftk reads back
    const char* PypdfLine;     // what pypdf reads back
  };
  const TCase cases[] = {
      {"pdf/forms/pdfium-multiple_form_types.pdf", "radioButton", false, "value3", "radioButton V=/value3 AS=-"},
      {"pdf/forms/pdfium-multiple_form_types.pdf", "radioButton", true, "value3", "radioButton V=/value3 AS=/value3"},
      {"pdf/forms/pdfjs-checkbox_no_appearance.pdf", "cbOff", false, "Off", "cbOff V=/Off AS=/Off"},
      {"pdf/forms/pdfjs-checkbox_no_appearance.pdf", "cbOff", true, "Yes", "cbOff V=/Yes AS=/Yes"},
      {"pdf/forms/pdfjs-checkbox_no_appearance.pdf", "cbOn", false, "Yes", "cbOn V=/Yes AS=/Yes"},
  };
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.File) + " " + c.Field + (c.Set ? " set" : ""));
    ASSERT_EQ(OpenImportFileA(pdf, Corpus(c.File).c_str(), 0, ""), 0);
    const std::string output = Create("no_appearance_" + std::to_string(n++) + ".pdf");
    EXPECT_GT(ImportPDFFile(pdf, 1, 1.0, 1.0), 0);
    if (c.Set) {
      const std::int32_t field = FindFieldA(pdf, c.Field);
      ASSERT_GE(field, 0);
      EXPECT_EQ(SetCheckBoxState(pdf, field, true), 1);
    }
    Close(output);
    CloseImportFile(pdf);
    EXPECT_EQ(PdftkValue(output, c.Field), c.PdftkValue);
    EXPECT_NE(PypdfButtonStates(output).find(std::string(c.PypdfLine) + "\n"), std::string::npos)
        << PypdfButtonStates(output);
  }
}

// Fonts that default appearances name but /DR does not list, one per line.
std::string UnlistedFieldFonts(const std::string& file) {
  const std::string script =
      "import re, sys\n"
      "from pypdf import PdfReader\n"
      "r = PdfReader(sys.argv[1])\n"
      "form = r.trailer['/Root'].get('/AcroForm')\n"
      "form = form.get_object() if form is not None else {}\n"
      "dr = form.get('/DR')\n"
      "fonts = dr.get_object().get('/Font') if dr is not None else None\n"
      "listed = set(fonts.get_object().keys()) if fonts is not None else set()\n"
      "def walk(f, da, depth):\n"
      "    f = f.get_object()\n"
      "    da = f.get('/DA', da)\n"
      "    m = re.search(r'/([^\\s/]+)\\s+[-0-9.]+\\s+Tf', str(da or ''))\n"
      "    if m and '/' + m.group(1) not in listed: print('%s: /%s' % (f.get('/T'), m.group(1)))\n"
      "    for k in (f.get('/Kids') or []) if depth < 32 else []: walk(k, da, depth + 1)\n"
      "for f in form.get('/Fields', []): walk(f, form.get('/DA'), 0)\n";
  return RunTool("/usr/bin/python3 -c \"$(cat <<'PYEOF'\n" + script + "PYEOF\n)\" " + Quote(file));
}

TEST_F(ImportFields, CorpusFormsTakeNewValuesAndRenderThem) {
  NEED_CORPUS(std::filesystem::exists(Corpus("README.md")));
  std::size_t filled = 0;
  for (const auto& entry : std::filesystem::directory_iterator(Corpus("pdf/forms"))) {
    const std::string source = entry.path().string();
    if (entry.path().extension() != ".pdf") continue;
    std::string report;
    if (!QpdfCheck(source, &report)) continue;
    if (OpenImportFileA(pdf, source.c_str(), 0, "") < 0) continue;
    if (GetInIsXFAForm(pdf) || GetInIsEncrypted(pdf)) {
      CloseImportFile(pdf);
      continue;
    }
    SCOPED_TRACE(source);
    const std::string output = Create("corpus_filled_" + std::to_string(filled) + ".pdf");
    EXPECT_GT(ImportPDFFile(pdf, 1, 1.0, 1.0), 0);
    // Every text field takes a new value and every check box is checked;
    // their appearances are built anew on close.
    std::size_t texts = 0;
    for (std::int32_t i = 0, n = GetFieldCount(pdf); i < n; ++i) {
      if (GetFieldType(pdf, i) == 5 && GetFieldGroupType(pdf, i) == 5 &&
          SetTextFieldValueA(pdf, i, ("New " + std::to_string(i)).c_str(), "", 0) == 1)
        ++texts;
      if (GetFieldType(pdf, i) == 1 && GetFieldGroupType(pdf, i) == 1) SetCheckBoxState(pdf, i, true);
    }
    Close(output);
    CloseImportFile(pdf);
    std::string check;
    EXPECT_TRUE(QpdfCheck(output, &check)) << check;
    if (texts > 0) {
      EXPECT_TRUE(Lists(PdftkFields(output), "FieldValue: New ")) << output;
      // The new values are drawn as text poppler can extract.
      EXPECT_NE(RunTool("pdftotext -layout " + Quote(output) + " - 2>/dev/null").find("New "), std::string::npos)
          << output;
    }
    // Every font a default appearance names is one of the form's fonts.
    EXPECT_EQ(UnlistedFieldFonts(output), "") << output;
    // poppler draws the page with the new appearances.
    const std::string ppm = RunTool("pdftoppm -r 36 -f 1 -l 1 -gray " + Quote(output) + " 2>/dev/null | head -c 2");
    EXPECT_EQ(ppm, "P5") << output;
    ++filled;
  }
  EXPECT_GE(filled, 8u);
}

} // namespace
} // namespace import_fields_test
