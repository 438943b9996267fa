// The ICC profile header reader on real profiles and on damaged copies.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <lcms2.h>

#include "foundation/drv_exception.h"
#include "foundation/drv_stream.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/colour/pdf_icc_header.h"
#include "test_requirements.h"

namespace icc_header_test {

using engineobj_test::ReadFile;
using Tarvoni::CICCHeader;

namespace {

const std::string kProfiles = "/usr/share/color/icc/";

// Takes the bytes by value because AttachBuffer needs writable memory. The copy is gone when this
// returns, yet the tests read the description afterwards, so the header has to keep that text
// itself.
std::int32_t ReadHeader(std::string bytes, CICCHeader& header) {
  DOCDRV::CStream stream;
  stream.AttachBuffer(reinterpret_cast<std::uint8_t*>(&bytes[0]), static_cast<std::uint32_t>(bytes.size()));
  return header.Read(stream);
}

std::string Profile(const std::string& name) {
  std::string bytes = ReadFile(kProfiles + name);
  // 132 bytes are the fixed 128-byte header and the four-byte tag count after it.
  EXPECT_GT(bytes.size(), 132u) << kProfiles + name << ": scripts/install-deps installs icc-profiles-free and ghostscript";
  return bytes;
}

constexpr std::int32_t Err(std::uint32_t n) { return DOCDRV::MakeErrCode(DOCDRV::E_FILE_ERROR, n); }

TEST(ICCHeader, ReadsKindComponentsAndDescriptionOfRealProfiles) {
  struct Case {
    const char* file;
    // The codes the reader gives for the data colour space: in the rows below 0 stands for RGB, 1
    // for CMYK, 2 for gray and 5 for Lab.
    std::int32_t space, components;
    const char* description;
  } cases[] = {
      {"sRGB.icc", 0, 3, nullptr},
      {"Gray.icc", 2, 1, nullptr},
      {"ITULab.icc", 5, 3, nullptr},
      {"ghostscript/default_cmyk.icc", 1, 4, nullptr},
  };
  for (const Case& c : cases) {
    CICCHeader header;
    ASSERT_EQ(ReadHeader(Profile(c.file), header), 0) << c.file;
    EXPECT_EQ(header.ColorSpace(), c.space) << c.file;
    EXPECT_EQ(header.ComponentCount(), c.components) << c.file;
    ASSERT_NE(header.Description(), nullptr) << c.file;
    EXPECT_GT(header.DescriptionLength(), 0) << c.file;
    // The length does not count the terminating NUL.
    EXPECT_EQ(static_cast<std::size_t>(header.DescriptionLength()), std::strlen(header.Description()));
    EXPECT_EQ(header.ProfileSize(), Profile(c.file).size()) << c.file << ": the size is converted to host order";
  }
}

TEST(ICCHeader, DamagedOrUnsupportedProfilesGiveTheirErrors) {
  const std::string srgb = Profile("sRGB.icc");
  // Works on a fresh copy each time, so the damage never adds up. Offset 12 holds the profile
  // class, 16 the data colour space and 36 the acsp signature.
  auto patched = [&](std::size_t at, const char* four) {
    std::string b = srgb;
    std::memcpy(&b[at], four, 4);
    return b;
  };
  std::string noTags = srgb;
  std::memset(&noTags[128], 0, 4);
  std::string shortTag = srgb;
  // A tag entry is a signature, an offset and a size of four bytes each, so the size starts at 132
  // + 8. Numbers are big-endian, hence the 8 goes into the last byte and zeros into the three
  // before it.
  shortTag[132 + 11] = 8;  // first tag entry: size 8
  shortTag[132 + 10] = 0;
  shortTag[132 + 9] = 0;
  shortTag[132 + 8] = 0;
  struct Case {
    const char* what;
    std::string bytes;
    std::int32_t code;
  } cases[] = {
      {"shorter than a header", srgb.substr(0, 131), Err(286)},
      {"no acsp", patched(36, "xxxx"), Err(286)},
      {"link class", patched(12, "link"), Err(287)},
      {"abstract class", patched(12, "abst"), Err(287)},
      {"XYZ data", patched(16, "XYZ "), Err(288)},
      {"no tags", noTags, Err(286)},
      {"tag of 8 bytes", shortTag, Err(286)},
      {"tag beyond the data", srgb.substr(0, 200), Err(286)},
  };
  for (const Case& c : cases) {
    CICCHeader header;
    EXPECT_EQ(ReadHeader(c.bytes, header), c.code) << c.what;
  }
  // A real XYZ profile is refused the same way.
  CICCHeader header;
  EXPECT_EQ(ReadHeader(Profile("LCMSXYZI.ICM"), header), Err(288));
}

TEST(ICCHeader, DescriptionStopsAtNulAndNeverReadsBeyondTheData) {
  std::string b = Profile("sRGB.icc");
  CICCHeader header;
  ASSERT_EQ(ReadHeader(b, header), 0);
  const std::string full = header.Description();
  ASSERT_GT(full.size(), 3u);
  // Find the text and put a NUL after its third byte: the length follows it.
  const std::size_t at = b.find(full);
  ASSERT_NE(at, std::string::npos);
  // The stored count still names the full length; the NUL alone has to shorten the result to 3.
  b[at + 3] = '\0';
  CICCHeader cut;
  ASSERT_EQ(ReadHeader(b, cut), 0);
  EXPECT_EQ(cut.DescriptionLength(), 3);
  EXPECT_EQ(std::string(cut.Description()), full.substr(0, 3));
  // A count far beyond the data is limited to what the data holds.
  std::string huge = Profile("sRGB.icc");
  // The four bytes before the text are its big-endian count. 0x7F in the first of them claims more
  // than two thousand million characters, yet the profile must still be read without an error.
  const std::size_t count = at - 4;
  huge[count] = '\x7F';
  CICCHeader bounded;
  EXPECT_EQ(ReadHeader(huge, bounded), 0);
  EXPECT_LE(static_cast<std::size_t>(bounded.DescriptionLength()), huge.size());
}

TEST(ICCHeader, VersionFourProfilesNameThemselvesAndReportTheirVersion) {
  // lcms2 writes version 4 profiles with a multi-localised description.
  cmsHPROFILE p = cmsCreate_sRGBProfile();
  cmsUInt32Number size = 0;
  // The first call, without a buffer, just reports the size needed; the second one fills the
  // string made to that size.
  ASSERT_TRUE(cmsSaveProfileToMem(p, nullptr, &size));
  std::string bytes(size, '\0');
  ASSERT_TRUE(cmsSaveProfileToMem(p, &bytes[0], &size));
  cmsCloseProfile(p);
  CICCHeader header;
  ASSERT_EQ(ReadHeader(bytes, header), 0);
  EXPECT_EQ(std::string(header.Description()), "sRGB built-in");
  EXPECT_EQ(header.MajorVersion(), 4);

  std::string v42 = Profile("ghostscript/ps_cmyk.icc");
  DOCDRV::CStream stream;
  stream.AttachBuffer(reinterpret_cast<std::uint8_t*>(&v42[0]), static_cast<std::uint32_t>(v42.size()));
  CICCHeader version;
  // ReadVersion works on a header object on which Read was never called. It needs the fixed header
  // to be complete, so the 100-byte piece below is refused.
  EXPECT_EQ(version.ReadVersion(stream), 4);
  std::string tiny = v42.substr(0, 100);
  DOCDRV::CStream small;
  small.AttachBuffer(reinterpret_cast<std::uint8_t*>(&tiny[0]), 100);
  EXPECT_EQ(version.ReadVersion(small), Err(286));
}

// A header with one "desc" tag holding the given bytes.
std::string ProfileWithDescription(const std::string& tag) {
  auto word = [](std::string& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (24 - 8 * i));
  };
  // 144 is the 128-byte header plus a tag count of 4 bytes and one tag entry of 12, so the tag
  // data appended next starts at offset 144, as the entry states.
  std::string b(144, '\0');
  b += tag;
  // The total size goes into the first word, so it can be written just after the tag has been
  // appended.
  word(b, 0, static_cast<std::uint32_t>(b.size()));
  // Fills three fields at once: class at 12, data colour space at 16 and connection space at 20,
  // four characters each and padded with blanks.
  std::memcpy(&b[12], "mntrRGB XYZ ", 12);
  std::memcpy(&b[36], "acsp", 4);
  word(b, 128, 1);
  std::memcpy(&b[132], "desc", 4);
  word(b, 136, 144);
  word(b, 140, static_cast<std::uint32_t>(tag.size()));
  return b;
}

// A localized description without a record whose text lies inside the tag
// is read like any other text type: the count at 8, then that many bytes.
TEST(ICCHeader, MalformedLocalizedDescriptionsAreReadAsPlainText) {
  using namespace std::string_literals;
  struct Case {
    const char* what;
    // A std::string built from s literals, because the tags are full of NUL bytes at which a plain
    // C string would end.
    std::string tag;
    const char* description;
  } cases[] = {
      {"shorter than one record", "mluc\0\0\0\0\0\0\0\1WXYZ"s, "W"},
      {"record text beyond the tag", "mluc\0\0\0\0\0\0\0\4Rec1enUS\0\0\1\0\0\0\0\34XY"s, "Rec1"},
      {"no record", "mluc\0\0\0\0\0\0\0\0\0\0\0\14enUS\0\0\0\2\0\0\0\34\0A"s, ""},
      {"one record", "mluc\0\0\0\0\0\0\0\1\0\0\0\14enUS\0\0\0\4\0\0\0\34\0O\0K"s, "OK"},
  };
  // In the last row the record gives length 4 and offset 28 (octal 34), where two UTF-16
  // characters spell OK. In the second row the length is 256, beyond the tag, so the count 4 at
  // offset 8 is taken as a text length and yields Rec1.
  for (const Case& c : cases) {
    CICCHeader header;
    ASSERT_EQ(ReadHeader(ProfileWithDescription(c.tag), header), 0) << c.what;
    ASSERT_NE(header.Description(), nullptr) << c.what;
    EXPECT_EQ(std::string(header.Description()), c.description) << c.what;
  }
}

} // namespace

}  // namespace icc_header_test
