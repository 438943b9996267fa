// A host program that sets colours through TarvoniZVK from host Colors,
// single and double arrays and memory blocks, selects a colour space by
// SetExtColorSpace, adds DeviceN separations with Latin-1 names and reads
// the separation information of a page. Colours are read back from the
// engine and the file is checked with qpdf and rendered with pdftoppm.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "document_fixture.h"

namespace colour_arrays_host_test {

namespace {

using simhost::Object;

// Feeds colors to the document in each form the host offers and reads them back as packed
// integers, in which red is the lowest byte. The fixture wraps calls and builds the arrays, blocks
// and name lists, which it releases at teardown. The first two tests compare numbers only, with a
// known color set before each array case so that a refusal shows as no change. The last test
// creates color spaces, draws with one of them, closes the file and checks a rendered pixel.
constexpr std::int32_t fmFill = 3;
constexpr std::int32_t csRGB = 0, csCMYK = 1;
constexpr std::int32_t esDeviceCMYK = 1, esSeparation = 9;
// SetFillColor is declared here for a Color, for singles and for doubles, and further down for an
// integer. The bare name would not say which is meant, so these calls give the full declaration.
const char* const kFillC = "SetFillColor(ColorValue as Color) as Boolean";
const char* const kStrokeC = "SetStrokeColor(ColorValue as color) as Boolean";
const char* const kFillSingles = "SetFillColor(values() as single) as boolean";
const char* const kFillDoubles = "SetFillColor(values() as double) as boolean";
const char* const kStrokeSingles = "SetStrokeColor(values() as single) as boolean";
const char* const kStrokeDoubles = "SetStrokeColor(values() as double) as boolean";
const char* const kFillBlock = "SetFillColorEx(colorvalues as memoryblock, count as integer) as Boolean";
const char* const kStrokeBlock = "SetStrokeColorEx(colorvalues as memoryblock, count as integer) as Boolean";
// Both parameters are byref, so callers pass the addresses of a string pointer and a 32-bit
// integer, and the method writes through them.
const char* const kSepInfo = "GetSeparationInfo(byref Colorant as string, byref ColorSpace as integer) as boolean";

class ColourArraysHost : public DocumentTest {
 protected:
  // Arrays and blocks are unlocked before the base teardown; the tests pass them inline and never
  // release them.
  void TearDown() override {
    for (Object* o : objects_) host.Unlock(o);
    ReleaseTexts();
    DocumentTest::TearDown();
  }
  // Arguments are forwarded with the types they have at the call. That is why callers spell out
  // std::int32_t and cast nil to Object*.
  template <class... A>
  bool Do(const char* method, A... args) {
    return host.Call<bool>(doc, method, args...);
  }
  // The getter returns a signed integer; the conversion lets it be compared with unsigned
  // hexadecimal values without a sign problem.
  std::uint32_t Get(const char* getter) { return std::uint32_t(host.Call<std::int32_t>(doc, getter)); }
  // T has to have the element size that the type code implies, float for kSingle and double for
  // kDouble, because the elements are written straight into the array's storage.
  template <class T>
  Object* Array(int type, const std::vector<T>& values) {
    // The second argument is the highest index, so an empty vector gives -1 and an array without
    // elements.
    Object* a = host.NewArray(type, std::int64_t(values.size()) - 1);
    for (std::size_t i = 0; i < values.size(); ++i) *static_cast<T*>(host.ArrayElement(a, std::int64_t(i))) = values[i];
    objects_.push_back(a);
    return a;
  }
  Object* Block(const std::vector<std::uint8_t>& bytes) {
    Object* b = host.NewMemoryBlock(bytes.size());
    // An empty vector may have a null data pointer, so nothing is copied for it.
    if (!bytes.empty()) std::memcpy(host.MemoryBlockData(b), bytes.data(), bytes.size());
    objects_.push_back(b);
    return b;
  }
  // All names in one list share the given encoding. The bytes are taken as they are and not
  // converted.
  Object* Names(const std::vector<std::string>& names, std::uint32_t encoding) {
    Object* a = host.NewArray(simhost::arraytype::kString, -1);
    for (const std::string& n : names) {
      simhost::String* s = host.NewString(n, encoding);
      host.ArrayAppend(a, s);
      // The local reference is dropped after the append and the name stays usable through the
      // array. This differs from writing a pointer directly into an element, where the array takes
      // over the reference.
      host.Unlock(s);
    }
    objects_.push_back(a);
    return a;
  }
  // An ASSERT needs a function without a result, and a failure leaves only this helper, not the
  // test that called it.
  void Open(const std::string& path) {
    Object* file = path.empty() ? nullptr : host.NewFolderItem(path);
    ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", file));
    if (file) host.Unlock(file);
    ASSERT_TRUE(Do("Append"));
  }

 private:
  std::vector<Object*> objects_;
};

TEST_F(ColourArraysHost, HostColorsAreSwappedToPackedRGBAndRefusedOutsideRGB) {
  Open("");
  // Red 0x11, green 0x22, blue 0x33; the top byte does not count.
  ASSERT_TRUE(Do(kFillC, std::int32_t(0x7F112233)));
  // The outer two of the three color bytes trade places: 0x112233 becomes 0x332211, and the 0x7F
  // on top is dropped.
  EXPECT_EQ(Get("GetFillColor"), 0x00332211u);
  ASSERT_TRUE(Do(kStrokeC, std::int32_t(0x00445566)));
  EXPECT_EQ(Get("GetStrokeColor"), 0x00665544u);
  ASSERT_TRUE(Do("SetColorSpace", csCMYK));
  // The same overload worked in RGB a moment ago; after the switch to CMYK it answers false and
  // also raises an exception.
  EXPECT_FALSE(Do(kFillC, std::int32_t(0xFF0000)));
  const auto raised = host.TakeException();
  ASSERT_TRUE(raised.has_value());
  EXPECT_EQ(raised->className, "UnsupportedOperationException");
  EXPECT_EQ(raised->message, "Must be RGB color space.");
  ASSERT_TRUE(Do("EndPage"));
}

TEST_F(ColourArraysHost, ComponentArraysAndBlocksSetTheColourOfTheCurrentSpace) {
  Open("");
  ASSERT_TRUE(Do("SetColorSpace", csRGB));
  // A starting color that none of the accepted cases produces, so an unchanged color can be told
  // from a newly set one.
  const std::uint32_t before = 0x00332211;
  struct Case {
    const char* method;
    const char* getter;
    int type;
    std::vector<double> values;
    bool accepted;
    // Components are scaled to 0..255 and packed with the first one lowest. 0.0, 0.5, 1.0 become
    // 0x00, 0x80 (127.5 rounded up) and 0xFF, which gives 0x00FF8000. Refused cases expect the
    // starting color.
    std::uint32_t packed;
  } cases[] = {
      {kFillSingles, "GetFillColor", simhost::arraytype::kSingle, {0.0, 0.5, 1.0}, true, 0x00FF8000},
      {kFillDoubles, "GetFillColor", simhost::arraytype::kDouble, {1.0, 0.0, 0.2}, true, 0x003300FF},
      {kStrokeSingles, "GetStrokeColor", simhost::arraytype::kSingle, {0.0, 1.0, 0.0}, true, 0x0000FF00},
      {kStrokeDoubles, "GetStrokeColor", simhost::arraytype::kDouble, {0.2, 0.4, 0.6}, true, 0x00996633},
      {kFillSingles, "GetFillColor", simhost::arraytype::kSingle, {}, false, before},
      {kStrokeDoubles, "GetStrokeColor", simhost::arraytype::kDouble, {}, false, before},
      {kFillDoubles, "GetFillColor", simhost::arraytype::kDouble, {1.0, 1.0}, false, before},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " with " + std::to_string(c.values.size()) + " values");
    // Fill and stroke are both reset for every case, so no case sees the color left by the one
    // before.
    ASSERT_TRUE(Do("SetFillColor(ColorValue as integer) as Boolean", std::int32_t(before)));
    ASSERT_TRUE(Do("SetStrokeColor(ColorValue as integer) as Boolean", std::int32_t(before)));
    Object* values = c.type == simhost::arraytype::kSingle
                         ? Array<float>(c.type, std::vector<float>(c.values.begin(), c.values.end()))
                         : Array<double>(c.type, c.values);
    EXPECT_EQ(Do(c.method, values), c.accepted);
    // A wrong number of components is reported by the result alone, not by an exception.
    EXPECT_FALSE(host.HasPendingException());
    EXPECT_EQ(Get(c.getter), c.packed);
  }
  // A nil array is treated like an empty one and just answers false, whereas a nil memory block
  // further down raises an exception.
  EXPECT_FALSE(Do(kFillSingles, static_cast<Object*>(nullptr)));
  EXPECT_FALSE(host.HasPendingException());

  // Bytes in a block: the count may not pass the block's end.
  ASSERT_TRUE(Do(kFillBlock, Block({1, 2, 3}), std::int32_t(3)));
  EXPECT_EQ(Get("GetFillColor"), 0x00030201u);
  // The count decides, not the size of the block: of the four bytes only 4, 5 and 6 are used and
  // the 7 is ignored.
  ASSERT_TRUE(Do(kStrokeBlock, Block({4, 5, 6, 7}), std::int32_t(3)));
  EXPECT_EQ(Get("GetStrokeColor"), 0x00060504u);
  // Two bytes cannot supply three components. The call answers false and the fill color keeps the
  // value from the earlier block.
  EXPECT_FALSE(Do(kFillBlock, Block({9, 9}), std::int32_t(3)));
  EXPECT_EQ(Get("GetFillColor"), 0x00030201u);
  EXPECT_FALSE(Do(kStrokeBlock, static_cast<Object*>(nullptr), std::int32_t(3)));
  const auto raised = host.TakeException();
  ASSERT_TRUE(raised.has_value());
  EXPECT_EQ(raised->className, "NilObjectException");
  EXPECT_EQ(raised->message, "memoryblock is nil");
  ASSERT_TRUE(Do("EndPage"));
}

TEST_F(ColourArraysHost, ExtendedSpacesLatinSeparationsAndSeparationInfo) {
  const std::string path = TempPath("colour_arrays.pdf");
  std::remove(path.c_str());
  Open(path);
  // A blue spot over CMYK, selected for fill and stroke at once.
  const std::int32_t spot = host.Call<std::int32_t>(doc, "CreateSeparationCSAnsi", Text("Blau", kUTF8), esDeviceCMYK,
                                                    std::int32_t(-1), std::int32_t(0xFFFF0000u));
  ASSERT_GE(spot, 0);
  // Success is reported as the integer 1 and failure as 0. The failed call with an unknown handle
  // must leave the spot selected, because the rectangle below is filled with it.
  EXPECT_EQ(host.Call<std::int32_t>(doc, "SetExtColorSpace(Handle as integer) as Integer", spot), 1);
  EXPECT_EQ(host.Call<std::int32_t>(doc, "SetExtColorSpace(Handle as integer) as Integer", std::int32_t(999)), 0);
  // A separation has a single component, so one byte is enough, and 255 is the full tint.
  ASSERT_TRUE(Do(kFillBlock, Block({255}), std::int32_t(1)));
  // Covers x from 50 to 110 and y from 700 to 760. The pixel tested at the end, (80, 730), is its
  // center.
  ASSERT_TRUE(Do("Rectangle", 50.0, 700.0, 60.0, 60.0, fmFill));

  // The function receives two tints, Cyan below and the second name on top. "pop" drops the top
  // one and three zeros are pushed, so a Cyan tint of 0.4 gives the four CMYK values 0.4 0 0 0.
  const std::int32_t devicen = host.Call<std::int32_t>(doc, "CreateDeviceNColorSpaceAnsi",
                                                       Names({"Cyan", "Caf\xE9"}, simhost::encoding::kWindowsLatin1),
                                                       Text("{ pop 0 0 0 }"), esDeviceCMYK, std::int32_t(0));
  ASSERT_GE(devicen, 0);
  const std::int32_t cafe = host.Call<std::int32_t>(doc, "CreateSeparationCSAnsi",
                                                    Text("Caf\xE9", simhost::encoding::kWindowsLatin1), esDeviceCMYK,
                                                    std::int32_t(-1), std::int32_t(0x00FF0000));
  ASSERT_GE(cafe, 0);
  const char* const kAnsi = "AddDeviceNSeparationsAnsi";
  EXPECT_TRUE(Do(kAnsi, devicen, Names({"Caf\xE9"}, simhost::encoding::kWindowsLatin1),
                 Array<std::int32_t>(simhost::arraytype::kInteger, {cafe})));
  // One handle per colorant, at most 100 of them.
  EXPECT_FALSE(Do(kAnsi, devicen, Names({"Caf\xE9", "Cyan"}, simhost::encoding::kWindowsLatin1),
                  Array<std::int32_t>(simhost::arraytype::kInteger, {cafe})));
  // Names and handles are equal in number here, so the limit of 100 is the only reason left for
  // the refusal.
  EXPECT_FALSE(Do(kAnsi, devicen, Names(std::vector<std::string>(101, "Cyan"), simhost::encoding::kWindowsLatin1),
                  Array<std::int32_t>(simhost::arraytype::kInteger, std::vector<std::int32_t>(101, cafe))));
  EXPECT_FALSE(Do(kAnsi, devicen, static_cast<Object*>(nullptr), static_cast<Object*>(nullptr)));
  EXPECT_FALSE(host.HasPendingException());

  simhost::String* colorant = nullptr;
  std::int32_t space = -1;
  // Without information on the page the call answers false and leaves the string nil, so there is
  // nothing to unlock.
  EXPECT_FALSE(Do(kSepInfo, &colorant, &space)) << "no separation information on the page yet";
  EXPECT_EQ(colorant, nullptr);
  ASSERT_TRUE(Do("SetSeparationInfo(Handle as integer) as boolean", spot));
  ASSERT_TRUE(Do(kSepInfo, &colorant, &space));
  ASSERT_NE(colorant, nullptr);
  EXPECT_EQ(simhost::Runtime::Bytes(colorant), "Blau");
  EXPECT_EQ(space, esSeparation);
  // The returned string carries a reference that belongs to the caller.
  host.Unlock(colorant);
  // The engine keeps colorant names as UTF-8: a Latin-1 name comes back as
  // the same text.
  ASSERT_TRUE(Do("SetSeparationInfo(Handle as integer) as boolean", cafe));
  // The old pointer was already released, so it is cleared before its address is handed to a byref
  // parameter again.
  colorant = nullptr;
  ASSERT_TRUE(Do(kSepInfo, &colorant, &space));
  ASSERT_NE(colorant, nullptr);
  // The single Latin-1 byte E9 has become the two UTF-8 bytes C3 A9, and the string is labeled
  // with the encoding that matches.
  EXPECT_EQ(simhost::Runtime::Bytes(colorant), "Caf\xC3\xA9");
  EXPECT_EQ(colorant->encoding, simhost::encoding::kUTF8);
  host.Unlock(colorant);
  ASSERT_TRUE(Do("EndPage"));
  ASSERT_TRUE(Do("CloseFile"));

  EXPECT_EQ(std::system(("qpdf --check '" + path + "' >/dev/null 2>&1").c_str()), 0);
  const std::string stem = path + "_page";
  // At 72 dots per inch one pixel is one point, so page coordinates can be used as pixel
  // coordinates. With -singlefile the output name is the stem plus ".ppm", without a page number.
  std::system(("pdftoppm -r 72 -f 1 -l 1 -singlefile '" + path + "' '" + stem + "' >/dev/null 2>&1").c_str());
  const std::string bytes = ReadFile(stem + ".ppm");
  int w = 0, h = 0, maxval = 0, consumed = 0;
  // %n stores how many characters were read but is not counted in the result, so three conversions
  // are expected for four targets.
  ASSERT_EQ(std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &w, &h, &maxval, &consumed), 3);
  // Rows run from the top while page coordinates run from the bottom, so y is flipped: on an image
  // 842 pixels high, 730 is row 111. Each pixel takes three bytes, and the final 1 skips the
  // single whitespace after the header.
  const std::size_t i = (std::size_t(h - 1 - 730) * std::size_t(w) + 80) * 3 + std::size_t(consumed) + 1;
  // The blue byte is the last one read, so it is the one that must lie inside the file.
  ASSERT_LT(i + 2, bytes.size());
  // Full tint of a spot whose alternate is cyan + magenta: a blue patch.
  const int r = (unsigned char)bytes[i], g = (unsigned char)bytes[i + 1], b = (unsigned char)bytes[i + 2];
  // The comparison uses a margin and not exact values, because the RGB result depends on how the
  // renderer converts CMYK.
  EXPECT_GT(b, r + 60) << r << "," << g << "," << b;
  EXPECT_GT(b, g + 60) << r << "," << g << "," << b;
}

} // namespace

}  // namespace colour_arrays_host_test
