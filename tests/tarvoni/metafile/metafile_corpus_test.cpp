// Enhanced metafiles written by other programs (LibreOffice's and libUEMF's
// test files) convert into pages that qpdf accepts and that are not blank,
// their text comes back; old-style Windows metafiles are refused; the
// damaged ones fail with an error in bounded time.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <dirent.h>

#include "emf_test_util.h"
#include "test_requirements.h"

namespace metafile_corpus_test {

using namespace emftest;

namespace {

std::string CorpusDir() { return std::string(TARVONI_CORPUS_DIR) + "/emf"; }

bool HaveCorpus() {
  struct stat st;
  return ::stat((CorpusDir() + "/libreoffice").c_str(), &st) == 0;
}

std::vector<std::string> EmfFiles(const std::string& dir, const std::string& suffix = ".emf") {
  std::vector<std::string> out;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name.size() > 4 && name.substr(name.size() - 4) == suffix) out.push_back(dir + "/" + name);
    }
    closedir(d);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Pixels of the page that are not white.
int InkedPixels(const rendered_page::Raster& page) {
  int inked = 0;
  for (std::size_t i = 0; i + 2 < page.data.size(); i += 3)
    inked += static_cast<unsigned char>(page.data[i]) < 250 || static_cast<unsigned char>(page.data[i + 1]) < 250 ||
             static_cast<unsigned char>(page.data[i + 2]) < 250;
  return inked;
}

} // namespace

TEST(MetafileCorpus, EveryMetafileConvertsIntoAPageWithContent) {
  NEED_CORPUS(HaveCorpus());
  std::vector<std::string> files = EmfFiles(CorpusDir() + "/libreoffice");
  for (const std::string& f : EmfFiles(CorpusDir() + "/libuemf")) files.push_back(f);
  for (const std::string& f : EmfFiles(CorpusDir())) files.push_back(f);
  ASSERT_GE(files.size(), 20u);
  for (const std::string& file : files) {
    const Bytes emf = ReadFile(file);
    const Converted c = Convert("corpus", emf, 400, 400, 0);
    EXPECT_EQ(c.insert, 1) << file << ": " << c.error;
    EXPECT_TRUE(c.closed) << file;
    std::string qpdf;
    EXPECT_TRUE(QpdfClean(c.pdf, &qpdf)) << file << ": " << qpdf;
    // Files drawn only in EMF+ records included.
    EXPECT_GT(InkedPixels(Render(c.pdf)), 0) << file << " converts to a blank page";
  }
}

TEST(MetafileCorpus, TextOfTheMetafilesComesBack) {
  NEED_CORPUS(HaveCorpus());
  const struct {
    const char* file;
    const char* text;
  } cases[] = {
      {"libreoffice/TestDrawString.emf", "TEST"},
      {"libreoffice/TestExtTextOutOpaqueAndClipTransform.emf", "Op"},
      {"libreoffice/TestEmfPlusDrawBeziers.emf", "Efficiency"},
      {"libreoffice/TestEmfPlusGetDC.emf", "iTrack Male"},
      {"libuemf/test_libuemf_ref.emf", "TextBeneathStarTest1"},
      {"libuemf/test_libuemf_p_ref.emf", "Text: Plain"},
      {"libuemf/test_mm_anisotropic_ref.emf", "LL"},
  };
  for (const auto& t : cases) {
    const Converted c = Convert("corpus-text", ReadFile(CorpusDir() + "/" + t.file), 400, 0, 0, 1200);
    ASSERT_EQ(c.insert, 1) << t.file << ": " << c.error;
    // In drawing order; the spaces of the strings are compared apart from
    // the extraction's own.
    const std::string text = RawTextWithoutSpaces(c.pdf);
    std::string expected;
    for (const char* p = t.text; *p; ++p)
      if (*p != ' ') expected += *p;
    EXPECT_NE(text.find(expected), std::string::npos) << t.file << ": " << text;
  }
}

// Windows metafiles (the 16-bit format before EMF), with or without a
// placeable header, are not enhanced metafiles: inserting one fails with
// the unknown-format error, draws nothing and leaves the file sound.
TEST(MetafileCorpus, WindowsMetafilesAreRefused) {
  NEED_CORPUS(HaveCorpus());
  std::vector<std::string> files = EmfFiles(CorpusDir() + "/libreoffice", ".wmf");
  for (const std::string& f : EmfFiles(CorpusDir() + "/libuemf", ".wmf")) files.push_back(f);
  for (const std::string& f : EmfFiles(CorpusDir(), ".wmf")) files.push_back(f);
  ASSERT_GE(files.size(), 9u);
  for (const std::string& file : files) {
    const Converted c = Convert("corpus-wmf", ReadFile(file), 400, 400);
    EXPECT_NE(c.insert, 1) << file;
    EXPECT_NE(c.error.find("Unknown metafile format!"), std::string::npos) << file << ": " << c.error;
    EXPECT_TRUE(c.closed) << file;
    std::string qpdf;
    EXPECT_TRUE(QpdfClean(c.pdf, &qpdf)) << file << ": " << qpdf;
    EXPECT_EQ(InkedPixels(Render(c.pdf)), 0) << file;
  }
}

// An EMF+ file whose bounds are a little smaller than its frame in device
// pixels: its frame is measured in pixels from the frame's own corner, so
// the drawing (an arrow far from the device's corner) stands inside it and
// is drawn on the page.
TEST(MetafileCorpus, FrameOfAnEmfPlusFileHoldsItsDrawing) {
  NEED_CORPUS(HaveCorpus());
  const Bytes emf = ReadFile(CorpusDir() + "/libreoffice/TestEmfPlusDrawPathWithCustomCap.emf");
  ASSERT_FALSE(emf.empty());
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  Tarvoni::TRectL frame{};
  ASSERT_EQ(Tarvoni::GetLogMetafileSizeEx(pdf, emf.data(), static_cast<std::uint32_t>(emf.size()), &frame), 1);
  Tarvoni::DeletePDF(pdf);
  // The bounds are (253, 2899) - (3127, 4052) pixels.
  EXPECT_NEAR(frame.Left, 253, 4);
  EXPECT_NEAR(frame.Top, 2899, 4);
  EXPECT_NEAR(frame.Bottom - frame.Top, 1158, 4);
  const Converted c = Convert("custom-cap-frame", emf, 500, 0, 0, 1500);
  ASSERT_EQ(c.insert, 1) << c.error;
  EXPECT_GT(InkedPixels(Render(c.pdf)), 200) << "the arrow is drawn off the page";
}

// A corpus metafile cut off in the middle of a record converts up to the
// cut, with the log entry that says where its records end.
TEST(MetafileCorpus, TruncatedFileIsDrawnUpToTheDamage) {
  NEED_CORPUS(HaveCorpus());
  Bytes emf = ReadFile(CorpusDir() + "/libuemf/test_libuemf_ref.emf");
  ASSERT_GT(emf.size(), 100000u);
  emf.resize(emf.size() / 2 + 1);
  const Converted c = Convert("truncated", emf, 400, 400);
  ASSERT_EQ(c.insert, 1) << c.error;
  EXPECT_NE(c.log.find("Metafile records end at byte"), std::string::npos) << c.log;
  EXPECT_NE(c.log.find(" of " + std::to_string(emf.size()) + ";"), std::string::npos) << c.log;
  std::string qpdf;
  EXPECT_TRUE(QpdfClean(c.pdf, &qpdf)) << qpdf;
  EXPECT_GT(InkedPixels(Render(c.pdf)), 1000);
}

TEST(MetafileCorpus, DamagedMetafilesEndInBoundedTime) {
  NEED_CORPUS(HaveCorpus());
  std::vector<std::string> damaged = EmfFiles(CorpusDir() + "/damaged");
  for (const std::string& f : EmfFiles(CorpusDir() + "/damaged", ".wmf")) damaged.push_back(f);
  ASSERT_GE(damaged.size(), 5u);
  for (const std::string& file : damaged) {
    const auto start = std::chrono::steady_clock::now();
    const Converted c = Convert("damaged", ReadFile(file), 400, 400);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 20) << file;
    EXPECT_TRUE(c.closed) << file;
    // Refused with an error, or drawn up to the damage with the log entry
    // that says where the records end.
    if (c.insert == 1) {
      EXPECT_NE(c.log.find("Metafile records end at byte"), std::string::npos) << file;
    } else {
      EXPECT_FALSE(c.error.empty()) << file;
    }
    std::string qpdf;
    EXPECT_TRUE(QpdfClean(c.pdf, &qpdf)) << file << ": " << qpdf;
  }
}

}  // namespace metafile_corpus_test
