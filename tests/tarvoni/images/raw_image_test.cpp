// Raw pixel rows, masks and downscaling through the flat entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "insert_test_util.h"
#include "tarvoni/images/pdf_image.h"

namespace raw_image_test {

using namespace inserttest;

namespace {

// Tests that raw pixel buffers in many layouts end up in a PDF as the pixels they describe. Each
// test begins a one-page document, selects cfFlate, inserts its buffers, closes the document and
// only then inspects the written file with outside tools. Where a rendered page is compared, the
// match is exact to the byte, which needs a lossless filter. Image handles are queried, compared
// and masked before the close, and the expected pixels are worked out separately from the bytes
// passed in.
constexpr std::int32_t cfFlate = 0;

// A w x h RGB test pattern, rows top-down.
std::vector<std::uint8_t> Pattern(std::uint32_t w, std::uint32_t h) {
  // Red rises from 0 to 255 left to right, blue does so top to bottom, and green alternates
  // between 30 and 200 in 4 x 4 blocks, so a flipped row order or swapped channels changes the
  // picture. Both w and h must be at least 2, because the divisors are w - 1 and h - 1.
  std::vector<std::uint8_t> rgb;
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      rgb.push_back(static_cast<std::uint8_t>(x * 255 / (w - 1)));
      rgb.push_back(static_cast<std::uint8_t>(((x / 4 + y / 4) & 1) ? 200 : 30));
      rgb.push_back(static_cast<std::uint8_t>(y * 255 / (h - 1)));
    }
  return rgb;
}

std::string Qdf(const std::string& pdf) {
  // Rewrites the PDF in qpdf's plain text form on standard output, so that tests can search for
  // dictionary keys. Object streams are disabled to keep the dictionaries out of compressed
  // containers. The path sits in single quotes and so must not contain one itself.
  return Shell("qpdf --qdf --object-streams=disable '" + pdf + "' -");
}

TEST(RawImage, BottomUpBGRRowsWithPaddingRenderAsTheirPixels) {
  const std::uint32_t w = 13, h = 9;  // 39 bytes a row, padded to 40
  const auto rgb = Pattern(w, h);
  const std::uint32_t stride = 40;
  // The one padding byte at the end of each row stays 0xEE, so a reader that took rows as 39 bytes
  // would shift the pixels from the second stored row on and miss the expected picture.
  std::vector<std::uint8_t> rows(stride * h, 0xEE);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::uint8_t* s = &rgb[(y * w + x) * 3];
      // Picture row 0 goes to the last stored row: with h = 9 it starts at byte 8 * 40 = 320.
      std::uint8_t* d = &rows[(h - 1 - y) * stride + x * 3];  // bottom-up
      d[0] = s[2], d[1] = s[1], d[2] = s[0];                   // B, G, R
    }
  PageDocument doc("raw_bgr.pdf");
  ASSERT_TRUE(doc.Begin(w, h));
  Tarvoni::SetCompressionFilter(doc.pdf, cfFlate);
  // A positive height means bottom-up rows, and without rifByteAligned rows are taken as padded to
  // 32 bits. The four zeros leave position and size at their defaults; on a page of w x h points
  // the picture then has to cover the page at one pixel a point.
  const std::int32_t a = Tarvoni::InsertRawImage(doc.pdf, rows.data(), 24, 0, w, h, 0, 0, 0, 0);
  ASSERT_GE(a, 0) << doc.Error();
  // The same rows again are the same image.
  EXPECT_EQ(Tarvoni::InsertRawImage(doc.pdf, rows.data(), 24, 0, w, h, 0, 0, 0, 0), a);
  EXPECT_EQ(Tarvoni::GetImageWidth(doc.pdf, a), 13);
  EXPECT_EQ(Tarvoni::GetImageHeight(doc.pdf, a), 9);
  // The repeated insert must not have created a second image, so the next handle is still unknown
  // and gives a negative result.
  EXPECT_LT(Tarvoni::GetImageWidth(doc.pdf, a + 1), 0);
  ASSERT_TRUE(doc.Close()) << doc.Error();
  std::string out;
  EXPECT_TRUE(QpdfCheck(doc.path, &out)) << out;
  EXPECT_EQ(Crop(Render(doc.path), w, h), rgb);
}

// The buffer holds 64 palette bytes followed by 4 rows of 3 bytes. Expected colours are built from
// the same indexes but in R, G, B order, which checks both the palette lookup and the channel
// swap.
TEST(RawImage, PaletteRowsReadTheirPaletteInFront) {
  // 4-bit indexes, 16 colours as 4-byte B, G, R, reserved entries, rows
  // top-down (negative height) and byte aligned.
  const std::uint32_t w = 6, h = 4;
  std::vector<std::uint8_t> data;
  for (int i = 0; i < 16; ++i) {
    // Entry 15, for example, is B = 240, G = 15, R = 120. The three channels use different
    // formulas, so an exchange of any two shows up.
    data.push_back(static_cast<std::uint8_t>(i * 16));       // B
    data.push_back(static_cast<std::uint8_t>(255 - i * 16)); // G
    data.push_back(static_cast<std::uint8_t>(i * 8));        // R
    data.push_back(0);
  }
  std::vector<std::uint8_t> expected;
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; x += 2) {
      // Two pixels share a byte with the left one in the high half, so w must be even. At y = 1, x
      // = 0 the indexes are 3 and 4, giving 0x34. The factor 3 makes the rows differ from one
      // another.
      const int i0 = static_cast<int>((x + y * 3) % 16), i1 = static_cast<int>((x + 1 + y * 3) % 16);
      data.push_back(static_cast<std::uint8_t>(i0 << 4 | i1));
      for (int i : {i0, i1})
        expected.insert(expected.end(), {static_cast<std::uint8_t>(i * 8), static_cast<std::uint8_t>(255 - i * 16),
                                         static_cast<std::uint8_t>(i * 16)});
    }
  PageDocument doc("raw_palette.pdf");
  ASSERT_TRUE(doc.Begin(w, h));
  Tarvoni::SetCompressionFilter(doc.pdf, cfFlate);
  // A row is 3 bytes, not a multiple of four, so rifByteAligned is needed to keep the rows from
  // being read as padded. The low part of the flags argument carries the palette size, 16.
  ASSERT_GE(Tarvoni::InsertRawImage(doc.pdf, data.data(), 4, 16 | Tarvoni::rifByteAligned, w,
                                    -static_cast<std::int32_t>(h), 0, 0, 0, 0), 0)
      << doc.Error();
  // An 8-bit index reaches at most 256 entries, so 300 colours must be refused, as must 33 bits a
  // pixel. The document still has to close and render correctly after both refusals.
  EXPECT_LT(Tarvoni::InsertRawImage(doc.pdf, data.data(), 8, 300, w, h, 0, 0, 0, 0), 0);
  EXPECT_LT(Tarvoni::InsertRawImage(doc.pdf, data.data(), 33, 0, w, h, 0, 0, 0, 0), 0);
  ASSERT_TRUE(doc.Close()) << doc.Error();
  // An Indexed colour space stores its highest index, hence 15 for 16 colours. The search text
  // also relies on qpdf's line breaks and indentation.
  EXPECT_NE(Qdf(doc.path).find("/Indexed\n    /DeviceRGB\n    15\n"), std::string::npos);
  EXPECT_EQ(Crop(Render(doc.path), w, h), expected);
}

TEST(RawImage, ThreeBytePaletteOutlivesTheCallersBuffer) {
  // 2-bit indexes over a palette of 4 R, G, B entries (rifRGBData); the
  // caller frees its buffer before the document is written.
  const std::uint32_t w = 4, h = 2;
  const std::uint8_t colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};
  auto data = std::make_unique<std::vector<std::uint8_t>>();
  for (const auto& c : colours) data->insert(data->end(), c, c + 3);
  // 0x1B is 00 01 10 11 in binary, so indexes 0 1 2 3; 0xE4 is 11 10 01 00, so 3 2 1 0. The three
  // zero bytes fill each row to 32 bits, as rifByteAligned is not set here.
  data->insert(data->end(), {0x1B, 0, 0, 0, 0xE4, 0, 0, 0});  // rows 0 1 2 3 / 3 2 1 0, 32-bit padded
  std::vector<std::uint8_t> expected;
  for (int i : {0, 1, 2, 3, 3, 2, 1, 0}) expected.insert(expected.end(), colours[i], colours[i] + 3);
  PageDocument doc("raw_rgb_palette.pdf");
  ASSERT_TRUE(doc.Begin(w, h));
  Tarvoni::SetCompressionFilter(doc.pdf, cfFlate);
  ASSERT_GE(Tarvoni::InsertRawImage(doc.pdf, data->data(), 2, 4 | Tarvoni::rifRGBData, w,
                                    -static_cast<std::int32_t>(h), 0, 0, 0, 0), 0)
      << doc.Error();
  // Freed memory may keep its old contents for a while, so the buffer is overwritten first. An
  // insert that only kept the pointer would then write wrong colours instead of passing by luck.
  std::fill(data->begin(), data->end(), 0xAA);
  data.reset();
  ASSERT_TRUE(doc.Close()) << doc.Error();
  std::string out;
  EXPECT_TRUE(QpdfCheck(doc.path, &out)) << out;
  EXPECT_EQ(Crop(Render(doc.path), w, h), expected);
}

// Equal bytes read another way are another picture: each variant gets an
// image of its own and renders as its own reading, while the same record
// again reuses its image.
TEST(RawImage, EqualBytesReadAnotherWayAreAnotherImage) {
  const std::uint32_t w = 4, h = 2;
  const std::vector<std::uint8_t> bytes = {200, 30, 10, 10, 30, 200, 0, 0, 0, 255, 255, 255,
                                           90, 90, 90, 10, 200, 10, 250, 250, 0, 0, 250, 250};
  // Gives the R, G, B value a variant should show at x, y counted from the top left. For pixel 0,
  // 0 the plain reading is 200, 30, 10, the BGR one is 10, 30, 200, and the bottom-up one starts
  // at byte 12 and gives 90, 90, 90.
  auto pixel = [&](std::uint32_t x, std::uint32_t y, bool bgr, bool bottomUp) {
    const std::uint8_t* p = &bytes[((bottomUp ? h - 1 - y : y) * w + x) * 3];
    return bgr ? std::vector<std::uint8_t>{p[2], p[1], p[0]} : std::vector<std::uint8_t>{p[0], p[1], p[2]};
  };
  const struct {
    const char* name;
    bool bgr, inverted, bottomUp;
  } cases[] = {{"RGB", false, false, false},
               {"BGR", true, false, false},
               {"min is white", false, true, false},
               {"bottom-up", false, false, true}};
  PageDocument doc("raw_same_bytes.pdf");
  // The page is four pictures wide, so the variants stand side by side and one rendering serves
  // them all.
  ASSERT_TRUE(doc.Begin(w * 4, h));
  Tarvoni::SetCompressionFilter(doc.pdf, cfFlate);
  std::vector<std::int32_t> handles;
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(cases[i].name);
    Tarvoni::TPDFRawImage r{};
    r.StructSize = sizeof(r);
    r.Buffer = bytes.data();
    r.BufSize = static_cast<std::uint32_t>(bytes.size());
    r.BitsPerComponent = 8;
    r.NumComponents = 3;
    r.CS = 0;
    r.IsBGR = cases[i].bgr;
    r.MinIsWhite = cases[i].inverted;
    r.Width = static_cast<std::int32_t>(w);
    r.Height = static_cast<std::int32_t>(h);
    // The sign of the stride alone sets the row order here: Buffer still points at the first byte,
    // and -12 means that the first stored row is the bottom one.
    r.Stride = (cases[i].bottomUp ? -1 : 1) * static_cast<std::int32_t>(w * 3);
    handles.push_back(Tarvoni::InsertRawImageEx(doc.pdf, w * i, 0, w, h, &r));
    ASSERT_GE(handles.back(), 0) << doc.Error();
    // The handle must differ from those of all earlier variants, not just the previous one.
    for (std::size_t j = 0; j < i; ++j) EXPECT_NE(handles[i], handles[j]) << cases[j].name;
    EXPECT_EQ(Tarvoni::InsertRawImageEx(doc.pdf, w * i, 0, w, h, &r), handles.back());
  }
  ASSERT_TRUE(doc.Close()) << doc.Error();
  std::string out;
  EXPECT_TRUE(QpdfCheck(doc.path, &out)) << out;
  // The readings of the component order and of the row order are drawn as
  // such (the inverted one is compared by its handle alone).
  const std::vector<std::uint8_t> page = Crop(Render(doc.path), w * 4, h);
  // The loops below index straight into the page, so a wrong size has to stop the test before
  // them.
  ASSERT_EQ(page.size(), std::size_t(w * 4 * h * 3));
  for (std::size_t i = 0; i < 4; ++i) {
    if (cases[i].inverted) continue;
    SCOPED_TRACE(cases[i].name);
    std::vector<std::uint8_t> drawn, expected;
    for (std::uint32_t y = 0; y < h; ++y)
      for (std::uint32_t x = 0; x < w; ++x) {
        const std::vector<std::uint8_t> rgb = pixel(x, y, cases[i].bgr, cases[i].bottomUp);
        expected.insert(expected.end(), rgb.begin(), rgb.end());
        // Page rows are 16 pixels long and variant i starts at column 4 * i. For i = 1, y = 1, x =
        // 2 this is pixel 16 + 4 + 2 = 22, byte 66.
        const std::uint8_t* at = &page[(y * w * 4 + w * i + x) * 3];
        drawn.insert(drawn.end(), at, at + 3);
      }
    EXPECT_EQ(drawn, expected);
  }
}

// Stores one RGBA picture top-down and bottom-up and expects the same page from both, with the
// transparent half showing the white paper.
TEST(RawImage, AlphaBecomesASoftMaskWhicheverWayTheRowsAreStored) {
  const std::uint32_t w = 8, h = 6;
  const auto rgb = Pattern(w, h);
  std::vector<std::uint8_t> down(w * 4 * h), up(w * 4 * h);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* d = &down[(y * w + x) * 4];
      std::copy(&rgb[(y * w + x) * 3], &rgb[(y * w + x) * 3] + 3, d);
      d[3] = x < w / 2 ? 255 : 0;  // the right half is transparent
      std::copy(d, d + 4, &up[((h - 1 - y) * w + x) * 4]);
    }
  std::vector<std::uint8_t> expected;
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) expected.push_back(x < w / 2 ? rgb[(y * w + x) * 3 + static_cast<std::uint32_t>(c)] : 255);
  for (bool negative : {false, true}) {
    PageDocument doc(negative ? "raw_alpha_up.pdf" : "raw_alpha_down.pdf");
    ASSERT_TRUE(doc.Begin(w, h));
    Tarvoni::SetCompressionFilter(doc.pdf, cfFlate);
    Tarvoni::TPDFRawImage r{};
    r.StructSize = sizeof(r);
    r.BitsPerComponent = 8;
    r.NumComponents = 4;
    r.CS = 0;
    r.HasAlpha = true;
    r.Width = static_cast<std::int32_t>(w);
    r.Height = static_cast<std::int32_t>(h);
    r.Buffer = negative ? up.data() : down.data();
    r.BufSize = static_cast<std::uint32_t>(down.size());
    // Height stays positive in both runs; only the stride's sign tells the row order, and it has
    // to agree with the buffer chosen above.
    r.Stride = negative ? -static_cast<std::int32_t>(w * 4) : static_cast<std::int32_t>(w * 4);
    ASSERT_GE(Tarvoni::InsertRawImageEx(doc.pdf, 0, 0, 0, 0, &r), 0) << doc.Error();
    // Checks of the record: a short buffer and alpha at 16 bits fail.
    Tarvoni::TPDFRawImage bad = r;
    // The full picture needs 8 * 4 * 6 = 192 bytes. The faults are set in a copy, one at a time,
    // so each refusal has a single cause.
    bad.BufSize = 10;
    EXPECT_LT(Tarvoni::InsertRawImageEx(doc.pdf, 0, 0, 0, 0, &bad), 0);
    bad = r;
    bad.BitsPerComponent = 16;
    EXPECT_LT(Tarvoni::InsertRawImageEx(doc.pdf, 0, 0, 0, 0, &bad), 0);
    ASSERT_TRUE(doc.Close()) << doc.Error();
    std::string out;
    EXPECT_TRUE(QpdfCheck(doc.path, &out)) << out;
    const std::string qdf = Qdf(doc.path);
    EXPECT_NE(qdf.find("/SMask"), std::string::npos);
    // "/Mask [" is how a colour key array would appear; alpha has to be written as a soft mask
    // instead.
    EXPECT_EQ(qdf.find("/Mask ["), std::string::npos);
    EXPECT_EQ(Crop(Render(doc.path), w, h), expected) << (negative ? "bottom-up" : "top-down");
  }
}

TEST(RawImage, StencilMasksAndColourKeysAreWrittenAsMasks) {
  const std::uint32_t w = 16, h = 2;
  const auto rgb = Pattern(w, h);
  PageDocument doc("masks.pdf");
  ASSERT_TRUE(doc.Begin(w, h));
  Tarvoni::SetCompressionFilter(doc.pdf, cfFlate);
  std::vector<std::uint8_t> bgr(rgb.size());
  // Swaps red and blue, since 24-bit rows are read as B, G, R when rifRGBData is not set.
  for (std::size_t i = 0; i < rgb.size(); i += 3) bgr[i] = rgb[i + 2], bgr[i + 1] = rgb[i + 1], bgr[i + 2] = rgb[i];
  const std::int32_t image = Tarvoni::InsertRawImage(doc.pdf, bgr.data(), 24, Tarvoni::rifByteAligned, w,
                                                     -static_cast<std::int32_t>(h), 0, 0, 0, 0);
  ASSERT_GE(image, 0) << doc.Error();
  // A colour key takes a minimum and a maximum for each component, so an RGB image needs six
  // numbers and four are refused.
  const std::int32_t wrong[4] = {0, 1, 2, 3};
  EXPECT_EQ(Tarvoni::SetColorMask(doc.pdf, image, wrong, 4), 0);
  // Masks red 0 to 10 with any green and blue. In this pattern that is column 0 alone, since
  // column 1 already has red 255 / 15 = 17.
  const std::int32_t key[6] = {0, 10, 0, 255, 0, 255};
  EXPECT_EQ(Tarvoni::SetColorMask(doc.pdf, image, key, 6), 1);
  // A 1-bit stencil replaces the colour key: set bits mask out.
  const std::uint8_t stencil[4] = {0xFF, 0x00, 0xFF, 0x00};
  // The mask has 2 bytes a row for 16 pixels, 4 bytes in total, at 1 bit a pixel. The second call
  // differs only in asking for 3 bits and is refused.
  EXPECT_EQ(Tarvoni::AddMaskImage(doc.pdf, image, stencil, 4, 2, 1, w, h), 1) << doc.Error();
  EXPECT_EQ(Tarvoni::AddMaskImage(doc.pdf, image, stencil, 4, 2, 3, w, h), 0);
  ASSERT_TRUE(doc.Close()) << doc.Error();
  std::string out;
  EXPECT_TRUE(QpdfCheck(doc.path, &out)) << out;
  const std::string qdf = Qdf(doc.path);
  EXPECT_NE(qdf.find("/ImageMask true"), std::string::npos);
  // An image has a single /Mask entry, either a key array or a stencil stream, so the array must
  // be gone once the stencil is set.
  EXPECT_EQ(qdf.find("/Mask ["), std::string::npos);
  const RGBImage page = Render(doc.path);
  ASSERT_EQ(page.width, w);
  // Row 0: the left half is masked out (white page), the right half painted.
  EXPECT_EQ(page.pixels[0], 255);
  EXPECT_EQ(page.pixels[1], 255);
  // Column 12 lies under the zero bits. Its green is 200, so a masked pixel, which would show 255,
  // cannot be mistaken for a painted one.
  EXPECT_EQ(page.pixels[3 * 12 + 1], rgb[3 * 12 + 1]);
}

// The target is the placed size at the document's resolution in both
// directions once the image is larger than it in one of them.
TEST(RawImage, LargeImagesPlacedSmallAreDownscaledToTheResolution) {
  // Targets are points * dpi / 72, rounded to the nearest pixel. The second case gives 200 * 150 /
  // 72 = 416.7, so 417, and 100 * 150 / 72 = 208.3, so 208: its 100 rows grow although its columns
  // shrink.
  const struct {
    std::uint32_t w, h;
    double placedW, placedH;
    std::int32_t dpi, targetW, targetH;
  } cases[] = {
      {1200, 800, 300, 200, 144, 600, 400},  // 300 x 200 points at 144 dpi
      {2000, 100, 200, 100, 150, 417, 208},  // narrower than its target in height
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.w);
    const auto rgb = Pattern(c.w, c.h);
    PageDocument doc("downscale_" + std::to_string(c.w) + ".pdf");
    ASSERT_TRUE(doc.Begin(400, 300));
    Tarvoni::SetCompressionFilter(doc.pdf, cfFlate);
    ASSERT_EQ(Tarvoni::SetSaveNewImageFormat(doc.pdf, true), 1);
    ASSERT_EQ(Tarvoni::SetResolution(doc.pdf, c.dpi), 1);
    std::vector<std::uint8_t> bgr(rgb.size());
    for (std::size_t i = 0; i < rgb.size(); i += 3) bgr[i] = rgb[i + 2], bgr[i + 1] = rgb[i + 1], bgr[i + 2] = rgb[i];
    const std::int32_t image = Tarvoni::InsertRawImage(doc.pdf, bgr.data(), 24, Tarvoni::rifByteAligned, c.w,
                                                       -static_cast<std::int32_t>(c.h), 0, 0, c.placedW, c.placedH);
    ASSERT_GE(image, 0) << doc.Error();
    // The handle reports the stored size after scaling, not the size of the rows passed in.
    EXPECT_EQ(Tarvoni::GetImageWidth(doc.pdf, image), c.targetW);
    EXPECT_EQ(Tarvoni::GetImageHeight(doc.pdf, image), c.targetH);
    ASSERT_TRUE(doc.Close()) << doc.Error();
    std::string out;
    EXPECT_TRUE(QpdfCheck(doc.path, &out)) << out;
    // The awk filter skips the two heading lines and prints width and height. Comparing the whole
    // output also proves that the file lists just one image.
    EXPECT_EQ(Shell("pdfimages -list '" + doc.path + "' | awk 'NR > 2 { print $4, $5 }'"),
              std::to_string(c.targetW) + " " + std::to_string(c.targetH) + "\n");
    // Drawing makes mutool decode the image data; its output is searched for a complaint that the
    // data ends too early.
    const std::string drawn = Shell("mutool draw -o /dev/null '" + doc.path + "'");
    EXPECT_EQ(drawn.find("truncated"), std::string::npos) << drawn;
  }
}


// Device spaces store 8-bit samples: 16-bit samples (most significant byte
// first) keep their high byte, 1-bit samples of several components become
// 0 or 255; the page shows the colours the rows give.
TEST(RawImage, SixteenBitAndOneBitColourSamplesBecomeEightBitSamples) {
  // In cs, 0 stands for RGB, 1 for CMYK and 2 for gray. In gray16 the sample 0x40 0x11 is stored
  // as 0x40. In rgb1 the bytes 0x9C 0x80 split into 100 111 001 000 and four unused bits: red,
  // white, blue and black.
  const struct Case {
    const char* what;
    std::int32_t bpc, components, cs;
    std::vector<std::uint8_t> row;       // four pixels
    std::vector<std::uint8_t> samples;   // as stored
  } cases[] = {
      {"gray16", 16, 1, 2, {0x00, 0x00, 0x40, 0x11, 0x80, 0x22, 0xFF, 0xFF}, {0x00, 0x40, 0x80, 0xFF}},
      {"rgb16", 16, 3, 0,
       {0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0x80, 0x7F, 0x40, 0x3F, 0x20, 0x1F},
       {0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0x80, 0x40, 0x20}},
      {"cmyk16", 16, 4, 1,
       {0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0,
        0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x01},
       {0xFF, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0x80}},
      {"rgb1", 1, 3, 0, {0x9C, 0x80}, {0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0xFF, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PageDocument doc(std::string("raw_wide_") + c.what + ".pdf");
    ASSERT_TRUE(doc.Begin(4, 1));
    ASSERT_EQ(Tarvoni::SetUseTransparency(doc.pdf, false), 1);
    Tarvoni::SetCompressionFilter(doc.pdf, cfFlate);
    Tarvoni::TPDFRawImage r{};
    r.StructSize = sizeof(r);
    r.Buffer = c.row.data();
    r.BufSize = static_cast<std::uint32_t>(c.row.size());
    r.BitsPerComponent = c.bpc;
    r.NumComponents = c.components;
    r.CS = c.cs;
    r.Width = 4;
    r.Height = 1;
    // There is one row, so the stride equals the buffer size, including the unused bits at the end
    // of rgb1.
    r.Stride = static_cast<std::int32_t>(c.row.size());
    ASSERT_GE(Tarvoni::InsertRawImageEx(doc.pdf, 0, 0, 4, 1, &r), 0) << doc.Error();
    ASSERT_TRUE(doc.Close()) << doc.Error();
    std::string out;
    EXPECT_TRUE(QpdfCheck(doc.path, &out)) << out;
    // Builds the line the script below should print: the bit depth, a space and the samples in
    // hex, such as "8 004080ff" for gray16.
    std::string expected = "8 ";
    for (std::uint8_t b : c.samples) {
      char hex[3];
      std::snprintf(hex, sizeof(hex), "%02x", b);
      expected += hex;
    }
    // pikepdf returns the decoded stream, so the stored samples are checked without any renderer.
    // One line is printed per XObject, so an extra one would fail the comparison.
    EXPECT_EQ(Shell("/usr/bin/python3 -c \"import pikepdf, sys\n"
                    "with pikepdf.open(sys.argv[1]) as p:\n"
                    " for _, im in p.pages[0].Resources.XObject.items():\n"
                    "  print(im.BitsPerComponent, im.read_bytes().hex())\" '" + doc.path + "'"),
              expected + "\n");
    if (c.cs == 1) continue;  // the renderer's CMYK conversion is its own
    std::vector<std::uint8_t> rgb;
    // Turns the stored samples into RGB pixels. A gray sample is repeated three times, so 0x40
    // becomes 40 40 40 in hex, while RGB samples are taken in threes as they are.
    for (std::size_t i = 0; i < c.samples.size(); i += static_cast<std::size_t>(c.components))
      for (int k = 0; k < 3; ++k) rgb.push_back(c.samples[i + (c.components == 1 ? 0 : static_cast<std::size_t>(k))]);
    EXPECT_EQ(Crop(Render(doc.path), 4, 1), rgb);
  }
}
} // namespace

}  // namespace raw_image_test
