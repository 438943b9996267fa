#pragma once
// Metafiles for the converter tests: drawn through libEMF's GDI calls or
// put together record by record, converted onto a page through the flat
// entries, checked with qpdf and rendered with pdftoppm.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "font_files.h"
#include "rendered_page.h"
#include "run_tool.h"
#include "tarvoni/api/pdf_flat.h"

// libEMF brings the Windows headers, which define min and max as macros
// unless told not to.
#define NOMINMAX
#include <libEMF/emf.h>
#include "test_build.h"

namespace emftest {

using Bytes = std::vector<std::uint8_t>;

inline std::string Tmp(const std::string& name) {
  return std::string(test_build::OutputRoot()) + "/metafile-" + std::to_string(getpid()) + "-" + name;
}

inline Bytes ReadFile(const std::string& path) {
  Bytes out;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    std::uint8_t chunk[65536];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof(chunk), f)) > 0;) out.insert(out.end(), chunk, chunk + n);
    std::fclose(f);
  }
  return out;
}

// libEMF's reference device is 1024 x 768 pixels on 320 x 240 mm, so a
// frame of w x h pixels is w x h x 31.25 hundredths of a millimetre; the
// converter then maps one logical unit onto one unit of the page.
inline Bytes Draw(const std::string& name, int width, int height, const std::function<void(HDC)>& draw) {
  const std::string path = Tmp(name + ".emf");
  RECT frame{0, 0, static_cast<LONG>(width * 31.25), static_cast<LONG>(height * 31.25)};
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return {};
  // A metafile description is two texts, each ended by a zero, and a
  // second zero after the last: libEMF reads up to that double zero.
  HDC dc = CreateEnhMetaFileWithFILEA(0, f, &frame, "tarvoni\0test\0");
  draw(dc);
  HENHMETAFILE mf = CloseEnhMetaFileWithFILE(dc);
  std::fclose(f);
  DeleteEnhMetaFile(mf);
  Bytes bytes = ReadFile(path);
  std::remove(path.c_str());
  return bytes;
}

// A metafile put together record by record (little-endian 32-bit words).
class RecordWriter {
 public:
  // Header of a w x h pixel picture on libEMF's reference device.
  RecordWriter(int width, int height, int handles = 4) {
    Words({1, 108, 0, 0, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), 0, 0,
           static_cast<std::uint32_t>(width * 31.25), static_cast<std::uint32_t>(height * 31.25), 0x464D4520u,
           0x10000, 0, 0, static_cast<std::uint32_t>(handles), 0, 0, 0, 1024, 768, 320, 240, 0, 0, 0, 0, 0});
  }
  RecordWriter& Record(std::uint32_t type, std::vector<std::uint32_t> params) {
    ++m_Records;
    Words({type, static_cast<std::uint32_t>(8 + 4 * params.size())});
    Words(params);
    return *this;
  }
  // A record whose size field says what it is told.
  RecordWriter& RawRecord(std::uint32_t type, std::uint32_t size, std::vector<std::uint32_t> params) {
    ++m_Records;
    Words({type, size});
    Words(params);
    return *this;
  }
  Bytes Finish() {
    Record(14, {0, 16, 20});
    // nBytes and nRecords of the header (other readers play as many
    // records as the header counts).
    Put(48, static_cast<std::uint32_t>(m_Bytes.size()));
    Put(52, m_Records);
    return m_Bytes;
  }
  Bytes Unfinished() const { return m_Bytes; }

 private:
  void Words(const std::vector<std::uint32_t>& words) {
    for (std::uint32_t w : words)
      for (int i = 0; i < 4; ++i) m_Bytes.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
  }
  void Put(std::size_t at, std::uint32_t w) {
    for (int i = 0; i < 4; ++i) m_Bytes[at + i] = static_cast<std::uint8_t>(w >> (8 * i));
  }
  Bytes m_Bytes;
  std::uint32_t m_Records = 1;  // the header
};

struct Converted {
  std::string pdf;
  std::int32_t insert = 0;  // 1 success, 0 failure (flat convention)
  std::string error;  // the last error or warning
  std::uint32_t errorType = 0;  // the category bits of the last report, 0 without one
  std::string log;  // the entries of the error log, one a line
  bool closed = false;
};

// The category bits of the last report the error function delivered.
inline std::int32_t KeepErrorType(const void* data, std::int32_t, const char*, std::int32_t errType) {
  *static_cast<std::uint32_t*>(const_cast<void*>(data)) = static_cast<std::uint32_t>(errType);
  return 0;
}

// Puts the metafile on a page of w x h points at (0, 0) with that size, in
// top-down page coordinates, and writes the file. A height of 0 keeps the
// metafile's proportions on a page pageHeight points high. A colour space
// of 0 or more (device RGB 0, CMYK 1, gray 2) is the document's colour
// model for the conversion. A font folder is searched besides the
// engine's own fonts.
inline Converted Convert(const std::string& name, const Bytes& emf, int width, int height, std::uint32_t flags = 0,
                         int pageHeight = 0, int colorSpace = -1, const char* fontFolder = nullptr,
                         bool useTransparency = true, double patternDistance = 0) {
  Converted c;
  c.pdf = Tmp(name + ".pdf");
  Tarvoni::IPDF* pdf = Tarvoni::NewPDF();
  Tarvoni::SetOnErrorProc(pdf, &c.errorType, KeepErrorType);
  Tarvoni::CreateNewPDFA(pdf, c.pdf.c_str());
  if (fontFolder) Tarvoni::AddFontSearchPathA(pdf, fontFolder, false);
  Tarvoni::SetPageWidth(pdf, width);
  Tarvoni::SetPageHeight(pdf, height > 0 ? height : pageHeight);
  Tarvoni::Append(pdf);
  Tarvoni::SetPageCoords(pdf, 1);
  Tarvoni::SetMetaConvFlags(pdf, flags);
  if (colorSpace >= 0) Tarvoni::SetColorSpace(pdf, colorSpace);
  if (!useTransparency) Tarvoni::SetUseTransparency(pdf, false);
  if (patternDistance > 0) Tarvoni::SetEMFPatternDistance(pdf, patternDistance);
  // Lossless images, so that bitmap pixels come back exactly.
  Tarvoni::SetCompressionFilter(pdf, 0);
  c.insert = Tarvoni::InsertMetafileEx(pdf, emf.data(), static_cast<std::uint32_t>(emf.size()), nullptr, 0, 0, width,
                                       height);
  // The error of a failure, or the warning a conversion reported.
  if (const char* message = Tarvoni::GetErrorMessage(pdf)) c.error = message;
  for (std::int32_t i = 0; i < pdf->GetErrLogMessageCount(); ++i) {
    Tarvoni::TErrLogRecord record{};
    record.StructSize = sizeof(record);
    if (pdf->GetErrLogMessage(i, &record) == 0 && record.Message) c.log += std::string(record.Message) + "\n";
  }
  c.closed = Tarvoni::EndPage(pdf) == 1 && Tarvoni::CloseFile(pdf) == 1;
  Tarvoni::DeletePDF(pdf);
  return c;
}

inline bool QpdfClean(const std::string& pdf, std::string* out) {
  int status = -1;
  *out = test_tools::RunTool("qpdf --check '" + pdf + "'", &status);
  return status == 0;
}

inline rendered_page::Raster Render(const std::string& pdf) {
  test_tools::RunTool("pdftoppm -r 72 -f 1 -l 1 -singlefile '" + pdf + "' '" + pdf + ".p'");
  return rendered_page::ReadPPM(pdf + ".p.ppm");
}

inline std::string Text(const std::string& pdf) { return test_tools::RunTool("pdftotext -q '" + pdf + "' -"); }

// The text in the order the content draws it, without the white space
// that the extraction puts between glyphs it finds apart.
inline std::string RawTextWithoutSpaces(const std::string& pdf) {
  std::string text;
  for (char c : test_tools::RunTool("pdftotext -q -raw '" + pdf + "' -"))
    if (c != ' ' && c != '\n' && c != '\r' && c != '\f') text += c;
  return text;
}

// The page content as qpdf shows it, uncompressed.
inline std::string Content(const std::string& pdf) {
  return test_tools::RunTool("qpdf --qdf --object-streams=disable '" + pdf + "' - | tr -d '\\r'");
}

// The content stream of the first page, its lines joined by spaces (so
// that a path reads "10 10 m 50 50 l S").
inline std::string PageStream(const std::string& pdf) {
  const std::string content = Content(pdf);
  const std::size_t start = content.find("\nstream\n", content.find("Contents for page 1"));
  if (start == std::string::npos) return {};
  const std::size_t end = content.find("\nendstream", start + 8);
  std::string out = content.substr(start + 8, end == std::string::npos ? std::string::npos : end - start - 8);
  for (char& ch : out)
    if (ch == '\n') ch = ' ';
  return out;
}

// The comment lines of the first page's content, in order (what the
// converter writes in debug mode).
inline std::string CommentLines(const std::string& pdf) {
  std::string got;
  const std::string content = Content(pdf);
  const std::size_t start = content.find("\nstream\n", content.find("Contents for page 1"));
  if (start == std::string::npos) return got;
  std::size_t at = start + 8;
  for (std::size_t end; (end = content.find('\n', at)) != std::string::npos && content.compare(at, 9, "endstream");
       at = end + 1)
    if (content[at] == '%') got += content.substr(at, end + 1 - at);
  return got;
}

// Little-endian 32-bit words as bytes, for records put together by hand.
inline Bytes LeWords(const std::vector<std::uint32_t>& words) {
  Bytes out;
  for (std::uint32_t w : words)
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
  return out;
}

inline Bytes Joined(Bytes first, const Bytes& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

constexpr rendered_page::Rgb kWhite{255, 255, 255}, kBlack{0, 0, 0}, kRed{255, 0, 0}, kGreen{0, 255, 0},
    kBlue{0, 0, 255};

// A picture of a table of cases: the text its page content must hold and
// must not hold, and colours at points (metafile units, y down) of its
// rendering. The picture is converted one unit to the point onto a page of
// its size (times the scale).
struct TPictureCase {
  const char* name;
  Bytes emf;
  int size = 100;
  std::vector<std::string> has, hasNot;
  struct Sample {
    double x, y;
    rendered_page::Rgb color;
  };
  std::vector<Sample> samples;
  std::uint32_t flags = 0;
  double scale = 1;
  const char* fontFolder = nullptr;
};

inline void ExpectPicture(const TPictureCase& t) {
  SCOPED_TRACE(t.name);
  const int page = static_cast<int>(t.size * t.scale);
  const Converted c = Convert(t.name, t.emf, page, page, t.flags, 0, -1, t.fontFolder);
  ASSERT_EQ(c.insert, 1) << c.error;
  std::string qpdf;
  EXPECT_TRUE(QpdfClean(c.pdf, &qpdf)) << qpdf;
  const std::string content = Content(c.pdf);
  for (const std::string& text : t.has) EXPECT_NE(content.find(text), std::string::npos) << "missing: " << text;
  for (const std::string& text : t.hasNot) EXPECT_EQ(content.find(text), std::string::npos) << "unwanted: " << text;
  if (t.samples.empty()) return;
  const rendered_page::Raster raster = Render(c.pdf);
  for (const auto& s : t.samples) {
    const rendered_page::Rgb got = raster.At(s.x * t.scale, page - s.y * t.scale);
    EXPECT_TRUE(rendered_page::Near(got, s.color, 12))
        << "(" << s.x << ", " << s.y << "): " << rendered_page::Str(got) << " instead of "
        << rendered_page::Str(s.color);
  }
}

// The bit pattern of a float field.
inline std::uint32_t FloatBits(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

// Words of little-endian 16-bit units, padded to whole words.
inline std::vector<std::uint32_t> Packed16(const std::vector<std::uint16_t>& units) {
  std::vector<std::uint32_t> out((units.size() + 1) / 2, 0);
  for (std::size_t i = 0; i < units.size(); ++i) out[i / 2] |= static_cast<std::uint32_t>(units[i]) << (16 * (i % 2));
  return out;
}

// A logical font named face (40 units high unless told), selected as
// object 1.
inline void SelectLogicalFont(RecordWriter& w, const char* face, std::int32_t height = 40, std::int32_t weight = 400,
                              bool underline = false) {
  std::vector<std::uint16_t> name(32, 0);
  for (std::size_t i = 0; face[i] && i < 31; ++i) name[i] = static_cast<std::uint8_t>(face[i]);
  std::vector<std::uint32_t> p = {1, static_cast<std::uint32_t>(-height), 0, 0, 0, static_cast<std::uint32_t>(weight),
                                  underline ? 0x100u : 0u, 0};
  const std::vector<std::uint32_t> packed = Packed16(name);
  p.insert(p.end(), packed.begin(), packed.end());
  w.Record(82, p).Record(37, {1});  // EMR_EXTCREATEFONTINDIRECTW, EMR_SELECTOBJECT
}

// ExtTextOutW of glyph indexes at (x, y), top-left aligned.
inline void GlyphText(RecordWriter& w, std::int32_t x, std::int32_t y, const std::vector<std::uint16_t>& glyphs) {
  std::vector<std::uint32_t> p = {0, 0, 0, 0, 1, 0, 0, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y),
                                  static_cast<std::uint32_t>(glyphs.size()), 76, 0x10, 0, 0, 0, 0, 0};
  const std::vector<std::uint32_t> packed = Packed16(glyphs);
  p.insert(p.end(), packed.begin(), packed.end());
  w.Record(84, p);  // EMR_EXTTEXTOUTW
}

// A GDI subset font of Liberation Sans (fontTools renumbers the glyphs of
// the text and adds the dttf table of their ids in the full font); ids
// replaces that table's ids, family renames the font.
inline Bytes GdiSubsetFont(const std::string& name, const std::string& text, const std::string& ids = "",
                           const std::string& family = "") {
  const std::string path = Tmp(name + ".ttf");
  test_tools::RunTool("/usr/bin/python3 " + std::string(TARVONI_TESTS_DIR) +
                      "/font/gdi_subset.py make '" + test_fonts::FontFile("Liberation Sans:style=Regular") + "' '" +
                      path + "' '" + text + "' '" + ids + "' '" + family + "' 2>/dev/null");
  Bytes bytes = ReadFile(path);
  std::remove(path.c_str());
  return bytes;
}

// The glyph ids of text in the full Liberation Sans (fontTools reads its cmap).
inline std::vector<std::uint16_t> LiberationGlyphIds(const std::string& text) {
  const std::string out = test_tools::RunTool(
      "/usr/bin/python3 -c \"from fontTools.ttLib import TTFont; f = TTFont('" +
      std::string(test_fonts::FontFile("Liberation Sans:style=Regular")) + "'); c = f.getBestCmap(); print(*[f.getGlyphID(c[ord(x)]) for x in '" +
      text + "'])\"");
  std::vector<std::uint16_t> ids;
  std::size_t at = 0;
  while (at < out.size()) {
    char* end = nullptr;
    const unsigned long v = std::strtoul(out.c_str() + at, &end, 10);
    if (end == out.c_str() + at) {
      ++at;
      continue;
    }
    ids.push_back(static_cast<std::uint16_t>(v));
    at = static_cast<std::size_t>(end - out.c_str());
  }
  return ids;
}

} // namespace emftest
