// The corpus metafiles drawn by the converter look like LibreOffice's
// rendering of the same files: LibreOffice converts them all to PNG in one
// headless run (its own profile folder), the converted pages are rendered
// by pdftoppm, and each pair is scored (reference_picture.h). Files whose
// drawing is known to differ are listed with the reason.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <iostream>
#include <map>
#include <sstream>

#include "corpus_sample.h"
#include "emf_test_util.h"
#include "hand_made_metafiles.h"
#include "reference_picture.h"
#include "test_requirements.h"

namespace metafile_reference_test {

using namespace emftest;

namespace {

// Scores PDF pages made by Convert against PNGs that soffice makes of the same metafile bytes, and
// holds the score to kMatching. In the corpus test a path relative to the corpus folder, such as
// "libreoffice/x.emf", ties the steps together: it keys the file's bytes and its entry in
// KnownDifferences, and FlatName derives the scratch file names from it. Both tests empty a
// scratch folder, write the input there, run soffice, and only then read its pictures through
// ReadPng. A missing picture or a failed conversion ends the test at once, while a low score only
// marks it failed, so the remaining steps still run.
std::string CorpusDir() { return std::string(TARVONI_CORPUS_DIR) + "/emf"; }

// The lowest score of a file that draws like LibreOffice: found by looking
// at the pictures (the matching ones score 17.5 dB and more); files that
// miss or misplace a part of the drawing score well below it.
constexpr double kMatching = 16.5;

// Files that may score below the floor, and why.
const std::map<std::string, std::string>& KnownDifferences() {
  // The keys must be spelled exactly as the test builds its file names: the folder, a slash and
  // the name with its extension, with "hand-made/" before the generated ones. A key that matches
  // no file has no effect. The map is built on the first call and shared by later ones, so
  // iterators from separate calls may be compared.
  static const std::map<std::string, std::string> known = {
      {"libreoffice/TestEmfPolydraw.emf", "LibreOffice's PNG export draws this file blank"},
      {"libreoffice/TestAlignRtlReading.emf",
       "the Arabic letters are joined and ordered as LibreOffice draws them, in the installed font that has them "
       "(another face than LibreOffice's); the short run \"% )\" asks for right-to-left reading but holds no "
       "right-to-left letter: LibreOffice draws it as it stands, while the bidi algorithm with the right-to-left "
       "paragraph GDI lays such a run out in gives its neutrals the paragraph's level, reversed with the "
       "parenthesis mirrored, \"( %\", as drawn here (MetafileTextRecords.RightToLeftReadingDrawsTheBidiDisplayOrder "
       "checks it)"},
      {"libreoffice/TestChordWithModifyWorldTransform.emf",
       "LibreOffice draws it 24 x 14 pixels: at that size the stroke's anti-aliasing decides the score; the "
       "chord's shape and place match"},
      {"libreoffice/TestDrawString.emf",
       "LibreOffice draws the string 34 x 8 pixels in its substitute face, with wider letter spacing"},
      {"libreoffice/TestEmfPlusDrawLineWithDash.emf",
       "dash lengths of the EMF+ pens with caps are a little shorter than LibreOffice's, which adds the caps to "
       "each dash"},
      {"libreoffice/TestExtTextOutOpaqueAndClipTransform.emf",
       "in the OPAQUE background mode GDI fills each text cell with the background colour, as the converter does; "
       "LibreOffice fills only the ETO_OPAQUE rectangles"},
      {"libreoffice/TestLinearGradient.emf",
       "the diagonal EMF+ gradient's colours are half transparent in LibreOffice and opaque here"},
      {"libreoffice/line_styles.emf", "dash and gap lengths of the wide dashed pens differ from LibreOffice's"},
      {"hand-made/meta-region.emf",
       "LibreOffice ignores SetMetaRgn and fills unclipped (MetafileRegions tests check the GDI result)"},
      {"hand-made/frame-region.emf", "LibreOffice does not draw FrameRgn (MetafileRegions tests check it)"},
      {"hand-made/widened-path.emf", "LibreOffice drops a widened path (MetafileRegions tests check it)"},
      {"hand-made/palette-colours.emf",
       "LibreOffice's EMF import draws palette indexes black (MetafileRegions tests check the system colours)"},
      {"hand-made/escape-clip.emf", "LibreOffice ignores the PostScript path escapes (MetafileRegions tests check them)"},
      {"hand-made/clip-shape-and-text.emf",
       "LibreOffice leaves the text out of a clip path, so its fill shows in the rectangle alone "
       "(MetafileText.ClipPathOfShapesAndTextIsTheirUnion checks the GDI result)"},
      {"hand-made/hatched-brushes.emf", "LibreOffice fills EMF hatched brushes with their solid colour"},
      {"hand-made/pattern-brushes.emf",
       "LibreOffice leaves rectangles of DIB pattern and monochrome brushes empty (MetafileRegions tests check "
       "the GDI result)"},
      {"hand-made/pattern-pens.emf",
       "LibreOffice strokes a pen with a bitmap brush in black and one with a hatched brush in its solid colour "
       "(MetafileRegions tests check the GDI result)"},
  };
  return known;
}

std::vector<std::string> Metafiles() {
  std::vector<std::string> out;
  // The empty entry is the corpus folder itself. Subfolders are not searched, so a new one must be
  // added here, and a folder that cannot be opened adds no names.
  for (const char* folder : {"", "/libreoffice", "/libuemf"}) {
    const std::string dir = CorpusDir() + folder;
    if (DIR* d = opendir(dir.c_str())) {
      while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        // The length test comes first because the subtraction would wrap around for names under
        // four characters; it also drops a file called just ".emf". The comparison is
        // case-sensitive.
        if (name.size() > 4 && name.substr(name.size() - 4) == ".emf")
          out.push_back(std::string(folder).empty() ? name : std::string(folder).substr(1) + "/" + name);
      }
      closedir(d);
    }
  }
  // readdir gives names in no fixed order; sorting makes the list handed to the sampling the same
  // on every run.
  std::sort(out.begin(), out.end());
  return corpus_sample::Take(out);
}

// The file name LibreOffice gets: unique within the run (the corpus has
// one drawing as .emf and as .wmf).
std::string FlatName(const std::string& file) {
  // "libreoffice/TestLinearGradient.emf" becomes "libreoffice_TestLinearGradient_emf.emf": the old
  // extension stays as part of the name and is added again as the real one, by which the file
  // keeps its type. The name must have at least four characters.
  std::string flat = file;
  for (char& c : flat)
    if (c == '/' || c == '.') c = '_';
  return flat + file.substr(file.size() - 4);
}

// Single quotes make the shell take blanks and characters such as $ or & literally; callers put
// separating blanks and redirections outside them.
std::string Shell(const std::string& s) { return "'" + s + "'"; }

// Transparent parts of the PNG are mixed with white, so they compare as blank paper against the
// rendered page. The PPM is left beside the PNG, and goes when the scratch folder is removed.
rendered_page::Raster ReadPng(const std::string& png) {
  const std::string ppm = png + ".ppm";
  test_tools::RunTool("pngtopnm -mix -background white " + Shell(png) + " > " + Shell(ppm));
  return rendered_page::ReadPPM(ppm);
}

} // namespace

TEST(MetafileReference, PicturesMatchLibreOfficeRendering) {
  struct stat st;
  NEED_CORPUS(::stat((CorpusDir() + "/libreoffice").c_str(), &st) == 0);
  const std::vector<std::string> corpus = Metafiles();
  // Metafiles passes over folders it cannot open, so this floor keeps a short listing from passing
  // as a full comparison.
  ASSERT_GE(corpus.size(), static_cast<std::size_t>(corpus_sample::AtLeast(27)));
  // Each file with its bytes: the corpus and the hand-made ones.
  std::vector<std::string> files = corpus;
  std::map<std::string, Bytes> bytes;
  for (const std::string& file : corpus) bytes[file] = ReadFile(CorpusDir() + "/" + file);
  // The generated bytes are moved out of the list, under the name just pushed to files.
  for (auto& made : hand_made::Metafiles()) {
    files.push_back("hand-made/" + made.first + ".emf");
    bytes[files.back()] = std::move(made.second);
  }

  // All files through one LibreOffice start, which takes most of the time.
  const std::string dir = Tmp("reference");
  // Clearing first matters: a PNG left by an earlier run could otherwise stand in for one soffice
  // failed to write this time.
  test_tools::RunTool("rm -rf " + Shell(dir) + " && mkdir -p " + Shell(dir + "/in") + " " + Shell(dir + "/png"));
  std::string list;
  for (const std::string& file : files) {
    const std::string copy = dir + "/in/" + FlatName(file);
    if (std::FILE* f = std::fopen(copy.c_str(), "wb")) {
      std::fwrite(bytes[file].data(), 1, bytes[file].size(), f);
      std::fclose(f);
    }
    list += " " + Shell(copy);
  }
  int status = -1;
  const std::string log = test_tools::RunTool("timeout 900 soffice -env:UserInstallation=file://" + dir +
                                                  "/profile --headless --convert-to png --outdir " +
                                                  Shell(dir + "/png") + list,
                                              &status);
  ASSERT_INSTALLED(status == 0, "LibreOffice (libreoffice-draw)") << log;

  std::ostringstream table;
  for (const std::string& file : files) {
    const std::string flat = FlatName(file);
    // soffice replaces only the last extension, so "a_b_emf.emf" is looked up as "a_b_emf.png".
    const rendered_page::Raster reference = ReadPng(dir + "/png/" + flat.substr(0, flat.size() - 4) + ".png");
    // A zero exit status does not prove that every file was converted, so each picture is checked
    // on its own.
    ASSERT_GT(reference.width, 0) << file << ": no LibreOffice picture\n" << log;
    const Converted c = Convert("reference-" + flat, bytes[file], 500, 0, 0, 1500);
    ASSERT_EQ(c.insert, 1) << file << ": " << c.error;
    if (std::getenv("TARVONI_KEEP_REFERENCE"))
      test_tools::RunTool("pdftoppm -r 72 -png -singlefile " + Shell(c.pdf) + " " +
                          Shell(dir + "/png/" + flat.substr(0, flat.size() - 4) + "-ours"));
    const rendered_page::Raster ours = Render(c.pdf);
    // Renaming has to wait until the PDF has been rendered; the remove below then finds nothing
    // under the old name. Without the variable, that remove deletes the PDF.
    if (std::getenv("TARVONI_KEEP_REFERENCE")) std::rename(c.pdf.c_str(), (dir + "/" + flat + ".pdf").c_str());
    std::remove(c.pdf.c_str());
    const double score = reference_picture::Similarity(reference, ours);
    const auto known = KnownDifferences().find(file);
    char line[256];
    std::snprintf(line, sizeof(line), "%6.2f dB  %s%s\n", score, file.c_str(),
                  known == KnownDifferences().end() ? "" : "  (known difference)");
    table << line;
    // Files with a known difference must still convert and have a reference picture, and their
    // score is still printed; only the floor is waived.
    if (known == KnownDifferences().end()) {
      EXPECT_GE(score, kMatching) << file << " no longer looks like LibreOffice's rendering";
    }
  }
  std::cout << table.str();
  // Puts the scores into the XML or JSON report of the test run as well.
  RecordProperty("scores", table.str());
  // TARVONI_KEEP_REFERENCE=1 keeps both pictures of every file to look at.
  if (!std::getenv("TARVONI_KEEP_REFERENCE")) test_tools::RunTool("rm -rf " + Shell(dir));
  else std::cout << "pictures kept in " << dir << "\n";
}

// Bold of a face installed in its regular weight only is emulated here as
// LibreOffice emulates it: the words keep their letters open and look like
// LibreOffice's.
TEST(MetafileReference, EmulatedBoldLooksLikeLibreOffice) {
  const std::string dir = Tmp("reference-bold");
  test_tools::RunTool("rm -rf " + Shell(dir) + " && mkdir -p " + Shell(dir));
  const Bytes emf = hand_made::EmulatedBold();
  const std::string file = dir + "/emulated-bold.emf";
  if (std::FILE* f = std::fopen(file.c_str(), "wb")) {
    std::fwrite(emf.data(), 1, emf.size(), f);
    std::fclose(f);
  }
  int status = -1;
  const std::string log = test_tools::RunTool("timeout 300 soffice -env:UserInstallation=file://" + dir +
                                                  "/profile --headless --convert-to png --outdir " + Shell(dir) +
                                                  " " + Shell(file),
                                              &status);
  ASSERT_INSTALLED(status == 0, "LibreOffice (libreoffice-draw)") << log;
  // The PNG lands beside the input under the same base name, since the scratch folder is also the
  // output folder.
  const rendered_page::Raster reference = ReadPng(dir + "/emulated-bold.png");
  ASSERT_GT(reference.width, 0) << log;
  const char* folder = test_fonts::FontFolder("Linux Libertine Display O:style=Regular");
  const Converted c = Convert("reference-bold", emf, 500, 0, 0, 1500, -1, folder);
  ASSERT_EQ(c.insert, 1) << c.error;
  const std::string fonts = test_tools::RunTool("pdffonts " + Shell(c.pdf));
  // Makes sure the PDF really uses the intended face; with a substitute font the score would say
  // nothing about the emulated bold.
  ASSERT_NE(fonts.find("LinLibertineDisplay"), std::string::npos) << fonts;
  const double score = reference_picture::Similarity(reference, Render(c.pdf));
  std::cout << score << " dB\n";
  EXPECT_GE(score, kMatching);
  test_tools::RunTool("rm -rf " + Shell(dir));
}

}  // namespace metafile_reference_test
