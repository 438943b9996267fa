// The engine operations over host font folders and CMap folders.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "tarvoni/api/cpdf.h"
#include "tarvoni/fonts/pdf_font_sources.h"
#include "test_requirements.h"
#include "font_files.h"

namespace font_source_operations_test {

using namespace Tarvoni;

namespace {

// Drives the font and CMap operations of a CPDF against folders installed on the host. The fixture
// registers Record with its own Errors object before a test runs, so a failing call can be checked
// by its return code and by the message handed to the error function. Fonts and CMaps come from
// separate folders, and a test first asserts that the folder it needs exists. Within a test the
// calls build on each other: search order, cleared fonts and loaded CMaps stay in the CPDF until
// the next call changes them.
const char* kDejaVu = test_fonts::FontFolder("DejaVu Sans:style=Book");
const char* kCMaps = "/usr/share/poppler/cMap";

bool Exists(const char* p) {
  struct stat st;
  return stat(p, &st) == 0;
}

struct Errors {
  std::int32_t last = 0;
  std::string message;
};

// The registered pointer comes back as const void*, so the cast restores the Errors object given
// to SetOnErrorProc. A later error overwrites the earlier one.
std::int32_t Record(const void* data, std::int32_t code, const char* message, std::int32_t) {
  auto* e = static_cast<Errors*>(const_cast<void*>(data));
  e->last = code;
  e->message = message;
  return 0;
}

class FontSources : public ::testing::Test {
 protected:
  void SetUp() override { pdf.SetOnErrorProc(&errors, Record); }
  CPDF pdf;
  Errors errors;
};

} // namespace

TEST_F(FontSources, AddFontSearchPathCountsFontsOfTheSearchOrder) {
  ASSERT_INSTALLED(Exists(kDejaVu), "fonts-dejavu-core");
  std::int32_t n = pdf.AddFontSearchPathA(kDejaVu, false);
  EXPECT_GT(n, 10);
  EXPECT_EQ(pdf.GetHostFontCount(), n);
  // TrueType then three disabled sources: only the TrueType fonts.
  const std::int32_t order[4] = {fbtTrueType, fbtDisabled, fbtDisabled, fbtDisabled};
  pdf.SetFontSearchOrder(order);
  EXPECT_EQ(pdf.AddFontSearchPathA(kDejaVu, false), n);
  const std::int32_t twice[4] = {fbtTrueType, fbtTrueType, fbtDisabled, fbtDisabled};
  pdf.SetFontSearchOrder(twice);
  // The count adds up the entries of the search order, so TrueType named twice gives 2 * n, while
  // the enumeration below still returns n.
  EXPECT_EQ(pdf.GetHostFontCount(), 2 * n);
  EXPECT_EQ(pdf.EnumHostFonts(nullptr, nullptr), n);  // each source once
  EXPECT_EQ(pdf.ClearHostFonts(), 0);
  EXPECT_EQ(pdf.EnumHostFonts(nullptr, nullptr), 0);
  // Spells out the folder in 16-bit units with a closing zero. It has to be the folder kDejaVu
  // names, or the count below would not be 2 * n.
  const std::uint16_t wide[] = {'/', 'u', 's', 'r', '/', 's', 'h', 'a', 'r', 'e', '/', 'f', 'o', 'n', 't', 's', '/',
                                't', 'r', 'u', 'e', 't', 'y', 'p', 'e', '/', 'd', 'e', 'j', 'a', 'v', 'u', 0};
  // The search order still names TrueType twice after ClearHostFonts, hence 2 * n and not n.
  EXPECT_EQ(pdf.AddFontSearchPathW(wide, false), 2 * n);
  EXPECT_EQ(errors.last, 0);
}

TEST_F(FontSources, GetSysFontInfoReportsThroughTheErrorFunction) {
  TSysFontInfo info{};
  // A record whose StructSize does not fit is refused, so a caller sets the field before the call.
  info.StructSize = 0;
  EXPECT_EQ(pdf.GetSysFontInfo(0, &info), DOCDRV::MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 408));
  EXPECT_NE(errors.message.find("GetSysFontInfo"), std::string::npos);
  info.StructSize = sizeof(info);
  EXPECT_EQ(pdf.GetSysFontInfo(0, &info), 0);
  // No folder was added in this test, so 0 is also the answer when there is no record to fill.
  EXPECT_EQ(pdf.GetSysFontInfo(0, nullptr), 0);
}

TEST_F(FontSources, CMapFoldersAndLoadedCMaps) {
  ASSERT_INSTALLED(Exists(kCMaps), "poppler-data");
  EXPECT_EQ(pdf.SetCMapDirA(kCMaps, lcmDelayed | lcmRecursive), 0);
  std::int32_t count = pdf.GetCMapCount();
  EXPECT_GT(count, 200);

  TCMapInfo info{};
  EXPECT_EQ(pdf.GetCMap(0, &info), DOCDRV::MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 408));
  info.StructSize = sizeof(info);
  // Indexes run from 0 to count - 1, which makes count the first one out of range.
  EXPECT_EQ(pdf.GetCMap(count, &info), DOCDRV::MakeErrCode(DOCDRV::E_VALUE_ERROR, 140));
  // Unlike GetSysFontInfo, a null record is an error here.
  EXPECT_EQ(pdf.GetCMap(0, nullptr), DOCDRV::MakeErrCode(DOCDRV::E_VALUE_ERROR, 232));
  bool sawJapan = false;
  for (std::int32_t i = 0; i < count; ++i) {
    ASSERT_EQ(pdf.GetCMap(i, &info), 0);
    ASSERT_NE(info.CMapName, nullptr);
    ASSERT_NE(info.FileNameA, nullptr);
    EXPECT_EQ(std::strncmp(info.FilePathA, kCMaps, std::strlen(kCMaps)), 0);
    if (std::strcmp(info.CMapName, "UniJIS-UTF16-H") == 0) {
      sawJapan = true;
      EXPECT_STREQ(info.Ordering, "Japan1");
    }
  }
  EXPECT_TRUE(sawJapan);

  std::int32_t h = pdf.LoadCMap("UniJIS-UTF16-H", true);
  ASSERT_GE(h, 0);
  EXPECT_EQ(pdf.LoadCMap("unijis-utf16-h", false), h);  // names are compared without case
  CFontSources& sources = pdf.FontSources();
  ASSERT_EQ(sources.CMaps.size(), 1u);
  // The second load asked for no embedding but found the entry of the first, whose lcfEmbed flag
  // stays set.
  EXPECT_EQ(sources.CMaps[0]->Flags, static_cast<std::uint32_t>(TLoadedCMap::lcfEmbed));
  ASSERT_NE(sources.CMaps[0]->ToUnicode, nullptr);
  EXPECT_TRUE(sources.CMaps[0]->ToUnicode->IsBuiltIn());

  // A CMap coded in a legacy encoding takes its Unicode from the UCS2 CMap.
  std::int32_t sj = pdf.LoadCMap("90ms-RKSJ-H", false);
  ASSERT_GE(sj, 0);
  TLoadedCMap& rksj = *sources.CMaps[static_cast<std::size_t>(sj)];
  ASSERT_NE(rksj.ToUnicode, nullptr);
  // Two steps lead to Unicode: the CMap turns code 0x82A0 into a CID, and ToUnicode turns that CID
  // into U+3042.
  std::uint32_t cid = rksj.CMap->CodeToCID(0x82A0);  // HIRAGANA LETTER A in Shift-JIS
  EXPECT_EQ(rksj.ToUnicode->LookupUnicode(cid), 0x3042u);

  EXPECT_EQ(pdf.LoadCMap("No-Such-CMap", false), DOCDRV::MakeErrCode(DOCDRV::E_FILE_ERROR, 403));
  // The failed load left no entry behind: only the two CMaps loaded before are there.
  EXPECT_EQ(sources.CMaps.size(), 2u);
  EXPECT_EQ(pdf.LoadCMap("", false), DOCDRV::MakeErrCode(DOCDRV::E_VALUE_ERROR, 150));
}

}  // namespace font_source_operations_test
