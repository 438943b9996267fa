// The fonts of a document reach the host program as EnumDocFont events,
// or are counted.
#include <cstdint>
#include <string>
#include <vector>

#include "document_fixture.h"

namespace doc_font_event_test {

namespace {

using simhost::Object;
using simhost::String;

// Builds small documents through the simulated host, enumerates their fonts and checks what the
// event handler was given. The handlers are free functions attached by address, so they cannot
// reach the fixture and leave their findings in file-level variables that a test reads after
// EnumDocFonts returns. SetUp clears gFonts and gResult before a test, while gHost and gInfos are
// prepared by the one test that uses them. The value a handler returns steers the enumeration: 0
// goes on to the next font, and 1 stops it.
struct ReportedFont {
  bool haveFont, haveInfo;
  std::int32_t type;
  std::string baseFont, fontName;
  bool embedded, formFont;
  std::intptr_t ref;
};
std::vector<ReportedFont> gFonts;
// Handed back by RecordFont for every font, so a test sets it before it starts the enumeration.
std::int32_t gResult = 0;

std::int32_t RecordFont(Object*, Object* font, Object* info, std::int32_t type, String* baseFont, String* fontName,
                        bool embedded, bool formFont, std::int32_t, std::intptr_t ref) {
  // The names are stored as std::string copies, so the records can still be read once the event is
  // over. Of the two objects only their presence is noted, which needs no reference to them.
  gFonts.push_back({font != nullptr, info != nullptr, type, simhost::Runtime::Bytes(baseFont),
                    simhost::Runtime::Bytes(fontName), embedded, formFont, ref});
  return gResult;
}

class DocFontEvent : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    gFonts.clear();
    gResult = 0;
  }
  // A page with text in two standard fonts and a third one made active
  // last, which the page uses as well.
  void ThreeFontPage() {
    ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", static_cast<Object*>(nullptr)));
    ASSERT_TRUE(host.Call<bool>(doc, "Append"));
    for (const char* name : {"Helvetica", "Courier"}) {
      ASSERT_GE(host.Call<std::int32_t>(doc, "SetFont", Text(name), std::int32_t(0), 12.0, false, std::int32_t(2)), 0);
      ASSERT_TRUE(host.Call<bool>(doc, "WriteText(PosX as double, PosY as double, aText as string) as Boolean", 50.0,
                                  700.0, Text("text")));
    }
    // Style 2 makes Courier a font of its own, later reported as Courier-Bold, so two families add
    // up to three fonts.
    ASSERT_GE(host.Call<std::int32_t>(doc, "SetFont", Text("Courier"), std::int32_t(2), 12.0, false,
                                      std::int32_t(2)),
              0);
    ASSERT_TRUE(host.Call<bool>(doc, "EndPage"));
  }
};

TEST_F(DocFontEvent, UsedFontsAreCountedAndReported) {
  ThreeFontPage();
  EXPECT_EQ(host.Call<std::int32_t>(doc, "EnumDocFontsCount"), 3);
  // The handler is passed as an untyped pointer, so the compiler cannot check it: its parameter
  // list has to match the event's exactly.
  host.AttachEvent(doc, "EnumDocFont", reinterpret_cast<void*>(&RecordFont));
  EXPECT_EQ(host.Call<std::int32_t>(doc, "EnumDocFonts"), 3);
  ReleaseTexts();
  ASSERT_EQ(gFonts.size(), 3u);
  // The reports follow the order in which ThreeFontPage made the fonts active.
  EXPECT_EQ(gFonts[0].baseFont, "Helvetica");
  EXPECT_EQ(gFonts[1].baseFont, "Courier");
  EXPECT_EQ(gFonts[2].baseFont, "Courier-Bold");
  for (const ReportedFont& f : gFonts) {
    EXPECT_TRUE(f.haveFont);
    EXPECT_TRUE(f.haveInfo);
    EXPECT_FALSE(f.embedded);
    EXPECT_FALSE(f.formFont);
    EXPECT_FALSE(f.fontName.empty());
    EXPECT_NE(f.ref, 0);
  }
  EXPECT_NE(gFonts[0].ref, gFonts[1].ref);
}

TEST_F(DocFontEvent, AHandlerResultOtherThanZeroStopsTheEnumeration) {
  ThreeFontPage();
  host.AttachEvent(doc, "EnumDocFont", reinterpret_cast<void*>(&RecordFont));
  gResult = 1;
  // The font whose handler stopped the run is counted too: 1 of 3, not 0.
  EXPECT_EQ(host.Call<std::int32_t>(doc, "EnumDocFonts"), 1);
  EXPECT_EQ(gFonts.size(), 1u);
  ReleaseTexts();
}

// The information objects of the reported fonts, each kept with a reference
// of its own so that no later object can take its place.
std::vector<Object*> gInfos;
// KeepInfo locks objects through this pointer, so it must be set before the enumeration starts.
simhost::Runtime* gHost = nullptr;

std::int32_t KeepInfo(Object*, Object*, Object* info, std::int32_t, String*, String*, bool, bool, std::int32_t,
                      std::intptr_t) {
  // Each Lock here is paired with an Unlock at the end of the test. A null object is recorded as
  // well, so the index in gInfos stays the number of the event.
  if (info) gHost->Lock(info);
  gInfos.push_back(info);
  return 0;
}

TEST_F(DocFontEvent, AnUnchangedFontReportedAgainKeepsItsInformationObject) {
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", static_cast<Object*>(nullptr)));
  ASSERT_TRUE(host.Call<bool>(doc, "Append"));
  ASSERT_GE(host.Call<std::int32_t>(doc, "SetFont", Text("Helvetica"), std::int32_t(0), 12.0, false, std::int32_t(2)),
            0);
  ASSERT_TRUE(host.Call<bool>(doc, "WriteText(PosX as double, PosY as double, aText as string) as Boolean", 50.0,
                              700.0, Text("text")));
  ASSERT_TRUE(host.Call<bool>(doc, "EndPage"));
  gHost = &host;
  gInfos.clear();
  host.AttachEvent(doc, "EnumDocFont", reinterpret_cast<void*>(&KeepInfo));
  // The document holds one font, so each run adds one entry: 0 and 1 come from these two runs, 2
  // from the run after the cache was emptied.
  ASSERT_EQ(host.Call<std::int32_t>(doc, "EnumDocFonts"), 1);
  ASSERT_EQ(host.Call<std::int32_t>(doc, "EnumDocFonts"), 1);
  // Destroying any document object empties the cache.
  host.Unlock(host.NewInstance("TarvoniZVK"));
  ASSERT_EQ(host.Call<std::int32_t>(doc, "EnumDocFonts"), 1);
  ASSERT_EQ(gInfos.size(), 3u);
  // Without this check two null entries would compare as equal below and pass for a kept object.
  ASSERT_NE(gInfos[0], nullptr);
  EXPECT_EQ(gInfos[1], gInfos[0]);
  EXPECT_NE(gInfos[2], gInfos[0]);
  // An object reported twice was also locked twice, so unlocking once per entry balances the count
  // even though entries 0 and 1 are the same object.
  for (Object* info : gInfos)
    if (info) host.Unlock(info);
  ReleaseTexts();
}

TEST_F(DocFontEvent, WithoutAHandlerTheFontsAreStillCounted) {
  ThreeFontPage();
  EXPECT_EQ(host.Call<std::int32_t>(doc, "EnumDocFonts"), 3);
  EXPECT_TRUE(gFonts.empty());
  ReleaseTexts();
}

} // namespace

}  // namespace doc_font_event_test
