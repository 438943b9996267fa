// Image records read back by image object: only objects that are images of
// the current document are followed; freeing the data of any other frees
// nothing, and none is written into an image file.
#include <gtest/gtest.h>

#include "tarvoni/api/cpdf.h"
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

}  // namespace

}  // namespace image_object_records_test
