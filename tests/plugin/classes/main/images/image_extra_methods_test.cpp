// Raw-record and bitmap images, image resolution from memory, appearances
// rendered into bitmaps and formatted-text heights through the main class:
// the images land in a file that passes qpdf --check, pixel sizes and
// resolutions come back as the bytes say, and bad records or handles give
// nil, -1 or the engine's message.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "document_fixture.h"
#include "run_tool.h"

namespace image_extra_methods_test {

namespace {

using simhost::Object;
using simhost::String;

// A 2 x 1 pixel 24-bit BMP at 2835 pixels per metre (72 dpi): one red
// pixel, one white one (rows bottom-up, BGR, padded to four bytes).
const unsigned char kBmp[] = {'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0,
                              1, 0, 24, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0, 0, 0, 0, 0,
                              0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0};

std::vector<std::string> gErrors;
std::int32_t OnError(Object*, std::int32_t, String* message, std::int32_t) {
  gErrors.push_back(message ? simhost::Runtime::Bytes(message) : "");
  return 0;
}

const char kRawImage[] =
    "InsertRawImageEx(PosX as double, PosY as double, ScaleWidth as double, ScaleHeight as double, Image as "
    "TarvoniRawImageZVK) as Integer";
const char kRender[] =
    "RenderAnnotOrField(Handle as UInt32, IsAnnot as boolean, State as Integer, Matrix as TarvoniMatrixZVK, Flags as "
    "Integer, PixFmt as Integer, Filter as Integer, byref Out as TarvoniBitmapZVK) as Integer";

const char kBmpAtAddress[] =
    "InsertBMPFromBuffer(PosX as double, PosY as double, ScaleWidth as double, ScaleHeight as double, BufferAddress as "
    "integer) as integer";
const char kResolution[] =
    "ReadImageResolutionEx(Buffer as Memoryblock, Index as integer, byref ResX as integer, byref ResY as integer) as "
    "Boolean";

class ImageExtraMethods : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    gErrors.clear();
    host.AttachEvent(doc, "Error", reinterpret_cast<void*>(&OnError));
    path = TempPath("doc.pdf");
    Object* file = host.NewFolderItem(path);
    ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", file));
    host.Unlock(file);
    ASSERT_TRUE(host.Call<bool>(doc, "Append"));
  }
  void TearDown() override {
    ReleaseTexts();
    DocumentTest::TearDown();
  }
  Object* Block(const void* data, std::size_t size) {
    Object* block = host.NewMemoryBlock(size);
    std::memcpy(host.MemoryBlockData(block), data, size);
    return block;
  }
  template <class T>
  T Property(Object* o, const char* name) {
    const simhost::Value v = host.GetProperty(o, name);
    const T* p = std::get_if<T>(&v);
    return p ? *p : T();
  }
  void Close() {
    ASSERT_TRUE(host.Call<bool>(doc, "EndPage"));
    ASSERT_TRUE(host.Call<bool>(doc, "CloseFile as Boolean"));
    int status = 0;
    const std::string check = test_tools::RunTool("qpdf --check '" + path + "'", &status);
    EXPECT_EQ(status, 0) << check;
  }

  std::string path;
};

TEST_F(ImageExtraMethods, RawRecordsAndBitmapsBecomeImages) {
  // Raw RGB rows: 2 x 2 pixels.
  const unsigned char rows[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
  Object* raw = host.NewInstance("TarvoniRawImageZVK");
  Object* block = Block(rows, sizeof(rows));
  host.Call<void>(raw, "setBuffer(data as MemoryBlock)", block);
  for (auto [name, value] : {std::pair<const char*, std::int64_t>{"BitsPerComponent", 8}, {"NumComponents", 3},
                             {"Width", 2}, {"Height", 2}, {"Stride", 6}, {"CS", 0}})
    ASSERT_TRUE(host.SetProperty(raw, name, value)) << name;
  EXPECT_EQ(host.Call<std::int32_t>(doc, kRawImage, 10.0, 10.0, 50.0, 50.0, raw), 0) << (gErrors.empty() ? "" : gErrors.back());
  // A record without rows is refused before the engine sees it.
  Object* empty = host.NewInstance("TarvoniRawImageZVK");
  EXPECT_EQ(host.Call<std::int32_t>(doc, kRawImage, 10.0, 10.0, 50.0, 50.0, empty), -1);
  Object* nil = nullptr;
  EXPECT_EQ(host.Call<std::int32_t>(doc, kRawImage, 10.0, 10.0, 50.0, 50.0, nil), 0);
  auto raised = host.TakeException();
  ASSERT_TRUE(raised);
  EXPECT_EQ(raised->className, "NilObjectException");
  EXPECT_EQ(raised->message, "image is nil");
  host.Unlock(empty);
  host.Unlock(raw);
  host.Unlock(block);

  // A bitmap at an address of the program's memory.
  Object* bmp = Block(kBmp, sizeof(kBmp));
  const auto address = reinterpret_cast<std::intptr_t>(host.MemoryBlockData(bmp));
  EXPECT_EQ(host.Call<std::int32_t>(doc, kBmpAtAddress, 100.0, 10.0, 40.0, 20.0, address), 1);
  // Called by its name alone, as a host program does, the address reaches
  // the overload that takes an integer, not the memory-block or string ones.
  EXPECT_EQ(host.Call<std::int32_t>(doc, "InsertBMPFromBuffer", 100.0, 40.0, 40.0, 20.0, address), 1);
  // The bitmap by name as a memory block; a folder item is no overload's
  // type: the host refuses the call and no wrapper reads it as a block.
  EXPECT_GE(host.Call<std::int32_t>(doc, "InsertBMPFromBuffer", 100.0, 70.0, 40.0, 20.0, bmp), 0);
  EXPECT_FALSE(host.HasPendingException());
  Object* file = host.NewFolderItem(TempPath("bitmap.bmp"));
  EXPECT_EQ(host.Call<std::int32_t>(doc, "InsertBMPFromBuffer", 100.0, 70.0, 40.0, 20.0, file), 0);
  host.Unlock(file);
  raised = host.TakeException();
  ASSERT_TRUE(raised);
  EXPECT_EQ(raised->className, "TypeMismatchException");
  EXPECT_EQ(raised->message,
            "InsertBMPFromBuffer: There is more than one method with this name but this does not match any of the "
            "available signatures.");
  std::int32_t resX = -1, resY = -1;
  EXPECT_TRUE(host.Call<bool>(doc, kResolution, bmp, std::int32_t(1), &resX, &resY));
  EXPECT_EQ(resX, 72);
  EXPECT_EQ(resY, 72);
  host.Unlock(bmp);
  EXPECT_TRUE(gErrors.empty()) << gErrors.front();
  // Bytes that are no image: false, both values 0, the engine's message.
  Object* junk = Block("no image here", 13);
  resX = resY = -1;
  EXPECT_FALSE(host.Call<bool>(doc, kResolution, junk, std::int32_t(1), &resX, &resY));
  EXPECT_EQ(resX, 0);
  EXPECT_EQ(resY, 0);
  ASSERT_EQ(gErrors.size(), 1u);
  EXPECT_EQ(gErrors[0].rfind("ReadImageResolution", 0), 0u) << gErrors[0];
  host.Unlock(junk);
  Close();
  const std::string images = test_tools::RunTool("pdfimages -list '" + path + "'");
  EXPECT_NE(images.find("     2     2  rgb"), std::string::npos) << images;
  EXPECT_NE(images.find("     2     1  rgb"), std::string::npos) << images;
}

// A record whose buffer is null but whose size is given reaches the engine,
// which refuses it with its own error and Error event.
TEST_F(ImageExtraMethods, RawRecordWithANullBufferIsRefusedByTheEngine) {
  Object* raw = host.NewInstance("TarvoniRawImageZVK");
  host.Call<void>(raw, "setBuffer(data as Ptr, size as Int64)", static_cast<void*>(nullptr), std::int64_t(6));
  for (auto [name, value] : {std::pair<const char*, std::int64_t>{"BitsPerComponent", 8}, {"NumComponents", 3},
                             {"Width", 2}, {"Height", 1}, {"Stride", 6}, {"CS", 0}})
    ASSERT_TRUE(host.SetProperty(raw, name, value)) << name;
  gErrors.clear();
  EXPECT_LT(host.Call<std::int32_t>(doc, kRawImage, 10.0, 10.0, 50.0, 50.0, raw), -1);
  ASSERT_EQ(gErrors.size(), 1u);
  EXPECT_NE(gErrors[0].find("NULL"), std::string::npos) << gErrors[0];
  host.Unlock(raw);
}

TEST_F(ImageExtraMethods, ImageObjectsGoIntoImageFiles) {
  // Lossless in the document, so that the file gets the pixels back exactly.
  ASSERT_TRUE(host.Call<bool>(doc, "SetCompressionFilter", std::int32_t(0)));  // cfFlate
  Object* bmp = Block(kBmp, sizeof(kBmp));
  const auto address = reinterpret_cast<std::intptr_t>(host.MemoryBlockData(bmp));
  const std::int32_t handle = host.Call<std::int32_t>(doc, kBmpAtAddress, 10.0, 10.0, 40.0, 20.0, address);
  host.Unlock(bmp);
  ASSERT_GE(handle, 0);
  constexpr std::int32_t pfDecomprAllImages = 2, pfImageInfoOnly = 128, cfFlate = 0, ifmPNG = 2;
  const char* add = "AddImage(Filter as integer, Flags as integer, Image as TarvoniImageZVK) as boolean";
  const std::string png = TempPath("written.png");
  Object* file = host.NewFolderItem(png);
  ASSERT_TRUE(host.Call<bool>(doc, "CreateImage", file, ifmPNG));
  host.Unlock(file);
  // Still compressed as the document keeps it: the engine refuses it.
  Object* packed = host.Call<Object*>(doc, "GetImageObj", std::uint32_t(handle), pfImageInfoOnly);
  ASSERT_NE(packed, nullptr);
  gErrors.clear();
  EXPECT_FALSE(host.Call<bool>(doc, add, cfFlate, std::int32_t(0), packed));
  ASSERT_EQ(gErrors.size(), 1u);
  EXPECT_EQ(gErrors[0].rfind("AddImage", 0), 0u) << gErrors[0];
  host.Unlock(packed);
  Object* image = host.Call<Object*>(doc, "GetImageObj", std::uint32_t(handle), pfDecomprAllImages);
  ASSERT_NE(image, nullptr);
  EXPECT_TRUE(host.Call<bool>(doc, add, cfFlate, std::int32_t(0), image)) << gErrors.back();
  host.Unlock(image);
  ASSERT_TRUE(host.Call<bool>(doc, "CloseImage as boolean"));
  // libpng reads back the two pixels: red, then white.
  const std::string ppm = TempPath("written.ppm");
  test_tools::RunTool("pngtopnm '" + png + "' > '" + ppm + "'");
  const std::string pixels = ReadFile(ppm);
  ASSERT_GE(pixels.size(), 6u);
  EXPECT_EQ(pixels.substr(pixels.size() - 6), std::string("\xFF\x00\x00\xFF\xFF\xFF", 6));
  Close();
}

// Each image object keeps its own data: ending one, or FreeImageObj on the
// image, leaves another object of the same image whole.
TEST_F(ImageExtraMethods, ImageObjectsOfOneImageKeepTheirDataApart) {
  ASSERT_TRUE(host.Call<bool>(doc, "SetCompressionFilter", std::int32_t(0)));  // cfFlate
  Object* bmp = Block(kBmp, sizeof(kBmp));
  const auto address = reinterpret_cast<std::intptr_t>(host.MemoryBlockData(bmp));
  const std::int32_t handle = host.Call<std::int32_t>(doc, kBmpAtAddress, 10.0, 10.0, 40.0, 20.0, address);
  host.Unlock(bmp);
  ASSERT_GE(handle, 0);
  constexpr std::int32_t pfDecomprAllImages = 2, cfFlate = 0, ifmPNG = 2;
  const char* add = "AddImage(Filter as integer, Flags as integer, Image as TarvoniImageZVK) as boolean";
  Object* first = host.Call<Object*>(doc, "GetImageObj", std::uint32_t(handle), pfDecomprAllImages);
  Object* second = host.Call<Object*>(doc, "GetImageObj", std::uint32_t(handle), pfDecomprAllImages);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  host.Unlock(first);
  EXPECT_TRUE(host.Call<bool>(doc, "FreeImageObj", std::uint32_t(handle)));
  const std::string png = TempPath("kept.png");
  Object* file = host.NewFolderItem(png);
  ASSERT_TRUE(host.Call<bool>(doc, "CreateImage", file, ifmPNG));
  host.Unlock(file);
  gErrors.clear();
  EXPECT_TRUE(host.Call<bool>(doc, add, cfFlate, std::int32_t(0), second)) << (gErrors.empty() ? "" : gErrors.back());
  host.Unlock(second);
  ASSERT_TRUE(host.Call<bool>(doc, "CloseImage as boolean"));
  const std::string ppm = TempPath("kept.ppm");
  test_tools::RunTool("pngtopnm '" + png + "' > '" + ppm + "'");
  const std::string pixels = ReadFile(ppm);
  ASSERT_GE(pixels.size(), 6u);
  EXPECT_EQ(pixels.substr(pixels.size() - 6), std::string("\xFF\x00\x00\xFF\xFF\xFF", 6));
  Close();
}

TEST_F(ImageExtraMethods, AppearancesRenderIntoBitmapRecords) {
  const char* square =
      "SquareAnnot(PosX as double, PosY as double, Width as double, Height as double, LineWidth as double, FillColor "
      "as UInt32, StrokeColor as UInt32, ColorSpace as Integer, Author as string, Subject as string, Comment as "
      "string) as integer";
  const std::int32_t annot = host.Call<std::int32_t>(doc, square, 50.0, 50.0, 40.0, 30.0, 2.0, std::uint32_t(0xFF),
                                                     std::uint32_t(0), std::int32_t(0), Text("me"), Text("box"),
                                                     Text("a box"));
  ASSERT_GE(annot, 0);
  Object* out = host.NewInstance("TarvoniBitmapZVK");
  Object* nil = nullptr;
  ASSERT_EQ(host.Call<std::int32_t>(doc, kRender, std::uint32_t(annot), true, std::int32_t(0), nil, std::int32_t(0),
                                    std::int32_t(2), std::int32_t(0), &out),
            0)
      << (gErrors.empty() ? "" : gErrors.back());
  ASSERT_NE(out, nullptr);
  const std::int64_t width = Property<std::int64_t>(out, "Width"), height = Property<std::int64_t>(out, "Height");
  EXPECT_GE(width, 40);
  EXPECT_GE(height, 30);
  EXPECT_GE(Property<std::int64_t>(out, "Stride"), width * 3);
  // A handle the page does not have: the engine's code, no bitmap.
  const std::int32_t bad = host.Call<std::int32_t>(doc, kRender, std::uint32_t(77), true, std::int32_t(0), nil,
                                                   std::int32_t(0), std::int32_t(2), std::int32_t(0), &out);
  EXPECT_LT(bad, 0);
  EXPECT_EQ(out, nullptr);
  ASSERT_FALSE(gErrors.empty());
  EXPECT_EQ(gErrors.back().rfind("RenderAnnotOrField", 0), 0u) << gErrors.back();
  Close();
}

TEST_F(ImageExtraMethods, TextHeightsMatchTheFormattedTextMeasure) {
  ASSERT_GE(host.Call<std::int32_t>(doc, "SetFont", Text("Helvetica"), std::int32_t(0), 12.0, false, std::int32_t(2)),
            0);
  const std::string text = "one line\\nsecond line";
  const double plain = host.Call<double>(doc, "GetTextHeight(Align as integer, aText as string) as double",
                                         std::int32_t(0), Text("one line"));
  EXPECT_GT(plain, 0.0);
  EXPECT_DOUBLE_EQ(host.Call<double>(doc, "GetTextHeightAnsi", std::int32_t(0), Text("one line")), plain);
  const double narrow =
      host.Call<double>(doc, "GetTextHeightEx", 30.0, std::int32_t(0), Text("one line that wraps in a narrow box"));
  EXPECT_GT(narrow, plain * 2);
  EXPECT_DOUBLE_EQ(
      host.Call<double>(doc, "GetTextHeightExAnsi", 30.0, std::int32_t(0), Text("one line that wraps in a narrow box")),
      narrow);
  // A backslash is text here, not the start of a command: the height is
  // that of one line, as for the same text measured with it doubled.
  EXPECT_DOUBLE_EQ(host.Call<double>(doc, "GetTextHeightAnsi", std::int32_t(0), Text(text)),
                   host.Call<double>(doc, "GetFTextHeightAnsi", std::int32_t(0), Text("one line\\\\nsecond line")));
  EXPECT_TRUE(gErrors.empty()) << gErrors.front();
  ASSERT_TRUE(host.SetProperty(doc, "ValidateTextEncodings", true));
  EXPECT_EQ(host.Call<double>(doc, "GetTextHeightAnsi", std::int32_t(0), Text("x", kNoEncoding)), 0.0);
  auto raised = host.TakeException();
  ASSERT_TRUE(raised);
  EXPECT_EQ(raised->message, "Text with no text encoding used.");
  Close();
}

}  // namespace

}  // namespace image_extra_methods_test
