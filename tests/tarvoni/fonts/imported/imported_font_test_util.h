#pragma once
// Small documents with fonts, opened by the importer, for the tests of the
// font import.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "font_files.h"
#include "foundation/drv_errlog.h"
#include "tarvoni/api/engine_test_util.h"
#include "tarvoni/api/cpdf.h"
#include "tarvoni/fonts/imported/pdf_font_importer.h"
#include "tarvoni/fonts/pdf_cmap_catalogue.h"
#include "tarvoni/import/pdf_file.h"

namespace impfont_test {

inline std::string BuildPdf(const std::vector<std::string>& bodies) {
  std::string pdf = "%PDF-1.7\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(bodies.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    char row[24];
    std::snprintf(row, sizeof(row), "%010zu 00000 n \n", offset);
    pdf += row;
  }
  pdf += "trailer\n<< /Size " + std::to_string(bodies.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

inline std::string Stream(const std::string& dict, const std::string& data) {
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// One page whose resources list the font of object 4 as /F1; further
// objects follow from number 5 on.
inline std::string PageWithFont(const std::string& font, const std::vector<std::string>& more = {}) {
  std::vector<std::string> bodies = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 200 100] >>",
      "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 4 0 R >> >> >>",
      font,
  };
  bodies.insert(bodies.end(), more.begin(), more.end());
  return BuildPdf(bodies);
}

// One page that shows a line of text in the font of object 4 (/F1); the
// page content is object 5, further objects follow from number 6 on.
inline std::string PageWithFontAndText(const std::string& font, const std::string& text,
                                       const std::vector<std::string>& more = {}) {
  std::vector<std::string> bodies = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 200 100] >>",
      "<< /Type /Page /Parent 2 0 R /Contents 5 0 R /Resources << /Font << /F1 4 0 R >> >> >>",
      font,
      Stream("", "BT /F1 12 Tf 10 50 Td (" + text + ") Tj ET"),
  };
  bodies.insert(bodies.end(), more.begin(), more.end());
  return BuildPdf(bodies);
}

// The whole NimbusSans Type 1 program (found through fontconfig); with an
// own encoding its encoding names the letters A, C, D, E and F only.
inline std::string NimbusType1Program(bool ownEncoding) {
  std::string program = engineobj_test::ReadFile(test_fonts::FontFile("Nimbus Sans:style=Regular", ".t1"));
  if (!ownEncoding) return program;
  const std::string standard = "/Encoding StandardEncoding def";
  const std::size_t at = program.find(standard);
  EXPECT_NE(at, std::string::npos);
  if (at != std::string::npos)
    program.replace(at, standard.size(),
                    "/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\ndup 65 /A put\ndup 67 /C "
                    "put\ndup 68 /D put\ndup 69 /E put\ndup 70 /F put\nreadonly def");
  return program;
}

// The position of the first character of a text the font has no glyph
// for, -1 none.
inline std::int32_t MissingGlyph(DRV_FONT::IFont& font, const std::u16string& text) {
  return font.FindUnsupportedCharW(reinterpret_cast<const std::uint16_t*>(text.data()),
                                   static_cast<std::uint32_t>(text.size()));
}

inline const char* kPopplerCMaps = "/usr/share/poppler/cMap";

// An engine, an import file over a buffer and the font importer.
class ImportedFonts : public ::testing::Test {
 protected:
  void Open(const std::string& bytes) {
    m_Bytes = bytes;
    file = std::make_unique<Tarvoni::CPDFFile>(engine);
    ASSERT_EQ(file->OpenBuffer(reinterpret_cast<const std::uint8_t*>(m_Bytes.data()), m_Bytes.size(), 0, nullptr, 0, 0),
              0);
    fonts = std::make_unique<Tarvoni::CPDFFontImporter>(*file, &cmaps);
  }
  bool OpenFile(const std::string& path) {
    file = std::make_unique<Tarvoni::CPDFFile>(engine);
    if (file->OpenFile(path.c_str()) != 0) return false;
    fonts = std::make_unique<Tarvoni::CPDFFontImporter>(*file, &cmaps);
    return true;
  }
  void UsePopplerCMaps() { cmaps.SetCMapDir(kPopplerCMaps, Tarvoni::lcmRecursive); }
  // The font /F1 of page 1.
  DRV_FONT::IFont* PageFont(const char* name = "/F1", int page = 1) {
    Tarvoni::TImportPage* p = file->FindPage(page);
    return p ? fonts->ImportFontResource(p->Resources, name) : nullptr;
  }
  // Whether the import log holds a message containing the text.
  bool Logged(const std::string& text) {
    DOCDRV::CErrLog& log = engine.ErrLog();
    for (std::int32_t i = 0; i < log.Count(); ++i) {
      const DOCDRV::TErrLogEntry* e = log.Entry(i);
      if (e && e->Message && std::string(e->Message).find(text) != std::string::npos) return true;
    }
    return false;
  }
  // Decodes a byte string: its Unicode as UTF-16 units and its width.
  static std::u16string Decode(DRV_FONT::IFont& font, const std::string& codes, double* width = nullptr,
                               double cs = 0, double ws = 0) {
    std::vector<std::uint16_t> units;
    bool complete = false;
    double w = 0;
    font.MeasureText(reinterpret_cast<const std::uint8_t*>(codes.data()), static_cast<std::uint32_t>(codes.size()), w,
                     units, complete, cs, ws, 100.0);
    if (width) *width = w;
    return std::u16string(units.begin(), units.end());
  }

  Tarvoni::CPDF engine;
  Tarvoni::CCMapFileList cmaps;
  std::unique_ptr<Tarvoni::CPDFFile> file;
  std::unique_ptr<Tarvoni::CPDFFontImporter> fonts;

 private:
  std::string m_Bytes;
};

} // namespace impfont_test
