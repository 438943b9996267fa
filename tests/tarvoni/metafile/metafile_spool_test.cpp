// Print-spool files: page metafiles drawn with libEMF and fonts put into the
// spool container become pages sized after the metafiles' frames; damaged
// containers fail with the spool error. Checked with qpdf, pdfinfo and
// pdftoppm.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "emf_test_util.h"
#include "test_requirements.h"
#include "font_files.h"

namespace metafile_spool_test {

using namespace emftest;

namespace {

constexpr std::uint32_t kIgnorePaperFormat = 1, kDontAddMargins = 2, kLoadFontsOnly = 4;

// A spool container put together record by record.
class SpoolWriter {
 public:
  SpoolWriter() { Words({0x10000, 0}); }
  // A metafile data record followed by the page record that refers to it.
  SpoolWriter& Page(const Bytes& emf) {
    const std::size_t data = m_Bytes.size();
    Words({1, static_cast<std::uint32_t>(Padded(emf.size()))});
    m_Bytes.insert(m_Bytes.end(), emf.begin(), emf.end());
    m_Bytes.resize(data + 8 + Padded(emf.size()));
    const std::size_t ref = m_Bytes.size();
    Words({13, 8});
    Word64(ref - data);
    Words({0, 0});  // page records are followed by eight more bytes
    return *this;
  }
  // A record of a font file (type 2 glyph indexes, type 4 code page 1252).
  SpoolWriter& Fonts(std::uint32_t type, const std::vector<Bytes>& files) {
    const std::size_t start = m_Bytes.size();
    Words({type, 0, 0, 0, 0, static_cast<std::uint32_t>(files.size())});
    for (const Bytes& f : files) Words({static_cast<std::uint32_t>(f.size())});
    if ((files.size() * 4) & 7) Words({0});
    // The files follow one another; the record ends on a 4-byte boundary.
    for (const Bytes& f : files) m_Bytes.insert(m_Bytes.end(), f.begin(), f.end());
    m_Bytes.resize(start + Padded(m_Bytes.size() - start));
    Put(start + 4, static_cast<std::uint32_t>(m_Bytes.size() - start - 8));
    return *this;
  }
  // A subset font (type 7) or the delta glyphs of one (type 8) with its
  // two identifiers.
  SpoolWriter& SubsetFont(std::uint32_t type, const Bytes& program, std::uint32_t id) {
    const std::size_t start = m_Bytes.size();
    Words({type, 0, type, static_cast<std::uint32_t>(program.size() + 8), id, 0});
    m_Bytes.insert(m_Bytes.end(), program.begin(), program.end());
    m_Bytes.resize(start + Padded(m_Bytes.size() - start));
    Put(start + 4, static_cast<std::uint32_t>(m_Bytes.size() - start - 8));
    return *this;
  }
  SpoolWriter& Record(std::uint32_t type, std::vector<std::uint32_t> data) {
    Words({type, static_cast<std::uint32_t>(data.size() * 4)});
    Words(data);
    return *this;
  }
  const Bytes& Get() const { return m_Bytes; }

 private:
  static std::size_t Padded(std::size_t n) { return (n + 3) & ~std::size_t(3); }
  void Words(const std::vector<std::uint32_t>& words) {
    for (std::uint32_t w : words)
      for (int i = 0; i < 4; ++i) m_Bytes.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
  }
  void Word64(std::uint64_t v) { Words({static_cast<std::uint32_t>(v), static_cast<std::uint32_t>(v >> 32)}); }
  void Put(std::size_t at, std::uint32_t w) {
    for (int i = 0; i < 4; ++i) m_Bytes[at + i] = static_cast<std::uint8_t>(w >> (8 * i));
  }
  Bytes m_Bytes;
};

// An empty page metafile whose frame is w x h hundredths of a millimetre.
Bytes FrameOnly(int w, int h) {
  RecordWriter r(100, 100);
  Bytes b = r.Finish();
  const std::uint32_t frame[4] = {0, 0, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h)};
  std::memcpy(b.data() + 24, frame, sizeof(frame));
  return b;
}

// A page metafile of 400 x 300 units with a red rectangle in the middle.
Bytes RedPage() {
  return Draw("spool-page", 400, 300, [](HDC dc) {
    SelectObject(dc, GetStockObject(NULL_PEN));
    SelectObject(dc, CreateSolidBrush(RGB(255, 0, 0)));
    Rectangle(dc, 100, 100, 300, 200);
  });
}

struct SpoolResult {
  std::string pdf;
  std::int32_t result = 0;
  std::string error;
  std::vector<std::string> log;
  bool closed = false;
};

SpoolResult Convert(const std::string& name, const Bytes& spool, double left, double top, std::uint32_t flags,
                    float defWidth = 595, float defHeight = 842) {
  SpoolResult s;
  s.pdf = Tmp(name + ".pdf");
  const std::string path = Tmp(name + ".spl");
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(spool.data(), 1, spool.size(), f);
    std::fclose(f);
  }
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  Tarvoni::CreateNewPDFA(pdf, s.pdf.c_str());
  Tarvoni::SetPageWidth(pdf, defWidth);
  Tarvoni::SetPageHeight(pdf, defHeight);
  s.result = Tarvoni::ConvertEMFSpoolA(pdf, path.c_str(), left, top, flags);
  if (const char* message = Tarvoni::GetErrorMessage(pdf)) s.error = message;
  Tarvoni::TErrLogRecord record{};
  record.StructSize = sizeof(record);
  for (std::int32_t i = 0, n = Tarvoni::GetErrLogMessageCount(pdf); i < n; ++i)
    if (Tarvoni::GetErrLogMessage(pdf, i, &record) && record.Message) s.log.push_back(record.Message);
  // A document without pages still closes into a valid file.
  if (Tarvoni::GetPageCount(pdf) == 0) {
    Tarvoni::Append(pdf);
    Tarvoni::EndPage(pdf);
  }
  s.closed = Tarvoni::CloseFile(pdf) == 1;
  Tarvoni::DeletePDF(pdf);
  std::remove(path.c_str());
  return s;
}

// "W x H" of every page, as pdfinfo prints them ("Page    2 size: 612 x 842 pts").
std::vector<std::string> PageSizes(const std::string& pdf) {
  const std::string info = test_tools::RunTool("pdfinfo -f 1 -l 99 '" + pdf + "'");
  std::vector<std::string> sizes;
  std::size_t start = 0;
  while (start < info.size()) {
    std::size_t end = info.find('\n', start);
    if (end == std::string::npos) end = info.size();
    const std::string line = info.substr(start, end - start);
    start = end + 1;
    const std::size_t digits = line.find_first_not_of(' ', 4);
    const std::size_t size = line.find(" size: ");
    if (line.compare(0, 5, "Page ") != 0 || digits == std::string::npos || !std::isdigit(line[digits]) ||
        size == std::string::npos)
      continue;
    const std::size_t from = line.find_first_not_of(' ', size + 6), pts = line.find(" pts", size);
    sizes.push_back(line.substr(from, pts - from));
  }
  return sizes;
}

} // namespace

TEST(MetafileSpool, PagesTakeTheFormatOfTheirMetafiles) {
  // 21000 x 29705 hundredths of a millimetre are 595 x 842 points.
  const Bytes portrait = FrameOnly(21000, 29705), landscape = FrameOnly(29705, 21000), square = FrameOnly(10584, 10584);
  const struct {
    const char* name;
    std::uint32_t flags;
    std::vector<std::string> sizes;
  } cases[] = {
      // Centred on 612 x 792: horizontally only; the landscape page becomes
      // the base and is centred vertically; the square gets plain margins.
      {"spool-formats", 0, {"612 x 842", "612 x 842", "842 x 792", "300 x 300", "300 x 300"}},
      {"spool-no-margins", kDontAddMargins, {"595 x 842", "595 x 842", "842 x 595", "300 x 300", "300 x 300"}},
      {"spool-keep-format", kIgnorePaperFormat, {"612 x 792", "612 x 792", "612 x 792", "612 x 792", "612 x 792"}},
  };
  for (const auto& c : cases) {
    SpoolWriter spool;
    spool.Page(portrait).Page(portrait).Page(landscape).Page(square).Page(square);
    const SpoolResult s = Convert(c.name, spool.Get(), 0, 0, c.flags, 612, 792);
    EXPECT_EQ(s.result, 5) << c.name << ": " << s.error;
    ASSERT_TRUE(s.closed) << c.name;
    std::string qpdf;
    EXPECT_TRUE(QpdfClean(s.pdf, &qpdf)) << c.name << ": " << qpdf;
    EXPECT_EQ(PageSizes(s.pdf), c.sizes) << c.name;
  }
}

TEST(MetafileSpool, ThePageShowsTheMetafileBetweenItsMargins) {
  SpoolWriter spool;
  spool.Page(RedPage());
  const SpoolResult s = Convert("spool-red", spool.Get(), 10, 20, 0);
  ASSERT_EQ(s.result, 1) << s.error;
  ASSERT_TRUE(s.closed);
  std::string qpdf;
  EXPECT_TRUE(QpdfClean(s.pdf, &qpdf)) << qpdf;
  // 12500 x 9375 hundredths of a millimetre are 354 x 265 points, centred
  // on 595 x 842: the margins are the centring offsets plus the caller's,
  // on both sides.
  const double x = 10 + (595 - 354) / 2.0, y = 20 + (842 - 265) / 2.0, scale = 354.0 / 400;
  EXPECT_EQ(PageSizes(s.pdf), std::vector<std::string>{"615 x 882"});
  const rendered_page::Raster page = Render(s.pdf);
  struct {
    double px, py;
    rendered_page::Rgb want;
  } samples[] = {{200, 150, kRed}, {110, 110, kRed}, {290, 190, kRed}, {50, 50, kWhite}, {350, 250, kWhite}};
  for (const auto& p : samples) {
    const rendered_page::Rgb got = page.At(x + p.px * scale, y + p.py * scale);
    EXPECT_TRUE(rendered_page::Near(got, p.want, 8)) << p.px << ", " << p.py << ": " << rendered_page::Str(got);
  }
}

TEST(MetafileSpool, FontsAreLoadedFromTheContainer) {
  const Bytes font = ReadFile(test_fonts::FontFile("DejaVu Sans:style=Book"));
  ASSERT_GT(font.size(), 1000u);
  SpoolWriter spool;
  spool.Fonts(4, {font, font}).Page(RedPage());
  const SpoolResult fontsOnly = Convert("spool-fonts-only", spool.Get(), 0, 0, kLoadFontsOnly);
  EXPECT_EQ(fontsOnly.result, 2) << fontsOnly.error;
  EXPECT_EQ(PageSizes(fontsOnly.pdf).size(), 1u);  // the page the test adds itself
  const SpoolResult pages = Convert("spool-fonts-pages", spool.Get(), 0, 0, 0);
  EXPECT_EQ(pages.result, 1) << pages.error;
}

// A page of glyph-index text in the logical font "Liberation Sans".
Bytes GlyphPage(const std::string& text) {
  RecordWriter w(400, 300);
  SelectLogicalFont(w, "Liberation Sans");
  GlyphText(w, 50, 50, LiberationGlyphIds(text));
  return w.Finish();
}

// Subset fonts take the full font's glyph numbering, and delta glyphs merge
// into them: text addressed by the full font's glyph ids reads right on a
// page before the delta (the first subset's glyphs) and after it (glyphs of
// both).
TEST(MetafileSpool, SubsetAndDeltaFontsServeGlyphIndexText) {
  ASSERT_INSTALLED(std::system("/usr/bin/python3 -c 'import fontTools' >/dev/null 2>&1") == 0, "python3-fonttools");
  const Bytes first = GdiSubsetFont("spool-gdi-first", "Ham"), delta = GdiSubsetFont("spool-gdi-delta", "burg");
  ASSERT_GT(first.size(), 100u);
  ASSERT_GT(delta.size(), 100u);
  SpoolWriter spool;
  spool.SubsetFont(7, first, 42).Page(GlyphPage("Ham")).SubsetFont(8, delta, 42).Page(GlyphPage("Hamburg"));
  const SpoolResult s = Convert("spool-gdi", spool.Get(), 0, 0, 0);
  ASSERT_EQ(s.result, 2) << s.error;
  std::string qpdf;
  EXPECT_TRUE(QpdfClean(s.pdf, &qpdf)) << qpdf;
  const auto page = [&s](int n) {
    return test_tools::RunTool("pdftotext -q -f " + std::to_string(n) + " -l " + std::to_string(n) + " '" + s.pdf +
                               "' -");
  };
  EXPECT_NE(page(1).find("Ham"), std::string::npos) << page(1);
  EXPECT_NE(page(2).find("Hamburg"), std::string::npos) << page(2);
  // Damaged subsets (decreasing ids, a delta for an unknown font) are
  // logged or refused, never drawn with wrong glyphs.
  SpoolWriter bad;
  bad.SubsetFont(7, GdiSubsetFont("spool-gdi-bad", "Ham", "0,9,8,7"), 1).Page(GlyphPage("Ham"));
  const SpoolResult b = Convert("spool-gdi-bad", bad.Get(), 0, 0, 0);
  EXPECT_EQ(b.result, 1) << b.error;
  int logged = 0;
  for (const std::string& m : b.log) logged += m == "Invalid GDI subset font!";
  EXPECT_EQ(logged, 1);
  SpoolWriter orphan;
  orphan.SubsetFont(8, delta, 5);
  EXPECT_LT(Convert("spool-gdi-orphan", orphan.Get(), 0, 0, 0).result, 0);
}

TEST(MetafileSpool, DamagedContainersFailWithTheSpoolError) {
  const Bytes page = FrameOnly(21000, 29705);
  SpoolWriter wrongVersion;
  wrongVersion.Record(13, {0, 0});
  Bytes wrongVersionBytes = wrongVersion.Get();
  wrongVersionBytes[2] = 2;  // version 0x00020000
  SpoolWriter cut;
  cut.Page(page);
  Bytes cutBytes = cut.Get();
  cutBytes.resize(cutBytes.size() - 30);
  SpoolWriter forward;
  forward.Record(13, {0x100, 0});  // points behind itself
  SpoolWriter tinyFont;
  tinyFont.Fonts(2, {Bytes(12, 0)});
  SpoolWriter unknown;
  for (int i = 0; i < 6; ++i) unknown.Record(40, {0});
  const struct {
    const char* name;
    Bytes spool;
  } cases[] = {{"spool-version", wrongVersionBytes},
               {"spool-cut", cutBytes},
               {"spool-forward", forward.Get()},
               {"spool-tiny-font", tinyFont.Get()},
               {"spool-unknown", unknown.Get()},
               {"spool-empty", Bytes(4, 0)}};
  for (const auto& c : cases) {
    const SpoolResult s = Convert(c.name, c.spool, 0, 0, 0);
    EXPECT_LT(s.result, 0) << c.name;
    EXPECT_NE(s.error.find("This is no valid EMF spool file!"), std::string::npos)
        << c.name << ": " << s.error;
    EXPECT_TRUE(s.closed) << c.name;
  }
  const SpoolResult s = Convert("spool-unknown-log", unknown.Get(), 0, 0, 0);
  int logged = 0;
  for (const std::string& m : s.log) logged += m == "Spool file contains unknown records!";
  EXPECT_EQ(logged, 1);
}

TEST(MetafileSpool, PagesBeforeADamagedRecordAreKept) {
  SpoolWriter spool;
  spool.Page(FrameOnly(21000, 29705)).Page(FrameOnly(21000, 29705)).Record(14, {0x7FFFFFFF, 0});
  const SpoolResult s = Convert("spool-partial", spool.Get(), 0, 0, 0);
  EXPECT_EQ(s.result, 2);
  EXPECT_NE(s.error.find("This is no valid EMF spool file!"), std::string::npos) << s.error;
  ASSERT_TRUE(s.closed);
  EXPECT_EQ(PageSizes(s.pdf).size(), 2u);
}

TEST(MetafileSpool, RefusedWhileAPageIsOpen) {
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  EXPECT_LT(Tarvoni::ConvertEMFSpoolA(pdf, "/nonexistent.spl", 0, 0, 0), 0);
  EXPECT_NE(std::string(Tarvoni::GetErrorMessage(pdf)).find("No pdf file in memory!"), std::string::npos);
  Tarvoni::CreateNewPDFA(pdf, nullptr);
  Tarvoni::Append(pdf);
  EXPECT_LT(Tarvoni::ConvertEMFSpoolA(pdf, "/nonexistent.spl", 0, 0, 0), 0);
  EXPECT_NE(std::string(Tarvoni::GetErrorMessage(pdf)).find("Open page detected!"), std::string::npos);
  Tarvoni::EndPage(pdf);
  EXPECT_LT(Tarvoni::ConvertEMFSpoolA(pdf, "/nonexistent.spl", 0, 0, 0), 0);
  EXPECT_NE(std::string(Tarvoni::GetErrorMessage(pdf)).find("Cannot open file!"), std::string::npos);
  Tarvoni::DeletePDF(pdf);
}

}  // namespace metafile_spool_test
