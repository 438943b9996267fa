// A host program that keeps a page template, reads the content of the open
// page and adds operators of its own through SetContent (from a string and
// from a memory block), and that switches colour management on with
// profile files and replaces an ICC profile. The file is checked with qpdf
// and rendered with pdftoppm.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "document_fixture.h"

namespace page_content_host_test {

namespace {

using simhost::Object;

// SetContent has two overloads, so the bare name would not say which one is meant. The full
// declaration selects it.
const char* const kSetContentS = "SetContent(buffer as string) as Boolean";
const char* const kSetContentM = "SetContent(buffer as memoryblock) as Boolean";
const char* const kInitCM =
    "InitColorManagement(profiles as TarvoniColorProfilesZVK, DestSpace as integer, Flags as integer) as boolean";
const char* const kReplace = "ReplaceICCProfile(ColorSpace as integer, ICCFile as folderitem) as integer";
// The profiles come from the system's ICC folder, so the colour management test needs sRGB.icc and
// the two ghostscript profiles installed there.
const std::string kICC = "/usr/share/color/icc/";

// Anything but a double becomes a value far from every expected coordinate, so a property of the
// wrong type fails the comparison.
double Number(const simhost::Value& v) {
  if (auto d = std::get_if<double>(&v)) return *d;
  return -12345.0;
}

class PageContentHost : public DocumentTest {
 protected:
  void TearDown() override {
    ReleaseTexts();
    DocumentTest::TearDown();
  }
  template <class... A>
  bool Do(const char* method, A... args) {
    return host.Call<bool>(doc, method, args...);
  }
  // A nil string and an empty one both come back as "". The bytes are copied before the reference
  // is given up.
  std::string Content() {
    simhost::String* s = host.Call<simhost::String*>(doc, "GetContent");
    const std::string bytes = s ? simhost::Runtime::Bytes(s) : std::string();
    if (s) host.Unlock(s);
    return bytes;
  }
};

TEST_F(PageContentHost, HostProgramKeepsAPageTemplateAndWritesRawContent) {
  const std::string path = TempPath("page_content.pdf");
  std::remove(path.c_str());
  Object* file = host.NewFolderItem(path);
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", file));
  host.Unlock(file);
  ASSERT_TRUE(host.Call<bool>(doc, "SetCompressionLevel", std::int32_t(0)));

  // The template is closed with EndPage like an ordinary page, and an empty name is refused.
  ASSERT_TRUE(Do("BeginPageTemplate", Text("Briefkopf"), false));
  ASSERT_TRUE(Do("Rectangle", 10.0, 10.0, 30.0, 30.0, std::int32_t(3)));
  ASSERT_TRUE(Do("EndPage"));
  EXPECT_FALSE(Do("BeginPageTemplate", Text(""), false));

  ASSERT_TRUE(Do("Append"));
  EXPECT_TRUE(Do(kSetContentS, Text("0 0 1 rg 50 700 100 100 re f", 0)));
  const char ops[] = "1 0 0 rg 200 700 100 100 re f";
  // The block is sized by strlen, without the terminating zero, so no NUL byte gets into the page
  // content.
  Object* block = host.NewMemoryBlock(std::strlen(ops));
  std::memcpy(host.MemoryBlockData(block), ops, std::strlen(ops));
  EXPECT_TRUE(Do(kSetContentM, block));
  host.Unlock(block);
  const std::string content = Content();
  EXPECT_NE(content.find("0 0 1 rg 50 700 100 100 re f"), std::string::npos) << content;
  EXPECT_NE(content.find(ops), std::string::npos) << content;
  ASSERT_TRUE(Do("EndPage"));
  EXPECT_EQ(Content(), "") << "no open page: nothing";
  ASSERT_TRUE(Do("CloseFile"));

  EXPECT_EQ(std::system(("qpdf --check '" + path + "' >/dev/null 2>&1").c_str()), 0);
  // The template is looked for by its /Templates entry in the file, while the pixels below are
  // read from page 1, the one opened with Append.
  EXPECT_NE(ReadFile(path).find("/Templates"), std::string::npos);
  const std::string stem = path + "_page";
  std::system(("pdftoppm -r 72 -f 1 -l 1 -singlefile '" + path + "' '" + stem + "' >/dev/null 2>&1").c_str());
  const std::string bytes = ReadFile(stem + ".ppm");
  int w = 0, h = 0, maxval = 0, consumed = 0;
  ASSERT_EQ(std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &w, &h, &maxval, &consumed), 3);
  // Three bytes per pixel, rows from the top. With a raster of 595 x 842, the point (100, 750) is
  // in row 91, so its pixel starts (91 * 595 + 100) * 3 = 162735 bytes after the header. An index
  // past the end makes the std::string constructor throw std::out_of_range.
  auto at = [&](int x, int yUp) {
    const std::size_t i = (std::size_t(h - 1 - yUp) * std::size_t(w) + std::size_t(x)) * 3 + std::size_t(consumed) + 1;
    return std::string(bytes, i, 3);
  };
  // The length 3 is needed because the literal contains zero bytes; without it the string would
  // end at the first one. The point lies in the square drawn with 0 0 1 rg, which is blue.
  EXPECT_EQ(at(100, 750), std::string("\x00\x00\xFF", 3));
  EXPECT_EQ(at(250, 750), std::string("\xFF\x00\x00", 3));
}

TEST_F(PageContentHost, BoundingBoxOfWhatThePageDraws) {
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", static_cast<Object*>(nullptr)));
  const char* const kBBox = "ComputeBBox(Flags as integer) as TarvoniRectZVK";
  // Without an open page the engine cannot measure: nil.
  EXPECT_EQ(host.Call<Object*>(doc, kBBox, std::int32_t(0)), nullptr);
  ASSERT_TRUE(Do("Append"));
  // The rectangles cover x 50 to 150, y 700 to 800 and x 200 to 300, y 650 to 750. Their union
  // takes left and top from the first, right and bottom from the second: 50, 650, 300, 800.
  EXPECT_TRUE(Do(kSetContentS, Text("50 700 100 100 re f 200 650 100 100 re f", 0)));
  Object* box = host.Call<Object*>(doc, kBBox, std::int32_t(0));
  ASSERT_NE(box, nullptr);
  EXPECT_NEAR(Number(host.GetProperty(box, "Left")), 50.0, 0.01);
  EXPECT_NEAR(Number(host.GetProperty(box, "Bottom")), 650.0, 0.01);
  EXPECT_NEAR(Number(host.GetProperty(box, "Right")), 300.0, 0.01);
  EXPECT_NEAR(Number(host.GetProperty(box, "Top")), 800.0, 0.01);
  host.Unlock(box);
  ASSERT_TRUE(Do("EndPage"));
}

// The two overloads trace under names of their own: S for the string, M
// for the memory block.
TEST_F(PageContentHost, SetContentOverloadsTraceTheirOwnNames) {
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", static_cast<Object*>(nullptr)));
  ASSERT_TRUE(Do("Append"));
  const std::string trace = TempPath("set_content_trace.txt");
  // Tracing starts only after Append, so the calls that set up the document stay out of the text
  // compared below.
  SetTraceFile(trace);
  EXPECT_TRUE(Do(kSetContentS, Text("0 g", 0)));
  Object* block = host.NewMemoryBlock(3);
  std::memcpy(host.MemoryBlockData(block), "1 g", 3);
  EXPECT_TRUE(Do(kSetContentM, block));
  SetTraceFile("");
  host.Unlock(block);
  // The whole text is compared, so the order of the two calls counts, as does the absence of any
  // other line.
  EXPECT_EQ(ReadTrace(trace), "SetContentS\n\tBuffer: \"0 g\"\n\tResult: true\n"
                              "SetContentM\n\tBuffer: MemoryBlock <block> with 3 bytes.\n\tResult: true\n");
  ASSERT_TRUE(Do("EndPage"));
}

TEST_F(PageContentHost, HostProgramManagesColourWithProfileFilesAndReplacesAProfile) {
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", static_cast<Object*>(nullptr)));
  Object* profiles = host.NewInstance("TarvoniColorProfilesZVK");
  ASSERT_NE(profiles, nullptr);
  // CMYK output without a device profile is refused.
  EXPECT_FALSE(Do(kInitCM, profiles, std::int32_t(1), std::int32_t(0)));
  Object* cmyk = host.NewFolderItem(kICC + "ghostscript/default_cmyk.icc");
  Object* srgb = host.NewFolderItem(kICC + "sRGB.icc");
  // cmyk and srgb are used again below as ICC files, so the test holds on to its references until
  // the end.
  ASSERT_TRUE(host.SetProperty(profiles, "DefInCMYK", cmyk));
  ASSERT_TRUE(host.SetProperty(profiles, "DeviceProfile", srgb));
  EXPECT_TRUE(Do(kInitCM, profiles, std::int32_t(0), std::int32_t(0)));
  EXPECT_TRUE(Do(kInitCM, static_cast<Object*>(nullptr), std::int32_t(0), std::int32_t(0))) << "off again";

  const std::int32_t rgb = host.Call<std::int32_t>(doc, "CreateICCBasedColorSpace(File as folderitem) as Integer", srgb);
  ASSERT_GE(rgb, 0);
  Object* a98 = host.NewFolderItem(kICC + "ghostscript/a98.icc");
  // One three-component profile may take the place of another. The CMYK profile is refused by a
  // negative result, without a change to the handle in rgb.
  EXPECT_EQ(host.Call<std::int32_t>(doc, kReplace, rgb, a98), 0);
  EXPECT_LT(host.Call<std::int32_t>(doc, kReplace, rgb, cmyk), 0) << "four components for three";
  // The result is 0, just as after a successful replacement, so only the raised exception tells
  // the two cases apart.
  EXPECT_EQ(host.Call<std::int32_t>(doc, kReplace, rgb, static_cast<Object*>(nullptr)), 0);
  const auto raised = host.TakeException();
  ASSERT_TRUE(raised.has_value());
  EXPECT_EQ(raised->message, "folderitem is nil");
  for (Object* o : {profiles, cmyk, srgb, a98}) host.Unlock(o);
}

} // namespace

}  // namespace page_content_host_test
