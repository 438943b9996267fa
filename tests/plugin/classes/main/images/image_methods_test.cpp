// A host program places images through TarvoniZVK: files, buffers, raw
// rows and pictures; the pages pass qpdf and render to the source pixels.
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "document_fixture.h"
#include "test_requirements.h"

namespace image_methods_test {

namespace {

using simhost::Object;

// Places images on PDF pages through the host's method calls and checks them by returned handles
// and codes, by rendered pixels and by trace text. Begin creates the document and opens a page,
// the test adds its images, and End closes both and has qpdf check the file; the rendering helpers
// need that finished file, so they run after End. Shell supplies the output of outside tools as a
// string, which PixelsOfPPM turns into RGB bytes and RenderArea cuts down to the wanted rectangle.
// Trace tests switch the trace file on around their calls and switch it off before they read it.
std::string Shell(const std::string& command) {
  std::string out;
  // The redirection is appended to the command text, so in a pipeline it silences the last command
  // alone. If the pipe cannot be opened, the result is an empty string.
  if (FILE* p = popen((command + " 2>/dev/null").c_str(), "r")) {
    // The buffer is appended with the count that fread returned, so zero bytes, which are common
    // in pixel data, are kept.
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // The exit status is dropped; a caller notices a failed tool by empty or unusable output.
    pclose(p);
  }
  return out;
}

// True for whatever stat can reach, a directory as well as a file.
bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// RGB pixels of a PNM text (P6, maxval 255).
std::vector<std::uint8_t> PixelsOfPPM(const std::string& ppm, int& w, int& h) {
  w = h = 0;
  int maxval = 0, consumed = 0;
  // %n stores the number of characters read and does not count as a conversion, so a full match
  // returns 3. For the header "P6\n96 64\n255\n" consumed is 12. With another maximum value the
  // result is empty although w and h are already set.
  if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &w, &h, &maxval, &consumed) != 3 || maxval != 255) return {};
  // Exactly one whitespace byte separates the header from the pixels. Skipping more could swallow
  // pixel bytes that happen to have the value of a space or newline.
  return std::vector<std::uint8_t>(ppm.begin() + consumed + 1, ppm.end());
}

// The top-left w x h pixels of page 1 rendered by poppler at 72 dpi.
std::vector<std::uint8_t> RenderArea(const std::string& pdf, int x0, int y0, int w, int h) {
  // At 72 dpi one point of the page is one pixel, so tests can use the same numbers for placing
  // and for reading back.
  const std::string ppm = Shell("pdftocairo -r 72 -png -singlefile '" + pdf + "' - | pngtopnm");
  int pw = 0, ph = 0;
  const auto all = PixelsOfPPM(ppm, pw, ph);
  std::vector<std::uint8_t> out;
  // An area that reaches beyond the rendered page gives an empty result, so the comparison fails
  // instead of reading past the pixels.
  if (all.empty() || x0 + w > pw || y0 + h > ph) return out;
  // Rows run from top to bottom with three bytes a pixel and no padding. On a page 96 wide, row 1
  // of an area starting at x = 32 begins at byte (96 + 32) * 3 = 384.
  for (int y = y0; y < y0 + h; ++y)
    out.insert(out.end(), all.begin() + (y * pw + x0) * 3, all.begin() + (y * pw + x0 + w) * 3);
  return out;
}

class ImageMethods : public DocumentTest {
 protected:
  void TearDown() override {
    // The strings handed out by Text are given back here, before the base class takes the document
    // down, so tests do not unlock them themselves.
    ReleaseTexts();
    DocumentTest::TearDown();
  }
  // Starts a document with one open page of w x h points. An ASSERT that fails in this helper
  // returns from the helper only; the test that called it goes on.
  void Begin(const std::string& name, double w, double h) {
    path = TempPath(name);
    // A file left from an earlier run must not be mistaken for this run's output.
    std::remove(path.c_str());
    Object* file = host.NewFolderItem(path);
    ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", file));
    host.Unlock(file);
    // The page size and the filter are set before Append opens the page they are meant for.
    ASSERT_TRUE(host.Call<bool>(doc, "SetPageWidth", w));
    ASSERT_TRUE(host.Call<bool>(doc, "SetPageHeight", h));
    // Filter 0 is Flate, which is lossless; the tests compare pixels for equality, and a lossy
    // filter would break that.
    ASSERT_TRUE(host.Call<bool>(doc, "SetCompressionFilter", std::int32_t(0)));
    ASSERT_TRUE(host.Call<bool>(doc, "Append"));
    // With this setting positions count from the top-left corner, the same corner RenderArea
    // counts from: an image placed at (0, 0) is found in the first rendered rows.
    host.SetProperty(doc, "PageCoords", std::int64_t(1));
  }
  // Finishes the page before the file. Until this has run, the PDF on disk is not complete and
  // must not be rendered.
  void End() {
    ASSERT_TRUE(host.Call<bool>(doc, "EndPage"));
    ASSERT_TRUE(host.Call<bool>(doc, "CloseFile"));
    // qpdf's output is thrown away; the exit status 0 is the whole verdict.
    EXPECT_EQ(std::system(("qpdf --check '" + path + "' >/dev/null 2>&1").c_str()), 0);
  }
  // Set by Begin and used by End and by the tests that render the finished file.
  std::string path;
};

TEST_F(ImageMethods, FilesBuffersAndPicturesArePlacedAtTheirPixels) {
  const std::string corpus = std::string(TARVONI_CORPUS_DIR) + "/images/png/pngsuite/basn2c08.png";
  NEED_CORPUS(Exists(corpus));
  Begin("images.pdf", 96, 64);

  // A 32 x 32 file at (0, 0), the same file from a memory block at (32, 0).
  Object* file = host.NewFolderItem(corpus);
  // A scale of 0 in both directions keeps the natural size, one point per pixel, so the 32 x 32
  // file covers exactly 32 x 32 points.
  const std::int32_t a = host.Call<std::int32_t>(
      doc, "InsertImage(PosX as double, PosY as double, ScaleWidth as double, ScaleHeight as double, File as folderitem) as integer",
      0.0, 0.0, 0.0, 0.0, file);
  host.Unlock(file);
  ASSERT_GE(a, 0);
  const std::string png = ReadFile(corpus);
  Object* block = host.NewMemoryBlock(png.size());
  std::memcpy(host.MemoryBlockData(block), png.data(), png.size());
  const std::int32_t b = host.Call<std::int32_t>(
      doc, "InsertImageFromBuffer(PosX as double, PosY as double, ScaleWidth as double, ScaleHeight as double, Buffer as Memoryblock, index as integer = 1) as integer",
      32.0, 0.0, 0.0, 0.0, block, std::int32_t(1));
  // The block is given back long before the document is closed, so the pixels found later show
  // that the insert did not depend on the caller's memory.
  host.Unlock(block);
  ASSERT_GE(b, 0);
  EXPECT_NE(a, b);  // a file and a buffer are different keys

  // A 4 x 2 picture at (64, 0): red, green, blue, white / black, gray ...
  Object* pic = host.NewPicture(4, 2);
  // The pixels are 32-bit words of the form 0xRRGGBB, row after row from the top. The copy below
  // fills both rows at once and so relies on there being no gap between them.
  std::uint32_t* px = host.PicturePixels(pic);
  const std::uint32_t colours[8] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF,
                                    0x000000, 0x808080, 0x123456, 0xFEDCBA};
  std::memcpy(px, colours, sizeof(colours));
  const std::int32_t c = host.Call<std::int32_t>(doc, "InsertPicture(pic as picture, PosX as double, PosY as double, ScaleWidth as double, ScaleHeight as double) as integer",
                                                 pic, 64.0, 0.0, 0.0, 0.0);
  host.Unlock(pic);
  ASSERT_GE(c, 0);
  // The file, the buffer with the same content and the picture count as three images; equal bytes
  // from a different kind of source are not merged.
  EXPECT_EQ(host.Call<std::int32_t>(doc, "GetImageObjCount"), 3);
  EXPECT_EQ(host.Call<std::int32_t>(doc, "GetImageWidth", c), 4);
  End();

  const std::string ref = Shell("pngtopnm '" + corpus + "'");
  int rw = 0, rh = 0;
  const auto reference = PixelsOfPPM(ref, rw, rh);
  // This also guards the comparisons below: if the tools gave nothing, an empty reference would
  // equal an empty rendering and the test would pass without looking at a pixel.
  ASSERT_EQ(rw, 32);
  EXPECT_EQ(RenderArea(path, 0, 0, 32, 32), reference);
  EXPECT_EQ(RenderArea(path, 32, 0, 32, 32), reference);
  std::vector<std::uint8_t> expected;
  // Each word is taken apart into red, green and blue: 0x123456 becomes 12, 34, 56.
  for (std::uint32_t v : colours)
    expected.insert(expected.end(), {std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)});
  EXPECT_EQ(RenderArea(path, 64, 0, 4, 2), expected);
}

TEST_F(ImageMethods, ProbesAndFailuresReachTheHost) {
  const std::string corpus = std::string(TARVONI_CORPUS_DIR) + "/images/bmp/go-bmp_8bpp.bmp";
  NEED_CORPUS(Exists(corpus));
  Begin("probes.pdf", 100, 100);
  Object* file = host.NewFolderItem(corpus);
  // The start values are ones a successful probe would not give, so the checks below fail if an
  // output is left unwritten.
  std::int32_t w = -1, h = -1, bpp = -1;
  bool zip = false;
  EXPECT_TRUE(host.Call<bool>(doc, "ReadImageFormat", file, &w, &h, &bpp, &zip));
  EXPECT_GT(w, 0);
  EXPECT_GT(h, 0);
  EXPECT_EQ(bpp, 8);
  EXPECT_TRUE(zip);
  EXPECT_EQ(host.Call<std::int32_t>(doc, "GetImageCount(File as folderitem) as integer", file), 1);
  host.Unlock(file);

  // A nil folder item raises; a damaged buffer gives a negative code.
  host.Call<std::int32_t>(
      doc, "InsertImage(PosX as double, PosY as double, ScaleWidth as double, ScaleHeight as double, File as folderitem) as integer",
      0.0, 0.0, 0.0, 0.0, static_cast<Object*>(nullptr));
  // The nil item is reported through the exception; the number returned by the call is not looked
  // at.
  auto raised = host.TakeException();
  ASSERT_TRUE(raised);
  EXPECT_EQ(raised->message, "folderitem is nil");
  // The bytes begin with the PNG signature, so they are recognisable as PNG, but no image follows.
  // They are passed without an encoding because they are data and not text.
  const std::int32_t bad = host.Call<std::int32_t>(
      doc, "InsertImageFromBuffer(PosX as double, PosY as double, ScaleWidth as double, ScaleHeight as double, Buffer as string, index as integer = 1) as integer",
      0.0, 0.0, 0.0, 0.0, Text("\x89PNG\r\n\x1a\n truncated", kNoEncoding), std::int32_t(1));
  EXPECT_LT(bad, 0);
  // Image output: GIF is switched off, and nothing can be closed then.
  EXPECT_FALSE(host.Call<bool>(doc, "CreateImage", static_cast<Object*>(nullptr), std::int32_t(3)));
  // The refused CreateImage left no image file open, so there is nothing to close.
  EXPECT_FALSE(host.Call<bool>(doc, "CloseImage"));
  // The nil folder item is accepted here, in contrast to InsertImage: with format 2 the image is
  // started and can then be closed.
  EXPECT_TRUE(host.Call<bool>(doc, "CreateImage", static_cast<Object*>(nullptr), std::int32_t(2)));
  EXPECT_TRUE(host.Call<bool>(doc, "CloseImage"));
  host.Call<void>(doc, "FreeImageBuffer");
  EXPECT_FALSE(host.Call<bool>(doc, "SetJPEGQuality", std::int32_t(0)));
  // Zero is refused, yet a negative quality is accepted.
  EXPECT_TRUE(host.Call<bool>(doc, "SetJPEGQuality", std::int32_t(-5)));
  // A bitmap header claiming more bytes than the buffer holds is read with
  // the length the buffer has.
  std::string bmp = ReadFile(corpus);
  // Bytes 2 to 5 of a bitmap file hold its size, lowest byte first. They now claim 0x7F7F7F7F, or
  // 2139062143 bytes, far more than the string contains.
  bmp[2] = bmp[3] = bmp[4] = bmp[5] = '\x7f';
  EXPECT_GE(host.Call<std::int32_t>(doc, "InsertBMPFromBuffer(PosX as double, PosY as double, ScaleWidth as double, ScaleHeight as double, Buffer as string) as integer",
                                    0.0, 0.0, 10.0, 10.0, Text(bmp, kNoEncoding)),
            0);
  End();
}

// A nil memory block is a null buffer for the engine, refused as such
// before the bitmap header is looked at.
TEST_F(ImageMethods, InsertBMPFromBufferRefusesANilBlockAsANullPointer) {
  Begin("nil_bmp.pdf", 10, 10);
  // The declaration is written out in full because a nil argument alone could not tell the
  // memory-block overload from the others; the cast gives the null its object type.
  EXPECT_EQ(host.Call<std::int32_t>(doc, "InsertBMPFromBuffer(PosX as double, PosY as double, ScaleWidth as double, ScaleHeight as double, Buffer as memoryblock) as integer",
                                    0.0, 0.0, 10.0, 10.0, static_cast<Object*>(nullptr)),
            -134217960);  // E_VALUE_ERROR 232
  // A nil block comes back as an error code without an exception, whereas a nil folder item raises
  // one.
  EXPECT_FALSE(host.HasPendingException());
  End();
}

// A picture with a mask picture: black mask pixels keep the picture's
// pixel, white ones let the page show through; a larger mask counts with
// its top-left part, a smaller one inserts nothing.
TEST_F(ImageMethods, PictureWithMaskShowsThePageWhereTheMaskIsWhite) {
  // The full declaration selects the overload that has a mask; the shorter one shares its name.
  const char* masked =
      "InsertPicture(pic as picture, mask as picture, PosX as double, PosY as double, ScaleWidth as double, ScaleHeight as double) as integer";
  Begin("masked.pdf", 4, 4);
  // Pure green reads the same whether red or blue comes first in the colour value, so the expected
  // page pixels do not depend on that order.
  ASSERT_TRUE(host.Call<bool>(doc, "SetFillColor(ColorValue as integer) as Boolean", std::int32_t(0x00FF00)));
  // The rectangle is drawn before the picture and covers the whole page, so a pixel that the mask
  // lets through shows as green and not as white paper.
  ASSERT_TRUE(host.Call<bool>(doc, "Rectangle", 0.0, 0.0, 4.0, 4.0, std::int32_t(3)));

  // 2 x 2: red, blue / yellow, cyan under a 3 x 3 mask whose top-left is
  // black, white / white, black.
  Object* pic = host.NewPicture(2, 2);
  const std::uint32_t colours[4] = {0xFF0000, 0x0000FF, 0xFFFF00, 0x00FFFF};
  std::memcpy(host.PicturePixels(pic), colours, sizeof colours);
  Object* mask = host.NewPicture(3, 3);
  // The mask has three shades to a row, so the part over the 2 x 2 picture is entries 0, 1, 3 and
  // 4. Reading it with the picture's width would take entries 0 to 3 and give black, white, black,
  // white.
  const std::uint32_t shades[9] = {0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF, 0x000000,
                                   0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
  std::memcpy(host.PicturePixels(mask), shades, sizeof shades);
  EXPECT_GE(host.Call<std::int32_t>(doc, masked, pic, mask, 0.0, 0.0, 0.0, 0.0), 0);

  // This mask is as high as the picture but one pixel too narrow; one short side is enough for
  // nothing to be inserted, and no exception is raised.
  Object* small = host.NewPicture(1, 2);
  EXPECT_EQ(host.Call<std::int32_t>(doc, masked, pic, small, 2.0, 2.0, 0.0, 0.0), 0);
  EXPECT_FALSE(host.HasPendingException());
  // The last case has both pictures nil and shows the order of the checks: the mask is looked at
  // first.
  struct Nil {
    Object* pic;
    Object* mask;
    const char* message;
  } nils[] = {{pic, nullptr, "mask is nil"}, {nullptr, mask, "picture is nil"}, {nullptr, nullptr, "mask is nil"}};
  for (const Nil& n : nils) {
    EXPECT_EQ(host.Call<std::int32_t>(doc, masked, n.pic, n.mask, 0.0, 0.0, 0.0, 0.0), 0);
    // Each exception is taken before the next round, so that a message cannot be credited to the
    // wrong case.
    const auto raised = host.TakeException();
    ASSERT_TRUE(raised);
    EXPECT_EQ(raised->className, "NilObjectException");
    EXPECT_EQ(raised->message, n.message);
  }
  host.Unlock(small);
  host.Unlock(mask);
  host.Unlock(pic);
  End();

  const std::vector<std::uint8_t> expected = {255, 0, 0, 0, 255, 0,  // red, page green
                                              0, 255, 0, 0, 255, 255};  // page green, cyan
  // The picture was placed without scaling, so its four pixels are the top-left 2 x 2 pixels of
  // the page.
  EXPECT_EQ(RenderArea(path, 0, 0, 2, 2), expected);
}

// A memory block made from a pointer has no size the host knows: the
// buffer methods hand the engine no bytes, so it refuses the call instead
// of reading as far as a size word of 4 GB says.
TEST_F(ImageMethods, BlocksOfUnknownSizeGiveNoBytes) {
  Begin("unknown_size.pdf", 100, 100);
  const std::string trace = TempPath("unknown_size_trace.txt");
  // The buffer starts with a PNG signature, so code that did read it would take it for the start
  // of an image. It is static because the block is built on the pointer and the storage must
  // outlive the calls.
  static char bytes[32] = "\x89PNG\r\n\x1a\n";
  Object* block = host.MemoryBlockFromPointer(bytes);
  // The rest of the test depends on this: a negative size is how the host reports a size it does
  // not know. Taken as an unsigned 32-bit number it would be a huge one.
  ASSERT_LT(host.MemoryBlockSize(block), 0);
  SetTraceFile(trace);
  // All outputs start as nonzero or true, unlike what a refused probe is expected to report.
  std::int32_t w = 1, h = 1, bpp = 1;
  bool zip = true;
  EXPECT_LE(host.Call<std::int32_t>(doc,
                                    "InsertImageFromBuffer(PosX as double, PosY as double, ScaleWidth as double, "
                                    "ScaleHeight as double, Buffer as Memoryblock, index as integer = 1) as integer",
                                    1.0, 2.0, 3.0, 4.0, block, std::int32_t(1)),
            0);
  EXPECT_LE(host.Call<std::int32_t>(doc, "GetImageCountEx", block), 0);
  EXPECT_FALSE(host.Call<bool>(doc, "ReadImageFormatFromBuffer", block, std::int32_t(1), &w, &h, &bpp, &zip));
  SetTraceFile("");
  host.Unlock(block);
  const std::string lines = ReadTrace(trace);
  // The messages tell how each call was refused: the insert found a null pointer and the count an
  // invalid value. Had the size been used for an allocation, an out-of-memory message would be the
  // likely trace of it, so its absence is checked too.
  EXPECT_NE(lines.find("InsertImageFromBuffer: Pointer cannot be NULL!"), std::string::npos) << lines;
  EXPECT_NE(lines.find("GetImageCountEx: Invalid value!"), std::string::npos) << lines;
  EXPECT_EQ(lines.find("Out of memory"), std::string::npos) << lines;
}

// The memory-block and string overloads of the buffer methods write their
// own trace names, their argument lines in order and their results.
TEST_F(ImageMethods, BufferOverloadsTraceTheirCalls) {
  Begin("buffer_trace.pdf", 100, 100);
  const std::string trace = TempPath("trace.txt");
  SetTraceFile(trace);
  // One string serves several calls. It is a valid buffer whose content is no known image format,
  // so the calls get past the null check and fail on the format.
  simhost::String* bytes = Text("no image");
  Object* block = host.NewMemoryBlock(4);
  // The values going in are 1 and true, while the trace is expected to show 0 and false: a failed
  // probe resets its outputs.
  std::int32_t w = 1, h = 1, bpp = 1;
  bool zip = true;
  host.Call<std::int32_t>(doc,
                          "InsertImageFromBuffer(PosX as double, PosY as double, ScaleWidth as double, ScaleHeight "
                          "as double, Buffer as string, index as integer = 1) as integer",
                          1.0, 2.0, 3.0, 4.0, bytes, std::int32_t(2));
  host.Call<std::int32_t>(doc,
                          "InsertImageFromBuffer(PosX as double, PosY as double, ScaleWidth as double, ScaleHeight "
                          "as double, Buffer as Memoryblock, index as integer = 1) as integer",
                          1.0, 2.0, 3.0, 4.0, static_cast<Object*>(nullptr), std::int32_t(1));
  // Called by the bare name, the method is chosen by the type of the last argument; a string leads
  // to the trace name ending in S.
  host.Call<std::int32_t>(doc, "InsertBMPFromBuffer", 1.0, 2.0, 3.0, 4.0, bytes);
  host.Call<std::int32_t>(doc, "GetImageCountEx", bytes);
  host.Call<std::int32_t>(doc, "GetImageCountEx", block);
  host.Call<bool>(doc, "ReadImageFormatFromBuffer", bytes, std::int32_t(1), &w, &h, &bpp, &zip);
  host.Call<bool>(doc, "ReadImageFormatFromBuffer", block, std::int32_t(1), &w, &h, &bpp, &zip);
  // Tracing ends before the file is read, so the text compared below holds the calls made above
  // and nothing later.
  SetTraceFile("");
  host.Unlock(block);
  const std::string lines = ReadTrace(trace);
  // The placing calls all use the positions 1, 2 and the scales 3, 4, so their argument lines are
  // the same and can be shared. Four different values would expose swapped arguments.
  const char* const kPlaced = "\tPosX: 1.000000\n\tPosY: 2.000000\n\tScaleWidth: 3.000000\n\tScaleHeight: 4.000000\n";
  const char* const kFormat = "\tIndex: 1\n\tWidth: 0\n\tHeight: 0\n\tBitsPerPixel: 0\n\tUseZip: false\n\tResult: false\n";
  // The whole text is compared, so an extra, missing or reordered line fails the test. The results
  // here follow from the error lines as -(ErrType + ErrCode + 100): 1073741824 + 45 + 100 gives
  // -1073741969, and 134217728 + 132 + 100 gives -134217960. The second GetImageCountEx call
  // returns the same code as the first but without error lines, and the two format probes report
  // false without any.
  EXPECT_EQ(lines, std::string("InsertImageFromBufferS\n") + kPlaced + "\tBuffer: \"no image\"\n\tindex: 2\n" +
                       "MyTErrorProc\n\tErrCode: 45\n\tErrMessage: InsertImageFromBuffer: Unsupported image format!\n"
                       "\tErrType: 1073741824\n\tResult: 0\n\tResult: -1073741969\n"
                       "InsertImageFromBufferM\n" + kPlaced + "\tBuffer: nil MemoryBlock\n\tindex: 1\n" +
                       "MyTErrorProc\n\tErrCode: 132\n\tErrMessage: InsertImageFromBuffer: Pointer cannot be NULL!\n"
                       "\tErrType: 134217728\n\tResult: 0\n\tResult: -134217960\n"
                       "InsertBMPFromBufferS\n" + kPlaced + "\tBuffer: \"no image\"\n"
                       "MyTErrorProc\n\tErrCode: 59\n\tErrMessage: InsertBMPFromBuffer: Unsupported image format!\n"
                       "\tErrType: 1073741824\n\tResult: 0\n\tResult: -1073741983\n"
                       "GetImageCountExS\n\tBuffer: \"no image\"\n"
                       "MyTErrorProc\n\tErrCode: 45\n\tErrMessage: GetImageCountEx: Unsupported image format!\n"
                       "\tErrType: 1073741824\n\tResult: 0\n\tResult: -1073741969\n"
                       "GetImageCountExM\n\tBuffer: MemoryBlock <block> with 4 bytes.\n\tResult: -1073741969\n"
                       "ReadImageFormatFromBufferS\n\tBuffer: \"no image\"\n" + kFormat +
                       "ReadImageFormatFromBufferM\n\tBuffer: MemoryBlock <block> with 4 bytes.\n" + kFormat);
  End();
}

// Each overload writes its own trace name and one line for every argument
// it is called with, in declaration order.
TEST_F(ImageMethods, FileMaskAndRawOverloadsTraceEveryArgument) {
  const std::string corpus = std::string(TARVONI_CORPUS_DIR) + "/images/bmp/go-bmp_8bpp.bmp";
  NEED_CORPUS(Exists(corpus));
  Begin("overload_trace.pdf", 100, 100);
  const std::string trace = TempPath("overload_trace.txt");
  SetTraceFile(trace);
  Object* file = host.NewFolderItem(corpus);
  Object* block = host.NewMemoryBlock(4);
  // The block gets known content; its four bytes are exactly one 2 x 2 image with 8 bits per
  // pixel, the size used in the raw calls below.
  std::memset(host.MemoryBlockData(block), 0x80, 4);
  std::int32_t w = 0, h = 0, bpp = 0;
  bool zip = false;
  // From here on return values are ignored; what counts is the lines that the calls write to the
  // trace.
  host.Call<bool>(doc, "ReadImageFormat", file, &w, &h, &bpp, &zip);
  host.Call<bool>(doc, "ReadImageFormat2", file, std::int32_t(3), &w, &h, &bpp, &zip);
  // The base image -1 is no valid handle, which does not matter here: the arguments are expected
  // in the trace whether or not the call succeeds.
  host.Call<bool>(doc,
                  "AddMaskImage(BaseImage as integer, Buffer as MemoryBlock, Stride as UInt32, BitsPerPixel as "
                  "UInt32, Width as UInt32, Height as UInt32) as boolean",
                  std::int32_t(-1), block, std::uint32_t(1), std::uint32_t(8), std::uint32_t(2), std::uint32_t(2));
  // A bare pointer carries no size, so this overload has one argument more, BufSize. It is traced
  // as 4 even though the pointer is null.
  host.Call<bool>(doc,
                  "AddMaskImage(BaseImage as integer, Buffer as Ptr, BufSize as UInt32, Stride as UInt32, "
                  "BitsPerPixel as UInt32, Width as UInt32, Height as UInt32) as boolean",
                  std::int32_t(-1), static_cast<void*>(nullptr), std::uint32_t(4), std::uint32_t(1),
                  std::uint32_t(8), std::uint32_t(2), std::uint32_t(2));
  host.Call<std::int32_t>(doc,
                          "InsertRawImage(Memory as MemoryBlock, BitsPerPixel as integer, ColorCount as integer, "
                          "ImgWidth as integer, ImgHeight as integer, PosX as double, PosY as double, ScaleWidth as "
                          "double, ScaleHeight as double) as integer",
                          block, std::int32_t(8), std::int32_t(0), std::int32_t(2), std::int32_t(2), 1.0, 2.0, 3.0,
                          4.0);
  // The string overload gets four bytes as well, so it differs from the call above in its first
  // argument and not in the image it describes.
  host.Call<std::int32_t>(doc,
                          "InsertRawImage(Data as String, BitsPerPixel as integer, ColorCount as integer, ImgWidth as "
                          "integer, ImgHeight as integer, PosX as double, PosY as double, ScaleWidth as double, "
                          "ScaleHeight as double) as integer",
                          Text("abcd", kNoEncoding), std::int32_t(8), std::int32_t(0), std::int32_t(2),
                          std::int32_t(2), 1.0, 2.0, 3.0, 4.0);
  host.Call<std::int32_t>(doc, "InsertBMPFromBuffer", 1.0, 2.0, 3.0, 4.0, block);
  host.Call<std::int32_t>(doc, "GetImageCount(File as folderitem) as integer", file);
  SetTraceFile("");
  host.Unlock(block);
  host.Unlock(file);
  const std::string lines = ReadTrace(trace);
  // Shared by both raw overloads, whose arguments agree after the first one.
  const std::string raw = "\tBitsPerPixel: 8\n\tColorCount: 0\n\tImgWidth: 2\n\tImgHeight: 2\n\tPosX: 1.000000\n"
                          "\tPosY: 2.000000\n\tScaleWidth: 3.000000\n\tScaleHeight: 4.000000\n";
  const std::string mask = "\tStride: 1\n\tBitsPerPixel: 8\n\tWidth: 2\n\tHeight: 2\n";
  // Each piece must occur as one unbroken run, which fixes the order of its lines, but other lines
  // may stand between the pieces. The two format entries stop after "Width: " because the number
  // that follows depends on the corpus file.
  for (const std::string& want :
       {"ReadImageFormatfile\n\tFileName: " + corpus + "\n\tWidth: ",
        "ReadImageFormat2\n\tFileName: " + corpus + "\n\tIndex: 3\n\tWidth: ",
        "AddMaskImageM\n\tBaseImage: -1\n\tBuffer: MemoryBlock <block> with 4 bytes.\n" + mask,
        "AddMaskImageP\n\tBaseImage: -1\n\tBuffer: (nil)\n\tBufSize: 4\n" + mask,
        "InsertRawImageM\n\tMemory: MemoryBlock <block> with 4 bytes.\n" + raw,
        "InsertRawImageS\n\tData: \"abcd\"\n" + raw,
        std::string("InsertBMPFromBufferM\n\tPosX: 1.000000\n\tPosY: 2.000000\n\tScaleWidth: 3.000000\n"
                    "\tScaleHeight: 4.000000\n\tBuffer: MemoryBlock <block> with 4 bytes.\n"),
        "GetImageCountfile\n\tFile: " + corpus + "\n\tResult: 1\n"})
    EXPECT_NE(lines.find(want), std::string::npos) << want << "\n---\n" << lines;
  End();
}

} // namespace

}  // namespace image_methods_test
