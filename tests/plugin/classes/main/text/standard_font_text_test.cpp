// A host program writes text in the 14 standard fonts through the
// simulated host; the file is read back with qpdf, pdftotext, pdffonts and
// pdftoppm.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "simhost/runtime.h"
#include "test_build.h"

namespace standard_font_text_test {

namespace {

using simhost::Object;
using simhost::String;

// Text passes this encoding with each string it creates, so the UTF-8 literals of this file reach
// the plug-in labelled as UTF-8.
constexpr std::uint32_t kUTF8 = 0x08000100;
// Flags in the low bits, free to combine with a weight by OR.
constexpr std::int32_t fsItalic = 1, fsUnderlined = 4;
// The weight sits above the flags, shifted by 20 bits, so bold italic is (700 << 20) | 1. Use one
// weight at a time: 400 | 700 gives 956, which is neither of them.
constexpr std::int32_t fsRegular = 400 << 20, fsBold = 700 << 20;
constexpr std::int32_t cp1252 = 2, cpUnicode = 39;

// Runs a command and returns its output with stderr mixed in, so a failed check can print what the
// tool said. If the pipe can't be opened the result is empty and status keeps the caller's value,
// which is why callers start it at -1.
std::string Shell(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return out;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof(buffer), p)) > 0) out.append(buffer, n);
  // The exit code exists only after pclose, and the loop above has by then read to the end of the
  // output. A command that did not exit normally, for example one ended by a signal, is reported
  // as -1.
  const int raw = pclose(p);
  if (status) *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return out;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // pdftotext ends a page with a form feed, which shows up here as a last line of its own.
    // "a\n\f" therefore gives just "a", and the line counts compared in the test are not off by
    // one.
    if (!line.empty() && line.back() == '\f') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// Holds the simulated host, one document and the strings handed to it. A test calls Create, then
// SetFont and Write as often as needed, then Close; only after that is the file complete enough
// for the external tools.
class StandardFontText : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(host.LoadPlugin(test_build::PdfPluginPath(), &error)) << error;
    doc = host.NewInstance("TarvoniZVK");
    ASSERT_NE(doc, nullptr);
  }
  void TearDown() override {
    // This runs even when SetUp stopped early, so doc may still be null here, while strings is
    // then simply empty.
    for (String* s : strings) host.Unlock(s);
    if (doc) host.Unlock(doc);
  }
  // The running test's name is part of the file name, so tests sharing the output directory do not
  // overwrite each other's files.
  std::string Path(const std::string& name) const {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string(test_build::OutputRoot()) + "/texthost_" + info->name() + "_" + name;
  }
  // The fixture keeps the reference to the new string and gives it back in TearDown; callers must
  // not unlock the result.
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
  void Close() {
    ASSERT_TRUE(host.Call<bool>(doc, "EndPage"));
    ASSERT_TRUE(host.Call<bool>(doc, "CloseFile"));
  }
  // The code page picks the entry point: cpUnicode goes through SetFont, other values through
  // SetFontAnsi. The result is a number, and the tests take a negative one as failure.
  std::int32_t SetFont(const std::string& name, std::int32_t style, double size, std::int32_t cp) {
    const char* method = cp == cpUnicode ? "SetFont" : "SetFontAnsi";
    return host.Call<std::int32_t>(doc, method, Text(name), style, size, true, cp);
  }
  // WriteText has several overloads, so the wide form is named by its full declaration to reach
  // the one that takes a string.
  bool Write(double x, double y, const std::string& text, bool ansi) {
    return host.Call<bool>(
        doc, ansi ? "WriteTextAnsi" : "WriteText(PosX as double, PosY as double, aText as string) as Boolean", x, y,
        Text(text));
  }
  // Measures with the font, spacing and scaling in force at the time of the call, so set those
  // first and measure before changing them.
  double Width(const std::string& text) { return host.Call<double>(doc, "GetTextWidth", Text(text)); }

  simhost::Runtime host;
  Object* doc = nullptr;
  std::vector<String*> strings;
};

struct FontLine {
  const char* family;
  std::int32_t style;
  double size;
  std::int32_t cp;
  const char* text;      // UTF-8
  const char* expected;  // what pdftotext reads back
};

// The twelve text fonts by family and style, in sizes, code pages and
// text-state settings; then Symbol and ZapfDingbats.
const FontLine kLines[] = {
    {"Courier", fsRegular, 10, cpUnicode, "Courier regular 10", "Courier regular 10"},
    {"Courier", fsBold, 11, cp1252, "Courier bold Müller", "Courier bold Müller"},
    {"Courier", fsRegular | fsItalic, 12, cpUnicode, "Courier oblique ÄÖÜ", "Courier oblique ÄÖÜ"},
    {"Courier", fsBold | fsItalic, 9, cp1252, "Courier bold oblique €", "Courier bold oblique €"},
    {"Helvetica", fsRegular, 14, cpUnicode, "Helvetica (brackets) \\ back", "Helvetica (brackets) \\ back"},
    {"Helvetica", fsBold, 8, cp1252, "Helvetica bold “quotes”", "Helvetica bold “quotes”"},
    {"Helvetica", fsRegular | fsItalic, 16, cpUnicode, "Helvetica oblique œ Š", "Helvetica oblique œ Š"},
    {"Helvetica", fsBold | fsItalic, 10, cp1252, "Helvetica bold oblique 0123", "Helvetica bold oblique 0123"},
    {"Times", fsRegular, 12, cpUnicode, "Times roman – dash", "Times roman – dash"},
    {"Times", fsBold, 13, cp1252, "Times bold ß ç", "Times bold ß ç"},
    {"Times", fsRegular | fsItalic, 11, cpUnicode, "Times italic fine", "Times italic fine"},
    {"Times", fsBold | fsItalic, 15, cp1252, "Times bold italic end", "Times bold italic end"},
};

} // namespace

TEST_F(StandardFontText, EveryStandardFontReadsBackExactly) {
  const std::string pdf = Path("fonts.pdf");
  Create(pdf);
  double y = 800;
  std::int32_t index = 0;
  for (const FontLine& line : kLines) {
    SCOPED_TRACE(line.text);
    ASSERT_GE(SetFont(line.family, line.style, line.size, line.cp), 0);
    // Some lines with spacing and scaling; every line gets its own state.
    const double cs = (index % 3 == 1) ? 0.4 : 0.0;
    // With the moduli 3 and 4 the settings occur alone and in pairs over the twelve lines: index 1
    // has character spacing only, 2 word spacing only, 3 scaling only, 7 character spacing with
    // scaling, and 11 word spacing with scaling.
    const double ws = (index % 3 == 2) ? 3.0 : 0.0;
    const double hs = (index % 4 == 3) ? 85.0 : 100.0;
    ASSERT_TRUE(host.Call<bool>(doc, "SetCharacterSpacing", cs));
    ASSERT_TRUE(host.Call<bool>(doc, "SetWordSpacing", ws));
    ASSERT_TRUE(host.Call<bool>(doc, "SetTextScaling", hs));
    ASSERT_TRUE(Write(50, y, line.text, line.cp == cp1252));
    y -= 30;
    ++index;
  }
  // The last table line, index 11, leaves word spacing at 3 and scaling at 85, so the state is put
  // back before the two symbol fonts.
  ASSERT_TRUE(host.Call<bool>(doc, "SetCharacterSpacing", 0.0));
  ASSERT_TRUE(host.Call<bool>(doc, "SetWordSpacing", 0.0));
  ASSERT_TRUE(host.Call<bool>(doc, "SetTextScaling", 100.0));
  ASSERT_GE(SetFont("Symbol", 0, 12, cpUnicode), 0);
  // The codes are plain letters; the font's own encoding turns "abgd" into the Greek letters
  // expected below. The same holds for the three ZapfDingbats codes.
  ASSERT_TRUE(Write(50, y, "abgd", false));
  y -= 30;
  ASSERT_GE(SetFont("ZapfDingbats", 0, 12, cpUnicode), 0);
  ASSERT_TRUE(Write(50, y, "!\"#", false));
  Close();

  int status = -1;
  const std::string check = Shell("qpdf --check '" + pdf + "'", &status);
  EXPECT_EQ(status, 0) << check;

  // The raw mode keeps the order of the content stream, so line i of the output belongs to entry i
  // of kLines.
  const std::vector<std::string> text = Lines(Shell("pdftotext -raw -enc UTF-8 '" + pdf + "' -"));
  // Must stop the test on a mismatch, since the checks below index text up to entry 13.
  ASSERT_EQ(text.size(), std::size(kLines) + 2) << Shell("pdftotext -raw '" + pdf + "' -");
  for (std::size_t i = 0; i < std::size(kLines); ++i) EXPECT_EQ(text[i], kLines[i].expected);
  EXPECT_EQ(text[std::size(kLines)], "αβγδ");
  EXPECT_EQ(text[std::size(kLines) + 1], "✁✂✃");

  const std::string fonts = Shell("pdffonts '" + pdf + "'");
  for (const char* name : {"Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique", "Helvetica",
                           "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique", "Times-Roman",
                           "Times-Bold", "Times-Italic", "Times-BoldItalic", "Symbol", "ZapfDingbats"}) {
    bool listed = false;
    for (const std::string& row : Lines(fonts)) {
      std::istringstream fields(row);
      std::string first, type;
      fields >> first >> type;
      // Splitting at blanks cuts "Type 1" down to "Type". The two heading rows of pdffonts match
      // none of the names and drop out here.
      if (first == name) {
        listed = true;
        EXPECT_EQ(type, "Type") << row;  // "Type 1", not embedded
        EXPECT_NE(row.find(" no "), std::string::npos) << row;
      }
    }
    // The checks inside the loop run only for a matching row, so a font missing from the list
    // would pass without this one.
    EXPECT_TRUE(listed) << name << "\n" << fonts;
  }
}

namespace {

// Starts inside out, with left and top huge and right and bottom at -1, so the first dark pixel
// sets all four sides through min and max. A box that never met one still has right at -1 and
// counts as empty.
struct InkBox {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  bool Empty() const { return right < 0; }
};

// The box of dark pixels of a page rendered at 72 dpi (one pixel per
// point), in page coordinates with y up.
InkBox RenderInk(const std::string& pdf, const std::string& stem, double& pageHeight) {
  // With -singlefile the output is named stem.pgm, without a page number, which is the name read
  // next.
  Shell("pdftoppm -r 72 -gray -f 1 -l 1 -singlefile '" + pdf + "' '" + stem + "'");
  const std::string bytes = ReadFile(stem + ".pgm");
  InkBox box;
  std::istringstream head(bytes);
  std::string magic;
  int width = 0, height = 0, maxValue = 0;
  head >> magic >> width >> height >> maxValue;
  if (magic != "P5" || width <= 0 || height <= 0) return box;
  // In a binary PGM exactly one whitespace byte separates the maximum value from the pixels.
  const std::size_t start = static_cast<std::size_t>(head.tellg()) + 1;
  pageHeight = height;
  for (int row = 0; row < height; ++row)
    for (int col = 0; col < width; ++col) {
      const std::size_t at = start + static_cast<std::size_t>(row) * static_cast<std::size_t>(width) +
                             static_cast<std::size_t>(col);
      // The cast matters where char is signed: a white pixel, 255, would otherwise read as -1 and
      // count as dark. The size test covers a file shorter than its header promises.
      if (at < bytes.size() && static_cast<unsigned char>(bytes[at]) < 160) {
        box.left = std::min(box.left, col);
        box.right = std::max(box.right, col);
        box.top = std::min(box.top, row);
        box.bottom = std::max(box.bottom, row);
      }
    }
  return box;
}

} // namespace

TEST_F(StandardFontText, InkOfALineStaysInsideTheMeasuredBox) {
  struct Case {
    const char* family;
    std::int32_t style;
    double size, cs, hs;
    const char* text;
    double ascent, descent;  // of the font, 1/1000 em
  } cases[] = {
      {"Helvetica", fsRegular, 40, 0, 100, "Hxg Tjy", 718, -207},
      {"Times", fsBold | fsItalic, 36, 2, 100, "Quality", 683, -217},
      {"Courier", fsBold, 30, 0, 70, "WMW_gj", 629, -157},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family);
    // Each case gets a fresh document. The old one is unlocked before its pointer is replaced, and
    // TearDown releases the last.
    doc = (host.Unlock(doc), host.NewInstance("TarvoniZVK"));
    const std::string pdf = Path(std::string(c.family) + ".pdf");
    Create(pdf);
    ASSERT_GE(SetFont(c.family, c.style, c.size, cpUnicode), 0);
    ASSERT_TRUE(host.Call<bool>(doc, "SetCharacterSpacing", c.cs));
    ASSERT_TRUE(host.Call<bool>(doc, "SetTextScaling", c.hs));
    const double x = 100, y = 400;
    const double width = Width(c.text);
    ASSERT_GT(width, 0);
    ASSERT_TRUE(Write(x, y, c.text, false));
    Close();
    double pageHeight = 0;
    const InkBox ink = RenderInk(pdf, Path(std::string(c.family) + "_ink"), pageHeight);
    ASSERT_FALSE(ink.Empty());
    // Pixel rows count down from the top of the page.
    const double inkLeft = ink.left, inkRight = ink.right + 1;
    const double inkBottom = pageHeight - (ink.bottom + 1), inkTop = pageHeight - ink.top;
    const double tolerance = 1.5;
    EXPECT_GE(inkLeft, x - tolerance);
    EXPECT_LE(inkRight, x + width + tolerance);
    // For Helvetica at 40 the descent is -207 * 40 / 1000 = -8.28, so ink may reach down to 391.72
    // less the tolerance; the ascent likewise allows 428.72 plus it.
    EXPECT_GE(inkBottom, y + c.descent * c.size / 1000 - tolerance);
    EXPECT_LE(inkTop, y + c.ascent * c.size / 1000 + tolerance);
    // The box is not much larger than the ink either.
    EXPECT_LE(x + width - inkRight, c.size * 0.5);
  }
}

TEST_F(StandardFontText, UnderlinedTextDrawsItsLineUnderTheBaseline) {
  const std::string pdf = Path("underline.pdf");
  Create(pdf);
  ASSERT_GE(SetFont("Helvetica", fsRegular | fsUnderlined, 30, cpUnicode), 0);
  const double width = Width("....");
  // Full stops rest on the baseline, so the lowest ink on the page belongs to the underline and
  // not to a descender.
  ASSERT_TRUE(Write(100, 400, "....", false));
  Close();
  double pageHeight = 0;
  // At size 30 the line's centre lies 3 below the baseline and half its thickness is 0.75, so its
  // lower edge is expected at 396.25.
  const InkBox ink = RenderInk(pdf, Path("underline_ink"), pageHeight);
  ASSERT_FALSE(ink.Empty());
  // Underline 100/1000 em below the baseline, 50/1000 em thick.
  EXPECT_NEAR(pageHeight - (ink.bottom + 1), 400 - 3 - 0.75, 1.5);
  // The underline starts at the text position and runs the full measured width, so the ink spans
  // 100 to 100 + width although the dots themselves are narrower.
  EXPECT_NEAR(ink.left, 100, 1.5);
  EXPECT_NEAR(ink.right + 1, 100 + width, 1.5);
}

}  // namespace standard_font_text_test
