// A host program places enhanced metafiles through TarvoniZVK: from a file
// and from memory, with and without a view; measures their frame and sets
// the conversion options. The pages pass qpdf and show the drawing.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "document_fixture.h"

namespace metafile_methods_test {

namespace {

using simhost::Object;

// The insert methods are overloaded, so these tests pass the full declaration to host.Call.
// InsertMetafileEx, for one, takes either a memoryblock or a string, and the bare name would not
// tell which is meant.
constexpr const char* kInsertFile =
    "InsertMetafile(FileName as folderitem, PosX as double, PosY as double, Width as double, Height as double) as Boolean";
constexpr const char* kInsertExt =
    "InsertMetafileExt(FileName as folderitem, View as TarvoniRectZVK, PosX as double, PosY as double, Width as double, Height as double) as Boolean";
constexpr const char* kInsertBlock =
    "InsertMetafileEx(Buffer as memoryblock, PosX as double, PosY as double, Width as double, Height as double) as Boolean";
constexpr const char* kInsertExtBlock =
    "InsertMetafileExtEx(Buffer as Memoryblock, View as TarvoniRectZVK, PosX as double, PosY as double, Width as double, Height as double) as Boolean";

// A 200 x 100 unit metafile that fills its left half red.
std::vector<std::uint8_t> RedHalf() {
  // The header is 27 words, or 108 bytes, as its second word says. Bounds and frame describe the
  // same size: 6250 hundredths of a millimetre are 62.5 mm, and at 1024 pixels per 320 mm that is
  // 200 units; 3125 gives 100 in the same way. The brush colour holds red in its low byte, so
  // 0x0000FF is pure red. The rectangle spans 0 to 100 of the 200 units, and the last five words
  // are the end record.
  std::vector<std::uint32_t> w = {1, 108, 0, 0, 200, 100, 0, 0, 6250, 3125, 0x464D4520u, 0x10000, 0, 0, 2, 0, 0, 0,
                                  1024, 768, 320, 240, 0, 0, 0, 0, 0,
                                  // brush 1 red, selected; null pen; rectangle
                                  39, 24, 1, 0, 0x0000FF, 0, 37, 12, 1, 37, 12, 0x80000008u, 43, 24, 0, 0, 100, 100,
                                  14, 20, 0, 16, 20};
  // Word 12 is the header's total byte count and can be filled in only once the list is complete:
  // 27 header words and 23 record words make 50, hence 200 bytes. The trace test expects that 200
  // as the block size, so adding a record here changes its text too.
  w[12] = static_cast<std::uint32_t>(w.size() * 4);
  std::vector<std::uint8_t> bytes(w.size() * 4);
  std::memcpy(bytes.data(), w.data(), bytes.size());
  return bytes;
}

// A spool container with one page: the metafile's data record and the page
// record that refers back to it.
std::vector<std::uint8_t> SpoolOf(const std::vector<std::uint8_t>& emf) {
  // Two words of file header come first, then the data record's type and its byte length. The
  // metafile therefore starts at byte 16, while its record starts at byte 8.
  std::vector<std::uint32_t> w = {0x10000, 0, 1, static_cast<std::uint32_t>(emf.size())};
  std::vector<std::uint8_t> bytes(w.size() * 4);
  std::memcpy(bytes.data(), w.data(), bytes.size());
  bytes.insert(bytes.end(), emf.begin(), emf.end());
  // The third word is the distance back from this page record to the data record. With a 200-byte
  // metafile the page record starts at 216 and the data record at 8, so it holds 208. It has to be
  // computed before the page record is appended, while bytes.size() is still the page record's own
  // position.
  const std::uint32_t page[6] = {13, 8, static_cast<std::uint32_t>(bytes.size() - 8), 0, 0, 0};
  const auto* p = reinterpret_cast<const std::uint8_t*>(page);
  bytes.insert(bytes.end(), p, p + sizeof(page));
  return bytes;
}

// Returns the command's standard output, binary bytes included. Error output and the exit status
// are dropped, so a missing tool shows up as an empty or short result that the callers'
// expectations then reject.
std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* p = popen((command + " 2>/dev/null").c_str(), "r")) {
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// The colour of one pixel of page 1 at 72 dpi (x, y from the top left).
std::string Pixel(const std::string& pdf, int x, int y) {
  // Without an output name pdftoppm writes the image to standard output. At 72 dpi one pixel
  // equals one point, so the coordinates can be compared directly with positions on the page.
  const std::string ppm = Shell("pdftoppm -r 72 -singlefile -x " + std::to_string(x) + " -y " + std::to_string(y) +
                                " -W 1 -H 1 '" + pdf + "'");
  // A one-pixel binary PPM ends in exactly three colour bytes, so the header need not be parsed. A
  // failed render yields an empty string, which matches neither colour the tests look for.
  if (ppm.size() < 3) return "";
  const std::string rgb = ppm.substr(ppm.size() - 3);
  char text[8];
  // The casts keep bytes from 0x80 up from being sign-extended, which would print eight digits
  // instead of two. Six digits and the terminator fit the buffer.
  std::snprintf(text, sizeof text, "%02x%02x%02x", static_cast<unsigned char>(rgb[0]),
                static_cast<unsigned char>(rgb[1]), static_cast<unsigned char>(rgb[2]));
  return text;
}

// A property that does not hold a double becomes -12345, a value no expectation uses, so a wrong
// type fails the comparison instead of throwing.
double Number(const simhost::Value& v) {
  if (auto d = std::get_if<double>(&v)) return *d;
  return -12345.0;
}

// Adds builders for the two argument objects to the document fixture. The tests release what these
// return with host.Unlock.
class MetafileMethods : public DocumentTest {
 protected:
  Object* Block(const std::vector<std::uint8_t>& bytes) {
    Object* block = host.NewMemoryBlock(bytes.size());
    std::memcpy(host.MemoryBlockData(block), bytes.data(), bytes.size());
    return block;
  }
  Object* Rect(double left, double top, double right, double bottom) {
    Object* r = host.NewInstance("TarvoniRectZVK");
    host.Call<void>(r, "Constructor", left, top, right, bottom);
    return r;
  }
};

} // namespace

TEST_F(MetafileMethods, MetafilesFromFilesAndMemoryReachThePage) {
  const std::string emf = TempPath("red.emf"), pdf = TempPath("metafiles.pdf");
  const std::vector<std::uint8_t> bytes = RedHalf();
  // Binary mode keeps the bytes unchanged. If the file cannot be opened, the failure surfaces at
  // the insert calls that read it.
  if (std::FILE* f = std::fopen(emf.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  Object* out = host.NewFolderItem(pdf);
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", out));
  host.Unlock(out);
  ASSERT_TRUE(host.Call<bool>(doc, "SetPageWidth", 400.0));
  ASSERT_TRUE(host.Call<bool>(doc, "SetPageHeight", 400.0));
  ASSERT_TRUE(host.Call<bool>(doc, "Append"));
  // With this setting y = 0 is the top of the page: the drawing placed at 0 is looked for at y =
  // 50 from the top.
  host.SetProperty(doc, "PageCoords", std::int64_t(1));
  Object* file = host.NewFolderItem(emf);
  EXPECT_TRUE(host.Call<bool>(doc, kInsertFile, file, 0.0, 0.0, 200.0, 100.0));
  Object* block = Block(bytes);
  EXPECT_TRUE(host.Call<bool>(doc, kInsertBlock, block, 0.0, 150.0, 200.0, 100.0));
  // The view's right half is white: nothing red lands at (300, 320).
  Object* view = Rect(100, 0, 200, 100);
  // The view is 100 x 100 units and the target 100 x 50, so x keeps its scale and y is halved.
  // Unit 100 lands at x = 200, which puts the white half at 200 to 300 and the red half at 100 to
  // 200.
  EXPECT_TRUE(host.Call<bool>(doc, kInsertExtBlock, block, view, 200.0, 300.0, 100.0, 50.0));
  // The same view placed at x = 0 pushes the red half to -100 to 0, off the page, so it cannot
  // account for the red pixel expected at x = 150.
  EXPECT_TRUE(host.Call<bool>(doc, kInsertExt, file, view, 0.0, 300.0, 100.0, 50.0));
  // A nil view: false, no exception; a nil file: NilObjectException.
  EXPECT_FALSE(host.Call<bool>(doc, kInsertExtBlock, block, static_cast<Object*>(nullptr), 0.0, 0.0, 1.0, 1.0));
  EXPECT_FALSE(host.HasPendingException());
  // File and view are both nil here, and the message names the folderitem, which shows that the
  // file is checked before the view.
  EXPECT_FALSE(host.Call<bool>(doc, kInsertExt, static_cast<Object*>(nullptr), static_cast<Object*>(nullptr), 0.0,
                               0.0, 1.0, 1.0));
  auto raised = host.TakeException();
  ASSERT_TRUE(raised);
  EXPECT_EQ(raised->message, "folderitem is nil");
  host.Unlock(view);
  host.Unlock(block);
  host.Unlock(file);
  ASSERT_TRUE(host.Call<bool>(doc, "EndPage"));
  ASSERT_TRUE(host.Call<bool>(doc, "CloseFile"));
  // The output is inspected after CloseFile, when the document is finished. Zero requires a clean
  // exit from qpdf, so warnings fail this line as well as errors.
  EXPECT_EQ(std::system(("qpdf --check '" + pdf + "' >/dev/null 2>&1").c_str()), 0);
  EXPECT_EQ(Pixel(pdf, 50, 50), "ff0000");
  EXPECT_EQ(Pixel(pdf, 150, 50), "ffffff");
  EXPECT_EQ(Pixel(pdf, 50, 200), "ff0000");
  // The view moves the metafile's x = 100 to the output's left edge; without
  // clipping to the view the red half lies left of it.
  EXPECT_EQ(Pixel(pdf, 250, 325), "ffffff");
  EXPECT_EQ(Pixel(pdf, 150, 325), "ff0000");
}

TEST_F(MetafileMethods, FrameAndSettings) {
  // A nil file creates the document without an output path. No page is appended either, since
  // measuring and the settings below do not need one.
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", static_cast<Object*>(nullptr)));
  Object* block = Block(RedHalf());
  Object* frame = host.Call<Object*>(doc, "GetLogMetafileSizeEx(Buffer as Memoryblock) as TarvoniRectZVK", block);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(Number(host.GetProperty(frame, "Left")), 0.0);
  EXPECT_EQ(Number(host.GetProperty(frame, "Right")), 200.0);
  // The frame's top and bottom come in the host's bottom-up order.
  EXPECT_EQ(Number(host.GetProperty(frame, "Top")), 100.0);
  EXPECT_EQ(Number(host.GetProperty(frame, "Bottom")), 0.0);
  host.Unlock(frame);
  host.Unlock(block);
  EXPECT_TRUE(host.Call<bool>(doc, "SetEMFPatternDistance", 6.0));
  EXPECT_EQ(host.Call<double>(doc, "GetEMFPatternDistance"), 6.0);
  // A zero in one direction is enough for refusal, even though the other value is valid.
  EXPECT_FALSE(host.Call<bool>(doc, "SetEMFFrameDPI", std::int32_t(0), std::int32_t(72)));
  EXPECT_TRUE(host.Call<bool>(doc, "SetEMFFrameDPI", std::int32_t(96), std::int32_t(96)));
  EXPECT_TRUE(host.Call<bool>(doc, "SetMetaConvFlags", std::int32_t(1)));
  EXPECT_TRUE(host.Call<bool>(doc, "SetWMFDefExtent", std::int32_t(300), std::int32_t(200)));
  // The starting values differ from the expected 300 and 200, so outputs left untouched would be
  // noticed.
  std::int32_t w = 7, h = 9;
  EXPECT_TRUE(host.Call<bool>(doc, "GetWMFDefExtent", &w, &h));
  EXPECT_EQ(w, 300);
  EXPECT_EQ(h, 200);
  // Handles work on Windows only, as the error text in the trace test says, so the call reports
  // false here.
  EXPECT_FALSE(host.Call<bool>(
      doc,
      "InsertMetafileFromHandle(hEnhMetafileHandle as integer, PosX as double, PosY as double, Width as double, Height as double) as Boolean",
      std::int32_t(1), 0.0, 0.0, 1.0, 1.0));
}

// Each overload writes its own trace name, its argument lines in order
// and its result; nil arguments stop where the frame says.
TEST_F(MetafileMethods, EveryOverloadTracesItsArgumentsAndResult) {
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", static_cast<Object*>(nullptr)));
  ASSERT_TRUE(host.Call<bool>(doc, "Append"));
  const std::string trace = TempPath("trace.txt");
  // Tracing starts after the document and page exist, which keeps their calls out of the expected
  // text.
  SetTraceFile(trace);
  Object* nil = nullptr;
  simhost::String* bytes = host.NewString("no metafile", simhost::encoding::kUTF8);
  Object* block = Block(RedHalf());
  // This file is never written. The item itself is not nil, so the call that uses it gets past the
  // file check and stops at the nil view.
  Object* file = host.NewFolderItem(TempPath("absent.emf"));
  EXPECT_FALSE(host.Call<bool>(
      doc, "InsertMetafileEx(Buffer as string, PosX as double, PosY as double, Width as double, Height as double) as Boolean",
      bytes, 1.0, 2.0, 3.0, 4.0));
  EXPECT_TRUE(host.Call<bool>(doc, kInsertBlock, block, 10.0, 20.0, 200.0, 100.0));
  // A nil view ends this overload quietly: no exception and, in the expected trace, no result
  // line. The file overload below raises an exception for the same argument.
  EXPECT_FALSE(host.Call<bool>(doc, kInsertExtBlock, block, nil, 1.0, 2.0, 3.0, 4.0));
  EXPECT_FALSE(host.Call<bool>(doc, kInsertExt, file, nil, 1.0, 2.0, 3.0, 4.0));
  EXPECT_EQ(host.TakeException()->message, "view is nil");
  EXPECT_FALSE(host.Call<bool>(doc, kInsertFile, nil, 1.0, 2.0, 3.0, 4.0));
  EXPECT_EQ(host.TakeException()->message, "folderitem is nil");
  // Here the nil view does not stop the call. It goes on to the platform error, so the trace has
  // an error block and a result line.
  EXPECT_FALSE(host.Call<bool>(doc,
                               "InsertMetafileFromHandleEx(hEnhMetafileHandle as integer, View as TarvoniRectZVK, PosX "
                               "as double, PosY as double, Width as double, Height as double) as Boolean",
                               std::int32_t(5), nil, 1.0, 2.0, 3.0, 4.0));
  Object* frame = host.Call<Object*>(doc, "GetLogMetafileSizeEx(Buffer as String) as TarvoniRectZVK", bytes);
  EXPECT_EQ(frame, nullptr);
  EXPECT_TRUE(host.Call<bool>(doc, "SetMetaConvFlags", std::int32_t(-2)));
  // Unequal values let the trace reveal swapped arguments; the placement values 1 to 4 serve the
  // same purpose.
  EXPECT_TRUE(host.Call<bool>(doc, "SetEMFFrameDPI", std::int32_t(96), std::int32_t(72)));
  EXPECT_TRUE(host.Call<bool>(doc, "SetWMFDefExtent", std::int32_t(300), std::int32_t(200)));
  EXPECT_FALSE(host.Call<bool>(doc, "SetWMFPixelPerInch", std::int32_t(-1)));
  EXPECT_TRUE(host.Call<bool>(doc, "SetEMFPatternDistance", 6.0));
  SetTraceFile("");
  host.Unlock(file);
  host.Unlock(block);
  host.Unlock(bytes);
  const std::string lines = ReadTrace(trace);
  const char* const kPlacement = "\tPosX: 1.000000\n\tPosY: 2.000000\n\tWidth: 3.000000\n\tHeight: 4.000000\n";
  // The whole trace is compared as one string, so an extra, missing or reordered line fails. Error
  // callback lines stand between a call's arguments and its result, because the callback runs
  // before the call returns. Calls that raise an exception end after their arguments.
  EXPECT_EQ(lines, std::string("InsertMetafileExS\n\tBuffer: \"no metafile\"\n") + kPlacement +
                       "MyTErrorProc\n\tErrCode: 152\n\tErrMessage: InsertMetafile: Unknown metafile format!\n"
                       "\tErrType: 134217728\n\tResult: 0\n\tResult: false\n"
                       "InsertMetafileExM\n\tBuffer: MemoryBlock <block> with 200 bytes.\n\tPosX: 10.000000\n"
                       "\tPosY: 20.000000\n\tWidth: 200.000000\n\tHeight: 100.000000\n\tResult: true\n"
                       "InsertMetafileExtExM\n\tBuffer: MemoryBlock <block> with 200 bytes.\n\tview: (nil)\n" +
                       kPlacement + "InsertMetafileExtfile\n\tFileName: " + TempPath("absent.emf") +
                       "\n\tview: (nil)\n" + kPlacement + "InsertMetafilefile\n\tFileName: nil\n" + kPlacement +
                       "InsertMetafileFromHandleEx\n\thEnhMetafile: 5\n\tview: (nil)\n" + kPlacement +
                       "MyTErrorProc\n\tErrCode: 167\n"
                       "\tErrMessage: InsertMetafileFromHandle: This function is supported on Windows only!\n"
                       "\tErrType: 67108864\n\tResult: 0\n\tResult: false\n"
                       "GetLogMetafileSizeExS\n\tBuffer: \"no metafile\"\n"
                       "MyTErrorProc\n\tErrCode: 152\n\tErrMessage: GetLogMetafileSizeEx: Unknown metafile format!\n"
                       "\tErrType: 134217728\n\tResult: 0\n\tResult: (nil)\n"
                       "SetMetaConvFlags\n\tFlags: -2\n\tResult: true\n"
                       "SetEMFFrameDPI\n\tDPIX: 96\n\tDPIY: 72\n\tResult: true\n"
                       "SetWMFDefExtent\n\tWidth: 300\n\tHeight: 200\n\tResult: true\n"
                       "SetWMFPixelPerInch\n\tValue: -1\n"
                       "MyTErrorProc\n\tErrCode: 15\n\tErrMessage: SetWMFPixelPerInch: Invalid value!\n"
                       "\tErrType: 134217728\n\tResult: 0\n\tResult: false\n"
                       "SetEMFPatternDistance\n\tvalue: 6.000000\n\tResult: true\n");
}

TEST_F(MetafileMethods, SpoolFilesBecomePages) {
  constexpr const char* kSpool =
      "ConvertEMFSpool(File as folderitem, LeftMargin as double, TopMargin as double, Flags as integer = 0) as integer";
  const std::string spool = TempPath("red.spl"), pdf = TempPath("spool.pdf");
  const std::vector<std::uint8_t> bytes = SpoolOf(RedHalf());
  if (std::FILE* f = std::fopen(spool.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  Object* out = host.NewFolderItem(pdf);
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", out));
  host.Unlock(out);
  EXPECT_EQ(host.Call<std::int32_t>(doc, kSpool, static_cast<Object*>(nullptr), 0.0, 0.0, std::int32_t(0)), 0);
  auto raised = host.TakeException();
  ASSERT_TRUE(raised);
  EXPECT_EQ(raised->message, "folderitem is nil");
  Object* file = host.NewFolderItem(spool);
  // No page is appended beforehand: the conversion makes its own. The result 1 agrees with the
  // single page record in the container.
  EXPECT_EQ(host.Call<std::int32_t>(doc, kSpool, file, 0.0, 0.0, std::int32_t(2)), 1);
  host.Unlock(file);
  ASSERT_TRUE(host.Call<bool>(doc, "CloseFile"));
  EXPECT_EQ(std::system(("qpdf --check '" + pdf + "' >/dev/null 2>&1").c_str()), 0);
  // 6250 x 3125 hundredths of a millimetre make a page of 177 x 88 points
  // whose left half is red.
  EXPECT_NE(Shell("pdfinfo '" + pdf + "'").find("177 x 88 pts"), std::string::npos);
  // The colour changes near x = 88, half of 177, so 40 and 130 lie well inside the two halves, and
  // 44 is mid-height.
  EXPECT_EQ(Pixel(pdf, 40, 44), "ff0000");
  EXPECT_EQ(Pixel(pdf, 130, 44), "ffffff");
}

}  // namespace metafile_methods_test
