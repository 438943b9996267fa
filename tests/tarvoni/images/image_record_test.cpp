// Created images read back into the image record: what the flags leave
// encoded, what the filter layer decodes, colour keys and conversions.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/drv_compr_stream.h"
#include "foundation/drv_decode_stream.h"
#include "image/byte_source.h"
#include "image/image_buffer.h"
#include "image/jpeg_codec.h"
#include "insert_test_util.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/api/pdf_flat_image_records.h"
#include "tarvoni/images/pdf_image.h"
#include "tarvoni/reader/reader_test_support.h"

namespace image_record_test {

using namespace inserttest;

namespace {

// Builds small documents, reads their images back with GetImageObj under different flags and
// compares the records with values worked out from the input. TRecordDoc carries most tests:
// Insert stores raw rows under a chosen filter, Record fetches a fresh record for the returned
// handle, and Bytes copies its data for comparison. The pictures are mostly 4 x 2 pixels, so that
// row lengths and samples can be followed by hand. The JPEG cutting test needs no document and
// calls the decoder directly, and the metadata test imports a PDF made in memory.
constexpr std::uint16_t kRowsRGB = 0x3000;  // byte-aligned rows of R, G, B
// Rows end on the next whole byte with no further padding: 4 pixels take 12 bytes at 24 bits, 2
// bytes at 4 bits and 1 byte at 1 bit. kRowsRGB contains this bit too.
constexpr std::uint16_t kByteAligned = 0x1000;
// These are the codes for insertion. A record reports the same filters as 5, 4 and 3, and uses 0
// for decoded rows.
constexpr std::int32_t cfFlate = 0, cfJPEG = 1, cfCCITT4 = 3;
constexpr std::uint32_t kW = 4, kH = 2;

// Red grows by 60 along a row, green by 100 from row to row and blue stays 200, so swapped
// channels, columns or rows would show. The pixel at x = 2, y = 1 is 120, 100, 200.
std::vector<std::uint8_t> RgbRows() {
  std::vector<std::uint8_t> v;
  for (std::uint32_t y = 0; y < kH; ++y)
    for (std::uint32_t x = 0; x < kW; ++x) {
      v.push_back(static_cast<std::uint8_t>(x * 60));
      v.push_back(static_cast<std::uint8_t>(y * 100));
      v.push_back(200);
    }
  return v;
}

// One flat colour survives JPEG almost unchanged, which allows a small tolerance; its three
// different values still reveal a swapped channel.
std::vector<std::uint8_t> Orange() {
  std::vector<std::uint8_t> v;
  for (std::uint32_t i = 0; i < kW * kH; ++i) v.insert(v.end(), {200, 100, 50});
  return v;
}

// A document with shortcuts for the insert and read-back steps. The handle from Insert is what
// Record expects, and a negative one means that the insertion failed.
struct TRecordDoc : PageDocument {
  explicit TRecordDoc(const std::string& name) : PageDocument(name) {}
  // The cast is valid because the interface pointer of the document refers to a CPDF; it opens the
  // way to the stored streams that the public calls do not show.
  Tarvoni::CPDF& Engine() { return *static_cast<Tarvoni::CPDF*>(pdf); }
  // Sets the filter for the whole document, where it stays until the next change. The height is
  // passed negated, as for a bitmap whose top row comes first, and the rows read back in the order
  // given.
  std::int32_t Insert(const std::vector<std::uint8_t>& rows, std::uint8_t bpp, std::uint16_t flags,
                      std::int32_t filter, std::uint32_t w = kW, std::uint32_t h = kH) {
    Tarvoni::SetCompressionFilter(pdf, filter);
    return Tarvoni::InsertRawImage(pdf, rows.data(), bpp, flags, static_cast<std::int32_t>(w),
                                   -static_cast<std::int32_t>(h), 0, 0, w, h);
  }
  // The record starts zeroed. A failed call is noted as a test failure without ending the test, so
  // the caller still gets a record, possibly with a null buffer.
  Tarvoni::TPDFImage Record(std::int32_t handle, std::uint32_t flags) {
    Tarvoni::TPDFImage r{};
    EXPECT_EQ(Tarvoni::GetImageObj(pdf, static_cast<std::uint32_t>(handle), static_cast<std::int32_t>(flags), &r), 1)
        << Error();
    return r;
  }
  // Copies BufSize bytes, whatever their encoding; a null buffer gives an empty vector, which then
  // fails the comparison instead of crashing.
  std::vector<std::uint8_t> Bytes(const Tarvoni::TPDFImage& r) {
    const auto* p = static_cast<const std::uint8_t*>(r.Buffer);
    return p ? std::vector<std::uint8_t>(p, p + r.BufSize) : std::vector<std::uint8_t>();
  }
};

TEST(ImageRecord, InfoOnlyShowsTheStoredDataWithTheLayoutOfTheDecodedRows) {
  TRecordDoc doc("record_info_only.pdf");
  ASSERT_TRUE(doc.Begin(100, 100));
  const std::vector<std::uint8_t> mono = {0xA0, 0x50};  // 4 x 2, one byte a row
  const std::int32_t flate = doc.Insert(RgbRows(), 24, kRowsRGB, cfFlate);
  const std::int32_t jpeg = doc.Insert(Orange(), 24, kRowsRGB, cfJPEG);
  const std::int32_t fax = doc.Insert(mono, 1, kByteAligned, cfCCITT4);
  ASSERT_GE(flate, 0);
  ASSERT_GE(jpeg, 0);
  ASSERT_GE(fax, 0);
  // For the 24-bit images a decoded row is 4 x 3 = 12 bytes, for the fax image 4 bits in 1 byte.
  // These lengths are expected although the data itself stays encoded.
  struct {
    std::int32_t handle, filter, bpp, scanLine;
    std::uint32_t skip;  // bytes in front of the data that are not part of it
  } cases[] = {{flate, 5, 24, 12, 0}, {jpeg, 4, 24, 12, 0}, {fax, 3, 1, 1, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filter);
    // Both flags are set on purpose: pfImageInfoOnly has to win, or the filter would read 0 and
    // the buffer would hold rows.
    const Tarvoni::TPDFImage r = doc.Record(c.handle, Tarvoni::pfImageInfoOnly | Tarvoni::pfDecomprAllImages);
    Tarvoni::CPDFImage* image = doc.Engine().Images().At(c.handle);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(r.Filter, c.filter);
    EXPECT_EQ(r.OrgFilter, c.filter);
    EXPECT_EQ(r.BitsPerPixel, c.bpp);
    EXPECT_EQ(r.ScanLineLength, c.scanLine);
    // The record holds a copy of its own of the stored data.
    ASSERT_EQ(r.BufSize, image->Stream.GetSize() - c.skip);
    // The expected bytes come straight from the engine's stream, starting behind the skipped ones,
    // so this comparison has to happen while the document is open.
    const auto* stored = static_cast<const std::uint8_t*>(image->Stream.GetBuffer(c.skip));
    EXPECT_EQ(doc.Bytes(r), std::vector<std::uint8_t>(stored, stored + r.BufSize));
  }
  ASSERT_TRUE(doc.Close()) << doc.Error();
}

TEST(ImageRecord, TheFlagsChooseWhatTheFilterLayerDecodes) {
  TRecordDoc doc("record_decoding.pdf");
  ASSERT_TRUE(doc.Begin(100, 100));
  // The highest quality keeps the decoded samples within the tolerance of 3 used below; it must be
  // set before the JPEG images are inserted.
  ASSERT_EQ(Tarvoni::SetJPEGQuality(doc.pdf, 100), 1);
  const std::vector<std::uint8_t> orange = Orange();
  const std::int32_t flate = doc.Insert(RgbRows(), 24, kRowsRGB, cfFlate);
  const std::int32_t jpeg = doc.Insert(orange, 24, kRowsRGB, cfJPEG);

  // Without flags general filters are undone, JPEG data of RGB images kept.
  Tarvoni::TPDFImage r = doc.Record(flate, 0);
  EXPECT_EQ(r.Filter, 0);
  EXPECT_EQ(doc.Bytes(r), RgbRows());
  r = doc.Record(jpeg, 0);
  EXPECT_EQ(r.Filter, 4);
  // OrgFilter names the filter of the stored data; here it equals Filter because nothing was
  // decoded.
  EXPECT_EQ(r.OrgFilter, 4);

  r = doc.Record(jpeg, Tarvoni::pfDecomprAllImages);
  EXPECT_EQ(r.Filter, 0);
  EXPECT_EQ(r.BitsPerPixel, 24);
  EXPECT_EQ(r.ScanLineLength, 12);
  const std::vector<std::uint8_t> pixels = doc.Bytes(r);
  // The sizes must agree before the loop indexes both vectors.
  ASSERT_EQ(pixels.size(), orange.size());
  for (std::size_t i = 0; i < pixels.size(); ++i) EXPECT_NEAR(pixels[i], orange[i], 3) << i;

  // CMYK JPEG data is always decoded, and its samples stay as stored.
  // Raw CMYK rows come as K, Y, M, C.
  ASSERT_EQ(Tarvoni::SetFillColorSpace(doc.pdf, 1), 1);
  // Both vectors describe the same ink: K 30, Y 60, M 200, C 10 on the way in, and C 10, M 200, Y
  // 60, K 30 on the way out.
  std::vector<std::uint8_t> kymc, cmyk;
  for (std::uint32_t i = 0; i < kW * kH; ++i) {
    kymc.insert(kymc.end(), {30, 60, 200, 10});
    cmyk.insert(cmyk.end(), {10, 200, 60, 30});
  }
  const std::int32_t cmykJpeg = doc.Insert(kymc, 32, 0x4000 | kByteAligned, cfJPEG);
  ASSERT_GE(cmykJpeg, 0) << doc.Error();
  // The same zero flags left the RGB JPEG encoded above; with four components they must give
  // decoded samples.
  r = doc.Record(cmykJpeg, 0);
  EXPECT_EQ(r.Filter, 0);
  EXPECT_EQ(r.ColorSpace, 1);
  EXPECT_EQ(r.NumComponents, 4);
  EXPECT_EQ(r.BitsPerPixel, 32);
  const std::vector<std::uint8_t> samples = doc.Bytes(r);
  ASSERT_EQ(samples.size(), cmyk.size());
  for (std::size_t i = 0; i < samples.size(); ++i) EXPECT_NEAR(samples[i], cmyk[i], 3) << i;
  ASSERT_TRUE(doc.Close()) << doc.Error();
  std::string out;
  EXPECT_TRUE(QpdfCheck(doc.path, &out)) << out;
}

TEST(ImageRecord, AGrayImageWithATransparentColourReportsItAsItsOwnRange) {
  TRecordDoc doc("record_gray_key.pdf");
  ASSERT_TRUE(doc.Begin(100, 100));
  ASSERT_EQ(Tarvoni::SetFillColorSpace(doc.pdf, 2), 1);
  ASSERT_EQ(Tarvoni::SetUseTransparency(doc.pdf, true), 1);
  // The image has 4-bit samples, and the key is compared with them unscaled: 0x0C is sample value
  // 12, the first pixel of the second row.
  ASSERT_EQ(Tarvoni::SetTransparentColor(doc.pdf, 0x0C0C0C), 1);
  const std::vector<std::uint8_t> gray4 = {0x01, 0x23, 0xCD, 0xEF};  // 4 x 2 samples of 4 bits
  const std::int32_t h = doc.Insert(gray4, 4, kByteAligned, cfFlate);
  ASSERT_GE(h, 0) << doc.Error();
  const Tarvoni::TPDFImage r = doc.Record(h, Tarvoni::pfImageInfoOnly);
  EXPECT_EQ(r.ColorSpace, 2);
  EXPECT_EQ(r.NumComponents, 1);
  EXPECT_EQ(r.BitsPerPixel, 4);
  EXPECT_EQ(r.ScanLineLength, 2);
  EXPECT_EQ(r.Transparent, 1);
  ASSERT_NE(r.ColorMask, nullptr);
  // The mask holds a lowest and a highest value for a component; an exact colour gives the same
  // number twice.
  EXPECT_EQ(r.ColorMask[0], 12);
  EXPECT_EQ(r.ColorMask[1], 12);
  const Tarvoni::TPDFImage d = doc.Record(h, Tarvoni::pfDecomprAllImages);
  // Decoding undoes the filter and nothing else: the samples stay packed two to a byte.
  EXPECT_EQ(doc.Bytes(d), gray4);
  // Turned into RGB the key is still the gray one: one component, two bytes.
  const Tarvoni::TPDFImage rgb = doc.Record(h, Tarvoni::pfDecomprAllImages | Tarvoni::pfConvImagesToRGB);
  EXPECT_EQ(rgb.ColorSpace, 0);
  EXPECT_EQ(rgb.NumComponents, 1);
  ASSERT_NE(rgb.ColorMask, nullptr);
  EXPECT_EQ(rgb.ColorMask[0], 12);
  EXPECT_EQ(rgb.ColorMask[1], 12);
  ASSERT_TRUE(doc.Close()) << doc.Error();
  // The dictionary keys the range below the colour.
  const std::vector<std::uint8_t> file = imgtest::ReadFile(doc.path);
  // In the file the range runs from 9 to 12, while the record gives back the exact colour 12. The
  // text can be searched once Close has written the file.
  EXPECT_NE(std::string(file.begin(), file.end()).find("/Mask[9 12]"), std::string::npos);
}

TEST(ImageRecord, ConversionFlagsGiveTheRequestedModel) {
  TRecordDoc doc("record_conversions.pdf");
  ASSERT_TRUE(doc.Begin(100, 100));
  const std::vector<std::uint8_t> rgb = RgbRows();
  const std::int32_t h = doc.Insert(rgb, 24, kRowsRGB, cfFlate);
  const std::vector<std::uint8_t> mono = {0xA0, 0x50};
  const std::int32_t hMono = doc.Insert(mono, 1, kByteAligned, cfFlate);
  ASSERT_GE(h, 0);
  ASSERT_GE(hMono, 0);

  // The expected pixels come from the engine's own single-pixel conversions, so the test checks
  // that records apply them with the right layout, not the formulas themselves.
  std::vector<std::uint8_t> gray, cmyk, monoRGB;
  for (std::size_t i = 0; i < rgb.size(); i += 3) {
    gray.push_back(DOCDRV::GrayFromRGB(rgb[i], rgb[i + 1], rgb[i + 2]));
    std::uint8_t k[4];
    DOCDRV::CMYKFromRGB(rgb[i], rgb[i + 1], rgb[i + 2], k);
    cmyk.insert(cmyk.end(), k, k + 4);
  }
  for (std::uint32_t y = 0; y < kH; ++y)
    for (std::uint32_t x = 0; x < kW; ++x) {
      // The leftmost pixel is the highest bit. 0xA0 is 1010 0000, so the first row becomes 255, 0,
      // 255, 0, and 0x50 gives the opposite in the second.
      const std::uint8_t v = (mono[y] >> (7 - x)) & 1 ? 255 : 0;  // set bits white by default
      monoRGB.insert(monoRGB.end(), {v, v, v});
    }
  // Row lengths follow from the target model at 4 pixels: 4 bytes for gray, 16 for CMYK, 12 for
  // RGB and 1 for one-bit output. The dithered case names no pixels, since its pattern depends on
  // the dithering method.
  struct {
    const char* name;
    std::int32_t handle;
    std::uint32_t flags;
    std::int32_t bpp, colorSpace, components, scanLine;
    std::vector<std::uint8_t> pixels;  // empty: not compared
  } cases[] = {
      // NumComponents stays the image's own count: 3 for the RGB image, 1
      // for the one-bit image, whatever model the samples were turned into.
      {"gray", h, Tarvoni::pfConvImagesToGray, 8, 2, 3, 4, gray},
      {"CMYK", h, Tarvoni::pfConvImagesToCMYK, 32, 1, 3, 16, cmyk},
      {"dithered", h, Tarvoni::pfDitherImagesToBW, 1, 2, 3, 1, {}},
      {"1 bit to RGB", hMono, Tarvoni::pfConvImagesToRGB, 24, 0, 1, 12, monoRGB},
      {"gray wins over RGB", h, Tarvoni::pfConvImagesToGray | Tarvoni::pfConvImagesToRGB, 8, 2, 3, 4, gray},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Tarvoni::TPDFImage r = doc.Record(c.handle, c.flags | Tarvoni::pfDecomprAllImages);
    EXPECT_EQ(r.Filter, 0);
    EXPECT_EQ(r.BitsPerPixel, c.bpp);
    EXPECT_EQ(r.ColorSpace, c.colorSpace);
    EXPECT_EQ(r.NumComponents, c.components);
    EXPECT_EQ(r.ScanLineLength, c.scanLine);
    // Two rows without padding, for example 2 x 16 = 32 bytes for CMYK.
    EXPECT_EQ(r.BufSize, static_cast<std::uint32_t>(c.scanLine) * kH);
    if (!c.pixels.empty()) {
      EXPECT_EQ(doc.Bytes(r), c.pixels);
    }
  }
  ASSERT_TRUE(doc.Close()) << doc.Error();
}

// The JPEG decoder of the filter layer cuts data that claims a larger image
// than the record describes down to the record's size.
TEST(ImageRecord, JPEGDataLargerThanItsImageIsCutToIt) {
  // The picture has four flat quarters: red tells left from right (40 or 220) and blue tells top
  // from bottom (30 or 230), so a sample shows which part of the picture was kept.
  constexpr std::uint32_t kSide = 32, kHalf = 16;
  DOCDRV::CImageBuffer pixels;
  std::vector<std::uint8_t> rows;
  for (std::uint32_t y = 0; y < kSide; ++y)
    for (std::uint32_t x = 0; x < kSide; ++x)
      rows.insert(rows.end(), {static_cast<std::uint8_t>(x < kHalf ? 40 : 220), 128,
                               static_cast<std::uint8_t>(y < kHalf ? 30 : 230)});
  std::uint8_t* data = rows.data();
  std::uint32_t size = static_cast<std::uint32_t>(rows.size());
  std::uint8_t* noPalette = nullptr;
  pixels.AttachBits(data, size, true, kSide, kSide, 3 * kSide, 24, false, false, 0, noPalette, 0, false);
  DOCDRV::CComprStream stream(0x1000);
  // The filter is passed as a variable and checked again after encoding; only if it is still 1 can
  // the stream be handed to the JPEG decoder.
  std::int32_t filter = 1;
  ASSERT_GE(pixels.EncodeToStream(stream, 0, filter, 1, 100), 0);
  ASSERT_EQ(filter, 1);
  struct {
    // Each side is limited on its own to the smaller of the two sizes. A size of 0 sets no limit,
    // and 64 x 64 is not padded but comes back as the 32 x 32 the data holds.
    std::int32_t width, height, wantWidth, wantHeight;
  } cases[] = {{0, 0, 32, 32}, {32, 32, 32, 32}, {16, 32, 16, 32}, {32, 16, 32, 16}, {8, 8, 8, 8}, {64, 64, 32, 32}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    DOCDRV::TDecodeBuffer r;
    // On input the pointer refers to memory of the stream; the decoder replaces it with a buffer
    // of its own and reports that through owned.
    r.Data = stream.GetBuffer(0);
    r.Size = stream.GetSize();
    r.Width = c.width;
    r.Height = c.height;
    DOCDRV::TFilterEntry entry;
    bool owned = false, tableOwned = false;
    std::uint32_t consumed = 0;
    const std::int32_t n = DOCDRV::DecodeDCTFilter(r, entry, owned, tableOwned, consumed);
    // The return value is the number of decoded bytes after cutting, such as 16 x 32 x 3 = 1536.
    ASSERT_EQ(n, c.wantWidth * c.wantHeight * 3);
    ASSERT_TRUE(owned);
    EXPECT_EQ(r.Width, c.wantWidth);
    EXPECT_EQ(r.Height, c.wantHeight);
    EXPECT_EQ(r.Bits, 24);
    // The kept part is the top-left corner of the picture.
    const std::uint32_t x = static_cast<std::uint32_t>(c.wantWidth) - 4, y = static_cast<std::uint32_t>(c.wantHeight) - 4;
    const std::uint8_t* p = r.Data + 3 * (static_cast<std::size_t>(y) * static_cast<std::uint32_t>(c.wantWidth) + x);
    EXPECT_NEAR(p[0], x < kHalf ? 40 : 220, 8);
    EXPECT_NEAR(p[2], y < kHalf ? 30 : 230, 8);
    // The caller owns the decoded buffer and releases it with std::free; the stream's own data is
    // untouched and serves the next case.
    std::free(r.Data);
  }
}

// A gray lookup table is handed out widened to RGB entries, in storage of
// the record's own: later records of the image leave it where it was.
TEST(ImageRecord, ALookupTableStaysWithItsRecordWhileLaterRecordsAreMade) {
  TRecordDoc doc("record_gray_table.pdf");
  ASSERT_TRUE(doc.Begin(kW, kH));
  // The table has one byte an entry because its base space is gray; the record reports three bytes
  // an entry.
  const std::uint8_t grays[] = {0, 90, 180, 255};
  const std::int32_t space = Tarvoni::CreateIndexedColorSpace(doc.pdf, Tarvoni::esDeviceGray, -1, grays, 4);
  ASSERT_GE(space, 0) << doc.Error();
  const std::vector<std::uint8_t> indexes = {0, 1, 2, 3, 3, 2, 1, 0};
  Tarvoni::TPDFRawImage raw{};
  raw.StructSize = sizeof(raw);
  raw.Buffer = indexes.data();
  raw.BufSize = static_cast<std::uint32_t>(indexes.size());
  raw.BitsPerComponent = 8;
  raw.NumComponents = 1;
  raw.CS = Tarvoni::esIndexed;
  raw.CSHandle = space;
  raw.Width = kW;
  raw.Height = kH;
  raw.Stride = kW;
  Tarvoni::SetCompressionFilter(doc.pdf, cfFlate);
  const std::int32_t image = Tarvoni::InsertRawImageEx(doc.pdf, 0, 0, kW, kH, &raw);
  ASSERT_GE(image, 0) << doc.Error();

  // With no flags the Flate filter is undone but the indexes are not turned into colours, so the
  // record needs its table.
  const Tarvoni::TPDFImage first = doc.Record(image, 0);
  ASSERT_EQ(first.ColorCount, 4);
  ASSERT_NE(first.ColorTable, nullptr);
  // Reads 4 entries of 3 bytes, so it must be used only on records with at least four colours.
  auto table = [](const Tarvoni::TPDFImage& r) { return std::vector<std::uint8_t>(r.ColorTable, r.ColorTable + 12); };
  const std::vector<std::uint8_t> widened = {0, 0, 0, 90, 90, 90, 180, 180, 180, 255, 255, 255};
  EXPECT_EQ(table(first), widened);
  for (std::uint32_t flags : {Tarvoni::pfImageInfoOnly, 0u}) {
    const Tarvoni::TPDFImage later = doc.Record(image, flags);
    EXPECT_EQ(table(later), widened) << flags;
    // The first record is read again after each later one; a table shared between records could
    // have been moved or overwritten by then.
    EXPECT_EQ(table(first), widened) << flags;
  }
  EXPECT_EQ(doc.Bytes(first), indexes);
  // Comes last because the first record was not kept with KeepImageRecord, so its pointers are not
  // used after the image's records are freed.
  ASSERT_EQ(Tarvoni::FreeImageObj(doc.pdf, static_cast<std::uint32_t>(image)), 1);
  ASSERT_TRUE(doc.Close()) << doc.Error();
}


// An image taken over from an input file reports its XMP packet, decoded,
// whatever the flags; a record kept by its caller keeps it after the
// image's records are freed.
TEST(ImageRecord, AnImportedImageReportsItsMetadata) {
  const std::string packet = "<x:xmpmeta xmlns:x='adobe:ns:meta/'>meta</x:xmpmeta>";
  std::string hex;
  // The unsigned type keeps a byte above 0x7F from being sign-extended, which would not fit two
  // digits. The character < becomes 3C, for example.
  for (unsigned char c : packet) {
    char two[3];
    std::snprintf(two, sizeof(two), "%02X", c);
    hex += two;
  }
  // This character marks the end of the data for ASCIIHexDecode.
  hex += ">";
  for (const bool encoded : {false, true}) {
    SCOPED_TRACE(encoded ? "hex-encoded packet" : "plain packet");
    const std::string data = encoded ? hex : packet;
    const std::string content = "q 40 0 0 10 0 0 cm /Im Do Q";
    // Object 5 is a 4 x 1 gray image stored without a filter, and its /Metadata entry leads to the
    // packet in object 6. The two rounds differ in whether that stream is plain or hex-encoded.
    const std::string source = ReaderTest::MakePdf({
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
        {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 40 10] /Contents 4 0 R "
            "/Resources << /XObject << /Im 5 0 R >> >> >>"},
        {4, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"},
        {5, "<< /Type /XObject /Subtype /Image /Width 4 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray "
            "/Metadata 6 0 R /Length 4 >>\nstream\n\x10\x40\x80\xFF\nendstream"},
        {6, std::string("<< /Type /Metadata /Subtype /XML") + (encoded ? " /Filter /ASCIIHexDecode" : "") +
                " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream"},
    });
    TRecordDoc doc("record_imported_metadata.pdf");  // kept in memory
    ASSERT_EQ(Tarvoni::CreateNewPDFA(doc.pdf, nullptr), 1);
    // The engine gets a pointer into the source string, which is declared before the document and
    // so outlives it.
    ASSERT_EQ(Tarvoni::OpenImportBuffer(doc.pdf, source.data(), static_cast<std::uint32_t>(source.size()), 0, nullptr),
              0)
        << doc.Error();
    ASSERT_EQ(Tarvoni::ImportPDFFile(doc.pdf, 1, 1.0, 1.0), 1) << doc.Error();
    ASSERT_EQ(Tarvoni::GetImageObjCount(doc.pdf), 1);
    for (const std::uint32_t flags : {0u, Tarvoni::pfImageInfoOnly, Tarvoni::pfDecomprAllImages}) {
      SCOPED_TRACE(flags);
      Tarvoni::TPDFImage r = doc.Record(0, flags);
      ASSERT_NE(r.Metadata, nullptr);
      // The length comes from MetadataSize, so the packet need not end in a zero byte. In the
      // encoded round the text must already be decoded.
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.Metadata), r.MetadataSize), packet);
      // Keeping must come before FreeImageObj, which would otherwise take the metadata along with
      // the image's records.
      ASSERT_EQ(Tarvoni::KeepImageRecord(doc.pdf, &r), 1);
      // This frees the records and not the image: handle 0 yields a new record in the next round.
      Tarvoni::FreeImageObj(doc.pdf, 0);
      ASSERT_NE(r.Metadata, nullptr);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.Metadata), r.MetadataSize), packet);
      // A kept record belongs to the caller and is given back here; its pointers are not used
      // afterwards.
      Tarvoni::ReleaseImageRecord(doc.pdf, &r);
    }
  }
}

} // namespace

}  // namespace image_record_test
