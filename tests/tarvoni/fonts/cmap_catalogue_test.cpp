// The CMap file catalogue over poppler-data's CMap folders and over small
// CMap files written by the tests.
#include <gtest/gtest.h>

#include <ftw.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "font/drv_cmap_parser.h"
#include "tarvoni/fonts/pdf_cmap_catalogue.h"
#include "test_requirements.h"
#include "test_build.h"

namespace cmap_catalogue_test {

using namespace Tarvoni;

namespace {

// Two tests read this folder, and both check it with IsFolder before use. The others write their
// own small files, so their expected counts don't depend on what is installed.
const char* kPopplerCMaps = "/usr/share/poppler/cMap";

// stat follows symbolic links, so a link to a folder counts as a folder. A path that doesn't exist
// gives false.
bool IsFolder(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The number of files below a folder, without extension, that start with
// the CMap resource keyword; counted independently of the catalogue.
std::uint32_t g_CMapFiles = 0;
// Callback of nftw, which has no argument for user data, so the count goes through g_CMapFiles. A
// return value of 0 lets the walk go on, and a file that can't be opened is therefore left out
// without ending the walk.
int CountOne(const char* path, const struct stat* st, int type, struct FTW* ftw) {
  // ftw->base is the offset of the last path component, so a dot in a folder name doesn't exclude
  // the files below it.
  if (type != FTW_F || !S_ISREG(st->st_mode) || std::strchr(path + ftw->base, '.')) return 0;
  // One byte more than is read, and zeroed, so the text stays terminated.
  char head[30] = {};
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return 0;
  std::size_t n = std::fread(head, 1, 29, f);
  std::fclose(f);
  // The keyword has 28 characters and the byte after it must be a line end or a space. A file
  // starting with Resource-CMapX is not counted, nor is one that ends right after the keyword.
  if (n >= 29 && std::strncmp(head, "%!PS-Adobe-3.0 Resource-CMap", 28) == 0 &&
      (head[28] == '\n' || head[28] == '\r' || head[28] == ' '))
    ++g_CMapFiles;
  return 0;
}
std::uint32_t CountCMapFiles(const std::string& root) {
  g_CMapFiles = 0;
  // FTW_PHYS reports symbolic links as links and doesn't follow them, so a linked file is not
  // counted a second time. At most 16 folders are held open at once.
  nftw(root.c_str(), CountOne, 16, FTW_PHYS);
  return g_CMapFiles;
}

// Returns void because ASSERT_NE leaves the function without a value. With withSystemInfo false
// the file has a valid header line but no CIDSystemInfo.
void WriteCMap(const std::string& path, const char* name, const char* ordering, int supplement,
               bool withSystemInfo = true) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  // Each %%%% in the format puts %% into the file. The title is made of name, ordering and
  // supplement, as in "Good-H Test Demo 1", which a later test reads back.
  std::fprintf(f, "%%!PS-Adobe-3.0 Resource-CMap\n%%%%BeginResource: CMap (%s)\n%%%%Title: (%s Test %s %d)\n"
                  "%%%%EndComments\n/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n",
               name, name, ordering, supplement);
  if (withSystemInfo)
    std::fprintf(f, "/CIDSystemInfo 3 dict dup begin\n/Registry (Test) def\n/Ordering (%s) def\n/Supplement %d def\nend def\n",
                 ordering, supplement);
  // The first CID follows from the supplement: supplement 4 maps code 20 to CID 401, supplement 6
  // to 601.
  std::fprintf(f, "/CMapName /%s def\n/CMapType 1 def\n1 begincodespacerange\n<00> <FF>\nendcodespacerange\n"
                  "1 begincidrange\n<20> <7E> %d\nendcidrange\nendcmap\nCMapName currentdict /CMap defineresource pop\n"
                  "end\nend\n%%%%EndResource\n%%%%EOF\n",
               name, supplement * 100 + 1);
  std::fclose(f);
}

// Empties the folder first, since files left by an earlier run would change the counts the tests
// expect. The path goes to the shell in single quotes and so must not contain one itself.
std::string Fresh(const char* name) {
  std::string dir = std::string(test_build::OutputRoot()) + "/" + name;
  std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str());
  return dir;
}

} // namespace

TEST(CMapCatalogue, CataloguesEveryCMapFileOfPopplerData) {
  ASSERT_INSTALLED(IsFolder(kPopplerCMaps), "poppler-data");
  CCMapFileList cat;
  cat.SetCMapDir(kPopplerCMaps, lcmDefault);
  std::uint32_t top = cat.Count();
  // The same folder is scanned a second time, now with its subfolders. The count must still equal
  // the number of files, so the entries found by the first scan may not be added twice.
  cat.SetCMapDir(kPopplerCMaps, lcmRecursive);
  // poppler-data keeps each CMap name once, so every file is an entry.
  EXPECT_EQ(cat.Count(), CountCMapFiles(kPopplerCMaps));
  // Guards the comparison above, which would also hold if both counts were zero.
  EXPECT_GT(cat.Count(), 200u);
  EXPECT_LT(top, 10u);

  // The key is built from a lower-case name and still finds UniJIS-UTF16-H, so lookup ignores
  // case, while the entry keeps the spelling of the file.
  const TCMapFileEntry* e = cat.Find(DRV_FONT::CMapNameKey("unijis-utf16-h"));
  ASSERT_NE(e, nullptr);
  EXPECT_STREQ(e->Header.CMapName, "UniJIS-UTF16-H");
  EXPECT_STREQ(e->Header.Registry, "Adobe");
  EXPECT_STREQ(e->Header.Ordering, "Japan1");
  EXPECT_GE(e->Header.Supplement, 6);
  EXPECT_STREQ(e->FileName(), "UniJIS-UTF16-H");
  EXPECT_EQ(e->Header.WMode, 0);
  const TCMapFileEntry* v = cat.Find(DRV_FONT::CMapNameKey("UniGB-UTF16-V"));
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->Header.WMode, 1);
  EXPECT_STREQ(v->Header.UseCMapName, "UniGB-UTF16-H");

  // A full load finds the usecmap parent through the catalogue.
  DRV_FONT::CCMapParser cmap;
  ASSERT_EQ(cat.LoadCMapByName(cmap, "UniGB-UTF16-V", false), 0);
  std::uint32_t cid = 0;
  const std::uint8_t zhong[2] = {0x4E, 0x2D};  // U+4E2D
  // The result is the number of bytes used, here both. CID 0 stands for a missing glyph, so a
  // nonzero CID shows that the code was mapped.
  EXPECT_EQ(cmap.DecodeCode(zhong, 2, cid), 2u);
  EXPECT_NE(cid, 0u);
  DRV_FONT::CCMapParser missing;
  EXPECT_EQ(cat.LoadCMapByName(missing, "No-Such-CMap", false), DOCDRV::MakeErrCode(DOCDRV::E_FILE_ERROR, 403));
}

// The host program names the CMap folders: a CMap installed on the system
// is not found while its folder is not registered, even where one of the
// folders that are registered holds other CMaps.
TEST(CMapCatalogue, FindsOnlyCMapsOfRegisteredFolders) {
  ASSERT_INSTALLED(IsFolder(kPopplerCMaps), "poppler-data");
  std::string dir = Fresh("cmapcat-own");
  WriteCMap(dir + "/Own-H", "Own-H", "Demo", 1);
  const std::int32_t notFound = DOCDRV::MakeErrCode(DOCDRV::E_FILE_ERROR, 403);
  CCMapFileList cat;
  DRV_FONT::CCMapParser none;
  EXPECT_EQ(cat.LoadCMapByName(none, "UniGB-UTF16-H", false), notFound) << "no folder registered";
  // Registering a folder adds to the catalogue, so the folder with Own-H comes first and poppler's
  // folder is added later to the same object.
  cat.SetCMapDir(dir.c_str(), lcmDefault);
  EXPECT_NE(cat.Find(DRV_FONT::CMapNameKey("Own-H")), nullptr);
  EXPECT_EQ(cat.Find(DRV_FONT::CMapNameKey("UniGB-UTF16-H")), nullptr) << "a folder without it registered";
  cat.SetCMapDir(kPopplerCMaps, lcmRecursive);
  DRV_FONT::CCMapParser found;
  EXPECT_EQ(cat.LoadCMapByName(found, "UniGB-UTF16-H", false), 0) << "its folder registered";
}

TEST(CMapCatalogue, KeepsTheHighestSupplementOfOneCollection) {
  std::string dir = Fresh("cmapcat-supplement");
  std::system(("mkdir -p '" + dir + "/a' '" + dir + "/b' '" + dir + "/c'").c_str());
  WriteCMap(dir + "/a/Test-H", "Test-H", "Demo", 4);
  WriteCMap(dir + "/b/Test-H", "Test-H", "Demo", 6);
  WriteCMap(dir + "/c/Test-H", "Test-H", "Other", 9);  // another collection: the first found stays
  // Both orders are tried: with a first, supplement 6 must replace 4; with b first, 4 must not
  // replace 6. The file in c never wins although its supplement is 9, because its ordering
  // differs.
  for (const char* first : {"a", "b"}) {
    CCMapFileList cat;
    cat.SetCMapDir((dir + "/" + first).c_str(), lcmDefault);
    cat.SetCMapDir((dir + "/" + (first[0] == 'a' ? "b" : "a")).c_str(), lcmDefault);
    cat.SetCMapDir((dir + "/c").c_str(), lcmDefault);
    ASSERT_EQ(cat.Count(), 1u);
    EXPECT_EQ(cat.Entry(0).Header.Supplement, 6);
    // The path must change together with the header, or a later load would open the file with
    // supplement 4.
    EXPECT_EQ(cat.Entry(0).FilePath, dir + "/b/Test-H");
  }
}

TEST(CMapCatalogue, SkipsFilesWithExtensionOrWithoutSystemInfoOrHeader) {
  std::string dir = Fresh("cmapcat-skip");
  WriteCMap(dir + "/Good-H", "Good-H", "Demo", 1);
  WriteCMap(dir + "/Dotted-H.txt", "Dotted-H", "Demo", 1);
  WriteCMap(dir + "/NoInfo-H", "NoInfo-H", "Demo", 1, false);
  std::FILE* f = std::fopen((dir + "/NotACMap").c_str(), "wb");
  std::fputs("%!PS-Adobe-3.0 Resource-CMapX\n", f);
  std::fclose(f);
  f = std::fopen((dir + "/Empty").c_str(), "wb");
  std::fclose(f);
  CCMapFileList cat;
  cat.SetCMapDir(dir.c_str(), lcmDefault);
  // Five files lie in the folder and one is accepted. The rejected ones have an extension, no
  // CIDSystemInfo, a wrong character after the keyword, or no content.
  ASSERT_EQ(cat.Count(), 1u);
  EXPECT_STREQ(cat.Entry(0).Header.CMapName, "Good-H");
  EXPECT_STREQ(cat.Entry(0).Header.Title, "Good-H Test Demo 1");
}

TEST(CMapCatalogue, DelayedFoldersAreScannedOnFirstNeedAndRememberedOnce) {
  std::string dir = Fresh("cmapcat-delayed");
  std::system(("mkdir -p '" + dir + "/sub'").c_str());
  WriteCMap(dir + "/sub/Deep-H", "Deep-H", "Demo", 2);
  CCMapFileList cat;
  cat.SetCMapDir(dir.c_str(), lcmDelayed | lcmRecursive);
  // Registering the folder again without lcmRecursive neither adds a second pending entry nor
  // drops the recursion: Deep-H in the subfolder is still found below.
  cat.SetCMapDir(dir.c_str(), lcmDelayed);
  // Count doesn't start the pending scan; Find does, and leaves nothing pending.
  EXPECT_EQ(cat.Count(), 0u);
  EXPECT_EQ(cat.PendingCount(), 1u);
  ASSERT_NE(cat.Find(DRV_FONT::CMapNameKey("deep-h")), nullptr);
  EXPECT_EQ(cat.PendingCount(), 0u);
  EXPECT_EQ(cat.Count(), 1u);
  // Not recursive: the subfolder is not entered.
  CCMapFileList flat;
  flat.SetCMapDir(dir.c_str(), lcmDefault);
  EXPECT_EQ(flat.Count(), 0u);
}

}  // namespace cmap_catalogue_test
