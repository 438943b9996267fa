// Image records of imported images whose colour space is no device space:
// the samples are converted through the space (ICC-based, CalGray, CalRGB,
// Lab, Separation, DeviceN; indexed tables through their base) into the
// device colours the flags ask for, or the space's own family, and the
// record names the space object. Converted to RGB they equal the pixels
// pdfimages extracts from the source.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "../import_fixture.h"
#include "corpus_sample.h"
#include "run_tool.h"
#include "test_requirements.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/fonts/imported/imported_font_test_util.h"
#include "tarvoni/images/pdf_image.h"

namespace import_image_colors_test {

using namespace Tarvoni;
using impfont_test::BuildPdf;
using impfont_test::Stream;

namespace {

const char* const kSRGBProfile = "/usr/share/color/icc/sRGB.icc";

// Eight RGB-like pixels of three components, 4 x 2.
const std::string kThree = std::string("\x00\x00\x00\xFF\xFF\xFF\xFF\x00\x00\x00\xFF\x00"
                                       "\x20\x60\xA0\xC0\x80\x40\x80\x80\x80\x10\xE0\x70", 24);
// Eight pixels of two components.
const std::string kTwo = std::string("\x00\x00\xFF\x00\x00\xFF\xFF\xFF\x40\xC0\x80\x80\x20\x10\x90\xF0", 16);
// Eight samples of one component at 8 bits.
const std::string kOne = std::string("\x00\x20\x40\x60\x80\xA0\xC0\xFF", 8);
// Eight samples of one component at 4 bits.
const std::string kNibbles = std::string("\x01\x23\x8A\xCF", 4);
// Eight samples at 2 bits: 0 1 2 3 / 3 2 1 0.
const std::string kPairs = std::string("\x1B\xE4", 2);

struct TImage {
  const char* Name;
  std::string Dict;  // colour space and bits; size 4 x 2
  std::string Data;
};

// The images of the source page, drawn side by side in this order.
std::vector<TImage> Images(std::int32_t profileObject) {
  const std::string rgbFunction = "<< /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [0.9 0.1 0.2] /N 1 >>";
  return {
      {"ICC", "/ColorSpace [/ICCBased " + std::to_string(profileObject) + " 0 R] /BitsPerComponent 8", kThree},
      {"CalRGB",
       "/ColorSpace [/CalRGB << /WhitePoint [0.9505 1 1.089] /Gamma [2.2 2.2 2.2] /Matrix [0.4124 0.2126 "
       "0.0193 0.3576 0.7152 0.1192 0.1805 0.0722 0.9505] >>] /BitsPerComponent 8",
       kThree},
      {"CalGray", "/ColorSpace [/CalGray << /WhitePoint [0.9505 1 1.089] /Gamma 2.2 >>] /BitsPerComponent 4",
       kNibbles},
      {"Lab", "/ColorSpace [/Lab << /WhitePoint [0.9505 1 1.089] /Range [-128 127 -128 127] >>] /BitsPerComponent 8",
       kThree},
      {"Separation", "/ColorSpace [/Separation /Spot /DeviceRGB " + rgbFunction + "] /BitsPerComponent 8", kOne},
      {"DeviceN",
       "/ColorSpace [/DeviceN [/A /B] /DeviceRGB " + std::to_string(profileObject + 1) +
           " 0 R] /BitsPerComponent 8",
       kTwo},
      {"IndexedLab",
       "/ColorSpace [/Indexed [/Lab << /WhitePoint [0.9505 1 1.089] >>] 3 <FF8080 80FF80 4000C0 C0C000>] "
       "/BitsPerComponent 2",
       kPairs},
      {"SeparationDecode",
       "/ColorSpace [/Separation /Spot /DeviceRGB " + rgbFunction + "] /BitsPerComponent 8 /Decode [1 0]", kOne},
  };
}

// One page drawing every image; object 4 the content, images from 5 on,
// then the ICC profile and the DeviceN tint transform.
std::string SourceBytes() {
  const std::int32_t first = 5, count = static_cast<std::int32_t>(Images(0).size());
  const std::int32_t profile = first + count;
  std::string xobjects, content;
  std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"};
  for (std::int32_t i = 0; i < count; ++i) {
    xobjects += " /I" + std::to_string(i) + " " + std::to_string(first + i) + " 0 R";
    content += "q 20 0 0 10 " + std::to_string(i * 20) + " 0 cm /I" + std::to_string(i) + " Do Q ";
  }
  bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(count * 20) +
                   " 10] /Contents 4 0 R /Resources << /XObject <<" + xobjects + " >> >> >>");
  bodies.push_back(Stream("", content));
  for (const TImage& image : Images(profile))
    bodies.push_back(Stream("/Type /XObject /Subtype /Image /Width 4 /Height 2 " + image.Dict, image.Data));
  bodies.push_back(Stream("/N 3", engineobj_test::ReadFile(kSRGBProfile)));
  bodies.push_back(Stream("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1]",
                          "{ 1 exch sub exch 1 exch sub exch 1 }"));
  return BuildPdf(bodies);
}

// The RGB samples of a PPM or PGM file (gray samples tripled).
std::string NetpbmRGB(const std::string& path) {
  const std::string bytes = engineobj_test::ReadFile(path);
  std::size_t at = 0;
  for (int fields = 0; fields < 4 && at < bytes.size(); ++fields) {
    while (at < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[at]))) ++at;
    while (at < bytes.size() && !std::isspace(static_cast<unsigned char>(bytes[at]))) ++at;
  }
  const std::string samples = at < bytes.size() ? bytes.substr(at + 1) : std::string();
  if (bytes.compare(0, 2, "P5") != 0) return samples;
  std::string out;
  for (char c : samples) out.append(3, c);
  return out;
}

int MaxDifference(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return 256;
  int worst = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const int d = std::abs(static_cast<int>(static_cast<std::uint8_t>(a[i])) - static_cast<std::uint8_t>(b[i]));
    if (d > worst) worst = d;
  }
  return worst;
}

std::string Bytes(const std::string& data) {
  std::string out;
  for (char c : data) out += std::to_string(static_cast<std::uint8_t>(c)) + " ";
  return out;
}

class ImportImageColors : public import_fixture::ImportDocumentTest {
 protected:
  ImportImageColors() : ImportDocumentTest("import_image_colors_") {}

  // Record h read with the flags: its rows without padding.
  static std::string Rows(const TPDFImage& r) {
    std::string out;
    const std::int32_t bytes = (r.BitsPerPixel * r.Width + 7) / 8;
    for (std::int32_t y = 0; y < r.Height; ++y)
      out.append(static_cast<const char*>(r.Buffer) + static_cast<std::size_t>(y) * static_cast<std::size_t>(r.ScanLineLength),
                 static_cast<std::size_t>(bytes));
    return out;
  }
};

TEST_F(ImportImageColors, SamplesConvertThroughTheirSpaceAsPdfimagesExtractsThem) {
  const std::string source = Source("source.pdf", SourceBytes());
  ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  const std::string output = Create("output.pdf");
  ASSERT_GT(ImportPDFFile(pdf, 1, 1.0, 1.0), 0);
  const std::vector<TImage> images = Images(0);
  ASSERT_EQ(GetImageObjCount(pdf), static_cast<std::int32_t>(images.size()));

  const std::string extracted = Path("extracted");
  test_tools::RunTool("pdfimages '" + source + "' '" + extracted + "'");
  // The largest difference per sample from poppler's conversion, and why
  // the CIE-based spaces differ more.
  const struct {
    int Tolerance;
    const char* Reason;
  } kLimits[] = {
      {1, "the profile is sRGB, which both read as it is"},
      {10, "without a colour manager the engine's CalRGB takes the samples as RGB; poppler applies gamma and matrix"},
      {20, "without a colour manager the engine's CalGray takes the samples as gray; poppler applies the gamma "
           "(and tints the result by the white point)"},
      {11, "the engine's Lab conversion encodes RGB with a square root rather than the sRGB curve"},
      {1, "tint transform"},
      {1, "tint transform"},
      {11, "entries through the Lab base: the square root of the engine's Lab conversion"},
      {1, "tint transform, decode inverted"},
  };
  for (std::size_t i = 0; i < images.size(); ++i) {
    SCOPED_TRACE(images[i].Name);
    TPDFImage r{};
    ASSERT_EQ(GetImageObj(pdf, static_cast<std::uint32_t>(i), pfConvImagesToRGB, &r), 1);
    EXPECT_EQ(r.ColorSpace, esDeviceRGB);
    EXPECT_EQ(r.BitsPerPixel, 24);
    // The samples are RGB now; NumComponents stays the space's own count
    // (one index for the indexed image).
    static const std::int32_t kComponents[] = {3, 3, 1, 3, 1, 2, 1, 1};
    ASSERT_LT(i, sizeof(kComponents) / sizeof(kComponents[0]));
    EXPECT_EQ(r.NumComponents, kComponents[i]);
    EXPECT_EQ(r.ScanLineLength, 12);
    EXPECT_NE(r.ColorSpaceObj, nullptr);
    char file[16];
    std::snprintf(file, sizeof(file), "-%03zu.", i);
    const std::string path = extracted + file;
    const std::string expected = NetpbmRGB(engineobj_test::FileExists(path + "ppm") ? path + "ppm" : path + "pgm");
    ASSERT_EQ(expected.size(), 24u);
    EXPECT_LE(MaxDifference(Rows(r), expected), kLimits[i].Tolerance)
        << kLimits[i].Reason << "\n" << Bytes(Rows(r)) << "\n" << Bytes(expected);
  }
  Close(output);
  CloseImportFile(pdf);
}

// Without a forced target the samples take the space's own device family;
// sub-byte samples and decode arrays are spread over the whole range.
TEST_F(ImportImageColors, SamplesTakeTheSpaceFamilyWithoutFlags) {
  const std::string source = Source(
      "own.pdf",
      BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 60 10] /Contents 4 0 R "
                "/Resources << /XObject << /A 5 0 R /B 6 0 R /C 7 0 R >> >> >>",
                Stream("", "q 20 0 0 10 0 0 cm /A Do Q q 20 0 0 10 20 0 cm /B Do Q q 20 0 0 10 40 0 cm /C Do Q"),
                // 2-bit tints over gray: white to black in four steps.
                Stream("/Type /XObject /Subtype /Image /Width 4 /Height 2 /BitsPerComponent 2 "
                       "/ColorSpace [/Separation /Ink /DeviceGray << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >>]",
                       kPairs),
                // 1-bit tints with an inverting decode array over CMYK.
                Stream("/Type /XObject /Subtype /Image /Width 8 /Height 1 /BitsPerComponent 1 /Decode [1 0] "
                       "/ColorSpace [/Separation /Ink /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] "
                       "/C1 [0 1 0 0] /N 1 >>]",
                       std::string("\x0F", 1)),
                // An indexed space over a separation: CMYK entries.
                Stream("/Type /XObject /Subtype /Image /Width 2 /Height 1 /BitsPerComponent 8 "
                       "/ColorSpace [/Indexed [/Separation /Ink /DeviceCMYK << /FunctionType 2 /Domain [0 1] "
                       "/C0 [0 0 0 0] /C1 [0 0 0 1] /N 1 >>] 1 <00FF>]",
                       std::string("\x00\x01", 2))}));
  ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  const std::string output = Create("own_out.pdf");
  ASSERT_GT(ImportPDFFile(pdf, 1, 1.0, 1.0), 0);
  ASSERT_EQ(GetImageObjCount(pdf), 3);

  TPDFImage r{};
  ASSERT_EQ(GetImageObj(pdf, 0, 0, &r), 1);
  EXPECT_EQ(r.ColorSpace, esDeviceGray);
  EXPECT_EQ(r.BitsPerPixel, 8);
  EXPECT_NE(r.ColorSpaceObj, nullptr);
  EXPECT_EQ(Rows(r), std::string("\xFF\xAA\x55\x00\x00\x55\xAA\xFF", 8));

  ASSERT_EQ(GetImageObj(pdf, 1, 0, &r), 1);
  EXPECT_EQ(r.ColorSpace, esDeviceCMYK);
  EXPECT_EQ(r.BitsPerPixel, 32);
  EXPECT_EQ(r.Decode, nullptr);
  EXPECT_EQ(r.MinIsWhite, 0);
  const std::string rows = Rows(r);
  ASSERT_EQ(rows.size(), 32u);
  // Clear bits are full tint (magenta), set bits none.
  EXPECT_EQ(rows.substr(0, 4), std::string("\x00\xFF\x00\x00", 4));
  EXPECT_EQ(rows.substr(28, 4), std::string("\x00\x00\x00\x00", 4));

  ASSERT_EQ(GetImageObj(pdf, 2, 0, &r), 1);
  EXPECT_EQ(r.ColorSpace, esDeviceCMYK);
  EXPECT_NE(r.ColorSpaceObj, nullptr);
  ASSERT_NE(r.ColorTable, nullptr);
  ASSERT_EQ(r.ColorCount, 2);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.ColorTable), 8), std::string("\x00\x00\x00\x00\x00\x00\x00\xFF", 8));
  Close(output);
  CloseImportFile(pdf);
}

// A profile range whose first value is at or below -10000 marks the range
// as not set: samples spread over a decode array convert as in the same
// profile without a range.
TEST_F(ImportImageColors, AnIccRangeMarkedAsNotSetLeavesTheSamplesAlone) {
  const std::string profile = engineobj_test::ReadFile(kSRGBProfile);
  ASSERT_INSTALLED(!profile.empty(), "icc-profiles-free");
  const std::string image = "/Type /XObject /Subtype /Image /Width 4 /Height 2 /BitsPerComponent 8 /Decode [0 1 0 1 0 1] ";
  const std::string source = Source(
      "icc_unset_range.pdf",
      BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 40 10] /Contents 4 0 R "
                "/Resources << /XObject << /A 5 0 R /B 6 0 R >> >> >>",
                Stream("", "q 20 0 0 10 0 0 cm /A Do Q q 20 0 0 10 20 0 cm /B Do Q"),
                Stream(image + "/ColorSpace [/ICCBased 7 0 R]", kThree),
                Stream(image + "/ColorSpace [/ICCBased 8 0 R]", kThree),
                Stream("/N 3 /Range [-20000 20000 -20000 20000 -20000 20000]", profile), Stream("/N 3", profile)}));
  ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  const std::string output = Create("icc_unset_range_out.pdf");
  ASSERT_GT(ImportPDFFile(pdf, 1, 1.0, 1.0), 0);
  ASSERT_EQ(GetImageObjCount(pdf), 2);
  std::string rows[2];
  for (std::uint32_t i = 0; i < 2; ++i) {
    TPDFImage r{};
    ASSERT_EQ(GetImageObj(pdf, i, pfConvImagesToRGB, &r), 1);
    ASSERT_EQ(r.BitsPerPixel, 24);
    rows[i] = Rows(r);
  }
  EXPECT_EQ(rows[0], rows[1]) << Bytes(rows[0]) << "\n" << Bytes(rows[1]);
  EXPECT_LE(MaxDifference(rows[1], kThree), 1) << Bytes(rows[1]);
  Close(output);
  CloseImportFile(pdf);
}

// Corpus images read back through their records in RGB: each equals an
// image of the same size that pdfimages extracts from the source (PSNR of
// at least 40 dB), but for the files listed with their reason.
const std::map<std::string, const char*> kCorpusDifferences = {
    {"qpdf-image-streams-small.pdf",
     "DeviceCMYK images: records turn CMYK into RGB by the device formula, poppler by its own ink model"},
};

struct TExtracted {
  std::int32_t Width = 0, Height = 0;
  std::string RGB;
};

// The images pdfimages writes as PPM or PGM files (its list gives their
// sizes in the order of the files).
std::vector<TExtracted> Extract(const std::string& file, const std::string& stem) {
  std::vector<TExtracted> out;
  std::istringstream list(test_tools::RunTool("pdfimages -list '" + file + "' 2>/dev/null"));
  test_tools::RunTool("pdfimages '" + file + "' '" + stem + "' 2>/dev/null");
  std::string line;
  int index = -2;  // two header lines
  while (std::getline(list, line)) {
    if (index++ < 0) continue;
    std::istringstream fields(line);
    std::string page, number, type;
    TExtracted e;
    fields >> page >> number >> type >> e.Width >> e.Height;
    char name[32];
    std::snprintf(name, sizeof(name), "-%03d.", index - 1);
    for (const char* ext : {"ppm", "pgm"}) {
      const std::string path = stem + name + ext;
      if (!engineobj_test::FileExists(path)) continue;
      e.RGB = NetpbmRGB(path);
      std::remove(path.c_str());
    }
    std::remove((stem + name + "pbm").c_str());
    if (e.RGB.size() == static_cast<std::size_t>(e.Width) * static_cast<std::size_t>(e.Height) * 3) out.push_back(e);
  }
  return out;
}

double Psnr(const std::string& a, const std::string& b) {
  if (a.size() != b.size() || a.empty()) return 0;
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const double d = static_cast<std::uint8_t>(a[i]) - static_cast<std::uint8_t>(b[i]);
    sum += d * d;
  }
  return sum == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 * static_cast<double>(a.size()) / sum);
}

TEST_F(ImportImageColors, CorpusImagesReadBackAsPdfimagesExtractsThem) {
  std::vector<std::string> names;
  std::istringstream listing(test_tools::RunTool("ls '" + std::string(TARVONI_CORPUS_DIR) + "/pdf/valid' | grep '\\.pdf$'"));
  for (std::string name; std::getline(listing, name);) names.push_back(name);
  NEED_CORPUS(!names.empty());
  int compared = 0, equal = 0;
  for (const std::string& name : corpus_sample::Take(names)) {
    const std::string file = std::string(TARVONI_CORPUS_DIR) + "/pdf/valid/" + name;
    const std::vector<TExtracted> extracted = Extract(file, Path("corpus"));
    if (extracted.empty()) continue;
    std::unordered_set<std::string> exact;
    for (const TExtracted& e : extracted) exact.insert(e.RGB);
    IPDF* doc = NewPDF();
    if (OpenImportFileA(doc, file.c_str(), 0, "") == 0 && CreateNewPDFA(doc, nullptr) == 1 &&
        ImportPDFFile(doc, 1, 1.0, 1.0) > 0) {
      int fileCompared = 0, fileEqual = 0;
      for (std::int32_t h = 0; h < GetImageObjCount(doc); ++h) {
        // Stencil masks and other 1-bit gray images pdfimages writes as
        // bitmaps; data left encoded has no samples.
        TPDFImage r{};
        if (GetImageObj(doc, static_cast<std::uint32_t>(h), pfImageInfoOnly, &r) != 1 ||
            (r.BitsPerPixel == 1 && r.NumComponents == 1))
          continue;
        r = TPDFImage{};
        if (GetImageObj(doc, static_cast<std::uint32_t>(h), pfConvImagesToRGB, &r) != 1 || !r.Buffer || r.Filter != 0 ||
            r.BitsPerPixel != 24)
          continue;
        const std::string rows = Rows(r);
        if (exact.count(rows)) {
          ++fileCompared;
          ++fileEqual;
          continue;
        }
        double best = 0;
        bool sized = false;
        for (const TExtracted& e : extracted) {
          if (e.Width != r.Width || e.Height != r.Height) continue;
          sized = true;
          const double psnr = Psnr(rows, e.RGB);
          if (psnr > best) best = psnr;
        }
        if (!sized) continue;  // drawn by no page, or pdfimages wrote no colours
        ++fileCompared;
        if (best >= 40.0) ++fileEqual;
      }
      compared += fileCompared;
      equal += fileEqual;
      if (fileEqual < fileCompared && !kCorpusDifferences.count(name))
        ADD_FAILURE() << name << ": " << fileCompared - fileEqual << " of " << fileCompared << " images differ";
    }
    CloseImportFile(doc);
    DeletePDF(doc);
  }
  std::printf("%d of %d corpus images read back as pdfimages extracts them\n", equal, compared);
  EXPECT_GE(compared, corpus_sample::AtLeast(20));
}

} // namespace
} // namespace import_image_colors_test
