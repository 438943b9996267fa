// Enhanced metafiles written by other programs (LibreOffice's and libUEMF's
// test files) convert into pages that qpdf accepts and that are not blank;
// the damaged ones end in bounded time, converted or with an error.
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

// True when the file has GDI records beyond the header, the end, comments
// and save levels: files that draw only in EMF+ comments have nothing else.
bool DrawsWithGdi(const Bytes& emf) {
  std::size_t pos = 0;
  while (pos + 8 <= emf.size()) {
    std::uint32_t type, size;
    std::memcpy(&type, emf.data() + pos, 4);
    std::memcpy(&size, emf.data() + pos + 4, 4);
    if (size < 8) break;
    if (type != 1 && type != 14 && type != 70 && type != 33 && type != 34) return true;
    pos += size;
  }
  return false;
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
    const Converted c = Convert("corpus", emf, 400, 400);
    EXPECT_EQ(c.insert, 1) << file << ": " << c.error;
    EXPECT_TRUE(c.closed) << file;
    std::string qpdf;
    EXPECT_TRUE(QpdfClean(c.pdf, &qpdf)) << file << ": " << qpdf;
    if (DrawsWithGdi(emf)) {
      EXPECT_GT(InkedPixels(Render(c.pdf)), 0) << file << " converts to a blank page";
    }
  }
}

TEST(MetafileCorpus, TextOfTheMetafilesComesBack) {
  NEED_CORPUS(HaveCorpus());
  const struct {
    const char* file;
    const char* text;
  } cases[] = {
      {"libreoffice/TestDrawString.emf", "TEST"},
      {"libuemf/test_libuemf_ref.emf", "TextBeneathStarTest1"},
  };
  for (const auto& t : cases) {
    const Converted c = Convert("corpus-text", ReadFile(CorpusDir() + "/" + t.file), 400, 400);
    ASSERT_EQ(c.insert, 1) << t.file << ": " << c.error;
    const std::string text = Text(c.pdf);
    EXPECT_NE(text.find(t.text), std::string::npos) << t.file << ": " << text;
  }
}

// Windows metafiles (the 16-bit format before EMF) convert through their
// translation into enhanced metafiles: every page has content.
TEST(MetafileCorpus, WindowsMetafilesConvertIntoPagesWithContent) {
  NEED_CORPUS(HaveCorpus());
  std::vector<std::string> files = EmfFiles(CorpusDir() + "/libreoffice", ".wmf");
  for (const std::string& f : EmfFiles(CorpusDir() + "/libuemf", ".wmf")) files.push_back(f);
  for (const std::string& f : EmfFiles(CorpusDir(), ".wmf")) files.push_back(f);
  ASSERT_GE(files.size(), 9u);
  for (const std::string& file : files) {
    const Converted c = Convert("corpus-wmf", ReadFile(file), 400, 400);
    EXPECT_EQ(c.insert, 1) << file << ": " << c.error;
    EXPECT_TRUE(c.closed) << file;
    std::string qpdf;
    EXPECT_TRUE(QpdfClean(c.pdf, &qpdf)) << file << ": " << qpdf;
    EXPECT_GT(InkedPixels(Render(c.pdf)), 0) << file << " converts to a blank page";
  }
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
    if (c.insert != 1) {
      EXPECT_FALSE(c.error.empty()) << file;
    }
    std::string qpdf;
    EXPECT_TRUE(QpdfClean(c.pdf, &qpdf)) << file << ": " << qpdf;
  }
}

}  // namespace metafile_corpus_test
