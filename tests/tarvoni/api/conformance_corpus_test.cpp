// Every qpdf-clean file of the corpus is imported and converted to
// PDF/A-1b, PDF/A-2b and PDF/A-3b (every fourth file also to a ZUGFeRD
// invoice, with an invoice attached), with the installed TrueType fonts
// registered for fonts without program. A converted file (with the output intent the result asks for)
// passes the clauses of pdfa_clauses.h; a file that cannot be converted is
// refused with one of the codes that name an obstacle, never written as
// conforming. The layers are flattened: no optional content may remain.
// Converted pages draw in poppler like the pages of the same
// file imported without conversion (PSNR of at least 40 dB at 72 dpi,
// pages known to differ listed). Fonts without program are drawn by
// poppler with the same URW programs that the conversion embeds, so text
// compares exactly; MuPDF's built-in substitutes are hinted differently. The outcome of every file is printed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "corpus_sample.h"
#include "page_compare.h"
#include "pdfa_clauses.h"
#include "run_tool.h"
#include "tarvoni/api/cpdf.h"
#include "test_requirements.h"
#include "test_build.h"
#include "font_files.h"

namespace conformance_corpus_test {

namespace {

constexpr std::int32_t ctPDFA_1b = 0, ctPDFA_2b = 2, ctPDFA_3b = 3, ctZUGFeRD_Basic = 4;
constexpr std::int32_t coDefault = 0x10FFFF, coFlattenLayers = 0x200000;
const char* const kSRGB = "/usr/share/color/icc/sRGB.icc";
const char* const kCMYK = "/usr/share/color/icc/ghostscript/default_cmyk.icc";
const char* const kGray = "/usr/share/color/icc/ghostscript/default_gray.icc";

using pdfa_clauses::kRefusals;

using page_compare::Lines;

// Pages known to draw differently after the content is rewritten.
const std::map<std::string, const char*> kKnownDifferences = {
    {"qpdf-inline-images.pdf#2", "numbers written with the engine's precision"},
    {"pdfium-annotation_ink_multiple.pdf#1", "ink annotations get the appearance the engine builds"},
    {"pdfjs-visibility_expressions.pdf#1", "layers with visibility expressions come out differently once converted"},
    // Form files: the fields are flattened into the page with the appearance
    // the engine builds, while the plain copy keeps the file's own.
    {"pdfium-combobox_form.pdf#1", "flattened combo box"},
    {"pdfium-listbox_form.pdf#1", "flattened list box"},
    {"pdfminer-AcroForm_TEST.pdf#1", "flattened fields"},
    {"qpdf-annotations-rotated-90.pdf#1", "flattened fields; the file attachment annotation goes with the attachments"},
    {"qpdf-field-types.pdf#1", "flattened fields"},
    {"qpdf-sample-form.pdf#1", "flattened fields"},
    {"pdfium-multiple_form_types.pdf#1", "flattened fields"},
    {"pdfjs-checkbox_no_appearance.pdf#1", "flattened check boxes"},
    {"pypdf-form_evince.pdf#1", "flattened fields"},
    {"samplefiles-pdflatex-forms.pdf#1", "flattened fields"},
    // Annotation files.
    {"pdfjs-multimedia_annotations.pdf#1", "rich media, screen and sound annotations go"},
    {"pdfjs-freetext_no_appearance.pdf#1",
     "free text without appearance: the engine builds one in a standard font, which has no glyphs for its text"},
    {"pdfium-annotation_markup_multiline_no_ap.pdf#1",
     "markup annotations without appearance: the plain copy is drawn by poppler's own appearances, the converted "
     "one with those the engine builds (other wave and highlight shapes)"},
    {"pdfium-polygon_annot.pdf#1",
     "the second polygon's /Vertices holds an odd count of values: poppler draws none of it (\"Bad Annot Path\") "
     "where the engine builds its appearance from the three whole points"},
    // JBIG2 files.
    {"pdfbox-JBIG2Image.pdf#1",
     "the image matrix 206.6600037 is written with the parser's precision (206.66): a bilevel image one pixel off"},
};

// Pages that PDF/A-1 draws differently by its own rules.
const std::map<std::string, const char*> kKnownDifferencesPdfA1 = {
    {"pdfium-annots.pdf#1", "highlight appearances blend with Multiply, which PDF/A-1 forbids: they are deleted"},
    // The page imports the plain copy is compared with carries the page's
    // transparency group on the form its content becomes. poppler draws a
    // form with a group in a bitmap of its own, where the content's 1.2 pt
    // field borders come out as thin gray lines instead of black ones (the
    // plain copy without that group draws exactly like the source; MuPDF
    // draws both alike). PDF/A-1 keeps no group: the converted pages draw
    // like the source, which kDrawLikeSourcePdfA1 checks.
    {"qpdf-form-filled-by-acrobat.pdf#1", "page group on the imported page's form: poppler draws its borders thinner"},
    {"qpdf-form-filled-by-acrobat.pdf#3", "page group on the imported page's form: poppler draws its borders thinner"},
};

// Pages listed above because only the plain copy draws through a group:
// converted, they still draw like the source file itself.
const std::set<std::string> kDrawLikeSourcePdfA1 = {"qpdf-form-filled-by-acrobat.pdf#1",
                                                    "qpdf-form-filled-by-acrobat.pdf#3"};

// Files qpdf finds clean that the import refuses, and why.
const std::map<std::string, const char*> kNotImported = {
    {"qpdf-bad-encryption-length.pdf",
     "RC4 revision 3 without /Length (the file writes /Wength 128): the reader takes the default 40-bit key, which "
     "the empty password does not open (\"Need a password to decrypt the file!\"); qpdf opens it with 128 bits"},
    {"pdfium-page_tree_empty_node.pdf",
     "the page-tree root has no /Count and is no page: the reader refuses the tree (\"Error reading Page Tree!\") "
     "rather than guess its pages; the peers take the pages the kids hold"},
};

// The source imported and written without conversion.
bool WritePlain(const std::string& source, const std::string& out) {
  Tarvoni::CPDF pdf;
  if (pdf.CreateNewPDFA(out.c_str()) != 0 || pdf.OpenImportFileA(source.c_str(), 0, "") < 0 ||
      pdf.ImportPDFFile(1, 1.0, 1.0) <= 0)
    return false;
  pdf.CloseImportFile();
  return pdf.CloseFile() == 0;
}

// The PDF files of corpus folders, as paths below the corpus.
std::vector<std::string> CorpusFiles(const std::vector<std::string>& folders) {
  std::vector<std::string> out;
  for (const std::string& folder : folders)
    for (const std::string& name :
         Lines(test_tools::RunTool("ls '" + std::string(TARVONI_CORPUS_DIR) + "/" + folder + "' | grep '\\.pdf$'")))
      out.push_back(folder + "/" + name);
  return out;
}

// The folders beside pdf/valid: forms, annotations, JBIG2 images,
// signatures, the small hand-made cases, the encrypted files that open
// without a password and the damaged files that qpdf still finds clean
// (every walk passes over the files qpdf --check refuses); and how many of
// their files convert at least.
const std::vector<std::string> kMoreFolders = {"pdf/forms",     "pdf/annotations", "pdf/jbig2", "pdf/signed",
                                               "pdf/reduced",   "pdf/encrypted",   "pdf/damaged"};
constexpr int kLeastConvertedPdfA1 = 24, kLeastConvertedPdfA2 = 25;

// A conformance level a walk converts to, and how many files of the
// folders beside pdf/valid convert at least (0: no such floor).
struct TLevel {
  std::int32_t type;
  int part;
  int leastConverted;
};

// What a walk found for one level.
struct TOutcome {
  int converted = 0, refused = 0;
  std::map<std::string, int> causes;
  std::string report;
};

// One file converted to one level in `dir`, checked against the plain copy
// poppler drew (`before`, drawn on first use).
void ConvertFile(const TLevel& level, const std::string& path, const std::string& name, const std::string& dir,
                 const std::string& plain, std::vector<rendered_page::Raster>& before, TOutcome& outcome) {
  const std::string out = dir + "/" + name;
  Tarvoni::CPDF pdf;
  ASSERT_EQ(pdf.CreateNewPDFA(out.c_str()), 0);
  pdf.AddFontSearchPathA(test_fonts::TrueTypeFamiliesFolder(), true);
  if (pdf.OpenImportFileA(path.c_str(), 0, "") < 0 || pdf.ImportPDFFile(1, 1.0, 1.0) <= 0) {
    // A file the import refuses never reaches the conversion: it is named
    // with the import's message, and only the files listed may be refused.
    const std::string message = pdf.GetErrorMessage() ? pdf.GetErrorMessage() : "";
    outcome.report += name + ": not imported: " + message + "\n";
    if (!kNotImported.count(name)) ADD_FAILURE() << name << ": not imported: " << message;
    return;
  }
  pdf.CloseImportFile();
  if (level.type == ctZUGFeRD_Basic) {
    const std::string xml = "<?xml version=\"1.0\"?><rsm:CrossIndustryDocument/>";
    ASSERT_GE(pdf.AttachFileExA(xml.data(), static_cast<std::uint32_t>(xml.size()), "ZUGFeRD-invoice.xml", "", true),
              0);
  }
  const std::int32_t result = pdf.CheckConformance(level.type, coDefault | coFlattenLayers, nullptr, nullptr, nullptr);
  if (result < 0) {
    ++outcome.refused;
    auto cause = kRefusals.find(static_cast<std::uint32_t>(result));
    char code[16];
    std::snprintf(code, sizeof(code), "0x%08X", static_cast<std::uint32_t>(result));
    if (cause == kRefusals.end()) ADD_FAILURE() << name << ": refused with " << code;
    ++outcome.causes[cause == kRefusals.end() ? code : cause->second];
    outcome.report += name + ": refused " + code + "\n";
    return;
  }
  const char* profile = result == 2 ? kCMYK : (result == 3 ? kGray : kSRGB);
  if (result > 0) {
    EXPECT_GE(pdf.AddOutputIntentA(profile), 0) << name;
  }
  ASSERT_EQ(pdf.CloseFile(), 0) << name;
  ++outcome.converted;
  const std::vector<std::string> broken = pdfa_clauses::Violations(out, level.part, true);
  for (const std::string& b : broken) ADD_FAILURE() << name << ": " << b;
  outcome.report += name + ": converted, output intent " + std::to_string(result) + "\n";
  if (before.empty()) {
    ASSERT_TRUE(WritePlain(path, plain)) << name;
    before = page_compare::RenderAllPoppler(plain, dir + "/a", 72);
  }
  const auto after = page_compare::RenderAllPoppler(out, dir + "/b", 72);
  EXPECT_EQ(before.size(), after.size()) << name;
  std::vector<rendered_page::Raster> source;
  for (std::size_t i = 0; i < before.size() && i < after.size(); ++i) {
    const double psnr = page_compare::Psnr(before[i], after[i]);
    const std::string key = name + "#" + std::to_string(i + 1);
    const bool known = kKnownDifferences.count(key) || (level.part == 1 && kKnownDifferencesPdfA1.count(key));
    if (psnr < 40.0 && !known) ADD_FAILURE() << key << ": PSNR " << psnr << " dB";
    if (level.part != 1 || !kDrawLikeSourcePdfA1.count(key)) continue;
    if (source.empty()) source = page_compare::RenderAllPoppler(path, dir + "/s", 72);
    ASSERT_LT(i, source.size()) << key;
    EXPECT_GE(page_compare::Psnr(source[i], after[i]), 40.0) << key << " against the source";
  }
}

// Every step-th file from the shard on, converted to each level. The copy
// imported without conversion that the converted pages are compared with
// is written and drawn once per file for all levels. A walk over the
// folders beside pdf/valid names them in `label` and expects at least each
// level's `leastConverted` files (of the whole folders) to convert; a walk
// of pdf/valid expects a share of its files to be converted or refused.
// `label` keeps the output of walks apart.
void ConvertCorpus(const std::vector<TLevel>& levels, std::size_t shard, std::size_t step,
                   const std::vector<std::string>& folders = {"pdf/valid"}, const std::string& label = "") {
  std::vector<std::string> names;
  for (const std::string& file : CorpusFiles(folders)) names.push_back(file);
  NEED_CORPUS(!names.empty());
  const std::string root = std::string(test_build::OutputRoot()) + "/conformance-" + label + std::to_string(shard);
  std::vector<std::string> dirs;
  for (const TLevel& level : levels) {
    dirs.push_back(root + "/" + std::to_string(level.type));
    test_tools::RunTool("mkdir -p '" + dirs.back() + "'");
  }
  std::vector<TOutcome> outcomes(levels.size());
  const std::vector<std::string> taken = corpus_sample::Take(names);
  for (std::size_t index = shard; index < taken.size(); index += step) {
    const std::string& file = taken[index];
    const std::string name = file.substr(file.rfind('/') + 1);
    const std::string path = std::string(TARVONI_CORPUS_DIR) + "/" + file;
    int status = 0;
    test_tools::RunTool("qpdf --check '" + path + "' >/dev/null 2>&1", &status);
    if (status != 0) continue;
    const std::string plain = root + "/plain-" + name;
    std::vector<rendered_page::Raster> before;
    for (std::size_t l = 0; l < levels.size(); ++l) {
      SCOPED_TRACE("PDF/A-" + std::to_string(levels[l].part) + (levels[l].type == ctZUGFeRD_Basic ? " invoice" : ""));
      ConvertFile(levels[l], path, name, dirs[l], plain, before, outcomes[l]);
    }
  }
  for (std::size_t l = 0; l < levels.size(); ++l) {
    const TOutcome& o = outcomes[l];
    std::printf("%d files converted to PDF/A-%db, %d refused\n", o.converted, levels[l].part, o.refused);
    for (const auto& [cause, count] : o.causes) std::printf("  refused for %s: %d\n", cause.c_str(), count);
    std::printf("%s", o.report.c_str());
    if (levels[l].leastConverted == 0) {
      EXPECT_GE(o.converted + o.refused, corpus_sample::AtLeast(static_cast<int>(50 / step))) << levels[l].part;
    } else {
      EXPECT_GE(o.converted, corpus_sample::AtLeast(levels[l].leastConverted)) << levels[l].part;
    }
  }
}

} // namespace

// PDF/A-1b, 2b and 3b over pdf/valid, a third of its files per test.
const std::vector<TLevel> kPdfALevels = {{ctPDFA_1b, 1, 0}, {ctPDFA_2b, 2, 0}, {ctPDFA_3b, 3, 0}};
TEST(ConformanceCorpus, FilesConvertToPdfAOrAreRefusedWithTheirCause_First) { ConvertCorpus(kPdfALevels, 0, 3); }
TEST(ConformanceCorpus, FilesConvertToPdfAOrAreRefusedWithTheirCause_Second) { ConvertCorpus(kPdfALevels, 1, 3); }
TEST(ConformanceCorpus, FilesConvertToPdfAOrAreRefusedWithTheirCause_Third) { ConvertCorpus(kPdfALevels, 2, 3); }
// The forms, annotations, JBIG2, signed, reduced, encrypted and damaged
// folders: every file to each level.
TEST(ConformanceCorpus, MoreFoldersConvertToPdfAOrAreRefusedWithTheirCause) {
  ConvertCorpus({{ctPDFA_1b, 1, kLeastConvertedPdfA1}, {ctPDFA_2b, 2, kLeastConvertedPdfA2},
                 {ctPDFA_3b, 3, kLeastConvertedPdfA2}},
                0, 1, kMoreFolders, "more-");
}
TEST(ConformanceCorpus, FilesConvertToZugferdInvoicesOrAreRefusedWithTheirCause) {
  ConvertCorpus({{ctZUGFeRD_Basic, 3, 0}}, 0, 4, {"pdf/valid"}, "invoice-");
}

} // namespace conformance_corpus_test
