#pragma once
// A document with an open page for the form-field tests, closed into a file
// that qpdf checks, and the outside readers of its fields.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "run_tool.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/reader/reader_test_support.h"

namespace form_test {

class FormDocument : public ::testing::Test {
 protected:
  void Begin(const std::string& name) {
    path = engineobj_test::TmpPath(name);
    ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
    ASSERT_EQ(pdf.Append(), 0);
  }
  void Close() {
    if (pdf.OpenPage()) {
      ASSERT_EQ(pdf.EndPageEx("EndPage", true), 0);
    }
    ASSERT_EQ(pdf.CloseFile(), 0) << pdf.GetErrorMessage();
    std::string out;
    EXPECT_TRUE(engineobj_test::QpdfCheck(path, &out)) << out;
  }
  Tarvoni::CPDF pdf;
  std::string path;
};

// One field as `pdftk dump_data_fields` lists it: key to values (a key such
// as FieldStateOption may repeat).
using TDumpedField = std::map<std::string, std::vector<std::string>>;

// What a Python script (reading the file named by sys.argv[1]) prints
// about a written file, with its error output; Debian's interpreter, where
// install-deps puts pypdf and pikepdf.
inline std::string PythonFacts(const std::string& script, const std::string& path) {
  return test_tools::RunTool("/usr/bin/python3 -c \"$(cat <<'PYEOF'\n" + script + "PYEOF\n)\" '" + path + "' 2>&1");
}

// "name|DA" for every field, then "DR:resource=BaseFont|Encoding|embedded"
// for the fonts the form lists.
inline std::string FontsOfForm(const std::string& path) {
  const std::string script =
      "import sys\n"
      "from pypdf import PdfReader\n"
      "r = PdfReader(sys.argv[1])\n"
      "form = r.trailer['/Root']['/AcroForm']\n"
      "for f in form['/Fields']:\n"
      "    f = f.get_object()\n"
      "    print('%s|%s' % (f.get('/T'), f.get('/DA')))\n"
      "for k, v in sorted(form['/DR']['/Font'].items()):\n"
      "    v = v.get_object()\n"
      "    d = v['/DescendantFonts'][0].get_object() if '/DescendantFonts' in v else v\n"
      "    fd = d.get('/FontDescriptor')\n"
      "    fd = fd.get_object() if fd is not None else {}\n"
      "    emb = any(x in fd for x in ('/FontFile', '/FontFile2', '/FontFile3'))\n"
      "    print('DR:%s=%s|%s|%s' % (k, v['/BaseFont'], v.get('/Encoding'), emb))\n";
  return test_tools::RunTool("/usr/bin/python3 -c \"$(cat <<'PYEOF'\n" + script + "PYEOF\n)\" '" + path + "'");
}

// The fields of `pdftk dump_data_fields_utf8` output.
inline std::vector<TDumpedField> DumpedFields(const std::string& out) {
  std::vector<TDumpedField> fields;
  std::size_t at = 0;
  while (at < out.size()) {
    std::size_t end = out.find('\n', at);
    if (end == std::string::npos) end = out.size();
    const std::string line = out.substr(at, end - at);
    at = end + 1;
    if (line == "---") {
      fields.emplace_back();
      continue;
    }
    const std::size_t colon = line.find(": ");
    if (colon == std::string::npos || fields.empty()) continue;
    fields.back()[line.substr(0, colon)].push_back(line.substr(colon + 2));
  }
  return fields;
}

inline std::vector<TDumpedField> PdftkFields(const std::string& path) {
  return DumpedFields(test_tools::RunTool("pdftk '" + path + "' dump_data_fields_utf8"));
}

inline const TDumpedField* FindDumped(const std::vector<TDumpedField>& fields, const std::string& name) {
  for (const TDumpedField& field : fields) {
    auto it = field.find("FieldName");
    if (it != field.end() && it->second.front() == name) return &field;
  }
  return nullptr;
}

inline std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

inline std::string First(const TDumpedField& field, const std::string& key) {
  auto it = field.find(key);
  return it == field.end() ? std::string() : it->second.front();
}

// pypdf's view of the fields: one line per field, "name|type|flags|value|options".
// Debian's interpreter, where install-deps puts pypdf.
inline std::string PypdfFields(const std::string& path) {
  const std::string script =
      "import sys\n"
      "from pypdf import PdfReader\n"
      "for name, f in sorted(PdfReader(sys.argv[1]).get_fields().items()):\n"
      "    opts = f.get('/Opt')\n"
      "    opts = ','.join(str(o if not isinstance(o, list) else o[1]) for o in opts) if opts else ''\n"
      "    print('%s|%s|%s|%s|%s' % (name, f.get('/FT'), int(f.get('/Ff', 0)), f.get('/V'), opts))\n";
  return test_tools::RunTool("/usr/bin/python3 -c \"$(cat <<'PYEOF'\n" + script + "PYEOF\n)\" '" + path + "'");
}

// An input form in a file of that name: a text field "shared" (value
// "Both") whose two widgets have no default appearance of their own and an
// empty appearance each, and a text field "loner" without one. parentDA
// and formDA are the /DA entries of the parent and of the form, or empty.
inline std::string SharedRecordForm(const std::string& name, const std::string& parentDA,
                                    const std::string& formDA) {
  const std::string path = engineobj_test::TmpPath(name);
  engineobj_test::WriteFile(
      path, ReaderTest::MakePdf({
                {1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 9 0 R] " + formDA + " >> >>"},
                {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [5 0 R 6 0 R 9 0 R] >>"},
                {4, "<< /FT /Tx /T (shared) /V (Both) " + parentDA + " /Kids [5 0 R 6 0 R] >>"},
                {5, "<< /Type /Annot /Subtype /Widget /Parent 4 0 R /Rect [10 250 200 270] /AP << /N 7 0 R >> >>"},
                {6, "<< /Type /Annot /Subtype /Widget /Parent 4 0 R /Rect [10 200 200 220] /AP << /N 8 0 R >> >>"},
                {7, "<< /Type /XObject /Subtype /Form /BBox [0 0 190 20] /Length 0 >>\nstream\n\nendstream"},
                {8, "<< /Type /XObject /Subtype /Form /BBox [0 0 190 20] /Length 0 >>\nstream\n\nendstream"},
                {9, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (loner) /V (One) /Rect [10 150 200 170] >>"},
            }));
  return path;
}

// Imports every page of an input file into a document whose page is closed.
inline bool ImportForm(Tarvoni::CPDF& pdf, const std::string& source) {
  pdf.SetImportFlags(0x8FFFFFFEu);
  const bool done = pdf.OpenImportFileA(source.c_str(), 0, "") >= 0 && pdf.ImportPDFFile(1, 1.0, 1.0) > 0;
  pdf.CloseImportFile();
  return done;
}

// The default appearances of a written SharedRecordForm, one line each:
// "form|DA", "shared|DA", "kid0|DA|appearance" and "kid1|DA|appearance"
// (the normal appearance's content on one line), "loner|DA"; None where
// there is no /DA.
inline std::string SharedRecordFacts(const std::string& path) {
  const std::string script =
      "import sys, pikepdf\n"
      "p = pikepdf.open(sys.argv[1])\n"
      "print('form|%s' % p.Root.AcroForm.get('/DA'))\n"
      "for f in p.Root.AcroForm.Fields:\n"
      "    print('%s|%s' % (f.T, f.get('/DA')))\n"
      "    for i, k in enumerate(f.get('/Kids', [])):\n"
      "        ap = k.AP.N.read_bytes().decode('latin-1').replace('\\n', ' ') if '/AP' in k else ''\n"
      "        print('kid%d|%s|%s' % (i, k.get('/DA'), ap))\n";
  return PythonFacts(script, path);
}

// The line of SharedRecordFacts that starts with `prefix` ("kid1|"), without its end.
inline std::string FactLine(const std::string& facts, const std::string& prefix) {
  const std::size_t at = facts.rfind("\n" + prefix) != std::string::npos ? facts.rfind("\n" + prefix) + 1
                         : facts.compare(0, prefix.size(), prefix) == 0 ? 0 : std::string::npos;
  if (at == std::string::npos) return std::string();
  return facts.substr(at, facts.find('\n', at) - at);
}

} // namespace form_test
