// Image records read back by image object: only objects that are images of
// the current document are followed; freeing the data of any other frees
// nothing, and none is written into an image file. The data a record points
// into stays until FreeImageObj, whatever decodes the image meanwhile.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tarvoni/api/cpdf.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/pdf_parse_types.h"
#include "tarvoni/document/engine_errors.h"
#include "tarvoni/images/pdf_image.h"

namespace image_object_records_test {

namespace {

using namespace Tarvoni;

TEST(ImageObjectRecords, OnlyImagesOfTheDocumentAreFollowed) {
  CPDF pdf;
  ASSERT_EQ(pdf.CreateNewPDFA(nullptr), 0);
  ASSERT_EQ(pdf.Append(), 0);
  std::uint8_t pixels[24] = {};
  const std::int32_t handle = pdf.InsertRawImage(pixels, 24, 0, 4, 2, 0, 0, 40, 20);
  ASSERT_GE(handle, 0);
  TPDFImage record{};
  ASSERT_EQ(pdf.GetImageObj(static_cast<std::uint32_t>(handle), 2, &record), 0);
  void* image = record.Image;
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(record.Width, 4);

  TPDFImage again{};
  EXPECT_EQ(pdf.GetImageObjEx(image, 2, &again), 0);
  EXPECT_EQ(again.Height, 2);
  EXPECT_EQ(pdf.FreeImageObjEx(image), 0);

  // Something that is not an image of the document is refused.
  int notAnImage = 0;
  const struct {
    const char* name;
    void* object;
    std::int32_t error;
  } cases[] = {{"a stray pointer", &notAnImage, EngineErr::kInvalidHandle},
               {"the record itself", &record, EngineErr::kInvalidHandle}};
  for (const auto& c : cases) {
    TPDFImage r{};
    EXPECT_EQ(pdf.GetImageObjEx(c.object, 0, &r), c.error) << c.name;
    // Freeing the data of something that is no image frees nothing.
    EXPECT_EQ(pdf.FreeImageObjEx(c.object), 0) << c.name;
    // Nor is it written into an image file.
    ASSERT_EQ(pdf.CreateImageA(nullptr, 2), 0);
    TPDFImage foreign = record;
    foreign.Image = c.object;
    EXPECT_EQ(pdf.AddImage(0, 0, &foreign), c.error) << c.name;
  }
  ASSERT_EQ(pdf.EndPage(), 0);
  // After the document is freed its images are gone too.
  ASSERT_EQ(pdf.FreePDF(), 0);
  TPDFImage stale{};
  EXPECT_EQ(pdf.GetImageObjEx(image, 0, &stale), EngineErr::kInvalidHandle);
  EXPECT_EQ(pdf.FreeImageObjEx(image), 0);
  ASSERT_EQ(pdf.CreateImageA(nullptr, 2), 0);
  EXPECT_EQ(pdf.AddImage(0, 0, &record), EngineErr::kInvalidHandle);
  pdf.FreeImageBuffer();
}

constexpr std::int32_t kToGray = static_cast<std::int32_t>(pfConvImagesToGray);
constexpr std::int32_t kToRGB = static_cast<std::int32_t>(pfConvImagesToRGB);

// A 4 x 2 RGB image of distinct pixels drawn on the open page.
std::int32_t InsertColourImage(CPDF& pdf) {
  std::uint8_t pixels[24];
  for (std::uint8_t i = 0; i < 24; ++i) pixels[i] = static_cast<std::uint8_t>(i * 11 + 3);
  return pdf.InsertRawImage(pixels, 24, 0, 4, 2, 0, 0, 40, 20);
}

std::string BytesOf(const TPDFImage& r) {
  return r.Buffer ? std::string(static_cast<const char*>(r.Buffer), r.BufSize) : std::string();
}

// What the page parser's image event saw of its own record around a
// GetImageObj of the same image made inside the event.
struct TEventProbe {
  CPDF* Pdf = nullptr;
  std::uint32_t Handle = 0;
  int Events = 0;
  bool Unchanged = false;
};

TParseInterfaceOps CountingOps() {
  TParseInterfaceOps ops{};
  ops.InsertImage = [](const void* d, TPDFImage* image) {
    auto& probe = *static_cast<TEventProbe*>(const_cast<void*>(d));
    ++probe.Events;
    if (!probe.Pdf) return 0;
    const std::string before = BytesOf(*image);
    TPDFImage taken{};
    probe.Pdf->GetImageObj(probe.Handle, kToGray, &taken);
    probe.Unchanged = !before.empty() && BytesOf(*image) == before;
    return 0;
  };
  return ops;
}

TEST(ImageObjectRecords, DataStaysUntilFreeImageObjWhateverDecodesTheImageMeanwhile) {
  CPDF pdf;
  ASSERT_EQ(pdf.CreateNewPDFA(nullptr), 0);
  ASSERT_EQ(pdf.Append(), 0);
  ASSERT_EQ(pdf.SetCompressionFilter(0), 0);  // Flate: the samples as given
  const std::int32_t handle = InsertColourImage(pdf);
  ASSERT_GE(handle, 0);
  const auto h = static_cast<std::uint32_t>(handle);
  const TParseInterfaceOps ops = CountingOps();
  const struct {
    const char* name;
    std::int32_t (*later)(CPDF&, std::uint32_t, const TParseInterfaceOps&);
  } cases[] = {
      {"a page parse that reports the image, decoded to gray",
       [](CPDF& p, std::uint32_t, const TParseInterfaceOps& o) {
         TEventProbe probe;
         const std::int32_t rc = p.ParseContent(&probe, &o, kToGray);
         return probe.Events == 1 ? rc : -1;
       }},
      {"another record of the image, decoded to gray",
       [](CPDF& p, std::uint32_t image, const TParseInterfaceOps&) {
         TPDFImage other{};
         return p.GetImageObj(image, kToGray, &other);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TPDFImage record{};
    ASSERT_EQ(pdf.GetImageObj(h, 0, &record), 0);
    ASSERT_EQ(record.Filter, 0);
    const std::string pixels = BytesOf(record);
    ASSERT_EQ(pixels.size(), 24u);
    ASSERT_EQ(c.later(pdf, h, ops), 0);
    EXPECT_EQ(BytesOf(record), pixels);
    // The image file is written from the record's own data.
    ASSERT_EQ(pdf.CreateImageA(nullptr, 2), 0);
    EXPECT_EQ(pdf.AddImage(0, 0, &record), 0);
    pdf.FreeImageBuffer();
    // Asking again for the same data keeps it once.
    TPDFImage again{};
    ASSERT_EQ(pdf.GetImageObj(h, 0, &again), 0);
    EXPECT_EQ(again.Buffer, record.Buffer);
    EXPECT_EQ(pdf.FreeImageObj(h), 0);
  }

  // The parser's own record stays intact while its event takes another.
  TEventProbe probe;
  probe.Pdf = &pdf;
  probe.Handle = h;
  ASSERT_EQ(pdf.ParseContent(&probe, &ops, kToRGB), 0);
  EXPECT_EQ(probe.Events, 1);
  EXPECT_TRUE(probe.Unchanged);
  EXPECT_EQ(pdf.FreeImageObj(h), 0);
  ASSERT_EQ(pdf.EndPage(), 0);
}

// A record taken over by its keeper holds its data apart: another
// keeper giving back its record of the same image, or FreeImageObj, leaves
// it whole, and data left encoded is a copy of the image's stream, which a
// later conversion or recompression may replace.
TEST(ImageObjectRecords, KeptRecordsHoldTheirOwnData) {
  CPDF pdf;
  ASSERT_EQ(pdf.CreateNewPDFA(nullptr), 0);
  ASSERT_EQ(pdf.Append(), 0);
  ASSERT_EQ(pdf.SetCompressionFilter(0), 0);
  const std::int32_t handle = InsertColourImage(pdf);
  ASSERT_GE(handle, 0);
  const auto h = static_cast<std::uint32_t>(handle);
  TPDFImage one{}, two{};
  ASSERT_EQ(pdf.GetImageObj(h, 0, &one), 0);
  ASSERT_EQ(pdf.GetImageObj(h, 0, &two), 0);
  ASSERT_TRUE(pdf.KeepImageRecord(&one));
  ASSERT_TRUE(pdf.KeepImageRecord(&two));
  const std::string pixels = BytesOf(two);
  ASSERT_EQ(pixels.size(), 24u);
  auto writable = [&pdf](TPDFImage& r) {
    if (pdf.CreateImageA(nullptr, 2) != 0) return false;
    const bool ok = pdf.AddImage(0, 0, &r) == 0;
    pdf.FreeImageBuffer();
    return ok;
  };
  pdf.ReleaseImageRecord(&one);
  EXPECT_TRUE(writable(two));
  EXPECT_EQ(BytesOf(two), pixels);
  EXPECT_EQ(pdf.FreeImageObj(h), 0);
  EXPECT_TRUE(writable(two));
  pdf.ReleaseImageRecord(&two);
  // Given back by its last keeper, the data is gone.
  EXPECT_FALSE(writable(two));

  // Left encoded: the record's bytes are its own.
  TPDFImage encoded{};
  ASSERT_EQ(pdf.GetImageObj(h, static_cast<std::int32_t>(pfImageInfoOnly), &encoded), 0);
  ASSERT_NE(encoded.Filter, 0);
  ASSERT_NE(encoded.Buffer, nullptr);
  const auto& stream = static_cast<CPDFImage*>(encoded.Image)->Stream;
  const auto* start = stream.GetBuffer(0);
  const auto* at = static_cast<const std::uint8_t*>(encoded.Buffer);
  EXPECT_TRUE(at < start || at >= start + stream.GetSize());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(start), stream.GetSize()), BytesOf(encoded));
  ASSERT_TRUE(pdf.KeepImageRecord(&encoded));
  EXPECT_EQ(pdf.FreeImageObj(h), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(start), stream.GetSize()), BytesOf(encoded));
  pdf.ReleaseImageRecord(&encoded);
  ASSERT_EQ(pdf.EndPage(), 0);
}

// A 4 x 2 image of the given space from raw samples, drawn on the open page.
std::int32_t InsertSpaceImage(CPDF& pdf, std::int32_t cs, std::int32_t handle, std::int32_t components) {
  std::vector<std::uint8_t> samples(static_cast<std::size_t>(8 * components));
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<std::uint8_t>(components == 1 ? i % 4 : i * 9 + 20);
  TPDFRawImage raw{};
  raw.StructSize = sizeof(raw);
  raw.Buffer = samples.data();
  raw.BufSize = static_cast<std::uint32_t>(samples.size());
  raw.BitsPerComponent = 8;
  raw.NumComponents = components;
  raw.CS = cs;
  raw.CSHandle = handle;
  raw.Width = 4;
  raw.Height = 2;
  raw.Stride = 4 * components;
  return pdf.InsertRawImageEx(0, 0, 40, 20, &raw);
}

std::string WrittenImage(CPDF& pdf, std::int32_t format, TPDFImage& record) {
  if (pdf.CreateImageA(nullptr, format) != 0) return "no output";
  if (pdf.AddImage(0, 0, &record) != 0 || pdf.CloseImage() != 0) return "not written";
  std::uint32_t size = 0;
  const std::uint8_t* bytes = pdf.GetImageBuffer(&size);
  std::string file = bytes ? std::string(reinterpret_cast<const char*>(bytes), size) : std::string();
  pdf.FreeImageBuffer();
  return file;
}

// Writing a record into an image file converts what the format needs on
// the way; the record keeps its data as handed out, so writing it again
// gives the same file.
TEST(ImageObjectRecords, WritingARecordLeavesItsDataAsHandedOut) {
  CPDF pdf;
  ASSERT_EQ(pdf.CreateNewPDFA(nullptr), 0);
  ASSERT_EQ(pdf.Append(), 0);
  ASSERT_EQ(pdf.SetCompressionFilter(0), 0);
  const std::uint8_t palette[] = {255, 0, 0, 0, 128, 255, 20, 200, 40, 250, 250, 0};
  const struct {
    const char* name;
    std::int32_t image;
    std::int32_t format;
  } cases[] = {
      {"CMYK samples into a JPEG file (inverted for it)", InsertSpaceImage(pdf, esDeviceCMYK, -1, 4), 1},
      {"palette indexes into a PNG file (expanded to RGB)",
       InsertSpaceImage(pdf, esIndexed, pdf.CreateIndexedColorSpace(esDeviceRGB, -1, palette, 4), 1), 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_GE(c.image, 0);
    TPDFImage record{};
    ASSERT_EQ(pdf.GetImageObj(static_cast<std::uint32_t>(c.image), 0, &record), 0);
    ASSERT_EQ(record.Filter, 0);
    const std::string pixels = BytesOf(record);
    const std::string first = WrittenImage(pdf, c.format, record);
    ASSERT_GT(first.size(), 100u) << first;
    EXPECT_EQ(BytesOf(record), pixels);
    EXPECT_EQ(WrittenImage(pdf, c.format, record), first);
    EXPECT_EQ(pdf.FreeImageObj(static_cast<std::uint32_t>(c.image)), 0);
  }
  ASSERT_EQ(pdf.EndPage(), 0);
}

// An image file being written tells how many bytes it holds so far; its
// bytes are in the file.
TEST(ImageObjectRecords, FileOutputTellsItsSize) {
  CPDF pdf;
  ASSERT_EQ(pdf.CreateNewPDFA(nullptr), 0);
  ASSERT_EQ(pdf.Append(), 0);
  ASSERT_EQ(pdf.SetCompressionFilter(0), 0);
  const std::int32_t handle = InsertColourImage(pdf);
  ASSERT_GE(handle, 0);
  TPDFImage record{};
  ASSERT_EQ(pdf.GetImageObj(static_cast<std::uint32_t>(handle), 0, &record), 0);
  const std::string path = engineobj_test::TmpPath("image_output_size.bmp");
  ASSERT_EQ(pdf.CreateImageA(path.c_str(), 4 /* BMP */), 0);
  std::uint32_t size = 12345;
  EXPECT_EQ(pdf.GetImageBuffer(&size), nullptr);
  EXPECT_EQ(size, 0u);
  ASSERT_EQ(pdf.AddImage(0, 0, &record), 0);
  size = 12345;
  EXPECT_EQ(pdf.GetImageBuffer(&size), nullptr);
  ASSERT_EQ(pdf.CloseImage(), 0);
  // A BMP is written whole by AddImage: the size is the file's.
  EXPECT_EQ(size, engineobj_test::ReadFile(path).size());
  EXPECT_GT(size, 54u);
  // The file output is gone after CloseImage: nothing to tell then.
  size = 12345;
  EXPECT_EQ(pdf.GetImageBuffer(&size), nullptr);
  EXPECT_EQ(size, 12345u);
  pdf.FreeImageBuffer();
  ASSERT_EQ(pdf.EndPage(), 0);
}

// The output exists before its format is looked at: a path that cannot be
// opened is reported as such whatever the format, and a refused format
// leaves the file it opened empty.
TEST(ImageObjectRecords, ImageOutputOpensTheFileBeforeTheFormatIsChecked) {
  CPDF pdf;
  EXPECT_EQ(pdf.CreateImageA("/nonexistent-folder-of-image-output/x.tif", 3), EngineErr::kCannotOpenFile);
  const std::string path = engineobj_test::TmpPath("image_output_refused.png");
  engineobj_test::WriteFile(path, "0123456789");
  EXPECT_EQ(pdf.CreateImageA(path.c_str(), 6), EngineErr::kEnumUndefined);
  EXPECT_EQ(engineobj_test::ReadFile(path), "");
  std::uint32_t size = 7;
  EXPECT_EQ(pdf.GetImageBuffer(&size), nullptr);
  EXPECT_EQ(size, 7u);
}

// The encoder gets the record's resolution cut toward zero (0 when the
// record has none) and the document's JPEG quality as it was set.
TEST(ImageObjectRecords, ImageOutputTakesTheRecordResolutionAndTheDocumentQuality) {
  CPDF pdf;
  ASSERT_EQ(pdf.CreateNewPDFA(nullptr), 0);
  ASSERT_EQ(pdf.Append(), 0);
  ASSERT_EQ(pdf.SetCompressionFilter(0), 0);
  const std::int32_t handle = InsertColourImage(pdf);
  ASSERT_GE(handle, 0);
  TPDFImage record{};
  ASSERT_EQ(pdf.GetImageObj(static_cast<std::uint32_t>(handle), 0, &record), 0);
  // Pixels per metre in the BMP header.
  auto ppm = [](const std::string& bmp, std::size_t at) {
    return bmp.size() < at + 4 ? 0xFFFFFFFFu
                               : static_cast<std::uint32_t>(static_cast<std::uint8_t>(bmp[at])) |
                                     static_cast<std::uint32_t>(static_cast<std::uint8_t>(bmp[at + 1])) << 8 |
                                     static_cast<std::uint32_t>(static_cast<std::uint8_t>(bmp[at + 2])) << 16 |
                                     static_cast<std::uint32_t>(static_cast<std::uint8_t>(bmp[at + 3])) << 24;
  };
  const struct {
    float x, y;
    std::uint32_t ppmX, ppmY;
  } resolutions[] = {{0, 0, 0, 0}, {299.9f, 72, 11772, 2835}};
  for (const auto& r : resolutions) {
    record.ResolutionX = r.x;
    record.ResolutionY = r.y;
    const std::string bmp = WrittenImage(pdf, 4, record);
    EXPECT_EQ(ppm(bmp, 38), r.ppmX) << r.x;
    EXPECT_EQ(ppm(bmp, 42), r.ppmY) << r.y;
  }
  std::string jpeg[3];
  const std::int32_t qualities[3] = {-50, 50, 1};
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(pdf.SetJPEGQuality(qualities[i]), 0);
    jpeg[i] = WrittenImage(pdf, 1, record);
    ASSERT_GT(jpeg[i].size(), 100u) << jpeg[i];
  }
  // A negative quality is below the lowest: the encoder's quality 1.
  EXPECT_EQ(jpeg[0], jpeg[2]);
  EXPECT_NE(jpeg[0], jpeg[1]);
  ASSERT_EQ(pdf.EndPage(), 0);
}

}  // namespace

}  // namespace image_object_records_test
