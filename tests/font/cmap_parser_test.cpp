/*
 * Feeds CMap programs to CCMapParser and checks the lookups, error codes and ToUnicode text that
 * come out. Small programs are built as strings: Program wraps a body in a fixed header and
 * trailer, Parse runs it through a memory stream, and ParseError turns a thrown CDrvException into
 * its code. Predefined CMaps are read from the poppler-data folder through ParseFile, with
 * FolderCatalogue resolving the parents that usecmap names. A parser object is filled by one
 * ParseCMap call and then queried, so a test that needs a second program uses a fresh parser or
 * ParseOver.
 */
#include <gtest/gtest.h>

#include <dirent.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "font/drv_cmap.h"
#include "font/drv_cmap_parser.h"
#include "font/drv_font_output.h"
#include "font/drv_font_stream.h"
#include "font_test_util.h"
#include "test_requirements.h"
#include "test_build.h"

namespace cmap_parser_test {

namespace {

using namespace DRV_FONT;

// Parses a CMap program held in a string.
std::unique_ptr<CCMapParser> Parse(const std::string& text, ICMapCatalogue* cat = nullptr) {
  auto cm = std::make_unique<CCMapParser>();
  // The stream is local and ends with this call, while the parser is returned. The lookups made by
  // the tests therefore run on what the parser has kept, not on the stream.
  CFontStream s;
  s.AttachBuffer(reinterpret_cast<const std::uint8_t*>(text.data()), static_cast<std::uint32_t>(text.size()));
  cm->ParseCMap(cat, s, false, false);
  return cm;
}

// Gives 0 when the program parses, so a case that expects an error code also fails if the
// malformed text is accepted. Exceptions of other types pass through and fail the calling test.
std::int32_t ParseError(const std::string& text) {
  try {
    Parse(text);
  } catch (const DOCDRV::CDrvException& e) {
    return e.Code();
  }
  return 0;
}

// Leaves begincmap open; kTail closes it with endcmap. A body placed between them needs only its
// codespace and mapping blocks, each line ended by a newline so that it does not run into the next
// token.
const char kHead[] =
    "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
    "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
    "/CMapName /Test-UCS def\n/CMapType 2 def\n";
const char kTail[] = "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";

std::string Program(const std::string& body) { return std::string(kHead) + body + kTail; }

TEST(CMapParser, ReadsAToUnicodeCMap) {
  auto cm = Parse(Program(
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n"
      "2 beginbfchar\n<0003> <0020>\n<0024> <00410301>\nendbfchar\n"
      "1 beginbfrange\n<0010> <0019> <0030>\nendbfrange\n"
      "1 beginbfrange\n<0040> <0042> [<0061> <0062> <0063>]\nendbfrange\n"));
  EXPECT_TRUE(cm->IsLoaded());
  EXPECT_STREQ(cm->GetCMapName(), "Test-UCS");
  EXPECT_STREQ(cm->GetRegistry(), "Adobe");
  EXPECT_STREQ(cm->GetOrdering(), "UCS");
  EXPECT_EQ(cm->GetSupplement(), 0);
  EXPECT_FALSE(cm->HasSyntaxWarnings());
  EXPECT_EQ(cm->GetMinCodeLength(), 2u);
  EXPECT_EQ(cm->GetMaxCodeLength(), 2u);
  // The three lookups cover the three ways to give a destination: a single bfchar, a range with a
  // start value (0x15 is 5 past 0x10, so 0x30 + 5 = 0x35), and a range with an array (0x41 is the
  // second code, so the second item, 0x62).
  EXPECT_EQ(cm->LookupUnicode(0x0003), 0x20u);
  EXPECT_EQ(cm->LookupUnicode(0x0015), 0x35u);
  EXPECT_EQ(cm->LookupUnicode(0x0041), 0x62u);
  std::uint16_t units[32];
  EXPECT_EQ(cm->LookupUnicodeStr(0x24, units), 2u);
  EXPECT_EQ(units[0], 0x41);
  EXPECT_EQ(units[1], 0x301);
  // The space code is found backwards, from the destination: <0003> maps to U+0020. A code without
  // a mapping, such as 0x99 below, gives 0 rather than an error.
  EXPECT_EQ(cm->FindSpaceCode(), 3);
  EXPECT_EQ(cm->LookupUnicode(0x0099), 0u);
}

TEST(CMapParser, HeaderLineIsOptionalAndASecondParseReadsNothing) {
  const std::string body = "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n1 begincidrange\n<20> <7E> 1\nendcidrange\n";
  auto with = Parse("%!PS-Adobe-3.0 Resource-CMap\n" + Program(body));
  auto without = Parse(Program(body));
  // 0x41 is 33 past the range start 0x20, and the range starts at CID 1, so the CID is 34.
  EXPECT_EQ(with->CodeToCID(0x41), 34u);
  EXPECT_EQ(without->CodeToCID(0x41), 34u);
  CFontStream s;
  // This program maps 0x41 to 7. The CID still being 34 after the second ParseCMap shows that a
  // loaded parser keeps its first tables.
  const std::string other = Program("1 begincodespacerange\n<00> <FF>\nendcodespacerange\n1 begincidchar\n<41> 7\nendcidchar\n");
  s.AttachBuffer(reinterpret_cast<const std::uint8_t*>(other.data()), static_cast<std::uint32_t>(other.size()));
  with->ParseCMap(nullptr, s, false, false);
  EXPECT_EQ(with->CodeToCID(0x41), 34u);
}

// The block announces 3 entries and holds 5; reading goes on to endcidrange. The five neighbouring
// entries also have consecutive CIDs, yet they are stored as five and not merged into one.
TEST(CMapParser, AnnouncedCountDoesNotLimitEntries) {
  auto cm = Parse(Program(
      "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n"
      "3 begincidrange\n<00> <00> 1\n<01> <01> 2\n<02> <02> 3\n<03> <03> 4\n<04> <04> 5\nendcidrange\n"));
  EXPECT_EQ(cm->CodeToCID(4), 5u);
  EXPECT_EQ(cm->Range(0).Entries.Count, 5u);
}

TEST(CMapParser, MalformedProgramsFail) {
  const std::string cs = "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  // Each program has one defect. 65536 is one past the largest 16-bit CID. The unterminated code
  // stands after the complete program, so its failure also shows that text behind endcmap is still
  // parsed; the same program without that text loads, with warnings.
  struct Case {
    const char* what;
    std::string text;
    std::int32_t code;
  } cases[] = {
      {"CID above 65535", Program(cs + "1 begincidchar\n<8140> 65536\nendcidchar\n"), E_ERR_LOADING_CMAP},
      {"destination of 65 digits", Program(cs + "1 beginbfchar\n<0001> <" + std::string(65, '1') + ">\nendbfchar\n"),
       E_ERR_LOADING_CMAP},
      {"mapping before codespace", Program("1 begincidchar\n<41> 5\nendcidchar\n"), E_ERR_LOADING_CMAP},
      {"code lengths differ", Program("1 begincodespacerange\n<00> <FFFF>\nendcodespacerange\n"), E_ERR_LOADING_CMAP},
      {"one-digit code", Program(cs + "1 beginbfchar\n<1> <0041>\nendbfchar\n"), E_ERR_LOADING_CMAP},
      {"unterminated code", Program(cs) + "1 beginbfchar\n<0001", E_ERR_LOADING_CMAP},
      {"unterminated string", "/Registry (Adobe", E_ERR_LOADING_CMAP},
      {"rearrangedfont", "beginrearrangedfont", E_REARRANGEDFONT_IN_CMAP},
      {"usematrix", "beginusematrix", E_USEMATRIX_IN_CMAP},
      {"usecmap without catalogue", "/Parent usecmap", E_BASE_CMAP_NOT_FOUND},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseError(c.text), c.code) << c.what;
}

// Digits are grouped in fours from a value's start, but a short value keeps its numeric size: <41>
// is 0x41, not 0x4100. Eight digits give two units, here the surrogate pair of U+1F600, which is
// stored as it stands and not joined.
TEST(CMapParser, DestinationDigitsMakeSixteenBitValues) {
  auto cm = Parse(Program("1 begincodespacerange\n<00> <FF>\nendcodespacerange\n"
                          "2 beginbfchar\n<01> <41>\n<02> <D83DDE00>\nendbfchar\n"));
  EXPECT_EQ(cm->LookupUnicode(1), 0x41u);
  std::uint16_t u[32];
  ASSERT_EQ(cm->LookupUnicodeStr(2, u), 2u);
  EXPECT_EQ(u[0], 0xD83D);
  EXPECT_EQ(u[1], 0xDE00);
}

// 0x100 lies above the declared end 0x7E. Its mapping is kept and HasAddedCodeSpace records that
// the codespace was extended, while 0x41, inside the declared range, is found as usual.
TEST(CMapParser, EntriesOutsideTheCodespaceWidenOrAddRanges) {
  auto cm = Parse(Program("1 begincodespacerange\n<0020> <007E>\nendcodespacerange\n"
                          "2 beginbfchar\n<0041> <0041>\n<0100> <0100>\nendbfchar\n"));
  EXPECT_TRUE(cm->HasAddedCodeSpace());
  EXPECT_EQ(cm->LookupUnicode(0x100), 0x100u);
  EXPECT_EQ(cm->LookupUnicode(0x41), 0x41u);
}

// The two-byte range is declared but nothing is mapped in it, so it does not count towards the
// code lengths: both fall back to 1, not 2, and a warning is set.
TEST(CMapParser, RangesWithoutEntriesAreDropped) {
  auto cm = Parse(Program("1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n"));
  EXPECT_EQ(cm->RangeCount(), 0u);
  EXPECT_EQ(cm->GetMinCodeLength(), 1u);
  EXPECT_EQ(cm->GetMaxCodeLength(), 1u);
  EXPECT_TRUE(cm->HasSyntaxWarnings());
}

TEST(CMapParser, MissingOrderingBecomesIdentity) {
  auto cm = Parse(
      "/CIDSystemInfo 3 dict dup begin /Registry (Adobe) def /Supplement 0 def end def\n"
      "/CMapName /X def begincmap 1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
      "1 begincidrange <0000> <00FF> 0 endcidrange endcmap");
  EXPECT_STREQ(cm->GetOrdering(), "Identity");
  EXPECT_TRUE(cm->HasSyntaxWarnings());
  EXPECT_TRUE(cm->IsIdentity());
}

// The name is a number token instead of a /Name; its digits become the name string.
TEST(CMapParser, NumericCMapNameIsTakenWithAWarning) {
  auto cm = Parse("/CMapName 12 def begincmap 1 begincodespacerange <00> <FF> endcodespacerange "
                  "1 begincidchar <41> 3 endcidchar endcmap");
  EXPECT_STREQ(cm->GetCMapName(), "12");
  EXPECT_TRUE(cm->HasSyntaxWarnings());
}

TEST(CMapParser, OverrideModeSplitsExistingRanges) {
  auto cm = Parse(Program("1 begincodespacerange\n<00> <FF>\nendcodespacerange\n"
                          "1 begincidrange\n<00> <0F> 100\nendcidrange\n"));
  // The text has no codespace block, since ParseOver works on the ranges already loaded. Code 05
  // is cut out of 00-0F, and the pieces on both sides keep their offsets from the old start: 04
  // gives 100 + 4 and 06 gives 100 + 6. The new range 00-03 then replaces the front, so 02 gives
  // 50 + 2.
  const std::string over = "1 begincidchar\n<05> 7\nendcidchar\n1 begincidrange\n<00> <03> 50\nendcidrange\n";
  CFontStream s;
  s.AttachBuffer(reinterpret_cast<const std::uint8_t*>(over.data()), static_cast<std::uint32_t>(over.size()));
  cm->ParseOver(nullptr, s);
  EXPECT_EQ(cm->CodeToCID(0x05), 7u);
  EXPECT_EQ(cm->CodeToCID(0x04), 104u);
  EXPECT_EQ(cm->CodeToCID(0x06), 106u);
  EXPECT_EQ(cm->CodeToCID(0x0F), 115u);
  EXPECT_EQ(cm->CodeToCID(0x02), 52u);
}

// Forcing vertical text is a word of its own: the writing mode the program
// states stays as parsed, horizontal or vertical.
TEST(CMapParser, ForcedVerticalLeavesTheParsedWritingMode) {
  // Mode 0 catches a SetVertical that overwrites the parsed mode, which mode 1 would hide. Mode 1
  // shows that a program stating vertical writing does not by itself set the forced flag.
  for (const char* mode : {"0", "1"}) {
    SCOPED_TRACE(mode);
    auto cm = Parse(Program(std::string("/WMode ") + mode + " def\n1 begincodespacerange\n<00> <FF>\nendcodespacerange\n"));
    EXPECT_EQ(cm->GetForcedVertical(), 0);
    cm->SetVertical();
    EXPECT_EQ(cm->GetForcedVertical(), 1);
    EXPECT_EQ(cm->GetWMode(), mode[0] - '0');
  }
}

TEST(CMapParser, UCS2NameOfTheCollection) {
  auto cm = Parse("/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 6 >> def /CMapName /A def");
  char buf[128];
  ASSERT_TRUE(cm->GetUCS2CMapName(buf));
  EXPECT_STREQ(buf, "Adobe-Japan1-UCS2");
  // The name would be 61 + 1 + 61 + 5 = 128 characters ("-" between the parts, "-UCS2" behind),
  // which leaves no room for the terminating zero in a 128-byte buffer. The call must then report
  // false.
  auto longName = Parse("/CIDSystemInfo << /Registry (" + std::string(61, 'R') + ") /Ordering (" +
                        std::string(61, 'O') + ") /Supplement 0 >> def");
  EXPECT_FALSE(longName->GetUCS2CMapName(buf));
}

TEST(CMapLookups, MixedCodeLengthsDecodeByRange) {
  auto cm = Parse(Program("2 begincodespacerange\n<00> <80>\n<8140> <9FFC>\nendcodespacerange\n"
                          "1 begincidrange\n<20> <7E> 1\nendcidrange\n1 begincidrange\n<8140> <817E> 633\nendcidrange\n"));
  const std::uint8_t text[] = {0x41, 0x81, 0x41, 0x20};
  std::uint32_t cid = 0;
  // The return value is the number of bytes used, which a caller adds to its position. 0x41 falls
  // in the one-byte range and gives 0x41 - 0x20 + 1 = 34; 0x81 leads a two-byte code, and 0x8141
  // gives 633 + 1 = 634.
  EXPECT_EQ(cm->DecodeCode(text, 4, cid), 1u);
  EXPECT_EQ(cid, 34u);
  EXPECT_EQ(cm->DecodeCode(text + 1, 3, cid), 2u);
  EXPECT_EQ(cid, 634u);
  EXPECT_EQ(cm->DecodeCode(text + 1, 1, cid), 1u);  // lead byte at the end
  EXPECT_EQ(cid, 0u);
}

TEST(CMapLookups, TwoByteCodesAndUnits) {
  auto two = Parse(Program("1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n"
                           "1 begincidrange\n<0000> <00FF> 0\nendcidrange\n"));
  const std::uint8_t one[] = {0x12};
  // Starts at a value no lookup here yields, so the 0 below proves that the CID was written. A
  // lone byte of a two-byte code still counts as one byte used, which keeps a decoding loop
  // moving.
  std::uint32_t cid = 99;
  EXPECT_EQ(two->DecodeCode(one, 1, cid), 1u);
  EXPECT_EQ(cid, 0u);
  auto single = Parse(Program("1 begincodespacerange\n<00> <FF>\nendcodespacerange\n"
                              "1 begincidrange\n<00> <FF> 0\nendcidrange\n"));
  // A 16-bit unit does not match a CMap of one-byte codes: the unit is consumed and the CID is 0,
  // although the byte code 0x41 would map to 0x41.
  const std::uint16_t units[] = {0x41};
  EXPECT_EQ(single->DecodeCodeW(units, 1, cid), 1u);
  EXPECT_EQ(cid, 0u);
}

TEST(CMapLookups, TextToUnicodeKeepsWidthsOfUnmappedCIDs) {
  auto enc = Parse(Program("1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n"
                           "1 begincidrange\n<0000> <FFFF> 0\nendcidrange\n"));
  auto uni = Parse(Program("1 begincodespacerange\n<0000> <00FF>\nendcodespacerange\n"
                           "1 beginbfrange\n<0001> <0003> <0041>\nendbfrange\n"));
  // enc turns the codes into CIDs 1 and 0x500. CID 1 maps to 0x41 and has width 500. CID 0x500 has
  // no Unicode value and lies past the four widths, so it yields U+FFFD and the default width
  // 1000, for a total of 1500.
  const std::uint8_t text[] = {0x00, 0x01, 0x05, 0x00};
  const float widths[] = {0, 500, 600, 700};
  TUnicodeArray out;
  float width = 0;
  EXPECT_EQ(uni->TextToUnicode(text, 4, *enc, out, width, widths, 4, 1000.0f, 0.0f), 2);
  ASSERT_EQ(out.Count, 2u);
  EXPECT_EQ(out.Items[0], 0x41);
  EXPECT_EQ(out.Items[1], 0xFFFD);
  EXPECT_FLOAT_EQ(width, 1500.0f);
}

TEST(ToUnicodeWriter, WritesBlocksOfAHundredThatParseBack) {
  std::string body = "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n250 beginbfchar\n";
  char line[64];
  for (int i = 249; i >= 0; --i) {  // written in descending order, read back ascending
    std::snprintf(line, sizeof(line), "<%04X> <%04X>\n", i + 1, 0x4E00 + i);
    body += line;
  }
  body += "endbfchar\n";
  auto cm = Parse(Program(body));
  CFontOutput out;
  cm->WriteToUnicodeCMap(out);
  std::string text(reinterpret_cast<const char*>(out.Data()), out.Size());
  EXPECT_NE(text.find("100 beginbfchar\n<0001><4E00>\n"), std::string::npos);
  EXPECT_NE(text.find("50 beginbfchar\n"), std::string::npos);
  const std::string tail = "defineresource pop end end";
  // Needed before the substr below: the sizes are unsigned, so a shorter text would wrap the start
  // position around and substr would throw.
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  auto back = Parse(text);
  EXPECT_FALSE(back->HasSyntaxWarnings());
  for (std::uint32_t c = 1; c <= 250; ++c) EXPECT_EQ(back->LookupUnicode(c), 0x4E00u + c - 1) << c;
}

TEST(ToUnicodeWriter, MultiUnitRangeDestinationStaysTogether) {
  auto cm = Parse(Program("1 begincodespacerange\n<00> <FF>\nendcodespacerange\n"
                          "2 beginbfrange\n<01> <01> <00660069>\n<10> <12> <0041>\nendbfrange\n"));
  CFontOutput out;
  cm->WriteToUnicodeCMap(out);
  std::string text(reinterpret_cast<const char*>(out.Data()), out.Size());
  // The two-unit destination is written as one eight-digit string, and the range of three codes
  // stays one entry. Codes are written with two digits because the codespace has one-byte codes.
  EXPECT_NE(text.find("2 beginbfrange\n<01><01><00660069>\n<10><12><0041>\n"), std::string::npos) << text;
  CIdentityCMap2 identity;
  EXPECT_THROW(identity.WriteToUnicodeCMap(out), DOCDRV::CDrvException);
}

// A catalogue over the CMap files of one folder tree, keyed by file name.
class FolderCatalogue : public ICMapCatalogue {
 public:
  explicit FolderCatalogue(const std::string& root) { Scan(root); }
  const char* FindCMapFile(std::uint32_t key) override {
    // The pointer returned below belongs to a string in m_Files. It stays valid as long as the
    // catalogue lives, because the map is filled in the constructor and not changed afterwards.
    auto it = m_Files.find(key);
    return it == m_Files.end() ? nullptr : it->second.c_str();
  }
  // Every file found, in directory order. When two files give the same name key, m_Files keeps the
  // later one while both remain here.
  std::vector<std::string> paths;

 private:
  void Scan(const std::string& dir) {
    DIR* d = opendir(dir.c_str());
    // A missing folder leaves the catalogue empty instead of failing; the tests check for that and
    // report the missing package.
    if (!d) return;
    while (dirent* e = readdir(d)) {
      // Skips "." and "..", without which the recursion would never end, along with hidden files.
      if (e->d_name[0] == '.') continue;
      std::string path = dir + "/" + e->d_name;
      if (e->d_type == DT_DIR) {
        Scan(path);
      } else {
        m_Files[CMapNameKey(e->d_name)] = path;
        paths.push_back(path);
      }
    }
    closedir(d);
  }
  std::map<std::uint32_t, std::string> m_Files;
};

constexpr const char* kCMapDir = "/usr/share/poppler/cMap";

std::unique_ptr<CCMapParser> ParseFile(const std::string& path, ICMapCatalogue* cat) {
  auto cm = std::make_unique<CCMapParser>();
  CFontStream s;
  // Null means the file could not be opened; a parse failure throws instead. Callers assert on the
  // pointer before using it.
  if (!s.OpenFile(path.c_str())) return nullptr;
  cm->ParseCMap(cat, s, false, true);
  return cm;
}

TEST(PredefinedCMaps, JapaneseCMapsMapCodesLikeTheirTables) {
  FolderCatalogue cat(kCMapDir);
  ASSERT_INSTALLED(!cat.paths.empty(), "poppler-data (CMap files)");
  auto rksj = ParseFile(std::string(kCMapDir) + "/Adobe-Japan1/90ms-RKSJ-H", &cat);
  ASSERT_TRUE(rksj);
  EXPECT_EQ(rksj->CodeToCID(0x8140), 633u);
  EXPECT_EQ(rksj->GetMinCodeLength(), 1u);
  EXPECT_EQ(rksj->GetMaxCodeLength(), 2u);
  // The vertical CMap takes its parent's tables through usecmap.
  auto vert = ParseFile(std::string(kCMapDir) + "/Adobe-Japan1/90ms-RKSJ-V", &cat);
  ASSERT_TRUE(vert);
  EXPECT_EQ(vert->GetWMode(), 1);
  EXPECT_EQ(vert->CodeToCID(0x8140), 633u);
  // The name and writing mode are the child's own, even though the code tables come from the
  // parent.
  EXPECT_STREQ(vert->GetCMapName(), "90ms-RKSJ-V");
  ASSERT_NE(vert->GetNodes(), nullptr);
  EXPECT_NE(vert->GetNodes()->Next, nullptr);  // the parent's program is kept too
  auto uni = ParseFile(std::string(kCMapDir) + "/Adobe-Japan1/UniJIS-UCS2-H", &cat);
  ASSERT_TRUE(uni);
  EXPECT_EQ(uni->CodeToCID(0x3042), 843u);
}

// Every installed CMap of one character collection parses fully (parents
// through usecmap) and by its header; one test per collection so that they
// run side by side.
class EveryInstalledCMap : public ::testing::TestWithParam<const char*> {};

TEST_P(EveryInstalledCMap, ParsesFullyAndByHeader) {
  FolderCatalogue cat(kCMapDir);
  const std::string folder = std::string(kCMapDir) + "/" + GetParam();
  int parsed = 0;
  for (const std::string& path : cat.paths) {
    // Filters by path prefix only for the files under test. The catalogue still covers the whole
    // tree, so a parent in another collection's folder can be found.
    if (path.compare(0, folder.size(), folder) != 0) continue;
    SCOPED_TRACE(path);
    std::unique_ptr<CCMapParser> cm;
    ASSERT_NO_THROW(cm = ParseFile(path, &cat));
    ASSERT_TRUE(cm);
    EXPECT_GT(cm->RangeCount(), 0u);
    // The header pass needs its own parser and stream, as a parser that is already loaded reads
    // nothing more. The key it takes from the header must equal the key of the name found by the
    // full parse.
    CCMapParser header;
    CFontStream s;
    ASSERT_TRUE(s.OpenFile(path.c_str()));
    try {
      header.ParseCMap(&cat, s, true, false);
      TCMapHeader entry;
      header.TakeHeader(entry);
      EXPECT_EQ(entry.NameKey, CMapNameKey(cm->GetCMapName()));
    } catch (const DOCDRV::CDrvException& e) {
      // Only a header past the first 4096 bytes may fail.
      EXPECT_EQ(e.Code(), E_ERR_LOADING_CMAP);
    }
    ++parsed;
  }
  // Without this check a collection whose folder is absent would pass without having parsed a
  // single file.
  ASSERT_INSTALLED(parsed > 0, "poppler-data (CMap files)") << GetParam();
}

INSTANTIATE_TEST_SUITE_P(PredefinedCMaps, EveryInstalledCMap,
                         ::testing::Values("Adobe-CNS1", "Adobe-GB1", "Adobe-Japan1", "Adobe-Japan2", "Adobe-KR", "Identity",
                                           "Adobe-Korea1"));

// A catalogue that finds every name in one file: a usecmap loop.
class LoopCatalogue : public ICMapCatalogue {
 public:
  explicit LoopCatalogue(std::string path) : m_Path(std::move(path)) {}
  // Ignores the key, so whatever parent a program names, the answer is the same file.
  const char* FindCMapFile(std::uint32_t) override { return m_Path.c_str(); }

 private:
  std::string m_Path;
};

TEST(CMapParser, UsecmapLoopFailsInsteadOfRecursingForever) {
  const std::string path = std::string(test_build::OutputRoot()) + "/loop.cmap";
  // usecmap comes first, so each load of the file asks for its parent before reaching any mapping.
  // Since the catalogue answers with this file again, the parser itself has to break the chain,
  // and does so by throwing.
  const std::string text = "/Self usecmap\n" + Program("1 begincodespacerange\n<00> <FF>\nendcodespacerange\n");
  ASSERT_TRUE(fonttest::WriteFile(path, reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  LoopCatalogue cat(path);
  CCMapParser cm;
  CFontStream s;
  ASSERT_TRUE(s.OpenFile(path.c_str()));
  EXPECT_THROW(cm.ParseCMap(&cat, s, false, true), DOCDRV::CDrvException);
}

}  // namespace

}  // namespace cmap_parser_test
