// A host program writes text in Type 1 fonts: chosen by family and style
// from a font folder and loaded from a font file; the file is read back with
// qpdf, pdffonts and pdftotext.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "simhost/runtime.h"
#include "test_requirements.h"
#include "test_build.h"
#include "font_files.h"

namespace host_type1_text_test {

namespace {

using simhost::Object;
using simhost::String;

// A single test takes one document from creation to a closed file on disk, writing a line in each
// of several fonts. Four fonts are looked up by family and style in a search folder and the fifth
// is loaded by its path. Only after the document is closed and released do command-line tools
// check its structure, its font names and its text.
constexpr std::uint32_t kUTF8 = 0x08000100;
// The weight sits in the bits from 20 up and italic in the lowest bit, so the two combine with a
// plain OR: fsBold | fsItalic is 734003200 + 1.
constexpr std::int32_t fsItalic = 1, fsRegular = 400 << 20, fsBold = 700 << 20;
constexpr std::int32_t cpUnicode = 39;
const std::string kUrw = test_fonts::FontFolder("Nimbus Sans:style=Regular", ".t1");

// Error output is merged into the returned text, so a failed expectation can show what the tool
// complained about.
std::string Shell(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return out;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof(buffer), p)) > 0) out.append(buffer, n);
  const int raw = pclose(p);
  // pclose gives a wait status, not an exit code: a tool that exits with 3 yields 3, one ended by
  // a signal yields -1.
  if (status) *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return out;
}

TEST(HostType1Text, FamiliesOfAFolderAndAFontFileWriteText) {
  struct stat st;
  ASSERT_INSTALLED(stat((kUrw + "/NimbusSans-Regular.t1").c_str(), &st) == 0, "fonts-urw-base35");
  simhost::Runtime host;
  std::string error;
  ASSERT_TRUE(host.LoadPlugin(test_build::PdfPluginPath(), &error)) << error;
  Object* doc = host.NewInstance("TarvoniZVK");
  ASSERT_NE(doc, nullptr);
  std::vector<String*> strings;
  // Keeps every string locked until the loop after CloseFile releases them all, so callers can
  // pass the result straight into a call.
  auto text = [&](const std::string& value) {
    strings.push_back(host.NewString(value, kUTF8));
    return strings.back();
  };
  const std::string pdf = std::string(test_build::OutputRoot()) + "/host_type1_text.pdf";
  Object* item = host.NewFolderItem(pdf);
  ASSERT_TRUE(host.Call<bool>(doc, "CreateNewPDF", item));
  host.Unlock(item);
  ASSERT_TRUE(host.Call<bool>(doc, "Append"));
  // SetFont finds these families by name, so the folder has to be registered before the first line
  // is written.
  ASSERT_GT(host.Call<std::int32_t>(doc, "AddFontSearchPath(path as string, recursive as boolean = true) as integer",
                                    text(kUrw), false),
            30);
  const char* write = "WriteText(PosX as double, PosY as double, aText as string) as Boolean";
  struct Line {
    const char* family;
    std::int32_t style;
    const char* text;
  };
  const Line lines[] = {
      {"Nimbus Sans", fsRegular, "Nimbus Sans: Grüße aus Köln, € 12"},
      {"Nimbus Sans", fsBold | fsItalic, "Bold italic: Ærøskøbing"},
      {"URW Bookman", fsRegular, "Bookman: façade naïve"},
      {"Nimbus Mono PS", fsRegular, "Mono: 0123456789"},
  };
  // The lines go to 60, 84, 108 and 132, which leaves y at 156 for the font loaded from its file.
  double y = 60;
  for (const Line& line : lines) {
    ASSERT_GE(host.Call<std::int32_t>(doc, "SetFont", text(line.family), line.style, 12.0, true, cpUnicode), 0)
        << line.family;
    EXPECT_TRUE(host.Call<bool>(doc, write, 50.0, y, text(line.text)));
    y += 24;
  }
  const char* loadEx =
      "LoadFontEx(Filepath as string, Style as integer, size as double, Embed as Boolean = false, CodePage as "
      "integer = 2, CollectionIndex as UInt32 = 0) as integer";
  // Embed defaults to false in this signature, so true is passed explicitly.
  ASSERT_GE(host.Call<std::int32_t>(doc, loadEx, text(kUrw + "/Z003-MediumItalic.t1"), 0, 14.0, true, 2, 0u), 0);
  EXPECT_TRUE(host.Call<bool>(doc, write, 50.0, y, text("Loaded from its file")));
  ASSERT_TRUE(host.Call<bool>(doc, "EndPage"));
  ASSERT_TRUE(host.Call<bool>(doc, "CloseFile"));
  for (String* s : strings) host.Unlock(s);
  host.Unlock(doc);

  int status = 0;
  const std::string check = Shell("qpdf --check '" + pdf + "'", &status);
  EXPECT_EQ(status, 0) << check;
  const std::string fonts = Shell("pdffonts '" + pdf + "'");
  // The bold and italic flags together must select the BoldItalic face, while URW Bookman asked
  // for at regular weight is answered by its Light face. Searching for a substring lets a subset
  // prefix stand before the name.
  for (const char* name : {"NimbusSans-Regular", "NimbusSans-BoldItalic", "URWBookman-Light", "NimbusMonoPS-Regular",
                           "Z003-MediumItalic"})
    EXPECT_NE(fonts.find(name), std::string::npos) << name << "\n" << fonts;
  const std::string extracted = Shell("pdftotext -enc UTF-8 '" + pdf + "' -");
  // Each line must come back whole, accented letters and euro sign included.
  for (const Line& line : lines) EXPECT_NE(extracted.find(line.text), std::string::npos) << extracted;
  EXPECT_NE(extracted.find("Loaded from its file"), std::string::npos) << extracted;
}

} // namespace

}  // namespace host_type1_text_test
