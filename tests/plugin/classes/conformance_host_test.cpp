// CheckConformance through the host class: the engine's result reaches the
// program. A standard font is replaced by its installed program; a font
// that cannot be embedded (an imported font without program) raises
// OnFontNotFound with the font's name before the conversion is refused.
#include <cstdint>
#include <string>
#include <vector>

#include "document_fixture.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/fonts/imported/imported_font_test_util.h"

namespace conformance_host_test {

namespace {

using simhost::Object;
using simhost::String;

// A global, because the event handler is a plain function with no access to the fixture. It
// outlives a single test, so a test that reads it must clear it first.
std::vector<std::string> gFonts;

// Attached through a cast to void*, so the compiler cannot check this parameter list against the
// event; a change here must match the event's signature by hand. A call with a font handle of 0 is
// not recorded.
std::int32_t RecordMissingFont(Object*, std::intptr_t font, String* name, std::int32_t, std::int32_t, bool) {
  if (font != 0) gFonts.push_back(simhost::Runtime::Bytes(name));
  return 0;
}

class ConformanceHost : public DocumentTest {
 protected:
  // An ASSERT that fails in a helper ends the helper alone, and the calling test carries on.
  void PageWithStandardFont() {
    ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", static_cast<Object*>(nullptr)));
    ASSERT_TRUE(host.Call<bool>(doc, "Append"));
    ASSERT_GE(host.Call<std::int32_t>(doc, "SetFont", Text("Helvetica"), std::int32_t(0), 12.0, false, std::int32_t(2)),
              0);
    ASSERT_TRUE(host.Call<bool>(doc, "WriteText(PosX as double, PosY as double, aText as string) as Boolean", 50.0,
                                700.0, Text("text")));
    ASSERT_TRUE(host.Call<bool>(doc, "EndPage"));
  }
  // Imports a page whose text font has no program.
  void ImportPageWithUnembeddedFont() {
    const std::string path = engineobj_test::TmpPath("conformance_host_unembedded.pdf");
    engineobj_test::WriteFile(path, impfont_test::PageWithFontAndText(
                                        "<< /Type /Font /Subtype /TrueType /BaseFont /NoSuchFont "
                                        "/Encoding /WinAnsiEncoding >>",
                                        "Not embedded"));
    // The test holds a lock on the folder item and gives it back after the call, or TearDown
    // reports it as unbalanced.
    Object* file = host.NewFolderItem(path);
    ASSERT_GE(host.Call<std::int32_t>(doc, "OpenImportFile", file, std::int32_t(0),
                                      static_cast<simhost::String*>(nullptr)),
              0);
    host.Unlock(file);
    // Page 1 is already written and ended, so the imported page goes in as page 2.
    ASSERT_GT(host.Call<std::int32_t>(doc, "ImportPDFFile", std::int32_t(2), 1.0, 1.0), 0);
  }
};

TEST_F(ConformanceHost, OnlyTheUnembeddableFontRaisesOnFontNotFound) {
  gFonts.clear();
  PageWithStandardFont();
  ImportPageWithUnembeddedFont();
  // Attached after the import, so gFonts can hold nothing but what is raised from here on.
  host.AttachEvent(doc, "OnFontNotFound", reinterpret_cast<void*>(&RecordMissingFont));
  const std::int32_t result = host.Call<std::int32_t>(doc, "CheckConformance", std::int32_t(2), std::int32_t(0x10FFFF));
  host.TakeException();
  ReleaseTexts();
  // The code is negative as an Int32. The cast compares its bit pattern with a hex literal that
  // does not fit the signed type.
  EXPECT_EQ(static_cast<std::uint32_t>(result), 0xDFFFFECCu);
  // One entry means Helvetica was not reported. It is an ASSERT because the next line reads
  // element 0.
  ASSERT_EQ(gFonts.size(), 1u);
  EXPECT_EQ(gFonts[0], "NoSuchFont");
}

TEST_F(ConformanceHost, UnknownTypeIsRejected) {
  PageWithStandardFont();
  const std::int32_t result = host.Call<std::int32_t>(doc, "CheckConformance", std::int32_t(9), std::int32_t(0));
  host.TakeException();
  ReleaseTexts();
  // Differs from the code for the missing font, so the two refusals can be told apart.
  EXPECT_EQ(static_cast<std::uint32_t>(result), 0xF7FFFF16u);
}

} // namespace

} // namespace conformance_host_test
