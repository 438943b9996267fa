// CheckConformance through the host class: the engine's result reaches the
// program. A standard font is replaced by its installed program; a font
// that cannot be embedded (an imported font without program) raises
// OnFontNotFound with the font's name before the conversion is refused.
// Device colour raises OnReplaceICCProfile, whose handler loads a profile
// with the ReplaceICCProfile member; the written file then carries it as
// the page's default colour space (qpdf).
#include <cstdint>
#include <string>
#include <vector>

#include "document_fixture.h"
#include "run_tool.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/fonts/imported/imported_font_test_util.h"

namespace conformance_host_test {

namespace {

using simhost::Object;
using simhost::String;

std::vector<std::string> gFonts;

std::int32_t RecordMissingFont(Object*, std::intptr_t font, String* name, std::int32_t, std::int32_t, bool) {
  if (font != 0) gFonts.push_back(simhost::Runtime::Bytes(name));
  return 0;
}

// What OnReplaceICCProfile was asked and the host that answers it.
struct TIccEvents {
  simhost::Runtime* Host = nullptr;
  std::vector<std::pair<std::int32_t, std::int32_t>> Calls;  // type, colour space
  std::int32_t Loaded = -1;
};
TIccEvents gIcc;

std::int32_t LoadSRGB(Object* sender, std::int32_t type, std::int32_t colorSpace) {
  gIcc.Calls.emplace_back(type, colorSpace);
  Object* file = gIcc.Host->NewFolderItem("/usr/share/color/icc/sRGB.icc");
  gIcc.Loaded = gIcc.Host->Call<std::int32_t>(sender, "ReplaceICCProfile", colorSpace, file);
  gIcc.Host->Unlock(file);
  return gIcc.Loaded;
}

// 95 widths of 500 for the codes 32 to 126.
std::string Widths() {
  std::string out;
  for (int code = 32; code <= 126; ++code) out += code == 32 ? "500" : " 500";
  return out;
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
  // Imports a page whose text font has no program: described as files
  // describe such a font (widths and a descriptor object), it keeps its
  // name, which no installed font has.
  void ImportPageWithUnembeddedFont() {
    const std::string path = engineobj_test::TmpPath("conformance_host_unembedded.pdf");
    engineobj_test::WriteFile(
        path, impfont_test::PageWithFontAndText(
                  "<< /Type /Font /Subtype /TrueType /BaseFont /NoSuchFont /Encoding /WinAnsiEncoding "
                  "/FirstChar 32 /LastChar 126 /Widths [" + Widths() + "] /FontDescriptor 6 0 R >>",
                  "Not embedded",
                  {"<< /Type /FontDescriptor /FontName /NoSuchFont /Flags 32 /FontBBox [0 -200 1000 900] "
                   "/ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 >>"}));
    Object* file = host.NewFolderItem(path);
    ASSERT_GE(host.Call<std::int32_t>(doc, "OpenImportFile", file, std::int32_t(0),
                                      static_cast<simhost::String*>(nullptr)),
              0);
    host.Unlock(file);
    ASSERT_GT(host.Call<std::int32_t>(doc, "ImportPDFFile", std::int32_t(2), 1.0, 1.0), 0);
  }
};

TEST_F(ConformanceHost, OnlyTheUnembeddableFontRaisesOnFontNotFound) {
  gFonts.clear();
  PageWithStandardFont();
  ImportPageWithUnembeddedFont();
  host.AttachEvent(doc, "OnFontNotFound", reinterpret_cast<void*>(&RecordMissingFont));
  const std::int32_t result = host.Call<std::int32_t>(doc, "CheckConformance", std::int32_t(2), std::int32_t(0x10FFFF));
  host.TakeException();
  ReleaseTexts();
  EXPECT_EQ(static_cast<std::uint32_t>(result), 0xDFFFFECCu);
  ASSERT_EQ(gFonts.size(), 1u);
  EXPECT_EQ(gFonts[0], "NoSuchFont");
}

// A page painted in DeviceRGB needs an RGB profile: the event is raised
// once with ictRGB (1), the handler's profile becomes /DefaultRGB, and the
// result asks for no output intent beyond the one the profile gives.
TEST_F(ConformanceHost, DeviceColourRaisesOnReplaceICCProfile) {
  ASSERT_TRUE(engineobj_test::FileExists("/usr/share/color/icc/sRGB.icc")) << "icc-profiles-free is missing";
  gIcc = TIccEvents{};
  gIcc.Host = &host;
  const std::string path = TempPath("icc.pdf");
  Object* file = host.NewFolderItem(path);
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", file));
  host.Unlock(file);
  ASSERT_TRUE(host.Call<bool>(doc, "Append"));
  ASSERT_TRUE(host.Call<bool>(doc, "SetFillColor(ColorValue as integer) as Boolean", std::int32_t(0x0000FF)));
  ASSERT_TRUE(host.Call<bool>(doc, "Rectangle", 50.0, 50.0, 100.0, 100.0, std::int32_t(3)));
  ASSERT_TRUE(host.Call<bool>(doc, "EndPage"));
  host.AttachEvent(doc, "OnReplaceICCProfile", reinterpret_cast<void*>(&LoadSRGB));
  const std::int32_t result = host.Call<std::int32_t>(doc, "CheckConformance", std::int32_t(2), std::int32_t(0x10FFFF));
  host.TakeException();
  ASSERT_GE(result, 0);
  ASSERT_EQ(gIcc.Calls.size(), 1u);
  EXPECT_EQ(gIcc.Calls[0].first, 1) << "ictRGB";
  EXPECT_EQ(gIcc.Loaded, 0);
  ASSERT_TRUE(host.Call<bool>(doc, "CloseFile"));
  ReleaseTexts();
  const std::string text = test_tools::RunTool("qpdf --qdf --object-streams=disable '" + path + "' -");
  EXPECT_NE(text.find("/DefaultRGB"), std::string::npos);
  EXPECT_NE(text.find("/ICCBased"), std::string::npos);
  EXPECT_NE(text.find("/N 3"), std::string::npos);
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
