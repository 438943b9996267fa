// The catalog's /Dests dictionary of an imported file stays a /Dests
// dictionary: the names its links give as name objects are written back
// as names and still lead to the pages they led to.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "engine_test_util.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/fonts/imported/imported_font_test_util.h"

namespace dests_dictionary_test {

using namespace engineobj_test;

// Every import flag but the one that imports pages as templates.
constexpr std::uint32_t kImportAll = 0x8FFFFFFEu;

TEST(DestsDictionary, ImportedDestsAreWrittenBackAsDestsAndLinksResolve) {
  const std::string source = TmpPath("dests_dict_in.pdf");
  WriteFile(source, impfont_test::BuildPdf({
                        "<< /Type /Catalog /Pages 2 0 R /Dests 6 0 R >>",
                        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 200 200] >>",
                        "<< /Type /Page /Parent 2 0 R /Annots [5 0 R] >>",
                        "<< /Type /Page /Parent 2 0 R >>",
                        "<< /Type /Annot /Subtype /Link /Rect [10 10 90 40] /Border [0 0 0] "
                        "/A << /S /GoTo /D /Chap1 >> >>",
                        "<< /Zeta [4 0 R /Fit] /Chap1 [4 0 R /XYZ 0 150 0] /Alpha << /D [3 0 R /FitH 120] >> >>",
                    }));
  const std::string path = TmpPath("dests_dict_out.pdf");
  Tarvoni::CPDF pdf;
  ASSERT_EQ(pdf.SetImportFlags(kImportAll), 0);
  ASSERT_EQ(pdf.CreateNewPDFA(path.c_str()), 0);
  ASSERT_EQ(pdf.OpenImportFileA(source.c_str(), 0, ""), 0);
  ASSERT_GT(pdf.ImportPDFFile(1, 1.0, 1.0), 0) << pdf.GetErrorMessage();
  ASSERT_GE(pdf.ImportCatalogObjects(), 0) << pdf.GetErrorMessage();
  // The dictionary's names count after those of the name tree (none here).
  EXPECT_EQ(pdf.GetNamedDestCount(), 3);
  ASSERT_EQ(pdf.CloseFile(), 0) << pdf.GetErrorMessage();
  pdf.CloseImportFile();
  EXPECT_TRUE(QpdfCheck(path));
  const std::string facts = RunTool(
      "/usr/bin/python3 -c \""
      "import pikepdf,sys\n"
      "p=pikepdf.open(sys.argv[1]); r=p.Root; d=r.Dests\n"
      "pages=[pg.obj.objgen for pg in p.pages]\n"
      "print('names tree', '/Names' in r and '/Dests' in r.Names)\n"
      "print('dests', sorted(str(k) for k in d.keys()))\n"
      "a=p.pages[0].obj.Annots[0]; target=a.Dest if '/Dest' in a else a.A.D\n"
      "print('link', isinstance(target, pikepdf.Name), str(target), pages.index(d[str(target)][0].objgen) + 1, d[str(target)][1])\n"
      "print('alpha', pages.index(d.Alpha[0].objgen) + 1, d.Alpha[1], float(d.Alpha[2]))\n"
      "\" '" + path + "' 2>&1");
  EXPECT_EQ(facts,
            "names tree False\n"
            "dests ['/Alpha', '/Chap1', '/Zeta']\n"
            "link True /Chap1 2 /XYZ\n"
            "alpha 1 /FitH 120.0\n");
  std::remove(source.c_str());
  std::remove(path.c_str());
}

} // namespace dests_dictionary_test
