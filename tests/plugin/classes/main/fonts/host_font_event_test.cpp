// The fonts the engine finds on the system reach the host program as
// EnumHostFont and EnumHostFontEx events, one per font in search order;
// a handler's result other than 0 ends the enumeration.
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "document_fixture.h"
#include "run_tool.h"

namespace host_font_event_test {

namespace {

using simhost::Object;
using simhost::String;

// Adds the folder of the system's sans-serif font to the search path, enumerates the fonts found
// there and compares the events with the engine's own count. Two free functions serve as handlers,
// one for each event, and append to the shared gFonts list; both return gResult, which decides
// whether the enumeration goes on. SetUp resets these two variables and refuses to continue unless
// at least one font was found. A test therefore only attaches a handler, sets gResult if it wants
// to stop early, and enumerates.
struct HostFont {
  std::string family, postScript;
  std::int32_t style = 0, flags = 0;
  bool embeddable = false;
  std::string path;
};
std::vector<HostFont> gFonts;
std::int32_t gResult = 0;

std::int32_t RecordFont(Object*, String* family, String* postScript, std::int32_t style) {
  // The short event brings three values; flags, embeddable and path keep their defaults.
  gFonts.push_back({simhost::Runtime::Bytes(family), simhost::Runtime::Bytes(postScript), style});
  return gResult;
}

std::int32_t RecordFontEx(Object*, String* family, String* postScript, std::int32_t style, std::int32_t,
                          bool embeddable, std::int32_t flags, String* path) {
  // The values follow the order of the struct, not that of the parameters: the event passes
  // embeddable before flags, the struct holds them the other way round.
  gFonts.push_back({simhost::Runtime::Bytes(family), simhost::Runtime::Bytes(postScript), style, flags, embeddable,
                    simhost::Runtime::Bytes(path)});
  return gResult;
}

// The folder of the font fontconfig picks for sans-serif text.
std::string SansFontFolder() {
  const std::string file = test_tools::RunTool("fc-match -f '%{file}' sans-serif");
  // Everything before the last slash is the folder: "/fonts/sans/a.ttf" gives "/fonts/sans".
  // Output without a slash gives an empty string, which SetUp rejects.
  const std::size_t slash = file.rfind('/');
  return slash == std::string::npos ? std::string() : file.substr(0, slash);
}

class HostFontEvent : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    gFonts.clear();
    gResult = 0;
    const std::string folder = SansFontFolder();
    ASSERT_FALSE(folder.empty());
    ASSERT_GT(host.Call<std::int32_t>(doc, "AddFontSearchPath(path as string, recursive as boolean = true) as integer",
                                      Text(folder), false),
              0);
  }
  void TearDown() override {
    ReleaseTexts();
    DocumentTest::TearDown();
  }
};

TEST_F(HostFontEvent, EveryHostFontIsReportedWithItsNames) {
  const std::int32_t count = host.Call<std::int32_t>(doc, "EnumHostFontsCount");
  ASSERT_GT(count, 0);
  // Without a handler the fonts are counted all the same.
  EXPECT_EQ(host.Call<std::int32_t>(doc, "EnumHostFonts"), count);
  EXPECT_TRUE(gFonts.empty());
  host.AttachEvent(doc, "EnumHostFont", reinterpret_cast<void*>(&RecordFont));
  EXPECT_EQ(host.Call<std::int32_t>(doc, "EnumHostFonts"), count);
  ASSERT_EQ(gFonts.size(), std::size_t(count));
  // A font may lack one of its two names, but not both.
  for (const HostFont& f : gFonts) EXPECT_FALSE(f.family.empty() && f.postScript.empty());
}

TEST_F(HostFontEvent, ExtendedEventsCarryPathAndEmbeddingFlag) {
  const std::int32_t count = host.Call<std::int32_t>(doc, "EnumHostFontsExCount");
  ASSERT_GT(count, 0);
  host.AttachEvent(doc, "EnumHostFontEx", reinterpret_cast<void*>(&RecordFontEx));
  EXPECT_EQ(host.Call<std::int32_t>(doc, "EnumHostFontsEx"), count);
  ASSERT_EQ(gFonts.size(), std::size_t(count));
  for (const HostFont& f : gFonts) {
    // The embeddable argument must repeat the bit of value 2 in the flags: flags 6 go with true,
    // flags 5 with false.
    EXPECT_EQ(f.embeddable, (f.flags & 2) != 0) << f.postScript;
    struct stat info {};
    EXPECT_EQ(stat(f.path.c_str(), &info), 0) << f.path;  // a font file of the system, by its path
  }
}

TEST_F(HostFontEvent, AResultOtherThanZeroEndsTheEnumeration) {
  host.AttachEvent(doc, "EnumHostFont", reinterpret_cast<void*>(&RecordFont));
  gResult = 1;
  EXPECT_EQ(host.Call<std::int32_t>(doc, "EnumHostFonts"), 1);
  EXPECT_EQ(gFonts.size(), 1u);
  // The record of the first run has to go, or the size after the second run would be 2. gResult is
  // still 1 and stops that run as well.
  gFonts.clear();
  host.AttachEvent(doc, "EnumHostFontEx", reinterpret_cast<void*>(&RecordFontEx));
  EXPECT_EQ(host.Call<std::int32_t>(doc, "EnumHostFontsEx"), 1);
  EXPECT_EQ(gFonts.size(), 1u);
}

} // namespace

}  // namespace host_font_event_test
