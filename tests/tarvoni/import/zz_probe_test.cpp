/*
 * Runs small hand-made PDF files through the import and prints what comes of it, so that odd page
 * entries and resources can be looked at by eye. Each case starts from a new document, builds a
 * one-page source with Doc, opens it, imports page 1 into a new file and prints the result code
 * and the log. After a positive code the closed output is read back and the entries in question
 * are printed. The tests themselves check only that the source opens; the import's outcome is for
 * the reader to judge.
 */
#include <gtest/gtest.h>
#include <cstdio>
#include "hand_made_files.h"
#include "import_fixture.h"

using namespace hand_made_files;
using import_fixture::Stream;

namespace {
class Probe : public import_fixture::ImportDocumentTest {
 protected:
  Probe() : ImportDocumentTest("zzprobe_") {}
  void DumpLog() { for (auto& m : LogMessages()) std::printf("LOG: %s\n", m.c_str()); }
  // Replaces the fixture's document, so the flags of one case do not carry into the next; a copy
  // of the old pdf pointer is dead afterwards. With flags2 at 0 the setter is not called and the
  // new document keeps its own default.
  void Fresh(std::uint32_t flags, std::uint32_t flags2 = 0) {
    Tarvoni::DeletePDF(pdf); pdf = Tarvoni::NewPDF(); pdf->SetImportFlags(flags);
    if (flags2) pdf->SetImportFlags2(flags2);
  }
};

// `page` goes into the page's own dictionary and `pages` into its parent's, so a case can tell an
// own entry from an inherited one: "/Rotate 180" given as `pages` reaches the page by inheritance.
// Objects in `more` need numbers other than 1 to 4, which are taken here.
std::string Doc(const std::string& page, const std::string& pages = "", const std::vector<ReaderTest::TObject>& more = {}) {
  std::vector<ReaderTest::TObject> o = {
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 " + pages + " >>"},
      {3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R " + page + " >>"},
      {4, Stream("", "0 0 m 10 10 l S")}};
  o.insert(o.end(), more.begin(), more.end());
  return ReaderTest::MakePdf(o);
}

TEST_F(Probe, Pages) {
  struct C { const char* name; std::string page, pages; std::uint32_t f, f2; };
  const std::uint32_t all = import_fixture::kImportAll;
  // Rotations of 450 (a full turn and 90) and -90 are multiples of 90, while 45 and 135 are not.
  // The width of 14401 is tried under three flag settings, and "exact" repeats the second of them
  // one unit narrower. "vp" puts a number between two viewport dictionaries.
  std::vector<C> cases = {
    {"nomedia", "", "", all, 0},
    {"rot450", "/MediaBox [0 0 200 200] /Rotate 450", "", all, 0},
    {"rotm90", "/MediaBox [0 0 200 200] /Rotate -90", "", all, 0},
    {"rot45", "/MediaBox [0 0 200 200] /Rotate 45", "", all, 0},
    {"rot135", "/MediaBox [0 0 200 200] /Rotate 135", "", all, 0},
    {"rotinh", "/MediaBox [0 0 200 200]", "/Rotate 180", all, 0},
    {"big", "/MediaBox [0 0 14401 200]", "", all, 0},
    {"bigpdfa", "/MediaBox [0 0 14401 200]", "", all | 0x10000000u, 0},
    {"bignorm", "/MediaBox [0 0 14401 200]", "", all, 2},
    {"exact", "/MediaBox [0 0 14400 200]", "", all | 0x10000000u, 0},
    {"crop", "/MediaBox [0 0 200 200] /CropBox [-10 -10 300 300]", "", all, 0},
    {"cropinh", "/MediaBox [0 0 200 200]", "/CropBox [0 0 0.5 100]", all, 0},
    {"vp", "/MediaBox [0 0 200 200] /VP [<< /Type /Viewport /BBox [0 0 10 10] /Name (a) >> 5 << /BBox [1 1 5 5] >>]", "", all, 0},
    {"rotstr", "/MediaBox [0 0 200 200] /Rotate (x)", "", all, 0},
  };
  for (auto& c : cases) {
    Fresh(c.f, c.f2);
    const std::string src = Source(std::string(c.name) + ".pdf", Doc(c.page, c.pages));
    EXPECT_EQ(Tarvoni::OpenImportFileA(pdf, src.c_str(), 0, ""), 0);
    const std::string out = Path(std::string(c.name) + "_out.pdf");
    Tarvoni::CreateNewPDFA(pdf, out.c_str());
    const std::int32_t rc = Tarvoni::ImportPDFFile(pdf, 1, 1.0, 1.0);
    // The code is printed in hexadecimal, so a negative one shows as its two's complement: -1
    // gives ffffffff.
    std::printf("== %s rc=%x\n", c.name, rc);
    DumpLog();
    // The output has to be closed before Pike opens it below, as it is read back from disk.
    Tarvoni::CloseFile(pdf);
    Tarvoni::CloseImportFile(pdf);
    if (rc > 0) std::printf("%s", Pike(out, "repr(pdf.pages[0].obj.get('/MediaBox')), repr(pdf.pages[0].obj.get('/CropBox')), repr(pdf.pages[0].obj.get('/Rotate')), repr(pdf.pages[0].obj.get('/VP'))").c_str());
  }
}

TEST_F(Probe, Resources) {
  struct C { const char* name; std::string page; std::vector<ReaderTest::TObject> more; };
  // The page's content only strokes a line, so these resources are named by the page but not used
  // by it. Object 9 is free because Doc takes 1 to 4. PDF defines tiling types 1 to 3 and paint
  // types 1 and 2, so 7 and 3 lie outside.
  std::vector<C> cases = {
    {"smasknog", "/MediaBox [0 0 200 200] /Resources << /ExtGState << /G1 << /SMask << /S /Luminosity >> >> >> >>", {}},
    {"smaskfoo", "/MediaBox [0 0 200 200] /Resources << /ExtGState << /G1 << /SMask << /S /Foo /G 9 0 R >> >> >> >>", {{9, Stream("/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Group << /S /Transparency >>", "0 g 0 0 5 5 re f")}}},
    {"ps2", "/MediaBox [0 0 200 200] /Resources << /XObject << /X1 9 0 R >> >>", {{9, Stream("/Type /XObject /Subtype /Form /Subtype2 /PS /BBox [0 0 10 10]", "0 g 0 0 5 5 re f")}}},
    {"nosub", "/MediaBox [0 0 200 200] /Resources << /XObject << /X1 9 0 R >> >>", {{9, Stream("/Type /XObject /BBox [0 0 10 10]", "0 g 0 0 5 5 re f")}}},
    {"tt7", "/MediaBox [0 0 200 200] /Resources << /Pattern << /P1 9 0 R >> >>", {{9, Stream("/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 7 /BBox [0 0 10 10] /XStep 10 /YStep 10 /Resources << >>", "0 g 0 0 5 5 re f")}}},
    {"pt3", "/MediaBox [0 0 200 200] /Resources << /Pattern << /P1 9 0 R >> >>", {{9, Stream("/Type /Pattern /PatternType 1 /PaintType 3 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 /Resources << >>", "0 g 0 0 5 5 re f")}}},
  };
  for (auto& c : cases) {
    Fresh(import_fixture::kImportAll);
    const std::string src = Source(std::string(c.name) + ".pdf", Doc(c.page, "", c.more));
    EXPECT_EQ(Tarvoni::OpenImportFileA(pdf, src.c_str(), 0, ""), 0);
    const std::string out = Path(std::string(c.name) + "_out.pdf");
    Tarvoni::CreateNewPDFA(pdf, out.c_str());
    const std::int32_t rc = Tarvoni::ImportPDFFile(pdf, 1, 1.0, 1.0);
    std::printf("== %s rc=%x\n", c.name, rc);
    DumpLog();
    Tarvoni::CloseFile(pdf);
    Tarvoni::CloseImportFile(pdf);
    if (rc > 0) std::printf("%s", Pike(out, "repr(pdf.pages[0].obj.get('/Resources'))").c_str());
  }
}
}  // namespace
