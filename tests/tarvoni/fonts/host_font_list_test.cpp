// The host font list against the installed Debian fonts, with fontconfig's
// fc-list as the peer for what a folder holds.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "foundation/drv_crc32.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/fonts/pdf_host_font_list.h"
#include "test_requirements.h"
#include "test_build.h"
#include "font_files.h"

namespace host_font_list_test {

using namespace Tarvoni;

namespace {

// Scans installed font folders with CHostFontList and checks what it lists, how it groups and
// chooses faces, and how it enumerates them. The usual order is AddSearchPath, which collects
// pending files, then ScanFiles, which turns them into font records; after that the lists can be
// searched or walked. A list holds family heads, and the further faces of a family hang on the
// Next chain. The helpers flatten these chains, look up a face by PostScript name and ask fc-list
// for the expected result. The last tests build records by hand to check the style rules without
// font files.
const char* kDejaVu = test_fonts::FontFolder("DejaVu Sans:style=Book");
const char* kLiberation = test_fonts::FontFolder("Liberation Sans:style=Regular");
const char* kWqy = test_fonts::FontFolder("WenQuanYi Zen Hei");

bool IsFolder(const char* p) {
  struct stat st;
  return stat(p, &st) == 0 && S_ISDIR(st.st_mode);
}

// A command that cannot be started gives an empty string, so a missing tool shows up as an empty
// result and not as a crash.
std::string RunText(const std::string& cmd) {
  std::string out;
  std::FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof(buf), p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// (file, collection index) -> PostScript name as fc-list reports them.
std::map<std::pair<std::string, int>, std::string> FcList(const std::string& folder) {
  std::map<std::pair<std::string, int>, std::string> fonts;
  // fc-list reports the fonts of the whole system; the loop below keeps those under the folder.
  // Error output is dropped, so without fc-list the map stays empty.
  std::string text = RunText("fc-list -f '%{file}|%{index}|%{postscriptname}\\n' 2>/dev/null");
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    std::size_t a = line.find('|'), b = line.find('|', a + 1);
    if (a == std::string::npos || b == std::string::npos) continue;
    std::string file = line.substr(0, a);
    // Comparing with the slash included keeps out a sibling folder whose name merely starts the
    // same.
    if (file.compare(0, folder.size() + 1, folder + "/") != 0) continue;
    fonts[{file, std::stoi(line.substr(a + 1, b - a - 1))}] = line.substr(b + 1);
  }
  return fonts;
}

// The state starts anew in each call, so the key depends on kind and name alone. The tests pass
// kind 0 the name as written ("DejaVu Sans Bold") and kinds 2 and 3 a lower-case form without
// spaces ("dejavusans").
std::uint32_t Key(std::int32_t kind, const char* name) {
  std::uint32_t state = 0xFFFFFFFFu;
  return DOCDRV::CRC32Str(state, kind, name);
}

// The pointers refer to records owned by the list's unique_ptr chains, so they must not be used
// once the list is cleared or gone.
std::vector<const CHostFont*> AllFonts(const CHostFontFamilies& list) {
  std::vector<const CHostFont*> all;
  for (const auto& head : list.Heads)
    for (const CHostFont* r = head.get(); r; r = r->Next.get()) all.push_back(r);
  return all;
}

// Returns the first match in list order, or null when no face has the name.
const CHostFont* ByPostScriptName(const CHostFontList& fl, std::int32_t kind, const std::string& name) {
  for (const CHostFont* r : AllFonts(fl.List(kind)))
    if (r->PostScriptNameA == name) return r;
  return nullptr;
}

// Keeps just the low byte of each unit, which is enough for the ASCII names compared here. A null
// pointer gives an empty string.
std::string Narrow(const std::uint16_t* w) {
  std::string s;
  while (w && *w) s.push_back(static_cast<char>(*w++));
  return s;
}

} // namespace

TEST(HostFontList, FindsWhatFontconfigFindsInAFolder) {
  for (const char* folder : {kDejaVu, kLiberation, kWqy}) {
    ASSERT_INSTALLED(IsFolder(folder), "the font package") << folder;
    auto expected = FcList(folder);
    ASSERT_INSTALLED(!expected.empty(), "fontconfig (fc-list)") << folder;
    CHostFontList fl;
    fl.AddSearchPath(folder, false);
    fl.ScanFiles();
    std::map<std::pair<std::string, int>, std::string> found;
    for (const CHostFont* r : AllFonts(fl.List(fbtTrueType)))
      found[{r->FilePath, static_cast<int>(r->Index)}] = r->PostScriptNameA;
    // Comparing whole maps catches a face that is missing as well as one too many, and a wrong
    // name or collection index.
    EXPECT_EQ(found, expected) << folder;
    EXPECT_EQ(fl.PendingFileCount(), 0u);
  }
}

TEST(HostFontList, ReadsStyleWeightAndEmbeddingFromOS2) {
  ASSERT_INSTALLED(IsFolder(kDejaVu) && IsFolder(kLiberation),
                   "fonts-dejavu-core or fonts-liberation");
  CHostFontList fl;
  fl.AddSearchPath(kDejaVu, false);
  fl.AddSearchPath(kLiberation, false);
  fl.ScanFiles();
  // A style holds the weight from bit 20 upwards, italic in bit 0 and bold in bit 1: 700u << 20 |
  // 3 is a bold italic of weight 700.
  struct Case {
    const char* ps;
    std::uint32_t style;
  } cases[] = {
      {"DejaVuSans", 400u << 20},
      {"DejaVuSans-Bold", 700u << 20 | 2},
      {"DejaVuSans-Oblique", 400u << 20 | 1},
      {"DejaVuSans-BoldOblique", 700u << 20 | 3},
      {"DejaVuSans-ExtraLight", 200u << 20},
      {"LiberationSerif-BoldItalic", 700u << 20 | 3},
  };
  for (const auto& c : cases) {
    const CHostFont* r = ByPostScriptName(fl, fbtTrueType, c.ps);
    ASSERT_NE(r, nullptr) << c.ps;
    EXPECT_EQ(r->Style, c.style) << c.ps;
    EXPECT_EQ(r->FileType, 0) << c.ps;
    EXPECT_EQ(r->Embedding, 0u) << c.ps;
  }
  // DejaVu Sans covers Latin, Greek and Cyrillic.
  const CHostFont* sans = ByPostScriptName(fl, fbtTrueType, "DejaVuSans");
  // 0x287 sets bits 0 to 2 (Latin), 7 (Greek) and 9 (Cyrillic). Comparing with the mask itself
  // demands all five bits, where a test for nonzero would accept one.
  EXPECT_EQ(sans->UnicodeRange[0] & 0x287u, 0x287u);
  EXPECT_EQ(Narrow(sans->FamilyNames.PrimaryW()), "DejaVu Sans");
  EXPECT_EQ(Narrow(sans->FullNames.PrimaryW()), "DejaVu Sans");
}

TEST(HostFontList, GroupsFacesIntoFamiliesAndChoosesByStyle) {
  ASSERT_INSTALLED(IsFolder(kDejaVu), "fonts-dejavu-core");
  CHostFontList fl;
  fl.AddSearchPath(kDejaVu, false);
  fl.ScanFiles();
  const CHostFontFamilies& list = fl.List(fbtTrueType);
  // The last argument selects the name that is searched: 0 the family, 1 the PostScript name, 2
  // the full name. It has to fit the kind the key was made with.
  CHostFont* head = CHostFontList::FindHostFamily(list, 3, Key(3, "dejavusans"), 0);
  ASSERT_NE(head, nullptr);
  std::set<std::string> members;
  // A family search returns the head of the family, and the chain from there leads to its other
  // faces.
  for (CHostFont* r = head; r; r = r->Next.get()) members.insert(r->PostScriptNameA);
  EXPECT_TRUE(members.count("DejaVuSans-Bold") && members.count("DejaVuSans-BoldOblique") &&
              members.count("DejaVuSans-Oblique") && members.count("DejaVuSans"));
  EXPECT_FALSE(members.count("DejaVuSerif"));

  // No oblique face has weight 500, so the last request takes the oblique of 400 at distance 100
  // before the bold one of 700 at distance 200, and reports an inexact match.
  struct Case {
    std::uint32_t style;
    const char* expected;
    bool inexact;
  } cases[] = {
      {400u << 20, "DejaVuSans", false},
      {700u << 20, "DejaVuSans-Bold", false},
      {700u << 20 | 2, "DejaVuSans-Bold", false},  // the bold request bit does not count
      {700u << 20 | 1, "DejaVuSans-BoldOblique", false},
      {500u << 20 | 1, "DejaVuSans-Oblique", true},
  };
  for (const auto& c : cases) {
    // Starts with the opposite of the expected value, so the check below passes only if the call
    // sets the flag.
    bool inexact = !c.inexact;
    CHostFont* r = CHostFontList::SelectFamilyRecord(head, c.style, StyleWeight(c.style), inexact);
    ASSERT_NE(r, nullptr) << c.expected;
    EXPECT_EQ(r->PostScriptNameA, c.expected);
    EXPECT_EQ(inexact, c.inexact) << c.expected;
  }
  // Full name and PostScript name searches look at every face.
  CHostFont* bold = CHostFontList::FindHostFamily(list, 0, Key(0, "DejaVu Sans Bold"), 2);
  ASSERT_NE(bold, nullptr);
  EXPECT_EQ(bold->PostScriptNameA, "DejaVuSans-Bold");
  CHostFont* mono = CHostFontList::FindHostFamily(list, 2, Key(2, "dejavusansmono-oblique"), 1);
  ASSERT_NE(mono, nullptr);
  EXPECT_EQ(mono->PostScriptNameA, "DejaVuSansMono-Oblique");
  EXPECT_EQ(CHostFontList::FindHostFamily(list, 0, Key(0, "No Such Font"), 0), nullptr);
}

TEST(HostFontList, ReadsEveryMemberOfACollection) {
  const char* ttc = test_fonts::FontFile("WenQuanYi Zen Hei");
  struct stat st;
  ASSERT_INSTALLED(stat(ttc, &st) == 0, "fonts-wqy-zenhei");
  CHostFontList fl;
  fl.AddSearchPath(ttc, false);  // a single file: its kind is found from its content
  fl.ScanFiles();
  auto all = AllFonts(fl.List(fbtTrueType));
  ASSERT_EQ(all.size(), 3u);
  std::set<std::uint32_t> indexes;
  for (const CHostFont* r : all) {
    // Members of a collection have file type 1, while the single-font files tested above have 0.
    EXPECT_EQ(r->FileType, 1);
    // The size is that of the whole collection file, the same for its three members.
    EXPECT_EQ(r->FileSize, static_cast<std::uint32_t>(st.st_size));
    indexes.insert(r->Index);
  }
  EXPECT_EQ(indexes, (std::set<std::uint32_t>{0, 1, 2}));
  // The CJK unified ideographs bit of ulUnicodeRange2.
  const CHostFont* zenhei = ByPostScriptName(fl, fbtTrueType, "WenQuanYiZenHei");
  ASSERT_NE(zenhei, nullptr);
  EXPECT_NE(zenhei->UnicodeRange[1] & (1u << 27), 0u);
  std::uint32_t masks[4] = {0, 1u << 27, 0, 0};
  bool inexact = true;
  // Takes the key from a record already found, so the search does not depend on how the family
  // name is spelled. Keys[0] belongs to kind 0.
  CHostFont* head = CHostFontList::FindHostFamily(fl.List(fbtTrueType), 0, zenhei->FamilyNames[0].Keys[0], 0);
  ASSERT_NE(head, nullptr);
  // Weight and style fit in both calls, so the range mask alone decides: the CJK bit is covered by
  // the family, the Arabic bit in the next call by none of its faces.
  EXPECT_NE(CHostFontList::SelectFamilyRecordForRanges(head, 400u << 20, 400, masks, inexact), nullptr);
  std::uint32_t arabic[4] = {1u << 13, 0, 0, 0};
  EXPECT_EQ(CHostFontList::SelectFamilyRecordForRanges(head, 400u << 20, 400, arabic, inexact), nullptr);
}

TEST(HostFontList, AddingAFolderTwiceScansItOnce) {
  ASSERT_INSTALLED(IsFolder(kLiberation), "fonts-liberation");
  CHostFontList fl;
  fl.AddSearchPath(kLiberation, false);
  std::uint32_t pending = fl.PendingFileCount();
  EXPECT_GT(pending, 0u);
  // The closing slash does not make it a different folder: neither the pending files nor the
  // search paths grow.
  fl.AddSearchPath((std::string(kLiberation) + "/").c_str(), false);
  EXPECT_EQ(fl.PendingFileCount(), pending);
  EXPECT_EQ(fl.SearchPathCount(), 1u);
  fl.ScanFiles();
  std::uint32_t count = fl.FontCount(0x00020103);
  // The folder is still known after its files were scanned, so adding it again brings no second
  // set of records.
  fl.AddSearchPath(kLiberation, false);
  fl.ScanFiles();
  EXPECT_EQ(fl.FontCount(0x00020103), count);
  // Clear forgets the search paths together with the fonts, so the same folder could be added
  // again.
  fl.Clear();
  EXPECT_EQ(fl.FontCount(0x00020103), 0u);
  EXPECT_EQ(fl.SearchPathCount(), 0u);
}

TEST(HostFontList, EnumeratesInSearchOrderAndStops) {
  ASSERT_INSTALLED(IsFolder(kDejaVu), "fonts-dejavu-core");
  CHostFontList fl;
  fl.AddSearchPath(kDejaVu, false);
  fl.ScanFiles();
  std::uint32_t total = 0;
  // Without callback: the fonts of the lists the order names, each list once.
  EXPECT_EQ(fl.EnumHostFonts(nullptr, 0x00000000, nullptr), static_cast<std::int32_t>(fl.List(fbtTrueType).FontCount()));
  total = fl.List(fbtTrueType).FontCount();
  EXPECT_GT(total, 10u);
  // A byte of 4 names no list of host fonts, so an order made of it alone yields nothing.
  EXPECT_EQ(fl.EnumHostFonts(nullptr, 0x04040404, nullptr), 0);
  // Sum per byte: a list named twice counts twice.
  EXPECT_EQ(fl.FontCount(0x00000404), 2 * total);

  struct Seen {
    std::vector<std::string> names;
    std::size_t stopAt;
  } seen{{}, 5};
  // The callback captures nothing, so that it converts to a plain function pointer; its state
  // travels through the data pointer.
  auto proc = [](const void* data, const std::uint16_t* family, const char* ps, std::int32_t) -> std::int32_t {
    auto* s = static_cast<Seen*>(const_cast<void*>(data));
    EXPECT_NE(family, nullptr);
    s->names.push_back(ps);
    return s->names.size() == s->stopAt ? 1 : 0;
  };
  // The callback returns 1 at the fifth name, which ends the walk. The call that stopped it is
  // counted.
  EXPECT_EQ(fl.EnumHostFonts(&seen, 0x00020103, proc), 5);
  seen.names.clear();
  // The callback compares after adding a name, so the size is at least 1 and never equals 0: the
  // walk runs to the end.
  seen.stopAt = 0;
  EXPECT_EQ(fl.EnumHostFonts(&seen, 0x00020103, proc), static_cast<std::int32_t>(total));
  // As many different names as calls means that no face was reported twice.
  EXPECT_EQ(std::set<std::string>(seen.names.begin(), seen.names.end()).size(), total);

  auto procEx = [](const void*, const std::uint16_t*, const char*, std::int32_t, std::int32_t baseType,
                   std::int32_t flags, const void* path) -> std::int32_t {
    EXPECT_EQ(baseType, fbtTrueType);
    EXPECT_EQ(flags, 6);  // DejaVu may be embedded freely; the path is 8-bit
    const std::string folder = std::string(kDejaVu) + "/";
    // Compares just the length of the folder, since the file name follows it in the path.
    EXPECT_EQ(std::strncmp(static_cast<const char*>(path), folder.c_str(), folder.size()), 0);
    return 0;
  };
  EXPECT_EQ(fl.EnumHostFontsEx(nullptr, 0x00020103, procEx), static_cast<std::int32_t>(total));
}

// An enumeration callback may clear the host fonts or add a folder: the
// enumeration walks the fonts it started with (a clear ends it), and the
// changes hold afterwards.
TEST(HostFontList, CallbacksMayClearTheFontsOrAddFolders) {
  ASSERT_INSTALLED(IsFolder(kDejaVu) && IsFolder(kLiberation), "fonts-dejavu-core or fonts-liberation");
  std::int32_t dejaVuCount = 0, liberationCount = 0;
  // Each folder is counted in a CPDF of its own, because AddFontSearchPathA returns the total of
  // the fonts known so far and would otherwise include the other folder.
  for (auto [folder, count] : {std::pair{kDejaVu, &dejaVuCount}, std::pair{kLiberation, &liberationCount}}) {
    CPDF pdf;
    *count = pdf.AddFontSearchPathA(folder, false);
  }
  ASSERT_GT(dejaVuCount, 1);
  ASSERT_GT(liberationCount, 1);
  struct Case {
    const char* what;
    bool clear, add;
    std::int32_t calls;       // of the enumeration whose callback changes the fonts
    std::int32_t fontsAfter;  // enumerated next
  } cases[] = {
      {"clear", true, false, 1, 0},
      {"add a folder", false, true, dejaVuCount, dejaVuCount + liberationCount},
      {"clear, then add a folder", true, true, 1, liberationCount},
  };
  for (const Case& c : cases) {
    // Gives the callback, through its one data pointer, both the engine to change and the change
    // still to be made.
    struct Engine {
      CPDF pdf;
      const Case* change;
    } engine;
    engine.change = &c;
    ASSERT_EQ(engine.pdf.AddFontSearchPathA(kDejaVu, false), dejaVuCount);
    auto proc = [](const void* data, const std::uint16_t*, const char*, std::int32_t) -> std::int32_t {
      auto* e = static_cast<Engine*>(const_cast<void*>(data));
      if (e->change) {
        if (e->change->clear) e->pdf.ClearHostFonts();
        if (e->change->add) e->pdf.AddFontSearchPathA(kLiberation, false);
        // Makes the change happen in the first call only; otherwise each further call would clear
        // or add again and the expected counts would not hold.
        e->change = nullptr;
      }
      return 0;
    };
    // After a clear the result is 1, the call that did the clearing. With a folder added it stays
    // at dejaVuCount, as the new faces are not visited in this walk.
    EXPECT_EQ(engine.pdf.EnumHostFonts(&engine, proc), c.calls) << c.what;
    // A second enumeration without callback shows the changed state: 0 fonts, both folders
    // together, or the added folder alone.
    EXPECT_EQ(engine.pdf.EnumHostFonts(nullptr, nullptr), c.fontsAfter) << c.what;
  }
}

TEST(HostFontList, SysFontInfoWalkVisitsEveryFontOnce) {
  ASSERT_INSTALLED(IsFolder(kDejaVu) && IsFolder(kLiberation),
                   "fonts-dejavu-core or fonts-liberation");
  CHostFontList fl;
  fl.AddSearchPath(kDejaVu, false);
  fl.AddSearchPath(kLiberation, false);
  fl.ScanFiles();
  const std::uint32_t order = 0x00020103;
  // Without a record to fill, handle 0 yields the starting handle. Its high byte is the position
  // in the search order, here 1.
  EXPECT_EQ(fl.GetSysFontInfo(0, order, nullptr), 0x01000000);
  TSysFontInfo info{};
  info.StructSize = sizeof(info);
  std::set<std::string> seen;
  std::int32_t handle = 0;
  std::uint32_t steps = 0;
  // Handle 0 both starts the walk and marks its end, so the test has to follow the call. The step
  // limit ends a walk that would never return to 0.
  do {
    handle = fl.GetSysFontInfo(handle, order, &info);
    ASSERT_GE(handle, 0);
    ASSERT_NE(info.PostScriptNameA, nullptr);
    ASSERT_NE(info.FamilyName, nullptr);
    // insert reports false for a name already seen, so a face visited twice fails here.
    EXPECT_TRUE(seen.insert(info.PostScriptNameA).second) << info.PostScriptNameA;
    // The call leaves StructSize as it was, which lets the same record serve the next step.
    EXPECT_EQ(info.StructSize, sizeof(info));
  } while (handle != 0 && ++steps < 1000);
  EXPECT_EQ(seen.size(), fl.FontCount(order));

  // CHostFontList reports errors by exception, so this turns one into its code; 0 means that
  // nothing was thrown.
  auto code = [&](std::int32_t h, std::uint32_t size) {
    TSysFontInfo rec{};
    rec.StructSize = size;
    try {
      fl.GetSysFontInfo(h, order, &rec);
    } catch (const DOCDRV::CDrvException& e) {
      return e.Code();
    }
    return 0;
  };
  EXPECT_EQ(code(0, sizeof(TSysFontInfo) - 4), DOCDRV::MakeErrCode(DOCDRV::E_SYNTAX_ERROR, 408));
  // The order has four bytes, so position 5 does not exist. The next two handles name position 1
  // but a place beyond its fonts.
  EXPECT_EQ(code(0x05000000, sizeof(TSysFontInfo)), DOCDRV::MakeErrCode(DOCDRV::E_VALUE_ERROR, 140));
  EXPECT_EQ(code(0x0100FFFF, sizeof(TSysFontInfo)), DOCDRV::MakeErrCode(DOCDRV::E_VALUE_ERROR, 140));
  EXPECT_EQ(code(0x01400000, sizeof(TSysFontInfo)), DOCDRV::MakeErrCode(DOCDRV::E_VALUE_ERROR, 140));
  // Position 4 names the standard fonts: nothing to report.
  EXPECT_EQ(code(0x04000000, sizeof(TSysFontInfo)), 0);

  CHostFontList empty;
  TSysFontInfo rec;
  // Fills the record with a pattern, so the null and zero values checked below must have been
  // written by the call.
  std::memset(&rec, 0xAB, sizeof(rec));
  rec.StructSize = sizeof(rec);
  EXPECT_EQ(empty.GetSysFontInfo(0, order, &rec), 0);
  EXPECT_EQ(rec.FamilyName, nullptr);
  EXPECT_EQ(rec.Style, 0u);
}

TEST(HostFontList, SubfoldersAreEnteredOnlyWhenRecursiveAndWithoutExtension) {
  std::string root = std::string(test_build::OutputRoot()) + "/hostfonts-tree";
  // The folders a and b have no dot in their names while c.d has one, which is enough to keep it
  // from being entered.
  std::system(("rm -rf '" + root + "' && mkdir -p '" + root + "/a' '" + root + "/b' '" + root + "/c.d'").c_str());
  ASSERT_INSTALLED(IsFolder(kDejaVu), "fonts-dejavu-core");
  // Two different fonts are stored under names that differ only in case, and a third goes into the
  // folder with the dot.
  std::system(("cp " + std::string(kDejaVu) + "/DejaVuSans.ttf '" + root + "/a/X.TTF'").c_str());
  std::system(("cp " + std::string(kDejaVu) + "/DejaVuSerif.ttf '" + root + "/b/x.ttf'").c_str());
  std::system(("cp " + std::string(kDejaVu) + "/DejaVuSansMono.ttf '" + root + "/c.d/m.ttf'").c_str());
  {
    // The root holds folders but no files, so without recursion nothing is pending.
    CHostFontList fl;
    fl.AddSearchPath(root.c_str(), false);
    EXPECT_EQ(fl.PendingFileCount(), 0u);
  }
  CHostFontList fl;
  fl.AddSearchPath(root.c_str(), true);
  // x.ttf and X.TTF share a name: only the first found is read; c.d is not entered.
  EXPECT_EQ(fl.PendingFileCount(), 1u);
  fl.ScanFiles();
  EXPECT_EQ(fl.List(fbtTrueType).FontCount(), 1u);
}

TEST(HostFontList, NoFolderMeansNoSystemFontFile) {
  // The path starts with a character in it, so the check below shows that the call empties it when
  // nothing is found.
  std::uint16_t path[8] = {'x', 0};
  EXPECT_EQ(CHostFontList::FindSystemFontFile(1, "arial.ttf", path), 0u);
  EXPECT_EQ(path[0], 0);
}

// Records made by hand for the style rules.
TEST(HostFontMatching, RecordStyleRules) {
  // The weight is passed apart from the style but repeats its upper bits. Two rows in numbers: for
  // 0x300 against 0x500 the differing bits are 0x600, which include 0x200, so the match is
  // accepted as inexact. A record of 500 for a request of 300 fails, because 500 - 100 = 400 is
  // above 300 and 300 is outside 301..599.
  struct Case {
    std::uint32_t record, style, weight;
    bool ok, inexact;
  } cases[] = {
      {400u << 20, 400u << 20, 400, true, false},
      {700u << 20, 700u << 20 | 2, 700, true, false},    // bold request bit ignored
      {400u << 20 | 0x300, 400u << 20 | 0x500, 400, true, true},  // 0x200 differs: not exact
      {500u << 20, 400u << 20, 400, true, true},         // 500 - 100 <= 400
      {500u << 20 | 2, 350u << 20, 350, true, true},     // both within 301..599
      {600u << 20, 400u << 20, 400, true, true},         // no bold bit, request above 300
      {700u << 20 | 2, 400u << 20, 400, false, true},
      {500u << 20, 300u << 20, 300, false, true},
      {400u << 20 | 1, 400u << 20, 400, false, true},    // italic record for an upright request
      {400u << 20, 400u << 20 | 1, 400, true, true},     // upright record for an italic request
  };
  for (const auto& c : cases) {
    CHostFont r;
    r.Style = c.record;
    // Set to the opposite first, so a call that leaves the flag untouched fails the check.
    bool inexact = !c.inexact;
    EXPECT_EQ(CHostFontList::RecordStyleOK(r, c.style, c.weight, inexact), c.ok) << std::hex << c.record << " " << c.style;
    EXPECT_EQ(inexact, c.inexact) << std::hex << c.record << " " << c.style;
  }
}

TEST(HostFontMatching, FamilyRecordPrefersItalicAgreementThenWeight) {
  auto make = [](std::uint32_t style) {
    auto r = std::make_unique<CHostFont>();
    r->Style = style;
    return r;
  };
  // Upright 400 and italic 700 with the bold bit: an italic 400 request gets
  // the upright face (the italic one is too heavy).
  auto head = make(400u << 20);
  // The chain owns its records: Next takes over the new face, and assigning another one below
  // destroys it.
  head->Next = make(700u << 20 | 3);
  bool inexact = false;
  // 700 - 100 is above 400 and the bold bit is set, so the italic face is refused before italic
  // agreement can count.
  EXPECT_EQ(CHostFontList::SelectFamilyRecord(head.get(), 400u << 20 | 1, 400, inexact), head.get());
  EXPECT_TRUE(inexact);
  // Upright 400 and italic 600 without the bold bit: italic agreement wins.
  head->Next = make(600u << 20 | 1);
  // Without the bold bit the italic 600 is acceptable for 400. It then wins although the upright
  // face matches the weight exactly.
  EXPECT_EQ(CHostFontList::SelectFamilyRecord(head.get(), 400u << 20 | 1, 400, inexact), head->Next.get());
  // Equal distances keep the earlier face.
  auto h2 = make(300u << 20);
  h2->Next = make(500u << 20);
  // Both faces are 100 away from 400, so a later face has to be strictly nearer to replace the one
  // already chosen.
  EXPECT_EQ(CHostFontList::SelectFamilyRecord(h2.get(), 400u << 20, 400, inexact), h2.get());
}

}  // namespace host_font_list_test
