// Logical fonts whose face name is a font file name ("arial.ttf"): the
// converter loads that file from the registered font folders instead of
// looking for a family of that name, and reports a missing file once for
// the engine's life.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "emf_test_util.h"

namespace metafile_font_files_test {

using namespace emftest;

namespace {

constexpr int kW = 300, kH = 120;

// A metafile that selects the face and writes a word with it.
Bytes WordIn(const std::string& tag, const char* face, const char* word) {
  return Draw(tag, kW, kH, [&](HDC dc) {
    SetBkMode(dc, TRANSPARENT);
    SelectObject(dc, CreateFontA(-24, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, face));
    TextOutA(dc, 20, 40, word, static_cast<int>(std::strlen(word)));
  });
}

std::vector<std::string> g_messages;
std::int32_t g_answer = 0;

std::int32_t KeepMessage(const void*, std::int32_t, const char* message, std::int32_t) {
  g_messages.emplace_back(message);
  return g_answer;
}

// One engine object that converts metafiles onto pages of one document.
class Engine {
 public:
  explicit Engine(const std::string& tag) : m_Path(Tmp(tag + ".pdf")) {
    m_PDF = Tarvoni::NewPDF();
    Tarvoni::SetOnErrorProc(m_PDF, nullptr, KeepMessage);
    Tarvoni::CreateNewPDFA(m_PDF, m_Path.c_str());
    Tarvoni::SetPageWidth(m_PDF, kW);
    Tarvoni::SetPageHeight(m_PDF, kH);
    Tarvoni::SetPageCoords(m_PDF, 1);
  }
  ~Engine() { Tarvoni::DeletePDF(m_PDF); }
  Tarvoni::IPDF* PDF() { return m_PDF; }
  // A new page holding the metafile; the flat result of the insertion.
  std::int32_t Page(const Bytes& emf) {
    Tarvoni::Append(m_PDF);
    const std::int32_t rc = Tarvoni::InsertMetafileEx(m_PDF, emf.data(), static_cast<std::uint32_t>(emf.size()),
                                                      nullptr, 0, 0, kW, kH);
    Tarvoni::EndPage(m_PDF);
    return rc;
  }
  const std::string& Close() {
    EXPECT_EQ(Tarvoni::CloseFile(m_PDF), 1) << Tarvoni::GetErrorMessage(m_PDF);
    return m_Path;
  }

 private:
  std::string m_Path;
  Tarvoni::IPDF* m_PDF = nullptr;
};

class MetafileFontFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    g_messages.clear();
    g_answer = 0;
  }
};

} // namespace

// The face "tvfilefont.ttf" is a copy of DejaVu Serif in a registered
// folder: the text is written in DejaVu Serif, not in the sans-serif
// fallback a family name that is not installed gets.
TEST_F(MetafileFontFiles, FaceNamedByFileLoadsThatFile) {
  const char* serif = test_fonts::FontFile("DejaVu Serif:style=Book");
  ASSERT_NE(*serif, '\0');
  const std::string folder = Tmp("font_files_folder");
  mkdir(folder.c_str(), 0755);
  {
    std::ifstream in(serif, std::ios::binary);
    std::ofstream out(folder + "/tvfilefont.ttf", std::ios::binary);
    out << in.rdbuf();
    ASSERT_TRUE(out.good());
  }
  Engine engine("font_files_found");
  ASSERT_GE(Tarvoni::AddFontSearchPathA(engine.PDF(), folder.c_str(), false), 0);
  EXPECT_EQ(engine.Page(WordIn("font_files_found", "tvfilefont.ttf", "Serifed")), 1);
  const std::string pdf = engine.Close();
  std::string qpdf;
  EXPECT_TRUE(QpdfClean(pdf, &qpdf)) << qpdf;
  EXPECT_NE(Text(pdf).find("Serifed"), std::string::npos);
  const std::string fonts = test_tools::RunTool("pdffonts '" + pdf + "'");
  EXPECT_NE(fonts.find("DejaVuSerif"), std::string::npos) << fonts;
  EXPECT_TRUE(g_messages.empty()) << g_messages.front();
}

// A bolder weight and italic asked of a face named by its file are
// emulated on that file's regular face: filled and stroked, and slanted.
TEST_F(MetafileFontFiles, BoldAndItalicOfAFontFileAreEmulated) {
  const char* serif = test_fonts::FontFile("DejaVu Serif:style=Book");
  ASSERT_NE(*serif, '\0');
  const std::string folder = Tmp("font_files_styled_folder");
  mkdir(folder.c_str(), 0755);
  {
    std::ifstream in(serif, std::ios::binary);
    std::ofstream out(folder + "/tvfilefont.ttf", std::ios::binary);
    out << in.rdbuf();
    ASSERT_TRUE(out.good());
  }
  Engine engine("font_files_styled");
  ASSERT_GE(Tarvoni::AddFontSearchPathA(engine.PDF(), folder.c_str(), false), 0);
  const Bytes emf = Draw("font_files_styled", kW, kH, [](HDC dc) {
    SetBkMode(dc, TRANSPARENT);
    SelectObject(dc, CreateFontA(-24, 0, 0, 0, FW_BOLD, 1, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "tvfilefont.ttf"));
    TextOutA(dc, 20, 40, "Styled", 6);
  });
  EXPECT_EQ(engine.Page(emf), 1);
  const std::string pdf = engine.Close();
  EXPECT_NE(Text(pdf).find("Styled"), std::string::npos);
  const std::string content = Content(pdf);
  EXPECT_NE(content.find("\n2 Tr\n"), std::string::npos) << content;
  const std::size_t tm = content.find(" Tm\n");
  ASSERT_NE(tm, std::string::npos) << content;
  double m[4] = {};
  ASSERT_EQ(std::sscanf(content.c_str() + content.rfind('\n', tm) + 1, "%lf %lf %lf %lf", &m[0], &m[1], &m[2], &m[3]),
            4);
  EXPECT_NEAR(m[2], m[0] * 0.2679491, 0.01) << content;
}

// A file that is in no folder: the text is drawn with the fallback font,
// and the warning comes once, though two metafiles name the file twice.
TEST_F(MetafileFontFiles, MissingFileIsReportedOnce) {
  Engine engine("font_files_missing");
  const Bytes emf = Draw("font_files_missing", kW, kH, [](HDC dc) {
    SetBkMode(dc, TRANSPARENT);
    for (int i = 0; i < 2; ++i) {
      SelectObject(dc, CreateFontA(-24, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "nosuchfont.ttf"));
      TextOutA(dc, 20, 40 + 40 * i, "Fallback", 8);
    }
  });
  EXPECT_EQ(engine.Page(emf), 1);
  EXPECT_EQ(engine.Page(emf), 1);
  const std::string pdf = engine.Close();
  std::string qpdf;
  EXPECT_TRUE(QpdfClean(pdf, &qpdf)) << qpdf;
  EXPECT_NE(Text(pdf).find("Fallback"), std::string::npos);
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0], "InsertMetafile: Required font: \"nosuchfont.ttf\" not found!");
}

// A host that ends the document on the warning ends the conversion with
// it; nothing is written into the page that went with the document.
TEST_F(MetafileFontFiles, HostEndingTheDocumentStopsTheConversion) {
  g_answer = 1;
  Engine engine("font_files_abort");
  Tarvoni::Append(engine.PDF());
  const Bytes emf = WordIn("font_files_abort", "nosuchfont.ttf", "Ended");
  EXPECT_NE(Tarvoni::InsertMetafileEx(engine.PDF(), emf.data(), static_cast<std::uint32_t>(emf.size()), nullptr, 0, 0,
                                      kW, kH),
            1);
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_NE(g_messages[0].find("Required font"), std::string::npos);
  EXPECT_NE(Tarvoni::EndPage(engine.PDF()), 1);  // no document any more
}

}  // namespace metafile_font_files_test
