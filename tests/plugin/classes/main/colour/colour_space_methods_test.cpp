// A host program through TarvoniZVK that makes ICC-based, calibrated and
// Lab colour spaces, fills patches with them and switches colour management
// on and off with profiles held in a TarvoniColorProfilesExZVK object.
#include <cstdint>
#include <cstring>
#include <string>

#include "document_fixture.h"

namespace colour_space_methods_test {

namespace {

using simhost::Object;

const std::string kICC = "/usr/share/color/icc/";
const char* const kICCFile = "CreateICCBasedColorSpace(File as folderitem) as Integer";
const char* const kICCBlock = "CreateICCBasedColorSpaceEx(Buffer as Memoryblock) as Integer";
const char* const kICCString = "CreateICCBasedColorSpaceEx(Buffer as string) as Integer";
const char* const kCIE =
    "CreateCIEColorSpace(Base as integer, WhitePoint as MemoryBlock, BlackPoint as MemoryBlock, Gamma as MemoryBlock, Matrix as MemoryBlock) as Integer";
const char* const kInitCM =
    "InitColorManagementEx(profiles as TarvoniColorProfilesExZVK, DestSpace as integer, Flags as integer) as boolean";

class ColourSpaceMethods : public DocumentTest {
 protected:
  void TearDown() override {
    ReleaseTexts();
    DocumentTest::TearDown();
  }
  Object* Floats(std::initializer_list<float> values) {
    Object* block = host.NewMemoryBlock(values.size() * sizeof(float));
    std::memcpy(host.MemoryBlockData(block), values.begin(), values.size() * sizeof(float));
    return block;
  }
  void FillPatch(std::int32_t handle, double x) {
    ASSERT_TRUE(host.Call<bool>(doc, "SetExtFillColorSpace(Handle as UInt32) as boolean", std::uint32_t(handle)));
    ASSERT_TRUE(host.Call<bool>(doc, "Rectangle", x, 700.0, 60.0, 60.0, std::int32_t(3)));
  }
};

TEST_F(ColourSpaceMethods, HostProgramMakesColourSpacesAndSwitchesColourManagement) {
  const std::string path = TempPath("colour_spaces.pdf");
  Object* out = host.NewFolderItem(path);
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", out));
  host.Unlock(out);
  ASSERT_TRUE(host.Call<bool>(doc, "Append"));

  // ICC-based spaces from a file, a memory block and a string of bytes.
  Object* file = host.NewFolderItem(kICC + "sRGB.icc");
  const std::int32_t fromFile = host.Call<std::int32_t>(doc, kICCFile, file);
  host.Unlock(file);
  ASSERT_GE(fromFile, 0);
  const std::string cmyk = ReadFile(kICC + "ghostscript/default_cmyk.icc");
  ASSERT_FALSE(cmyk.empty());
  Object* block = host.NewMemoryBlock(cmyk.size());
  std::memcpy(host.MemoryBlockData(block), cmyk.data(), cmyk.size());
  const std::int32_t fromBlock = host.Call<std::int32_t>(doc, kICCBlock, block);
  host.Unlock(block);
  ASSERT_GE(fromBlock, 0);
  EXPECT_EQ(host.Call<std::int32_t>(doc, kICCString, Text(cmyk, 0)), fromBlock) << "the same profile again";
  // A damaged profile gives the engine's error code; a nil folder item raises.
  EXPECT_LT(host.Call<std::int32_t>(doc, kICCString, Text("damaged", 0)), 0);
  EXPECT_EQ(host.Call<std::int32_t>(doc, kICCFile, static_cast<Object*>(nullptr)), 0);
  auto raised = host.TakeException();
  ASSERT_TRUE(raised);
  EXPECT_EQ(raised->message, "folderitem is nil");

  // A Lab space with its range in the Gamma block.
  Object* white = Floats({0.9642f, 1.0f, 0.8249f});
  Object* range = Floats({-100, 100, -100, 100});
  const std::int32_t lab =
      host.Call<std::int32_t>(doc, kCIE, std::int32_t(5), white, static_cast<Object*>(nullptr), range,
                              static_cast<Object*>(nullptr));
  host.Unlock(white);
  host.Unlock(range);
  ASSERT_GE(lab, 0);
  Object* tooShort = host.NewMemoryBlock(4);
  EXPECT_LT(host.Call<std::int32_t>(doc, kCIE, std::int32_t(3), tooShort, static_cast<Object*>(nullptr),
                                    static_cast<Object*>(nullptr), static_cast<Object*>(nullptr)),
            0)
      << "a white point block shorter than three floats is no white point";
  host.Unlock(tooShort);

  // Colour management on with an sRGB device profile, re-configured with a
  // CMYK one, then off.
  Object* profiles = host.NewInstance("TarvoniColorProfilesExZVK");
  ASSERT_NE(profiles, nullptr);
  ASSERT_TRUE(host.SetProperty(profiles, "DeviceProfile", Text(ReadFile(kICC + "sRGB.icc"), 0)));
  EXPECT_TRUE(host.Call<bool>(doc, kInitCM, profiles, std::int32_t(0), std::int32_t(0)));
  EXPECT_TRUE(host.Call<bool>(doc, kInitCM, profiles, std::int32_t(5), std::int32_t(0)))
      << "the device profile decides the destination, whatever DestSpace says";
  host.Unlock(profiles);
  EXPECT_TRUE(host.Call<bool>(doc, kInitCM, static_cast<Object*>(nullptr), std::int32_t(0), std::int32_t(0)));
  Object* empty = host.NewInstance("TarvoniColorProfilesExZVK");
  EXPECT_FALSE(host.Call<bool>(doc, kInitCM, empty, std::int32_t(1), std::int32_t(0)))
      << "CMYK output needs a device profile";
  host.Unlock(empty);

  FillPatch(fromFile, 20);
  FillPatch(fromBlock, 100);
  FillPatch(lab, 180);
  ASSERT_TRUE(host.Call<bool>(doc, "EndPage"));
  ASSERT_TRUE(host.Call<bool>(doc, "CloseFile"));
  int status = std::system(("qpdf --check '" + path + "' >/dev/null 2>&1").c_str());
  EXPECT_EQ(status, 0);
}

} // namespace

namespace {

const char* const kIndexed =
    "CreateIndexedColorSpace(Base as integer, Handle as integer, ColorTable as memoryblock, NumColors as integer) as Integer";

// A folder item with an empty path names no file: the engine is given no
// path and says so, rather than failing to open a file named "".
TEST_F(ColourSpaceMethods, EmptyFolderItemPathIsNoPath) {
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", static_cast<Object*>(nullptr)));
  Object* profile = host.NewFolderItem(kICC + "sRGB.icc");
  const std::int32_t icc = host.Call<std::int32_t>(doc, kICCFile, profile);
  host.Unlock(profile);
  ASSERT_GE(icc, 0);
  Object* empty = host.NewFolderItem("");
  EXPECT_LT(host.Call<std::int32_t>(doc, "ReplaceICCProfile(ColorSpace as integer, ICCFile as folderitem) as integer",
                                    icc, empty),
            0);
  host.Unlock(empty);
  simhost::String* message = host.Call<simhost::String*>(doc, "GetErrorMessage");
  ASSERT_NE(message, nullptr);
  EXPECT_NE(host.Convert(message, kUTF8).find("Pointer cannot be NULL"), std::string::npos)
      << host.Convert(message, kUTF8);
  host.Unlock(message);
}

// A block made from a pointer has no size the host knows: the engine gets
// no profile (it would take the size word as the profile's length).
TEST_F(ColourSpaceMethods, BlockOfUnknownSizeGivesNoProfile) {
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", static_cast<Object*>(nullptr)));
  static const std::string profile = ReadFile(kICC + "sRGB.icc");
  ASSERT_FALSE(profile.empty());
  Object* block = host.MemoryBlockFromPointer(const_cast<char*>(profile.data()));
  ASSERT_LT(host.MemoryBlockSize(block), 0);
  EXPECT_LT(host.Call<std::int32_t>(doc, kICCBlock, block), 0);
  host.Unlock(block);
  EXPECT_EQ(host.Call<std::int32_t>(doc, "GetColorSpaceCount"), 0);
  simhost::String* message = host.Call<simhost::String*>(doc, "GetErrorMessage");
  ASSERT_NE(message, nullptr);
  EXPECT_NE(host.Convert(message, kUTF8).find("Buffer is NULL"), std::string::npos) << host.Convert(message, kUTF8);
  host.Unlock(message);
}

// A block made from a pointer has no size the host knows: its floats are
// taken as they are, as for the other methods that take such blocks.
TEST_F(ColourSpaceMethods, CalibratedSpaceTakesABlockOfUnknownSize) {
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", static_cast<Object*>(nullptr)));
  static const float white[3] = {0.9505f, 1.0f, 1.089f};
  Object* block = host.MemoryBlockFromPointer(const_cast<float*>(white));
  ASSERT_LT(host.MemoryBlockSize(block), 0);
  const std::int32_t cal = host.Call<std::int32_t>(doc, kCIE, std::int32_t(4), block, static_cast<Object*>(nullptr),
                                                   static_cast<Object*>(nullptr), static_cast<Object*>(nullptr));
  host.Unlock(block);
  EXPECT_GE(cal, 0);
  EXPECT_EQ(host.Call<std::int32_t>(doc, "GetColorSpaceCount"), 1);
}

TEST_F(ColourSpaceMethods, IndexedSpacesTakeTablesThatHoldEveryColour) {
  Object* out = host.NewFolderItem(TempPath("indexed_host.pdf"));
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", out));
  host.Unlock(out);
  // Two RGB colours need six bytes; five are refused, not read past.
  Object* table = host.NewMemoryBlock(6);
  std::memcpy(host.MemoryBlockData(table), "\xff\x00\x00\x00\x00\xff", 6);
  const std::int32_t indexed = host.Call<std::int32_t>(doc, kIndexed, std::int32_t(0), std::int32_t(0), table, std::int32_t(2));
  EXPECT_GE(indexed, 0);
  EXPECT_LT(host.Call<std::int32_t>(doc, kIndexed, std::int32_t(0), std::int32_t(0), table, std::int32_t(3)), 0);
  host.Unlock(table);
  Object* five = host.NewMemoryBlock(5);
  EXPECT_LT(host.Call<std::int32_t>(doc, kIndexed, std::int32_t(0), std::int32_t(0), five, std::int32_t(2)), 0);
  // A CMYK table through a handle-less base: four bytes per colour.
  EXPECT_LT(host.Call<std::int32_t>(doc, kIndexed, std::int32_t(1), std::int32_t(0), five, std::int32_t(2)), 0);
  host.Unlock(five);
  Object* eight = host.NewMemoryBlock(8);
  EXPECT_GE(host.Call<std::int32_t>(doc, kIndexed, std::int32_t(1), std::int32_t(0), eight, std::int32_t(2)), 0);
  host.Unlock(eight);
}

} // namespace

}  // namespace colour_space_methods_test
