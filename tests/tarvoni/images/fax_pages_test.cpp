// A multi-page fax TIFF becomes a PDF of one page per directory; every page
// renders to the pixels of its directory.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "insert_test_util.h"
#include "test_requirements.h"

namespace fax_pages_test {

using namespace inserttest;

namespace {

TEST(FaxPages, EveryDirectoryOfAFaxTIFFBecomesAPageWithItsPixels) {
  const std::string dir = imgtest::CorpusDir() + "/images/tiff/";
  const std::string sources[] = {dir + "go/bw-gopher_ccittGroup4.tiff", dir + "libtiff/testfax4.tiff",
                                 dir + "go/bw-gopher_ccittGroup3.tiff", dir + "libtiff/miniswhite-1c-1b.tiff"};
  for (const std::string& s : sources)
    NEED_CORPUS(FileExists(s));
  // libtiff's own tools join the pages and split them again for reference.
  const std::string fax = Tmp("pages.tif");
  std::string command = "tiffcp -c g4";
  for (const std::string& s : sources) command += " '" + s + "'";
  Shell(command + " '" + fax + "'");
  Shell("cd '" + imgtest::TmpDir() + "' && tiffsplit '" + fax + "' page_");

  PageDocument doc("fax_pages.pdf");
  ASSERT_EQ(Tarvoni::CreateNewPDFA(doc.pdf, doc.path.c_str()), 1);
  const std::int32_t pages = Tarvoni::GetImageCountA(doc.pdf, fax.c_str());
  ASSERT_EQ(pages, 4);
  std::vector<RGBImage> references;
  for (std::int32_t i = 1; i <= pages; ++i) {
    const std::string part = Tmp(std::string("page_aa") + static_cast<char>('a' + i - 1) + ".tif");
    references.push_back(Reference(part));
    const RGBImage& ref = references.back();
    ASSERT_GT(ref.width, 0u) << part;
    // Fax data stays 1-bit: the document's default filter sends it to CCITT G4.
    ASSERT_EQ(Tarvoni::SetPageWidth(doc.pdf, ref.width), 1);
    ASSERT_EQ(Tarvoni::SetPageHeight(doc.pdf, ref.height), 1);
    ASSERT_EQ(Tarvoni::Append(doc.pdf), 1);
    ASSERT_EQ(Tarvoni::SetPageCoords(doc.pdf, 1), 1);
    ASSERT_GE(Tarvoni::InsertImageExA(doc.pdf, 0, 0, ref.width, ref.height, fax.c_str(), static_cast<std::uint32_t>(i)), 0)
        << doc.Error();
    ASSERT_EQ(Tarvoni::EndPage(doc.pdf), 1);
  }
  EXPECT_LT(Tarvoni::InsertImageExA(doc.pdf, 0, 0, 10, 10, fax.c_str(), 5), 0);  // no page open
  ASSERT_EQ(Tarvoni::CloseFile(doc.pdf), 1) << doc.Error();
  std::string out;
  EXPECT_TRUE(QpdfCheck(doc.path, &out)) << out;
  EXPECT_NE(Shell("pdfimages -list '" + doc.path + "'").find("ccitt"), std::string::npos);
  for (std::int32_t i = 1; i <= pages; ++i) {
    const RGBImage& ref = references[static_cast<std::size_t>(i - 1)];
    EXPECT_EQ(Crop(Render(doc.path, i), ref.width, ref.height), Crop(ref, ref.width, ref.height)) << "page " << i;
  }
}

} // namespace

}  // namespace fax_pages_test
