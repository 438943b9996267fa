// Resources of an opened file read for its content: numbers far outside
// the range of whole numbers (line cap and join, colour components, image
// sizes, pattern and shading types) are no values, and the page's text is
// read as if they were missing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interpreter_test_util.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/one_page_file.h"
#include "tarvoni/import/pdf_file.h"
#include "tarvoni/interpreter/imported/imported_page_text.h"

namespace imported_resources_test {

namespace {

const std::string kHuge = "1000000000000000000000000000000.0";

TEST(ImportedResources, HugeNumbersAreNoValues) {
  const std::string content =
      "/GS0 gs /CS0 cs 0.5 0.5 0.5 sc 0 0 10 10 re f /Pattern cs /P0 scn 0 0 10 10 re f /Sh0 sh "
      "q 10 0 0 10 0 0 cm /Im0 Do Q BT /F1 12 Tf 50 150 Td (shown) Tj ET";
  const std::string file = engineobj_test::TmpPath("imported_resources_huge_numbers.pdf");
  one_page_file::WriteFile(
      file,
      one_page_file::PageFile(
          content,
          "/Font << /F1 5 0 R >> /ExtGState << /GS0 << /LC " + kHuge + " /LJ -" + kHuge +
              " >> >> /ColorSpace << /CS0 [/ICCBased 6 0 R] >> /Pattern << /P0 7 0 R >> "
              "/Shading << /Sh0 8 0 R >> /XObject << /Im0 9 0 R >>",
          {{5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
           {6, one_page_file::Stream("/N " + kHuge, "")},
           {7, one_page_file::Stream("/PatternType " + kHuge + " /PaintType 1 /TilingType 1 /BBox [0 0 10 10] "
                                     "/XStep 10 /YStep 10 /Resources << >>",
                                     "0 0 5 5 re f")},
           {8, "<< /ShadingType -" + kHuge + " /ColorSpace /DeviceGray /Coords [0 0 10 0] "
               "/Function << /FunctionType 2 /Domain [0 1] /N 1 >> >>"},
           {9, one_page_file::Stream("/Type /XObject /Subtype /Image /Width " + kHuge + " /Height -" + kHuge +
                                     " /BitsPerComponent " + kHuge + " /ColorSpace /DeviceGray",
                                     "\x80")}}));
  ASSERT_TRUE(engineobj_test::QpdfCheck(file));
  Tarvoni::CPDF engine;
  Tarvoni::CPDFFile opened(engine);
  ASSERT_EQ(opened.OpenFile(file.c_str()), 0);
  std::vector<std::uint16_t> text;
  EXPECT_GE(Tarvoni::ExtractImportedPageText(opened, 1, &engine.ErrLog(), text), 0);
  EXPECT_EQ(interp_test::Utf8(text).find("shown") != std::string::npos, true) << interp_test::Utf8(text);
}

} // namespace

} // namespace imported_resources_test
