// The search of find and replace on imported pages: spaces matched by
// gaps between records and inside TJ arrays, the limits of a line, the
// characters taken for a space and a hyphen, templates searched once, and
// the count of hits beside the words pdftotext finds.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>

#include "edit_text_test_util.h"
#include "test_requirements.h"

namespace edit_text_search_test {

namespace {

using edit_text_test::EditTextPage;
using edit_text_test::TextPageFile;
using edit_text_test::U;
using Tarvoni::EditTextEngine;

class EditTextSearch : public EditTextPage {
 protected:
  std::uint32_t Count(const std::string& content, const char16_t* pattern) {
    Open(TextPageFile(content));
    EditTextEngine engine(pdf);
    return engine.FindPattern(U(pattern));
  }
};

// Helvetica at 10 points: space 2.78 wide, "a" 5.56; a gap counts as a
// space from half a space width to three.
TEST_F(EditTextSearch, ASpaceMatchesSpacesRecordGapsAndKerningGaps) {
  const std::string content =
      "BT /F1 10 Tf 50 250 Td (a b) Tj ET\n"
      "BT /F1 10 Tf 50 200 Td (x) Tj 9.72 0 Td (y) Tj ET\n"
      "BT /F1 10 Tf 50 150 Td [(p) -300 (q) -20 (r)] TJ ET\n";
  Open(TextPageFile(content));
  EditTextEngine engine(pdf);
  ASSERT_EQ(engine.FindPattern(U(u" ")), 3u);
  const auto& m = engine.Matches();
  // The space character, then the gap before "y", then the kerning gap
  // before "q".
  EXPECT_EQ(m[0].StartKerning, 0);
  EXPECT_EQ(m[0].StartChar, 1);
  EXPECT_EQ(m[1].StartRecord, 2);
  EXPECT_EQ(m[1].StartKerning, -1);
  EXPECT_EQ(m[1].StartChar, -1);
  EXPECT_EQ(m[2].StartRecord, 3);
  EXPECT_EQ(m[2].StartKerning, 1);
  EXPECT_EQ(m[2].StartChar, -1);
}

TEST_F(EditTextSearch, AGapJoinsWordsOnlyOnOneLine) {
  struct Case {
    const char* what;
    const char* second;  // how "b" is placed after "a" at (50, 200)
    std::uint32_t hits;
  };
  const Case cases[] = {
      {"one and a half spaces apart", "1 0 0 1 59.73 200 Tm", 1},
      {"four spaces apart", "1 0 0 1 66.68 200 Tm", 0},
      {"2.5 units off the baseline", "1 0 0 1 59.73 202.5 Tm", 0},
      {"on a baseline one degree steeper", "0.99985 0.01745 -0.01745 0.99985 59.73 200 Tm", 0},
      {"overlapping backwards", "1 0 0 1 53 200 Tm", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string content =
        std::string("BT /F1 10 Tf 1 0 0 1 50 200 Tm (a) Tj ") + c.second + " (b) Tj ET";
    EXPECT_EQ(Count(content, u"a b"), c.hits);
    Tarvoni::DeletePDF(pdf);
    pdf = nullptr;
  }
}

TEST_F(EditTextSearch, CharactersTakenForASpaceAndAHyphen) {
  EXPECT_EQ(Count("BT /F1 10 Tf 50 200 Td (one\240two and x\255y) Tj ET", u"one two"), 1u);
  // The imported page is a template, which one object searches only once.
  EXPECT_EQ(EditTextEngine(pdf).FindPattern(U(u"x-y")), 1u);
  EXPECT_EQ(EditTextEngine(pdf).FindPattern(U(u"x y")), 0u);
}

// After a mismatch the search starts again with the next character, and
// occurrences do not overlap.
TEST_F(EditTextSearch, RestartsAfterTheMismatchingCharacter) {
  Open(TextPageFile("BT /F1 10 Tf 50 200 Td (aab xab aaaa) Tj ET"));
  EditTextEngine engine(pdf);
  EXPECT_EQ(engine.FindPattern(U(u"ab")), 1u);
  EXPECT_EQ(engine.Matches()[0].StartChar, 5);
  EXPECT_EQ(EditTextEngine(pdf).FindPattern(U(u"aa")), 3u);
  EXPECT_EQ(EditTextEngine(pdf).FindPattern(U(u"zz")), 0u);
}

// A code without a character (U+0000 in the record) is a character of the
// text like any other: no match runs across it.
TEST_F(EditTextSearch, ACodeWithoutACharacterBreaksAMatch) {
  EXPECT_EQ(Count("BT /F1 10 Tf 50 200 Td (a\\000b) Tj ET", u"ab"), 0u);
  EXPECT_EQ(Count("BT /F1 10 Tf 50 200 Td (a\\000bab) Tj ET", u"ab"), 1u);
}

TEST_F(EditTextSearch, AnEmptyFirstRecordEndsTheSearch) {
  EXPECT_EQ(Count("BT /F1 10 Tf 50 200 Td () Tj (abc) Tj ET", u"abc"), 0u);
}

TEST_F(EditTextSearch, FailuresAreReported) {
  Open(TextPageFile("BT /F1 10 Tf 50 200 Td (abc) Tj ET"));
  EditTextEngine engine(pdf);
  try {
    engine.FindPattern(U(u""));
    FAIL() << "an empty search text was accepted";
  } catch (const Tarvoni::EditTextError& e) {
    EXPECT_STREQ(e.what(), "The search text cannot be an empty string!");
  }
  // No open page: the text stack cannot start.
  ASSERT_EQ(Tarvoni::EndPage(pdf), 1);
  EXPECT_THROW(engine.FindPattern(U(u"abc")), Tarvoni::EditTextError);
  EditTextEngine detached(nullptr);
  EXPECT_THROW(detached.FindPattern(U(u"abc")), Tarvoni::EditTextError);
}

// A template placed on two pages is searched by the first search that
// reaches it; the same object passes over it on the second page.
TEST(EditTextTemplates, ATemplateIsSearchedOnce) {
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  ASSERT_EQ(Tarvoni::CreateNewPDFA(pdf, nullptr), 1);
  ASSERT_EQ(Tarvoni::Append(pdf), 1);
  const std::int32_t tpl = Tarvoni::BeginTemplate(pdf, 200, 50);
  ASSERT_GE(tpl, 0);
  ASSERT_GE(Tarvoni::SetFontA(pdf, "Helvetica", 0, 12, false, 2), 0);
  ASSERT_EQ(Tarvoni::WriteTextA(pdf, 10, 10, "shared words"), 1);
  ASSERT_EQ(Tarvoni::EndTemplate(pdf), 1);
  for (int page = 0; page < 2; ++page) {
    if (page > 0) {
      ASSERT_EQ(Tarvoni::Append(pdf), 1);
    }
    ASSERT_GE(Tarvoni::SetFontA(pdf, "Helvetica", 0, 12, false, 2), 0);
    ASSERT_EQ(Tarvoni::WriteTextA(pdf, 50, 700, "page words"), 1);
    ASSERT_EQ(Tarvoni::PlaceTemplate(pdf, tpl, 50, 500, 0, 0), 1);
    ASSERT_EQ(Tarvoni::EndPage(pdf), 1);
  }
  EditTextEngine engine(pdf);
  ASSERT_EQ(Tarvoni::EditPage(pdf, 1), 1);
  ASSERT_EQ(engine.FindPattern(U(u"words")), 2u);
  EXPECT_EQ(engine.Matches()[0].TemplateHandle, -1);
  EXPECT_EQ(engine.Matches()[1].TemplateHandle, tpl);
  ASSERT_EQ(Tarvoni::EndPage(pdf), 1);
  ASSERT_EQ(Tarvoni::EditPage(pdf, 2), 1);
  EXPECT_EQ(engine.FindPattern(U(u"words")), 1u);
  // A new object searches it again.
  EditTextEngine fresh(pdf);
  EXPECT_EQ(fresh.FindPattern(U(u"words")), 2u);
  EXPECT_EQ(Tarvoni::EndPage(pdf), 1);
  Tarvoni::DeletePDF(pdf);
}

// A search reads the templates; it does not edit them: the written
// document holds the template's content as it was drawn, however often it
// was searched.
TEST(EditTextTemplates, ASearchLeavesTheTemplatesAsTheyAre) {
  auto write = [](int searches, const std::string& name) {
    Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
    EXPECT_EQ(Tarvoni::CreateNewPDFA(pdf, nullptr), 1);
    EXPECT_EQ(Tarvoni::Append(pdf), 1);
    const std::int32_t tpl = Tarvoni::BeginTemplate(pdf, 200, 50);
    EXPECT_GE(Tarvoni::SetFontA(pdf, "Helvetica", 0, 12, false, 2), 0);
    EXPECT_EQ(Tarvoni::WriteTextA(pdf, 10, 10, "shared words"), 1);
    EXPECT_EQ(Tarvoni::EndTemplate(pdf), 1);
    EXPECT_EQ(Tarvoni::PlaceTemplate(pdf, tpl, 50, 500, 0, 0), 1);
    for (int i = 0; i < searches; ++i) {
      EditTextEngine engine(pdf);
      EXPECT_EQ(engine.FindPattern(U(u"words")), 1u);
    }
    EXPECT_EQ(Tarvoni::EndPage(pdf), 1);
    const std::string path = engineobj_test::TmpPath(name);
    EXPECT_EQ(Tarvoni::OpenOutputFileA(pdf, path.c_str()), 1);
    EXPECT_EQ(Tarvoni::CloseFile(pdf), 1) << Tarvoni::GetErrorMessage(pdf);
    Tarvoni::DeletePDF(pdf);
    std::string report;
    EXPECT_TRUE(engineobj_test::QpdfCheck(path, &report)) << report;
    // Font resource names are drawn at random for each document.
    return std::regex_replace(engineobj_test::FirstFormContent(path),
                              std::regex("/FT[A-Za-z]+ "), "/FT ");
  };
  const std::string drawn = write(0, "unsearched.pdf");
  ASSERT_NE(drawn.find("shared words"), std::string::npos);
  EXPECT_EQ(write(3, "searched.pdf"), drawn);
}

// On a corpus page the engine finds a word as often as pdftotext lists it.
TEST(EditTextCorpus, HitsAgreeWithPdftotextWords) {
  struct Case {
    const char* file;
    const char16_t* word;
    const char* ascii;
  };
  const Case cases[] = {
      {"pdfium-hello_world.pdf", u"world", "world"},
      {"pdfjs-shading_extend.pdf", u"Gradient", "Gradient"},
      {"qpdf-boxes.pdf", u"rectangle", "rectangle"},
  };
  for (const Case& c : cases) {
    const std::string path = std::string(TARVONI_CORPUS_DIR) + "/pdf/valid/" + c.file;
    NEED_CORPUS(engineobj_test::FileExists(path));
    SCOPED_TRACE(c.file);
    // Whole words as pdftotext boxes them, on page 1.
    const std::string boxes = engineobj_test::RunTool("pdftotext -q -f 1 -l 1 -bbox '" + path + "' -");
    std::istringstream in(boxes);
    std::string line;
    std::uint32_t containing = 0;
    while (std::getline(in, line)) {
      const std::size_t a = line.find('>'), b = line.find("</word>");
      if (line.find("<word") == std::string::npos || a == std::string::npos || b == std::string::npos) continue;
      const std::string word = line.substr(a + 1, b - a - 1);
      for (std::size_t at = word.find(c.ascii); at != std::string::npos; at = word.find(c.ascii, at + 1)) ++containing;
    }
    ASSERT_GT(containing, 0u);
    Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
    ASSERT_EQ(Tarvoni::CreateNewPDFA(pdf, nullptr), 1);
    ASSERT_GE(Tarvoni::OpenImportFileA(pdf, path.c_str(), 0, nullptr), 0);
    ASSERT_EQ(Tarvoni::Append(pdf), 1);
    ASSERT_GE(Tarvoni::ImportPageEx(pdf, 1, 1.0, 1.0), 0);
    EditTextEngine engine(pdf);
    const std::uint32_t hits = engine.FindPattern(U(c.word));
    // The engine matches inside words too: every occurrence pdftotext has.
    EXPECT_EQ(hits, containing);
    Tarvoni::DeletePDF(pdf);
  }
}

}  // namespace

}  // namespace edit_text_search_test
