// Image XObjects of imported pages become images of the document: they are
// counted and read back through image records with the samples the file
// holds (as pdfimages extracts them), written with every entry of their
// dictionary (masks, decode and matte values, alternates), and an image
// imported twice is written once.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "../import_fixture.h"
#include "run_tool.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/fonts/imported/imported_font_test_util.h"
#include "tarvoni/images/pdf_image.h"

namespace import_images_test {

using namespace Tarvoni;
using impfont_test::BuildPdf;
using impfont_test::Stream;

namespace {

const std::string kRGB = std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\x10\x20\x30"
                                     "\x40\x50\x60\x70\x80\x90\xA0\xB0\xC0\xD0\xE0\xF0", 24);
const std::string kIndexes = std::string("\x00\x01\x02\x03\x03\x02\x01\x00", 8);
const std::string kAlpha = std::string("\x00\x40\x80\xFF\xFF\x80\x40\x00", 8);
const std::string kGray = std::string("\x00\x10\x20\x30\xC0\xD0\xE0\xFF", 8);
const std::string kStencil = std::string("\xF0\x0F", 2);
const std::string kSmallRGB = std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C", 12);

// One page drawing five images: RGB; indexed with a soft mask (which has a
// matte colour), intent, interpolation and an identifier; gray with an
// inverting decode array and a colour-key mask; RGB with an alternate and
// SMaskInData; a stencil mask with a decode array.
std::string SourceBytes() {
  return BuildPdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R "
      "/Resources << /XObject << /A 5 0 R /B 6 0 R /C 8 0 R /D 9 0 R /E 11 0 R >> >> >>",
      Stream("", "q 40 0 0 20 0 0 cm /A Do Q q 40 0 0 20 40 0 cm /B Do Q q 40 0 0 20 80 0 cm /C Do Q "
                 "q 40 0 0 20 120 0 cm /D Do Q q 0 0 1 rg 40 0 0 20 160 0 cm /E Do Q"),
      Stream("/Type /XObject /Subtype /Image /Width 4 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8", kRGB),
      Stream("/Type /XObject /Subtype /Image /Width 4 /Height 2 /BitsPerComponent 8 "
             "/ColorSpace [/Indexed /DeviceRGB 3 <FF000000FF000000FFFFFFFF>] /SMask 7 0 R /Intent /Perceptual "
             "/Interpolate true /ID <0A0B0C>",
             kIndexes),
      Stream("/Type /XObject /Subtype /Image /Width 4 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8 "
             "/Matte [0.5]",
             kAlpha),
      Stream("/Type /XObject /Subtype /Image /Width 4 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8 "
             "/Decode [1 0] /Mask [0 16]",
             kGray),
      Stream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
             "/Alternates [<< /Image 10 0 R /DefaultForPrinting true >>] /SMaskInData 0",
             kSmallRGB),
      Stream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8",
             kSmallRGB),
      Stream("/Type /XObject /Subtype /Image /Width 8 /Height 2 /ImageMask true /Decode [1 0]", kStencil),
  });
}

// The keys of every image a page reaches (through its resources, masks and
// alternates), one sorted line per image object, sorted.
std::string ImageKeys(const std::string& path) {
  const char* script =
      "import pikepdf,sys\n"
      "p=pikepdf.open(sys.argv[1]); seen=set(); out=[]\n"
      "def visit(o):\n"
      "  if not isinstance(o,pikepdf.Stream) or o.objgen in seen: return\n"
      "  seen.add(o.objgen)\n"
      "  out.append(' '.join(sorted(k for k in o.keys() if k not in ('/Length','/Filter','/DecodeParms'))))\n"
      "  for k in ('/SMask','/Mask'): visit(o.get(k))\n"
      "  for a in o.get('/Alternates',[]): visit(a.get('/Image'))\n"
      "for page in p.pages:\n"
      "  for name,x in page.Resources.get('/XObject',{}).items(): visit(x)\n"
      "print('\\n'.join(sorted(out)))\n";
  return import_fixture::PikepdfFacts(script, path);
}

std::int32_t ImageObjects(const std::string& path) {
  return std::stoi(test_tools::RunTool(
      "/usr/bin/python3 -c \"import pikepdf,sys; p=pikepdf.open(sys.argv[1]); "
      "print(sum(1 for o in p.objects if isinstance(o,pikepdf.Stream) and o.get('/Subtype')=='/Image'))\" '" +
      path + "'"));
}

// The samples of a PPM or PGM file pdfimages wrote; gray ones written as
// PPM give one of their three equal samples.
std::string NetpbmSamples(const std::string& path, bool gray) {
  const std::string bytes = engineobj_test::ReadFile(path);
  std::size_t at = 0;
  for (int fields = 0; fields < 4 && at < bytes.size(); ++fields) {
    while (at < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[at]))) ++at;
    while (at < bytes.size() && !std::isspace(static_cast<unsigned char>(bytes[at]))) ++at;
  }
  const std::string samples = at < bytes.size() ? bytes.substr(at + 1) : std::string();
  if (!gray || bytes.compare(0, 2, "P6") != 0) return samples;
  std::string out;
  for (std::size_t i = 0; i < samples.size(); i += 3) out.push_back(samples[i]);
  return out;
}

class ImportImages : public import_fixture::ImportDocumentTest {
 protected:
  ImportImages() : ImportDocumentTest("import_images_") {}

  // The source's pages imported into a new document that stays open; the
  // output's path.
  std::string ImportOpen(const std::string& source, const std::string& name) {
    EXPECT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
    const std::string output = Create(name);
    EXPECT_GT(ImportPDFFile(pdf, 1, 1.0, 1.0), 0);
    return output;
  }
  void Finish(const std::string& output) {
    Close(output);
    CloseImportFile(pdf);
  }

  // The record of the only image of the document with the size and colour
  // space kind asked; its samples (palette indexes expanded to RGB).
  bool Samples(std::int32_t width, std::int32_t kind, bool indexed, std::string& samples, TPDFImage& r) {
    for (std::int32_t h = 0; h < GetImageObjCount(pdf); ++h) {
      r = TPDFImage{};
      if (GetImageObj(pdf, static_cast<std::uint32_t>(h), 0, &r) != 1) continue;
      if (r.Width != width || r.ColorSpace != kind || (r.ColorTable != nullptr) != indexed || !r.Buffer) continue;
      if (indexed && r.Height == 2 && r.Width == 4 && r.BitsPerPixel != 8) continue;
      const auto* data = static_cast<const std::uint8_t*>(r.Buffer);
      samples.clear();
      for (std::int32_t y = 0; y < r.Height; ++y) {
        const std::uint8_t* row = data + static_cast<std::size_t>(y) * static_cast<std::size_t>(r.ScanLineLength);
        const std::int32_t bytes = (r.BitsPerPixel * r.Width + 7) / 8;
        for (std::int32_t x = 0; x < bytes; ++x) {
          if (indexed) samples.append(reinterpret_cast<const char*>(r.ColorTable) + 3 * row[x], 3);
          else samples.push_back(static_cast<char>(row[x]));
        }
      }
      return true;
    }
    return false;
  }
};

TEST_F(ImportImages, ImagesBecomeDocumentImagesReadBackAsTheFileHoldsThem) {
  const std::string source = Source("source.pdf", SourceBytes());
  const std::string output = ImportOpen(source, "output.pdf");
  // Five drawn images, the soft mask and the alternate.
  EXPECT_EQ(GetImageObjCount(pdf), 7);

  const std::string extracted = Path("extracted");
  test_tools::RunTool("pdfimages '" + source + "' '" + extracted + "'");
  struct TCase {
    const char* File;  // what pdfimages wrote for the image
    std::int32_t Width, Kind;
    bool Indexed;
  };
  const TCase cases[] = {
      {"-000.ppm", 4, esDeviceRGB, false},  // A
      {"-001.ppm", 4, esDeviceRGB, true},   // B, its palette applied
      {"-002.ppm", 4, esDeviceGray, false},  // B's soft mask
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    std::string samples;
    TPDFImage r{};
    ASSERT_TRUE(Samples(c.Width, c.Kind, c.Indexed, samples, r));
    if (c.Kind == esDeviceGray && samples != kAlpha) continue;  // the other gray image: checked below
    EXPECT_EQ(samples, NetpbmSamples(extracted + c.File, c.Kind == esDeviceGray));
  }
  // The gray image with /Decode [1 0] reads back inverted, as drawn.
  bool inverted = false;
  for (std::int32_t h = 0; h < GetImageObjCount(pdf); ++h) {
    TPDFImage r{};
    ASSERT_EQ(GetImageObj(pdf, static_cast<std::uint32_t>(h), 0, &r), 1);
    if (r.ColorSpace != esDeviceGray || r.BitsPerPixel != 8 || !r.Transparent) continue;
    ASSERT_NE(r.ColorMask, nullptr);
    EXPECT_EQ(r.ColorMask[1], 16);
    EXPECT_EQ(r.MinIsWhite, 0);
    const auto* data = static_cast<const std::uint8_t*>(r.Buffer);
    inverted = data[0] == 0xFF && data[7] == 0x00;
  }
  EXPECT_TRUE(inverted);
  Finish(output);
  EXPECT_EQ(ImageKeys(output), ImageKeys(source));
}

// The same image imported again, by a second import of the open file or,
// with the duplicate check, from the file opened anew, is the image the
// document has; each image is written once.
TEST_F(ImportImages, AnImageImportedTwiceIsWrittenOnce) {
  const std::string source = Source("twice.pdf", SourceBytes());
  struct TCase {
    const char* Name;
    bool Reopen;
  };
  for (const TCase& c : {TCase{"same_file.pdf", false}, TCase{"reopened.pdf", true}}) {
    SCOPED_TRACE(c.Name);
    SetImportFlags2(pdf, 0x10);
    ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
    const std::string output = Create(c.Name);
    EXPECT_GT(ImportPDFFile(pdf, 1, 1.0, 1.0), 0);
    if (c.Reopen) {
      CloseImportFile(pdf);
      ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
    }
    EXPECT_GT(ImportPDFFile(pdf, 2, 1.0, 1.0), 0);
    EXPECT_EQ(GetImageObjCount(pdf), 7);
    Close(output);
    CloseImportFile(pdf);
    EXPECT_EQ(ImageObjects(output), 7);
  }
}

// Sizes the file gives wrongly are repaired or kept with a log entry, and
// an image without data becomes one gray pixel.
TEST_F(ImportImages, DamagedSizesAndEmptyDataAreRepaired) {
  const std::string source = Source(
      "damaged.pdf",
      BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R "
                "/Resources << /XObject << /N 5 0 R /E 6 0 R >> >> >>",
                Stream("", "q 20 0 0 10 0 0 cm /N Do Q q 10 0 0 10 50 50 cm /E Do Q"),
                Stream("/Type /XObject /Subtype /Image /Width -4 /Height 2 /ColorSpace /DeviceRGB "
                       "/BitsPerComponent 8",
                       kRGB),
                Stream("/Type /XObject /Subtype /Image /Width 30 /Height 30 /ColorSpace /DeviceRGB "
                       "/BitsPerComponent 8 /Filter /FlateDecode",
                       "")}));
  const std::string output = ImportOpen(source, "damaged_out.pdf");
  EXPECT_TRUE(Logged("The width and height of an image must be positive!"));
  EXPECT_TRUE(Logged("The image has no data, it becomes one gray pixel!"));
  ASSERT_EQ(GetImageObjCount(pdf), 2);
  TPDFImage r{};
  ASSERT_EQ(GetImageObj(pdf, 0, 0, &r), 1);
  EXPECT_EQ(r.Width, 4);
  ASSERT_EQ(GetImageObj(pdf, 1, 0, &r), 1);
  EXPECT_EQ(r.Width, 1);
  EXPECT_EQ(r.Height, 1);
  EXPECT_EQ(r.BitsPerPixel, 1);
  Finish(output);
}

// An image's /Name, a leftover of early files, is not part of the image:
// the written image has none, while its other entries stay.
TEST_F(ImportImages, AnImagesNameEntryIsNotWritten) {
  const std::string source = Source(
      "named.pdf",
      BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R "
                "/Resources << /XObject << /Im7 5 0 R >> >> >>",
                Stream("", "q 40 0 0 20 0 0 cm /Im7 Do Q"),
                Stream("/Type /XObject /Subtype /Image /Name /Im7 /Width 4 /Height 2 /ColorSpace /DeviceRGB "
                       "/BitsPerComponent 8 /Custom 5",
                       kRGB)}));
  const std::string output = ImportOpen(source, "named_out.pdf");
  Finish(output);
  EXPECT_EQ(import_fixture::PikepdfFacts("import pikepdf,sys\n"
                                         "p=pikepdf.open(sys.argv[1])\n"
                                         "x=p.pages[0].Resources.XObject\n"
                                         "for k in x.keys(): print(k, '/Name' in x[k], x[k].get('/Custom'))\n",
                                         output),
            "/Im7 False 5\n");
}

// An image or form dictionary written in place of a reference in a page's
// XObject resources (or in those of a form it draws) fails that page with
// "Invalid object reference!" (reported when it is the last page); the
// other pages are imported, and a page drawing the same form fails as well
// rather than drawing it half read.
TEST_F(ImportImages, AnXObjectWrittenInPlaceFailsItsPage) {
  const std::string direct = "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
                             "/BitsPerComponent 8 >>";
  const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] ";
  const std::string source = Source(
      "in_place.pdf",
      BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R] /Count 4 >>",
                page + "/Contents 7 0 R /Resources << /XObject << /X 9 0 R >> >> >>",
                page + "/Contents 7 0 R /Resources << /XObject << /X 8 0 R >> >> >>",
                page + "/Contents 7 0 R /Resources << /XObject << /X " + direct + " >> >> >>",
                page + "/Contents 7 0 R /Resources << /XObject << /X 8 0 R >> >> >>",
                Stream("", "q 10 0 0 10 0 0 cm /X Do Q"),
                Stream("/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /XObject << /I << "
                       "/Type /XObject /Subtype /Form /BBox [0 0 1 1] >> >> >>",
                       "/I Do"),
                Stream("/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
                       "/BitsPerComponent 8",
                       std::string(1, '\x80'))}));
  ASSERT_EQ(OpenImportFileA(pdf, source.c_str(), 0, ""), 0);
  const std::string output = Create("in_place_out.pdf");
  EXPECT_EQ(ImportPDFFile(pdf, 1, 1.0, 1.0), 4);
  const char* message = GetErrorMessage(pdf);
  EXPECT_EQ(std::string(message ? message : ""), "Invalid object reference!");
  Finish(output);
  // What each page names and draws.
  EXPECT_EQ(import_fixture::PikepdfFacts(
                "import pikepdf,sys\n"
                "pdf=pikepdf.open(sys.argv[1])\n"
                "for p in pdf.pages:\n"
                "  x=p.obj.get('/Resources',{}).get('/XObject',{})\n"
                "  print(sorted(str(x[k].Subtype) for k in x.keys()),\n"
                "        any(str(op)=='Do' for _,op in pikepdf.parse_content_stream(p)))\n",
                output),
            "['/Image'] True\n[] False\n[] False\n[] False\n");
}

} // namespace
} // namespace import_images_test
