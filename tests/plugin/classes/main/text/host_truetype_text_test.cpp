// A host program selects TrueType fonts from a font folder by family name
// and writes text of several scripts with them; the file is read back with
// qpdf, pdffonts and pdftotext.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "simhost/runtime.h"
#include "test_requirements.h"
#include "test_build.h"
#include "font_files.h"

namespace host_truetype_text_test {

namespace {

using simhost::Object;
using simhost::String;

constexpr std::uint32_t kUTF8 = 0x08000100;
constexpr std::int32_t fsRegular = 400 << 20, fsBold = 700 << 20;
constexpr std::int32_t cpUnicode = 39;
const char* kFontFolder = test_fonts::TrueTypeFamiliesFolder();

std::string Shell(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return out;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof(buffer), p)) > 0) out.append(buffer, n);
  const int raw = pclose(p);
  if (status) *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return out;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\f') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

bool Exists(const char* path) {
  struct stat st;
  return stat(path, &st) == 0;
}

class HostTrueTypeText : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_INSTALLED(Exists(test_fonts::FontFile("DejaVu Sans:style=Book")) &&
                         Exists(test_fonts::FontFile("Liberation Serif:style=Regular")) &&
                         Exists(test_fonts::FontFile("WenQuanYi Zen Hei")),
                     "fonts-dejavu-core, fonts-liberation or fonts-wqy-zenhei");
    std::string error;
    ASSERT_TRUE(host.LoadPlugin(test_build::PdfPluginPath(), &error)) << error;
    doc = host.NewInstance("TarvoniZVK");
    ASSERT_NE(doc, nullptr);
  }
  void TearDown() override {
    for (String* s : strings) host.Unlock(s);
    if (doc) host.Unlock(doc);
  }
  std::string Path(const std::string& name) const {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string(test_build::OutputRoot()) + "/texthost_" + info->name() + "_" + name;
  }
  String* Text(const std::string& text) {
    String* s = host.NewString(text, kUTF8);
    strings.push_back(s);
    return s;
  }
  void Create(const std::string& path) {
    Object* item = host.NewFolderItem(path);
    ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", item));
    host.Unlock(item);
    ASSERT_TRUE(host.Call<bool>(doc, "Append"));
  }
  std::int32_t SetFont(const std::string& name, std::int32_t style, double size) {
    return host.Call<std::int32_t>(doc, "SetFont", Text(name), style, size, true, cpUnicode);
  }
  bool Write(double x, double y, const std::string& text) {
    return host.Call<bool>(doc, "WriteText(PosX as double, PosY as double, aText as string) as Boolean", x, y,
                           Text(text));
  }

  simhost::Runtime host;
  Object* doc = nullptr;
  std::vector<String*> strings;
};

struct ScriptLine {
  const char* family;
  std::int32_t style;
  const char* text;  // UTF-8; pdftotext gives it back unchanged
};

const ScriptLine kScripts[] = {
    {"Liberation Serif", fsRegular, "Latin: Grüße aus Köln, € 12"},
    {"Liberation Serif", fsBold, "Bold: Ærøskøbing œuvre"},
    {"DejaVu Sans", fsRegular, "Greek: Καλημέρα κόσμε"},
    {"DejaVu Sans", fsRegular, "Cyrillic: Привет мир"},
    {"WenQuanYi Zen Hei", fsRegular, "CJK: 中文测试 日本語"},
};

// Letters of an Arabic word written in their isolated forms order; shaping
// and direction are the reader's business, the letters must come back.
const char* kArabic = "سلام";

} // namespace

TEST_F(HostTrueTypeText, HostFontsByFamilyNameWriteEveryScriptAsEmbeddedSubsets) {
  ASSERT_GT(host.Call<std::int32_t>(doc, "AddFontSearchPath(path as string, recursive as boolean = true) as integer",
                                    Text(kFontFolder), true),
            0);
  const std::string pdf = Path("scripts.pdf");
  Create(pdf);
  double y = 780;
  for (const ScriptLine& line : kScripts) {
    SCOPED_TRACE(line.text);
    ASSERT_GE(SetFont(line.family, line.style, 14), 0);
    ASSERT_TRUE(Write(50, y, line.text));
    y -= 30;
  }
  ASSERT_GE(SetFont("DejaVu Sans", fsRegular, 14), 0);
  ASSERT_TRUE(Write(50, y, kArabic));
  ASSERT_TRUE(host.Call<bool>(doc, "EndPage"));
  ASSERT_TRUE(host.Call<bool>(doc, "CloseFile"));

  int status = -1;
  const std::string check = Shell("qpdf --check '" + pdf + "'", &status);
  EXPECT_EQ(status, 0) << check;
  EXPECT_EQ(check.find("WARNING"), std::string::npos) << check;

  const std::vector<std::string> text = Lines(Shell("pdftotext -raw -enc UTF-8 '" + pdf + "' -"));
  ASSERT_EQ(text.size(), std::size(kScripts) + 1) << Shell("pdftotext -raw '" + pdf + "' -");
  for (std::size_t i = 0; i < std::size(kScripts); ++i) EXPECT_EQ(text[i], kScripts[i].text);
  // The Arabic letters come back, in whichever order the reader puts them.
  for (const char* letter : {"س", "ل", "ا", "م"})
    EXPECT_NE(text.back().find(letter), std::string::npos) << text.back();

  // Four faces: every one embedded as a subset (six-letter tag), the bold
  // face named after its family with its style.
  const std::vector<std::string> fonts = Lines(Shell("pdffonts '" + pdf + "'"));
  std::size_t rows = 0;
  for (const char* face : {"LiberationSerif", "LiberationSerif,Bold", "DejaVuSans", "WenQuanYiZenHei"}) {
    bool listed = false;
    for (std::size_t i = 2; i < fonts.size(); ++i) {
      std::istringstream fields(fonts[i]);
      std::string name;
      fields >> name;
      const std::size_t plus = name.find('+');
      if (plus != 6 || name.substr(plus + 1) != face) continue;
      listed = true;
      // emb sub uni: "yes yes yes"
      EXPECT_NE(fonts[i].find("yes yes yes"), std::string::npos) << fonts[i];
    }
    EXPECT_TRUE(listed) << face << "\n" << Shell("pdffonts '" + pdf + "'");
    rows += listed;
  }
  EXPECT_EQ(rows, 4u);
}

TEST_F(HostTrueTypeText, FamilyStylesLoadTheirOwnFacesOnce) {
  ASSERT_GT(host.Call<std::int32_t>(doc, "AddFontSearchPath(path as string, recursive as boolean = true) as integer",
                                    Text(kFontFolder), true),
            0);
  Create(Path("faces.pdf"));
  const std::int32_t regular = SetFont("Liberation Serif", fsRegular, 12);
  const std::int32_t bold = SetFont("Liberation Serif", fsBold, 12);
  ASSERT_GE(regular, 0);
  ASSERT_GE(bold, 0);
  EXPECT_NE(regular, bold);
  // Asked again, the document's fonts serve.
  EXPECT_EQ(SetFont("Liberation Serif", fsRegular, 10), regular);
  EXPECT_EQ(SetFont("Liberation Serif", fsBold, 10), bold);
  // A name no folder holds stays unknown.
  EXPECT_LT(SetFont("No Such Family", fsRegular, 12), 0);
  ASSERT_TRUE(host.Call<bool>(doc, "EndPage"));
  ASSERT_TRUE(host.Call<bool>(doc, "CloseFile"));
}

namespace {

const char* kDejaVuSansFile = test_fonts::FontFile("DejaVu Sans:style=Book");
const char* kZenHeiFile = test_fonts::FontFile("WenQuanYi Zen Hei");

std::string FileBytes(const char* path) {
  std::string bytes;
  FILE* f = std::fopen(path, "rb");
  if (!f) return bytes;
  char buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0) bytes.append(buffer, n);
  std::fclose(f);
  return bytes;
}

} // namespace

TEST_F(HostTrueTypeText, FontsLoadedFromFilesAndMemoryWriteTextAndAnswerQueries) {
  const std::string pdf = Path("loaded.pdf");
  Create(pdf);
  const char* loadEx =
      "LoadFontEx(Filepath as string, Style as integer, size as double, Embed as Boolean = false, CodePage as "
      "integer = 2, CollectionIndex as UInt32 = 0) as integer";
  const std::int32_t sans =
      host.Call<std::int32_t>(doc, loadEx, Text(kDejaVuSansFile), fsRegular, 10.0, true, cpUnicode, 0u);
  ASSERT_GE(sans, 0);
  EXPECT_EQ(host.Call<std::int32_t>(doc, "GetActiveFont"), sans);
  // DejaVu Sans: ascent 928, descent -236 of 1000 (hhea of 2048 units);
  // the descent comes back as a distance.
  EXPECT_NEAR(host.Call<double>(doc, "GetAscent"), 9.28, 0.05);
  EXPECT_GT(host.Call<double>(doc, "GetDescent"), 2.0);
  EXPECT_LT(host.Call<double>(doc, "GetDescent"), 2.6);
  EXPECT_NEAR(host.Call<double>(doc, "GetCapHeight"), 7.29, 0.4);
  EXPECT_EQ(host.Call<std::int32_t>(doc, "GetIsFixedPitch"), 0);
  // 'A' has a glyph of its own; Latin, Greek and Cyrillic pass the glyph
  // test, a CJK ideograph is the first character DejaVu Sans lacks.
  const std::int32_t glyphA = host.Call<std::int32_t>(doc, "GetGlyphIndex(Index as UInt32) as Integer", 0x41u);
  EXPECT_GT(glyphA, 0);
  EXPECT_NE(glyphA, host.Call<std::int32_t>(doc, "GetGlyphIndex(Index as UInt32) as Integer", 0x42u));
  const char* test = "TestGlyphs(FontHandle as Integer, Text as string) as Integer";
  EXPECT_EQ(host.Call<std::int32_t>(doc, test, -1, Text("Aβж")), -1);
  EXPECT_EQ(host.Call<std::int32_t>(doc, test, sans, Text("ab中c")), 2);
  EXPECT_EQ(host.Call<std::int32_t>(doc, test, -1, Text("")), -1);
  EXPECT_LT(host.Call<std::int32_t>(doc, test, 99, Text("a")), -1);  // no such font
  // Nothing missing yet; an ideograph written is listed as missing.
  Object* none = host.Call<Object*>(doc, "GetMissingGlyphs as UInt32()");
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(host.UBound(none), -1);
  host.Unlock(none);
  Write(50, 700, "a中");
  Object* missing = host.Call<Object*>(doc, "GetMissingGlyphs as UInt32()");
  ASSERT_NE(missing, nullptr);
  ASSERT_EQ(host.UBound(missing), 0);
  EXPECT_EQ(host.ArrayGet<std::uint32_t>(missing, 0), 0x4E2Du);
  host.Unlock(missing);
  ASSERT_TRUE(Write(50, 760, "Loaded: Καλημέρα"));

  // The same file again is the same font.
  EXPECT_EQ(host.Call<std::int32_t>(doc, loadEx, Text(kDejaVuSansFile), fsRegular, 12.0, true, cpUnicode, 0u), sans);

  // The collection's first face, from memory.
  const std::string zenhei = FileBytes(kZenHeiFile);
  ASSERT_FALSE(zenhei.empty());
  Object* block = host.NewMemoryBlock(zenhei.size());
  std::memcpy(host.MemoryBlockData(block), zenhei.data(), zenhei.size());
  const std::int32_t cjk = host.Call<std::int32_t>(
      doc,
      "LoadFont(Buffer as memoryblock, Style as integer, size as double, Embed as Boolean = false, CodePage as "
      "integer = 2, CollectionIndex as UInt32 = 0) as integer",
      block, fsRegular, 14.0, true, cpUnicode, 0u);
  host.Unlock(block);
  ASSERT_GE(cjk, 0);
  EXPECT_NE(cjk, sans);
  EXPECT_EQ(host.Call<std::int32_t>(doc, test, cjk, Text("中文")), -1);
  ASSERT_TRUE(Write(50, 730, "中文测试"));
  EXPECT_EQ(host.Call<std::int32_t>(doc, "GetFontCount"), 2);

  // A file that is no font is refused with an error, not loaded.
  EXPECT_LT(host.Call<std::int32_t>(doc, loadEx, Text(pdf + ".missing"), fsRegular, 12.0, true, cpUnicode, 0u), 0);
  ASSERT_TRUE(host.Call<bool>(doc, "EndPage"));
  ASSERT_TRUE(host.Call<bool>(doc, "CloseFile"));

  int status = -1;
  const std::string check = Shell("qpdf --check '" + pdf + "'", &status);
  EXPECT_EQ(status, 0) << check;
  const std::vector<std::string> text = Lines(Shell("pdftotext -raw -enc UTF-8 '" + pdf + "' -"));
  // The line with the missing ideograph comes first; then the two lines.
  ASSERT_EQ(text.size(), 3u);
  EXPECT_EQ(text[0].substr(0, 1), "a");
  EXPECT_EQ(text[1], "Loaded: Καλημέρα");
  EXPECT_EQ(text[2], "中文测试");
}

}  // namespace host_truetype_text_test
