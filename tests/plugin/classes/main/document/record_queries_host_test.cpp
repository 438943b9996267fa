// Records the main class hands out for a document, driven through the
// simulated host: image objects with their masks, page handles, and the
// methods whose engine work is not there yet.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "document_fixture.h"
#include "hand_made_pdf.h"

namespace record_queries_host_test {

namespace {

using simhost::Object;
using simhost::Value;

// Arguments must be passed in the order and with the types listed here. InsertRgbImage and the
// palette test share this declaration.
const char* const kInsertRawImage =
    "InsertRawImage(Memory as MemoryBlock, BitsPerPixel as integer, ColorCount as integer, ImgWidth as integer, "
    "ImgHeight as integer, PosX as double, PosY as double, ScaleWidth as double, ScaleHeight as double) as integer";
// Stride is the number of bytes in a mask row, so Buffer has to hold Stride times Height bytes.
const char* const kAddMaskImage =
    "AddMaskImage(BaseImage as integer, Buffer as MemoryBlock, Stride as UInt32, BitsPerPixel as UInt32, "
    "Width as UInt32, Height as UInt32) as boolean";

// The property readers below turn a missing or differently typed value into a marker, so that a
// wrong property fails the comparison with its name instead of throwing.
class RecordQueries : public DocumentTest {
 protected:
  // Leaves the page open, because images are inserted into the open page. The test calls EndPage
  // itself, or frees the document with the page still open.
  void NewDocumentWithPage() {
    ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", static_cast<Object*>(nullptr)));
    ASSERT_TRUE(host.Call<bool>(doc, "Append"));
  }
  // A 4 x 2 image of 24-bit pixels (rows of 12 bytes); its handle.
  std::int32_t InsertRgbImage() {
    // 4 pixels of 3 bytes make a row of 12 bytes, and two rows make 24.
    Object* block = host.NewMemoryBlock(24);
    auto* bytes = static_cast<std::uint8_t*>(host.MemoryBlockData(block));
    // The values run from 0 to 230 and so fit into a byte without wrapping.
    for (int i = 0; i < 24; ++i) bytes[i] = static_cast<std::uint8_t>(i * 10);
    const std::int32_t handle =
        host.Call<std::int32_t>(doc, kInsertRawImage, block, 24, 0, 4, 2, 10.0, 10.0, 40.0, 20.0);
    // The block is released before the tests ask for the image, so what they read back must come
    // from the document's own data.
    host.Unlock(block);
    return handle;
  }
  // A Boolean is read as 0 or 1, which lets flags stand in the same table as numbers. The marker
  // for a wrong type is far from -1, because -1 is an expected value, as for OCG.
  std::int64_t Int(Object* o, const char* name) {
    const Value v = host.GetProperty(o, name);
    if (auto b = std::get_if<bool>(&v)) return *b;
    auto i = std::get_if<std::int64_t>(&v);
    return i ? *i : -999999;
  }
  // Returns a borrowed pointer: the reference obtained with the property is given back at once.
  // The result may only be used while something else, normally the object it was read from, keeps
  // it alive.
  Object* ObjectProperty(Object* o, const char* name) {
    const Value v = host.GetProperty(o, name);
    auto p = std::get_if<Object*>(&v);
    if (!p || !*p) return nullptr;
    host.Unlock(*p);
    return *p;
  }
  // "<nil>" stands for a missing string and differs from an empty one. The bytes are copied before
  // the string is released.
  std::string Bytes(Object* o, const char* name) {
    const Value v = host.GetProperty(o, name);
    auto s = std::get_if<simhost::String*>(&v);
    if (!s || !*s) return "<nil>";
    std::string bytes = simhost::Runtime::Bytes(*s);
    host.Unlock(*s);
    return bytes;
  }
};

TEST_F(RecordQueries, ImageObjectIsFilledFromTheEngine) {
  NewDocumentWithPage();
  const std::int32_t handle = InsertRgbImage();
  ASSERT_GE(handle, 0);
  // Decompressed data (flag 2): the pixels the image holds.
  Object* image = host.Call<Object*>(doc, "GetImageObj", std::uint32_t(handle), 2);
  EXPECT_FALSE(host.TakeException());
  ASSERT_NE(image, nullptr);
  // The sizes fit together: a ScanLineLength of 12 times a Height of 2 gives the BufferSize of 24.
  // The zeros and the -1 are the answers for an image without palette, globals, metadata or layer.
  const struct {
    const char* property;
    std::int64_t value;
  } ints[] = {{"Width", 4},         {"Height", 2},   {"BitsPerPixel", 24}, {"NumComponents", 3},
              {"ColorSpace", 0},    {"BufferSize", 24}, {"ScanLineLength", 12}, {"Filter", 0},
              {"ColorCount", 0},    {"OCG", -1},     {"JBIG2GlobalsSize", 0}, {"Transparent", 0},
              {"MetadataSize", 0}};
  for (const auto& i : ints) EXPECT_EQ(Int(image, i.property), i.value) << i.property;
  EXPECT_EQ(Bytes(image, "Buffer").size(), 24u);
  EXPECT_EQ(Bytes(image, "JBIG2Globals"), "<nil>");
  EXPECT_EQ(Bytes(image, "Metadata"), "<nil>");
  // Compares identity: the property must return the very object that made the image, not a second
  // wrapper.
  EXPECT_EQ(ObjectProperty(image, "PDF"), doc);
  EXPECT_EQ(ObjectProperty(image, "ColorTable"), nullptr);
  EXPECT_EQ(ObjectProperty(image, "Measure"), nullptr);
  EXPECT_EQ(host.Call<Object*>(image, "Decode"), nullptr);
  // No masks: nil without exception.
  EXPECT_EQ(host.Call<Object*>(image, "MaskImage", std::uint32_t(0)), nullptr);
  EXPECT_EQ(host.Call<Object*>(image, "SoftMask", std::uint32_t(0)), nullptr);
  EXPECT_FALSE(host.TakeException());
  // Read-only.
  EXPECT_FALSE(host.SetProperty(image, "Width", std::int64_t(9)));

  // The stored data: compressed, the same size in pixels.
  Object* stored = host.Call<Object*>(doc, "GetImageObj", std::uint32_t(handle), 0);
  ASSERT_NE(stored, nullptr);
  // A filter other than 0 says that the data is still encoded. BufferSize must then match the
  // encoded bytes, so it is compared with the length of the buffer rather than with 24.
  EXPECT_NE(Int(stored, "Filter"), 0);
  EXPECT_EQ(Int(stored, "Width"), 4);
  EXPECT_EQ(Int(stored, "BufferSize"), std::int64_t(Bytes(stored, "Buffer").size()));
  host.Unlock(stored);
  host.Unlock(image);

  // A handle without an image: nil.
  EXPECT_EQ(host.Call<Object*>(doc, "GetImageObj", std::uint32_t(handle + 5), 0), nullptr);
  EXPECT_FALSE(host.TakeException());
  ASSERT_TRUE(host.Call<bool>(doc, "EndPage"));
}

TEST_F(RecordQueries, PaletteImageHandsOutItsColourTable) {
  NewDocumentWithPage();
  // Four palette entries (blue, green, red, reserved), then two rows of four
  // 8-bit indexes.
  Object* block = host.NewMemoryBlock(24);
  auto* bytes = static_cast<std::uint8_t*>(host.MemoryBlockData(block));
  const std::uint8_t palette[16] = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0};
  // The 16 bytes of palette come first and the 8 indexes follow directly at offset 16, which
  // together fill the block of 24 bytes.
  std::memcpy(bytes, palette, sizeof(palette));
  // The second row is the first one reversed, and each of the four entries is used in both.
  const std::uint8_t indexes[8] = {0, 1, 2, 3, 3, 2, 1, 0};
  std::memcpy(bytes + 16, indexes, sizeof(indexes));
  const std::int32_t handle =
      host.Call<std::int32_t>(doc, kInsertRawImage, block, 8, 4, 4, 2, 10.0, 10.0, 40.0, 20.0);
  host.Unlock(block);
  ASSERT_GE(handle, 0);
  Object* image = host.Call<Object*>(doc, "GetImageObj", std::uint32_t(handle), 2);
  ASSERT_NE(image, nullptr);
  // The expected size of the table is worked out from what the image reports, not from the input.
  // Four colours with three components, for instance, would call for 12 bytes.
  const std::int64_t colors = Int(image, "ColorCount"), components = Int(image, "NumComponents");
  ASSERT_GT(colors, 0);
  Object* table = ObjectProperty(image, "ColorTable");
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(host.MemoryBlockSize(table), colors * components);
  // The table was only borrowed, so the image is released after the last look at it.
  host.Unlock(image);
  ASSERT_TRUE(host.Call<bool>(doc, "EndPage"));
}

// An imported image of an indexed space reports one component (its index)
// while its table holds three bytes a colour: the whole table is handed out.
TEST_F(RecordQueries, ImportedIndexedImageHandsOutItsWholeTable) {
  const std::string path = TempPath("indexed_import.pdf");
  {
    // The length is given explicitly because the samples begin with a zero byte, at which a plain
    // literal would end. Eight bytes are 4 x 2 pixels with one index each.
    const std::string samples("\x00\x01\x02\x00\x01\x02\x00\x01", 8);
    // The position in the list is the object number the references rely on: catalogue 1, page tree
    // 2, page 3, content 4, image 5. A new object belongs at the end. The temporary stream is
    // closed when the statement ends, so the file is complete before it is opened for import.
    std::ofstream(path, std::ios::binary) << hand_made_pdf::BuildPdf(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources << /XObject << /Im1 5 0 R >> >> "
         "/Contents 4 0 R >>",
         hand_made_pdf::Stream("", "q 40 0 0 20 10 10 cm /Im1 Do Q"),
         hand_made_pdf::Stream("/Type /XObject /Subtype /Image /Width 4 /Height 2 /BitsPerComponent 8 "
                               "/ColorSpace [/Indexed /DeviceRGB 2 <FF000000FF000A14FA>]",
                               samples)});
  }
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", static_cast<Object*>(nullptr)));
  Object* file = host.NewFolderItem(path);
  ASSERT_GE(host.Call<std::int32_t>(doc, "OpenImportFile", file, std::int32_t(0), static_cast<simhost::String*>(nullptr)),
            0);
  host.Unlock(file);
  ASSERT_GT(host.Call<std::int32_t>(doc, "ImportPDFFile", std::int32_t(1), 1.0, 1.0), 0);
  Object* image = nullptr;
  // The import does not tell the handle of the image, so the first few are tried until one gives
  // an object.
  for (std::uint32_t handle = 0; handle < 8 && !image; ++handle)
    image = host.Call<Object*>(doc, "GetImageObj", handle, 0);
  // Discards an exception that one of the attempts may have left behind.
  host.TakeException();
  ASSERT_NE(image, nullptr);
  // The colour space names 2 as its highest index, which makes three colours.
  EXPECT_EQ(Int(image, "ColorCount"), 3);
  Object* table = ObjectProperty(image, "ColorTable");
  ASSERT_NE(table, nullptr);
  // Three colours of three bytes make 9. Multiplying by the one component the image reports would
  // give only 3.
  ASSERT_EQ(host.MemoryBlockSize(table), 9);
  // Compared with memcmp and a fixed length, since the table contains zero bytes.
  EXPECT_EQ(std::memcmp(host.MemoryBlockData(table), "\xFF\x00\x00\x00\xFF\x00\x0A\x14\xFA", 9), 0);
  host.Unlock(image);
}

TEST_F(RecordQueries, MaskImageOwnsItsOwnDataAndOutlivesTheImage) {
  NewDocumentWithPage();
  const std::int32_t handle = InsertRgbImage();
  ASSERT_GE(handle, 0);
  // At one bit per pixel a row of 4 pixels fits into one byte, so the two rows need 2 bytes.
  Object* mask = host.NewMemoryBlock(2);
  // 0xA0 is 1010 0000 in binary. The upper four bits are the pixels of a row, alternately set and
  // clear, and the lower four are padding.
  std::memset(host.MemoryBlockData(mask), 0xA0, 2);
  ASSERT_TRUE(host.Call<bool>(doc, kAddMaskImage, handle, mask, std::uint32_t(1), std::uint32_t(1),
                              std::uint32_t(4), std::uint32_t(2)));
  host.Unlock(mask);
  Object* image = host.Call<Object*>(doc, "GetImageObj", std::uint32_t(handle), 2);
  ASSERT_NE(image, nullptr);
  Object* maskImage = host.Call<Object*>(image, "MaskImage", std::uint32_t(2));
  EXPECT_FALSE(host.TakeException());
  ASSERT_NE(maskImage, nullptr);
  host.Unlock(image);  // the base image's data is freed; the mask keeps its own
  EXPECT_EQ(Int(maskImage, "Width"), 4);
  EXPECT_EQ(Int(maskImage, "Height"), 2);
  EXPECT_EQ(Int(maskImage, "BitsPerPixel"), 1);
  // The mask still names its document although the image it came from has been released.
  EXPECT_EQ(ObjectProperty(maskImage, "PDF"), doc);
  host.Unlock(maskImage);
  ASSERT_TRUE(host.Call<bool>(doc, "EndPage"));
}

TEST_F(RecordQueries, RecordsOfAFreedDocumentFollowNoStalePointers) {
  NewDocumentWithPage();
  const std::int32_t handle = InsertRgbImage();
  Object* image = host.Call<Object*>(doc, "GetImageObj", std::uint32_t(handle), 2);
  ASSERT_NE(image, nullptr);
  Object* page = host.Call<Object*>(doc, "GetPage", std::uint32_t(1));
  ASSERT_NE(page, nullptr);
  // The engine's document goes away while the image and page objects still exist. The host's
  // document object stays, so each record has to notice by itself that its source is gone.
  ASSERT_TRUE(host.Call<bool>(doc, "FreePDF"));
  // The page is gone: no box, no rotation; the image's copies stay readable
  // and its end frees nothing the engine no longer has.
  EXPECT_EQ(host.Call<Object*>(page, "BBox", std::int32_t(4)), nullptr);
  // 0 is the answer without a page; it looks the same as that of an unrotated page, so only the
  // missing box tells the two apart.
  EXPECT_EQ(host.Call<std::int32_t>(page, "Orientation"), 0);
  EXPECT_EQ(Int(image, "Width"), 4);
  EXPECT_EQ(Bytes(image, "Buffer").size(), 24u);
  EXPECT_EQ(host.Call<Object*>(image, "MaskImage", std::uint32_t(0)), nullptr);
  host.Unlock(image);
  host.Unlock(page);
}

TEST_F(RecordQueries, PageHandleAnswersForItsPage) {
  NewDocumentWithPage();
  ASSERT_TRUE(host.Call<bool>(doc, "SetBBox", 2, 10.0, 20.0, 300.0, 400.0));
  ASSERT_TRUE(host.Call<bool>(doc, "SetOrientation", 90));
  ASSERT_TRUE(host.Call<bool>(doc, "EndPage"));
  Object* page = host.Call<Object*>(doc, "GetPage", std::uint32_t(1));
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Int(page, "Page"), 1);
  EXPECT_EQ(ObjectProperty(page, "PDF"), doc);
  EXPECT_NE(Int(page, "Handle"), 0);
  // Types 2 and 4 have a box. 0 and 3 were never set on this page and 9 is not a type of box, so
  // all three give nil, and their coordinates in the table are not looked at.
  const struct {
    std::int32_t type;
    bool present;
    double left, top;
  } boxes[] = {{2, true, 10, 400}, {4, true, 0, 842}, {0, false, 0, 0}, {3, false, 0, 0}, {9, false, 0, 0}};
  for (const auto& b : boxes) {
    Object* rect = host.Call<Object*>(page, "BBox", b.type);
    EXPECT_EQ(rect != nullptr, b.present) << b.type;
    if (!rect) continue;
    // Comparing whole values checks the type as well: the property has to hold a double, not an
    // integer of the same size.
    EXPECT_EQ(host.GetProperty(rect, "Left"), Value(b.left)) << b.type;
    EXPECT_EQ(host.GetProperty(rect, "Top"), Value(b.top)) << b.type;
    host.Unlock(rect);
  }
  EXPECT_EQ(host.Call<std::int32_t>(page, "Orientation"), 90);
  // Starts with values that are not expected, so both results must have been written by the call.
  std::uint32_t width = 7, height = 7;
  // Zoom 1: the crop box's size, turned by the page's rotation.
  host.Call<void>(page, "CalcPagePixelSize", std::uint32_t(3), 1.0f, std::uint32_t(0), std::uint32_t(0),
                  std::uint32_t(0), &width, &height);
  // The crop box is 300 - 10 = 290 wide and 400 - 20 = 380 high. The rotation by 90 degrees
  // exchanges the two, which gives 380 x 290.
  EXPECT_EQ(width, 380u);
  EXPECT_EQ(height, 290u);
  host.Unlock(page);

  // Page numbers without a page give nil.
  for (std::uint32_t n : {0u, 2u, 0xFFFFFFFFu}) EXPECT_EQ(host.Call<Object*>(doc, "GetPage", n), nullptr) << n;

  // A page object the host makes has no page.
  Object* empty = host.NewInstance("TarvoniPageZVK");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(host.Call<Object*>(empty, "BBox", std::int32_t(4)), nullptr);
  EXPECT_EQ(host.Call<std::int32_t>(empty, "Orientation"), 0);
  // Set to 7 again, so the zeros below show that the outputs are written even without a page.
  width = height = 7;
  host.Call<void>(empty, "CalcPagePixelSize", std::uint32_t(0), 1.0f, std::uint32_t(100), std::uint32_t(100),
                  std::uint32_t(0), &width, &height);
  EXPECT_EQ(width, 0u);
  EXPECT_EQ(height, 0u);
  host.Unlock(empty);
}

// A page object names its page wherever the page moves: moving or deleting
// an earlier page renumbers it but leaves it the same page. Once the page
// itself is deleted the object has no page.
TEST_F(RecordQueries, PageHandleFollowsItsPageWhenPagesAreRenumbered) {
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", static_cast<Object*>(nullptr)));
  // Each page has a width of its own, by which the object's page is recognised after every move.
  for (double width : {100.0, 200.0, 300.0, 400.0}) {
    ASSERT_TRUE(host.Call<bool>(doc, "SetPageWidth", width));
    ASSERT_TRUE(host.Call<bool>(doc, "Append"));
    ASSERT_TRUE(host.Call<bool>(doc, "EndPage"));
  }
  Object* third = host.Call<Object*>(doc, "GetPage", std::uint32_t(3));
  ASSERT_NE(third, nullptr);
  // Gives -1 when the object has no page, a value no page width can take. The box is a new object
  // on each call and is released here.
  const auto width = [&](Object* page) {
    Object* box = host.Call<Object*>(page, "BBox", std::int32_t(4));
    if (!box) return -1.0;
    const double w = std::get<double>(host.GetProperty(box, "Right")) - std::get<double>(host.GetProperty(box, "Left"));
    host.Unlock(box);
    return w;
  };
  ASSERT_EQ(width(third), 300.0);
  // 300 100 200 400, then 300 200 400, 200 400 300, 400 300 and 400.
  ASSERT_TRUE(host.Call<bool>(doc, "MovePage", std::int32_t(3), std::int32_t(1)));
  EXPECT_EQ(width(third), 300.0) << "moved to the front";
  // Through these steps the page held by the object has the numbers 3, 1, 1, 3 and 2. An object
  // that kept the number 3 would by now show the page of width 200.
  ASSERT_TRUE(host.Call<bool>(doc, "DeletePage", std::int32_t(2)));
  EXPECT_EQ(width(third), 300.0) << "after a later page went";
  ASSERT_TRUE(host.Call<bool>(doc, "MovePage", std::int32_t(1), std::int32_t(3)));
  EXPECT_EQ(width(third), 300.0) << "moved to the back";
  ASSERT_TRUE(host.Call<bool>(doc, "DeletePage", std::int32_t(1)));
  EXPECT_EQ(width(third), 300.0) << "after an earlier page went";
  // By this time number 2 is the page of width 300 itself, the last one in the order.
  ASSERT_TRUE(host.Call<bool>(doc, "DeletePage", std::int32_t(2)));
  EXPECT_EQ(width(third), -1.0) << "deleted";
  EXPECT_EQ(host.Call<std::int32_t>(third, "Orientation"), 0);
  host.Unlock(third);
}

TEST_F(RecordQueries, OptimizeRefusesAnOpenPageAndRewritesClosedOnes) {
  NewDocumentWithPage();
  // The open page stops it with the engine's error.
  EXPECT_FALSE(host.Call<bool>(doc, "Optimize", std::int32_t(1), static_cast<Object*>(nullptr)));
  // Takes the exception left by the refused call, so that the check at the end covers only the two
  // calls that should succeed.
  host.TakeException();
  ASSERT_TRUE(host.Call<bool>(doc, "EndPage"));
  // Once the page is closed the same call succeeds, so it was the open page that stood in the way
  // and not the null parameters.
  EXPECT_TRUE(host.Call<bool>(doc, "Optimize", std::int32_t(1), static_cast<Object*>(nullptr)));
  // A parameter object with its initial values must be accepted just like nil.
  Object* params = host.NewInstance("TarvoniOptimizeParamsZVK");
  EXPECT_TRUE(host.Call<bool>(doc, "Optimize", std::int32_t(1), params));
  EXPECT_FALSE(host.TakeException());
  host.Unlock(params);
}

}  // namespace

}  // namespace record_queries_host_test
