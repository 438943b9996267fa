// Find and replace on hostile and damaged input ends in a result or a
// reported failure, never a crash or hang: every valid and damaged corpus
// file, a form that draws itself, templates nested deeper than the search
// follows, and a TJ array of many kerning gaps.
#include <gtest/gtest.h>

#include <dirent.h>

#include <string>
#include <vector>

#include "edit_text_test_util.h"
#include "test_requirements.h"

namespace edit_text_hostile_test {

namespace {

using edit_text_test::EditTextPage;
using edit_text_test::TextPageFile;
using edit_text_test::U;
using Tarvoni::EditTextEngine;

std::vector<std::string> PdfFiles(const std::string& folder) {
  std::vector<std::string> files;
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* e = readdir(dir)) {
      const std::string name = e->d_name;
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".pdf") == 0) files.push_back(folder + "/" + name);
    }
    closedir(dir);
  }
  return files;
}

// Searches and replaces on each of the first two pages; the number of
// searches that found something.
int FindAndReplace(Tarvoni::IPDF* pdf) {
  int found = 0;
  for (const char16_t* pattern : {u" ", u"e", u"a b"}) {
    try {
      EditTextEngine engine(pdf);
      if (engine.FindPattern(U(pattern)) > 0) {
        ++found;
        engine.ReplacePattern(U(u"xy z"));
      }
    } catch (const Tarvoni::EditTextError&) {
    }
  }
  return found;
}

TEST(EditTextHostileFiles, CorpusFilesEndCleanly) {
  const std::string root = std::string(TARVONI_CORPUS_DIR) + "/pdf/";
  std::vector<std::string> files = PdfFiles(root + "valid");
  const std::vector<std::string> damaged = PdfFiles(root + "damaged");
  NEED_CORPUS(!files.empty() && !damaged.empty());
  files.insert(files.end(), damaged.begin(), damaged.end());
  int searched = 0;
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
    ASSERT_EQ(Tarvoni::CreateNewPDFA(pdf, nullptr), 1);
    if (Tarvoni::OpenImportFileA(pdf, file.c_str(), 0, nullptr) >= 0) {
      for (std::uint32_t page = 1; page <= 2 && Tarvoni::Append(pdf); ++page) {
        if (Tarvoni::ImportPageEx(pdf, page, 1.0, 1.0) >= 0) searched += FindAndReplace(pdf);
        Tarvoni::EndPage(pdf);
      }
    }
    Tarvoni::DeletePDF(pdf);
  }
  EXPECT_GT(searched, 50);
}

class EditTextHostile : public EditTextPage {};

// Forms that draw themselves, directly or through another: the search
// passes over a form it is already inside without opening it again, finds
// the text of every form once, reports no error, and the page is written
// as it was.
TEST_F(EditTextHostile, FormsThatDrawThemselves) {
  using edit_text_test::Stream;
  // A form naming the font and the given form as its resources.
  auto form = [](const std::string& drawn) {
    return "/Type /XObject /Subtype /Form /BBox [0 0 400 300] /Resources << /Font << /F1 5 0 R >> /XObject << " +
           drawn + " >> >>";
  };
  struct Case {
    const char* what;
    const char* firstDraws;  // the form the first form draws after its text
    std::uint32_t hits;
  };
  const Case cases[] = {{"a form drawing itself", "/Fm1 7 0 R", 2}, {"two forms drawing each other", "/Fm2 8 0 R", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open(TextPageFile("q /Fm1 Do Q BT /F1 10 Tf 50 50 Td (outside) Tj ET",
                      {{7, Stream(form(c.firstDraws), std::string("BT /F1 10 Tf 50 200 Td (inside) Tj ET ") +
                                                          std::string(c.firstDraws, 4) + " Do")},
                       {8, Stream(form("/Fm1 7 0 R"), "BT /F1 10 Tf 50 150 Td (beside) Tj ET /Fm1 Do")}},
                      "/Fm1 7 0 R"));
    std::vector<std::string> errors;
    Tarvoni::SetOnErrorProc(pdf, &errors, [](const void* data, std::int32_t, const char* message, std::int32_t) {
      static_cast<std::vector<std::string>*>(const_cast<void*>(data))->push_back(message);
      return std::int32_t(0);
    });
    EditTextEngine engine(pdf);
    EXPECT_EQ(engine.FindPattern(U(u"side")), c.hits);
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_LT(Tarvoni::GetTemplHandle(pdf), 0) << "a template stayed open";
    const std::string text = edit_text_test::PageText(Save(c.hits == 2 ? "self_form" : "mutual_forms"));
    EXPECT_NE(text.find("outside"), std::string::npos) << text;
    EXPECT_NE(text.find("inside"), std::string::npos) << text;
    Tarvoni::DeletePDF(pdf);
    pdf = nullptr;
  }
}

// Forms nested 100 deep: the search follows a bounded depth.
TEST_F(EditTextHostile, DeeplyNestedForms) {
  std::vector<ReaderTest::TObject> forms;
  constexpr int kDepth = 100;
  for (int i = 0; i < kDepth; ++i) {
    const int number = 7 + i;
    const std::string child = i + 1 < kDepth ? "/XObject << /Fm " + std::to_string(number + 1) + " 0 R >>" : "";
    forms.push_back({number, edit_text_test::Stream("/Type /XObject /Subtype /Form /BBox [0 0 400 300] /Resources << "
                                                    "/Font << /F1 5 0 R >> " +
                                                        child + " >>",
                                                    "BT /F1 10 Tf 50 200 Td (deep) Tj ET" +
                                                        std::string(i + 1 < kDepth ? " /Fm Do" : ""))});
  }
  Open(TextPageFile("/Fm1 Do", forms, "/Fm1 7 0 R"));
  EditTextEngine engine(pdf);
  // The import keeps forms 32 deep (the deeper ones are not drawn); the
  // search reads every one of them.
  EXPECT_EQ(engine.FindPattern(U(u"deep")), 32u);
  Save("deep_forms");
}

TEST_F(EditTextHostile, ManyKerningGaps) {
  std::string array = "[";
  for (int i = 0; i < 20000; ++i) array += "(a) -400 ";
  array += "] TJ";
  Open(TextPageFile("BT /F1 10 Tf 50 200 Td " + array + " ET"));
  EditTextEngine engine(pdf);
  EXPECT_EQ(engine.FindPattern(U(u"a a")), 10000u);
  engine.ReplacePattern(U(u"b"));
  const std::string text = edit_text_test::PageText(Save("kerning_gaps"));
  EXPECT_EQ(text.substr(0, 5), "b b b");
}

}  // namespace

}  // namespace edit_text_hostile_test
