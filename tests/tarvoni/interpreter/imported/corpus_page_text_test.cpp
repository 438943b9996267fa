// The page text of every qpdf-clean file of the corpus agrees with what
// poppler's pdftotext -raw extracts on at least 95% of the pages, twice:
// with whitespace removed from both (the characters and their order), and
// with runs of whitespace made one space (the words and where they break).
// Pages known to differ are listed below with the cause.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "corpus_sample.h"
#include "foundation/drv_errlog.h"
#include "interpreter_test_util.h"
#include "run_tool.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/fonts/pdf_cmap_catalogue.h"
#include "tarvoni/import/pdf_file.h"
#include "tarvoni/interpreter/imported/imported_page_text.h"
#include "test_requirements.h"

namespace corpus_page_text_test {

namespace {

using interp_test::Lines;
using interp_test::Utf8;

// Runs of whitespace become one space; none at the ends.
std::string Collapsed(const std::string& text) {
  std::string out;
  bool gap = false;
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (std::isspace(c) || c == '\f' || c == 0) {
      gap = !out.empty();
      continue;
    }
    if (gap) out += ' ';
    gap = false;
    out += ch;
  }
  return out;
}

std::string WithoutWhiteSpace(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (std::isspace(c) || c == '\f' || c == 0) continue;
    // U+00A0 and U+3000 are spaces too.
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xA0) {
      ++i;
      continue;
    }
    if (c == 0xE3 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
        static_cast<unsigned char>(text[i + 2]) == 0x80) {
      i += 2;
      continue;
    }
    out += static_cast<char>(c);
  }
  return out;
}

// Pages whose text is known to differ from poppler's, with the cause.
// Poppler adds the text of annotation and form-field appearances to the
// page; the page text here is what the page's content and its forms show.
constexpr const char* kAppearances = "text of annotation or field appearances";
const std::map<std::string, const char*> kKnownMismatches = {
    {"pdfium-combobox_form.pdf#1", kAppearances},
    {"pdfium-listbox_form.pdf#1", kAppearances},
    {"pdfminer-AcroForm_TEST.pdf#1", kAppearances},
    {"qpdf-annotations-rotated-90.pdf#1", kAppearances},
    {"qpdf-field-types.pdf#1", kAppearances},
    {"qpdf-form-filled-by-acrobat.pdf#1", kAppearances},
    {"qpdf-sample-form.pdf#1", kAppearances},
};

// Pages with the same characters whose spaces differ.
const std::map<std::string, const char*> kKnownSpacing = {
    {"pdfium-annotation_ink_multiple.pdf#1",
     "every glyph is placed by its own Tm and the Type 0 font has no width for a space: every gap counts"},
    {"pdfium-vertical_text.pdf#1", "vertical writing: poppler puts a space between the glyphs of a column"},
    {"pdfjs-noembed-identity.pdf#1", "the gap between the CJK run and the digits is below the space width"},
};

TEST(CorpusPageText, MatchesPdftotextOnAtLeast95PercentOfPages) {
  const std::string folder = std::string(TARVONI_CORPUS_DIR) + "/pdf/valid/";
  const std::vector<std::string> names = Lines(test_tools::RunTool("ls '" + folder + "' | grep '\\.pdf$'"));
  NEED_CORPUS(!names.empty());
  int pages = 0, matches = 0, wordMatches = 0;
  std::string report;
  for (const std::string& name : corpus_sample::Take(names)) {
    const std::string path = folder + name;
    int status = 0;
    test_tools::RunTool("qpdf --check '" + path + "' >/dev/null 2>&1", &status);
    if (status != 0) continue;  // only qpdf-clean files count
    Tarvoni::CPDF engine;
    engine.SetCMapDirA("/usr/share/poppler/cMap", static_cast<std::int32_t>(Tarvoni::lcmRecursive));
    Tarvoni::CPDFFile file(engine);
    const bool opened = file.OpenFile(path.c_str()) == 0;
    const std::int32_t count = opened ? file.ImportPageCount() : 0;
    // One run of pdftotext per file; it ends every page with a form feed.
    const std::string all = test_tools::RunTool("pdftotext -q -raw -enc UTF-8 '" + path + "' - 2>/dev/null");
    std::vector<std::string> popplerPages;
    for (std::size_t at = 0, ff; (ff = all.find('\f', at)) != std::string::npos; at = ff + 1)
      popplerPages.push_back(all.substr(at, ff - at));
    const std::int32_t total = std::max(count, static_cast<std::int32_t>(popplerPages.size()));
    for (std::int32_t p = 1; p <= total; ++p) {
      std::vector<std::uint16_t> text;
      std::int32_t rc = 0;
      if (p <= count) rc = Tarvoni::ExtractImportedPageText(file, p, &engine.ErrLog(), text);
      const std::string ours = WithoutWhiteSpace(Utf8(text));
      const std::string theirs = WithoutWhiteSpace(
          static_cast<std::size_t>(p) <= popplerPages.size() ? popplerPages[static_cast<std::size_t>(p) - 1] : "");
      ++pages;
      const std::string oursWords = Collapsed(Utf8(text));
      const std::string theirsWords = Collapsed(
          static_cast<std::size_t>(p) <= popplerPages.size() ? popplerPages[static_cast<std::size_t>(p) - 1] : "");
      if (oursWords == theirsWords) {
        ++wordMatches;
      } else if (!kKnownMismatches.count(name + "#" + std::to_string(p)) &&
                 !kKnownSpacing.count(name + "#" + std::to_string(p))) {
        report += name + "#" + std::to_string(p) + " (spacing)\n  ours:    " + oursWords.substr(0, 300) +
                  "\n  poppler: " + theirsWords.substr(0, 300) + "\n";
      }
      const std::string key = name + "#" + std::to_string(p);
      if (ours == theirs) {  // a run stopped by damaged content keeps the text before it
        ++matches;
        EXPECT_EQ(kKnownMismatches.count(key), 0u) << key << " matches now: remove it from the list";
      } else if (!kKnownMismatches.count(key)) {
        report += key + " rc=" + std::to_string(rc) + "\n  ours:    " + ours.substr(0, 300) +
                  "\n  poppler: " + theirs.substr(0, 300) + "\n";
      }
    }
  }
  ASSERT_GT(pages, corpus_sample::AtLeast(100));
  EXPECT_GE(matches * 100, pages * 95) << matches << " of " << pages << " pages match";
  EXPECT_GE(wordMatches * 100, pages * 95) << wordMatches << " of " << pages << " pages match with their spaces";
  EXPECT_TRUE(report.empty()) << "pages that differ and are not listed:\n" << report;
  std::printf("%d of %d pages match, %d with the same spaces and line breaks\n", matches, pages, wordMatches);
}

// Files whose words differ from poppler's by more than the per-file floor,
// with the cause.
// Last run: 52 files with text, mean recall 0.905 and precision 0.951 over
// all of them.
const std::map<std::string, const char*> kKnownWordDifferences = {
    {"pdfium-combobox_form.pdf", kAppearances},
    {"pdfium-listbox_form.pdf", kAppearances},
    {"pdfminer-AcroForm_TEST.pdf", kAppearances},
    {"qpdf-annotations-rotated-90.pdf", kAppearances},
    {"qpdf-field-types.pdf", kAppearances},
    {"qpdf-sample-form.pdf", kAppearances},
    {"pdfium-annotation_ink_multiple.pdf",
     "every glyph is placed by its own Tm and the Type 0 font has no width for a space: the gaps make no words"},
    {"pdfium-vertical_text.pdf", "vertical writing: poppler puts a space between the glyphs of a column"},
    {"pdfjs-noembed-identity.pdf", "the gap between the CJK run and the digits is below the space width"},
};

// The words of a text: runs of non-space characters.
std::map<std::string, int> WordCounts(const std::string& text) {
  std::map<std::string, int> words;
  std::istringstream in(Collapsed(text));
  for (std::string w; in >> w;) ++words[w];
  return words;
}

// The words both texts share, counted as often as both have them.
int Shared(const std::map<std::string, int>& a, const std::map<std::string, int>& b) {
  int n = 0;
  for (const auto& [word, count] : a) {
    const auto other = b.find(word);
    if (other != b.end()) n += std::min(count, other->second);
  }
  return n;
}

int Total(const std::map<std::string, int>& words) {
  int n = 0;
  for (const auto& w : words) n += w.second;
  return n;
}

// Per file: the words pdftotext finds that we find too (recall) and the
// words we find that pdftotext finds too (precision), both at least 95%.
// The engine is given poppler-data's CMap folder, as pdftotext has it.
TEST(CorpusPageText, WordRecallAndPrecisionPerFile) {
  const std::string folder = std::string(TARVONI_CORPUS_DIR) + "/pdf/valid/";
  const std::vector<std::string> names = Lines(test_tools::RunTool("ls '" + folder + "' | grep '\\.pdf$'"));
  NEED_CORPUS(!names.empty());
  int files = 0;
  double recallSum = 0, precisionSum = 0;
  std::string report, back;
  for (const std::string& name : corpus_sample::Take(names)) {
    const std::string path = folder + name;
    int status = 0;
    test_tools::RunTool("qpdf --check '" + path + "' >/dev/null 2>&1", &status);
    if (status != 0) continue;
    Tarvoni::CPDF engine;
    engine.SetCMapDirA("/usr/share/poppler/cMap", static_cast<std::int32_t>(Tarvoni::lcmRecursive));
    Tarvoni::CPDFFile file(engine);
    std::string ours;
    if (file.OpenFile(path.c_str()) == 0) {
      for (std::int32_t p = 1; p <= file.ImportPageCount(); ++p) {
        std::vector<std::uint16_t> text;
        Tarvoni::ExtractImportedPageText(file, p, &engine.ErrLog(), text);
        ours += Utf8(text) + "\n";
      }
    }
    const std::string theirs = test_tools::RunTool("pdftotext -q -raw -enc UTF-8 '" + path + "' - 2>/dev/null");
    const std::map<std::string, int> a = WordCounts(ours), b = WordCounts(theirs);
    const int shared = Shared(a, b), found = Total(a), expected = Total(b);
    if (found == 0 && expected == 0) continue;
    ++files;
    const double recall = expected ? double(shared) / expected : 1.0;
    const double precision = found ? double(shared) / found : 1.0;
    recallSum += recall;
    precisionSum += precision;
    const bool good = recall >= 0.95 && precision >= 0.95;
    const bool known = kKnownWordDifferences.count(name) != 0;
    char line[300];
    std::snprintf(line, sizeof line, "\n  %s: recall %.3f, precision %.3f (%d of %d words, %d found)", name.c_str(),
                  recall, precision, shared, expected, found);
    if (!good && !known) report += line;
    if (good && known) back += line;
  }
  ASSERT_GT(files, corpus_sample::AtLeast(40));
  std::printf("%d files: mean word recall %.3f, precision %.3f\n", files, recallSum / files, precisionSum / files);
  EXPECT_TRUE(report.empty()) << "files below 95% word recall or precision and not listed:" << report;
  EXPECT_TRUE(back.empty()) << "listed files that agree now (remove them from the list):" << back;
}

} // namespace

}  // namespace corpus_page_text_test
