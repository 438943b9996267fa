// Image XObjects and inline images of imported pages, one page per colour
// space and mask kind, rendered by the engine and by mutool: the pictures
// must agree. Hostile image dictionaries render as placeholders with a
// message, never a crash.
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <zlib.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "imported_render.h"

namespace render_images_test {

using ReaderTest::TObject;

using imported_render::Bytes;
using imported_render::PopplerPage;
using imported_render::Ramp;
using imported_render::RenderImported;
using imported_render::Stream;

// The zlib-wrapped output of compress is the form /FlateDecode expects, so the result can serve
// directly as the body of a stream with that filter.
std::string Deflated(const std::string& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  // The size goes in as the room available, the worst case from compressBound, and comes back as
  // the length actually written.
  compress(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(data.data()),
           static_cast<uLong>(data.size()));
  // Cuts off the unused end of the worst-case buffer; otherwise its zero bytes would count as
  // stream data after the compressed samples.
  out.resize(size);
  return out;
}

// 8-bit samples as 16-bit ones (high byte, then a different low byte).
std::string Wide(const std::string& samples) {
  std::string s;
  // PDF stores 16-bit samples high byte first, so 0x80 becomes 0x80 0x5A. The low byte is the same
  // for every sample: a reader that took the wrong one of the two would draw a flat picture
  // instead of the ramp.
  for (char c : samples) s += c, s += static_cast<char>(0x5A);
  return s;
}

// One page to draw, turned into a file by BuildFile. The tables fill it by position, so the order
// of the fields matters, and trailing fields left out keep the defaults given here.
struct ImageCase {
  const char* name;
  std::string image;                 // object 5: the image XObject (or empty)
  std::vector<TObject> extra;        // objects 6 and up
  std::string content = "q 200 0 0 200 0 0 cm /Im0 Do Q";
  // mutool here is built without colour management: its Lab and DeviceN
  // images are crude, so poppler draws those; its CMYK is the plain
  // complement, ours the engine's device conversion (a known difference).
  bool poppler = false;
  // Lowest PSNR in decibels that still counts as agreement; higher means closer pictures. Only
  // device_cmyk lowers it, to 17.
  double min_psnr = 25.0;
};

// The name of each case becomes part of its file name and picture tag, so it must stay unique in
// this table. Where a case needs further objects, their numbers begin at 6, because BuildFile
// takes 1 to 5.
std::vector<ImageCase> Cases() {
  // With 8 x 8 samples the data length follows from the bit depth: 4-bit RGB needs 8 * 3 * 4 = 96
  // bits or 12 bytes a row, as much as a ramp 4 pixels wide with 3 components gives. A change of
  // size here means changing the ramps and mask bytes as well.
  const std::string box = "/Type /XObject /Subtype /Image /Width 8 /Height 8 ";
  // For inks a and b the stack goes from a b to a 0.5b b and ends as a, 0.5b, 1-b. Inks 0.2 and
  // 0.6 thus give the RGB values 0.2, 0.3 and 0.4.
  const std::string psTint = "{ dup 0.5 mul exch 1 exch sub }";  // 2 inks -> 3 RGB values
  // In indexed_rgb the byte 0x1B holds the 2-bit indices 0 1 2 3 and 0xE4 holds 3 2 1 0, so the
  // rows read red, green, blue, yellow and then the reverse. In a stencil a 0 bit paints: 0xF0
  // paints the right half of a row and 0x0F the left, and /Decode [1 0] swaps them. Images with a
  // mask or colour key are drawn over a filled page, so that the parts left out show that fill
  // instead of paper white.
  return {
      {"device_rgb", Stream(box + "/ColorSpace /DeviceRGB /BitsPerComponent 8", Ramp(8, 8, 3)), {}},
      {"device_rgb_flate", Stream(box + "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode",
                                  Deflated(Ramp(8, 8, 3))), {}},
      // A crypt filter asks for no step of its own: reading the data undid
      // it, and an Identity one stands for no encryption at all.
      {"device_rgb_identity_crypt",
       Stream(box + "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter [/Crypt /FlateDecode] "
                    "/DecodeParms [<< /Type /CryptFilterDecodeParms /Name /Identity >> null]",
              Deflated(Ramp(8, 8, 3))), {}},
      {"device_rgb_16bit", Stream(box + "/ColorSpace /DeviceRGB /BitsPerComponent 16", Wide(Ramp(8, 8, 3))), {}},
      // Device samples below 8 bits: the bytes of narrower ramps read as
      // 4-bit RGB and as 1-bit CMYK samples.
      {"device_rgb_4bit", Stream(box + "/ColorSpace /DeviceRGB /BitsPerComponent 4", Ramp(4, 8, 3)), {}},
      {"device_cmyk_1bit", Stream(box + "/ColorSpace /DeviceCMYK /BitsPerComponent 1", Ramp(2, 8, 2)), {}},
      // Only the second and third pairs differ from [0 1].
      {"device_rgb_decode", Stream(box + "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Decode [0 1 1 0 0.2 0.8]",
                                   Ramp(8, 8, 3)), {}},
      {"device_gray_decode", Stream(box + "/ColorSpace /DeviceGray /BitsPerComponent 8 /Decode [1 0]", Ramp(8, 8, 1)), {}},
      {"device_cmyk", Stream(box + "/ColorSpace /DeviceCMYK /BitsPerComponent 8", Ramp(8, 8, 4)), {},
       "q 200 0 0 200 0 0 cm /Im0 Do Q", false, 17.0},
      {"gray_4bit", Stream("/Type /XObject /Subtype /Image /Width 4 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 4",
                           Bytes({0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF})), {}},
      {"indexed_rgb", Stream("/Type /XObject /Subtype /Image /Width 4 /Height 2 /BitsPerComponent 2 "
                             "/ColorSpace [/Indexed /DeviceRGB 3 <FF000000FF000000FFFFFF00>]",
                             Bytes({0x1B, 0xE4})), {}},
      {"cal_rgb", Stream(box + "/ColorSpace [/CalRGB << /WhitePoint [0.9505 1 1.089] >>] /BitsPerComponent 8",
                         Ramp(8, 8, 3)), {}},
      {"cal_gray", Stream(box + "/ColorSpace [/CalGray << /WhitePoint [0.9505 1 1.089] >>] /BitsPerComponent 8",
                          Ramp(8, 8, 1)), {}},
      {"lab", Stream(box + "/ColorSpace [/Lab << /WhitePoint [0.9505 1 1.089] /Range [-100 100 -100 100] >>] "
                           "/BitsPerComponent 8", Ramp(8, 8, 3)), {}, "q 200 0 0 200 0 0 cm /Im0 Do Q", true},
      {"separation", Stream(box + "/ColorSpace [/Separation /Spot /DeviceCMYK << /FunctionType 2 /Domain [0 1] "
                                  "/C0 [0 0 0 0] /C1 [0 0.8 0.9 0] /N 1 >>] /BitsPerComponent 8", Ramp(8, 8, 1)), {}},
      {"devicen_postscript",
       Stream(box + "/ColorSpace [/DeviceN [/A /B] /DeviceRGB 6 0 R] /BitsPerComponent 8", Ramp(8, 8, 2)),
       {{6, Stream("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1]", psTint)}},
       "q 200 0 0 200 0 0 cm /Im0 Do Q", true},
      {"icc_alternate", Stream(box + "/ColorSpace [/ICCBased 6 0 R] /BitsPerComponent 8", Ramp(8, 8, 3)),
       {{6, Stream("/N 3 /Alternate /DeviceRGB", "not a profile")}}},
      {"image_mask", Stream(box + "/ImageMask true", Bytes({0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F})), {},
       "q 0.2 0.4 0.9 rg 200 0 0 200 0 0 cm /Im0 Do Q"},
      {"image_mask_decode", Stream(box + "/ImageMask true /Decode [1 0]",
                                   Bytes({0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F})), {},
       "q 1 0 0 rg 200 0 0 200 0 0 cm /Im0 Do Q"},
      {"color_key_mask", Stream(box + "/ColorSpace /DeviceGray /BitsPerComponent 8 /Mask [0 100]", Ramp(8, 8, 1)), {},
       "0 0 1 rg 0 0 200 200 re f q 200 0 0 200 0 0 cm /Im0 Do Q"},
      {"color_key_rgb", Stream(box + "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Mask [0 150 0 255 0 255]",
                               Ramp(8, 8, 3)), {}, "0 0 1 rg 0 0 200 200 re f q 200 0 0 200 0 0 cm /Im0 Do Q"},
      {"stencil_mask", Stream(box + "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Mask 6 0 R", Ramp(8, 8, 3)),
       {{6, Stream(box + "/ImageMask true", Bytes({0xFF, 0x81, 0x81, 0x81, 0x00, 0x00, 0x3C, 0x3C}))}},
       "0 1 0 rg 0 0 200 200 re f q 200 0 0 200 0 0 cm /Im0 Do Q"},
      {"soft_mask", Stream(box + "/ColorSpace /DeviceRGB /BitsPerComponent 8 /SMask 6 0 R", Ramp(8, 8, 3)),
       {{6, Stream(box + "/ColorSpace /DeviceGray /BitsPerComponent 8", Ramp(8, 8, 1))}},
       "0 0 0 rg 0 0 200 200 re f q 200 0 0 200 0 0 cm /Im0 Do Q"},
      // Pixels converted colour by colour keep their soft mask.
      {"decoded_soft_mask", Stream(box + "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Decode [1 0 0 1 0 1] /SMask 6 0 R",
                                   Ramp(8, 8, 3)),
       {{6, Stream(box + "/ColorSpace /DeviceGray /BitsPerComponent 8", Ramp(8, 8, 1))}},
       "0 0 1 rg 0 0 200 200 re f q 200 0 0 200 0 0 cm /Im0 Do Q"},
      {"lab_soft_mask", Stream(box + "/ColorSpace [/Lab << /WhitePoint [0.9505 1 1.089] /Range [-100 100 -100 100] >>] "
                                     "/BitsPerComponent 8 /SMask 6 0 R", Ramp(8, 8, 3)),
       {{6, Stream(box + "/ColorSpace /DeviceGray /BitsPerComponent 8", Ramp(8, 8, 1))}},
       "0 0 1 rg 0 0 200 200 re f q 200 0 0 200 0 0 cm /Im0 Do Q", true},
      // Mask samples of 2 and 4 bits are levels of the whole range.
      {"soft_mask_4bit", Stream(box + "/ColorSpace /DeviceRGB /BitsPerComponent 8 /SMask 6 0 R", Ramp(8, 8, 3)),
       {{6, Stream(box + "/ColorSpace /DeviceGray /BitsPerComponent 4", Ramp(4, 8, 1))}},
       "0 0 0 rg 0 0 200 200 re f q 200 0 0 200 0 0 cm /Im0 Do Q"},
      {"soft_mask_2bit", Stream(box + "/ColorSpace /DeviceRGB /BitsPerComponent 8 /SMask 6 0 R", Ramp(8, 8, 3)),
       {{6, Stream(box + "/ColorSpace /DeviceGray /BitsPerComponent 2", Ramp(2, 8, 1))}},
       "0 0 0 rg 0 0 200 200 re f q 200 0 0 200 0 0 cm /Im0 Do Q"},
      {"inline_rgb", "", {},
       "q 200 0 0 200 0 0 cm BI /W 8 /H 8 /CS /RGB /BPC 8 ID " + Ramp(8, 8, 3) + " EI Q"},
      {"inline_mask", "", {}, "q 0 0.5 0 rg 200 0 0 200 0 0 cm BI /W 8 /H 8 /IM true ID " +
                                  Bytes({0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F}) + " EI Q"},
  };
}

// Objects 1 to 4 are the catalog, page tree, page and content, 5 is the image and the extras
// follow. The page measures 200 x 200 points, which the pixel positions and widths checked in the
// tests below rely on.
std::string BuildFile(const ImageCase& c) {
  std::vector<TObject> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Resources << " +
              std::string(c.image.empty() ? "" : "/XObject << /Im0 5 0 R >> ") + ">> >>"},
      {4, Stream("", c.content)},
  };
  // An inline image lives in the content stream, so with no image string both object 5 and the
  // /XObject entry naming it are left out, and no reference points at a missing object.
  if (!c.image.empty()) objects.push_back({5, c.image});
  for (const TObject& e : c.extra) objects.push_back(e);
  return ReaderTest::MakePdf(objects);
}

// Each case is written once, checked by qpdf and then drawn at both resolutions by the engine and
// by the reference renderer the case selects. A file that qpdf rejects ends the whole test, while
// a picture that differs too much is reported and the remaining cases still run.
TEST(RenderImages, EachColourSpaceAndMaskAgreesWithMutool) {
  for (const ImageCase& c : Cases()) {
    const std::string file = engineobj_test::TmpPath(std::string("render_image_") + c.name + ".pdf");
    engineobj_test::WriteFile(file, BuildFile(c));
    ASSERT_TRUE(engineobj_test::QpdfCheck(file)) << c.name;
    // At 72 dpi a sample of an 8 x 8 image covers exactly 25 pixels each way. At 150 dpi it covers
    // about 52.08, so sample edges fall inside pixels and the scaling is compared too.
    for (int dpi : {72, 150}) {
      const std::string tag = std::string("render_image_") + c.name + "_" + std::to_string(dpi);
      std::string message;
      const render_compare::Picture ours = RenderImported(file, tag, dpi, &message);
      const rendered_page::Raster theirs =
          c.poppler ? PopplerPage(file, dpi) : render_compare::MutoolPage(file, 1, dpi);
      const double psnr = render_compare::PSNR(ours, theirs);
      // Printed for passing cases as well, so the distance to the limit can be read from the
      // output.
      std::printf("%-22s %3d dpi PSNR %6.2f\n", c.name, dpi, psnr);
      EXPECT_GE(psnr, c.min_psnr) << c.name << " at " << dpi << " dpi: " << message;
    }
  }
}

// The bad image is drawn through the default content, and two things are checked: the page still
// comes out at its full width, and the log contains the expected words. Those words are matched as
// a substring, so rewording a message in the engine can fail a case here.
TEST(RenderImages, HostileImagesRenderWithAMessage) {
  // No size is included because the sizes are part of what varies. The first image needs 1000 *
  // 1000 * 3 = 3000000 bytes and has 5. At 60000 x 60000 each side is moderate, but the RGB data
  // would take 10.8 billion bytes, more than 32 bits can count.
  const std::string box = "/Type /XObject /Subtype /Image ";
  // Each image and the words its message must contain.
  const std::vector<std::pair<std::string, std::string>> images = {
      {Stream(box + "/Width 1000 /Height 1000 /ColorSpace /DeviceRGB /BitsPerComponent 8", "short"), "ends before its last row"},
      {Stream(box + "/Width 2000000000 /Height 2000000000 /ColorSpace /DeviceRGB /BitsPerComponent 8", "x"),
       "no usable size"},
      {Stream(box + "/Width 60000 /Height 60000 /ColorSpace /DeviceRGB /BitsPerComponent 8", "x"), "too large"},
      {Stream(box + "/Width 8 /Height 8 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /NoSuchFilter", "x"),
       "filter"},
      {Stream(box + "/Width 8 /Height 8 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode", "not a jpeg"),
       "image"},
      {Stream(box + "/Width 8 /Height 8 /ColorSpace /DeviceRGB /BitsPerComponent 3", Ramp(8, 8, 3)), "bits per component"},
      {Stream(box + "/Width 8 /Height 8 /ColorSpace /Nonsense /BitsPerComponent 8", Ramp(8, 8, 3)), "colour space"},
      {Stream(box + "/Width 8 /Height 8 /ColorSpace [/Indexed /DeviceRGB 9999 <00>] /BitsPerComponent 8", Ramp(8, 8, 1)),
       "smaller than expected"},
      {Stream(box + "/Width -4 /Height 8 /ColorSpace /DeviceGray /BitsPerComponent 8", Ramp(8, 8, 1)), "no usable size"},
      {Stream(box + "/Width 8 /Height 8 /ColorSpace /DeviceGray /BitsPerComponent 8 /SMask 6 0 R", Ramp(8, 8, 1)),
       "image has no data"},
  };
  int n = 0;
  for (const auto& image : images) {
    // Object 6 is written into every file, but only the last image refers to it, as its soft mask.
    // Its stream is empty although it claims 99999 x 3 samples.
    ImageCase c{"hostile", image.first,
                {{6, Stream(box + "/Width 99999 /Height 3 /BitsPerComponent 8 /ColorSpace /DeviceGray", "")}}};
    const std::string file = engineobj_test::TmpPath("render_image_hostile_" + std::to_string(n) + ".pdf");
    engineobj_test::WriteFile(file, BuildFile(c));
    std::string log;
    const render_compare::Picture ours = RenderImported(file, "render_image_hostile_" + std::to_string(n), 72, &log);
    // At 72 dpi one point is one pixel, so the 200-point page must give 200 columns whatever
    // became of the image.
    EXPECT_EQ(ours.width, 200) << "case " << n;
    EXPECT_NE(log.find(image.second), std::string::npos) << "case " << n << ": " << log;
    ++n;
  }
}

// A JPEG of w x h pixels of one colour (1 or 3 components).
std::string SolidJpeg(int w, int h, const std::vector<unsigned char>& color) {
  // The number of entries in the colour selects the JPEG's colour space below: one means
  // grayscale, and any other count is treated as RGB, so it has to be 3.
  const int n = static_cast<int>(color.size());
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  // The error manager must be in place before jpeg_create_compress, which already reports its own
  // failures through it. The standard manager ends the process on a fatal error.
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  // A null pointer and zero size make jpeg_mem_dest allocate the buffer itself. Both variables
  // hold the final result only after jpeg_finish_compress.
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = static_cast<JDIMENSION>(w);
  c.image_height = static_cast<JDIMENSION>(h);
  c.input_components = n;
  c.in_color_space = n == 1 ? JCS_GRAYSCALE : JCS_RGB;
  // Chooses its defaults from in_color_space, so the input description has to be set before this
  // call, and the quality after it, or the defaults would overwrite it.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<unsigned char> row;
  // All rows are alike, so a single one is built and handed to the compressor for each scanline.
  for (int x = 0; x < w; ++x) row.insert(row.end(), color.begin(), color.end());
  // The library advances next_scanline as it accepts rows, which is what ends this loop.
  while (c.next_scanline < c.image_height) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::string data(reinterpret_cast<const char*>(out), size);
  // Destroying the compressor does not release the output buffer; it belongs to the caller and is
  // freed once its bytes have been copied.
  std::free(out);
  return data;
}

// JPEG data whose component count differs from the image's colour space is
// drawn in the colours of the data, and the log says the space was dropped.
TEST(RenderImages, JpegDataAgainstTheColourSpaceDrawsItsOwnColours) {
  struct TCase {
    const char* space;
    std::vector<unsigned char> jpeg;  // the one colour of the JPEG data
    bool dropped;                     // the space disagrees with the data
  };
  const std::string box = "/Type /XObject /Subtype /Image /Width 8 /Height 8 /BitsPerComponent 8 /Filter /DCTDecode ";
  // Both mismatches, gray data under an RGB space and RGB data under a gray one, are followed by
  // the two matching pairs, which must draw the same colours without the message.
  const std::vector<TCase> cases = {{"/DeviceRGB", {100}, true},
                                    {"/DeviceGray", {200, 40, 40}, true},
                                    {"/DeviceRGB", {200, 40, 40}, false},
                                    {"/DeviceGray", {100}, false}};
  int n = 0;
  for (const TCase& t : cases) {
    SCOPED_TRACE(std::string(t.space) + " over " + std::to_string(t.jpeg.size()) + " components");
    ImageCase c{"jpeg_space", Stream(box + "/ColorSpace " + t.space, SolidJpeg(8, 8, t.jpeg)), {}};
    const std::string tag = "render_image_jpeg_space_" + std::to_string(n++);
    const std::string file = engineobj_test::TmpPath(tag + ".pdf");
    engineobj_test::WriteFile(file, BuildFile(c));
    std::string log;
    const render_compare::Picture ours = RenderImported(file, tag, 72, &log);
    ASSERT_EQ(ours.width, 200);
    ASSERT_GE(ours.channels, 3);
    // Offset of the pixel in column 100 of row 100: pixel 20100 of a picture 200 wide, hence byte
    // 60300 with three channels.
    const std::size_t at = (100u * 200u + 100u) * static_cast<std::size_t>(ours.channels);
    // Gray data is expected in all three channels alike, so its single value is used for each k.
    // The tolerance of 4 leaves room for the loss of JPEG coding.
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(ours.data[at + k], t.jpeg[t.jpeg.size() == 1 ? 0 : k], 4) << "channel " << k;
    // Compares both ways: the message has to appear when the space is dropped and has to be absent
    // when it fits.
    EXPECT_EQ(log.find("Incompatible image and PDF color space!") != std::string::npos, t.dropped) << log;
  }
}

// An indexed space whose highest index lies beyond a byte stands for one of
// 256 entries, as the import writes it: the image is drawn from its table
// (black, then white), not as a placeholder.
TEST(RenderImages, IndexedHighestValueBeyondAByteDrawsFromTheTable) {
  // The unused entries are mid-gray, so a lookup that misses the first two entries shows up as 128
  // rather than as black or white.
  std::string table(256, '\x80');
  table[0] = '\x00';
  table[1] = '\xFF';
  ImageCase c{"indexed_hival_300",
              Stream("/Type /XObject /Subtype /Image /Width 2 /Height 1 /BitsPerComponent 8 "
                     "/ColorSpace [/Indexed /DeviceGray 300 6 0 R]",
                     Bytes({0, 1})),
              {{6, Stream("", table)}}};
  const std::string file = engineobj_test::TmpPath("render_image_indexed_hival_300.pdf");
  engineobj_test::WriteFile(file, BuildFile(c));
  ASSERT_TRUE(engineobj_test::QpdfCheck(file));
  std::string log;
  const render_compare::Picture ours = RenderImported(file, "render_image_indexed_hival_300", 72, &log);
  ASSERT_EQ(ours.width, 200) << log;
  // Reads the first channel only. The two samples are stretched over 200 pixels, so x 50 and x 150
  // lie in the middle of the black and the white half, away from the edge between them.
  auto gray = [&](int x, int y) { return ours.data[(static_cast<std::size_t>(y) * ours.width + x) * ours.channels]; };
  EXPECT_EQ(gray(50, 100), 0) << log;
  EXPECT_EQ(gray(150, 100), 255) << log;
}

// A Decode array of device samples is applied in 8-bit fixed point, as the
// device converters decode: the low end and the range as bytes (0.3 gives
// 77), sample 128 of that range 39 and sample 255 the top, 77.
TEST(RenderImages, DeviceDecodeArraysMapSamplesInBytes) {
  const std::string box = "/Type /XObject /Subtype /Image /Width 2 /Height 1 /BitsPerComponent 8 ";
  // The RGB case repeats the gray one in each channel, with the same samples and the same range,
  // so both share one set of expected values.
  const struct {
    const char* name;
    std::string image;
  } cases[] = {
      {"gray", Stream(box + "/ColorSpace /DeviceGray /Decode [0 0.3]", std::string("\x80\xFF", 2))},
      {"rgb", Stream(box + "/ColorSpace /DeviceRGB /Decode [0 0.3 0 0.3 0 0.3]",
                     std::string("\x80\x80\x80\xFF\xFF\xFF", 6))},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    ImageCase c{"decode", t.image, {}};
    const std::string tag = std::string("render_image_decode_") + t.name;
    const std::string file = engineobj_test::TmpPath(tag + ".pdf");
    engineobj_test::WriteFile(file, BuildFile(c));
    ASSERT_TRUE(engineobj_test::QpdfCheck(file));
    std::string log;
    const render_compare::Picture ours = RenderImported(file, tag, 72, &log);
    ASSERT_EQ(ours.width, 200) << log;
    ASSERT_GE(ours.channels, 3);
    const struct {
      std::size_t x;
      int want;
    } samples[] = {{50, 39}, {150, 77}};
    // The checks are exact because rounding is the point: 0.3 * 255 = 76.5 becomes 77 first, and
    // 128/255 of 77 is 38.65, which gives 39. Scaling with the unrounded 76.5 would give 38.4 and
    // so 38.
    for (const auto& p : samples) {
      const std::size_t at = (100u * 200u + p.x) * static_cast<std::size_t>(ours.channels);
      for (int k = 0; k < 3; ++k) EXPECT_EQ(ours.data[at + k], p.want) << "x " << p.x << " channel " << k;
    }
  }
}

} // namespace render_images_test
