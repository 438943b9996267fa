// Image objects: colour-key masks from the document's transparent colour,
// and the masks an insertion leaves behind when it fails.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "image/byte_source.h"
#include "insert_test_util.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/pdf_settings_types.h"
#include "tarvoni/images/pdf_image.h"
#include "test_requirements.h"

namespace image_object_test {

using namespace inserttest;

namespace {

// Object streams are turned off so that each dictionary appears as plain text, and the "-" sends
// the result to standard output, which makes it searchable as a string.
std::string Qdf(const std::string& pdf) { return Shell("qpdf --qdf --object-streams=disable '" + pdf + "' -"); }

TEST(ImageObject, TransparentColoursBecomeColourKeyRanges) {
  // A colour key holds a lowest and a highest value for each component. For 0x00FF00 only the
  // green pair spans a range, 252 to 255. For CMYK the lowest byte is the last ink, so 0x000000FF
  // gives 255 255 at the end and 0 to 3 for the other three inks.
  struct Case {
    std::int32_t colorSpace;  // the document's fill colour space
    std::uint32_t transparent;
    std::uint32_t flags;
    const char* mask;
  } cases[] = {
      {0, 0x00FF00, 0, "/Mask [\n    0\n    0\n    252\n    255\n    0\n    0\n  ]"},
      {1, 0x000000FF, Tarvoni::rifCMYKData, "/Mask [\n    0\n    3\n    0\n    3\n    0\n    3\n    255\n    255\n  ]"},
  };
  for (const Case& c : cases) {
    PageDocument doc("colour_key_" + std::to_string(c.colorSpace) + ".pdf");
    ASSERT_TRUE(doc.Begin(8, 8));
    // Filter 0 is Flate, which keeps the sample values exact; a lossy filter could move samples
    // into or out of the key ranges.
    Tarvoni::SetCompressionFilter(doc.pdf, 0);
    ASSERT_EQ(Tarvoni::SetFillColorSpace(doc.pdf, c.colorSpace), 1);
    ASSERT_EQ(Tarvoni::SetUseTransparency(doc.pdf, true), 1);
    ASSERT_EQ(Tarvoni::SetTransparentColor(doc.pdf, c.transparent), 1);
    // The 256 bytes fill 8 rows of 8 pixels at 32 bits; the 24-bit case reads only 8 x 24 = 192 of
    // them. The value 0x40 lies outside both keys, so the mask has to come from the setting and
    // not from matching pixels.
    std::vector<std::uint8_t> rows(8 * 4 * 8, 0x40);
    const std::uint8_t bpp = c.flags ? 32 : 24;
    ASSERT_GE(Tarvoni::InsertRawImage(doc.pdf, rows.data(), bpp, static_cast<std::uint16_t>(c.flags | Tarvoni::rifByteAligned),
                                      8, 8, 0, 0, 0, 0),
              0)
        << doc.Error();
    ASSERT_TRUE(doc.Close()) << doc.Error();
    std::string out;
    EXPECT_TRUE(QpdfCheck(doc.path, &out)) << out;
    // The expected text follows the QDF layout, with one array element per line, so its line
    // breaks and indents are part of the match.
    EXPECT_NE(Qdf(doc.path).find(c.mask), std::string::npos) << c.colorSpace << "\n" << Qdf(doc.path);
  }
}

// A created image names a colour space of the document before its mask,
// its metadata before a device colour space.
TEST(ImageObject, CreatedDictionariesKeepTheirKeyOrder) {
  // The key needs two values per component: two for the single tint of a separation, six for RGB.
  // A string in the order list that spans several keys also demands that they touch.
  struct Case {
    const char* name;
    bool separation;
    std::vector<std::int32_t> key;
    std::vector<const char*> order;  // keys as they follow each other
  } cases[] = {
      {"separation", true, {0, 10}, {"/BitsPerComponent 8/ColorSpace ", "/Mask[0 10]", "/Filter/FlateDecode"}},
      {"rgb", false, {0, 10, 0, 10, 0, 10}, {"/Mask[0 10 0 10 0 10]/Metadata ", "/BitsPerComponent 8/ColorSpace/DeviceRGB"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageDocument doc(std::string("key_order_") + c.name + ".pdf");
    ASSERT_TRUE(doc.Begin(8, 8));
    Tarvoni::SetCompressionFilter(doc.pdf, 0);
    const std::int32_t components = c.separation ? 1 : 3;
    // The buffer is sized for RGB, 8 x 8 x 3 = 192 bytes. The separation case has a stride of 8
    // and so uses the first 64.
    const std::vector<std::uint8_t> rows(8 * 8 * 3, 0x40);
    Tarvoni::TPDFRawImage r{};
    r.StructSize = sizeof(r);
    r.Buffer = rows.data();
    r.BufSize = static_cast<std::uint32_t>(rows.size());
    r.BitsPerComponent = 8;
    r.NumComponents = components;
    r.CS = c.separation ? Tarvoni::esSeparation : Tarvoni::esDeviceRGB;
    r.CSHandle = c.separation ? Tarvoni::CreateSeparationCS(doc.pdf, "Plum", Tarvoni::esDeviceCMYK, -1, 0x00FF0000u) : -1;
    r.Width = r.Height = 8;
    r.Stride = 8 * components;
    const std::int32_t image = Tarvoni::InsertRawImageEx(doc.pdf, 0, 0, 8, 8, &r);
    ASSERT_GE(image, 0) << doc.Error();
    // The mask, and below it the metadata, are attached after the insertion but before the close,
    // so the dictionary written at the close has to include them.
    ASSERT_EQ(Tarvoni::SetColorMask(doc.pdf, static_cast<std::uint32_t>(image), c.key.data(),
                                    static_cast<std::uint32_t>(c.key.size())),
              1)
        << doc.Error();
    if (!c.separation) {
      const std::string xmp = "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'/>"
                              "<?xpacket end='w'?>";
      // This API function reports success as 1, whereas the engine's own SetMetadata member
      // returns 0.
      ASSERT_EQ(Tarvoni::SetMetadata(doc.pdf, Tarvoni::mdoImage, image, xmp.data(), static_cast<std::uint32_t>(xmp.size())),
                1)
          << doc.Error();
    }
    ASSERT_TRUE(doc.Close()) << doc.Error();
    std::string out;
    EXPECT_TRUE(QpdfCheck(doc.path, &out)) << out;
    // The file's raw bytes are searched here, because qpdf would write the dictionary again with
    // its own spacing and key order.
    const auto bytes = imgtest::ReadFile(doc.path);
    const std::string file(bytes.begin(), bytes.end());
    const std::size_t at = file.find("/Subtype/Image/Width 8/Height 8");
    ASSERT_NE(at, std::string::npos);
    // The slice ends at the stream keyword, so keys of later objects cannot satisfy the search.
    const std::string dict = file.substr(at, file.find("stream", at) - at);
    std::size_t last = 0;
    // Each search starts at the beginning of the dictionary, and its position may not lie before
    // the previous one; a key that exists but comes too early therefore fails on the order, not as
    // missing.
    for (const char* key : c.order) {
      const std::size_t found = dict.find(key);
      ASSERT_NE(found, std::string::npos) << key << " in " << dict;
      EXPECT_GE(found, last) << key << " in " << dict;
      last = found;
    }
  }
}

// A soft mask is made while the file is read, before the storing step can
// fail: the image and its mask leave the list together.
TEST(ImageObject, AFailedInsertionTakesItsSoftMaskWithIt) {
  const std::string file = imgtest::CorpusDir() + "/images/png/pngsuite/basn6a08.png";
  NEED_CORPUS(FileExists(file));
  const auto bytes = imgtest::ReadFile(file);
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  auto& engine = *static_cast<Tarvoni::CPDF*>(pdf);
  Tarvoni::CPDFImageList& list = engine.Images();
  const Tarvoni::TImageSettings settings = engine.ImageSettings();
  auto* image = new Tarvoni::CPDFImage(0, engine, nullptr, &settings);
  // The test never deletes the image itself; from here on it is left to the list.
  ASSERT_TRUE(list.Add(image));
  DOCDRV::CByteSource source(bytes.data(), bytes.size());
  // Kind 5 (Lab) is refused after the alpha channel became a soft mask.
  EXPECT_LT(image->InsertFromStream(nullptr, source, 1, -1, -1, 150, 5, nullptr), 0);
  // The failed call removes nothing by itself: the image stays at index 0 and its mask at index 1.
  EXPECT_EQ(list.Count(), 2);
  ASSERT_NE(image->SoftMask, nullptr);
  EXPECT_EQ(list.At(1), image->SoftMask);
  // Cutting the list back to its length before the insertion drops both entries.
  list.TruncateTo(0);
  EXPECT_EQ(list.Count(), 0);
  Tarvoni::DeletePDF(pdf);
}

// A gray JPEG keeps the colour space it is inserted with, as a gray PNG
// does: the device spaces store it as a gray image, a space whose images
// cannot be stored yet (Separation) refuses it instead of silently writing
// DeviceGray.
TEST(ImageObject, GrayJPEGKeepsTheCallersColourSpace) {
  std::string pgm = "P5\n16 8\n255\n";
  // The values run from 0 to 254 in steps of two, so they fit a byte. Both files are made from
  // this one source and differ only in their coding.
  for (int i = 0; i < 16 * 8; ++i) pgm += static_cast<char>(i * 2);
  const std::string source = Tmp("gray_kind.pgm"), jpg = Tmp("gray_kind.jpg"), png = Tmp("gray_kind.png");
  imgtest::WriteFile(source, std::vector<std::uint8_t>(pgm.begin(), pgm.end()));
  Shell("pnmtojpeg '" + source + "' > '" + jpg + "'");
  Shell("pnmtopng '" + source + "' > '" + png + "'");
  struct Case {
    const std::string* file;
    std::int32_t kind;
    bool stored;
  } cases[] = {{&jpg, 0, true}, {&jpg, 1, true}, {&jpg, 2, true}, {&jpg, 9, false}, {&png, 9, false}};
  for (const Case& c : cases) {
    const auto bytes = imgtest::ReadFile(*c.file);
    // The shell redirection creates the output file even when the converter fails, so its size is
    // checked rather than its existence.
    ASSERT_GT(bytes.size(), 8u) << *c.file;
    // A fresh document for each case keeps a refused image from affecting the next one.
    Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
    auto& engine = *static_cast<Tarvoni::CPDF*>(pdf);
    const Tarvoni::TImageSettings settings = engine.ImageSettings();
    auto* image = new Tarvoni::CPDFImage(0, engine, nullptr, &settings);
    ASSERT_TRUE(engine.Images().Add(image));
    DOCDRV::CByteSource stream(bytes.data(), bytes.size());
    const std::int32_t rc = image->InsertFromStream(nullptr, stream, 1, -1, -1, 0, c.kind, nullptr);
    EXPECT_EQ(rc >= 0, c.stored) << *c.file << " kind " << c.kind << ": " << rc;
    if (rc >= 0) {
      // This holds for kinds 1 and 2 as well: the chosen device space does not turn the gray
      // samples into several components.
      EXPECT_TRUE(image->IsGrayImage());
    }
    Tarvoni::DeletePDF(pdf);
  }
}

} // namespace

}  // namespace image_object_test

namespace image_object_test {

// A PGX file (the JPEG 2000 reference software's gray format) inserts as
// an 8-bit gray image with its samples.
TEST(ImageObject, PgxFilesInsertAsGrayImages) {
  // The header gives big-endian order, unsigned samples, 8 bits, width 4 and height 3, so exactly
  // 12 sample bytes must follow.
  std::string pgx = "PG ML + 8 4 3\n";
  const std::uint8_t samples[12] = {0, 32, 64, 96, 128, 160, 192, 224, 255, 10, 20, 30};
  // The length is passed explicitly because the first sample is 0, which would end a C string at
  // once.
  pgx.append(reinterpret_cast<const char*>(samples), sizeof(samples));
  const std::string source = Tmp("gray.pgx");
  imgtest::WriteFile(source, std::vector<std::uint8_t>(pgx.begin(), pgx.end()));
  PageDocument doc("pgx_image.pdf");
  ASSERT_TRUE(doc.Begin(100, 100));
  ASSERT_EQ(Tarvoni::SetCompressionFilter(doc.pdf, 0), 1);  // Flate keeps the samples
  ASSERT_GE(Tarvoni::InsertImageExA(doc.pdf, 0, 0, 40, 30, source.c_str(), 1), 0) << doc.Error();
  ASSERT_TRUE(doc.Close()) << doc.Error();
  std::string check;
  EXPECT_TRUE(QpdfCheck(doc.path, &check)) << check;
  // The first two lines of the listing are headings. The fields kept are width, height, colour,
  // components and bits: the image stays 4 x 3 although it is drawn at 40 x 30 points.
  EXPECT_EQ(Shell("pdfimages -list '" + doc.path + "' | awk 'NR > 2 { print $4, $5, $6, $7, $8 }'"),
            "4 3 gray 1 8\n");
  Shell("pdfimages -png '" + doc.path + "' '" + Tmp("pgx_extracted") + "'");
  // The last 12 bytes of the PNM output are the samples without the header. The tr call squeezes
  // blanks and the line end into single spaces, hence the space at both ends of the expected text.
  const std::string values =
      Shell("pngtopnm '" + Tmp("pgx_extracted") + "-000.png' | tail -c 12 | od -An -v -tu1 | tr -s ' \\n' ' '");
  EXPECT_EQ(values, " 0 32 64 96 128 160 192 224 255 10 20 30 ");
}

} // namespace image_object_test
