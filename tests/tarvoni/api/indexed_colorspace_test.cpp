// Indexed colour spaces made from a caller's table, drawn and checked with
// qpdf, pdftoppm and mutool, and colour-space descriptions read back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/pdf_colorspace_types.h"
#include "tarvoni/api/pdf_flat.h"

namespace indexed_colorspace_test {

using namespace engineobj_test;
using Tarvoni::IPDF;

namespace {

// The category sits in the high bits and the error number in the low ones, so one code carries
// both.
constexpr int kSyntax = 0x04000000, kValue = 0x08000000;
// Negates the combined value, because the calls report errors as negative results: Code(kValue,
// 140) is -0x0800008C.
std::int32_t Code(int category, int number) { return -static_cast<std::int32_t>(category | number); }
constexpr std::int32_t esDeviceRGB = 0, esCalRGB = 4, esLab = 5, esIndexed = 8, esSeparation = 9;
constexpr std::int32_t fmFill = 3;

// The channels are ints rather than bytes so that -1 can stand for a pixel that could not be read.
struct Rgb {
  int r, g, b;
};

// The pixel at (x, y up) of page 1 at 72 dpi in pdftoppm or mutool.
Rgb Pixel(const std::string& pdf, bool mupdf, int x, int y) {
  // pdftoppm adds ".ppm" to the name it is given, while mutool writes to exactly the name passed.
  // The differing stems also keep the two renderings of one file apart.
  const std::string out = pdf + (mupdf ? ".m.ppm" : ".p");
  if (mupdf) RunTool("mutool draw -q -r 72 -c rgb -o '" + out + "' '" + pdf + "' 1");
  else RunTool("pdftoppm -r 72 -f 1 -l 1 -singlefile '" + pdf + "' '" + out + "'");
  const std::string bytes = ReadFile(mupdf ? out : out + ".ppm");
  int w = 0, h = 0, max = 0, used = 0;
  // %n stores how many characters were read but does not count as a conversion, so a complete
  // header yields 3.
  if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &w, &h, &max, &used) != 3) return {-1, -1, -1};
  // One whitespace byte separates the header from the pixels, hence used + 1. Rows are stored from
  // the top while y counts from the bottom: in an image 595 wide and 842 high, the point (90, 640)
  // lies in row 201, at byte (201 * 595 + 90) * 3 of the pixel data.
  const std::size_t i = static_cast<std::size_t>(used + 1) + (static_cast<std::size_t>(h - 1 - y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 3;
  if (i + 2 >= bytes.size()) return {-1, -1, -1};
  // Plain char may be signed, in which case a channel of 200 would come out as -56 without the
  // cast.
  return {static_cast<unsigned char>(bytes[i]), static_cast<unsigned char>(bytes[i + 1]),
          static_cast<unsigned char>(bytes[i + 2])};
}

class IndexedSpaces : public ::testing::Test {
 protected:
  // A failed assertion here keeps the test body from running, so the tests can use pdf and path
  // without checking them.
  void SetUp() override {
    pdf = Tarvoni::NewPDF();
    ASSERT_NE(pdf, nullptr);
    // One file per test: the tests of a program run in parallel.
    path = TmpPath(std::string("indexed_spaces_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".pdf");
    ASSERT_EQ(pdf->CreateNewPDFA(path.c_str()), 0);
  }
  void TearDown() override { Tarvoni::DeletePDF(pdf); }
  IPDF* pdf = nullptr;
  std::string path;
};

TEST_F(IndexedSpaces, RefusesBadTablesBasesAndHandles) {
  const std::uint8_t table[6] = {255, 0, 0, 0, 0, 255};
  const float d65[3] = {0.9505f, 1.0f, 1.089f};
  // The one valid space in this test; its handle is the starting point for the two bad-handle
  // cases.
  const std::int32_t cal = pdf->CreateCIEColorSpace(esCalRGB, d65, nullptr, nullptr, nullptr);
  ASSERT_GE(cal, 0);
  struct Case {
    const char* name;
    std::int32_t base, handle;
    const std::uint8_t* table;
    std::uint32_t colors;
    std::int32_t code;
  };
  // Each row spoils one argument and leaves the others usable, so the code can be traced to that
  // argument. A handle that exists but belongs to another kind of space gets a syntax error, not a
  // value error.
  const Case cases[] = {
      {"no table", esDeviceRGB, 0, nullptr, 2, Code(kValue, 232)},
      {"no colours", esDeviceRGB, 0, table, 0, Code(kValue, 115)},
      {"257 colours", esDeviceRGB, 0, table, 257, Code(kValue, 115)},
      {"pattern base", 7, 0, table, 2, Code(kValue, 234)},
      {"indexed base", esIndexed, 0, table, 2, Code(kValue, 234)},
      {"unknown base", 12, 0, table, 2, Code(kValue, 234)},
      {"handle out of range", esCalRGB, cal + 1, table, 2, Code(kValue, 140)},
      {"handle of another kind", esLab, cal, table, 2, Code(kSyntax, 359)},
  };
  for (const Case& c : cases) EXPECT_EQ(pdf->CreateIndexedColorSpace(c.base, c.handle, c.table, c.colors), c.code) << c.name;
  // Only the CalRGB space is counted, so a refused call leaves no entry behind.
  EXPECT_EQ(pdf->GetColorSpaceCount(), 1);
}

TEST_F(IndexedSpaces, DrawsTableColoursAndDescribesSpaces) {
  ASSERT_EQ(pdf->Append(), 0);
  const std::uint8_t rgbTable[9] = {255, 0, 0, 0, 160, 0, 20, 40, 200};
  const std::int32_t rgb = pdf->CreateIndexedColorSpace(esDeviceRGB, 0, rgbTable, 3);
  ASSERT_GE(rgb, 0);
  // The alternate colour has red in its lowest byte: 0x0080FF is red 255, green 128, blue 0, the
  // values checked in the rendering below.
  const std::int32_t spot = pdf->CreateSeparationCS("Spot Orange", esDeviceRGB, 0, 0x0080FF);
  ASSERT_GE(spot, 0);
  // A separation has a single component, so each entry is one byte of tint: entry 0 is no ink,
  // entry 1 full ink.
  const std::uint8_t spotTable[2] = {0, 255};
  const std::int32_t onSpot = pdf->CreateIndexedColorSpace(esSeparation, spot, spotTable, 2);
  ASSERT_GE(onSpot, 0);
  // With an indexed space selected, SetFillColor takes a table index instead of a packed colour,
  // so the space has to be set first.
  ASSERT_EQ(pdf->SetExtFillColorSpace(rgb), 0);
  for (std::uint32_t i = 0; i < 3; ++i) {
    ASSERT_EQ(pdf->SetFillColor(i), 0);
    ASSERT_EQ(pdf->Rectangle(50 + 100.0 * i, 600, 80, 80, fmFill), 0);
  }
  ASSERT_EQ(pdf->SetExtFillColorSpace(onSpot), 0);
  ASSERT_EQ(pdf->SetFillColor(1), 0);
  ASSERT_EQ(pdf->Rectangle(50, 400, 80, 80, fmFill), 0);

  Tarvoni::TPDFColorSpaceObj record;
  // Filled with a non-zero pattern so that the zero counts and null pointers expected below must
  // have been written by the call.
  std::memset(&record, 0x5A, sizeof(record));
  ASSERT_EQ(pdf->GetColorSpaceObj(rgb, &record), 0);
  EXPECT_EQ(record.Type, esIndexed);
  EXPECT_EQ(record.AlternateType, esDeviceRGB);
  EXPECT_EQ(record.NumInComponents, 1u);
  EXPECT_EQ(record.NumOutComponents, 3u);
  EXPECT_EQ(record.NumColors, 3u);
  // Fatal on a mismatch, because the comparison after it reads nine bytes from the buffer.
  ASSERT_EQ(record.BufferSize, 9u);
  EXPECT_EQ(std::memcmp(record.Buffer, rgbTable, 9), 0);
  EXPECT_EQ(record.ColorantsCount, 0u);
  EXPECT_EQ(record.WhitePoint, nullptr);

  ASSERT_EQ(pdf->GetColorSpaceObj(onSpot, &record), 0);
  EXPECT_EQ(record.AlternateType, esSeparation);
  EXPECT_NE(record.Alternate, nullptr);
  ASSERT_EQ(pdf->GetColorSpaceObj(spot, &record), 0);
  EXPECT_EQ(record.Type, esSeparation);
  ASSERT_EQ(record.ColorantsCount, 1u);
  EXPECT_STREQ(record.Colorants[0], "Spot Orange");

  const float d65[3] = {0.9505f, 1.0f, 1.089f};
  const float gamma[3] = {1.8f, 2.0f, 2.2f};
  // Black point and matrix are passed as null and must read back as null, not as filled-in
  // defaults.
  const std::int32_t cal = pdf->CreateCIEColorSpace(esCalRGB, d65, nullptr, gamma, nullptr);
  ASSERT_GE(cal, 0);
  ASSERT_EQ(pdf->GetColorSpaceObj(cal, &record), 0);
  EXPECT_EQ(record.Type, esCalRGB);
  ASSERT_NE(record.WhitePoint, nullptr);
  EXPECT_FLOAT_EQ(record.WhitePoint[2], 1.089f);
  ASSERT_NE(record.Gamma, nullptr);
  EXPECT_FLOAT_EQ(record.Gamma[1], 2.0f);
  EXPECT_EQ(record.BlackPoint, nullptr);
  EXPECT_EQ(record.Matrix, nullptr);

  // Handles count from zero, so the count itself is the first one out of range.
  EXPECT_EQ(pdf->GetColorSpaceObj(pdf->GetColorSpaceCount(), &record), Code(kValue, 140));
  EXPECT_EQ(pdf->GetColorSpaceObj(-1, &record), Code(kValue, 140));
  EXPECT_EQ(pdf->GetColorSpaceObj(rgb, nullptr), Code(kValue, 232));

  ASSERT_EQ(pdf->EndPage(), 0);
  // The renderers read the file from disk, so it must be closed before they run.
  ASSERT_EQ(pdf->CloseFile(), 0);
  std::string out;
  EXPECT_TRUE(QpdfCheck(path, &out)) << out;
  const Rgb want[] = {{255, 0, 0}, {0, 160, 0}, {20, 40, 200}};
  for (bool mupdf : {false, true}) {
    for (int i = 0; i < 3; ++i) {
      // Samples the centre of each square: square i starts at x = 50 + 100 * i and is 80 wide, so
      // its middle is 90 + 100 * i, and 600 + 40 gives y = 640.
      const Rgb got = Pixel(path, mupdf, 90 + 100 * i, 640);
      EXPECT_NEAR(got.r, want[i].r, 3) << (mupdf ? "mutool" : "pdftoppm") << " entry " << i;
      EXPECT_NEAR(got.g, want[i].g, 3) << (mupdf ? "mutool" : "pdftoppm") << " entry " << i;
      EXPECT_NEAR(got.b, want[i].b, 3) << (mupdf ? "mutool" : "pdftoppm") << " entry " << i;
    }
    // Full ink of the spot colour through its RGB alternate.
    const Rgb ink = Pixel(path, mupdf, 90, 440);
    EXPECT_NEAR(ink.r, 255, 6) << (mupdf ? "mutool" : "pdftoppm");
    EXPECT_NEAR(ink.g, 128, 6) << (mupdf ? "mutool" : "pdftoppm");
    EXPECT_NEAR(ink.b, 0, 6) << (mupdf ? "mutool" : "pdftoppm");
  }
}

} // namespace

}  // namespace indexed_colorspace_test
