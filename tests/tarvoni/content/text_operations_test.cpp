// The text operations of the engine object through the flat entry points:
// their checks and error codes, font selection among the standard fonts,
// continued lines and the content they write.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tarvoni/api/engine_test_util.h"
#include "font_files.h"
#include "test_requirements.h"
#include "tarvoni/api/cpdf.h"
#include "foundation/drv_crc32.h"
#include "tarvoni/api/pdf_flat.h"
#include "tarvoni/fonts/pdf_cmap_catalogue.h"
#include "tarvoni/fonts/pdf_ifont.h"

namespace text_operations_test {

using namespace engineobj_test;
using Tarvoni::IPDF;

namespace {

constexpr std::int32_t fsItalic = 1, fsRegular = 400 << 20, fsBold = 700 << 20;
constexpr std::int32_t cp1252 = 2, cpUnicode = 39;

std::uint32_t Code(std::int32_t category, std::int32_t number) {
  return 0u - (static_cast<std::uint32_t>(category) | static_cast<std::uint32_t>(number));
}
constexpr std::int32_t kSyntax = 0x04000000, kValue = 0x08000000, kWarning = 0x02000000;

struct Errors {
  std::vector<std::string> messages;
  static std::int32_t Record(const void* data, std::int32_t, const char* message, std::int32_t) {
    static_cast<Errors*>(const_cast<void*>(data))->messages.push_back(message);
    return 0;
  }
};

class TextOperations : public ::testing::Test {
 protected:
  void SetUp() override {
    pdf = Tarvoni::NewPDF();
    Tarvoni::SetOnErrorProc(pdf, &errors, &Errors::Record);
    path = TmpPath(std::string("text_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".pdf");
    ASSERT_TRUE(Tarvoni::CreateNewPDFA(pdf, path.c_str()));
    ASSERT_TRUE(Tarvoni::Append(pdf));
  }
  void TearDown() override { Tarvoni::DeletePDF(pdf); }
  std::uint32_t LastError() { return static_cast<std::uint32_t>(static_cast<Tarvoni::CPDF*>(pdf)->LastError()); }
  std::string Close() {
    EXPECT_TRUE(Tarvoni::EndPage(pdf));
    EXPECT_TRUE(Tarvoni::CloseFile(pdf));
    std::string out;
    EXPECT_TRUE(QpdfCheck(path, &out)) << out;
    return out;
  }
  // The decompressed content of page 1.
  std::string Content() {
    const std::string qdf = path + ".qdf";
    RunTool("qpdf --qdf --object-streams=disable '" + path + "' '" + qdf + "'");
    const std::string text = ReadFile(qdf);
    const std::size_t at = text.find("%% Contents for page 1");
    if (at == std::string::npos) return {};
    const std::size_t begin = text.find("stream\n", at);
    const std::size_t end = text.find("endstream", begin);
    return text.substr(begin + 7, end - begin - 7);
  }

  IPDF* pdf = nullptr;
  Errors errors;
  std::string path;
};

// UTF-16 literals as the engine's 16-bit units.
const std::uint16_t* W(const char16_t* text) { return reinterpret_cast<const std::uint16_t*>(text); }

} // namespace

TEST_F(TextOperations, TextWithoutFontIsRefusedButEmptyTextIsNot) {
  EXPECT_TRUE(Tarvoni::WriteTextExA(pdf, 10, 10, "", 0));
  EXPECT_TRUE(errors.messages.empty());
  EXPECT_FALSE(Tarvoni::WriteTextA(pdf, 10, 10, "abc"));
  EXPECT_EQ(LastError(), Code(kSyntax, 101));
  EXPECT_EQ(Tarvoni::GetTextWidthA(pdf, "abc"), 0.0);
  const Tarvoni::TPDFMatrix m{1, 0, 0, 1, 0, 0};
  EXPECT_FALSE(Tarvoni::WriteTextMatrixExW(pdf, nullptr, W(u"x"), 1));
  EXPECT_EQ(LastError(), Code(kValue, 232));
  EXPECT_FALSE(Tarvoni::WriteTextMatrixExW(pdf, &m, W(u"x"), 1));
  EXPECT_EQ(LastError(), Code(kSyntax, 101));
}

TEST_F(TextOperations, FontSelectionChecksSizeCodePageAndName) {
  EXPECT_EQ(Tarvoni::SetFontA(pdf, "Helvetica", 0, 0.0999, true, cp1252), static_cast<std::int32_t>(Code(kValue, 112)));
  EXPECT_EQ(Tarvoni::SetFontA(pdf, "Helvetica", 0, 12, true, 63), static_cast<std::int32_t>(Code(kValue, 141)));
  EXPECT_EQ(Tarvoni::SetFontA(pdf, "No Such Font", 0, 12, true, cp1252), static_cast<std::int32_t>(Code(kWarning, 452)));
  EXPECT_NE(errors.messages.back().find("No Such Font"), std::string::npos);
  const std::int32_t helvetica = Tarvoni::SetFontA(pdf, "Helvetica", 0, 0.1, true, cp1252);
  EXPECT_GE(helvetica, 0);
  // The same request again reuses the document's font.
  EXPECT_EQ(Tarvoni::SetFontA(pdf, "Helvetica", 0, 12, true, cp1252), helvetica);
  EXPECT_EQ(Tarvoni::SetFontW(pdf, W(u"Helvetica"), 0, 12, true, cpUnicode), Tarvoni::SetFontW(pdf, W(u"Helvetica"), 0, 9, true, cpUnicode));
  // An empty name clears the active font.
  EXPECT_EQ(Tarvoni::SetFontA(pdf, "", 0, 12, true, cp1252), -1);
  EXPECT_FALSE(Tarvoni::WriteTextA(pdf, 10, 10, "abc"));
  EXPECT_EQ(LastError(), Code(kSyntax, 101));
  Close();
}

TEST_F(TextOperations, FamilyAndStyleChooseTheFaceAndOnlyMissingBoldIsEmulated) {
  ASSERT_GE(Tarvoni::SetFontA(pdf, "Times", fsBold | fsItalic, 20, true, cp1252), 0);
  EXPECT_TRUE(Tarvoni::WriteTextA(pdf, 50, 700, "Bold italic"));
  // Symbol has no bold face: 300 more than its weight is drawn as a stroke.
  ASSERT_GE(Tarvoni::SetFontA(pdf, "Symbol", fsBold, 20, true, cp1252), 0);
  EXPECT_TRUE(Tarvoni::WriteTextA(pdf, 50, 650, "abc"));
  Close();
  const std::string fonts = RunTool("pdffonts '" + path + "'");
  EXPECT_NE(fonts.find("Times-BoldItalic"), std::string::npos) << fonts;
  const std::string content = Content();
  EXPECT_NE(content.find("2 Tr"), std::string::npos) << content;
  EXPECT_EQ(content.find("2 Tr"), content.rfind("2 Tr")) << content;
}

TEST_F(TextOperations, ContinuedLinesMoveByTheLeading) {
  EXPECT_FALSE(Tarvoni::BeginContinueText(pdf, 50, 700));
  EXPECT_EQ(LastError(), Code(kSyntax, 101));
  ASSERT_GE(Tarvoni::SetFontA(pdf, "Courier", 0, 12, true, cp1252), 0);
  ASSERT_TRUE(Tarvoni::BeginContinueText(pdf, 50, 700));
  EXPECT_EQ(Tarvoni::GetLeading(pdf), 12.0);
  EXPECT_TRUE(Tarvoni::AddContinueTextA(pdf, "one"));
  EXPECT_TRUE(Tarvoni::AddContinueTextA(pdf, ""));
  EXPECT_TRUE(Tarvoni::AddContinueTextW(pdf, W(u"three")));
  Close();
  const std::string content = Content();
  EXPECT_NE(content.find("1 0 0 1 50 700 Tm\n[(one)]TJ"), std::string::npos) << content;
  EXPECT_NE(content.find("1 0 0 1 50 676 Tm\n[(three)]TJ"), std::string::npos) << content;
}

// Continued text is written by WriteText, so a missing font is reported
// under that name. An empty 8-bit line writes nothing, yet its next line
// needs the font's writing direction: it reports the missing font itself.
TEST(ContinuedText, MissingFontIsReportedByTheOperationThatWrites) {
  struct Case {
    const char* what;
    std::uint32_t flags;
    std::int32_t (*add)(IPDF*);
    const char* message;
  } cases[] = {
      {"8-bit text", 0, [](IPDF* p) { return Tarvoni::AddContinueTextA(p, "one"); }, "WriteText: No active font!"},
      {"UTF-8 text", 32, [](IPDF* p) { return Tarvoni::AddContinueTextA(p, "one"); }, "WriteText: No active font!"},
      {"UTF-16 text", 0, [](IPDF* p) { return Tarvoni::AddContinueTextW(p, W(u"one")); },
       "WriteText: No active font!"},
      {"empty 8-bit line", 0, [](IPDF* p) { return Tarvoni::AddContinueTextA(p, ""); },
       "AddContinueText: No active font!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IPDF* pdf = Tarvoni::NewPDF();
    Errors errors;
    Tarvoni::SetOnErrorProc(pdf, &errors, &Errors::Record);
    Tarvoni::SetGStateFlags(pdf, c.flags, false);
    EXPECT_FALSE(c.add(pdf));
    EXPECT_EQ(static_cast<std::uint32_t>(static_cast<Tarvoni::CPDF*>(pdf)->LastError()), Code(kSyntax, 101));
    ASSERT_EQ(errors.messages.size(), 1u);
    EXPECT_EQ(errors.messages[0], c.message);
    Tarvoni::DeletePDF(pdf);
  }
  // The UTF-16 form checks no font for an empty line: without one, the
  // line moves on as a horizontal line does.
  IPDF* pdf = Tarvoni::NewPDF();
  Errors errors;
  Tarvoni::SetOnErrorProc(pdf, &errors, &Errors::Record);
  EXPECT_TRUE(Tarvoni::AddContinueTextW(pdf, W(u"")));
  EXPECT_TRUE(errors.messages.empty());
  Tarvoni::DeletePDF(pdf);
}

// A vertical font writes down its column. Text set beside a column starts
// a column of its own there, at the same height: a number in the running
// TJ array would only move it up or down the first column. Continued
// UTF-16 lines of a vertical font go sideways by the leading, as 8-bit
// lines do, so a line never runs over the one before.
TEST_F(TextOperations, VerticalTextBesideAColumnStartsItsOwnColumn) {
  const char* cmaps = "/usr/share/poppler/cMap";
  const char* dejavu = test_fonts::FontFolder("DejaVu Sans:style=Book");
  ASSERT_INSTALLED(FileExists(cmaps), "poppler-data");
  auto* engine = static_cast<Tarvoni::CPDF*>(pdf);
  ASSERT_GT(engine->SetCMapDirA(cmaps, Tarvoni::lcmRecursive), 0);
  const std::int32_t cmap = engine->LoadCMap("UniJIS-UCS2-V", false);
  ASSERT_GE(cmap, 0);
  ASSERT_GT(engine->AddFontSearchPathA(dejavu, false), 0);
  ASSERT_GE(engine->SetCIDFontA(cmap, "DejaVu Sans", 0, 24, true), 0);
  ASSERT_TRUE(engine->ActiveFont()->IsVertical());
  struct Case {
    const char* what;
    double y;  // top of the columns
    std::int32_t (*write)(IPDF*, double y);
    char16_t first, second;
    double across;  // from the first column to the second
  } cases[] = {
      {"text at a point", 750,
       [](IPDF* p, double y) {
         return Tarvoni::WriteTextW(p, 100, y, W(u"1A")) && Tarvoni::WriteTextW(p, 200, y, W(u"2B")) ? 1 : 0;
       },
       u'1', u'2', 100},
      {"text under a matrix", 600,
       [](IPDF* p, double y) {
         const Tarvoni::TPDFMatrix first{1, 0, 0, 1, 100, y}, second{1, 0, 0, 1, 150, y};
         return Tarvoni::WriteTextMatrixExW(p, &first, W(u"3C"), 2) &&
                Tarvoni::WriteTextMatrixExW(p, &second, W(u"4D"), 2) ? 1 : 0;
       },
       u'3', u'4', 50},
      {"continued UTF-16 lines", 450,
       [](IPDF* p, double y) {
         return Tarvoni::BeginContinueText(p, 100, y) && Tarvoni::SetLeading(p, 30) &&
                Tarvoni::AddContinueTextW(p, W(u"5E")) && Tarvoni::AddContinueTextW(p, W(u"6F")) ? 1 : 0;
       },
       u'5', u'6', 30},
  };
  for (const Case& c : cases) ASSERT_TRUE(c.write(pdf, c.y)) << c.what;
  Close();
  const std::string chars = RunTool("mutool draw -F stext -o - '" + path + "' 2>/dev/null");
  // The origin of a glyph as mutool places it, in top-down page units.
  auto origin = [&](char16_t glyph, double& x, double& y) {
    const std::size_t at = chars.find(std::string("c=\"") + static_cast<char>(glyph) + "\"");
    ASSERT_NE(at, std::string::npos) << static_cast<char>(glyph) << " in " << chars;
    const std::size_t tag = chars.rfind("<char ", at);
    x = std::stod(chars.substr(chars.find(" x=\"", tag) + 4));
    y = std::stod(chars.substr(chars.find(" y=\"", tag) + 4));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    origin(c.first, x1, y1);
    origin(c.second, x2, y2);
    // Digits are equally wide: hanging centred in their columns, their
    // origins are as far apart as the columns.
    EXPECT_NEAR(x2 - x1, c.across, 0.01) << chars;
    EXPECT_NEAR(y2, y1, 0.01) << chars;
  }
}

TEST_F(TextOperations, OpenPathIsReportedDiscardedAndTheTextStillWritten) {
  ASSERT_GE(Tarvoni::SetFontA(pdf, "Helvetica", 0, 10, true, cp1252), 0);
  ASSERT_TRUE(Tarvoni::MoveTo(pdf, 10, 10));
  ASSERT_TRUE(Tarvoni::LineTo(pdf, 100, 100));
  // The error is reported, yet the text goes on.
  EXPECT_TRUE(Tarvoni::WriteTextA(pdf, 50, 50, "after path"));
  EXPECT_EQ(LastError(), Code(kSyntax, 299));
  Close();
  const std::string content = Content();
  // The path never reaches the content.
  EXPECT_EQ(content.find(" l\n"), std::string::npos) << content;
  EXPECT_NE(content.find("(after path)"), std::string::npos) << content;
}

TEST_F(TextOperations, TextStateSettingsAreCheckedAndWritten) {
  EXPECT_FALSE(Tarvoni::SetBidiMode(pdf, 3));
  EXPECT_EQ(LastError(), Code(kValue, 234));
  EXPECT_FALSE(Tarvoni::SetBidiMode(pdf, -1));
  EXPECT_FALSE(Tarvoni::SetTextScaling(pdf, 0));
  EXPECT_FALSE(Tarvoni::SetFontSelMode(pdf, 3));
  EXPECT_FALSE(Tarvoni::SetItalicAngle(pdf, 31));
  ASSERT_GE(Tarvoni::SetFontA(pdf, "Helvetica", 0, 10, true, cp1252), 0);
  ASSERT_TRUE(Tarvoni::SetCharacterSpacing(pdf, 1));
  ASSERT_TRUE(Tarvoni::SetWordSpacing(pdf, 2));
  ASSERT_TRUE(Tarvoni::SetTextScaling(pdf, 90));
  ASSERT_TRUE(Tarvoni::SetTextDrawMode(pdf, 1));
  EXPECT_TRUE(Tarvoni::WriteTextA(pdf, 50, 50, "state"));
  Close();
  const std::string content = Content();
  for (const char* op : {"1 Tc\n", "2 Tw\n", "90 Tz\n", "1 Tr\n"}) EXPECT_NE(content.find(op), std::string::npos) << op;
}

TEST_F(TextOperations, AngleTextTurnsTheBaselineAndLeavesTheMatrix) {
  ASSERT_GE(Tarvoni::SetFontA(pdf, "Helvetica", 0, 10, true, cp1252), 0);
  EXPECT_TRUE(Tarvoni::WriteAngleTextA(pdf, "up", 90, 100, 100, 10, 0));
  EXPECT_TRUE(Tarvoni::WriteTextA(pdf, 20, 20, "flat"));
  Close();
  const std::string content = Content();
  EXPECT_NE(content.find("0 1 -1 0 100 110 Tm"), std::string::npos) << content;
  EXPECT_NE(content.find("1 0 0 1 20 20 Tm"), std::string::npos) << content;
}

TEST_F(TextOperations, WidthAndLastPositionFollowTheMetrics) {
  ASSERT_GE(Tarvoni::SetFontA(pdf, "Helvetica", 0, 10, true, cp1252), 0);
  // A 667 + V 667 at 10 units, no kerning in plain measurement.
  EXPECT_NEAR(Tarvoni::GetTextWidthA(pdf, "AV"), 13.34, 1e-5);
  ASSERT_TRUE(Tarvoni::SetCharacterSpacing(pdf, 1));
  EXPECT_NEAR(Tarvoni::GetTextWidthA(pdf, "AV"), 14.34, 1e-5);
  ASSERT_TRUE(Tarvoni::WriteTextA(pdf, 30, 40, "AV"));
  EXPECT_NEAR(Tarvoni::GetLastTextPosX(pdf), 30 + 15.34, 1e-4);
  EXPECT_NEAR(Tarvoni::GetLastTextPosY(pdf), 40, 1e-9);
  Close();
}

// Angle text leaves the end of its width on the turned x axis through the
// frame's origin, wherever in the frame it began; the UTF-16 form writes
// its text as WriteText does at a point of the turned frame and leaves the
// end of the text in the frame's own units.
TEST_F(TextOperations, AngleTextLeavesTheEndOfItsWidthOnTheTurnedFrame) {
  ASSERT_GE(Tarvoni::SetFontA(pdf, "Helvetica", 0, 10, true, cp1252), 0);
  const double hi = 9.44;  // H 722 + i 222 at 10 units
  struct Case {
    const char* what;
    bool wide;
    double angle, x, y;
  } cases[] = {
      {"8-bit at 0 degrees", false, 0, 300 + hi, 400},
      {"8-bit at 90 degrees", false, 90, 300, 400 + hi},
      {"UTF-16 at 90 degrees", true, 90, 10 + hi, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.wide ? Tarvoni::WriteAngleTextW(pdf, W(u"Hi"), c.angle, 300, 400, 10, 5)
                       : Tarvoni::WriteAngleTextA(pdf, "Hi", c.angle, 300, 400, 10, 5));
    EXPECT_NEAR(Tarvoni::GetLastTextPosX(pdf), c.x, 1e-4);
    EXPECT_NEAR(Tarvoni::GetLastTextPosY(pdf), c.y, 1e-4);
  }
  Close();
}

// A restore brings back the font with its size and the spacing, scaling
// and render mode of the level, and the text after it is written with them.
// The text rise lifts the baseline in the written content, and a restored
// level brings the rise of the level back.
TEST_F(TextOperations, TextRiseRaisesTheBaseline) {
  ASSERT_GE(Tarvoni::SetFontA(pdf, "Helvetica", 0, 10, true, cp1252), 0);
  ASSERT_TRUE(Tarvoni::WriteTextA(pdf, 50, 500, "flat"));
  ASSERT_TRUE(Tarvoni::SaveGraphicState(pdf));
  ASSERT_TRUE(Tarvoni::SetTextRise(pdf, 6));
  ASSERT_TRUE(Tarvoni::WriteTextA(pdf, 100, 500, "raised"));
  ASSERT_TRUE(Tarvoni::RestoreGraphicState(pdf));
  EXPECT_EQ(Tarvoni::GetTextRise(pdf), 0.0);
  ASSERT_TRUE(Tarvoni::WriteTextA(pdf, 150, 500, "down"));
  Close();
  const std::string content = Content();
  EXPECT_NE(content.find("\n6 Ts\n"), std::string::npos) << content;
  const std::string words = RunTool("pdftotext -bbox '" + path + "' -");
  auto yMaxOf = [&](const char* word) {
    const std::size_t at = words.find(std::string(">") + word + "<");
    EXPECT_NE(at, std::string::npos) << word << " in " << words;
    if (at == std::string::npos) return 0.0;
    return std::stod(words.substr(words.rfind("yMax=\"", at) + 6));
  };
  // pdftotext measures from the top: the raised word ends 6 units higher.
  EXPECT_NEAR(yMaxOf("flat") - yMaxOf("raised"), 6.0, 0.5) << words;
  EXPECT_NEAR(yMaxOf("down"), yMaxOf("flat"), 0.01) << words;
}

TEST_F(TextOperations, RestoreBringsBackTheTextStateOfTheLevel) {
  auto* engine = static_cast<Tarvoni::CPDF*>(pdf);
  const std::int32_t helvetica = Tarvoni::SetFontA(pdf, "Helvetica", 0, 10, true, cp1252);
  ASSERT_GE(helvetica, 0);
  ASSERT_TRUE(Tarvoni::SaveGraphicState(pdf));
  ASSERT_GE(Tarvoni::SetFontA(pdf, "Courier", 0, 20, true, cp1252), 0);
  ASSERT_TRUE(Tarvoni::SetCharacterSpacing(pdf, 3));
  ASSERT_TRUE(Tarvoni::SetWordSpacing(pdf, 4));
  ASSERT_TRUE(Tarvoni::SetTextScaling(pdf, 80));
  ASSERT_TRUE(Tarvoni::SetTextDrawMode(pdf, 1));
  ASSERT_TRUE(Tarvoni::WriteTextA(pdf, 50, 700, "inside"));
  ASSERT_TRUE(Tarvoni::RestoreGraphicState(pdf));
  EXPECT_EQ(Tarvoni::GetActiveFont(pdf), helvetica);
  EXPECT_EQ(engine->ActiveFont()->GetFontSize(), 10.0);
  EXPECT_EQ(Tarvoni::GetCharacterSpacing(pdf), 0.0);
  EXPECT_EQ(Tarvoni::GetWordSpacing(pdf), 0.0);
  EXPECT_EQ(Tarvoni::GetTextScaling(pdf), 100.0);
  EXPECT_EQ(Tarvoni::GetTextDrawMode(pdf), 0);
  ASSERT_TRUE(Tarvoni::WriteTextA(pdf, 50, 650, "after"));
  // The same font given another size inside a level gets its size back.
  ASSERT_TRUE(Tarvoni::SaveGraphicState(pdf));
  ASSERT_TRUE(Tarvoni::ChangeFontSize(pdf, 30));
  ASSERT_TRUE(Tarvoni::RestoreGraphicState(pdf));
  EXPECT_EQ(engine->ActiveFont()->GetFontSize(), 10.0);
  Close();
  const std::string content = Content();
  const std::size_t inside = content.find("(inside)");
  const std::size_t after = content.find("(after)");
  ASSERT_NE(inside, std::string::npos) << content;
  ASSERT_NE(after, std::string::npos) << content;
  const std::string between = content.substr(inside, after - inside);
  for (const char* op : {"\n0 Tc\n", "\n0 Tw\n", "\n100 Tz\n", "\n0 Tr\n", " 10 Tf\n"})
    EXPECT_NE(between.find(op), std::string::npos) << op << " in " << content;
  const std::string words = RunTool("pdftotext -bbox '" + path + "' -");
  const std::size_t word = words.find(">after<");
  ASSERT_NE(word, std::string::npos) << words;
  // Helvetica 10: "after" is 20.01 units wide; in Courier 20 at 80 per cent
  // with the spacing of the level it would be more than 48.
  const std::size_t xMin = words.rfind("xMin=\"", word), xMax = words.rfind("xMax=\"", word);
  const double width = std::stod(words.substr(xMax + 6)) - std::stod(words.substr(xMin + 6));
  EXPECT_NEAR(width, 20.01, 0.5) << words;
}

// The font origin goes with the page coordinates: a restore brings it back
// only when it brings them back.
TEST_F(TextOperations, FontOriginComesBackWithThePageCoordinates) {
  ASSERT_TRUE(Tarvoni::SaveGraphicState(pdf));
  ASSERT_TRUE(Tarvoni::SetFontOrigin(pdf, 1));
  ASSERT_TRUE(Tarvoni::RestoreGraphicState(pdf));
  EXPECT_EQ(Tarvoni::GetFontOrigin(pdf), 1);
  Tarvoni::SetGStateFlags(pdf, 1, false);  // gfRestorePageCoords
  ASSERT_TRUE(Tarvoni::SaveGraphicState(pdf));
  ASSERT_TRUE(Tarvoni::SetFontOrigin(pdf, 0));
  ASSERT_TRUE(Tarvoni::RestoreGraphicState(pdf));
  EXPECT_EQ(Tarvoni::GetFontOrigin(pdf), 1);
  Close();
}

TEST_F(TextOperations, NamesOfSingleFacesSelectThatFace) {
  ASSERT_TRUE(Tarvoni::SetFontSelMode(pdf, 1));
  ASSERT_GE(Tarvoni::SetFontA(pdf, "Helvetica-BoldOblique", 0, 12, true, cp1252), 0);
  EXPECT_TRUE(Tarvoni::WriteTextA(pdf, 50, 700, "PostScript name"));
  ASSERT_TRUE(Tarvoni::SetFontSelMode(pdf, 0));
  // Full names match without regard to case and spaces.
  const std::int32_t courier = Tarvoni::SetFontExA(pdf, "courierbold", 0, 12, true, cp1252);
  ASSERT_GE(courier, 0);
  EXPECT_TRUE(Tarvoni::WriteTextA(pdf, 50, 680, "full name"));
  // ChangeFont returns 0 and brings the face back.
  ASSERT_GE(Tarvoni::SetFontA(pdf, "Times", 0, 12, true, cp1252), 0);
  EXPECT_TRUE(Tarvoni::ChangeFont(pdf, courier));
  EXPECT_EQ(Tarvoni::GetActiveFont(pdf), courier);
  EXPECT_FALSE(Tarvoni::ChangeFont(pdf, 99));
  EXPECT_EQ(LastError(), Code(kValue, 140));
  Close();
  const std::string fonts = RunTool("pdffonts '" + path + "'");
  EXPECT_NE(fonts.find("Helvetica-BoldOblique"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("Courier-Bold "), std::string::npos) << fonts;
}

TEST_F(TextOperations, MissingGlyphsAreAWarningAndTheTextIsWritten) {
  ASSERT_GE(Tarvoni::SetFontW(pdf, W(u"Helvetica"), 0, 12, true, cpUnicode), 0);
  EXPECT_TRUE(Tarvoni::WriteTextW(pdf, 50, 700, W(u"a\u03A9b")));
  EXPECT_EQ(LastError(), Code(kWarning, 400));
  ASSERT_FALSE(errors.messages.empty());
  EXPECT_NE(errors.messages.back().find("Helvetica"), std::string::npos) << errors.messages.back();
  Close();
  EXPECT_NE(Content().find("[(a?b)]TJ"), std::string::npos) << Content();
}

TEST_F(TextOperations, ItalicThatTheFontLacksIsSlanted) {
  ASSERT_GE(Tarvoni::SetFontA(pdf, "Symbol", fsItalic, 10, true, cp1252), 0);
  EXPECT_TRUE(Tarvoni::WriteTextA(pdf, 50, 700, "abc"));
  Close();
  EXPECT_NE(Content().find("1 0 .26795 1 50 700 Tm"), std::string::npos) << Content();
}

TEST_F(TextOperations, ServicesSelectFontsByNameKeyAndLikeAnother) {
  auto* engine = static_cast<Tarvoni::CPDF*>(pdf);
  std::uint32_t state = 0xFFFFFFFFu;
  const std::uint32_t key = DOCDRV::CRC32Str(state, DOCDRV::crcExact, "Helvetica");
  const std::int32_t handle = engine->SetFontByChecksum(key, fsRegular, 12, true, cp1252);
  ASSERT_GE(handle, 0);
  EXPECT_EQ(engine->SetFontByChecksum(key, engine->ActiveFont()->GetFontStyle(), 20, true, cp1252), handle);
  EXPECT_EQ(engine->ActiveFont()->GetFontSize(), 20.0);
  // Like the active font: the same family and style, the active font stays.
  DRV_FONT::IFont* like = engine->SelectFontLike(engine->ActiveFont(), true, cp1252);
  ASSERT_NE(like, nullptr);
  EXPECT_EQ(std::string(like->GetBaseFontName()), "Helvetica");
  EXPECT_EQ(engine->GetActiveFont(), handle);
  state = 0xFFFFFFFFu;
  const std::uint32_t times = DOCDRV::CRC32Str(state, DOCDRV::crcNoCaseNoSpaces, "times");
  DRV_FONT::IFont* selected = engine->SelectFontByChecksum(times, fsBold, true, cp1252);
  ASSERT_NE(selected, nullptr);
  EXPECT_EQ(std::string(selected->GetBaseFontName()), "Times-Bold");
  state = 0xFFFFFFFFu;
  EXPECT_EQ(engine->SelectFontByChecksum(DOCDRV::CRC32Str(state, 3, "nothing"), fsRegular, true, cp1252), nullptr);
  Close();
}

TEST_F(TextOperations, NumbersThatAreNoNumbersAreRefused) {
  const double nan = std::nan(""), inf = HUGE_VAL;
  EXPECT_EQ(Tarvoni::SetFontA(pdf, "Helvetica", 0, nan, true, cp1252), static_cast<std::int32_t>(Code(kValue, 112)));
  ASSERT_GE(Tarvoni::SetFontA(pdf, "Helvetica", 0, 10, true, cp1252), 0);
  EXPECT_FALSE(Tarvoni::WriteTextA(pdf, nan, 10, "x"));
  EXPECT_EQ(LastError(), Code(kValue, 115));
  EXPECT_FALSE(Tarvoni::WriteAngleTextA(pdf, "x", inf, 10, 10, 0, 0));
  EXPECT_FALSE(Tarvoni::SetCharacterSpacing(pdf, inf));
  EXPECT_FALSE(Tarvoni::SetTextScaling(pdf, inf));
  EXPECT_FALSE(Tarvoni::ChangeFontSize(pdf, nan));
  EXPECT_FALSE(Tarvoni::SetItalicAngle(pdf, nan));
  const Tarvoni::TPDFMatrix m{1, 0, 0, nan, 0, 0};
  EXPECT_FALSE(Tarvoni::WriteTextMatrixA(pdf, &m, "x"));
  EXPECT_TRUE(Tarvoni::WriteTextA(pdf, 10, 10, "fine"));
  Close();
}

TEST_F(TextOperations, TextOfAFreedDocumentNeverReachesTheNextOne) {
  ASSERT_GE(Tarvoni::SetFontA(pdf, "Helvetica", 0, 10, true, cp1252), 0);
  ASSERT_TRUE(Tarvoni::WriteTextA(pdf, 50, 50, "forgotten"));
  ASSERT_TRUE(Tarvoni::FreePDF(pdf));
  ASSERT_TRUE(Tarvoni::CreateNewPDFA(pdf, path.c_str()));
  ASSERT_TRUE(Tarvoni::Append(pdf));
  EXPECT_FALSE(Tarvoni::WriteTextA(pdf, 50, 50, "no font"));
  ASSERT_GE(Tarvoni::SetFontA(pdf, "Courier", 0, 10, true, cp1252), 0);
  ASSERT_TRUE(Tarvoni::WriteTextA(pdf, 50, 50, "kept"));
  Close();
  const std::string content = Content();
  EXPECT_EQ(content.find("forgotten"), std::string::npos) << content;
  EXPECT_NE(content.find("[(kept)]TJ"), std::string::npos) << content;
}

// In top-down coordinates a positive angle turns the text clockwise on the
// page, the other way round from bottom-up coordinates, in the 8-bit and the
// UTF-16 form alike; text at a point after them stays upright.
TEST_F(TextOperations, TopDownCoordinatesTurnAngleTextClockwise) {
  ASSERT_TRUE(Tarvoni::SetPageCoords(pdf, 1));
  ASSERT_GE(Tarvoni::SetFontA(pdf, "Helvetica", 0, 10, true, cp1252), 0);
  EXPECT_TRUE(Tarvoni::WriteAngleTextA(pdf, "down", 90, 100, 100, 0, 0));
  EXPECT_TRUE(Tarvoni::WriteAngleTextW(pdf, W(u"wide"), 90, 300, 100, 0, 0));
  EXPECT_TRUE(Tarvoni::WriteTextA(pdf, 100, 50, "upright"));
  Close();
  const std::string content = Content();
  // 100 units from the top of the 842 high page, the baseline pointing down.
  EXPECT_NE(content.find("0 -1 1 0 100 742 Tm"), std::string::npos) << content;
  EXPECT_NE(content.find("0 -1 1 0 300 742 Tm"), std::string::npos) << content;
  EXPECT_NE(content.find("1 0 0 1 100 792 Tm"), std::string::npos) << content;
  // Poppler measures from the top: each turned word begins at 100 and runs
  // down the page by its width (d 556 o 556 w 722 n 556, w 722 i 222 d 556
  // e 556 at 10 units), its glyphs standing to the right of the baseline.
  const std::string words = RunTool("pdftotext -bbox '" + path + "' -");
  struct Word {
    const char* text;
    double x, width;
  } turned[] = {{"down", 100, 23.9}, {"wide", 300, 20.56}};
  for (const Word& w : turned) {
    SCOPED_TRACE(w.text);
    const std::size_t at = words.find(std::string(">") + w.text + "<");
    ASSERT_NE(at, std::string::npos) << words;
    const std::size_t box = words.rfind("<word", at);
    auto number = [&](const char* key) { return std::stod(words.substr(words.find(key, box) + std::strlen(key))); };
    EXPECT_NEAR(number("yMin=\""), 100, 0.5) << words;
    EXPECT_NEAR(number("yMax=\""), 100 + w.width, 0.5) << words;
    EXPECT_LT(number("xMin=\""), w.x);
    EXPECT_GT(number("xMax=\""), w.x + 5);
  }
}

}  // namespace text_operations_test
