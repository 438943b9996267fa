// A host program that paints in spot colours through TarvoniZVK: Separation
// and DeviceN spaces with attributes, renaming and recolouring, separation
// information. The file is checked with qpdf and rendered with pdftoppm.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "document_fixture.h"

namespace spot_colors_host_test {

namespace {

using simhost::Object;

// The tests drive the plugin's spot colour methods as a host program would, then judge them by
// four kinds of evidence: returned handles and flags, the bytes of the written PDF, rendered
// pixels and the trace log. Do and Int wrap the host call for boolean and integer results. Names
// and Integers build host arrays inline as arguments; the fixture keeps those arrays in objects_
// and unlocks them in TearDown, so a test must not unlock them itself. Handles made early in a
// test are used by its later calls, so the order of the steps matters.
constexpr std::int32_t fmFill = 3;
constexpr std::int32_t esDeviceRGB = 0, esDeviceCMYK = 1, esDeviceGray = 2, esIndexed = 8;
constexpr std::uint32_t kWindowsLatin1 = simhost::encoding::kWindowsLatin1;

// The -1 defaults mark a pixel that could not be read. They pass an upper bound such as r.g <= 5,
// so each patch is also tested against a lower bound on one channel.
struct Pixel {
  int r = -1, g = -1, b = -1;
};

class SpotColorsHost : public DocumentTest {
 protected:
  void TearDown() override {
    for (Object* o : objects_) host.Unlock(o);
    ReleaseTexts();
    DocumentTest::TearDown();
  }
  template <class... A>
  bool Do(const char* method, A... args) {
    return host.Call<bool>(doc, method, args...);
  }
  template <class... A>
  std::int32_t Int(const char* method, A... args) {
    return host.Call<std::int32_t>(doc, method, args...);
  }
  // The array starts with upper bound -1, that is empty, so Names({}) passes an empty array and
  // not nil. The local reference to each string is dropped once it has been appended.
  Object* Names(const std::vector<std::string>& names) {
    Object* a = host.NewArray(simhost::arraytype::kString, -1);
    for (const std::string& n : names) {
      simhost::String* s = host.NewString(n, kUTF8);
      host.ArrayAppend(a, s);
      host.Unlock(s);
    }
    objects_.push_back(a);
    return a;
  }
  // The host takes the highest index, not the count: three values give bound 2, and an empty list
  // gives -1.
  Object* Integers(const std::vector<std::int32_t>& values) {
    Object* a = host.NewArray(simhost::arraytype::kInteger, std::int64_t(values.size()) - 1);
    for (std::size_t i = 0; i < values.size(); ++i)
      *static_cast<std::int32_t*>(host.ArrayElement(a, std::int64_t(i))) = values[i];
    objects_.push_back(a);
    return a;
  }
  // Returns the colour at a point counted from the bottom left, as in PDF. At 72 dpi one pixel is
  // one point in default page units. A render that cannot be parsed, or an offset beyond its data,
  // gives the -1 pixel.
  Pixel RenderAt(const std::string& pdf, int x, int yUp) {
    const std::string stem = pdf + "_page";
    // With -singlefile pdftoppm adds no page number, so the output name is exactly the stem plus
    // .ppm.
    std::system(("pdftoppm -r 72 -f 1 -l 1 -singlefile '" + pdf + "' '" + stem + "' >/dev/null 2>&1").c_str());
    const std::string bytes = ReadFile(stem + ".ppm");
    int w = 0, h = 0, maxval = 0, consumed = 0;
    // %n stores the length of the header read so far and is not counted in the result, so success
    // is 3 and not 4.
    if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &w, &h, &maxval, &consumed) != 3) return {};
    // PPM rows run from the top, so y is turned over: with h = 800, yUp 730 is row 69. For w = 600
    // and x = 80 that is (69 * 600 + 80) * 3 = 124440 bytes into the samples. The final 1 skips
    // the single whitespace byte after maxval.
    const std::size_t i = (std::size_t(h - 1 - yUp) * std::size_t(w) + std::size_t(x)) * 3 + std::size_t(consumed) + 1;
    if (i + 2 >= bytes.size()) return {};
    return {(unsigned char)bytes[i], (unsigned char)bytes[i + 1], (unsigned char)bytes[i + 2]};
  }

 private:
  std::vector<Object*> objects_;
};

TEST_F(SpotColorsHost, HostProgramPaintsInSeparationAndDeviceNSpaces) {
  const std::string path = TempPath("spots.pdf");
  const std::string trace = TempPath("spots.trace");
  // Files left by an earlier run must go, or the checks at the end could read old output.
  std::remove(path.c_str());
  std::remove(trace.c_str());
  SetTraceFile(trace);
  Object* file = host.NewFolderItem(path);
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", file));
  host.Unlock(file);
  ASSERT_TRUE(Do("Append"));

  // A red spot over RGB, named in UTF-8; the Ansi variant takes Latin-1 text.
  const std::int32_t red = Int("CreateSeparationCS", Text("Grün"), esDeviceRGB, std::int32_t(-1), std::int32_t(0x0000FF));
  ASSERT_GE(red, 0);
  const std::int32_t latin = Int("CreateSeparationCSAnsi", Text("Caf\xE9", kWindowsLatin1), esDeviceCMYK, std::int32_t(-1),
                                 std::int32_t(0x00FF0000));
  ASSERT_GE(latin, 0);
  // An Indexed space is refused as the alternate space of a Separation.
  EXPECT_LT(Int("CreateSeparationCS", Text("Bad"), esIndexed, std::int32_t(0), std::int32_t(0)), 0);

  const std::int32_t spot = Int("CreateSeparationCS", Text("Spot1"), esDeviceCMYK, std::int32_t(-1), std::int32_t(0x0000FF00));
  // The tint function only pushes a 0, so the three tints stay on the stack as cyan, magenta and
  // yellow, and the 0 becomes black. Spot1 therefore prints as yellow ink in this space.
  const std::int32_t devicen = Int("CreateDeviceNColorSpace", Names({"Cyan", "Magenta", "Spot1"}), Text("{ 0 }"),
                                   esDeviceCMYK, std::int32_t(0));
  ASSERT_GE(devicen, 0);
  EXPECT_TRUE(Do("AddDeviceNSeparations", devicen, Names({"Spot1"}), Integers({spot})));
  // A name that is not among the colorants of the DeviceN space is refused, even with a valid
  // handle.
  EXPECT_FALSE(Do("AddDeviceNSeparations", devicen, Names({"Nowhere"}), Integers({spot})));
  EXPECT_TRUE(Do("AddDeviceNProcessColorants", devicen, Names({"Cyan", "Magenta", "Yellow", "Black"}), esDeviceCMYK,
                 std::int32_t(0)));
  // An empty array just returns false. The nil array in the next call also returns false but
  // leaves an exception pending, which TakeException collects.
  EXPECT_FALSE(Do("AddDeviceNProcessColorants", devicen, Names({}), esDeviceCMYK, std::int32_t(0)));
  EXPECT_FALSE(Do("AddDeviceNProcessColorants", devicen, static_cast<Object*>(nullptr), esDeviceCMYK, std::int32_t(0)));
  const auto raised = host.TakeException();
  ASSERT_TRUE(raised.has_value());
  EXPECT_EQ(raised->className, "NilObjectException");
  EXPECT_EQ(raised->message, "Colorants array is nil");

  // Paint: the red spot at full tint, then DeviceN (cyan 1, magenta 0, spot 1).
  ASSERT_TRUE(Do("SetExtFillColorSpace", std::uint32_t(red)));
  ASSERT_TRUE(Do("SetFillColorEx", Integers({255})));
  ASSERT_TRUE(Do("Rectangle", 50.0, 700.0, 60.0, 60.0, fmFill));
  ASSERT_TRUE(Do("SetExtFillColorSpace", std::uint32_t(devicen)));
  // One value per colorant, in the order the space names them, with 255 as full tint.
  ASSERT_TRUE(Do("SetFillColorEx", Integers({255, 0, 255})));
  ASSERT_TRUE(Do("Rectangle", 150.0, 700.0, 60.0, 60.0, fmFill));
  // Recoloured to blue, a second spot patch.
  ASSERT_TRUE(Do("ChangeSeparationColor", std::uint32_t(latin), std::uint32_t(0xFF0000), esDeviceRGB, std::int32_t(-1)));
  ASSERT_TRUE(Do("SetExtFillColorSpace", std::uint32_t(latin)));
  ASSERT_TRUE(Do("SetFillColorEx", Integers({255})));
  ASSERT_TRUE(Do("Rectangle", 250.0, 700.0, 60.0, 60.0, fmFill));
  // This needs an open page, so it has to come before EndPage.
  ASSERT_TRUE(Do("SetSeparationInfo", spot));
  // Two spaces use Spot1 here, the Separation space and the DeviceN space, and the result is 2.
  EXPECT_EQ(Int("RenameSpotColor", Text("Spot1"), Text("Gold")), 2);
  ASSERT_TRUE(Do("EndPage"));
  ASSERT_TRUE(Do("CloseFile"));

  int status = std::system(("qpdf --check '" + path + "' >/dev/null 2>&1").c_str());
  EXPECT_EQ(status, 0);
  const std::string pdf = ReadFile(path);
  EXPECT_NE(pdf.find("[/Separation/Gr#C3#BCn/DeviceRGB "), std::string::npos);
  // The Latin-1 byte E9 appears as the UTF-8 pair C3 A9. The alternate space is DeviceRGB although
  // the space was made over DeviceCMYK, because ChangeSeparationColor replaced it.
  EXPECT_NE(pdf.find("[/Separation/Caf#C3#A9/DeviceRGB "), std::string::npos);
  EXPECT_NE(pdf.find("[/DeviceN[/Cyan/Magenta/Gold]/DeviceCMYK "), std::string::npos);
  EXPECT_NE(pdf.find("/Colorants<</Gold "), std::string::npos);
  // The separation information was set before the renaming and keeps the old name.
  EXPECT_NE(pdf.find("/DeviceColorant/Spot1/Pages["), std::string::npos);

  // The patch spans 50 to 110 by 700 to 760, so this is its centre, well away from blended edges.
  const Pixel r = RenderAt(path, 80, 730);
  EXPECT_GE(r.r, 250);
  EXPECT_LE(r.g, 5);
  EXPECT_LE(r.b, 5);
  const Pixel blue = RenderAt(path, 280, 730);
  EXPECT_LE(blue.r, 5);
  EXPECT_LE(blue.g, 5);
  EXPECT_GE(blue.b, 250);
  const Pixel green = RenderAt(path, 180, 730);  // cyan and yellow ink
  EXPECT_LT(green.r, 80);
  EXPECT_GT(green.g, 100);
  EXPECT_LT(green.b, 120);

  const std::string log = ReadFile(trace);
  EXPECT_NE(log.find("CreateSeparationCSA\n"), std::string::npos);
  EXPECT_NE(log.find("\toColorants: \"Cyan\", \"Magenta\", \"Spot1\""), std::string::npos) << log;
  EXPECT_NE(log.find("RenameSpotColor\n\tColorant: \"Spot1\"\n\tNewName: \"Gold\"\n\tResult: 2"), std::string::npos) << log;
}

TEST_F(SpotColorsHost, FailuresOfTheEngineComeBackAsResults) {
  // Engine failures come back as negative handles, false or 0.
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", static_cast<Object*>(nullptr)));
  EXPECT_LT(Int("CreateDeviceNColorSpace", Names({}), Text("{ }"), esDeviceGray, std::int32_t(0)), 0);
  EXPECT_FALSE(Do("SetSeparationInfo", std::int32_t(0)));  // no open page
  EXPECT_FALSE(Do("DeleteSeparationInfo", false));
  EXPECT_TRUE(Do("DeleteSeparationInfo", true));
  EXPECT_EQ(Int("RenameSpotColor", Text("A"), Text("B")), 0);
}

// Name tables as the host class passes them: at most 100 colorant names,
// and handles missing from a shorter handle array passed as 0 (here the
// first colour space made, the Separation space of "C").
TEST_F(SpotColorsHost, NameListsAreCutAndShortHandleListsPaddedWithZero) {
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", static_cast<Object*>(nullptr)));
  const char* const kSeparation = "CreateSeparationCS";
  // Handle 0 has to belong to C, since the padding checked below relies on it.
  ASSERT_EQ(Int(kSeparation, Text("C"), esDeviceCMYK, std::int32_t(-1), std::int32_t(0x000000FF)), 0);
  const std::int32_t a = Int(kSeparation, Text("A"), esDeviceCMYK, std::int32_t(-1), std::int32_t(0xFF000000));
  const std::int32_t b = Int(kSeparation, Text("B"), esDeviceCMYK, std::int32_t(-1), std::int32_t(0x00FF0000));
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  const std::int32_t deviceN = Int("CreateDeviceNColorSpace", Names({"A", "B", "C"}),
                                   Text("{pop pop pop 0 0 0 0}"), esDeviceCMYK, std::int32_t(-1));
  ASSERT_GE(deviceN, 0);
  // The missing third handle becomes 0, the space of C, so all three names match. With only {a} in
  // the next call, B is paired with 0 and the call fails.
  EXPECT_TRUE(Do("AddDeviceNSeparations", deviceN, Names({"A", "B", "C"}), Integers({a, b})));
  EXPECT_FALSE(Do("AddDeviceNSeparations", deviceN, Names({"A", "B", "C"}), Integers({a})))
      << "B paired with the space of C";

  std::vector<std::string> many;
  for (int i = 0; i < 150; ++i) many.push_back("N" + std::to_string(i));
  EXPECT_LT(Int("CreateDeviceNColorSpace", Names(many), Text("{pop}"), esDeviceGray, std::int32_t(-1)), 0)
      << "the engine takes at most 32 colorants";
  // One name more than the cut of 100; none of them is a colorant of this space.
  many.resize(101);
  std::vector<std::int32_t> handles(101, a);
  EXPECT_FALSE(Do("AddDeviceNSeparations", deviceN, Names(many), Integers(handles)));
}

} // namespace

}  // namespace spot_colors_host_test
