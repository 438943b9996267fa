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
#include "reference_picture.h"
#include "test_requirements.h"

namespace metafile_reference_test {

using namespace emftest;

namespace {

std::string CorpusDir() { return std::string(TARVONI_CORPUS_DIR) + "/emf"; }

// The lowest score of a file that draws like LibreOffice: found by looking
// at the pictures; files that miss or misplace a part of the drawing score
// well below it.
constexpr double kMatching = 17.0;

// Files that may score below the floor, and why.
const std::map<std::string, std::string>& KnownDifferences() {
  static const std::map<std::string, std::string> known = {
  };
  return known;
}

std::vector<std::string> Metafiles() {
  std::vector<std::string> out;
  for (const char* folder : {"", "/libreoffice", "/libuemf"}) {
    const std::string dir = CorpusDir() + folder;
    if (DIR* d = opendir(dir.c_str())) {
      while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name.size() > 4 && (name.substr(name.size() - 4) == ".emf" || name.substr(name.size() - 4) == ".wmf"))
          out.push_back(std::string(folder).empty() ? name : std::string(folder).substr(1) + "/" + name);
      }
      closedir(d);
    }
  }
  std::sort(out.begin(), out.end());
  return corpus_sample::Take(out);
}

// The file name LibreOffice gets: unique within the run (the corpus has
// one drawing as .emf and as .wmf).
std::string FlatName(const std::string& file) {
  std::string flat = file;
  for (char& c : flat)
    if (c == '/' || c == '.') c = '_';
  return flat + file.substr(file.size() - 4);
}

std::string Shell(const std::string& s) { return "'" + s + "'"; }

rendered_page::Raster ReadPng(const std::string& png) {
  const std::string ppm = png + ".ppm";
  test_tools::RunTool("pngtopnm -mix -background white " + Shell(png) + " > " + Shell(ppm));
  return rendered_page::ReadPPM(ppm);
}

// Whether the file's EMF header asks for its bounds rather than its frame.
std::uint32_t FlagsFor(const std::string& file) {
  return file.find("TestEmfPlusDrawPathWithCustomCap.emf") != std::string::npos ? 16u : 0u;  // mfUseRclBounds
}

// Hand-made metafiles, record by record, for records the corpus hardly
// uses. Each begins with a black outline of its 200 x 200 unit picture,
// which pins both renderings' ink boxes to the picture.
namespace records {
constexpr std::uint32_t kCreatePen = 38, kCreateBrush = 39, kSelect = 37, kRectangle = 43, kIntersectClip = 30,
                        kOffsetClip = 26, kSetMetaRgn = 28, kExtSelectClipRgn = 75, kFrameRgn = 72,
                        kBeginPath = 59, kEndPath = 60, kWidenPath = 66, kFillPath = 62, kMoveTo = 27,
                        kLineTo = 54, kCreatePalette = 49, kSelectPalette = 48, kSaveDC = 33, kRestoreDC = 34;
constexpr std::uint32_t kNullBrush = 0x80000005u, kNullPen = 0x80000008u;

RecordWriter Picture() {
  RecordWriter w(200, 200, 8);
  w.Record(kCreatePen, {1, 0, 1, 0, 0}).Record(kSelect, {1}).Record(kSelect, {kNullBrush});
  w.Record(kRectangle, {0, 0, 200, 200}).Record(kSelect, {kNullPen});
  return w;
}
RecordWriter& Brush(RecordWriter& w, std::uint32_t color, std::uint32_t style = 0, std::uint32_t hatch = 0) {
  return w.Record(kCreateBrush, {2, style, color, hatch}).Record(kSelect, {2});
}
// A region of rectangles as RGNDATA words (header and rectangles).
std::vector<std::uint32_t> Region(const std::vector<std::vector<std::int32_t>>& rects) {
  std::vector<std::uint32_t> out = {32, 1, static_cast<std::uint32_t>(rects.size()),
                                    static_cast<std::uint32_t>(16 * rects.size()), 0, 0, 200, 200};
  for (const auto& r : rects)
    for (std::int32_t v : r) out.push_back(static_cast<std::uint32_t>(v));
  return out;
}
} // namespace records

std::vector<std::pair<std::string, Bytes>> HandMade() {
  using namespace records;
  std::vector<std::pair<std::string, Bytes>> out;
  {  // A clip rectangle moved by OffsetClipRgn.
    RecordWriter w = Picture();
    Brush(w, 0x0000FF).Record(kIntersectClip, {10, 10, 90, 90}).Record(kOffsetClip, {60, 40});
    out.emplace_back("offset-clip", w.Record(kRectangle, {0, 0, 200, 200}).Finish());
  }
  {  // The meta region keeps clipping after the clip region is reset.
    RecordWriter w = Picture();
    Brush(w, 0x00C000).Record(kIntersectClip, {20, 20, 120, 180}).Record(kSetMetaRgn, {});
    w.Record(kExtSelectClipRgn, {0, 5}).Record(kRectangle, {0, 0, 200, 100});
    w.Record(kIntersectClip, {60, 0, 200, 200});
    Brush(w, 0xFF0000).Record(kRectangle, {0, 100, 200, 200});
    out.emplace_back("meta-region", w.Finish());
  }
  {  // A frame of 12 x 6 units around an L-shaped region.
    RecordWriter w = Picture();
    Brush(w, 0x800080);
    std::vector<std::uint32_t> p = {20, 20, 180, 180, 32 + 32, 2, 12, 6};
    const std::vector<std::uint32_t> region = Region({{20, 20, 180, 100}, {20, 100, 100, 180}});
    p.insert(p.end(), region.begin(), region.end());
    out.emplace_back("frame-region", w.Record(kFrameRgn, p).Finish());
  }
  {  // A widened line filled with the brush.
    RecordWriter w = Picture();
    w.Record(kCreatePen, {3, 0, 24, 0, 0}).Record(kSelect, {3});
    Brush(w, 0x0080FF).Record(kBeginPath, {}).Record(kMoveTo, {30, 40}).Record(kLineTo, {170, 160});
    w.Record(kEndPath, {}).Record(kWidenPath, {}).Record(kFillPath, {0, 0, 200, 200});
    out.emplace_back("widened-path", w.Finish());
  }
  {  // Pen and brush colours given as indexes of the selected palette.
    RecordWriter w = Picture();
    w.Record(kCreatePalette, {4, 0x300 | (2u << 16), 0x000000FF, 0x0000FFFF}).Record(kSelectPalette, {4});
    w.Record(kCreatePen, {3, 0, 8, 0, 0x01000000}).Record(kSelect, {3});
    Brush(w, 0x01000001).Record(kRectangle, {30, 30, 170, 170});
    out.emplace_back("palette-colours", w.Finish());
  }
  {  // Hatched brushes.
    RecordWriter w = Picture();
    for (std::uint32_t hatch = 0; hatch < 6; ++hatch) {
      Brush(w, 0x000000, 2, hatch);
      const std::int32_t x = 10 + 62 * static_cast<std::int32_t>(hatch % 3), y = hatch < 3 ? 10 : 105;
      w.Record(kRectangle, {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y),
                            static_cast<std::uint32_t>(x + 55), static_cast<std::uint32_t>(y + 85)});
    }
    out.emplace_back("hatched-brushes", w.Finish());
  }
  return out;
}

} // namespace

TEST(MetafileReference, PicturesMatchLibreOfficeRendering) {
  struct stat st;
  NEED_CORPUS(::stat((CorpusDir() + "/libreoffice").c_str(), &st) == 0);
  const std::vector<std::string> corpus = Metafiles();
  ASSERT_GE(corpus.size(), static_cast<std::size_t>(corpus_sample::AtLeast(36)));
  // Each file with its bytes: the corpus and the hand-made ones.
  std::vector<std::string> files = corpus;
  std::map<std::string, Bytes> bytes;
  for (const std::string& file : corpus) bytes[file] = ReadFile(CorpusDir() + "/" + file);
  for (auto& made : HandMade()) {
    files.push_back("hand-made/" + made.first + ".emf");
    bytes[files.back()] = std::move(made.second);
  }

  // All files through one LibreOffice start, which takes most of the time.
  const std::string dir = Tmp("reference");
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
    const rendered_page::Raster reference = ReadPng(dir + "/png/" + flat.substr(0, flat.size() - 4) + ".png");
    ASSERT_GT(reference.width, 0) << file << ": no LibreOffice picture\n" << log;
    const Converted c = Convert("reference-" + flat, bytes[file], 500, 0, FlagsFor(file), 1500);
    ASSERT_EQ(c.insert, 1) << file << ": " << c.error;
    if (std::getenv("TARVONI_KEEP_REFERENCE"))
      test_tools::RunTool("pdftoppm -r 72 -png -singlefile " + Shell(c.pdf) + " " +
                          Shell(dir + "/png/" + flat.substr(0, flat.size() - 4) + "-ours"));
    const rendered_page::Raster ours = Render(c.pdf);
    if (std::getenv("TARVONI_KEEP_REFERENCE")) std::rename(c.pdf.c_str(), (dir + "/" + flat + ".pdf").c_str());
    std::remove(c.pdf.c_str());
    const double score = reference_picture::Similarity(reference, ours);
    const auto known = KnownDifferences().find(file);
    char line[256];
    std::snprintf(line, sizeof(line), "%6.2f dB  %s%s\n", score, file.c_str(),
                  known == KnownDifferences().end() ? "" : "  (known difference)");
    table << line;
    if (known == KnownDifferences().end()) {
      EXPECT_GE(score, kMatching) << file << " no longer looks like LibreOffice's rendering";
    }
  }
  std::cout << table.str();
  RecordProperty("scores", table.str());
  // TARVONI_KEEP_REFERENCE=1 keeps both pictures of every file to look at.
  if (!std::getenv("TARVONI_KEEP_REFERENCE")) test_tools::RunTool("rm -rf " + Shell(dir));
  else std::cout << "pictures kept in " << dir << "\n";
}

}  // namespace metafile_reference_test
