// CheckConformance through the host class: the engine's result reaches the
// program; a standard font is replaced by its installed program, so
// OnFontNotFound is not raised for it.
#include <cstdint>
#include <string>
#include <vector>

#include "document_fixture.h"

namespace conformance_host_test {

namespace {

using simhost::Object;
using simhost::String;

std::vector<std::string> gFonts;

std::int32_t RecordMissingFont(Object*, std::intptr_t font, String* name, std::int32_t, std::int32_t, bool) {
  if (font != 0) gFonts.push_back(simhost::Runtime::Bytes(name));
  return 0;
}

class ConformanceHost : public DocumentTest {
 protected:
  void PageWithStandardFont() {
    ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", static_cast<Object*>(nullptr)));
    ASSERT_TRUE(host.Call<bool>(doc, "Append"));
    ASSERT_GE(host.Call<std::int32_t>(doc, "SetFont", Text("Helvetica"), std::int32_t(0), 12.0, false, std::int32_t(2)),
              0);
    ASSERT_TRUE(host.Call<bool>(doc, "WriteText(PosX as double, PosY as double, aText as string) as Boolean", 50.0,
                                700.0, Text("text")));
    ASSERT_TRUE(host.Call<bool>(doc, "EndPage"));
  }
};

TEST_F(ConformanceHost, StandardFontIsReplacedWithoutOnFontNotFound) {
  gFonts.clear();
  PageWithStandardFont();
  host.AttachEvent(doc, "OnFontNotFound", reinterpret_cast<void*>(&RecordMissingFont));
  const std::int32_t result = host.Call<std::int32_t>(doc, "CheckConformance", std::int32_t(2), std::int32_t(0x10FFFF));
  host.TakeException();
  ReleaseTexts();
  EXPECT_EQ(result, 1);  // an RGB output intent is needed
  EXPECT_TRUE(gFonts.empty());
}

TEST_F(ConformanceHost, UnknownTypeIsRejected) {
  PageWithStandardFont();
  const std::int32_t result = host.Call<std::int32_t>(doc, "CheckConformance", std::int32_t(9), std::int32_t(0));
  host.TakeException();
  ReleaseTexts();
  EXPECT_EQ(static_cast<std::uint32_t>(result), 0xF7FFFF16u);
}

} // namespace

} // namespace conformance_host_test
